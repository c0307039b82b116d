// The HTTP face of the reference game server: HttpConnectionServer reads requests under
// deadlines and caps, HttpRouter (cpp-httplib's routing) parses and answers them, and every
// request first passes RequestOriginGuard (Host and Origin). Writes one log line per request
// (method, path, code, user number; never a form value). In fail-all mode it answers every request with HTTP
// 500 and counts them, and GET /api/debug/request-count reports the count, so the game's retries can be
// checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/server/HttpConnectionServer.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace SorvaneServer {

using Kavro::HttpConnectionLimits;

class GameRequestHandler;
class HttpRouter;
class RequestOriginGuard;
class StaticFiles;
class TeacherPages;

struct GameHttpOptions {
    std::string host = "127.0.0.1";
    int port = 8080; // 0 picks a free port
    bool failAll = false;
    // Listening on an address other than loopback must be asked for.
    bool allowRemote = false;
    // Host names the server answers to besides the loopback names (a district's public name).
    std::vector<std::string> serverNames;
    HttpConnectionLimits limits;
    std::function<void(const std::string&)> log; // one call per line; may be empty
    // Serve the files of this folder (the web build) beside /api/ when not empty (StaticFiles).
    std::string webRoot;
    // The teacher's page under /teacher/, when given (not owned).
    const TeacherPages* teacher = nullptr;
};

class GameHttpServer {
public:
    // `handler` may be null in fail-all mode, which never reaches it.
    GameHttpServer(const GameRequestHandler* handler, GameHttpOptions options);
    ~GameHttpServer();
    GameHttpServer(const GameHttpServer&) = delete;
    GameHttpServer& operator=(const GameHttpServer&) = delete;

    // Binds and starts serving on threads of its own; returns once requests are accepted, with
    // the port. Throws std::runtime_error when the address cannot be bound, and
    // std::invalid_argument for an address beyond loopback without allowRemote.
    int Start();
    // Stops serving and waits for the serving thread; safe to call twice.
    void Stop();

    int Port() const { return port_; }
    const std::string& Host() const { return options_.host; }
    // Requests answered in fail-all mode (the count request itself excluded).
    std::int64_t RequestCount() const { return requestCount_; }

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);
    bool ServeStatic(const httplib::Request& request, httplib::Response& response);
    bool ServeTeacher(const httplib::Request& request, httplib::Response& response);
    static std::unique_ptr<StaticFiles> MakeStaticFiles(const std::string& root);
    void FailRequest(const httplib::Request& request, httplib::Response& response);
    void ReportCount(const httplib::Request& request, httplib::Response& response);
    bool Guard(const httplib::Request& request, httplib::Response& response);
    void Log(const std::string& line) const;

    const GameRequestHandler* handler_;
    GameHttpOptions options_;
    std::unique_ptr<RequestOriginGuard> guard_;
    std::unique_ptr<HttpRouter> router_;
    std::unique_ptr<Kavro::HttpConnectionServer> connections_;
    bool started_ = false;
    std::unique_ptr<StaticFiles> static_;
    int port_ = 0;
    std::atomic<std::int64_t> requestCount_{0};
    std::mutex countMutex_;
    std::map<std::string, std::int64_t> countByPath_;
};

} // namespace SorvaneServer
