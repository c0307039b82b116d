// Reads the JSON of REST answers with a limit on nesting, so a hostile answer of a million
// opening brackets is refused quickly instead of building (and tearing down) a deep tree.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace Kavro::Network::KWebJson {

// Arrays and objects nest at most this deep in an answer.
inline constexpr int MaxDepth = 64;

// The parsed document; KWebResponseError for text that is not JSON or nests deeper than
// `maxDepth` (the message says which).
nlohmann::json Parse(std::string_view text, int maxDepth = MaxDepth);

} // namespace Kavro::Network::KWebJson
