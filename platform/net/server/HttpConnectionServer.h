// Accepts, reads and writes HTTP connections; a serving function turns each complete request into
// its reply. One thread reads every connection
// without blocking (epoll) and gives a request to a worker only once it is complete, so a client
// that sends its headers slowly holds a socket, never a worker; the worker only builds the reply,
// which the same thread then sends (a file body straight from the file), so a client that reads
// slowly holds nothing more either. Each request has one deadline from its first byte (or the
// connection's start) to its last; connections are capped per client address and in all (a full
// table drops its oldest connection without a completed reply); the listen queue is deep enough
// for bursts of new connections. Requests whose path is "slow" (password checks) go to workers
// of their own, which serve client addresses in turn, so they never queue the quick ones and one
// address cannot queue everyone's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/server/HttpRequestFraming.h"

namespace Kavro {

struct HttpConnectionLimits {
    // From the first byte of a request (or the accept, for a connection's first request) to its
    // last byte: past it the client gets 408 and the connection is closed.
    std::chrono::milliseconds requestDeadline{10'000};
    // A kept-alive connection with no request for this long is closed.
    std::chrono::milliseconds idleTimeout{30'000};
    // Time a reply may take to go out before the connection is dropped, plus a second per 32 KiB
    // of it. Replies are written by the reading thread, never by a worker.
    std::chrono::milliseconds writeDeadline{10'000};
    int maxConnectionsPerClient = 64;
    int maxConnections = 4096;
    int listenBacklog = 1024;
    int workers = 0; // 0: the number of processors, at least 8
    // For requests IsSlow names (logins): they wait for a password hash (a few at a time per
    // process) and, after failed logins, for the login throttle, so there are enough of them for
    // held logins; one client address may have a few in service and a bounded queue (past it,
    // 503). 0 queued: as many as the address may have connections (a classroom behind one address
    // logs in at once).
    int slowWorkers = 32;
    int slowInServicePerClient = 4;
    int slowQueuedPerClient = 0;
    int maxRequestsPerConnection = 10'000;
    HttpFramingLimits framing;
};

// One complete request, given to the serving function on a worker thread.
struct HttpExchange {
    int socket = -1;          // the connection, for its local address; the reply is not written to it
    std::string_view request; // the request line, the headers and the whole body
    std::string_view peer;    // the client's address as text
    int peerPort = 0;
    bool closeAfter = false; // the reply must end the connection (stopping, or its last request)
};

// What the serving function gives back for one request.
struct HttpExchangeReply {
    std::string bytes;      // the reply's head and body
    bool keepAlive = false; // the connection may carry another request after this one
};

using HttpServeFunction = std::function<HttpExchangeReply(const HttpExchange&)>;

// The body of a refusal the connection server answers itself.
struct HttpRefusalBody {
    std::string contentType;
    std::string body;
};

struct HttpConnectionHooks {
    // True for paths whose requests are slow by design (a password hash).
    std::function<bool(std::string_view path)> isSlow;
    // The body of a refusal the connection server answers itself (400, 408, 411, 413, 414, 431,
    // 503); without it a refusal has an empty body.
    std::function<HttpRefusalBody(int status, std::string_view path)> refusalBody;
    std::function<void(const std::string&)> log;
};

class HttpConnectionServer {
public:
    HttpConnectionServer(HttpServeFunction serve, HttpConnectionLimits limits, HttpConnectionHooks hooks);
    ~HttpConnectionServer();
    HttpConnectionServer(const HttpConnectionServer&) = delete;
    HttpConnectionServer& operator=(const HttpConnectionServer&) = delete;

    // Binds `host`:`port` (0 picks a free port) and returns the port; the IPv6 any address "::"
    // takes IPv4 too. Throws std::system_error with the socket's error (a port in use, no right
    // to it) or std::runtime_error for a host that names no address.
    int Bind(const std::string& host, int port);
    // Starts the reading thread and the workers; requests are accepted when it returns.
    void Start();
    // Stops accepting, lets requests in progress finish, closes every connection; safe twice.
    void Stop();
    // Started and not stopping.
    bool Running() const { return _reader.joinable() && !stopping_; }

    // For a handler while it serves a request: after the reply's head (whose Content-Length the
    // handler set, with an empty body) `length` bytes of the open file `fd` from `offset` are
    // sent by the event loop, without holding the file in memory or the worker on the client.
    // Takes `fd` in every case; false when called outside a request.
    static bool SendFileAfterReply(int fd, std::uint64_t offset, std::uint64_t length);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    struct Finished;
    class WorkerLane;

    void ReadLoop();
    void AcceptAll();
    void ReadFrom(Connection& connection);
    void TryDispatch(Connection& connection);
    void Refuse(Connection& connection, int status, const std::string& method, const std::string& path);
    std::string RefusalReply(int status, std::string_view path) const;
    void TakeReturned();
    void ExpireDeadlines();
    bool DropOldestUnserved();
    Clock::time_point StopDeadline() const;
    void Close(int fd);
    void Serve(Connection& connection);
    void Return(Finished finished);
    void WriteSome(Connection& connection);
    void FinishReply(Connection& connection);
    void SetWatch(Connection& connection, std::uint32_t events);
    void Log(const std::string& line) const;

    HttpServeFunction serve_;
    HttpConnectionLimits limits_;
    HttpConnectionHooks hooks_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::thread _reader;
    std::unique_ptr<WorkerLane> quick_;
    std::unique_ptr<WorkerLane> slow_;
    std::atomic<bool> stopping_{false};

    // Touched by the reading thread only.
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::map<std::string, int> perClient_;
    // Connections without a completed reply, oldest first: the ones a full table drops.
    std::map<std::uint64_t, int> unserved_;
    std::uint64_t serials_ = 0;
    int busy_ = 0;
    Clock::time_point acceptPausedUntil_{};
    bool listenWatched_ = false;

    std::mutex returnMutex_;
    std::vector<Finished> returned_;
};

} // namespace Kavro
