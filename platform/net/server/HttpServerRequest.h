// One request as a server reads it: the request line, the headers and the body of a request the
// connection server has framed in full, and the client it came from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kavro {

struct HttpServerRequest {
    // As the client wrote it: HTTP methods are case-sensitive, so "post" is not "POST".
    std::string method;
    // The request target as written, and its path (percent-decoded) and query (as written).
    std::string target;
    std::string path;
    std::string query;
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    // In the order received, values without the white space around them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;
    int remotePort = 0;

    // The value of the first header called `name` (in any case), or null.
    const std::string* Header(std::string_view name) const;
    // Whether the client may send another request on the connection after this one.
    bool WantsKeepAlive() const;
};

// Reads a request framed by FrameHttpRequest (the request line, headers and Content-Length
// body). None when a header line has no name, or the request line is not "METHOD TARGET VERSION".
std::optional<HttpServerRequest> ParseHttpRequest(std::string_view framed);

} // namespace Kavro
