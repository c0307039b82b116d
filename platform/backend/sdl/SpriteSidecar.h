// Optional settings of one image file, kept beside it as "<name>.sprite.json":
//   {"pivot": [0.5, 0], "pixelsPerUnit": 128, "border": [left, bottom, right, top], "size": [w, h]}
// pivot, pixels per unit and border shape the Sprite made from the image; size is the raster
// size of an SVG (one side 0 keeps the drawing's aspect). Every key is optional; a key that
// does not fit is left out with a warning naming the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/Vector.h"
#include "platform/render/Sprite.h"

namespace Kavro {

struct SpriteSidecar {
    std::optional<Vector2> pivot;
    std::optional<float> pixelsPerUnit;
    std::optional<SpriteBorder> border;
    // Raster size of a vector image, in pixels.
    std::optional<int> width, height;

    // Largest raster side accepted from a sidecar (bigger ones are a typo, not a wish).
    static constexpr int MaxRasterSide = 8192;

    // Reads a sidecar's text; `file` names it in warnings. Broken JSON gives no settings.
    static SpriteSidecar Parse(std::string_view text, const std::string& file);
    // The sidecar of an image given by its file name under a resource root ("Sprites/Blue.png"),
    // looked up in the root that holds the image; none when there is no sidecar.
    static std::optional<SpriteSidecar> ForImage(const std::string& imageFile);
    // "Sprites/Blue.png" -> "Sprites/Blue.sprite.json".
    static std::string SidecarName(const std::string& imageFile);

    // Gives a sprite the settings that are present.
    void ApplyTo(Sprite& sprite) const;
};

} // namespace Kavro
