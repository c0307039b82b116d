// The outcome of one HttpClient request: the status, headers and body of the reply (as far as
// one arrived) and, when it failed, how and why.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HttpErrorKind.h"

namespace Kavro {

struct HttpResponse {
    HttpErrorKind error = HttpErrorKind::None;
    // What went wrong: the transfer library's message for Connection and DataProcessing errors
    // ("cancelled" for a cancelled request), "HTTP <status> <reason>" for Protocol errors.
    std::string errorMessage;
    // True for a request cancelled by the client (its error is Connection, its message "cancelled").
    bool cancelled = false;

    // The HTTP status of the final reply, or 0 when none arrived.
    int status = 0;
    // The headers of the final reply in their order (names as the server spelled them).
    std::vector<std::pair<std::string, std::string>> headers;
    // The body bytes (decompressed). Complete for None and Protocol; for other errors, whatever
    // had arrived.
    std::string body;

    bool Succeeded() const { return error == HttpErrorKind::None; }
    // The body as text; servers of this system send UTF-8.
    const std::string& Text() const { return body; }
    // The first header with this name (compared without regard to case), or none.
    std::optional<std::string> Header(std::string_view name) const;
};

} // namespace Kavro
