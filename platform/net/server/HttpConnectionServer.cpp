#include "platform/net/server/HttpConnectionServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/net/server/HttpReasonPhrase.h"
#include "platform/net/server/SocketAddressText.h"
#include "platform/net/server/UniqueFd.h"

namespace Kavro {

namespace {

constexpr std::uint64_t kListenKey = ~std::uint64_t{0};
constexpr std::uint64_t kWakeKey = ~std::uint64_t{0} - 1;

// A reply has the write deadline plus a second for every this many bytes to go out before the
// connection is dropped: a client that reads slowly is let be, one that stops is not.
constexpr std::size_t kReplyBytesPerSecond = 32 * 1024;
// Bytes handed to the kernel per sendfile call, so one large file does not hold the loop.
constexpr std::size_t kFileChunk = 1 << 20;

// The file a handler on this worker thread gives as its reply's body (SendFileAfterReply).
struct ReplyFile {
    UniqueFd fd;
    off_t offset = 0;
    std::uint64_t length = 0;
};
thread_local ReplyFile* t_replyFile = nullptr;

// The status code of a reply's head ("HTTP/1.1 400 ..."), 0 when it has none.
int ReplyStatus(std::string_view reply) {
    if (reply.size() < 12 || reply.substr(0, 5) != "HTTP/") return 0;
    const std::size_t space = reply.find(' ');
    if (space == std::string_view::npos || space + 4 > reply.size()) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9') return 0;
        status = status * 10 + (reply[i] - '0');
    }
    return status;
}

} // namespace

bool HttpConnectionServer::SendFileAfterReply(int fd, std::uint64_t offset, std::uint64_t length) {
    if (!t_replyFile || fd < 0) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    t_replyFile->fd = UniqueFd(fd);
    t_replyFile->offset = static_cast<off_t>(offset);
    t_replyFile->length = length;
    return true;
}

struct HttpConnectionServer::Connection {
    int fd = -1;
    std::string peer;
    int peerPort = 0;
    std::string buffer;
    Clock::time_point deadline;
    bool inRequest = true; // a new connection owes its first request within the deadline
    bool sentContinue = false;
    bool busy = false;
    std::size_t frameSize = 0;
    int served = 0;             // replies sent in full
    std::uint64_t serial = 0;   // order of acceptance
    std::uint32_t watching = 0; // the epoll events asked for
    // The reply the event loop is sending: its head and body bytes, then perhaps a file.
    bool writing = false;
    bool closeAfterReply = false;
    std::string out;
    std::size_t outSent = 0;
    ReplyFile file;
};

struct HttpConnectionServer::Finished {
    Connection* connection;
    bool keep;
    std::string reply;
    ReplyFile file;
};

// A few threads that serve complete requests. Clients take turns: each client address has a
// queue of its own and the workers go round them, so a client with many requests waiting delays
// its own requests, not everyone's. A lane may cap what one client has in service and waiting.
class HttpConnectionServer::WorkerLane {
public:
    struct Caps {
        int inServicePerClient = 0; // 0: no cap
        int queuedPerClient = 0;    // 0: no cap
    };

    WorkerLane(int threads, Caps caps, std::function<void(Connection&)> serve)
        : _caps(caps), serve_(std::move(serve)) {
        try {
            for (int i = 0; i < threads; ++i)
                _threads.emplace_back([this] { Work(); });
        } catch (...) {
            // The system gave no more threads (a loaded machine): end the ones started, or
            // their destruction while joinable would end the process.
            Shutdown();
            throw;
        }
    }
    ~WorkerLane() { Shutdown(); }

    // False, with nothing queued, when the client already has as many requests waiting as allowed.
    bool Push(Connection& connection) {
        {
            std::lock_guard lock(_mutex);
            ClientQueue& client = _clients[connection.peer];
            if (_caps.queuedPerClient > 0 &&
                static_cast<int>(client.waiting.size()) >= _caps.queuedPerClient) {
                if (client.waiting.empty() && client.inService == 0) _clients.erase(connection.peer);
                return false;
            }
            if (client.waiting.empty()) _turns.push_back(connection.peer);
            client.waiting.push_back(&connection);
        }
        _ready.notify_one();
        return true;
    }

    // Serves what is queued, then ends the threads.
    void Shutdown() {
        {
            std::lock_guard lock(_mutex);
            _ending = true;
        }
        _ready.notify_all();
        for (std::thread& thread : _threads)
            if (thread.joinable()) thread.join();
    }

private:
    struct ClientQueue {
        std::deque<Connection*> waiting;
        int inService = 0;
    };

