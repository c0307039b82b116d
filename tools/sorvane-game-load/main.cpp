// sorvane-game-load: a bounded load run against real sorvane-game-server processes on 127.0.0.1.
// It makes one pupil account per client in the store, starts the server processes on that store,
// lets every client log in and then post a mix of game/userInfo, game/over and game/prog/save
// (with a login again every --login-every requests) on a kept-alive connection, as the game does,
// and reports latencies per path, errors, and whether every acknowledged save is in the store.
// With --kill-one, the last server process is killed in the middle of the run and started again;
// its clients go over to another process meanwhile (as a proxy in front would send them).
//
// Beside the game's clients it can run hostile ones: a password guesser on another address,
// clients that read a large file slowly, and clients that send their headers slowly.
// `sorvane-game-load --help` lists the options.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/PostgresTestServer.h"
#include "tests/support/ServeProcess.h"
#include "tools/sorvane-game-server/game/GameSecrets.h"
#include "tools/sorvane-game-server/game/GameServer.h"

namespace {

constexpr const char* kUsage = R"(usage: sorvane-game-load --server PATH/sorvane-game-server [options]
  --db PATH|postgresql://...  the store (default: a new SQLite file in a temporary folder)
  --own-postgresql            start a PostgreSQL 15 server of the run's own (syncing to disk) and use it
  --processes N               server processes on the store (1; 1-8)
  --base-port N               process i listens on N+i (default: free ports the processes pick)
  --clients N                 game clients, one pupil each (50; 1-1000)
  --requests N                requests per client (200; 2-2000)
  --login-every N             a login again every N requests (50; 0: only the first)
  --kill-one                  kill the last process half-way (SIGKILL) and start it again
  --guessers N                connections guessing passwords from 127.0.0.2 meanwhile (0)
  --slow-readers N            connections from other loopback addresses that ask for a 5 MB file
                              and never read it (0)
  --slow-headers N            connections that send a header line every 2 s and never finish (0)
  --start-spread-ms N         clients start one after another over N ms instead of all at once (0)
  --game-retries              clients follow the game's rule: a transport failure or HTTP error is
                              tried again at once, 61 attempts in all
  --restart-postgresql-ms N   half-way, stop the run's own PostgreSQL server for N ms and start it again
  --help                      this text
Every address is on 127.0.0.0/8; a run is bounded to a few thousand connections.
)";

using Clock = std::chrono::steady_clock;
using SorvaneServer::GameServer;

struct Options {
    std::string server;
    std::string db;
    int processes = 1;
    int clients = 50;
    int requests = 200;
    int loginEvery = 50;
    bool killOne = false;
    bool ownPostgres = false;
    int basePort = 0;
    int guessers = 0;
    int slowReaders = 0;
    int slowHeaders = 0;
    bool gameRetries = false;
    int startSpreadMs = 0;
    int restartDatabaseMs = 0;
    std::string webRoot; // made by the run when slow readers are asked for
    bool help = false;
};

struct PathStats {
    std::vector<double> millis;
    int errors = 0;     // transport failures, HTTP errors, or a code the request should not get
    int failedOver = 0; // sent again to another process after its own was killed
};

struct Results {
    std::mutex mutex;
    std::map<std::string, PathStats> byPath;
    // The stages each pupil's acknowledged saves named (a stage is recorded once however often).
    std::map<std::int64_t, std::set<std::tuple<int, int, int>>> acknowledgedSaves;
    std::vector<std::string> firstErrors;
    Clock::time_point firstQuick = Clock::time_point::max();
    Clock::time_point lastQuick = Clock::time_point::min();
    // When every client had its first login answered, and the quick requests done after it.
    std::atomic<int> loggedIn{0};
    std::atomic<long> retried{0}; // attempts made again under the game's retry rule
    Clock::time_point allLoggedIn = Clock::time_point::max();
    std::size_t quickAfterAllLoggedIn = 0;

