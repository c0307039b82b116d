/*
 * Starts the loading of the persistent folder and reports how it ended. Open stores the caller's
 * callback, connects the application's change notices to the page's save function and then asks
 * the page to load. The page answers through the exported functions: Loaded logs the outcome and
 * runs the callback, and SaveFailed only logs. The game's start therefore depends on the page
 * reporting an outcome, whichever it is.
 */
#include "platform/backend/web/WebPersistentFolder.h"

#include <emscripten.h>

#include <string>
#include <utility>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Kavro {

namespace {

std::function<void()>& LoadedCallback() {
    static std::function<void()> callback;
    return callback;
}

} // namespace

// The page's side (WebPersistentFolder.js).
extern "C" void kavro_folder_open(const char* folder, int waitMilliseconds);
extern "C" void kavro_folder_changed();

void WebPersistentFolder::Open(const std::string& folder, std::function<void()> loaded) {
    // The callback and the listener are in place before the page is asked, so an answer finds the
    // callback even if it comes during the call below.
    LoadedCallback() = std::move(loaded);
    // No threads in the page: the listener runs on the main thread, between or inside frames.
    Application::SetPersistentDataListener([] { kavro_folder_changed(); });
    kavro_folder_open(folder.c_str(), LoadWaitMilliseconds);
}

void WebPersistentFolder::Loaded(int outcome, const std::string& detail) {
    switch (outcome) {
    case 0:
        Log::Info("WebPersistentFolder: the device store was read from the browser's storage.");
        break;
    case 1:
        Log::Warning("WebPersistentFolder: this browser offers no IndexedDB (a private window?); "
                     "settings and unsent records are kept for this visit only.");
        break;
    // The wait is logged in whole seconds: 5000 / 1000 gives 5.
    case 3:
        Log::Warning("WebPersistentFolder: the browser's storage did not answer in " +
                     std::to_string(LoadWaitMilliseconds / 1000) +
                     " s; the game starts without the stored settings and records and keeps changes "
                     "for this visit only (what the storage holds is left as it is).");
        break;
    // Outcome 2 and any number not listed above end here, so an unexpected code still lets the
    // game go on.
    default:
        Log::Warning("WebPersistentFolder: the browser's storage could not be read (" + detail +
                     "); the game starts with an empty store and keeps changes for this visit only.");
        break;
    }
    // The callback is taken out before it runs. A second report then finds nothing to call, and a
    // callback that calls Open again does not lose the new one it stores.
    std::function<void()> callback = std::exchange(LoadedCallback(), nullptr);
    if (callback) callback();
}

void WebPersistentFolder::SaveFailed(const std::string& detail) {
    Log::Error("WebPersistentFolder: the browser's storage could not be written (" + detail +
               "); the latest settings and unsent records may not outlive this visit.");
}

} // namespace Kavro

extern "C" {
EMSCRIPTEN_KEEPALIVE void kavro_web_folder_loaded(int outcome, const char* detail) {
    Kavro::WebPersistentFolder::Loaded(outcome, detail ? detail : "");
}
EMSCRIPTEN_KEEPALIVE void kavro_web_folder_save_failed(const char* detail) {
    Kavro::WebPersistentFolder::SaveFailed(detail ? detail : "");
}
}
