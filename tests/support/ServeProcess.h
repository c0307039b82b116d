// For tests that talk to the real reference game server: a private temporary folder, and the
// server program run as a child process ("serve" with the given options) until SIGTERM.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace SorvaneTests {

// A folder of its own for one test, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "sorvane-test") {
        static std::atomic<int> s_counter{0};
        _path = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++s_counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `program serve <options>`, its standard error (the request log) written to `logFile`. The
// constructor returns once the program has written its first line ("listening on URL") or
// ended.
class ServeProcess {
public:
    ServeProcess(const std::string& program, const std::vector<std::string>& options,
                 const std::string& logFile) {
        std::vector<std::string> words = {program, "serve"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        int out[2];
        // Close-on-exec, so a program started at the same time from another thread does not
        // inherit this end and keep the pipe open after this program has ended.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            firstLine_ += c;
        close(out[0]);
        std::smatch match;
        if (std::regex_match(firstLine_, match, std::regex(R"(listening on (http://127\.0\.0\.1:(\d+)))"))) {
            _url = match[1];
            port_ = std::stoi(match[2]);
        }
    }
    ~ServeProcess() { Stop(); }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    const std::string& FirstLine() const { return firstLine_; }
    bool Running() const { return port_ > 0; }
    // "http://127.0.0.1:PORT", empty when the program did not start listening.
    const std::string& Url() const { return _url; }
    int Port() const { return port_; }

    // Sends SIGTERM and waits for the program; its exit status, -1 when it did not exit normally.
    int Stop() { return End(SIGTERM); }
    // Ends the program at once with SIGKILL, as a crash or an operator's kill -9 would.
    int Kill() { return End(SIGKILL); }

private:
    int End(int signal) {
        if (pid_ <= 0) return status_;
        kill(pid_, signal);
        int raw = 0;
        waitpid(pid_, &raw, 0);
        pid_ = -1;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

    pid_t pid_ = -1;
    int status_ = -1;
    int port_ = 0;
    std::string firstLine_;
    std::string _url;
};

} // namespace SorvaneTests
