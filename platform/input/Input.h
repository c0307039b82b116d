// The pointer (mouse and the first touch as one), scrolling and typed text, latched once per
// frame. Backends push raw events as they arrive; at the start of each frame they become this
// frame's state, so every component sees the same answers during the frame.
// Screen points have their origin bottom-left, y up, in reference pixels (1920 x 1080).
#pragma once

#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Engine;

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, Scroll, TextInput, TextEditing, Key };
    Type type = Type::PointerMove;
    Vector2 position; // pointer events
    Vector2 scroll;   // Scroll
    std::string text; // TextInput: committed text; TextEditing: the composition so far
    int cursor = 0;   // TextEditing: caret inside the composition (in characters)
    int key = 0;      // Key: one of the Key codes below
};

// Editing keys the text fields need.
enum Key : int {
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyEscape = 27,
    KeyDelete = 127,
    KeyLeft = 1001,
    KeyRight = 1002,
    KeyHome = 1003,
    KeyEnd = 1004
};

class Input : public EngineSystem {
public:
    void BeginFrame(Engine& engine) override;

    // From the backend (main thread). Events pushed during a frame count for the next one.
    void Push(InputEvent event);

    Vector2 PointerPosition() const { return position_; }
    bool PointerPressed() const { return pressed_; }   // went down this frame
    bool PointerHeld() const { return held_; }         // is down
    bool PointerReleased() const { return released_; } // went up this frame
    Vector2 ScrollDelta() const { return scroll_; }
    // Committed text and editing keys of this frame, in order.
    const std::vector<InputEvent>& TextEvents() const { return textEvents_; }

    // Set by the user interface when this frame's press landed on one of its elements;
    // world picking then leaves the press alone.
    bool PointerOverUI() const { return overUI_; }
    void SetPointerOverUI(bool over) { overUI_ = over; }

    static Input* Of(Engine& engine);

private:
    std::vector<InputEvent> queue_;
    std::vector<InputEvent> textEvents_;
    Vector2 position_;
    Vector2 scroll_;
    bool pressed_ = false, held_ = false, released_ = false, overUI_ = false;
};

} // namespace Kavro