    // The next request of the first client in turn that may have one more in service.
    Connection* TakeNext() {
        for (std::size_t i = 0; i < _turns.size(); ++i) {
            ClientQueue& client = _clients[_turns[i]];
            if (_caps.inServicePerClient > 0 && client.inService >= _caps.inServicePerClient) continue;
            Connection* next = client.waiting.front();
            client.waiting.pop_front();
            ++client.inService;
            const std::string peer = _turns[i];
            _turns.erase(_turns.begin() + static_cast<std::ptrdiff_t>(i));
            if (!client.waiting.empty()) _turns.push_back(peer); // to the back of the round
            return next;
        }
        return nullptr;
    }

    void Finished(const std::string& peer) {
        std::lock_guard lock(_mutex);
        ClientQueue& client = _clients[peer];
        --client.inService;
        if (client.inService == 0 && client.waiting.empty()) _clients.erase(peer);
        _ready.notify_one(); // a client held back by its cap may go on
    }

    void Work() {
        for (;;) {
            Connection* next = nullptr;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [this, &next] {
                    next = TakeNext();
                    return next || (_ending && _turns.empty());
                });
                if (!next) return;
            }
            const std::string peer = next->peer; // the connection may be gone once served
            serve_(*next);
            Finished(peer);
        }
    }

    Caps _caps;
    std::function<void(Connection&)> serve_;
    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::map<std::string, ClientQueue> _clients;
    std::deque<std::string> _turns; // clients with requests waiting, in turn
    bool _ending = false;
};

HttpConnectionServer::HttpConnectionServer(HttpServeFunction serve, HttpConnectionLimits limits,
                                           HttpConnectionHooks hooks)
    : serve_(std::move(serve)), limits_(limits), hooks_(std::move(hooks)) {
    if (!serve_) throw std::invalid_argument("a connection server needs a serving function");
}

HttpConnectionServer::~HttpConnectionServer() {
    Stop();
    if (listenFd_ >= 0) ::close(listenFd_);
}

int HttpConnectionServer::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
        throw std::runtime_error("cannot listen on " + host + ":" + service + ": " + gai_strerror(error));
    int failure = 0;
    for (addrinfo* address = found; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol);
        if (fd < 0) continue;
        // Address reuse alone allows a quick restart on the same port; port reuse is left off so
        // that a second server cannot share a port one is already serving.
        int yes = 1, no = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The IPv6 any address takes IPv4 clients too: one dual-stack socket for every interface.
        if (address->ai_family == AF_INET6 &&
            IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address->ai_addr)->sin6_addr))
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 &&
            ::listen(fd, limits_.listenBacklog) == 0) {
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
            int boundPort = 0;
            SocketAddressText(bound, boundPort);
            freeaddrinfo(found);
            listenFd_ = fd;
            return boundPort;
        }
        failure = errno;
        ::close(fd);
    }
    freeaddrinfo(found);
    if (failure == 0) throw std::runtime_error("cannot listen on " + host + ":" + service + ": no address");
    throw std::system_error(failure, std::generic_category(), "cannot listen on " + host + ":" + service);
}

void HttpConnectionServer::Start() {
    if (listenFd_ < 0) throw std::logic_error("Bind comes before Start");
    if (_reader.joinable()) throw std::logic_error("the connection server is already started");
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd_ < 0 || wakeFd_ < 0) throw std::runtime_error("cannot set up connection polling");
    epoll_event wake{EPOLLIN, {.u64 = kWakeKey}};
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake);
    epoll_event listen{EPOLLIN, {.u64 = kListenKey}};
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listen);
    listenWatched_ = true;

    const int quick = limits_.workers > 0
                          ? limits_.workers
                          : std::max(8, static_cast<int>(std::thread::hardware_concurrency()));
    auto serve = [this](Connection& connection) { Serve(connection); };
    quick_ = std::make_unique<WorkerLane>(quick, WorkerLane::Caps{}, serve);
    // Without a hook that names slow requests there are none, and no lane for them.
    if (hooks_.isSlow)
        slow_ = std::make_unique<WorkerLane>(
            std::max(1, limits_.slowWorkers),
            WorkerLane::Caps{limits_.slowInServicePerClient, limits_.slowQueuedPerClient > 0
                                                                 ? limits_.slowQueuedPerClient
                                                                 : limits_.maxConnectionsPerClient},
            serve);
    stopping_ = false;
    _reader = std::thread([this] { ReadLoop(); });
}

