// Which requests may reach the server at all, by their Host and Origin headers. A web page on
// the pupil's machine can post forms to a server on 127.0.0.1, and a name that an attacker
// re-points to 127.0.0.1 (DNS rebinding) reaches it with the attacker's name in Host. So the
// Host must be one of the server's own names (the loopback names, and any configured for a
// district), and an Origin, when a browser sends one, must be the same origin as the Host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SorvaneServer {

class RequestOriginGuard {
public:
    // `names` are host names or addresses without a port ("play.school.example",
    // "192.0.2.10", "[2001:db8::1]"); the loopback names are always allowed.
    explicit RequestOriginGuard(const std::vector<std::string>& names = {});

    // Empty when the request may pass, else why it may not (for the log).
    std::string Check(std::string_view host, bool hasOrigin, std::string_view origin) const;

    // True for "localhost", 127.0.0.0/8 and ::1 (with or without brackets).
    static bool IsLoopbackHost(std::string_view host);

private:
    std::vector<std::string> _names;
};

} // namespace SorvaneServer
