// GameHttpServer's static files: GET and HEAD outside /api/ when a web root is set.
#include <httplib.h>

#include "platform/net/server/HttpConnectionServer.h"
#include "tools/sorvane-game-server/game/TextRules.h"
#include "tools/sorvane-game-server/http/GameHttpServer.h"
#include "tools/sorvane-game-server/http/StaticFiles.h"

namespace SorvaneServer {

// The callback tells StaticFiles to pass over the .gz copy of a type the library compresses
// itself; otherwise a small body handed over in memory could be gzipped twice. The list has to
// keep matching the library's rule.
std::unique_ptr<StaticFiles> GameHttpServer::MakeStaticFiles(const std::string& root) {
    // cpp-httplib gzips these types itself for clients that accept it (its own rule).
    return std::make_unique<StaticFiles>(root, [](const std::string& type) {
        // "text/html; charset=utf-8" becomes "text/html"; with no semicolon, find gives npos and
        // the whole type is kept.
        std::string bare = type.substr(0, type.find(';'));
        return (bare.starts_with("text/") && bare != "text/event-stream") || bare == "image/svg+xml" ||
               bare == "application/javascript" || bare == "application/json" || bare == "application/xml" ||
               bare == "application/xhtml+xml";
    });
}

bool GameHttpServer::ServeStatic(const httplib::Request& request, httplib::Response& response) {
    // Returning false leaves the response untouched, so the caller can still answer the request
    // another way.
    if (!static_ || (request.method != "GET" && request.method != "HEAD") ||
        request.path.starts_with("/api/"))
        return false;
    // An absent header arrives as an empty string, which StaticFiles treats as not sent.
    StaticFileRequest wanted{request.path, request.get_header_value("Accept-Encoding"),
                             request.get_header_value("If-None-Match"), request.get_header_value("Range"),
                             request.get_header_value("If-Range")};
    StaticFileReply reply = static_->Serve(wanted);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    if (reply.file) {
        // The head goes out now with the body's length; the connection server sends the file.
        response.set_header("Content-Type", reply.contentType);
        // Set by hand because the response holds no body here. For "bytes=100-149" of a 1000-byte
        // file, the offset is 100 and this length is 50. HEAD gets the same headers, but no file
        // is queued.
        response.set_header("Content-Length", std::to_string(reply.length));
        if (request.method == "GET")
            Kavro::HttpConnectionServer::SendFileAfterReply(reply.file.Release(), reply.offset, reply.length);
    } else if (reply.status == 200 || reply.status == 206) {
        response.set_content(std::move(reply.body), reply.contentType);
    } else if (reply.status != 304) {
        // A 304 skips this branch because it must not carry a body.
        response.set_content(reply.status == 404   ? "not found\n"
                             : reply.status == 416 ? "range not satisfiable\n"
                                                   : "cannot read the file\n",
                             "text/plain; charset=utf-8");
    }
    // Logged before the body has gone out, so the line records the status chosen, not a completed
    // transfer.
    Log(TextRules::ForLog(request.method, 16) + " " + TextRules::ForLog(request.path) +
        " http=" + std::to_string(reply.status));
    return true;
}

} // namespace SorvaneServer
