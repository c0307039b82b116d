// The engine's clock for the current frame.
#pragma once

#include <cstdint>

namespace Kavro {

struct Time {
    // Scaled seconds of this frame: unscaled frame time times `timeScale` (0 stops scaled time).
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    // The engine's global time scale.
    float timeScale = 1;
    // Scaled seconds since the engine started.
    double time = 0;
    // Unscaled seconds since the engine started.
    double unscaledTime = 0;
    // Frames stepped so far; the first frame is frame 1.
    std::int64_t frameCount = 0;
};

} // namespace Kavro