void HttpConnectionServer::Stop() {
    if (!_reader.joinable()) return;
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    _reader.join();
    quick_->Shutdown();
    if (slow_) slow_->Shutdown();
    ::close(epollFd_);
    ::close(wakeFd_);
    epollFd_ = wakeFd_ = -1;
}

void HttpConnectionServer::SetWatch(Connection& connection, std::uint32_t events) {
    if (events == connection.watching) return;
    epoll_event event{events, {.u64 = static_cast<std::uint64_t>(connection.fd)}};
    const int operation = events == 0                ? EPOLL_CTL_DEL
                          : connection.watching == 0 ? EPOLL_CTL_ADD
                                                     : EPOLL_CTL_MOD;
    epoll_ctl(epollFd_, operation, connection.fd, &event);
    connection.watching = events;
}

void HttpConnectionServer::ReadLoop() {
    std::vector<epoll_event> events(256);
    Clock::time_point lastScan = Clock::now();
    while (!stopping_) {
        const int count = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 50);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            if (key == kListenKey) {
                AcceptAll();
            } else if (key == kWakeKey) {
                std::uint64_t drained = 0;
                (void)!::read(wakeFd_, &drained, sizeof drained);
                TakeReturned();
            } else if (auto found = connections_.find(static_cast<int>(key)); found != connections_.end()) {
                if (found->second->writing)
                    WriteSome(*found->second);
                else
                    ReadFrom(*found->second);
            }
        }
        const Clock::time_point now = Clock::now();
        if (!listenWatched_ && now >= acceptPausedUntil_) {
            epoll_event listen{EPOLLIN, {.u64 = kListenKey}};
            epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listen);
            listenWatched_ = true;
        }
        if (now - lastScan >= std::chrono::milliseconds(50)) {
            ExpireDeadlines();
            lastScan = now;
        }
    }
    // Stopping: no new connections; idle ones close now, the others once their reply is out
    // (or its deadline passed).
    ::close(listenFd_);
    listenFd_ = -1;
    std::vector<int> idle;
    for (const auto& [fd, connection] : connections_) {
        if (!connection->busy && !connection->writing) idle.push_back(fd);
        if (connection->writing) connection->deadline = std::min(connection->deadline, StopDeadline());
    }
    for (int fd : idle)
        Close(fd);
    while (!connections_.empty()) {
        const int count = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 50);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            if (key == kWakeKey) {
                std::uint64_t drained = 0;
                (void)!::read(wakeFd_, &drained, sizeof drained);
                TakeReturned();
            } else if (auto found = connections_.find(static_cast<int>(key));
                       found != connections_.end() && found->second->writing) {
                WriteSome(*found->second);
            }
        }
        ExpireDeadlines();
    }
}

HttpConnectionServer::Clock::time_point HttpConnectionServer::StopDeadline() const {
    // A stopping server gives replies a few seconds to go out, not a slow reader's full time.
    return Clock::now() + std::min<Clock::duration>(limits_.writeDeadline, std::chrono::seconds(5));
}

bool HttpConnectionServer::DropOldestUnserved() {
    for (auto entry = unserved_.begin(); entry != unserved_.end(); ++entry) {
        auto found = connections_.find(entry->second);
        if (found == connections_.end() || found->second->busy) continue;
        Log("connection dropped: the table is full and it had no completed request (oldest first)");
        Close(entry->second);
        return true;
    }
    return false;
}

