/*
 * Turns the bytes of one framed request into strings of its own, so the result does not depend on
 * the read buffer, and answers questions about its headers. Parsing cuts the head at the blank
 * line, splits the request line, then reads header by header and takes what remains as the body.
 * The client's address and port are not in these bytes and keep their defaults.
 */
#include "platform/net/server/HttpServerRequest.h"

#include "platform/net/server/HttpHeaderText.h"

namespace Kavro {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes decoded; a broken escape stays as written. '+' is a plus sign in a path.
std::string DecodePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must lie inside the text before they are read. "%2F" gives 2 * 16 + 15 = 47,
        // a slash; the output is not decoded again, so "%2541" becomes "%41".
        const int high = path[i] == '%' && i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(path[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

} // namespace

// The pointer leads into the headers list, so it lasts only as long as that list is unchanged.
const std::string* HttpServerRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (EqualsIgnoringAsciiCase(key, name)) return &value;
    return nullptr;
}

bool HttpServerRequest::WantsKeepAlive() const {
    const std::string* connection = Header("Connection");
    if (connection && EqualsIgnoringAsciiCase(*connection, "close")) return false;
    // HTTP/1.0 closes after each reply unless the client asks otherwise.
    return version != "HTTP/1.0" || (connection && EqualsIgnoringAsciiCase(*connection, "keep-alive"));
}

std::optional<HttpServerRequest> ParseHttpRequest(std::string_view framed) {
    const std::size_t headEnd = framed.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) return std::nullopt;
    std::string_view head = framed.substr(0, headEnd + 2);
    HttpServerRequest request;

    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == 0 || second == std::string_view::npos || second == first + 1 ||
        line.find(' ', second + 1) != std::string_view::npos)
        return std::nullopt;
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    request.version = line.substr(second + 1);
    const std::size_t question = request.target.find('?');
    // The query is split off before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?c=1" gives the path "/a?b" and the query "c=1".
    request.path = DecodePath(std::string_view(request.target).substr(0, question));
    if (question != std::string::npos) request.query = request.target.substr(question + 1);

    head.remove_prefix(lineEnd + 2);
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view header = head.substr(0, end);
        head.remove_prefix(end + 2);
        const std::size_t colon = header.find(':');
        // This is stricter than the framing, which skips a line without a colon and leaves its
        // refusal to this check.
        if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
        const std::string_view name = header.substr(0, colon);
        // This refuses a space before the colon, and also an indented continuation line that
        // happens to contain a colon.
        if (name.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
        request.headers.emplace_back(std::string(name),
                                     std::string(TrimSpacesAndTabs(header.substr(colon + 1))));
    }
    // Everything after the blank line becomes the body, so the input must be cut to the frame's
    // size beforehand.
    request.body = framed.substr(headEnd + 4);
    return request;
}

} // namespace Kavro
