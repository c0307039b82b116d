// Finds where one HTTP/1.1 request ends in the bytes read so far from a connection, so the
// connection server can read a whole request under one deadline before a worker sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Kavro {

struct HttpFramingLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxLineBytes = 8 * 1024; // the request line and each header line
    std::size_t maxBodyBytes = 8 * 1024;
    // A method of any other characters than capital letters is Malformed (400), as no method a
    // web server serves has others. Off: any HTTP token is a method ("post", "M-SEARCH"), for a
    // server that decides itself what an unknown method gets.
    bool capitalMethodsOnly = true;
};

struct HttpRequestFrame {
    enum class State {
        Incomplete,     // more bytes are needed
        Complete,       // `size` bytes hold the request line, headers and body
        HeaderTooLarge, // no end of the headers within the limit, or one header line over its limit (431)
        UriTooLong,     // a request line over its limit (414)
        BodyTooLarge,   // Content-Length over the limit (413)
        LengthRequired, // a chunked or otherwise framed body (411)
        Malformed,      // no "METHOD TARGET HTTP/1.x" line, a NUL or bare CR in the head, or a
                        // Content-Length that is not one whole number (400)
    };
    State state = State::Incomplete;
    std::size_t size = 0;
    // The headers are complete, the body is not, and the client waits for "100 Continue".
    bool expectsContinue = false;
    // The method and the request target (without its query), for refusal records and logs;
    // empty until the request line is in.
    std::string method;
    std::string path;
};

HttpRequestFrame FrameHttpRequest(std::string_view bytes, const HttpFramingLimits& limits);

} // namespace Kavro
