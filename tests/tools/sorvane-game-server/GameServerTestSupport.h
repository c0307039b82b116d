// Helpers shared by the reference game server's tests: a private temporary folder, form bodies
// in field order, and replies read as JSON.
#pragma once

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/ServeProcess.h"

namespace SorvaneServer::TestSupport {

using SorvaneTests::TempFolder;

// "name=value&..." in the order given, every byte outside [A-Za-z0-9-_.~] percent-encoded.
inline std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    auto encode = [](const std::string& text) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += encode(name) + "=" + encode(value);
    }
    return body;
}

struct HttpAnswer {
    int status = 0;
    nlohmann::json body;
};

inline HttpAnswer PostForm(httplib::Client& client, const std::string& path, const std::string& body,
                           const char* contentType = "application/x-www-form-urlencoded") {
    httplib::Result result = client.Post(path.c_str(), body, contentType);
    if (!result) return {};
    return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

inline HttpAnswer Get(httplib::Client& client, const std::string& path) {
    httplib::Result result = client.Get(path.c_str());
    if (!result) return {};
    return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

// The member names of a JSON object, sorted.
inline std::vector<std::string> Keys(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

} // namespace SorvaneServer::TestSupport
