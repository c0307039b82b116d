// Small readers shared by the scene and template loaders: vectors and colours out of JSON
// values, the parse of a file's bytes, a short description of a value for log lines, and the
// one format of a scene problem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"

namespace Kavro::SceneJson {

// Files keep their authored key order, so fields are set in the order they are written.
using Json = nlohmann::ordered_json;

// The JSON text of a scene or template file's bytes; a std::runtime_error ("the file is not
// valid JSON (...)") when they are not JSON.
Json ParseOrThrow(const std::vector<std::uint8_t>& bytes);

std::optional<float> AsFloat(const Json& v);
// [x, y]
std::optional<Vector2> AsVector2(const Json& v);
// [x, y, z]; with `allowTwo`, [x, y] too (z = `missingZ`).
std::optional<Vector3> AsVector3(const Json& v, bool allowTwo = true, float missingZ = 0);
// [r, g, b] or [r, g, b, a] with channels 0..1, or "#RRGGBB" / "#RRGGBBAA".
std::optional<Color> AsColor(const Json& v);
// [r, g, b] or [r, g, b, a] with channels 0..255, or "#RRGGBB" / "#RRGGBBAA".
std::optional<Color32> AsColor32(const Json& v);

// The value as a line of text, cut short when long ("\"abc\"", "[1,2]", "an object").
std::string Describe(const Json& v);

// Writes one error line: `[Scene] <file>, node "<nodePath>": <problem>` (without the node part
// when `nodePath` is empty).
void ReportProblem(std::string_view file, std::string_view nodePath, std::string_view problem);

} // namespace Kavro::SceneJson
