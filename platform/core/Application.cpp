/*
 * Keeps the platform, the two data folders and the change listener in one state behind a mutex. A
 * folder path is worked out when first asked for, unless one was set, and then kept. FileWritten
 * checks whether a path lies inside the persistent folder and, if so, passes the news to the
 * listener through PersistentDataChanged. The mutex is not recursive, so no function here may call
 * another public one while holding it.
 */
#include "platform/core/Application.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

namespace Kavro {
namespace {

struct ApplicationState {
    std::mutex mutex;
    AppPlatform platform = AppPlatform::Desktop;
    // An empty path means neither set nor asked for yet, which differs from a path set to an empty
    // string.
    std::optional<std::string> dataPath;
    std::optional<std::string> persistentDataPath;
    std::function<void()> persistentDataListener;
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

std::string ExecutableFolder() {
    std::error_code ec;
    // On Linux this link names the running program. Where it cannot be read, the working folder
    // stands in, and "." if even that fails.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        return ec ? std::string(".") : cwd.string();
    }
    return exe.parent_path().string();
}

std::string DefaultPersistentPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as missing; otherwise the path would begin at the
    // file system's root.
    if (xdg && *xdg) return std::string(xdg) + "/Sorvane";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/Sorvane";
    return ExecutableFolder() + "/.local/share/Sorvane";
}

} // namespace

AppPlatform Application::Platform() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    return s.platform;
}

void Application::SetPlatform(AppPlatform platform) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.platform = platform;
}

std::string Application::DataPath() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.dataPath) s.dataPath = ExecutableFolder() + "/Data";
    return *s.dataPath;
}

void Application::SetDataPath(std::string path) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.dataPath = std::move(path);
}

std::string Application::PersistentDataPath() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    // The environment is looked at once. A later change to it has no effect until ResetToDefaults
    // clears the stored path.
    if (!s.persistentDataPath) s.persistentDataPath = DefaultPersistentPath();
    return *s.persistentDataPath;
}

void Application::SetPersistentDataPath(std::string path) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.persistentDataPath = std::move(path);
}

void Application::PersistentDataChanged() {
    std::function<void()> listener;
    {
        ApplicationState& s = State();
        std::lock_guard lock(s.mutex);
        // A copy is taken so that the function stays alive for the call below even if another
        // thread replaces the listener meanwhile.
        listener = s.persistentDataListener;
    }
    // Called outside the lock: the listener may ask for the folder again.
    if (listener) listener();
}

bool Application::IsPersistentDataFile(std::string_view path) {
    namespace fs = std::filesystem;
    if (path.empty()) return false;
    // Compared by path elements after making both absolute, so "a/../b" and a trailing "/" of the
    // folder do not matter; links are not followed (the folder is the application's own).
    auto normal = [](const fs::path& p) {
        std::error_code ec;
        fs::path full = fs::absolute(p, ec);
        // If no absolute path can be formed, the path is compared as it was given.
        if (ec) full = p;
        full = full.lexically_normal();
        // A trailing slash leaves an empty last element, which would match no element of a file's
        // path: "/d/save/" becomes "/d/save". The root itself has no relative part and stays as it
        // is.
        if (full.has_relative_path() && full.filename().empty()) full = full.parent_path();
        return full;
    };
    // PersistentDataPath takes the lock itself, so it must not be held here.
    const fs::path folder = normal(PersistentDataPath());
    const fs::path file = normal(fs::path(path));
    auto [inFolder, inFile] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    // Inside means that all the folder's elements match and the path has more. For "/d/save",
    // "/d/save/a.json" passes, "/d/save2/a.json" differs at the second name, and the folder itself
    // has nothing left over.
    return inFolder == folder.end() && inFile != file.end();
}

void Application::FileWritten(std::string_view path) {
    if (IsPersistentDataFile(path)) PersistentDataChanged();
}

void Application::SetPersistentDataListener(std::function<void()> listener) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.persistentDataListener = std::move(listener);
}

void Application::ResetToDefaults() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.platform = AppPlatform::Desktop;
    s.dataPath.reset();
    s.persistentDataPath.reset();
}

} // namespace Kavro
