// What reaches the reference game server and how: request framing, the Host and Origin guard,
// and the connection server's deadlines and caps against clients that send slowly or open many
// connections.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/net/server/HttpRequestFraming.h"
#include "tests/tools/sorvane-game-server/GameServerTestSupport.h"
#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/GameServer.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"
#include "tools/sorvane-game-server/http/RequestOriginGuard.h"

namespace SorvaneServer {
namespace {

using Kavro::FrameHttpRequest;
using Kavro::HttpRequestFrame;
using TestSupport::FormBody;
using TestSupport::PostForm;
using State = HttpRequestFrame::State;

// The bytes of a literal that may hold a NUL, without its final one.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
    // N includes the final zero the compiler adds: "a\0b" has N = 4 and gives three bytes. Built
    // from the pointer alone, the string would stop at the first NUL and the cases about it would
    // test nothing.
    return std::string(text, N - 1);
}

TEST(HttpRequestFramingTest, FindsTheEndOfOneRequestOrSaysWhyNot) {
    // Ends after a header line, without the blank line that closes the headers, so by itself it is
    // an unfinished request and the cases can append more headers.
    const std::string head = "POST /api/game/login?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A size of 0 is expected in each state but Complete, because only a complete frame has a
    // known end.
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        std::size_t size = 0;
        bool expectsContinue = false;
    };
    const std::string whole = head + "Content-Length: 5\r\n\r\nabcde";
    // Sizes count from the first byte of the request to the last of its body. "GET / HTTP/1.1" is
    // 14 bytes and two line ends make 18; the odd-case length header takes 19 bytes, two line ends
    // 4 and the body 2, which gives 25 after `head`. With a second request behind it, the size
    // still stops at the end of the first. The length 8193 is refused from the header alone,
    // before a body byte has come.
    const std::vector<Case> cases = {
        {"headers still coming", head, State::Incomplete},
        {"body still coming", head + "Content-Length: 5\r\n\r\nab", State::Incomplete},
        {"whole", whole, State::Complete, whole.size()},
        {"a second request behind it", whole + "GET / HTTP/1.1\r\n", State::Complete, whole.size()},
        {"no body", "GET / HTTP/1.1\r\n\r\n", State::Complete, 18},
        {"header names in any case", head + "content-LENGTH:  2 \r\n\r\nab", State::Complete,
         head.size() + 25},
        {"waits for continue", head + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n", State::Incomplete,
         0, true},
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n", State::LengthRequired},
        {"length in words", head + "Content-Length: five\r\n\r\n", State::Malformed},
        {"negative length", head + "Content-Length: -1\r\n\r\n", State::Malformed},
        {"two lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", State::Malformed},
        {"body over the limit", head + "Content-Length: 8193\r\n\r\n", State::BodyTooLarge},
        {"headers without end", head + "X-Pad: " + std::string(17 * 1024, 'a'), State::HeaderTooLarge},
        {"one header line over 8 KiB", head + "X-Pad: " + std::string(9 * 1024, 'a') + "\r\n\r\n",
         State::HeaderTooLarge},
        {"request line over 8 KiB", "GET /" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\n",
         State::UriTooLong},
        {"not a request line", "HELLO\r\n\r\n", State::Malformed},
        {"no version", "GET /\r\nHost: 127.0.0.1\r\n\r\n", State::Malformed},
        {"NUL in Host", Bytes("GET / HTTP/1.1\r\nHost: localhost\0.evil\r\n\r\n"), State::Malformed},
        {"NUL before the end of the headers", Bytes("GET / HTTP/1.1\r\nHost: local\0"), State::Malformed},
        {"bare CR in a header", head + "X-A: a\rb\r\n\r\n", State::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty second argument leaves the limits at their defaults, which the sizes in the
        // table are chosen for.
        const HttpRequestFrame frame = FrameHttpRequest(c.bytes, {});
        EXPECT_EQ(frame.state, c.state);
        EXPECT_EQ(frame.size, c.size);
        EXPECT_EQ(frame.expectsContinue, c.expectsContinue);
        // All POST cases start with `head`. Method and path must be filled in whatever the state,
        // even for a malformed request, so that a refusal can name them; the path comes without
        // its query, "?x=1".
        if (c.bytes.rfind("POST", 0) == 0) {
            EXPECT_EQ(frame.method, "POST");
            EXPECT_EQ(frame.path, "/api/game/login");
        }
    }
}

TEST(RequestOriginGuardTest, HostMustBeOurNameAndOriginTheSameOrigin) {
    // Just the public name is configured; the loopback names in the table have to pass without
    // being listed.
    const RequestOriginGuard guard({"play.school.example"});
    // A missing Origin and an empty one are different cases: the first passes, as from a client
    // that is no browser, the second is refused.
    struct Case {
        const char* name;
        std::string host;
        std::optional<std::string> origin;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"loopback address with port", "127.0.0.1:8080", std::nullopt, true},
        {"localhost in capitals", "LOCALHOST:8080", std::nullopt, true},
        {"IPv6 loopback", "[::1]:8080", std::nullopt, true},
        {"configured name", "play.school.example", std::nullopt, true},
        {"web build served by this server", "127.0.0.1:8080", "http://127.0.0.1:8080", true},
        {"behind the TLS proxy", "play.school.example", "https://play.school.example", true},
        {"default port written out", "play.school.example", "https://play.school.example:443", true},
        {"re-pointed name (DNS rebinding)", "attacker.example:8080", std::nullopt, false},
        {"no Host", "", std::nullopt, false},
        {"name with a user part", "evil@127.0.0.1", std::nullopt, false},
        {"page of another site", "127.0.0.1:8080", "http://attacker.example", false},
        {"page of another local port", "127.0.0.1:8080", "http://127.0.0.1:3000", false},
        {"file or sandboxed page", "127.0.0.1:8080", "null", false},
        {"other scheme", "127.0.0.1:8080", "ftp://127.0.0.1:8080", false},
        {"empty Origin", "127.0.0.1:8080", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Check returns the reason for a refusal, so empty text means passed. Whether the header
        // was there goes in separately, because value_or turns a missing Origin into the same
        // empty text as an empty one.
        EXPECT_EQ(guard.Check(c.host, c.origin.has_value(), c.origin.value_or("")).empty(), c.passes);
    }
    for (const char* host : {"127.0.0.1", "127.3.2.1", "::1", "[::1]", "localhost"})
        EXPECT_TRUE(RequestOriginGuard::IsLoopbackHost(host)) << host;
    for (const char* host : {"0.0.0.0", "::", "192.0.2.1", "", "localhost.example"})
        EXPECT_FALSE(RequestOriginGuard::IsLoopbackHost(host)) << host;
}

// A raw TCP connection to 127.0.0.1, for clients no HTTP library would be.
class RawClient {
public:
    // `from` is the loopback address to connect from; `receiveBuffer` > 0 makes the socket's
    // buffer that small, for a client that reads slowly.
    explicit RawClient(int port, const char* from = nullptr, int receiveBuffer = 0) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connecting, because the receive window offered in the TCP handshake depends
        // on the buffer size.
        if (receiveBuffer > 0) setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        // On Linux each 127.x.y.z address can be used as a source without setup, so one machine
        // can appear to the server as several clients. The port stays 0, which lets the system
        // choose it.
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes the handshake by itself, so a successful connect does not yet mean
        // that the server has accepted the connection or counted it.
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(_fd); }
    // The destructor closes the descriptor, so a copy would close it twice. Tests that hold many
    // clients therefore keep them behind unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return _connected; }
    bool Send(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; without it
        // SIGPIPE would end the whole test program. A partly sent text also counts as failure.
        return ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the server closes the connection or `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait) {
        std::string got;
        // The end is fixed once and each wait gets only what is left of it, so a server that sends
        // a little now and then cannot stretch the total time.
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd readable{_fd, POLLIN, 0};
            // The check for time left must come first: a negative timeout would make poll wait
            // without end.
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return got;
            char chunk[4096];
            const ssize_t n = ::recv(_fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close, a negative value an error such as a reset. Both return
            // what has arrived so far, just as running out of time does, so the caller cannot tell
            // from the text alone which it was.
            if (n <= 0) return got;
            got.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // True when the server has not closed the connection (nothing to read yet).
    bool StillOpen() {
        pollfd readable{_fd, POLLIN, 0};
        // Poll reports a closed connection as readable too, and also unread data. A client with a
        // reply still waiting would thus count as closed, so ask only after reading everything
        // that was due.
        return ::poll(&readable, 1, 0) == 0;
    }

private:
    int _fd = -1;
    bool _connected = false;
};

class GameServerConnectionTest : public testing::Test {
protected:
    // Builds the chain from the inside out: the store, the handler that works on it, then the HTTP
    // server that calls the handler. The members are declared in the same order, so they are
    // destroyed the other way round, server first. Call it once, before anything that uses _port
    // or _store.
    void Start(HttpConnectionLimits limits, std::vector<std::string> serverNames = {},
               std::string webRoot = {}, GameServerSettings settings = {}) {
        _store = std::make_unique<GameServer>(":memory:", std::move(settings));
        // Gives the tests an account they can log in with through GuestLoginCode.
        _store->EnsureGuestAccount("guest", "guest-pass");
        _handler = std::make_unique<GameRequestHandler>(*_store);
        GameHttpOptions options;
        options.port = 0;
        options.limits = limits;
        options.serverNames = std::move(serverNames);
        options.webRoot = std::move(webRoot);
        // Called on the server's threads while the test may be reading the log, hence the lock.
        options.log = [this](const std::string& line) {
            std::lock_guard lock(_logMutex);
            _log.push_back(line);
        };
        _http = std::make_unique<GameHttpServer>(_handler.get(), options);
        // The options ask for port 0; the port actually chosen is known only from this return
        // value.
        _port = _http->Start();
    }

    // Makes a new connection for each call, so it also tests whether the server takes one more.
    // The result is 1 for a login that worked and 0 when the reply holds no code, as when the
    // connection is refused.
    int GuestLoginCode() {
        httplib::Client client("127.0.0.1", _port);
        return PostForm(client, "/api/game/login",
                        FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "guest-pass"}}))
            .body.value("code", 0);
    }

    // Returns a copy made under the lock, since the server may add lines at the same time.
    std::string LogText() {
        std::lock_guard lock(_logMutex);
        std::string text;
        for (const std::string& line : _log)
            text += line + "\n";
        return text;
    }

    // Before the server, so they outlive its threads, which write the log until it stops.
    std::mutex _logMutex;
    // Guarded by _logMutex, in the server's log callback as in LogText.
    std::vector<std::string> _log;
    std::unique_ptr<GameServer> _store;
    std::unique_ptr<GameRequestHandler> _handler;
    std::unique_ptr<GameHttpServer> _http;
    int _port = 0;
};

TEST_F(GameServerConnectionTest, ForeignHostsAndOriginsAreRefusedBeforeAnyHandler) {
    Start({}, {"play.school.example"});
    // Each case sends this same correct login, so the headers alone decide between 200 and 403.
    const std::string form = FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "guest-pass"}});
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    // Needs the port, so it can be put together only after Start.
    const std::string self = "http://127.0.0.1:" + std::to_string(_port);
    // A Host given here takes the place of the one the client would write from its address.
    const std::vector<Case> cases = {
        {"the game (no Origin)", {}, 200},
        {"a web build served here", {{"Origin", self}}, 200},
        {"a district name", {{"Host", "play.school.example"}}, 200},
        {"re-pointed name", {{"Host", "attacker.example"}}, 403},
        {"a form on another site", {{"Origin", "http://attacker.example"}}, 403},
        {"a local file", {{"Origin", "null"}}, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Client client("127.0.0.1", _port);
        httplib::Result result =
            client.Post("/api/game/login", c.headers, form, "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const nlohmann::json body = nlohmann::json::parse(result->body, nullptr, false);
        // A refusal repeats its HTTP status in the body; a request that got through carries the
        // game's own code instead.
        if (c.status == 403)
            EXPECT_EQ(body.value("status", 0), 403) << result->body;
        else
            EXPECT_EQ(body.value("code", 0), 1) << result->body;
    }
    EXPECT_EQ(_store->FindSession("x"), std::nullopt);
    EXPECT_NE(LogText().find("POST /api/game/login http=403 foreign Origin"), std::string::npos) << LogText();
}

TEST_F(GameServerConnectionTest, SlowSendersHoldNoWorkerAndRunIntoTheirDeadline) {
    HttpConnectionLimits limits;
    // Three workers in all against 14 unfinished requests: if each of those occupied a worker, the
    // login below would find none free.
    limits.workers = 2;
    limits.slowWorkers = 1;
    limits.requestDeadline = std::chrono::milliseconds(3000); // well past one login, even on a busy machine
    Start(limits);
    // More slow clients than workers, each part-way through its headers.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 14; ++i) {
        slow.push_back(std::make_unique<RawClient>(_port));
        ASSERT_TRUE(slow.back()->Connected());
        // No blank line follows, so the request stays incomplete and the server has to keep
        // waiting for the rest.
        ASSERT_TRUE(slow.back()->Send("POST /api/game/userInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    EXPECT_EQ(GuestLoginCode(), 1) << "a login is answered while the slow clients are still sending";
    httplib::Client quick("127.0.0.1", _port);
    // The code -1 is the handler's answer to an unknown uuid, so this shows that a request other
    // than a login is served as well.
    EXPECT_EQ(PostForm(quick, "/api/game/userInfo", "gameNo=2&uuid=x").body.value("code", 0), -1);
    // Has to run within the 3000 ms of the slow clients' deadline: a 408 already sent to them
    // would make StillOpen false.
    for (auto& client : slow)
        EXPECT_TRUE(client->StillOpen());

    // A header line now and then does not move the deadline: the whole request is late.
    for (auto& client : slow)
        client->Send("X-Trickle: 1\r\n");
    for (auto& client : slow) {
        // Ten seconds leave ample room beyond the 3-second deadline; the server's closing ends the
        // wait earlier.
        const std::string reply = client->ReadUntilClosed(std::chrono::seconds(10));
        EXPECT_EQ(reply.rfind("HTTP/1.1 408 ", 0), 0u) << reply;
        // The path was in the part that did arrive, so even the reply to an unfinished request
        // names it.
        EXPECT_NE(reply.find("\"path\":\"/api/game/userInfo\""), std::string::npos) << reply;
    }
    EXPECT_NE(LogText().find("POST /api/game/userInfo http=408"), std::string::npos) << LogText();
    EXPECT_EQ(GuestLoginCode(), 1);
}

TEST_F(GameServerConnectionTest, ConnectionsPerClientAreCappedAndFreedOnClose) {
    HttpConnectionLimits limits;
    limits.maxConnectionsPerClient = 3;
    Start(limits);
    // These clients send nothing; being connected is enough to use up the three places, and they
    // keep them until the vector is cleared.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawClient>(_port));
    // Let the server take the three in before the fourth knocks.
    EXPECT_EQ(GuestLoginCode(), 0) << "the fourth connection is refused";
    RawClient fourth(_port);
    // This client sends nothing either, so the 503 answers the connection itself and not a
    // request.
    const std::string refused = fourth.ReadUntilClosed(std::chrono::seconds(5));
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 ", 0), 0u) << refused;

    // Destroys the clients, which closes their sockets.
    held.clear();
    bool served = false;
    // The server learns of the closed sockets a little later, in its own time, so the login is
    // tried again: up to 100 times with 20 ms between, about two seconds of pauses.
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        served = GuestLoginCode() == 1;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served) << "closed connections no longer count";
}

TEST_F(GameServerConnectionTest, RequestsThatCannotBeFramedAreAnsweredWithTheirRecordAndClosed) {
    Start({});
    const std::string head = "POST /api/game/login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // Each case has a status of its own kind: 411 for a body without a declared length, 413 for
    // the body, 414 for the request line, 431 for the headers, 400 for what cannot be read. The
    // chunked body is well formed and refused all the same. All name the same path, which the
    // reply must give back without the query.
    const std::vector<Case> cases = {
        {"chunked body", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 411},
        {"length in words", head + "Content-Length: many\r\n\r\n", 400},
        {"body declared too large", head + "Content-Length: 100000\r\n\r\n", 413},
        {"headers without end", head + "X-Pad: " + std::string(20 * 1024, 'a'), 431},
        {"one header line over 8 KiB", head + "X-Pad: " + std::string(9 * 1024, 'a') + "\r\n\r\n", 431},
        {"request line over 8 KiB",
         "POST /api/game/login?" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"unreadable request line", "POST /api/game/login HTTP/9\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"NUL in Host", Bytes("POST /api/game/login HTTP/1.1\r\nHost: 127.0.0.1\0.evil\r\n\r\n"), 400},
    };
    // A request the server could not frame leaves the rest of the connection in doubt: the one
    // behind it is never served.
    const std::string behind = "GET /behind HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(_port);
        // Both requests go out in one send, so the second directly follows the one that cannot be
        // framed and may already have been received when that one is refused.
        ASSERT_TRUE(client.Send(c.bytes + behind));
        const std::string reply = client.ReadUntilClosed(std::chrono::seconds(5));
        EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << reply.substr(0, 200);
        // Starts at 1 to skip the status line of the first reply; a further one would mean that
        // the request behind was served.
        EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << "a second reply: " << reply.substr(0, 400);
        // The body begins 4 bytes after the start of the blank line's CR LF CR LF.
        const nlohmann::json body =
            nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
        EXPECT_EQ(body.value("status", 0), c.status);
        EXPECT_EQ(body.value("path", ""), "/api/game/login");
    }
    EXPECT_EQ(GuestLoginCode(), 1);
}

TEST_F(GameServerConnectionTest, KeptConnectionsServeRequestsInOrderAndPipelined) {
    Start({});
    RawClient client(_port);
    const std::string body = "gameNo=2&uuid=x";
    // The length is taken from the body, here 15 bytes. It has to be exact: the next request
    // starts on the byte right after it.
    const std::string request = "POST /api/game/userInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    // Three requests in one send, before a reply has been read. The last asks for the connection
    // to be closed, so the read below ends with the replies instead of using its full 5 seconds.
    ASSERT_TRUE(client.Send(request + request +
                            "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string replies = client.ReadUntilClosed(std::chrono::seconds(5));
    std::size_t count = 0;
    // Each search starts one character past the last match, so the same status line is not counted
    // twice.
    for (std::size_t at = replies.find("HTTP/1.1 200"); at != std::string::npos;
         at = replies.find("HTTP/1.1 200", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << replies;
    EXPECT_NE(replies.find("HTTP/1.1 404"), std::string::npos) << replies;
    // The Keep-Alive header says what the server does: 30 s idle, 10,000 requests.
    EXPECT_NE(replies.find("Keep-Alive: timeout=30, max=10000\r\n"), std::string::npos) << replies;
}

// Clients that ask for a large file and read nothing hold their connections, never a worker:
// the event loop writes replies. The write deadline is far beyond the client's wait, so a worker
// stuck writing to them would leave the request below unanswered.
TEST_F(GameServerConnectionTest, SlowReadersOfALargeFileHoldNoWorker) {
    TestSupport::TempFolder site("sorvane-slow-readers");
    {
        // The stream is a temporary and closes at the end of this statement, before the file is
        // resized.
        std::ofstream(site.File("big.data"), std::ios::binary) << "x";
        // 64 MiB is far more than the socket buffers on both sides can hold, so no reply can be
        // finished while its client is not reading.
        std::filesystem::resize_file(site.File("big.data"), 64 * 1024 * 1024); // sparse, quick to make
    }
    HttpConnectionLimits limits;
    // Eight readers against two workers: one reader per worker would be enough to stop the
    // requests below.
    limits.workers = 2;
    limits.writeDeadline = std::chrono::milliseconds(120'000);
    Start(limits, {}, site.File(""));
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 8; ++i) {
        // A receive buffer this small fills at once, so the transfer to this client soon stalls.
        readers.push_back(std::make_unique<RawClient>(_port, nullptr, 4096));
        ASSERT_TRUE(readers.back()->Send("GET /big.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    httplib::Client client("127.0.0.1", _port);
    // Much shorter than the 120-second write deadline, so a blocked worker shows up as a failed
    // request and not as a late answer.
    client.set_read_timeout(20, 0);
    for (int i = 0; i < 4; ++i) {
        const TestSupport::HttpAnswer answer = PostForm(client, "/api/game/userInfo", "gameNo=2&uuid=x");
        EXPECT_EQ(answer.status, 200) << i;
        EXPECT_EQ(answer.body.value("code", 0), -1) << i;
    }
    // The readers are still being served, slowly.
    for (auto& reader : readers)
        EXPECT_FALSE(reader->ReadUntilClosed(std::chrono::milliseconds(50)).empty());
}

// When every connection is taken, a new one makes room by dropping the oldest connection that
// has had no reply yet (a silent or slow client), not one that is in use, and is served.
TEST_F(GameServerConnectionTest, AFullTableDropsTheOldestConnectionWithoutAReply) {
    HttpConnectionLimits limits;
    // The served client and the three silent ones fill the four places, so the login below is the
    // fifth connection.
    limits.maxConnections = 4;
    Start(limits);
    RawClient served(_port);
    ASSERT_TRUE(served.Send("GET /one HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    // A 404 is a reply too, and that is what marks this connection as in use. The server keeps it
    // open, so the read lasts the full 500 ms; it also takes in the whole reply, which StillOpen
    // needs later.
    ASSERT_NE(served.ReadUntilClosed(std::chrono::milliseconds(500)).find("HTTP/1.1 404"), std::string::npos);
    std::vector<std::unique_ptr<RawClient>> silent;
    // Opened one after another, so silent[0] is the oldest without a reply.
    for (int i = 0; i < 3; ++i)
        silent.push_back(std::make_unique<RawClient>(_port));
    EXPECT_EQ(GuestLoginCode(), 1) << "served although the table was full";
    EXPECT_TRUE(served.StillOpen()) << "a connection in use is kept";
    // One place was needed for the login, so just one connection goes; the two younger silent ones
    // stay.
    EXPECT_FALSE(silent[0]->StillOpen()) << "the oldest silent one was dropped";
    EXPECT_TRUE(silent[1]->StillOpen());
    EXPECT_TRUE(silent[2]->StillOpen());
    EXPECT_NE(LogText().find("connection dropped: the table is full"), std::string::npos) << LogText();
}

// Logins wait for a password hash and after failures for the throttle; one address with many
// logins waiting must not hold back another's, and its queue is bounded.
TEST_F(GameServerConnectionTest, LoginsOfOneAddressQueueBoundedAndBehindNoOtherAddress) {
    // The gate the throttled logins wait at. The mutex guards `open` and `held`, which the
    // server's threads and the test both use.
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool open = false;
    int held = 0;
    GameServerSettings settings;
    // Takes the place of the throttle's real pause and ignores its length: the login counts
    // itself, wakes the test and then blocks until the gate opens. The test thus decides how long
    // a login is held, with no reliance on timing.
    settings.throttleSleep = [&](std::chrono::milliseconds) {
        std::unique_lock lock(gateMutex);
        ++held;
        gateOpened.notify_all();
        // The condition is checked again after each wake-up, because other arrivals notify the
        // same variable. Once the gate is open, later logins pass without waiting.
        gateOpened.wait(lock, [&] { return open; });
    };
    HttpConnectionLimits limits;
    // One address may have one login in service and two waiting, so its fourth is refused. That
    // leaves the second slow worker free for another address.
    limits.slowWorkers = 2;
    limits.slowInServicePerClient = 1;
    limits.slowQueuedPerClient = 2;
    Start(limits, {}, {}, settings);
    // However the test ends (a failed check returns early), the held logins are let go and the
    // server stops while the gate they wait at still exists.
    struct AtExit {
        // The object holding this is declared after the gate's variables and so is destroyed
        // before them, while the server's threads can still use the gate.
        std::function<void()> run;
        ~AtExit() { run(); }
    } releaseHeld{[&] {
        {
            std::lock_guard lock(gateMutex);
            open = true;
        }
        gateOpened.notify_all();
        _http->Stop();
    }};
    _store->AddAccount({"pupil01", "right-pass", "", "", 4});
    const std::string wrong = FormBody({{"gameNo", "2"}, {"loginId", "pupil01"}, {"loginPw", "guess"}});
    // Asks for the connection to be closed, so that ReadUntilClosed returns with the reply and
    // does not wait out its time.
    auto request = [](const std::string& body) {
        return "POST /api/game/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // The gate is shut, yet each of these wrong guesses must be answered, so none of them may be
    // throttled. They bring the account to the point where the next guess is.
    for (int i = 0; i < 4; ++i) {
        RawClient client(_port, "127.0.0.5");
        ASSERT_TRUE(client.Send(request(wrong)));
        ASSERT_NE(client.ReadUntilClosed(std::chrono::seconds(10)).find("\"code\":-1"), std::string::npos);
    }
    // The account is now held: one guess in service, then two waiting and a fourth refused
    // (which of the three is the server's reading order).
    std::vector<std::unique_ptr<RawClient>> guesses;
    for (int i = 0; i < 4; ++i) {
        // Kept in the vector, since destroying a client would close its connection while its login
        // is still waiting.
        guesses.push_back(std::make_unique<RawClient>(_port, "127.0.0.5"));
        ASSERT_TRUE(guesses.back()->Send(request(wrong)));
        // The others are sent only after the first has reached the gate. It is then certainly the
        // one in service, and the next three compete for the two places in the queue.
        if (i == 0) {
            std::unique_lock lock(gateMutex);
            // The 30 seconds only keep a broken run from hanging; normally the first guess wakes
            // the test as it arrives.
            ASSERT_TRUE(gateOpened.wait_for(lock, std::chrono::seconds(30), [&] { return held == 1; }));
        }
    }
    // Another address logs in at once.
    RawClient other(_port, "127.0.0.6");
    ASSERT_TRUE(
        other.Send(request(FormBody({{"gameNo", "2"}, {"loginId", "guest"}, {"loginPw", "guest-pass"}}))));
    // The gate is still shut, so this answer can only have come while the other address's login
    // was being held.
    EXPECT_NE(other.ReadUntilClosed(std::chrono::seconds(10)).find("\"code\":1"), std::string::npos);
    {
        // Changed under the lock, so a login between its check and its wait cannot miss the
        // notification.
        std::lock_guard lock(gateMutex);
        open = true;
    }
    gateOpened.notify_all();
    int refused = 0, answered = 0;
    for (auto& client : guesses) {
        const std::string reply = client->ReadUntilClosed(std::chrono::seconds(10));
        // Each comparison adds 1 when true. Of the four guesses, one in service and two queued are
        // answered with -1, and the one without a place gets 503.
        refused += reply.rfind("HTTP/1.1 503 ", 0) == 0;
        answered += reply.find("\"code\":-1") != std::string::npos;
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(answered, 3);
}

TEST_F(GameServerConnectionTest, AddressesBeyondLoopbackNeedToBeAllowed) {
    // Uses a store and a server of its own, because the fixture's Start leaves the host at its
    // default.
    GameServer store(":memory:");
    GameRequestHandler handler(store);
    GameHttpOptions options;
    options.host = "0.0.0.0";
    // Port 0 keeps a port already in use from being the cause of the failure.
    options.port = 0;
    GameHttpServer server(&handler, options);
    // The constructor accepts the address; the refusal comes as an exception from Start, since the
    // options do not allow remote addresses.
    EXPECT_THROW(server.Start(), std::invalid_argument);
}

} // namespace
} // namespace SorvaneServer
