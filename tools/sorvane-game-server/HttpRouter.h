// The routing half of cpp-httplib: handlers, request parsing and reply writing, fed one request
// at a time by HttpConnectionServer instead of the library's own accept loop and thread pool
// (which hold a worker for as long as a client takes to send its headers).
#pragma once

#include <httplib.h>

namespace SorvaneServer {

class HttpRouter : public httplib::Server {
public:
    // Reads one request from `stream`, routes it and writes the reply. `closeAfter` makes the
    // reply say "Connection: close"; `clientClosed` tells whether the client asked for that.
    // False when nothing could be read or the reply could not be written.
    bool ServeOne(httplib::Stream& stream, bool closeAfter, bool& clientClosed) {
        return process_request(stream, closeAfter, clientClosed, nullptr);
    }
};

} // namespace SorvaneServer
