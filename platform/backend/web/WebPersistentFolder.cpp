#include "platform/backend/web/WebPersistentFolder.h"

#include <emscripten.h>

#include <utility>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Kavro {

namespace {

std::function<void()>& LoadedCallback() {
    static std::function<void()> callback;
    return callback;
}

// The folder's state lives on the module (Module.sorvaneFolder) so the page's events reach it:
// `ok` once loaded from IndexedDB, `busy` while a save runs, `changed` when the folder changed
// since the last save began.
EM_JS(void, kavro_folder_open, (const char* folderText), {
    const folder = UTF8ToString(folderText);
    const state = { folder : folder, ok : false, busy : false, changed : false, saves : 0 };
    Module.sorvaneFolder = state;
    const tell = (fn, outcome, detail) => {
        const size = lengthBytesUTF8(detail) + 1;
        const p = _malloc(size);
        stringToUTF8(detail, p, size);
        if (outcome === null) fn(p); else fn(outcome, p);
        _free(p);
    };
    const describe = (e) => String((e && (e.message || e.name)) || e || "unknown error");
    state.save = (now) => {
        if (!state.ok) return;
        // A save under way takes the folder as it was when it began: a later change needs one
        // more, which starts when it ends, or at once when the page is going away.
        if (state.busy && !now) return;
        state.changed = false;
        state.busy = true;
        state.saves++;
        FS.syncfs(false, (error) => {
            if (--state.saves === 0) state.busy = false;
            if (error) tell(_kavro_web_folder_save_failed, null, describe(error));
            if (state.changed && !state.busy) state.save(false);
        });
    };
    state.flush = () => { if (state.changed) state.save(true); };
    const hidden = () => { if (document.visibilityState === "hidden") state.flush(); };
    document.addEventListener("visibilitychange", hidden);
    window.addEventListener("pagehide", state.flush);

    try {
        FS.mkdirTree(folder);
    } catch (e) {
    }
    let db = null;
    try {
        db = typeof indexedDB !== "undefined" ? indexedDB : null;
    } catch (e) {
    }
    if (!db) {
        tell(_kavro_web_folder_loaded, 1, "");
        return;
    }
    try {
        FS.mount(IDBFS, {}, folder);
    } catch (e) {
        tell(_kavro_web_folder_loaded, 2, describe(e));
        return;
    }
    FS.syncfs(true, (error) => {
        if (error) {
            tell(_kavro_web_folder_loaded, 2, describe(error));
            return;
        }
        state.ok = true;
        tell(_kavro_web_folder_loaded, 0, "");
        if (state.changed) state.save(false);
    });
});

EM_JS(void, kavro_folder_changed, (), {
    const state = Module.sorvaneFolder;
    if (!state) return;
    state.changed = true;
    state.save(false);
});

} // namespace

void WebPersistentFolder::Open(const std::string& folder, std::function<void()> loaded) {
    LoadedCallback() = std::move(loaded);
    // No threads in the page: the listener runs on the main thread, between or inside frames.
    Application::SetPersistentDataListener([] { kavro_folder_changed(); });
    kavro_folder_open(folder.c_str());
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
    default:
        Log::Warning("WebPersistentFolder: the browser's storage could not be read (" + detail +
                     "); the game starts with an empty store and keeps changes for this visit only.");
        break;
    }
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
