/*
 * Holds one copy of the store for the whole process and mirrors it to disk. Data loads it lazily
 * and hands out a reference that callers change in place; Save writes that same copy back. A
 * change reaches the file only through a later Save.
 */
#include "app/SvDeviceStore.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace Kavro::Sorvane {

namespace {

struct LoadedStore {
    std::string path;
    bool loaded = false;
    SimpleDictionary data;
};

LoadedStore& Store() {
    static LoadedStore store;
    return store;
}

} // namespace

std::string SvDeviceStore::Path() {
    return Application::PersistentDataPath() + "/" + FileName;
}

SimpleDictionary& SvDeviceStore::Data() {
    LoadedStore& store = Store();
    std::string path = Path();
    // `loaded` is set whatever Load finds, so a missing file is not looked for again on each call.
    if (!store.loaded || store.path != path) {
        store.data.Load(path);
        store.path = std::move(path);
        store.loaded = true;
    }
    return store.data;
}

bool SvDeviceStore::Save() {
    const SimpleDictionary& data = Data();
    const std::filesystem::path path = Path();
    // Written beside the target, so the rename below stays within one folder.
    const std::filesystem::path temporary = path.string() + ".new";
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // A key with no value at its index still gets a line: keys {a, b} with values {1} give
        // "a=1" and "b=".
        for (std::size_t i = 0; out && i < data.keys.size(); ++i)
            out << data.keys[i] << '=' << (i < data.values.size() ? data.values[i] : std::string()) << '\n';
        // Closing flushes the buffered bytes, so the check below also catches a failure in the
        // last write.
        out.close();
        if (!out) {
            Log::Error("SvDeviceStore.Save: " + temporary.string() +
                       " could not be written; the game's settings and unsent records are kept for "
                       "this run only.");
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        Log::Error("SvDeviceStore.Save: " + path.string() + " could not be replaced: " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    Application::PersistentDataChanged();
    return true;
}

} // namespace Kavro::Sorvane
