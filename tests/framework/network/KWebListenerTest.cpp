/*
 * Exercises KWebListener over real loopback sockets, both as it stands and through a derived
 * listener that picks its own statuses. Tests start it on port 0, read the chosen port back with
 * ListeningPort(), and then send requests with httplib or as raw text. The derived listener counts
 * its calls and records their threads, and its gate can hold one request open so that stopping can
 * be watched in mid-answer. Handlers run on the server's threads, so what they share with the test
 * is atomic or behind a mutex.
 */
#include "framework/network/KWebListener.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "tests/framework/network/NetworkTestSupport.h"

namespace Kavro::Network {
namespace {

using namespace std::chrono_literals;

// Linux lists one numeric entry per thread in /proc/self/task; the test on "." drops the "." and
// ".." entries. If the directory can't be opened the result is 0.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            count += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return count;
}

// Sends raw request text and returns everything the server sends until it closes the connection
// (at most 10 s).
std::string RawExchange(int port, const std::string& text) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // SO_RCVTIMEO applies to each read, so a server that goes silent without closing ends the loop
    // below with a failed read rather than hanging the test.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // A failed connect or a short write leaves the answer empty, and the callers' starts_with
    // checks then fail.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Decides statuses by path: /missing is 404, /hold waits at the gate, /throw fails, /odd answers
// a number that is no status; a POST to /make is 201. Counts calls and the threads they ran on.
class DecidingListener : public KWebListener {
public:
    // Stopping has to happen here and not first in the base destructor: by then the overrides, the
    // gate and the mutex would be gone while a handler could still be using them.
    ~DecidingListener() override { StopHttpListener(); }

    Testing::Gate gate;
    std::atomic<int> gets{0};
    std::atomic<int> posts{0};

    // Returns a copy made under the lock, so the caller can inspect it while handlers go on
    // inserting.
    std::set<std::thread::id> Threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

protected:
    int ReadDataGet(KWebListenerContext& ctx) override {
        Note();
        ++gets;
        const std::string& path = ctx.Request.path;
        if (path == "/hold") gate.Pass();
        if (path == "/throw") throw std::runtime_error("handler broke");
        if (path == "/odd") return 42;
        return path == "/missing" ? 404 : 200;
    }
    std::future<int> ReadDataPost(KWebListenerContext& ctx) override {
        Note();
        ++posts;
        // Path and body are copied because the lambda runs on another thread and may still be
        // running after this call has returned; it must not reach into ctx.
        std::string path = ctx.Request.path;
        std::string body = ctx.Request.body;
        return std::async(std::launch::async,
                          [path, body] { return path == "/make" && body == "x" ? 201 : 200; });
    }

private:
    // Records the thread that calls the handler. For a POST that is the thread entering
    // ReadDataPost, not the one std::async starts to work out the status.
    void Note() {
        std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
    }
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

TEST(KWebListenerTest, TheBaseAnswersEveryMethodWith200AndTheStatusName) {
    KWebListener listener;
    LogCapture log;
    // Port 0 makes the system pick a free port, so tests running side by side don't collide.
    ASSERT_TRUE(listener.StartHttpListener(0, "127.0.0.1"));
    int port = listener.ListeningPort();
    EXPECT_EQ(log.Count(LogLevel::Info,
                        "KWebListener: listening on http://127.0.0.1:" + std::to_string(port) + "/"),
              1);
    httplib::Client client("127.0.0.1", port);
    for (const std::string method : {"GET", "PUT", "DELETE", "POST", "PATCH", "OPTIONS"}) {
        SCOPED_TRACE(method);
        httplib::Request request;
        request.method = method;
        request.path = "/any/path?x=1";
        request.body = method == "GET" ? "" : "data";
        auto result = client.send(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, "OK");
        // The body is the status name, "OK", hence two bytes.
        EXPECT_EQ(result->get_header_value("Content-Length"), "2");
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
}

TEST(KWebListenerTest, TheAnyAddressAnswersOnIPv4AndIPv6Loopback) {
    KWebListener listener;
    ASSERT_TRUE(listener.StartHttpListener(0));
    const int port = listener.ListeningPort();
    for (const std::string host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        httplib::Client client(host, port);
        auto result = client.Get("/");
        ASSERT_TRUE(result) << "no answer on " << host;
        EXPECT_EQ(result->status, 200);
    }
}

TEST(KWebListenerTest, ADerivedListenerDecidesTheStatusOfGetsAndPosts) {
    DecidingListener listener;
    ASSERT_TRUE(listener.StartHttpListener(0, "127.0.0.1"));
    httplib::Client client("127.0.0.1", listener.ListeningPort());
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    };
    LogCapture log;
    // PUT shares the GET handler, so /missing gives it 404 as well. A handler that throws and one
    // that returns 42 both become 500, and the answer to HEAD carries no body.
    for (const Case& c :
         {Case{"GET", "/missing", 404, "NotFound"}, Case{"PUT", "/missing", 404, "NotFound"},
          Case{"POST", "/make", 201, "Created"}, Case{"GET", "/throw", 500, "InternalServerError"},
          Case{"GET", "/odd", 500, "InternalServerError"}, Case{"HEAD", "/", 200, ""}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        // The handler gives 201 only for /make with the body "x"; anything else posted would get
        // 200.
        request.body = std::string(c.method) == "POST" ? "x" : "";
        auto result = client.send(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->body, c.body);
    }
    EXPECT_EQ(listener.posts.load(), 1);
    EXPECT_TRUE(log.Contains("handler broke"));
    EXPECT_TRUE(log.Contains("42 is not an HTTP status"));
}

// Methods are case-sensitive: a method that is not exactly "POST", a lower-case "post" or one no
// HTTP library knows among them, is ReadDataGet's, not refused before a handler sees it.
TEST(KWebListenerTest, EveryMethodButExactlyPostReachesReadDataGet) {
    DecidingListener listener;
    ASSERT_TRUE(listener.StartHttpListener(0, "127.0.0.1"));
    for (const std::string method : {"post", "Post", "M-SEARCH", "BREW"}) {
        SCOPED_TRACE(method);
        const int gets = listener.gets.load();
        // "Connection: close" makes the server hang up after answering, which ends RawExchange's
        // read loop at once instead of at its timeout. Content-Length 1 covers the single "x".
        const std::string answer = RawExchange(
            listener.ListeningPort(), method + " /missing HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\n"
                                               "Connection: close\r\n\r\nx");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 ")) << answer;
        EXPECT_NE(answer.find("\r\n\r\nNotFound"), std::string::npos) << answer;
        EXPECT_EQ(listener.gets.load(), gets + 1);
    }
    EXPECT_EQ(listener.posts.load(), 0);
    // Bytes that are no request line are still refused before any handler.
    const std::string refused = RawExchange(listener.ListeningPort(), "p@st / HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 400 ")) << refused;
    // Four methods went through the loop, one call each; the refused line added none, as "@" can't
    // be part of a method name.
    EXPECT_EQ(listener.gets.load() + listener.posts.load(), 4);
}

TEST(KWebListenerTest, AnswersSeveralClientsAtOnceOnWorkerThreads) {
    DecidingListener listener;
    ASSERT_TRUE(listener.StartHttpListener(0, "127.0.0.1"));
    std::atomic<int> right{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", listener.ListeningPort());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int j = 0; j < 25; ++j) {
                // The parity of i + j alternates GET and POST within a client, and makes
                // neighbouring clients start with different ones.
                auto result = (i + j) % 2 ? client.Post("/make", "x", "text/plain") : client.Get("/missing");
                if (result && result->status == ((i + j) % 2 ? 201 : 404)) ++right;
            }
        });
    for (auto& client : clients)
        client.join();
    // 8 clients times 25 requests, each with the status its kind calls for. A request without an
    // answer doesn't count.
    EXPECT_EQ(right.load(), 200);
    EXPECT_GE(listener.Threads().size(), 2u);
    EXPECT_FALSE(listener.Threads().count(std::this_thread::get_id()));
}

