#include "tools/sorvane-game-server/http/GameHttpServer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/sorvane-game-server/game/GameRequestHandler.h"
#include "tools/sorvane-game-server/game/HttpErrorBody.h"
#include "tools/sorvane-game-server/game/TextRules.h"
#include "tools/sorvane-game-server/http/HttpRouter.h"
#include "tools/sorvane-game-server/http/RequestOriginGuard.h"
#include "tools/sorvane-game-server/http/StaticFiles.h"
#include "tools/sorvane-game-server/teacher/TeacherPages.h"

namespace SorvaneServer {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kCountPath = "/api/debug/request-count";
// The one request that waits for a password hash; it gets workers of its own.
constexpr const char* kLoginPath = "/api/game/login";
// Game forms are a few hundred bytes; a body declared larger is refused (413) before it is read.
constexpr std::size_t kMaxBody = 8 * 1024;

std::string RequestName(const httplib::Request& request) {
    return TextRules::ForLog(request.method, 16) + " " +
           (request.path.empty() ? std::string("-") : TextRules::ForLog(request.path));
}

} // namespace

GameHttpServer::GameHttpServer(const GameRequestHandler* handler, GameHttpOptions options)
    : _handler(handler), _options(std::move(options)),
      _guard(std::make_unique<RequestOriginGuard>(_options.serverNames)),
      _router(std::make_unique<HttpRouter>()) {
    if (!_handler && !_options.failAll) throw std::invalid_argument("a game server needs a request handler");
    if (!_options.webRoot.empty()) _static = MakeStaticFiles(_options.webRoot);
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    // Every method and path comes to Dispatch, with its body read, so that one place routes,
    // answers and logs.
    _router->Get(".*", dispatch);
    _router->Post(".*", dispatch);
    _router->Put(".*", dispatch);
    _router->Patch(".*", dispatch);
    _router->Delete(".*", dispatch);
    _router->Options(".*", dispatch);
    _router->set_payload_max_length(kMaxBody);
    _router->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Ranges are answered by the static files alone (one range, read from the header):
        // cpp-httplib would otherwise cut or multiply any reply, a game reply too, by the
        // ranges it parsed. The request is the router's own, not a const object.
        const_cast<httplib::Request&>(request).ranges.clear();
        return Guard(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                        : httplib::Server::HandlerResponse::Handled;
    });
    // Errors httplib answers itself (an unreadable request line, a body over the limit) get the
    // same JSON error body and a log line; replies from Dispatch already have their body.
    _router->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(MakeHttpErrorBody(response.status, request.path).dump(), kJson);
            Log(RequestName(request) + " http=" + std::to_string(response.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
}

GameHttpServer::~GameHttpServer() {
    Stop();
}

int GameHttpServer::Start() {
    if (_started) throw std::logic_error("the game server is already started");
    if (!_options.allowRemote && !RequestOriginGuard::IsLoopbackHost(_options.host))
        throw std::invalid_argument("listening on " + _options.host +
                                    " reaches beyond this machine; that needs --allow-remote");
    Kavro::HttpConnectionHooks hooks;
    // The teacher's page hashes passwords too (logins, new pupils); its traffic is small.
    hooks.isSlow = [failAll = _options.failAll,
                    teacher = _options.teacher != nullptr](std::string_view path) {
        return !failAll && (path == kLoginPath || (teacher && TeacherPages::IsTeacherPath(path)));
    };
    hooks.refusalBody = [](int status, std::string_view path) {
        return Kavro::HttpRefusalBody{kJson, MakeHttpErrorBody(status, path).dump()};
    };
    hooks.log = [this](const std::string& line) { Log(line); };
    Kavro::HttpFramingLimits& framing = _options.limits.framing;
    framing.maxBodyBytes = kMaxBody;
    // The Keep-Alive header says what the connection server does with an idle connection.
    _router->set_keep_alive_timeout(std::max<time_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(_options.limits.idleTimeout).count()));
    _router->set_keep_alive_max_count(
        static_cast<size_t>(std::max(1, _options.limits.maxRequestsPerConnection)));
    _connections = std::make_unique<Kavro::HttpConnectionServer>(
        [router = _router.get()](const Kavro::HttpExchange& exchange) { return router->Serve(exchange); },
        _options.limits, hooks);
    _port = _connections->Bind(_options.host, _options.port);
    _connections->Start();
    _started = true;
    return _port;
}

void GameHttpServer::Stop() {
    if (!_started) return;
    _connections->Stop();
    _started = false;
}

bool GameHttpServer::Guard(const httplib::Request& request, httplib::Response& response) {
    const std::string refusal = _guard->Check(request.get_header_value("Host"), request.has_header("Origin"),
                                              request.get_header_value("Origin"));
    if (refusal.empty()) return true;
    response.status = 403;
    response.set_content(MakeHttpErrorBody(403, request.path).dump(), kJson);
    Log(RequestName(request) + " http=403 " + refusal);
    return false;
}

void GameHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response) {
    try {
        if (ServeTeacher(request, response)) return;
        if (ServeStatic(request, response)) return;
        if (_options.failAll) {
            if (request.method == "GET" && request.path == kCountPath)
                ReportCount(request, response);
            else
                FailRequest(request, response);
            return;
        }
        const ApiReply reply =
            _handler->Handle(request.method, request.path, request.get_header_value("Content-Type"),
                             request.body, request.remote_addr);
        response.status = reply.httpStatus;
        if (reply.httpStatus == 405) response.set_header("Allow", "POST");
        response.set_content(reply.body.dump(), kJson);
        std::string line = RequestName(request);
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

bool GameHttpServer::ServeTeacher(const httplib::Request& request, httplib::Response& response) {
    if (!_options.teacher || !TeacherPages::IsTeacherPath(request.path)) return false;
    const TeacherResponse reply =
        _options.teacher->Handle({request.method, request.path, request.get_header_value("Cookie"),
                                  request.body, request.remote_addr, request.get_header_value("Host")});
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    response.set_content(reply.body, reply.contentType);
    Log(RequestName(request) + " http=" + std::to_string(reply.status) +
        " teacher=" + (reply.teacherNo > 0 ? std::to_string(reply.teacherNo) : std::string("-")));
    return true;
}

void GameHttpServer::FailRequest(const httplib::Request& request, httplib::Response& response) {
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
        std::lock_guard lock(_countMutex);
        for (const auto& [path, count] : _countByPath)
            paths[path] = count;
    }
    response.set_content(nlohmann::json{{"count", _requestCount.load()}, {"paths", paths}}.dump(), kJson);
    Log(RequestName(request) + " http=200 count=" + std::to_string(_requestCount.load()));
}

void GameHttpServer::Log(const std::string& line) const {
    if (_options.log) _options.log(line);
}

} // namespace SorvaneServer
