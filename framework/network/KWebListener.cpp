#include "framework/network/KWebListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "framework/network/KHttpStatusName.h"
#include "framework/util/KFormat.h"
#include "framework/util/KLogger.h"
#include "platform/net/HttpClient.h"

namespace Kavro::Network {

namespace {
// Workers answering requests; kept-alive connections each hold one while they last.
int WorkerCount() {
    return static_cast<int>(std::max(8u, std::thread::hardware_concurrency()));
}

// Statuses whose answers carry no body in HTTP.
bool AllowsBody(int status) {
    return status >= 200 && status != 204 && status != 304;
}
} // namespace

KWebListener::~KWebListener() {
    StopHttpListener();
}

bool KWebListener::StartHttpListener(int port, const std::string& address) {
    StopHttpListener();
    std::lock_guard lock(_mutex);
    std::string shown = KFormat(AddressPattern, address, port);
    auto server = std::make_unique<httplib::Server>();
    // Address reuse for a quick restart, but no port sharing: a port another listener holds is
    // a failure here, not a second listener on the same port.
    // "*" listens on IPv6 and IPv4 alike (one dual-stack socket), so [::1] answers as 127.0.0.1 does.
    socket_t listening = INVALID_SOCKET;
    server->set_socket_options([&listening](socket_t sock) {
        int yes = 1, no = 0;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        ::setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof(no));
        listening = sock;
    });
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(100);
    server->new_task_queue = [] { return new httplib::ThreadPool(static_cast<size_t>(WorkerCount())); };
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Answer(request, response);
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    server->Patch(".*", handler);

    // Requests this process makes while it serves may use up to 30 connections per host.
    HttpClient::SetMaxConnectionsPerHost(30);

    auto bindTo = [&](const std::string& host) {
        errno = 0;
        if (port == 0) return server->bind_to_any_port(host.c_str());
        if (port > 0 && port <= 65535 && server->bind_to_port(host.c_str(), port)) return port;
        return 0;
    };
    int bound = 0;
    if (address == "*") {
        bound = bindTo("::");
        // A machine without IPv6 still listens on IPv4.
        if (bound <= 0 && errno != EADDRINUSE) bound = bindTo("0.0.0.0");
    } else {
        bound = bindTo(address);
    }
    int error = errno;
    if (bound <= 0) {
        KLogger::Write("Server Start Fail.");
        KLogger::Write("Please check administrator rights or port numbers.");
        std::string reason = port < 0 || port > 65535 ? std::string("the port is out of range")
                             : error != 0             ? std::string(std::strerror(error))
                                                      : std::string("the address cannot be bound");
        KLogger::Write("Could not listen on {0}: {1}", shown, reason);
        // On a console the operator reads the lines before the program goes on.
        if (PauseOnStartFailure && ::isatty(STDIN_FILENO)) std::getchar();
        return false;
    }

    // The HTTP layer queues only five connections that are not yet accepted; a burst of clients
    // beyond that would wait a second for their connection to be retried.
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
    server->set_socket_options(httplib::default_socket_options);

    _http_listener = std::move(server);
    _port = bound;
    httplib::Server* raw = _http_listener.get();
    _accept_thread = std::thread([raw] { raw->listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KLogger::Write("KWebListener: listening on {0}", KFormat(AddressPattern, address, bound));
    return true;
}

void KWebListener::StopHttpListener() {
    std::lock_guard lock(_mutex);
    if (!_http_listener) return;
    _http_listener->stop();
    // The accept loop returns once its workers have finished the requests they were answering.
    if (_accept_thread.joinable()) _accept_thread.join();
    _http_listener.reset();
    _port = 0;
}

bool KWebListener::IsListening() const {
    std::lock_guard lock(_mutex);
    return _http_listener && _http_listener->is_running();
}

int KWebListener::ListeningPort() const {
    std::lock_guard lock(_mutex);
    return _port;
}

int KWebListener::ReadDataGet(KWebListenerContext&) {
    return 200;
}

std::future<int> KWebListener::ReadDataPost(KWebListenerContext&) {
    return std::async(std::launch::async, [] { return 200; });
}

void KWebListener::Answer(const httplib::Request& request, httplib::Response& response) {
    int status = 500;
    try {
        KWebListenerContext ctx{request, response};
        status = request.method == "POST" ? ReadDataPost(ctx).get() : ReadDataGet(ctx);
    } catch (const std::exception& e) {
        KLogger::WriteError("KWebListener: answering {0} {1} failed: {2}", request.method, request.path,
                            e.what());
        status = 500;
    } catch (...) {
        KLogger::WriteError("KWebListener: answering {0} {1} failed.", request.method, request.path);
        status = 500;
    }
    if (status < 100 || status > 599) {
        KLogger::WriteError("KWebListener: {0} is not an HTTP status; answering 500.", status);
        status = 500;
    }
    response.status = status;
    if (AllowsBody(status)) response.set_content(KHttpStatusName(status), "text/plain; charset=utf-8");
}

} // namespace Kavro::Network
