// A PostgreSQL 15 server of its own for tests and load runs: a fresh cluster in a temporary
// folder owned by the `postgres` user (the server refuses to run as root), reachable only
// through a Unix socket in that folder (no TCP port at all), stopped and removed at the end.
// One per program: Shared() starts it on first use; each test takes a fresh database of it.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace SorvaneTests {

class PostgresTestServer {
public:
    static constexpr const char* kBinaries = "/usr/lib/postgresql/15/bin";

    // The program's server, started on first use. Check Failure() before using it.
    static PostgresTestServer& Shared() {
        static PostgresTestServer s_server;
        static std::once_flag s_stopAtExit;
        std::call_once(s_stopAtExit, [] { std::atexit([] { s_server.Stop(); }); });
        return s_server;
    }

    // Empty while the server runs; otherwise what went wrong (for a test's failure message).
    const std::string& Failure() const { return failure_; }

    // The address of `database` on this server.
    std::string Address(const std::string& database) const {
        return "postgresql://postgres@/" + database + "?host=" + _folder + "&port=5432";
    }

    // A new, empty database; its address, or empty (with Failure() set) when it cannot be made.
    std::string FreshDatabase() {
        if (!failure_.empty()) return {};
        static std::atomic<int> s_counter{0};
        const std::string name = "sorvane_test_" + std::to_string(++s_counter);
        if (!Admin("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'")) return {};
        return Address(name);
    }

    // Runs one statement as the superuser on the "postgres" database; false (with Failure()
    // set) when it fails.
    bool Admin(const std::string& sql) {
        PGconn* conn = PQconnectdb(Address("postgres").c_str());
        bool ok = PQstatus(conn) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(conn, sql.c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
        }
        if (!ok) failure_ = "PostgreSQL test server: \"" + sql + "\" failed: " + PQerrorMessage(conn);
        PQfinish(conn);
        return ok;
    }

    // Ends every connection to `database` from outside, as a database restart would.
    bool DropConnections(const std::string& database) {
        return Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + database +
                     "' AND pid <> pg_backend_pid()");
    }

    // Stops the server as an operator's restart would (fast shutdown: every connection is ended),
    // for StartServer to bring it back on the same data; false (with Failure() set) on failure.
    bool StopServer() {
        if (RunAsPostgres(
                {std::string(kBinaries) + "/pg_ctl", "-D", _folder + "/data", "-m", "fast", "-w", "stop"},
                _folder + "/pg_ctl-stop.log") == 0)
            return true;
        failure_ = "the PostgreSQL test server did not stop: " + Tail(_folder + "/pg_ctl-stop.log");
        return false;
    }

    bool StartServer() {
        // Only the socket in the folder: nothing listens on TCP. fsync off keeps the tests quick;
        // durability is the database's own business, not what these tests check.
        const std::string options = "-k " + _folder + " -c listen_addresses= -p 5432 -c max_connections=200" +
                                    (syncToDisk_ ? "" : " -c fsync=off");
        if (RunAsPostgres({std::string(kBinaries) + "/pg_ctl", "-D", _folder + "/data", "-l",
                           _folder + "/server.log", "-o", options, "-w", "-t", "60", "start"},
                          _folder + "/pg_ctl-start.log") != 0) {
            failure_ = "the PostgreSQL test server did not start: " + Tail(_folder + "/pg_ctl-start.log") +
                       " " + Tail(_folder + "/server.log");
            return false;
        }
        return true;
    }

    void Stop() {
        if (!_running) return;
        _running = false;
        if (watchdog_ > 0) {
            kill(watchdog_, SIGKILL);
            waitpid(watchdog_, nullptr, 0);
            watchdog_ = -1;
        }
        RunAsPostgres(
            {std::string(kBinaries) + "/pg_ctl", "-D", _folder + "/data", "-m", "immediate", "-w", "stop"},
            _folder + "/pg_ctl-stop.log");
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    // `syncToDisk` false (the tests' server) skips fsync; a load run measures with it on.
    explicit PostgresTestServer(bool syncToDisk = false) : syncToDisk_(syncToDisk) { Start(); }
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;
    ~PostgresTestServer() { Stop(); }

private:
    void Start() {
        if (!std::filesystem::exists(std::string(kBinaries) + "/initdb")) {
            failure_ = "PostgreSQL 15 is not installed (" + std::string(kBinaries) +
                       "/initdb is missing): run scripts/setup.sh";
            return;
        }
        const passwd* postgres = getpwnam("postgres");
        if (!postgres) {
            failure_ = "there is no `postgres` user to run the PostgreSQL test server as";
            return;
        }
        char folder[] = "/tmp/sorvane-pg-XXXXXX";
        if (!mkdtemp(folder)) {
            failure_ = "cannot make a folder for the PostgreSQL test server";
            return;
        }
        _folder = folder;
        if (chown(folder, postgres->pw_uid, postgres->pw_gid) != 0 || chmod(folder, 0700) != 0) {
            failure_ = "cannot give " + _folder + " to the postgres user (the tests run as root in CI)";
            return;
        }
        if (RunAsPostgres({std::string(kBinaries) + "/initdb", "-D", _folder + "/data", "-U", "postgres",
                           "--auth=trust", "-E", "UTF8", "--no-locale", "--no-sync"},
                          _folder + "/initdb.log") != 0) {
            failure_ = "initdb failed: " + Tail(_folder + "/initdb.log");
            return;
        }
        if (!StartServer()) return;
        _running = true;
        StartWatchdog();
    }

    // A process that stops the server and removes its folder should this program end without
    // Stop() (killed by a time-out, or crashed), so no server outlives its tests.
    void StartWatchdog() {
        const std::string script = "runuser -u postgres -- " + std::string(kBinaries) + "/pg_ctl -D " +
                                   _folder + "/data -m immediate -w stop >/dev/null 2>&1; rm -rf " + _folder;
        std::vector<std::string> words = {"/bin/sh", "-c",
                                          geteuid() == 0 ? script : script.substr(script.find("--") + 3)};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            // Only async-signal-safe calls between fork and exec.
            while (getppid() == parent)
                usleep(200'000);
            execv(argv[0], argv.data());
            _exit(127);
        }
        watchdog_ = child;
    }

    // Runs `words` as the postgres user (runuser when this process is root); its exit status.
    static int RunAsPostgres(std::vector<std::string> words, const std::string& logFile) {
        if (geteuid() == 0) words.insert(words.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Tail(const std::string& path) {
        std::ifstream file(path);
        std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return text.size() > 600 ? text.substr(text.size() - 600) : text;
    }

    bool syncToDisk_ = false;
    pid_t watchdog_ = -1;
    std::string _folder;
    std::string failure_;
    bool _running = false;
};

} // namespace SorvaneTests
