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
    : handler_(handler), options_(std::move(options)),
      guard_(std::make_unique<RequestOriginGuard>(options_.serverNames)),
      router_(std::make_unique<HttpRouter>()) {
    if (!handler_ && !options_.failAll) throw std::invalid_argument("a game server needs a request handler");
    if (!options_.webRoot.empty()) static_ = MakeStaticFiles(options_.webRoot);
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    // Every method and path comes to Dispatch, with its body read, so that one place routes,
    // answers and logs.
    router_->Get(".*", dispatch);
    router_->Post(".*", dispatch);
    router_->Put(".*", dispatch);
    router_->Patch(".*", dispatch);
    router_->Delete(".*", dispatch);
    router_->Options(".*", dispatch);
    router_->set_payload_max_length(kMaxBody);
    router_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Ranges are answered by the static files alone (one range, read from the header):
        // cpp-httplib would otherwise cut or multiply any reply, a game reply too, by the
        // ranges it parsed. The request is the router's own, not a const object.
        const_cast<httplib::Request&>(request).ranges.clear();
        return Guard(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                        : httplib::Server::HandlerResponse::Handled;
    });
    // Errors httplib answers itself (an unreadable request line, a body over the limit) get the
    // same JSON error body and a log line; replies from Dispatch already have their body.
    router_->set_error_handler(httplib::Server::HandlerWithResponse(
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
    if (started_) throw std::logic_error("the game server is already started");
    if (!options_.allowRemote && !RequestOriginGuard::IsLoopbackHost(options_.host))
        throw std::invalid_argument("listening on " + options_.host +
                                    " reaches beyond this machine; that needs --allow-remote");
    Kavro::HttpConnectionHooks hooks;
    // The teacher's page hashes passwords too (logins, new pupils); its traffic is small.
    hooks.isSlow = [failAll = options_.failAll,
                    teacher = options_.teacher != nullptr](std::string_view path) {
        return !failAll && (path == kLoginPath || (teacher && TeacherPages::IsTeacherPath(path)));
    };
    hooks.refusalBody = [](int status, std::string_view path) {
        return Kavro::HttpRefusalBody{kJson, MakeHttpErrorBody(status, path).dump()};
    };
    hooks.log = [this](const std::string& line) { Log(line); };
    Kavro::HttpFramingLimits& framing = options_.limits.framing;
    framing.maxBodyBytes = kMaxBody;
    // The Keep-Alive header says what the connection server does with an idle connection.
    router_->set_keep_alive_timeout(std::max<time_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(options_.limits.idleTimeout).count()));
    router_->set_keep_alive_max_count(
        static_cast<size_t>(std::max(1, options_.limits.maxRequestsPerConnection)));
    connections_ = std::make_unique<Kavro::HttpConnectionServer>(
        [router = router_.get()](const Kavro::HttpExchange& exchange) { return router->Serve(exchange); },
        options_.limits, hooks);
    port_ = connections_->Bind(options_.host, options_.port);
    connections_->Start();
    started_ = true;
    return port_;
}

void GameHttpServer::Stop() {
    if (!started_) return;
    connections_->Stop();
    started_ = false;
}

bool GameHttpServer::Guard(const httplib::Request& request, httplib::Response& response) {
    const std::string refusal = guard_->Check(request.get_header_value("Host"), request.has_header("Origin"),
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
        if (options_.failAll) {
            if (request.method == "GET" && request.path == kCountPath)
                ReportCount(request, response);
            else
                FailRequest(request, response);
            return;
        }
        const ApiReply reply =
            handler_->Handle(request.method, request.path, request.get_header_value("Content-Type"),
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
    if (!options_.teacher || !TeacherPages::IsTeacherPath(request.path)) return false;
    const TeacherResponse reply =
        options_.teacher->Handle({request.method, request.path, request.get_header_value("Cookie"),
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
    const std::int64_t count = ++requestCount_;
    {
        std::lock_guard lock(countMutex_);
        ++countByPath_[TextRules::ForLog(request.path)];
    }
    response.status = 500;
    response.set_content(MakeHttpErrorBody(500, request.path).dump(), kJson);
    Log(RequestName(request) + " http=500 fail-all request=" + std::to_string(count));
}

void GameHttpServer::ReportCount(const httplib::Request& request, httplib::Response& response) {
    nlohmann::json paths = nlohmann::json::object();
    {
        std::lock_guard lock(countMutex_);
        for (const auto& [path, count] : countByPath_)
            paths[path] = count;
    }
    response.set_content(nlohmann::json{{"count", requestCount_.load()}, {"paths", paths}}.dump(), kJson);
    Log(RequestName(request) + " http=200 count=" + std::to_string(requestCount_.load()));
}

void GameHttpServer::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

} // namespace SorvaneServer
