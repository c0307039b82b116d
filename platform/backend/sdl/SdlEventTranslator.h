// Turns SDL's input events into the engine's InputEvents: the mouse and the first finger as one
// pointer, the wheel, committed text, the IME's composition and the editing keys. Positions
// become screen points (reference pixels, origin bottom-left).
//
// The renderer's logical size (1920 x 1080) has SDL place both in the letterboxed screen before
// they arrive here: the mouse in reference pixels, a finger in 0..1 of the drawn screen, clamped
// to its edges when it lies in the bars. So the one mapping both take is reference pixels to
// screen points; no letterbox is applied here (it would be applied twice). A clamped finger is
// placed just outside the screen, where the mouse over the bars is, so it presses nothing. Mouse
// events SDL makes up from touches are dropped, so a tap is never counted twice.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/input/Input.h"

union SDL_Event;

namespace Kavro {

class SdlEventTranslator {
public:
    // Appends what `event` means to the engine (nothing for most events).
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // Whether a finger holds the pointer now.
    bool FingerHeld() const { return finger_.has_value(); }
    // Lets go of a finger whose lift will never arrive (the app went to the background): a
    // pointer release where it was last, so the next touch can take the pointer.
    void ReleaseFinger(std::vector<InputEvent>& out);

private:
    // The (touch device, finger) that owns the pointer, while one does.
    std::optional<std::pair<std::int64_t, std::int64_t>> finger_;
    Vector2 fingerAt_;
};

} // namespace Kavro
