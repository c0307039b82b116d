// Processes on Linux: started with posix_spawn (no shell), found through /proc, ended with
// SIGTERM (SIGKILL after a grace period); finished children of ours are collected so they
// never linger as zombies that still look alive.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/util/KLogger.h"
#include "framework/util/desktop/KUtilDesktop.h"

extern char** environ;

namespace Kavro::KUtil {

namespace fs = std::filesystem;

namespace {

// Splits at spaces; double quotes group (and are dropped).
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool quoted = false, any = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(std::move(current));
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(std::move(current));
    return out;
}

// Collects our child `pid` if it has finished; true when it has.
bool ReapIfFinished(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// A /proc file's text; empty when it cannot be read. Processes come and go while /proc is read:
// a read of a process that has just ended fails with ESRCH (which the standard streams throw as an
// exception from their buffers), so plain reads are used and any failure reads as nothing.
std::string ReadProcFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            break;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// 'Z' (zombie) or 'X' (dead) in /proc/<pid>/stat; such processes are gone but for their entry.
bool IsDefunct(pid_t pid) {
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

bool Exists(pid_t pid) {
    if (pid <= 0) return false;
    if (ReapIfFinished(pid)) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    return !IsDefunct(pid);
}

bool NameMatches(pid_t pid, const std::string& name) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::error_code ec;
    fs::path exe = fs::read_symlink(dir + "/exe", ec);
    if (!ec && exe.filename() == name) return true;
    const std::string cmdline = ReadProcFile(dir + "/cmdline");
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (!argv0.empty() && fs::path(argv0).filename() == name) return true;
    std::string command = ReadProcFile(dir + "/comm");
    if (!command.empty() && command.back() == '\n') command.pop_back();
    // The kernel keeps 15 characters of the command name.
    return !command.empty() && command == name.substr(0, 15) && (name.size() <= 15 || exe.empty());
}

} // namespace

std::vector<int> FindProcesses(const std::string& program_name) {
    std::vector<int> found;
    if (program_name.empty()) return found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == getpid() || IsDefunct(pid)) continue;
        if (NameMatches(pid, program_name)) found.push_back(pid);
    }
    return found;
}

int KillProcess(const std::string& program_name) {
    std::vector<int> victims = FindProcesses(program_name);
    for (int pid : victims)
        kill(pid, SIGTERM);
    // A short grace period, then the ones still there are killed outright.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int pid : victims) {
        while (Exists(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (Exists(pid)) {
            kill(pid, SIGKILL);
            for (int i = 0; i < 100 && Exists(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return static_cast<int>(victims.size());
}

bool IsRunningProcess(const std::string& program_name, bool duplicate_running) {
    if (FindProcesses(program_name).empty()) return false;
    if (duplicate_running) return true;
    KillProcess(program_name);
    return false;
}

bool IsRunningProcess(int processId) {
    return Exists(static_cast<pid_t>(processId));
}

int ExecuteProcess(const std::string& path, const std::string& program_name, bool check_duplicate_run,
                   const std::string& arguments, int /*window_style*/) {
    if (check_duplicate_run) IsRunningProcess(program_name, false);
    const std::string file = path + "/" + program_name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || access(file.c_str(), X_OK) != 0) {
        KLogger::WriteError("KUtil.ExecuteProcess: there is no program \"{0}\" to start.", file);
        return -1;
    }
    std::vector<std::string> args = SplitArguments(arguments);
    args.insert(args.begin(), file);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, path.c_str());
    pid_t pid = -1;
    int error = posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        KLogger::WriteError("KUtil.ExecuteProcess: \"{0}\" did not start: {1}.", file,
                            std::string(strerror(error)));
        return -1;
    }
    return pid;
}

} // namespace Kavro::KUtil