TEST(KWebListenerTest, StoppingFinishesTheAnswersInFlightAndLeavesNoThreadBehind) {
    // Taken before the listener exists and compared after the inner block has destroyed it, so a
    // server thread that outlives the listener shows up in the difference.
    int before = ThreadCount();
    {
        DecidingListener listener;
        ASSERT_TRUE(listener.StartHttpListener(0, "127.0.0.1"));
        int port = listener.ListeningPort();
        // Stays empty if no answer came, which differs from a wrong status. The client thread
        // writes it and the test reads it only after join, so it needs no lock.
        std::optional<int> status;
        std::thread client([&] {
            httplib::Client c("127.0.0.1", port);
            if (auto result = c.Get("/hold")) status = result->status;
        });
        // Without this wait the stop could overtake the request, and there would be no answer in
        // flight to wait for.
        ASSERT_TRUE(listener.gate.WaitForArrivals(1));
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            listener.StopHttpListener();
            stopped = true;
        });
        // Gives a stop that doesn't wait enough time to return and set the flag.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(stopped.load()) << "stopping waits for the answer in flight";
        // The gate must open before the stopper is joined: the stop waits for the handler, and the
        // handler waits at the gate.
        listener.gate.Open();
        stopper.join();
        client.join();
        EXPECT_EQ(status, 200);
        EXPECT_FALSE(listener.IsListening());
        EXPECT_EQ(listener.ListeningPort(), 0);
        httplib::Client late("127.0.0.1", port);
        EXPECT_FALSE(late.Get("/"));
    }
    EXPECT_EQ(ThreadCount(), before);
}

TEST(KWebListenerTest, APortInUseGivesFalseAfterThreeLinesAndARestartMovesToTheNewPort) {
    KWebListener holder;
    ASSERT_TRUE(holder.StartHttpListener(0, "127.0.0.1"));
    KWebListener listener;
    KWebListener::PauseOnStartFailure = false; // a developer may run the tests at a terminal
    // Created after holder has started, so that start's own "listening" line is not among the
    // three entries.
    LogCapture log;
    EXPECT_FALSE(listener.StartHttpListener(holder.ListeningPort(), "127.0.0.1"));
    // The flag is static and shared by all listeners, so it is put back before an assertion can
    // leave the test.
    KWebListener::PauseOnStartFailure = true;
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Server Start Fail.");
    EXPECT_EQ(entries[1].text, "Please check administrator rights or port numbers.");
    EXPECT_NE(entries[2].text.find("in use"), std::string::npos) << entries[2].text;
    EXPECT_FALSE(listener.IsListening());

    int first = holder.ListeningPort();
    // Starting a listener that is already running is allowed: it gets a new port and the old one
    // stops answering.
    ASSERT_TRUE(holder.StartHttpListener(0, "127.0.0.1"));
    EXPECT_NE(holder.ListeningPort(), first);
    httplib::Client old("127.0.0.1", first);
    EXPECT_FALSE(old.Get("/"));
    httplib::Client fresh("127.0.0.1", holder.ListeningPort());
    auto result = fresh.Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "OK");
}

} // namespace
} // namespace Kavro::Network
