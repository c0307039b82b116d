#include "framework/network/KWebJson.h"

#include <string>

#include "framework/network/KWebResponseError.h"

namespace Kavro::Network::KWebJson {

namespace {
// Thrown out of the parser's callback; caught below and turned into a KWebResponseError.
struct TooDeep {};
} // namespace

nlohmann::json Parse(std::string_view text, int maxDepth) {
    using nlohmann::json;
    auto guard = [maxDepth](int depth, json::parse_event_t event, json&) {
        // `depth` counts the containers already open around this one.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= maxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), guard);
    } catch (const TooDeep&) {
        throw KWebResponseError("The answer nests deeper than " + std::to_string(maxDepth) + " levels.");
    } catch (const json::exception& e) {
        throw KWebResponseError(e.what());
    }
}

} // namespace Kavro::Network::KWebJson
