/*
 * Rejects a request by throwing at the first rule it breaks. CheckHttpRequest goes through the
 * method, the headers, the content type, the address and the time-outs in that order, using the
 * small character tests above it. A request that passes is left unchanged.
 */
#include "platform/net/HttpRequestChecks.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"

namespace Kavro {

namespace {

bool IsTokenChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

// NUL needs its own search: the "\r\n" literal is read as a C string, which a NUL would end.
bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of("\r\n", 0) != std::string_view::npos ||
           text.find('\0') != std::string_view::npos;
}

} // namespace

void CheckHttpRequest(const HttpRequest& request) {
    if (!IsToken(request.method))
        throw std::invalid_argument("HTTP method \"" + request.method + "\" is not a valid token.");
    for (const auto& [name, value] : request.headers) {
        if (!IsToken(name))
            throw std::invalid_argument("HTTP header name \"" + name + "\" is not a valid token.");
        if (HasLineBreakOrNul(value))
            throw std::invalid_argument("HTTP header \"" + name + "\" has a line break or NUL in its value.");
    }
    if (HasLineBreakOrNul(request.contentType))
        throw std::invalid_argument("HTTP content type has a line break or NUL.");
    if (request.url.find('\0') != std::string::npos) throw std::invalid_argument("HTTP address has a NUL.");
    // Zero passes, since it is a meaningful setting for all three limits.
    if (request.connectTimeout.count() < 0 || request.totalTimeout.count() < 0 ||
        request.stallTimeout.count() < 0)
        throw std::invalid_argument("HTTP time-outs cannot be negative.");
}

} // namespace Kavro
