// The demo scene's head-up displays: fruit that drift about the world, each with a name label
// that follows it over the screen, and a marker that stands over one of them in the world.
#pragma once

namespace Kavro {

class Engine;

class DemoHud {
public:
    DemoHud() = delete;
    // Needs the scene's camera and user-interface canvas to exist already.
    static void Build(Engine& engine);
};

} // namespace Kavro
