// The demo program's scene (kavro-demo): a Korean greeting and a button that answers a tap with a
// chime and a new text, with the head-up displays and the window manager's cycle around them.
#pragma once

namespace Kavro {

class Engine;

class DemoScene {
public:
    DemoScene() = delete;
    static void Build(Engine& engine);
};

} // namespace Kavro
