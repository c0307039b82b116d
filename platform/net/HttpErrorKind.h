// How an HTTP exchange failed, as the callers tell failures apart: the server could not be
// reached or talked to, it answered with an error status, or its reply could not be taken in.
#pragma once

namespace Kavro {

enum class HttpErrorKind {
    // The exchange completed with a status below 400.
    None,
    // No usable reply: name resolution, a refused or dropped connection, a TLS or certificate
    // failure, a time-out, a malformed or unsupported address, or the request was cancelled.
    Connection,
    // The server answered with an HTTP status of 400 or more; its body is kept.
    Protocol,
    // A reply arrived but could not be taken in: an undecodable content encoding, or a body
    // larger than the request allows.
    DataProcessing,
};

const char* ToString(HttpErrorKind kind);

} // namespace Kavro
