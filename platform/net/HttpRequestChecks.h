// What every HttpClient implementation refuses before sending: a method that is not an HTTP
// token, header names that are not tokens, line breaks or NUL in header values, the content type
// or the address, and negative time-outs (std::invalid_argument naming the fault).
#pragma once

namespace Kavro {

struct HttpRequest;

void CheckHttpRequest(const HttpRequest& request);

} // namespace Kavro