void HttpConnectionServer::AcceptAll() {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd =
            accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: leave the queue alone for a moment instead of spinning on it.
                Log(std::string("accept paused: ") + std::strerror(errno));
                epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
                listenWatched_ = false;
                acceptPausedUntil_ = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->peer = SocketAddressText(address, connection->peerPort);
        connection->deadline = Clock::now() + limits_.requestDeadline;
        connection->serial = ++serials_;
        const auto client = perClient_.find(connection->peer);
        const bool overClient =
            client != perClient_.end() && client->second >= limits_.maxConnectionsPerClient;
        // A full table makes room by dropping the oldest connection that has not yet had a reply
        // (a slow or silent client), so such clients cannot lock everyone else out.
        const bool overAll = !overClient && static_cast<int>(connections_.size()) >= limits_.maxConnections &&
                             !DropOldestUnserved();
        if (overClient || overAll) {
            const std::string reply = RefusalReply(503, "");
            Log(std::string("connection refused http=503: too many connections ") +
                (overClient ? "from one client" : "in all"));
            (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        ++perClient_[connection->peer];
        unserved_.emplace(connection->serial, fd);
        Connection& added = *connection;
        connections_.emplace(fd, std::move(connection));
        SetWatch(added, EPOLLIN | EPOLLRDHUP);
    }
}

void HttpConnectionServer::ReadFrom(Connection& connection) {
    const std::size_t cap = limits_.framing.maxHeaderBytes + limits_.framing.maxBodyBytes + 1;
    char chunk[16 * 1024];
    bool peerClosed = false;
    for (;;) {
        const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            if (!connection.inRequest) {
                connection.inRequest = true;
                connection.deadline = Clock::now() + limits_.requestDeadline;
            }
            connection.buffer.append(chunk, static_cast<std::size_t>(got));
            if (connection.buffer.size() > cap) break; // framing refuses it below
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        peerClosed = true; // an orderly close or a reset
        break;
    }
    const int fd = connection.fd;
    if (!connection.buffer.empty()) TryDispatch(connection); // may close the connection
    auto found = connections_.find(fd);
    if (peerClosed && found != connections_.end() && !found->second->busy && !found->second->writing)
        Close(fd);
}

void HttpConnectionServer::TryDispatch(Connection& connection) {
    const HttpRequestFrame frame = FrameHttpRequest(connection.buffer, limits_.framing);
    using State = HttpRequestFrame::State;
    switch (frame.state) {
    case State::Incomplete:
        if (frame.expectsContinue && !connection.sentContinue) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            connection.sentContinue = true;
        }
        return;
    case State::Complete:
        connection.frameSize = frame.size;
        SetWatch(connection, 0);
        connection.busy = true;
        ++busy_;
        if (!(hooks_.isSlow && hooks_.isSlow(frame.path) ? *slow_ : *quick_).Push(connection)) {
            connection.busy = false;
            --busy_;
            return Refuse(connection, 503, frame.method, frame.path);
        }
        return;
    case State::HeaderTooLarge:
        return Refuse(connection, 431, frame.method, frame.path);
    case State::UriTooLong:
        return Refuse(connection, 414, frame.method, frame.path);
    case State::BodyTooLarge:
        return Refuse(connection, 413, frame.method, frame.path);
    case State::LengthRequired:
        return Refuse(connection, 411, frame.method, frame.path);
    case State::Malformed:
        return Refuse(connection, 400, frame.method, frame.path);
    }
}

std::string HttpConnectionServer::RefusalReply(int status, std::string_view path) const {
    const HttpRefusalBody refusal = hooks_.refusalBody ? hooks_.refusalBody(status, path) : HttpRefusalBody{};
    const char* phrase = HttpReasonPhrase(status);
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + (phrase ? phrase : "Error") + "\r\n";
    if (!refusal.contentType.empty()) reply += "Content-Type: " + refusal.contentType + "\r\n";
    return reply + "Connection: close\r\nContent-Length: " + std::to_string(refusal.body.size()) +
           "\r\n\r\n" + refusal.body;
}