    // Called once per request, however many attempts it took. `error` is used only when `ok` is
    // false, and only the first ten are kept, so a broken run does not flood the report.
    void Add(const std::string& path, double ms, bool ok, bool failedOver, const std::string& error) {
        std::lock_guard lock(mutex);
        PathStats& stats = byPath[path];
        stats.millis.push_back(ms);
        if (!ok) {
            ++stats.errors;
            if (firstErrors.size() < 10) firstErrors.push_back(path + ": " + error);
        }
        if (failedOver) ++stats.failedOver;
        if (path != "game/login") {
            const Clock::time_point now = Clock::now();
            // The start of the request is worked back from its latency: 2.5 ms becomes 2500
            // microseconds before now. The span from firstQuick to lastQuick so covers whole
            // requests.
            firstQuick = std::min(firstQuick, now - std::chrono::microseconds(static_cast<long>(ms * 1000)));
            lastQuick = std::max(lastQuick, now);
            if (now >= allLoggedIn) ++quickAfterAllLoggedIn;
        }
    }
};

// Takes a copy because it sorts. The index is the fraction of the size rounded down and capped at
// the last element: of 10 values, 0.5 picks index 5, and 1.0 gives 10, capped to 9, the maximum.
// No values give 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    return values[index];
}

// Only the values are percent-encoded; names go in as they are and must need no encoding.
std::string Form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields)
        body += (body.empty() ? "" : "&") + name + "=" + httplib::detail::encode_query_param(value);
    return body;
}

class Servers {
public:
    Servers(const Options& options, const std::string& logFolder) : _options(options), _logFolder(logFolder) {
        for (int i = 0; i < options.processes; ++i)
            _processes.push_back(Launch(i, options.basePort > 0 ? options.basePort + i : 0));
        for (const auto& process : _processes)
            if (!process->Running())
                throw std::runtime_error("a server did not start: " + process->FirstLine());
        for (const auto& process : _processes)
            _ports.push_back(process->Port());
    }

    int Port(int index) const { return _ports[static_cast<std::size_t>(index)]; }
    bool Down(int index) const { return _down[static_cast<std::size_t>(index)]; }

    // Kills the process at once (no clean stop), waits, and starts it again on the same port.
    void KillAndRestart(int index, std::chrono::milliseconds downFor) {
        // Raised before the kill, so that new requests already go elsewhere while those in flight
        // fail and are retried by RunClient.
        _down[static_cast<std::size_t>(index)] = true;
        // Returns only after the process has been waited for, so its listening socket is gone
        // before the same port is asked for again.
        _processes[static_cast<std::size_t>(index)]->Kill();
        std::this_thread::sleep_for(downFor);
        // The port must stay the same, because clients keep connections made for it and `_ports`
        // is not updated.
        _processes[static_cast<std::size_t>(index)] = Launch(index, Port(index));
        if (!_processes[static_cast<std::size_t>(index)]->Running())
            throw std::runtime_error("the killed server did not start again");
        // Lowered only once the new process listens; from then on its clients start their requests
        // at home again.
        _down[static_cast<std::size_t>(index)] = false;
    }

private:
    std::unique_ptr<SorvaneTests::ServeProcess> Launch(int index, int port) {
        std::vector<std::string> arguments{"--db",
                                           _options.db,
                                           "--port",
                                           std::to_string(port),
                                           "--max-client-connections",
                                           std::to_string(_options.clients * 2 + 16)};
        if (!_options.webRoot.empty()) arguments.insert(arguments.end(), {"--web-root", _options.webRoot});
        return std::make_unique<SorvaneTests::ServeProcess>(_options.server, arguments,
                                                            _logFolder + "/server-" + std::to_string(index) +
                                                                "-" + std::to_string(++_launches) + ".log");
    }

    // A reference, so the options must outlive this object.
    const Options& _options;
    std::string _logFolder;
    int _launches = 0;
    std::vector<std::unique_ptr<SorvaneTests::ServeProcess>> _processes;
    std::vector<int> _ports;
    // Sixteen slots are enough because ReadOptions allows at most 8 processes.
    std::array<std::atomic<bool>, 16> _down{};
};

