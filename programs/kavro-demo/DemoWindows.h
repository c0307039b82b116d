// The window manager's part of the demo scene: a loading window whose bar fills up, then the
// shared message box asking a question; "예" answers with a second box and, after a pause for
// the demo's own button, the round starts again; "아니요" loads again at once.
#pragma once

namespace Kavro {

class Engine;

class DemoWindows {
public:
    DemoWindows() = delete;
    // Adds the window manager (its surfaces and fade) and starts the cycle.
    static void Build(Engine& engine);
};

} // namespace Kavro
