// The scene and template loaders' shared JSON readers (see SceneJson.h).
#include "platform/scene/SceneJson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "platform/core/Log.h"

namespace Kavro::SceneJson {
namespace {

// Converts JSON values into vectors and colours, and holds the parsing, describing and reporting
// helpers for scene and template files. The As... readers return an empty optional on a misfit and
// log nothing, leaving the message to the caller. Both colour readers try HexColour first, then an
// array. HexColour packs the digits with red in the top byte and alpha in the lowest, adding full
// alpha to six digits: "#102030" becomes 0x102030FF.
std::optional<std::uint32_t> HexColour(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    if (s.size() == 7) value = value << 8 | 0xFF;
    return value;
}

} // namespace

// Takes integers as well as fractions, but no numeric strings.
std::optional<float> AsFloat(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<float>(d);
}

std::optional<Vector2> AsVector2(const Json& v) {
    if (!v.is_array() || v.size() != 2) return std::nullopt;
    auto x = AsFloat(v[0]), y = AsFloat(v[1]);
    if (!x || !y) return std::nullopt;
    return Vector2{*x, *y};
}

// Two numbers are accepted only with allowTwo, and missingZ then fills the third: [4, 5] with
// missingZ 1 gives (4, 5, 1).
std::optional<Vector3> AsVector3(const Json& v, bool allowTwo, float missingZ) {
    if (!v.is_array() || (v.size() != 3 && !(allowTwo && v.size() == 2))) return std::nullopt;
    auto x = AsFloat(v[0]), y = AsFloat(v[1]);
    auto z = v.size() == 3 ? AsFloat(v[2]) : std::optional<float>(missingZ);
    if (!x || !y || !z) return std::nullopt;
    return Vector3{*x, *y, *z};
}

std::optional<Color> AsColor(const Json& v) {
    // Scales each byte to 0..1: "#FF8000" gives 1, about 0.502, 0 and 1.
    if (auto hex = HexColour(v))
        return Color{(*hex >> 24 & 0xFF) / 255.0f, (*hex >> 16 & 0xFF) / 255.0f, (*hex >> 8 & 0xFF) / 255.0f,
                     (*hex & 0xFF) / 255.0f};
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return std::nullopt;
    // Alpha stays 1 when the array has three numbers. Array values are taken as they are, neither
    // divided by 255 nor limited to 0..1.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto f = AsFloat(v[i]);
        if (!f) return std::nullopt;
        c[i] = *f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

std::optional<Color32> AsColor32(const Json& v) {
    // Each cast keeps the low eight bits, so the shifts need no mask.
    if (auto hex = HexColour(v))
        return Color32{static_cast<std::uint8_t>(*hex >> 24), static_cast<std::uint8_t>(*hex >> 16),
                       static_cast<std::uint8_t>(*hex >> 8), static_cast<std::uint8_t>(*hex)};
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return std::nullopt;
    std::uint8_t c[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Fractional notation is refused even for whole values, so 255.0 does not pass.
        if (!v[i].is_number_integer()) return std::nullopt;
        // Large unsigned values are capped at 256 before the signed conversion, as they could
        // otherwise turn negative. 256 is the smallest value the range check refuses: 300 becomes
        // 256 and fails, 255 stays and passes.
        std::int64_t n =
            v[i].is_number_unsigned()
                ? static_cast<std::int64_t>(std::min<std::uint64_t>(v[i].get<std::uint64_t>(), 256))
                : v[i].get<std::int64_t>();
        if (n < 0 || n > 255) return std::nullopt;
        c[i] = static_cast<std::uint8_t>(n);
    }
    return Color32{c[0], c[1], c[2], c[3]};
}

Json ParseOrThrow(const std::vector<std::uint8_t>& bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {
        // Rethrown as a runtime_error, the same type the template and scene parsers throw for a
        // document of the wrong shape.
        throw std::runtime_error(std::string("the file is not valid JSON (") + e.what() + ")");
    }
}

std::string Describe(const Json& v) {
    if (v.is_object()) return v.empty() ? "an empty object" : "an object";
    // The replace handler substitutes invalid UTF-8, where the default would throw while an error
    // message is being put together.
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr std::size_t limit = 60;
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

void ReportProblem(std::string_view file, std::string_view nodePath, std::string_view problem) {
    std::string line = "[Scene] ";
    line += file;
    // An empty path marks a problem of the file as a whole, and the node part is left out.
    if (!nodePath.empty()) {
        line += ", node \"";
        line += nodePath;
        line += "\"";
    }
    line += ": ";
    line += problem;
    Log::Error(line);
}

} // namespace Kavro::SceneJson