// One pupil: logs in, then posts the mix on its own kept-alive connection.
void RunClient(int index, std::int64_t userNo, const Options& options, Servers& servers, Results& results) {
    const int home = index % options.processes;
    const std::string loginId = "load" + std::to_string(index);
    const std::string password = "load-password-" + std::to_string(index);
    std::map<int, std::unique_ptr<httplib::Client>> clients;
    auto clientFor = [&](int process) -> httplib::Client& {
        auto& client = clients[process];
        if (!client) {
            client = std::make_unique<httplib::Client>("127.0.0.1", servers.Port(process));
            client->set_keep_alive(true);
            client->set_tcp_nodelay(true);
            // The game sets no time-out of its own; a login queued behind many others may take a while.
            client->set_read_timeout(120, 0);
        }
        return *client;
    };
    std::string uuid;
    auto post = [&](const std::string& path, const std::string& body, int expectedCode) -> nlohmann::json {
        const Clock::time_point start = Clock::now();
        bool failedOver = false;
        int gameAttempts = 0;
        for (int attempt = 0; attempt < 200; ++attempt) {
            int process = home;
            if (servers.Down(home) || attempt > 0) {
                process = (home + 1 + attempt) % options.processes;
                failedOver = options.killOne && process != home;
            }
            httplib::Result result =
                clientFor(process).Post(("/api/" + path).c_str(), body, "application/x-www-form-urlencoded");
            // The game's rule: a transport failure or an HTTP error is tried again at once, 61
            // attempts in all.
            if (options.gameRetries && (!result || result->status != 200) && ++gameAttempts < 61) {
                if (!result) clients.erase(process);
                ++results.retried;
                --attempt;
                continue;
            }
            const bool homeKilled = options.killOne && process == options.processes - 1;
            if (!result && homeKilled) {
                // Its process was killed under it: like the game, try again (elsewhere).
                clients.erase(process);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!result) {
                results.Add(path, ms, false, failedOver, httplib::to_string(result.error()));
                clients.erase(process);
                return {};
            }
            nlohmann::json reply = nlohmann::json::parse(result->body, nullptr, false);
            const bool ok = result->status == 200 && reply.value("code", 0) == expectedCode;
            results.Add(path, ms, ok, failedOver,
                        "HTTP " + std::to_string(result->status) + " " + result->body.substr(0, 120));
            return ok ? reply : nlohmann::json{};
        }
        results.Add(path, 0, false, failedOver, "no process answered");
        return {};
    };
    auto login = [&] {
        nlohmann::json reply =
            post("game/login", Form({{"gameNo", "2"}, {"loginId", loginId}, {"loginPw", password}}), 1);
        if (reply.is_object() && reply.contains("data")) uuid = reply["data"].value("uuid", "");
    };
    const std::string user = std::to_string(userNo);
    if (options.startSpreadMs > 0)
        std::this_thread::sleep_for(
            std::chrono::milliseconds(static_cast<long>(options.startSpreadMs) * index / options.clients));
    login();
    if (++results.loggedIn == options.clients) {
        std::lock_guard lock(results.mutex);
        results.allLoggedIn = Clock::now();
    }
    for (int i = 1; i < options.requests; ++i) {
        if (options.loginEvery > 0 && i % options.loginEvery == 0) {
            login();
            continue;
        }
        switch (i % 4) {
        case 0:
        case 2:
            post("game/over", Form({{"userNo", user}, {"gameNo", "2"}, {"uuid", uuid}}), 1);
            break;
        case 1:
            post("game/userInfo", Form({{"gameNo", "2"}, {"uuid", uuid}}), 1);
            break;
        case 3: {
            const int grade = 1 + i % 6, stage = 1 + (i / 6) % 6, level = 1 + (i / 36) % 5;
            nlohmann::json reply = post("game/prog/save",
                                        Form({{"userNo", user},
                                              {"gameNo", "2"},
                                              {"grade", std::to_string(grade)},
                                              {"stageNum", std::to_string(stage)},
                                              {"level", std::to_string(level)},
                                              {"uuid", uuid}}),
                                        1);
            if (reply.is_object()) {
                std::lock_guard lock(results.mutex);
                results.acknowledgedSaves[userNo].insert({grade, stage, level});
            }
            break;
        }
        }
    }
}

