/*
 * Tests HttpConnectionServer over real TCP connections, with Exchange as a bare client that shows
 * the answer byte for byte. A server is given a serving function and hooks; Bind reserves the port
 * and returns it, Start begins serving, and Stop ends it. One test drives a throwing serving
 * function through that whole order, the other stops at Bind to provoke a port conflict.
 */
#include "platform/net/server/HttpConnectionServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace Kavro {
namespace {

// Sends `text` and returns what comes back until the server closes (at most 10 s).
std::string Exchange(int port, const std::string& text) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Applies to each recv call; one that times out returns -1 and ends the read loop.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // A failed connect or a short send leaves the answer empty, which the callers' checks then
    // report. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end
    // the test process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// A serving function that fails answers its request with 500 and a log line; the server goes on,
// and a refusal without a body hook has an empty body.
TEST(HttpConnectionServerTest, AFailingServingFunctionAnswers500AndTheServerGoesOn) {
    // Guards `log`, as the hook can be called from a server thread.
    std::mutex mutex;
    std::vector<std::string> log;
    HttpConnectionHooks hooks;
    hooks.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    };
    HttpConnectionServer server(
        [](const HttpExchange& exchange) -> HttpExchangeReply {
            if (exchange.request.starts_with("GET /throw ")) throw std::runtime_error("handler broke");
            return {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", false};
        },
        {}, hooks);
    // Port 0 lets the system choose; Bind returns the port it got.
    const int port = server.Bind("127.0.0.1", 0);
    server.Start();
    EXPECT_TRUE(server.Running());

    const std::string failed = Exchange(port, "GET /throw HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(failed.starts_with("HTTP/1.1 500 Internal Server Error\r\n")) << failed;
    EXPECT_NE(failed.find("Content-Length: 0\r\n"), std::string::npos) << failed;
    // A new connection after the failure shows that the server still serves. The first 15
    // characters are exactly the status line without its line break.
    EXPECT_EQ(Exchange(port, "GET / HTTP/1.1\r\nHost: a\r\n\r\n").substr(0, 15), "HTTP/1.1 200 OK");
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.front().find("handler broke"), std::string::npos) << log.front();
    }

    server.Stop();
    EXPECT_FALSE(server.Running());
    server.Stop(); // safe twice
}

TEST(HttpConnectionServerTest, APortInUseIsASystemErrorWithItsCode) {
    // Bound but never started: holding the port is enough to cause the conflict.
    HttpConnectionServer holder([](const HttpExchange&) { return HttpExchangeReply{}; }, {}, {});
    const int port = holder.Bind("127.0.0.1", 0);
    HttpConnectionServer second([](const HttpExchange&) { return HttpExchangeReply{}; }, {}, {});
    // Written as try and catch because the test needs the error code, not just the exception type.
    try {
        second.Bind("127.0.0.1", port);
        ADD_FAILURE() << "a second server bound a port in use";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EADDRINUSE);
    }
}

} // namespace
} // namespace Kavro
