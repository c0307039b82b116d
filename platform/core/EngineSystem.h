// A per-frame service of the engine that is not a component: input, tweens, animation,
// audio, rendering. The engine calls every installed system at fixed points of each frame
// (see Engine.h) in the order the systems were added.
#pragma once

namespace Kavro {

class Component;
class Engine;
class Node;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Before posted work and components run: latch this frame's input.
    virtual void BeginFrame(Engine&) {}
    // After component updates and routines, before late updates: tweens, animation, particles.
    virtual void Update(Engine&) {}
    // After destruction requests took effect: layout and drawing.
    virtual void EndFrame(Engine&) {}

    // A component became enabled and active in the hierarchy (`live`), or stopped being so
    // (also when it is destroyed); systems that keep lists of components keep them here
    // instead of searching the tree every frame.
    virtual void ComponentLiveChanged(Component&, bool live) { (void)live; }
    // A node was placed under another parent or at another sibling place, or taken out of the
    // tree to be destroyed (`removed`): hierarchy order changed.
    virtual void HierarchyChanged(Node&, bool removed) { (void)removed; }
};

} // namespace Kavro
