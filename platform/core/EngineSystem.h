// A per-frame service of the engine that is not a component: input, tweens, animation,
// audio, rendering. The engine calls every installed system at fixed points of each frame
// (see Engine.h) in the order the systems were added.
#pragma once

namespace Kavro {

class Engine;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Before posted work and components run: latch this frame's input.
    virtual void BeginFrame(Engine&) {}
    // After component updates and routines, before late updates: tweens, animation, particles.
    virtual void Update(Engine&) {}
    // After destruction requests took effect: layout and drawing.
    virtual void EndFrame(Engine&) {}
};

} // namespace Kavro
