// A bare HTTP/1.1 server on 127.0.0.1 and a free port, written on plain sockets so that it can do
// what a well-behaved server library never does: read a whole request and then close the
// connection without answering. Every request read is counted (with its path), whatever happens
// to it. Answered requests get `200` with a small JSON body and keep their connection alive.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace SorvaneTests {

class DroppingHttpServer {
public:
    // Decides for the n-th request read (1-based, over all connections) whether it is answered;
    // when it is not, its connection is closed right after reading it.
    using Policy = std::function<bool(int requestNumber, const std::string& path)>;

    explicit DroppingHttpServer(Policy answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("DroppingHttpServer: no socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("DroppingHttpServer: cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~DroppingHttpServer() {
        stop_ = true;
        thread_.join();
        for (auto& [fd, buffer] : connections_)
            ::close(fd);
        ::close(listener_);
    }
    DroppingHttpServer(const DroppingHttpServer&) = delete;
    DroppingHttpServer& operator=(const DroppingHttpServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The paths of the requests read, in order.
    std::vector<std::string> Paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    int Count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        int count = 0;
        for (const std::string& p : paths_)
            count += p == path;
        return count;
    }

private:
    void Run() {
        while (!stop_) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [fd, buffer] : connections_)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd >= 0) connections_[fd];
            }
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Receive(fds[i].fd);
        }
    }

    void Receive(int fd) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            Close(fd);
            return;
        }
        std::string& buffer = connections_[fd];
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (;;) {
            std::size_t headerEnd = buffer.find("\r\n\r\n");
            if (headerEnd == std::string::npos) return;
            std::size_t bodyLength = ContentLength(buffer.substr(0, headerEnd));
            std::size_t total = headerEnd + 4 + bodyLength;
            if (buffer.size() < total) return;
            std::string path = PathOf(buffer);
            buffer.erase(0, total);
            int number;
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(path);
                number = static_cast<int>(paths_.size());
            }
            if (!answer_(number, path)) {
                Close(fd);
                return;
            }
            static const std::string body = R"({"code": 1, "data": {}})";
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }

    void Close(int fd) {
        ::close(fd);
        connections_.erase(fd);
    }

    static std::size_t ContentLength(const std::string& headers) {
        std::string lower;
        for (char c : headers)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        std::size_t at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }

    // The request target without a leading "/api/".
    static std::string PathOf(const std::string& request) {
        std::size_t start = request.find(' ');
        std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        if (end == std::string::npos) return {};
        std::string target = request.substr(start + 1, end - start - 1);
        if (target.rfind("/api/", 0) == 0) target.erase(0, 5);
        return target;
    }

    Policy answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::map<int, std::string> connections_; // the server thread's alone
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

} // namespace SorvaneTests
