// The JSON body that goes with an HTTP error status: {"timestamp", "status", "error", "path"},
// the record the game parses when a request has failed for good.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace SorvaneServer {

nlohmann::json MakeHttpErrorBody(int status, std::string_view path);
// The standard reason phrase of an error status the server answers with ("Error" for others).
const char* ReasonPhrase(int status);

} // namespace SorvaneServer
