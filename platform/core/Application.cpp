/*
 * Keeps the platform and two folder paths in one shared state behind a mutex. A path is worked out
 * when it is first asked for and then kept, unless a setter has supplied one; resetting empties
 * both so that the next call works them out afresh.
 */
#include "platform/core/Application.h"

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
    std::optional<std::string> dataPath;
    std::optional<std::string> persistentDataPath;
};

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

// The folder comes from the link /proc/self/exe: /opt/game/run gives /opt/game. If the link cannot
// be read, the working directory stands in, and "." if that fails as well.
std::string ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        return ec ? std::string(".") : cwd.string();
    }
    return exe.parent_path().string();
}

// An empty variable counts as unset. With no XDG_DATA_HOME and HOME=/home/u the result is
// /home/u/.local/share/Sorvane.
std::string DefaultPersistentPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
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
    // A copy is returned, made while the lock is held, so a later setter cannot change the string
    // under the caller.
    return *s.dataPath;
}

void Application::SetDataPath(std::string path) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    // An empty path still counts as set, so the default is not computed in its place.
    s.dataPath = std::move(path);
}

std::string Application::PersistentDataPath() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.persistentDataPath) s.persistentDataPath = DefaultPersistentPath();
    return *s.persistentDataPath;
}

void Application::SetPersistentDataPath(std::string path) {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.persistentDataPath = std::move(path);
}

void Application::ResetToDefaults() {
    ApplicationState& s = State();
    std::lock_guard lock(s.mutex);
    s.platform = AppPlatform::Desktop;
    s.dataPath.reset();
    s.persistentDataPath.reset();
}

} // namespace Kavro
