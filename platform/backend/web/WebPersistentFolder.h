// The persistent data folder in the browser. The page's file system lives in memory, so the folder
// is mounted on the browser's IndexedDB (emscripten's IDBFS): it is read from there once, before
// the game starts, and written back after every change the game reports
// (Application::PersistentDataChanged) and when the page is hidden or left. A save that is asked
// for while one is under way follows it (one at a time, the last state wins).
//
// Without IndexedDB (a private window), when the stored folder cannot be read or when the
// storage has not answered within LoadWaitMilliseconds, the game goes on with the folder in
// memory for this visit, said once in the log (the page tells the pupil in the last two cases);
// nothing is written back then, so what an earlier visit stored is not overwritten by an empty
// folder.
#pragma once

#include <functional>
#include <string>

namespace Kavro {

class WebPersistentFolder {
public:
    WebPersistentFolder() = delete;

    // How long the game waits for the stored folder before it starts without it.
    static constexpr int LoadWaitMilliseconds = 5000;

    // Mounts `folder` and loads it; `loaded` runs once the load has ended, well or not. Installs
    // the Application's persistent data listener.
    static void Open(const std::string& folder, std::function<void()> loaded);

    // The page's side calls this when the load has ended: 0 loaded, 1 no IndexedDB, 2 failed,
    // 3 no answer in time.
    static void Loaded(int outcome, const std::string& detail);
    // The page's side calls this when a save failed.
    static void SaveFailed(const std::string& detail);
};

} // namespace Kavro
