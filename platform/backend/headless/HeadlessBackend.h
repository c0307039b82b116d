// Drives an engine without a window: every frame lasts a fixed time, so tests are deterministic.
#pragma once

#include <functional>

#include "platform/core/Engine.h"

namespace Kavro {

class HeadlessBackend {
public:
    explicit HeadlessBackend(Engine& engine, float frameSeconds = 1.0f / 60.0f)
        : engine_(engine), frameSeconds_(frameSeconds) {}

    float FrameSeconds() const { return frameSeconds_; }
    void SetFrameSeconds(float seconds) { frameSeconds_ = seconds; }

    void Step() { engine_.Step(frameSeconds_); }
    void StepFrames(int frames);
    // Steps until at least `seconds` of unscaled time have passed.
    void RunSeconds(float seconds);
    // Steps until `done` is true or `maxFrames` have run; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 100000);
    // The main loop: steps until the engine is asked to quit (or `maxFrames`, when positive).
    void Run(int maxFrames = 0);

private:
    Engine& engine_;
    float frameSeconds_;
};

} // namespace Kavro
