// One HTTP request for HttpClient: method, address, headers, body and the limits that keep a
// dead or stalled server from holding it forever. TLS certificates are always verified.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kavro {

class HttpForm;

struct HttpRequest {
    // An HTTP token ("GET", "POST", "PUT", "DELETE", "HEAD", ...).
    std::string method = "GET";
    // An absolute http:// or https:// address; other schemes fail as Connection errors.
    std::string url;
    // Extra request headers, sent in this order. Names and values may not hold CR or LF.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as is (for any method but GET and HEAD, also when empty: Content-Length 0).
    std::string body;
    // Sent as Content-Type when not empty.
    std::string contentType;
    // When set, the body is read from this instead of `body`, on the client's worker thread, as
    // the transfer needs it: it fills at most `room` bytes at `into` and returns how many it
    // wrote (0 ends the body). Returning more than `room`, or throwing, ends the exchange with a
    // Connection error (the exception's text). The body cannot be read twice: an exchange that
    // would have to send it again (a 307/308 redirect) fails instead.
    std::function<std::size_t(char* into, std::size_t room)> bodyReader;
    // The size `bodyReader` delivers, sent as Content-Length; without it the body goes out in
    // chunks (Transfer-Encoding: chunked).
    std::optional<std::uint64_t> bodyLength;

    // Limit on establishing the connection (name resolution, TCP and TLS handshakes).
    // Zero leaves the transfer library's own limit (five minutes).
    std::chrono::milliseconds connectTimeout{10'000};
    // Limit on the whole exchange; zero means none (long downloads are not cut off).
    std::chrono::milliseconds totalTimeout{0};
    // The exchange fails when no byte moves either way for this long (rounded up to whole
    // seconds), so a server that accepts and never answers cannot hang a request forever even
    // without a total limit. Zero turns the guard off.
    std::chrono::milliseconds stallTimeout{60'000};
    // A reply body beyond this size ends the exchange with a DataProcessing error.
    std::size_t maxResponseBytes = 64u * 1024u * 1024u;
    // Redirects (to http or https only) are followed, at most ten in a row, when this is on. Off by
    // default: a 307 or 308 re-sends the body (a password, say) to the address the reply names,
    // and a loop multiplies it. Not followed, a 3xx reply is the response (status, Location header).
    bool followRedirects = false;
    // Whether the request may go out over a kept-alive connection of an earlier one. The transfer
    // library re-sends a request, on a new connection, when the server closed a reused one without
    // answering: the server may then have had it twice. Off by default: each request opens its own
    // connection, closed after it, and reaches the server at most once (a dropped connection is a
    // Connection error). Turn it on only for requests that are safe to repeat.
    bool reuseConnection = false;
    // Trust the CA certificates in this PEM file instead of the system bundle (a private server,
    // or a test server with a certificate of its own). Verification itself cannot be turned off.
    std::string caBundlePath;

    // A POST of an encoded form (application/x-www-form-urlencoded).
    static HttpRequest PostForm(std::string url, const HttpForm& form);
    static HttpRequest Get(std::string url);
};

} // namespace Kavro
