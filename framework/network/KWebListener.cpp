#include "framework/network/KWebListener.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "framework/network/KHttpStatusName.h"
#include "framework/util/KFormat.h"
#include "framework/util/KLogger.h"
#include "platform/net/HttpClient.h"
#include "platform/net/server/HttpReasonPhrase.h"

namespace Kavro::Network {

namespace {

constexpr const char* kTextPlain = "text/plain; charset=utf-8";
// Requests one kept-alive connection carries before the listener closes it.
constexpr int kRequestsPerConnection = 100;

// Statuses whose answers carry no body in HTTP.
bool AllowsBody(int status) {
    return status >= 200 && status != 204 && status != 304;
}

// The answer's bytes: status line, the listener's headers, the derived class's, then the body
// (none for HEAD, whose Content-Length still says what a GET would get).
std::string FormatAnswer(int status, const KWebListenerResponse& response, const std::string& method,
                         bool keepAlive) {
    const char* phrase = HttpReasonPhrase(status);
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + (phrase ? phrase : "Unknown") + "\r\n";
    const std::string body = AllowsBody(status) ? KHttpStatusName(status) : std::string();
    if (AllowsBody(status))
        bytes += std::string("Content-Type: ") + kTextPlain +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [name, value] : response.Headers) {
        // Names or values that would split the head are left out rather than sent.
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "\r\n";
    if (method != "HEAD") bytes += body;
    return bytes;
}

} // namespace

KWebListener::~KWebListener() {
    StopHttpListener();
}

bool KWebListener::StartHttpListener(int port, const std::string& address) {
    StopHttpListener();
    std::lock_guard lock(mutex_);
    const std::string shown = KFormat(AddressPattern, address, port);

    HttpConnectionLimits limits;
    limits.framing.maxBodyBytes = MaxBodyBytes;
    // Every method reaches the answer: one that is not exactly "POST", "post" among them, is
    // ReadDataGet's.
    limits.framing.capitalMethodsOnly = false;
    limits.maxRequestsPerConnection = kRequestsPerConnection;
    HttpConnectionHooks hooks;
    // Requests the connection server refuses before they reach a handler (a head too large, a
    // request that never ends) get the status name as their body, as every other answer does.
    hooks.refusalBody = [](int status, std::string_view) {
        return HttpRefusalBody{kTextPlain, KHttpStatusName(status)};
    };
    hooks.log = [](const std::string& line) { KLogger::Write("KWebListener: {0}", line); };
    auto server = std::make_unique<HttpConnectionServer>(
        [this](const HttpExchange& exchange) { return Serve(exchange); }, limits, hooks);

    // Requests this process makes while it serves may use up to 30 connections per host.
    HttpClient::SetMaxConnectionsPerHost(30);

    std::string reason;
    int bound = 0;
    auto bindTo = [&](const std::string& host) {
        try {
            bound = server->Bind(host, port);
            return 0;
        } catch (const std::system_error& error) {
            reason = error.code().message();
            return error.code().value();
        } catch (const std::exception& error) {
            reason = error.what();
            return -1;
        }
    };
    if (port < 0 || port > 65535) {
        reason = "the port is out of range";
    } else if (address == "*") {
        // "::" takes IPv4 as well (one dual-stack socket); a machine without IPv6 still listens
        // on IPv4.
        if (const int error = bindTo("::"); error != 0 && error != EADDRINUSE) bindTo("0.0.0.0");
    } else {
        bindTo(address);
    }
    if (bound <= 0) {
        KLogger::Write("Server Start Fail.");
        KLogger::Write("Please check administrator rights or port numbers.");
        KLogger::Write("Could not listen on {0}: {1}", shown, reason);
        // On a console the operator reads the lines before the program goes on.
        if (PauseOnStartFailure && ::isatty(STDIN_FILENO)) std::getchar();
        return false;
    }
    server->Start();
    _http_listener = std::move(server);
    port_ = bound;
    KLogger::Write("KWebListener: listening on {0}", KFormat(AddressPattern, address, bound));
    return true;
}

void KWebListener::StopHttpListener() {
    std::lock_guard lock(mutex_);
    if (!_http_listener) return;
    // Returns once the requests in flight are answered and every thread has ended.
    _http_listener->Stop();
    _http_listener.reset();
    port_ = 0;
}

bool KWebListener::IsListening() const {
    std::lock_guard lock(mutex_);
    return _http_listener && _http_listener->Running();
}

int KWebListener::ListeningPort() const {
    std::lock_guard lock(mutex_);
    return port_;
}

int KWebListener::ReadDataGet(KWebListenerContext&) {
    return 200;
}

std::future<int> KWebListener::ReadDataPost(KWebListenerContext&) {
    return std::async(std::launch::async, [] { return 200; });
}

HttpExchangeReply KWebListener::Serve(const HttpExchange& exchange) {
    std::optional<HttpServerRequest> request = ParseHttpRequest(exchange.request);
    KWebListenerResponse response;
    if (!request) {
        KLogger::WriteError("KWebListener: a request with an unreadable head was answered 400.");
        return {FormatAnswer(400, response, "", false), false};
    }
    request->remoteAddress = exchange.peer;
    request->remotePort = exchange.peerPort;
    const int status = Answer(*request, response);
    const bool keepAlive = !exchange.closeAfter && request->WantsKeepAlive();
    return {FormatAnswer(status, response, request->method, keepAlive), keepAlive};
}

int KWebListener::Answer(const HttpServerRequest& request, KWebListenerResponse& response) {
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
    return status;
}

} // namespace Kavro::Network
