// One reply of the game protocol: the JSON body the game reads, and the user number it concerns
// (for the request log only; 0 when no account is known).
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace SorvaneServer {

struct GameReply {
    nlohmann::json body;
    std::int64_t userNo = 0;

    int Code() const { return body.value("code", 0); }
    std::string Error() const { return body.value("error", std::string()); }

    static GameReply Success(nlohmann::json data, std::int64_t userNo = 0) {
        return {nlohmann::json{{"code", 1}, {"data", std::move(data)}}, userNo};
    }
    static GameReply Failure(int code, std::string error, std::int64_t userNo = 0) {
        return {
            nlohmann::json{{"code", code}, {"error", std::move(error)}, {"data", nlohmann::json::object()}},
            userNo};
    }
};

} // namespace SorvaneServer
