// The framework's demo: opens a window and runs the engine on the built-in demo scene (a Korean
// greeting and a button that chimes, name labels over drifting fruit, the window manager's
// loading window and message boxes), or on a scene among the resources.
//
//   kavro-demo [SCENE]     kavro-demo --help
//
// SCENE is a scene's resource path ("Scenes/WindowTest"). Resources come from SORVANE_ASSETS,
// else the "assets" folder beside the executable; the demo scene itself needs none.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "DemoScene.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"

namespace {

constexpr const char* kUsage =
    "Usage: kavro-demo [SCENE]\n"
    "       kavro-demo --help\n"
    "\n"
    "Opens a window on the framework's demo scene, or on SCENE, a scene's resource\n"
    "path; resources come from SORVANE_ASSETS (folders separated by ':').\n";

// Builds the demo scene, or the named one; false, with a log line, when there is no such scene.
bool StartScene(Kavro::Engine& engine, const std::string& name) {
    using namespace Kavro;
    if (name.empty()) {
        DemoScene::Build(engine);
        return true;
    }
    std::shared_ptr<SceneFile> scene = Resources::Load<SceneFile>(name);
    if (!scene) {
        if (!Resources::Locate(typeid(SceneFile), name))
            Log::Error("kavro-demo: no scene \"" + name + "\" among the resources.");
        return false;
    }
    scene->Instantiate(engine);
    return true;
}

int Play(const std::string& scene) {
    using namespace Kavro;
    Engine engine;
    SdlBackend backend(engine, SdlBackendOptions::FromEnvironment());
    SdlBackend::InstallSystemsButAudio(engine);
    if (!backend.Open()) return 1;
    SdlBackend::InstallAudio(engine);
    if (!StartScene(engine, scene)) return 2;
    backend.Run();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string scene;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.empty() || arg[0] == '-' || !scene.empty()) {
            std::fprintf(stderr, "kavro-demo: unexpected argument \"%s\"\n\n%s", argv[i], kUsage);
            return 2;
        }
        scene = arg;
    }
    int code = Play(scene);
    Kavro::SdlBackend::ShutDown();
    return code;
}
