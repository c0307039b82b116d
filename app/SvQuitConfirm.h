// Asks "정말 끝낼까요?" (예/아니요) in the framework's message box before the game ends: from the
// game-finish buttons and from the window's close button during a match. 예 does what the
// caller would have done at once; 아니요 closes the box and play goes on. A match stands still
// while the question is up.
#pragma once

#include <functional>

namespace Kavro {
class Engine;
}

namespace Kavro::Sorvane {

class SvQuitConfirm {
public:
    static constexpr const char* Question = "정말 끝낼까요?";

    // Shows the question; `onYes` runs when 예 is pressed, `onNo` on 아니요. While the question
    // is up, another ask is ignored. Without a window manager to ask in, `onYes` runs at once
    // (with a warning), so a finish button never does nothing.
    static void Ask(std::function<void()> onYes, std::function<void()> onNo = nullptr);
    // The question is shown (or on its way to the screen).
    static bool IsAsking();

    // The engine's close handler: during a match it asks first and keeps the window (false);
    // elsewhere, and when the question is already up, the window closes (true).
    static bool OnCloseRequested();
    // Installs OnCloseRequested as `engine`'s close handler.
    static void HandleWindowClose(Engine& engine);
    // Back to no question asked (tests).
    static void Reset();
};

} // namespace Kavro::Sorvane