// A TCP connection from `from` (a loopback address) to 127.0.0.1:`port`; -1 when it fails.
int ConnectFrom(const char* from, int port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One connection from 127.0.0.2 guessing passwords of a few ids, one request after another.
void Guess(int index, int port, const std::atomic<bool>& done, std::atomic<long>& guesses) {
    for (long n = 0; !done; ++n) {
        const int fd = ConnectFrom("127.0.0.2", port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        const std::string body = Form({{"gameNo", "2"},
                                       {"loginId", "victim" + std::to_string((index + n) % 10)},
                                       {"loginPw", "guess-" + std::to_string(n)}});
        const std::string request =
            "POST /api/game/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char chunk[4096];
        while (!done) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 200) == 0) continue;
            if (::recv(fd, chunk, sizeof chunk, 0) <= 0) break;
        }
        ::close(fd);
        ++guesses;
    }
}

// Keeps `readers` connections that asked for /big.data and read nothing, and `headers`
// connections that send a header line every 2 s, from 127.0.1.x, 60 per address (under the
// server's per-address cap); a connection the server closed is opened again.
void HoldSlowConnections(int port, int readers, int headers, const std::atomic<bool>& done) {
    struct Held {
        int fd = -1;
        bool reader = false;
        std::string from;
    };
    std::vector<Held> held;
    for (int i = 0; i < readers + headers; ++i)
        held.push_back({-1, i < readers, "127.0.1." + std::to_string(1 + i / 60)});
    auto open = [port](Held& h) {
        h.fd = ConnectFrom(h.from.c_str(), port, h.reader ? 4096 : 0);
        if (h.fd < 0) return;
        const std::string head = h.reader ? "GET /big.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                                          : "POST /api/game/prog/save HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        (void)!::send(h.fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    Clock::time_point lastTrickle = Clock::now();
    while (!done) {
        for (Held& h : held) {
            if (h.fd < 0) {
                open(h);
                continue;
            }
            pollfd state{h.fd, POLLRDHUP, 0};
            if (::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                ::close(h.fd);
                open(h);
            }
        }
        if (Clock::now() - lastTrickle >= std::chrono::seconds(2)) {
            for (Held& h : held)
                if (h.fd >= 0 && !h.reader)
                    (void)!::send(h.fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
            lastTrickle = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (Held& h : held)
        if (h.fd >= 0) ::close(h.fd);
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(name + " needs a value");
            return argv[++i];
        };
        if (name == "--help" || name == "-h")
            options.help = true;
        else if (name == "--server")
            options.server = value();
        else if (name == "--base-port")
            options.basePort = std::stoi(value());
        else if (name == "--guessers")
            options.guessers = std::stoi(value());
        else if (name == "--slow-readers")
            options.slowReaders = std::stoi(value());
        else if (name == "--slow-headers")
            options.slowHeaders = std::stoi(value());
        else if (name == "--game-retries")
            options.gameRetries = true;
        else if (name == "--restart-postgresql-ms")
            options.restartDatabaseMs = std::stoi(value());
        else if (name == "--start-spread-ms")
            options.startSpreadMs = std::stoi(value());
        else if (name == "--db")
            options.db = value();
        else if (name == "--processes")
            options.processes = std::stoi(value());
        else if (name == "--clients")
            options.clients = std::stoi(value());
        else if (name == "--requests")
            options.requests = std::stoi(value());
        else if (name == "--login-every")
            options.loginEvery = std::stoi(value());
        else if (name == "--kill-one")
            options.killOne = true;
        else if (name == "--own-postgresql")
            options.ownPostgres = true;
        else
            throw std::runtime_error("unknown option " + name);
    }
    if (options.help) return options;
    if (options.startSpreadMs < 0 || options.startSpreadMs > 600000)
        throw std::runtime_error("--start-spread-ms takes 0-600000");
    if (options.restartDatabaseMs < 0 || options.restartDatabaseMs > 60000 ||
        (options.restartDatabaseMs > 0 && !options.ownPostgres))
        throw std::runtime_error("--restart-postgresql-ms takes 0-60000 and needs --own-postgresql");
    if (options.server.empty()) throw std::runtime_error("--server PATH is required");
    if (options.basePort < 0 || options.basePort + options.processes > 65535 || options.guessers < 0 ||
        options.guessers > 64 || options.slowReaders < 0 || options.slowReaders > 2000 ||
        options.slowHeaders < 0 || options.slowHeaders > 6000)
        throw std::runtime_error("--base-port 1-65535, --guessers up to 64, --slow-readers up to 2000, "
                                 "--slow-headers up to 6000");
    // Bounded: a run on this machine stays a few thousand connections and requests.
    if (options.processes < 1 || options.processes > 8 || options.clients < 1 || options.clients > 1000 ||
        options.requests < 2 || options.requests > 2000 || (options.killOne && options.processes < 2))
        throw std::runtime_error(
            "1-8 processes (2 or more with --kill-one), 1-1000 clients, 2-2000 requests each");
    return options;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Options options = ReadOptions(argc, argv);
        if (options.help) {
            std::cout << kUsage;
            return 0;
        }
        SorvaneTests::TempFolder folder("sorvane-game-load");
        if (options.slowReaders > 0) {
            options.webRoot = folder.File("site");
            std::filesystem::create_directories(options.webRoot);
            std::ofstream(options.webRoot + "/big.data", std::ios::binary)
                << std::string(5 * 1024 * 1024, 'x');
        }
        std::unique_ptr<SorvaneTests::PostgresTestServer> postgres;
        if (options.ownPostgres) {
            postgres = std::make_unique<SorvaneTests::PostgresTestServer>(true);
            options.db = postgres->FreshDatabase();
            if (options.db.empty()) throw std::runtime_error(postgres->Failure());
        }
        if (options.db.empty()) options.db = folder.File("load.db");

        // One pupil per client, hashed in parallel before the run.
        std::vector<std::int64_t> userNos(static_cast<std::size_t>(options.clients));
        {
            GameServer store(options.db);
            std::vector<std::thread> adders;
            std::atomic<int> next{0};
            for (int t = 0; t < 4; ++t)
                adders.emplace_back([&] {
                    for (int i = next++; i < options.clients; i = next++) {
                        const std::string id = "load" + std::to_string(i);
                        if (auto found = store.FindAccount(id)) {
                            userNos[static_cast<std::size_t>(i)] = found->userNo;
                            continue;
                        }
                        userNos[static_cast<std::size_t>(i)] =
                            store.AddAccount({id, "load-password-" + std::to_string(i), "", "", 3});
                    }
                });
            for (std::thread& adder : adders)
                adder.join();
        }
        const Clock::time_point hashStart = Clock::now();
        (void)SorvaneServer::GameSecrets::HashPassword("timing one hash");
        const double hashMs = std::chrono::duration<double, std::milli>(Clock::now() - hashStart).count();

        Servers servers(options, folder.File(""));
        Results results;
        std::atomic<bool> clientsDone{false};
        std::vector<std::thread> hostile;
        std::atomic<long> guesses{0};
        for (int i = 0; i < options.guessers; ++i)
            hostile.emplace_back(Guess, i, servers.Port(0), std::cref(clientsDone), std::ref(guesses));
        if (options.slowReaders > 0 || options.slowHeaders > 0)
            hostile.emplace_back(HoldSlowConnections, servers.Port(0), options.slowReaders,
                                 options.slowHeaders, std::cref(clientsDone));
        const Clock::time_point start = Clock::now();
        std::vector<std::thread> clients;
        for (int i = 0; i < options.clients; ++i)
            clients.emplace_back(RunClient, i, userNos[static_cast<std::size_t>(i)], std::cref(options),
                                 std::ref(servers), std::ref(results));
        if (options.killOne || options.restartDatabaseMs > 0) {
            // Mid-run: wait until about half the expected requests are through.
            const std::size_t half = static_cast<std::size_t>(options.clients) * options.requests / 2;
            for (;;) {
                std::size_t done = 0;
                {
                    std::lock_guard lock(results.mutex);
                    for (const auto& [path, stats] : results.byPath)
                        done += stats.millis.size();
                }
                if (done >= half) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (options.killOne) {
                std::cout << "killing server process " << options.processes - 1
                          << " (SIGKILL) and starting it again\n";
                servers.KillAndRestart(options.processes - 1, std::chrono::milliseconds(500));
            } else {
                std::cout << "stopping PostgreSQL for " << options.restartDatabaseMs << " ms" << std::endl;
                if (!postgres->StopServer()) throw std::runtime_error(postgres->Failure());
                std::this_thread::sleep_for(std::chrono::milliseconds(options.restartDatabaseMs));
                if (!postgres->StartServer()) throw std::runtime_error(postgres->Failure());
                std::cout << "PostgreSQL is back" << std::endl;
            }
        }
        for (std::thread& client : clients)
            client.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        clientsDone = true;
        for (std::thread& thread : hostile)
            thread.join();
        if (options.gameRetries)
            std::printf("attempts made again by the game's rule: %ld\n", results.retried.load());
        if (options.guessers > 0)
            std::printf("guesses from 127.0.0.2: %ld in %.2f s (%.1f a second)\n", guesses.load(), seconds,
                        static_cast<double>(guesses.load()) / seconds);

        std::size_t quick = 0;
        int errors = 0;
        std::printf("%d process(es), %d clients x %d requests, %s store, %.2f s in all\n", options.processes,
                    options.clients, options.requests,
                    options.db.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite", seconds);
        std::printf("%-15s %7s %8s %8s %8s %8s %6s %10s\n", "path", "count", "p50 ms", "p90 ms", "p99 ms",
                    "max ms", "errors", "failedOver");
        for (const auto& [path, stats] : results.byPath) {
            std::printf("%-15s %7zu %8.2f %8.2f %8.2f %8.2f %6d %10d\n", path.c_str(), stats.millis.size(),
                        Percentile(stats.millis, 0.5), Percentile(stats.millis, 0.9),
                        Percentile(stats.millis, 0.99), Percentile(stats.millis, 1.0), stats.errors,
                        stats.failedOver);
            if (path != "game/login") quick += stats.millis.size();
            errors += stats.errors;
        }
        std::vector<double> quickMillis;
        for (const auto& [path, stats] : results.byPath)
            if (path != "game/login")
                quickMillis.insert(quickMillis.end(), stats.millis.begin(), stats.millis.end());
        const double quickSeconds =
            std::chrono::duration<double>(results.lastQuick - results.firstQuick).count();
        std::printf("non-login: %zu requests, p99 %.2f ms, %.0f requests/s over the run\n", quick,
                    Percentile(quickMillis, 0.99),
                    quickSeconds > 0 ? static_cast<double>(quick) / quickSeconds : 0.0);
        const double steadySeconds =
            std::chrono::duration<double>(results.lastQuick - results.allLoggedIn).count();
        if (steadySeconds > 0)
            std::printf("once every client was logged in: %zu requests in %.2f s, %.0f requests/s\n",
                        results.quickAfterAllLoggedIn, steadySeconds,
                        static_cast<double>(results.quickAfterAllLoggedIn) / steadySeconds);
        const auto logins = results.byPath["game/login"].millis.size();
        std::printf(
            "logins: %zu; one password hash takes %.1f ms here, so 2 hashes at a time allow about %.0f "
            "logins/s per process\n",
            logins, hashMs, 2000.0 / hashMs);
        for (const std::string& error : results.firstErrors)
            std::printf("error: %s\n", error.c_str());

        // Every stage an acknowledged save named must be in the store.
        GameServer store(options.db);
        int missing = 0;
        int acknowledged = 0;
        for (const auto& [userNo, stages] : results.acknowledgedSaves) {
            acknowledged += static_cast<int>(stages.size());
            std::set<std::tuple<int, int, int>> present;
            for (const auto& record : store.ListProgress(userNo))
                present.insert({record.grade, record.stageNum, record.level});
            for (const auto& stage : stages)
                missing += present.count(stage) ? 0 : 1;
        }
        std::printf("saves: %d stages acknowledged, %d missing from the store\n", acknowledged, missing);
        return errors == 0 && missing == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "sorvane-game-load: " << error.what() << "\n(sorvane-game-load --help lists the options)"
                  << std::endl;
        return 1;
    }
}
