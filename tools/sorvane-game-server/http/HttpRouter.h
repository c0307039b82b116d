// The routing half of cpp-httplib: handlers, request parsing and reply writing, fed one request
// at a time by HttpConnectionServer instead of the library's own accept loop and thread pool
// (which hold a worker for as long as a client takes to send its headers).
#pragma once

#include <httplib.h>

#include <string>

#include "platform/net/server/HttpConnectionServer.h"
#include "tools/sorvane-game-server/http/RequestStream.h"

namespace SorvaneServer {

class HttpRouter : public httplib::Server {
public:
    // Reads the request from the exchange's bytes, routes it and writes the reply. The reply
    // says "Connection: close" when the exchange must end the connection; it keeps the
    // connection unless that, the client's asking for it, or an unwritable reply ends it.
    Kavro::HttpExchangeReply Serve(const Kavro::HttpExchange& exchange) {
        Kavro::HttpExchangeReply reply;
        RequestStream stream(exchange.socket, exchange.request, std::string(exchange.peer), exchange.peerPort,
                             reply.bytes);
        bool clientClosed = false;
        const bool served = process_request(stream, exchange.closeAfter, clientClosed, nullptr);
        reply.keepAlive = served && !clientClosed;
        return reply;
    }
};

} // namespace SorvaneServer
