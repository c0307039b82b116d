/*
 * Decides from the Host and Origin headers whether a request is meant for this server, giving an
 * empty string to pass or a reason to refuse. Check splits Host into name and port, looks the name
 * up in the list built by the constructor, and compares a present Origin with it. Names are
 * lowercased on both sides, so case never matters. IsLoopbackHost works apart from that list and
 * parses addresses instead.
 */
#include "tools/sorvane-game-server/http/RequestOriginGuard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace SorvaneServer {

namespace {

std::string Lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// "name[:port]" or "[v6][:port]" split into the name and the port text (empty when none).
bool SplitAuthority(std::string_view authority, std::string& name, std::string& port) {
    if (authority.empty()) return false;
    std::size_t nameEnd = 0;
    if (authority.front() == '[') {
        // The brackets keep an IPv6 address's own colons out of the port search: "[::1]:8080"
        // gives "[::1]" and "8080". The name keeps its brackets, as in the list.
        nameEnd = authority.find(']');
        if (nameEnd == std::string_view::npos) return false;
        ++nameEnd;
    } else {
        // Without a colon, find gives npos, and min turns that into the full length.
        nameEnd = std::min(authority.find(':'), authority.size());
    }
    name = Lower(authority.substr(0, nameEnd));
    const std::string_view rest = authority.substr(nameEnd);
    if (rest.empty()) {
        port.clear();
    } else {
        // Six characters are the colon and five digits, the longest a port number can be; a lone
        // colon is refused.
        if (rest.front() != ':' || rest.size() == 1 || rest.size() > 6) return false;
        port = std::string(rest.substr(1));
        if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    }
    if (name.empty()) return false;
    // Names are letters, digits, dots and hyphens; anything else is not a host this server has.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']';
    });
}

} // namespace

RequestOriginGuard::RequestOriginGuard(const std::vector<std::string>& names)
    : _names{"localhost", "127.0.0.1", "[::1]"} {
    // Lowercased to match what SplitAuthority returns; an IPv6 name matches only if configured
    // with its brackets.
    for (const std::string& name : names)
        _names.push_back(Lower(name));
}

bool RequestOriginGuard::IsLoopbackHost(std::string_view host) {
    std::string name = Lower(host);
    if (name == "localhost") return true;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::string RequestOriginGuard::Check(std::string_view host, bool hasOrigin, std::string_view origin) const {
    std::string hostName;
    std::string hostPort;
    if (!SplitAuthority(host, hostName, hostPort)) return "no usable Host header";
    // Only the name is looked up; the port matters later, against Origin.
    if (std::find(_names.begin(), _names.end(), hostName) == _names.end())
        return "Host is not a name of this server";
    if (!hasOrigin) return {};

    // A browser's Origin: "scheme://name[:port]"; "null" (a file or a sandboxed page) is foreign.
    const std::string lowered = Lower(origin);
    std::string scheme;
    std::string_view authority;
    for (const char* candidate : {"http://", "https://"}) {
        if (lowered.rfind(candidate, 0) == 0) {
            scheme = candidate;
            // Lowercasing keeps the length, so the scheme's size also fits the original text.
            authority = std::string_view(origin).substr(scheme.size());
        }
    }
    if (scheme.empty()) return "foreign Origin";
    std::string originName;
    std::string originPort;
    if (!SplitAuthority(authority, originName, originPort)) return "foreign Origin";
    const std::string defaultPort = scheme == "https://" ? "443" : "80";
    if (originPort == defaultPort) originPort.clear();
    if (hostPort == defaultPort) hostPort.clear();
    if (originName != hostName || originPort != hostPort) return "foreign Origin";
    return {};
}

} // namespace SorvaneServer
