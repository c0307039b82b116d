// The game: opens the window and runs the engine on a scene.
//
//   sorvane [scene]     sorvane --help
//
// `scene` is a resource path ("Scenes/Application", the default) or the path of a ".scene" file.
// Resources come from SORVANE_ASSETS, else the "assets" folder beside the executable,
// else (local builds) the build's own assets and the source tree's. The command line is read
// before any window opens: "--help" prints the usage (status 0), an unknown option prints it to
// the error stream (status 2).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// After a C library header: that is what defines __GLIBC__.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CommandLine.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"

namespace {

constexpr const char* kDefaultScene = "Scenes/Application";

void ChooseResourceRoots() {
    if (const char* env = std::getenv("SORVANE_ASSETS"); env && *env) return;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && std::filesystem::is_directory(exe.parent_path() / "assets", ec)) return;
#ifdef SORVANE_SOURCE_ASSETS
    // A local build: what the build made (the quiz data file) first, then the source tree.
    if (std::filesystem::is_directory(SORVANE_SOURCE_ASSETS, ec)) {
        std::vector<std::filesystem::path> roots;
        if (std::filesystem::is_directory(SORVANE_BUILD_ASSETS, ec)) roots.emplace_back(SORVANE_BUILD_ASSETS);
        roots.emplace_back(SORVANE_SOURCE_ASSETS);
        Kavro::Resources::SetRoots(roots);
    }
#endif
}

// Builds the scene the command line names; false, with a log line, when it cannot.
bool StartScene(Kavro::Engine& engine, const char* argument) {
    using namespace Kavro;
    std::string name(argument ? argument : kDefaultScene);
    std::error_code ec;
    std::shared_ptr<SceneFile> scene;
    if (name.ends_with(".scene") && std::filesystem::is_regular_file(name, ec)) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        scene = SceneFile::FromJson(text.str(), name);
    } else {
        scene = Resources::Load<SceneFile>(name);
        if (!scene && !Resources::Locate(typeid(SceneFile), name))
            Log::Error("sorvane: no scene \"" + name + "\" among the resources.");
    }
    if (!scene) return false;
    scene->Instantiate(engine);
    return true;
}

int Play(const char* scene) {
    using namespace Kavro;
    ChooseResourceRoots();
    Engine engine;
    SdlBackendOptions options = SdlBackendOptions::FromEnvironment();
    options.iconPath = "Sprites/UI/AppIcon";
    SdlBackend backend(engine, options);
    // The sound's libraries load while the window opens.
    SdlBackend::InstallSystemsButAudio(engine);
    // So are the default scene and its templates read (building them waits for that).
    std::future<void> prefetched;
    if (!scene) {
        try {
            prefetched = std::async(std::launch::async, [] { SceneFile::Prefetch(kDefaultScene); });
        } catch (const std::system_error&) {
            // No thread to spare: the scene is read when it is built.
        }
    }
    if (!backend.Open()) return 1;
    SdlBackend::InstallAudio(engine);
    if (prefetched.valid()) prefetched.wait();
    if (!StartScene(engine, scene)) return 2;
    backend.Run();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures and decoded music are large blocks that come and go with the screens. With its
    // threshold fixed, glibc maps each one on its own and gives it back when it is freed,
    // instead of raising the threshold after the first free and keeping later ones in a heap
    // that does not shrink.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    CommandLine line = CommandLine::Parse(argc, argv);
    if (line.action == CommandLine::Action::Help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    }
    if (line.action == CommandLine::Action::Refuse) {
        std::fputs(("sorvane: " + line.error + "\n\n" + CommandLine::Usage()).c_str(), stderr);
        return 2;
    }
    int code = Play(line.scene.empty() ? nullptr : line.scene.c_str());
    // Once the window and the sound are closed, whatever else SDL started goes too.
    Kavro::SdlBackend::ShutDown();
    return code;
}
