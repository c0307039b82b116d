// Turns one request of the game protocol (method, path, content type, URL-encoded form) into a
// call on GameServer, checking every field first. Replies to the four game paths are always HTTP
// 200 with a "code": the game treats an HTTP error status as a transport failure and repeats the
// request, so a wrong field must come back as a readable -1, not as an error status. Only a wrong
// path (404) or method (405) is answered as an HTTP error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace SorvaneServer {

class GameServer;

struct ApiReply {
    int httpStatus = 200;
    nlohmann::json body;
    std::optional<int> code; // the protocol code of a 200 reply
    std::int64_t userNo = 0; // for the request log; 0 when unknown
};

class GameRequestHandler {
public:
    explicit GameRequestHandler(GameServer& server) : server_(server) {}

    // `path` is without the query; `contentType` is the header's value, empty when absent;
    // `clientAddress` is the peer's address (login throttling), empty when unknown.
    ApiReply Handle(std::string_view method, std::string_view path, std::string_view contentType,
                    std::string_view body, std::string_view clientAddress = {}) const;

private:
    GameServer& server_;
};

} // namespace SorvaneServer
