// The scene the game binary shows when there is no scene file to start on: a Korean greeting
// and a button that answers a tap with a chime and a new text.
#pragma once

namespace Kavro {

class Engine;

class DemoScene {
public:
    DemoScene() = delete;
    static void Build(Engine& engine);
};

} // namespace Kavro
