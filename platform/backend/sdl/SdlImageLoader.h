// Decodes PNG and SVG files into textures and sprites through SDL_image, for the resource
// store. Pixels end up as the platform keeps them: RGBA8, straight alpha, rows top to bottom.
// An SVG is rasterised at its own size, or at the size its sidecar gives (SpriteSidecar.h), once:
// the pixels are kept in the user's cache folder for the next start (SvgRasterCache.h).
// A sprite loaded by path covers the whole image with its pivot at the centre and 100 pixels
// per unit, unless the sidecar says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend/sdl/SpriteSidecar.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

struct SDL_Surface;

namespace Kavro {

class SdlImageLoader {
public:
    SdlImageLoader() = delete;

    // Registers the Texture and Sprite loaders for ".png" and ".svg" (again: replaces them).
    static void Install();
    // Told of every texture those loaders make, on the thread that decodes it (a backend may
    // upload it before anything draws it); empty for none.
    using LoadedHandler = std::function<void(const std::shared_ptr<const Texture>&)>;
    static void SetLoadedHandler(LoadedHandler handler);

    // The decoders; `file` is the image's name under its resource root ("Sprites/Blue.svg"),
    // used for the kind of image and to find the sidecar. A broken file throws std::runtime_error.
    static std::shared_ptr<Texture> DecodeTexture(const std::vector<std::uint8_t>& bytes,
                                                  const std::string& file);
    static std::shared_ptr<Sprite> DecodeSprite(const std::vector<std::uint8_t>& bytes,
                                                const std::string& file);

    // The same from bytes alone, with the settings given (no sidecar is looked up).
    static std::shared_ptr<Texture> DecodeTexture(const std::vector<std::uint8_t>& bytes,
                                                  const std::string& file,
                                                  const std::optional<SpriteSidecar>& settings);

    // A copy of a surface's pixels as a texture (any surface format); null for an empty surface.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface);
    // Whether the file is an SVG, by its name or else by its first bytes.
    // An SVG's size from its root element's width and height, when both are whole pixels.
    static std::optional<std::pair<int, int>> SvgHeaderSize(const std::vector<std::uint8_t>& bytes);
    static bool IsSvg(const std::vector<std::uint8_t>& bytes, const std::string& file);
};

} // namespace Kavro
