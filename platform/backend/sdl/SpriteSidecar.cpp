/*
 * Reads the optional JSON settings beside an image and hands them to its sprite. ForImage finds
 * the sidecar and passes its text to Parse, which checks each key on its own, so one bad value
 * costs only that setting. A setting that is absent or refused stays an empty optional, and
 * ApplyTo then leaves the sprite's own value alone.
 */
#include "platform/backend/sdl/SpriteSidecar.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace Kavro {

namespace {

void Warn(const std::string& file, const std::string& problem) {
    Log::Warning("SpriteSidecar: " + file + ": " + problem + "; it is left out.");
}

// True only for an array of exactly count numbers, so callers may index and convert the elements
// without further checks.
bool Numbers(const nlohmann::json& v, std::size_t count) {
    if (!v.is_array() || v.size() != count) return false;
    for (const auto& e : v)
        if (!e.is_number()) return false;
    return true;
}

} // namespace

std::string SpriteSidecar::SidecarName(const std::string& imageFile) {
    std::filesystem::path p(imageFile);
    // Only the last extension goes, so "a.b.png" gives "a.b.sprite.json", and "Blue.png" and
    // "Blue.svg" share one sidecar.
    p.replace_extension();
    return p.generic_string() + ".sprite.json";
}

SpriteSidecar SpriteSidecar::Parse(std::string_view text, const std::string& file) {
    SpriteSidecar out;
    // The false turns exceptions off: broken text comes back as a discarded value, tested below.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Warning("SpriteSidecar: " + file + " is not a JSON object; the image keeps its defaults.");
        return out;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "pivot") {
            if (Numbers(v, 2))
                out.pivot = Vector2{v[0].get<float>(), v[1].get<float>()};
            else
                Warn(file, "\"pivot\" must be [x, y]");
        } else if (key == "pixelsPerUnit") {
            if (v.is_number() && v.get<float>() > 0)
                out.pixelsPerUnit = v.get<float>();
            else
                Warn(file, "\"pixelsPerUnit\" must be a positive number");
        } else if (key == "border") {
            // The loop stops at the first negative side, and does not run at all when the shape is
            // wrong, so v[i] is in range.
            bool ok = Numbers(v, 4);
            for (std::size_t i = 0; ok && i < 4; ++i)
                ok = v[i].get<float>() >= 0;
            if (ok)
                out.border =
                    SpriteBorder{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
            else
                Warn(file, "\"border\" must be [left, bottom, right, top] of non-negative numbers");
        } else if (key == "size") {
            bool ok = Numbers(v, 2);
            int w = ok ? v[0].get<int>() : 0, h = ok ? v[1].get<int>() : 0;
            // One side may be 0 but not both: [256, 0] is taken, [0, 0] and [9000, 10] are
            // refused. Width and height are set together or not at all.
            ok = ok && w >= 0 && h >= 0 && (w > 0 || h > 0) && w <= MaxRasterSide && h <= MaxRasterSide;
            if (ok) {
                out.width = w;
                out.height = h;
            } else {
                Warn(file,
                     "\"size\" must be [width, height] in pixels up to " + std::to_string(MaxRasterSide));
            }
        } else {
            Warn(file, "unknown key \"" + key + "\"");
        }
    }
    return out;
}

std::optional<SpriteSidecar> SpriteSidecar::ForImage(const std::string& imageFile) {
    const std::string name = SidecarName(imageFile);
    for (const std::filesystem::path& root : Resources::Roots()) {
        std::error_code ec;
        // The first root holding the image decides. If it has no sidecar there, later roots are
        // not searched, so settings cannot come from a different copy of the image.
        if (!std::filesystem::is_regular_file(root / imageFile, ec)) continue;
        std::filesystem::path sidecar = root / name;
        if (!std::filesystem::is_regular_file(sidecar, ec)) return std::nullopt;
        std::ifstream in(sidecar, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Catches a file that would not open. An empty file passes and is reported by Parse as not
        // being a JSON object.
        if (!in) {
            Log::Warning("SpriteSidecar: " + name + " cannot be read; the image keeps its defaults.");
            return std::nullopt;
        }
        return Parse(text.str(), name);
    }
    return std::nullopt;
}

void SpriteSidecar::ApplyTo(Sprite& sprite) const {
    // Width and height are not applied here, since they concern rasterising and not the finished
    // sprite.
    if (pivot) sprite.SetPivot(*pivot);
    if (pixelsPerUnit) sprite.SetPixelsPerUnit(*pixelsPerUnit);
    if (border) sprite.SetBorder(*border);
}

} // namespace Kavro