void HttpConnectionServer::Refuse(Connection& connection, int status, const std::string& method,
                                  const std::string& path) {
    const std::string reply = RefusalReply(status, path);
    // Logged before it goes out, so the line is there by the time the client has the reply.
    Log((method.empty() ? std::string("-") : method) + " " + (path.empty() ? std::string("-") : path) +
        " http=" + std::to_string(status));
    // A refusal is small enough for the socket's buffer; a client that reads nothing loses it.
    (void)!::send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Closing with unread bytes makes the kernel reset the connection, which can throw away the
    // reply before the client reads it: end our side first and drop what has already arrived.
    ::shutdown(connection.fd, SHUT_WR);
    char discard[16 * 1024];
    for (int i = 0; i < 4 && ::recv(connection.fd, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    Close(connection.fd);
}

void HttpConnectionServer::ExpireDeadlines() {
    const Clock::time_point now = Clock::now();
    std::vector<int> late;
    for (const auto& [fd, connection] : connections_)
        if (!connection->busy && connection->deadline <= now) late.push_back(fd);
    for (int fd : late) {
        Connection& connection = *connections_.at(fd);
        if (connection.writing) {
            Log("connection dropped: the client did not take its reply in time");
            Close(fd);
        } else if (connection.inRequest) {
            const HttpRequestFrame frame = FrameHttpRequest(connection.buffer, limits_.framing);
            Refuse(connection, 408, frame.method, frame.path);
        } else {
            Close(fd); // idle between requests: closed quietly, as keep-alive allows
        }
    }
}

void HttpConnectionServer::Close(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    SetWatch(connection, 0);
    if (--perClient_[connection.peer] <= 0) perClient_.erase(connection.peer);
    unserved_.erase(connection.serial);
    ::close(fd);
    connections_.erase(found);
}

void HttpConnectionServer::Serve(Connection& connection) {
    ReplyFile file;
    const bool closeAfter = stopping_ || connection.served + 1 >= limits_.maxRequestsPerConnection;
    const HttpExchange exchange{connection.fd,
                                std::string_view(connection.buffer).substr(0, connection.frameSize),
                                connection.peer, connection.peerPort, closeAfter};
    HttpExchangeReply answer;
    t_replyFile = &file;
    try {
        answer = serve_(exchange);
    } catch (const std::exception& error) {
        // A serving function that fails answers this request with 500; the server goes on.
        Log(std::string("request failed http=500: ") + error.what());
        answer = {RefusalReply(500, ""), false};
        file = {};
    }
    t_replyFile = nullptr;
    // A request line the serving function could not read (400, 414) leaves the connection's
    // framing in doubt: nothing after it on the connection is served.
    const int status = ReplyStatus(answer.bytes);
    const bool unreadable = status == 400 || status == 414;
    Return({&connection, answer.keepAlive && !closeAfter && !unreadable, std::move(answer.bytes),
            std::move(file)});
}

void HttpConnectionServer::Return(Finished finished) {
    {
        std::lock_guard lock(returnMutex_);
        returned_.push_back(std::move(finished));
    }
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

void HttpConnectionServer::TakeReturned() {
    std::vector<Finished> returned;
    {
        std::lock_guard lock(returnMutex_);
        returned.swap(returned_);
    }
    for (Finished& finished : returned) {
        Connection& connection = *finished.connection;
        connection.busy = false;
        --busy_;
        connection.closeAfterReply = !finished.keep || stopping_;
        connection.out = std::move(finished.reply);
        connection.outSent = 0;
        connection.file = std::move(finished.file);
        if (!connection.file.fd) connection.file.length = 0;
        connection.writing = true;
        const std::uint64_t bytes = connection.out.size() + connection.file.length;
        connection.deadline =
            Clock::now() + limits_.writeDeadline + std::chrono::seconds(bytes / kReplyBytesPerSecond);
        if (stopping_) connection.deadline = std::min(connection.deadline, StopDeadline());
        WriteSome(connection);
    }
}

void HttpConnectionServer::WriteSome(Connection& connection) {
    while (connection.outSent < connection.out.size()) {
        const ssize_t sent = ::send(connection.fd, connection.out.data() + connection.outSent,
                                    connection.out.size() - connection.outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.outSent += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SetWatch(connection, EPOLLOUT);
        return Close(connection.fd);
    }
    while (connection.file.length > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(connection.file.length, kFileChunk));
        const ssize_t sent =
            ::sendfile(connection.fd, connection.file.fd.Get(), &connection.file.offset, chunk);
        if (sent > 0) {
            connection.file.length -= static_cast<std::uint64_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SetWatch(connection, EPOLLOUT);
        // An error, or the file became shorter than its announced length: the reply cannot be
        // finished, and the client must not take what it got for the whole.
        if (sent == 0) Log("connection dropped: a file being sent became shorter");
        return Close(connection.fd);
    }
    FinishReply(connection);
}

void HttpConnectionServer::FinishReply(Connection& connection) {
    connection.writing = false;
    std::string().swap(connection.out);
    connection.outSent = 0;
    connection.file = {};
    ++connection.served;
    unserved_.erase(connection.serial);
    if (connection.closeAfterReply) return Close(connection.fd);
    connection.buffer.erase(0, connection.frameSize);
    connection.frameSize = 0;
    connection.sentContinue = false;
    connection.inRequest = !connection.buffer.empty();
    connection.deadline =
        Clock::now() + (connection.inRequest ? limits_.requestDeadline : limits_.idleTimeout);
    SetWatch(connection, EPOLLIN | EPOLLRDHUP);
    if (connection.inRequest) TryDispatch(connection);
}

void HttpConnectionServer::Log(const std::string& line) const {
    if (hooks_.log) hooks_.log(line);
}

} // namespace Kavro
