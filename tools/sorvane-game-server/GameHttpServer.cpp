#include "tools/sorvane-game-server/GameHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/sorvane-game-server/GameRequestHandler.h"
#include "tools/sorvane-game-server/HttpErrorBody.h"
#include "tools/sorvane-game-server/StaticFiles.h"
#include "tools/sorvane-game-server/TextRules.h"

namespace SorvaneServer {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kCountPath = "/api/debug/request-count";
// Game forms are a few hundred bytes; anything far larger is refused before it is read. The
// HTTP library refuses URL-encoded forms over 8 KiB by itself; other bodies get the same limit.
constexpr std::size_t kMaxBody = 8 * 1024;

std::string RequestName(const httplib::Request& request) {
    return TextRules::ForLog(request.method, 16) + " " +
           (request.path.empty() ? std::string("-") : TextRules::ForLog(request.path));
}

} // namespace

GameHttpServer::GameHttpServer(const GameRequestHandler* handler, GameHttpOptions options)
    : _handler(handler), _options(std::move(options)), _http(std::make_unique<httplib::Server>()) {
    if (!_handler && !_options.failAll) throw std::invalid_argument("a game server needs a request handler");
    if (!_options.webRoot.empty()) _static = MakeStaticFiles(_options.webRoot);
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    // Every method and path comes to Dispatch, with its body read, so that one place routes,
    // answers and logs.
    _http->Get(".*", dispatch);
    _http->Post(".*", dispatch);
    _http->Put(".*", dispatch);
    _http->Patch(".*", dispatch);
    _http->Delete(".*", dispatch);
    _http->Options(".*", dispatch);
    _http->set_payload_max_length(kMaxBody);
    // Headers and body go out in separate writes; without this a client that keeps its
    // connection open waits for a delayed acknowledgement on every reply.
    _http->set_tcp_nodelay(true);
    // Errors httplib answers itself (an unreadable request line, a body over the limit) get the
    // same JSON error body and a log line; replies from Dispatch already have their body.
    _http->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(MakeHttpErrorBody(response.status, request.path).dump(), kJson);
            Log(RequestName(request) + " http=" + std::to_string(response.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
}

GameHttpServer::~GameHttpServer() {
    // The router and connection callbacks hold `this`, so serving has to end while the counters
    // and options they use still exist.
    Stop();
}

int GameHttpServer::Start() {
    if (_thread.joinable()) throw std::logic_error("the game server is already started");
    // The library's default also sets SO_REUSEPORT, which lets a second server bind a port that
    // one is already serving and split the game's connections between them. Address reuse
    // alone still allows a quick restart on the same port.
    _http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
    });
    const int port = _options.port == 0
                         ? _http->bind_to_any_port(_options.host)
                         : (_http->bind_to_port(_options.host, _options.port) ? _options.port : -1);
    if (port <= 0)
        throw std::runtime_error("cannot listen on " + _options.host + ":" + std::to_string(_options.port));
    _port = port;
    _listenEnded = false;
    _thread = std::thread([this] {
        _http->listen_after_bind();
        _listenEnded = true;
    });
    while (!_http->is_running() && !_listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!_http->is_running()) {
        _thread.join();
        throw std::runtime_error("the game server stopped while starting");
    }
    return _port;
}

void GameHttpServer::Stop() {
    if (!_thread.joinable()) return;
    _http->stop();
    _thread.join();
}

void GameHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
    try {
        // Comes before the fail-all test, so a request answered here is neither failed nor
        // counted.
        if (ServeStatic(request, response)) return;
        if (_options.failAll) {
            // Reading the count bypasses FailRequest, so polling it does not change the number.
            if (request.method == "GET" && request.path == kCountPath)
                ReportCount(request, response);
            else
                FailRequest(request, response);
            return;
        }
        const ApiReply reply = _handler->Handle(request.method, request.path,
                                                request.get_header_value("Content-Type"), request.body);
        response.status = reply.httpStatus;
        // HTTP requires a 405 reply to name the methods that are allowed.
        if (reply.httpStatus == 405) response.set_header("Allow", "POST");
        response.set_content(reply.body.dump(), kJson);
        std::string line = RequestName(request);
        // Replies with a game code log that code and the user number, with "-" when the number is
        // not positive; the others log the HTTP status.
        if (reply.code)
            line += " code=" + std::to_string(*reply.code) +
                    " userNo=" + (reply.userNo > 0 ? std::to_string(reply.userNo) : std::string("-"));
        else
            line += " http=" + std::to_string(reply.httpStatus);
        Log(line);
    } catch (const std::exception& error) {
        // A store failure (disk full, a locked database file): the request may be tried again.
        response.status = 500;
        response.set_content(MakeHttpErrorBody(500, request.path).dump(), kJson);
        Log(RequestName(request) + " http=500 error: " + TextRules::ForLog(error.what(), 300));
    }
}

void GameHttpServer::FailRequest(const httplib::Request& request, httplib::Response& response) {
    // The incremented value is kept so that the log line shows this request's own number, even if
    // other threads raise the counter meanwhile.
    const std::int64_t count = ++_requestCount;
    {
        std::lock_guard lock(_countMutex);
        ++_countByPath[TextRules::ForLog(request.path)];
    }
    response.status = 500;
    response.set_content(MakeHttpErrorBody(500, request.path).dump(), kJson);
    Log(RequestName(request) + " http=500 fail-all request=" + std::to_string(count));
}

void GameHttpServer::ReportCount(const httplib::Request& request, httplib::Response& response) {
    nlohmann::json paths = nlohmann::json::object();
    {
        // Held while the map is copied, since FailRequest may insert a new path from another
        // thread.
        std::lock_guard lock(_countMutex);
        for (const auto& [path, count] : _countByPath)
            paths[path] = count;
    }
    response.set_content(nlohmann::json{{"count", _requestCount.load()}, {"paths", paths}}.dump(), kJson);
    Log(RequestName(request) + " http=200 count=" + std::to_string(_requestCount.load()));
}

void GameHttpServer::Log(const std::string& line) const {
    // Calling an empty std::function throws std::bad_function_call, so a server without a log
    // callback skips the line.
    if (_options.log) _options.log(line);
}

} // namespace SorvaneServer
