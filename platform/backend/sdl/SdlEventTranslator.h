// Turns SDL's input events into the engine's InputEvents: the mouse and the first finger as one
// pointer, the wheel, committed text, the IME's composition and the editing keys. Positions
// become screen points (reference pixels, origin bottom-left). Mouse events arrive in
// reference pixels already (the renderer's logical size converts them); fingers arrive in 0..1
// of the window and are placed here through the letterbox. Mouse events SDL makes up from
// touches are dropped, so a tap is never counted twice.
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
    // The renderer's output size in pixels (touches are placed in it).
    void SetOutputSize(int pixelWidth, int pixelHeight);

    // Appends what `event` means to the engine (nothing for most events).
    void Translate(const SDL_Event& event, std::vector<InputEvent>& out);

    // Whether a finger holds the pointer now.
    bool FingerHeld() const { return finger_.has_value(); }
    // Lets go of a finger whose lift will never arrive (the app went to the background): a
    // pointer release where it was last, so the next touch can take the pointer.
    void ReleaseFinger(std::vector<InputEvent>& out);

private:
    Vector2 FingerPoint(float x, float y) const;

    int pixelWidth_ = 1920, pixelHeight_ = 1080;
    // The (touch device, finger) that owns the pointer, while one does.
    std::optional<std::pair<std::int64_t, std::int64_t>> finger_;
    Vector2 fingerAt_;
};

} // namespace Kavro
