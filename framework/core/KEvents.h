// The framework's well-known event names; each constant's value is its own name.
#pragma once

namespace Kavro {

// Gives the code that registers handlers and the code that raises events one spelling for each
// name. The hub compares names by their text, so a constant and an equal literal reach the same
// handlers, while a misspelt literal finds none and raises no error.
struct KEvents {
    static constexpr const char* OnReloadDataInfo = "OnReloadDataInfo";
    static constexpr const char* OnTouchDown = "OnTouchDown";
    static constexpr const char* OnTouchDrag = "OnTouchDrag";
    static constexpr const char* OnTouchClick = "OnTouchClick";
    static constexpr const char* OnTouchUp = "OnTouchUp";
    static constexpr const char* OnHeadUpDisplayInitialized = "OnHeadUpDisplayInitialized";
    static constexpr const char* OnAppModeInitialized = "OnAppModeInitialized";
    static constexpr const char* OnNodeAssetLoaded = "OnNodeAssetLoaded";
    static constexpr const char* OnScene_PawnEnter = "OnScene_PawnEnter";
    static constexpr const char* OnScene_PawnExit = "OnScene_PawnExit";
    static constexpr const char* OnPawnControllerAttached = "OnPawnControllerAttached";
};

} // namespace Kavro
