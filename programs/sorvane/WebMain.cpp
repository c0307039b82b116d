// The game in the browser: the engine on the page's canvas, resources from the page's file
// system (/assets, packed by the build), the game server at the page's own origin, the persistent
// data folder on the browser's storage (read before the game starts).
#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/backend/web/WebBackend.h"
#include "platform/backend/web/WebPersistentFolder.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneFile.h"
#include "server/NetworkManager.h"

namespace {

constexpr const char* kStartScene = "Scenes/Application";

// JavaScript, not C++: clang-format would break its operators.
// clang-format off
EM_JS(char*, kavro_page_origin, (), {
    const origin = (typeof location !== "undefined" && location.origin) ? location.origin : "";
    const size = lengthBytesUTF8(origin) + 1;
    const p = _malloc(size);
    stringToUTF8(origin, p, size);
    return p;
});
// clang-format on

std::string PageOrigin() {
    char* text = kavro_page_origin();
    std::string origin = text ? text : "";
    free(text);
    return origin;
}

// The game itself, once the persistent folder has been read (its first frame reads the store).
void StartGame() {
    using namespace Kavro;
    // Both live as long as the page: the browser runs the frames after main returns.
    auto* engine = new Engine();
    auto* backend = new WebBackend(*engine);
    WebBackend::InstallSystems(*engine);
    if (!backend->Open()) return;
    std::shared_ptr<SceneFile> scene = Resources::Load<SceneFile>(kStartScene);
    if (!scene) {
        Log::Error(std::string("sorvane: no scene \"") + kStartScene + "\" among the packed resources.");
        return;
    }
    scene->Instantiate(*engine);
    backend->Start();
}

} // namespace

int main() {
    using namespace Kavro;
    Resources::SetRoots({"/assets"});
    // The page and the game server share one origin.
    if (std::string origin = PageOrigin(); origin.starts_with("http")) NetworkManager::SetServerUrl(origin);
    // The page stays after main returns; the game starts when the folder is loaded.
    WebPersistentFolder::Open(Application::PersistentDataPath(), StartGame);
    return 0;
}
