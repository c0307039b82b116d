/*
 * Decodes the bytes of image files into Textures and Sprites. IsSvg splits the work: bitmaps are
 * decoded at once through SDL_image, while a drawing takes its size from the raster cache or its
 * own header where it can, and leaves its pixels to a callback that runs later. Otherwise it is
 * rasterised on the spot. DecodeSprite wraps the texture and applies the sidecar's settings.
 * Install registers both decoders with Resources, and its loaders pass what they decoded to the
 * handler kept in Loaded().
 */
#include "platform/backend/sdl/SdlImageLoader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/backend/sdl/ImageLibrary.h"
#include "platform/backend/sdl/SvgRasterCache.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace Kavro {

namespace {

// Keeps the dot and lowers the case: "art/Cat.SVG" gives ".svg". A dot before the last slash
// belongs to a folder, so "v1.2/cat" gives an empty string.
std::string LowerExtension(const std::string& file) {
    auto dot = file.find_last_of('.');
    auto slash = file.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = file.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Follows the same folder rule: "v1.2/cat.png" becomes "v1.2/cat", and "v1.2/cat" stays as it is.
std::string StripExtension(const std::string& file) {
    auto dot = file.find_last_of('.');
    auto slash = file.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file;
    return file.substr(0, dot);
}

// Lets a unique_ptr free the surface, also when an exception leaves the function half way.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

// An extension settles the question by itself: SVG content in a file named "x.png" is still
// treated as a bitmap. The bytes are examined only when the name has no extension.
bool SdlImageLoader::IsSvg(const std::vector<std::uint8_t>& bytes, const std::string& file) {
    std::string ext = LowerExtension(file);
    if (ext == ".svg") return true;
    if (!ext.empty() || bytes.empty()) return false;
    // SDL reads straight from the vector's memory without copying it, so the bytes must outlive
    // rw.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    std::string unavailable;
    const ImageFunctions* image = ImageLibrary::Load(unavailable);
    bool svg = image && image->isSVG(rw) != 0;
    SDL_RWclose(rw);
    return svg;
}

namespace {

// A surface's pixels as RGBA8 rows (any surface format); empty for an empty surface.
std::vector<std::uint8_t> PixelsOf(SDL_Surface* surface, int& w, int& h) {
    // Reset first, so an empty surface leaves 0 x 0 and not the caller's earlier numbers.
    w = h = 0;
    if (!surface || surface->w <= 0 || surface->h <= 0) return {};
    // RGBA32 names the byte order in memory, R, G, B, A on little- and big-endian machines alike.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw std::runtime_error(std::string("the pixels cannot be converted: ") + SDL_GetError());
    w = rgba->w;
    h = rgba->h;
    // The cast makes the whole product a size_t; as an int, 32768 x 16384 x 4 = 2^31 would
    // overflow.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    // Copied row by row because a surface's rows lie pitch bytes apart, which can be more than the
    // w * 4 bytes of pixels in each.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * w * 4,
                    src + static_cast<std::ptrdiff_t>(y) * rgba->pitch, static_cast<std::size_t>(w) * 4);
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    return pixels;
}

// Rasterises an SVG at `w` x `h` (0: the drawing's own size on that side); null when it cannot.
SurfacePtr RasteriseSvg(const std::vector<std::uint8_t>& bytes, int w, int h) {
    std::string unavailable;
    const ImageFunctions* image = ImageLibrary::Load(unavailable);
    if (!image) {
        // IMG_GetError reads the same message as SDL_GetError, so the reason set here ends up in
        // the exception DecodeTexture throws on null.
        SDL_SetError("%s", unavailable.c_str());
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    SurfacePtr surface;
    if (w > 0 || h > 0)
        surface.reset(image->LoadSizedSVG_RW(rw, w, h));
    else
        surface.reset(image->LoadTyped_RW(rw, 0, "SVG"));
    // Closed here for both branches; the 0 passed to LoadTyped_RW tells it to leave the stream
    // open.
    SDL_RWclose(rw);
    return surface;
}

// Where a cached drawing's pixels come from once released: the cache file, or failing that (it
// was removed or damaged meanwhile) the drawing rasterised again.
Texture::PixelSource CachedPixels(std::filesystem::path folder, SvgRasterCache::Key key,
                                  std::vector<std::uint8_t> source, std::string file) {
    // The file's bytes stay in memory as long as the callback does, and copies of the callback
    // share them.
    auto drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(source));
    return [folder = std::move(folder), key, drawing, file = std::move(file)]() -> std::vector<std::uint8_t> {
        int w = 0, h = 0;
        if (auto pixels = SvgRasterCache::LoadPixels(folder, key, w, h)) return std::move(*pixels);
        SurfacePtr surface = RasteriseSvg(*drawing, key.width, key.height);
        std::vector<std::uint8_t> pixels =
            surface ? PixelsOf(surface.get(), w, h) : std::vector<std::uint8_t>{};
        // Returns before Store, so a failed rasterising never enters the cache.
        if (pixels.empty()) {
            Log::Warning("SdlImageLoader: \"" + file +
                         "\" can no longer be rasterised; it is drawn transparent.");
            return pixels;
        }
        // The result of Store is not looked at: the pixels are already here and are returned
        // either way.
        SvgRasterCache::Store(folder, key, Texture(w, h, pixels));
        return pixels;
    };
}

// Rasterises a drawing when its pixels are first asked for (without a cache to keep them in).
Texture::PixelSource RasterisedLater(std::vector<std::uint8_t> source, std::string file) {
    auto drawing = std::make_shared<const std::vector<std::uint8_t>>(std::move(source));
    return [drawing, file = std::move(file)]() -> std::vector<std::uint8_t> {
        int w = 0, h = 0;
        // 0 x 0 asks for the drawing's own size. DecodeTexture comes this way only when the
        // sidecar sets no size, so the raster is meant to match the header size the Texture was
        // given.
        SurfacePtr surface = RasteriseSvg(*drawing, 0, 0);
        std::vector<std::uint8_t> pixels =
            surface ? PixelsOf(surface.get(), w, h) : std::vector<std::uint8_t>{};
        if (pixels.empty())
            Log::Warning("SdlImageLoader: \"" + file + "\" cannot be rasterised; it is drawn transparent.");
        return pixels;
    };
}

} // namespace

// For a root element with width="512" and height="256px" this gives 512 x 256; width="50%" gives
// nothing. The root tag must both open and close within the first 4096 bytes, otherwise the
// drawing counts as having no plain size.
std::optional<std::pair<int, int>> SdlImageLoader::SvgHeaderSize(const std::vector<std::uint8_t>& bytes) {
    // The root element's width and height when both are plain pixel counts ("512" or "512px");
    // anything else (percentages, other units, a missing side) needs the drawing parsed.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                          std::min<std::size_t>(bytes.size(), 4096));
    std::size_t open = text.find("<svg");
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view tag = text.substr(open, close - open);
    auto attribute = [&](std::string_view name) -> int {
        // The name also turns up inside longer ones such as "stroke-width", so a hit counts only
        // after white space and the search goes on otherwise. Looking at at - 1 stays in range
        // because the tag begins with "<svg".
        for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
            char before = tag[at - 1];
            if (before != ' ' && before != '\t' && before != '\n' && before != '\r') continue;
            std::size_t q = at + name.size();
            // Just the form name="..." is read; single quotes or spaces around the equals sign are
            // passed over.
            if (tag.substr(q, 2) != "=\"") continue;
            std::size_t end = tag.find('"', q + 2);
            if (end == std::string_view::npos) return 0;
            std::string_view value = tag.substr(q + 2, end - q - 2);
            if (value.size() > 2 && value.substr(value.size() - 2) == "px") value.remove_suffix(2);
            // Five digits at most keep n at or below 99999, far from overflowing an int.
            if (value.empty() || value.size() > 5) return 0;
            int n = 0;
            for (char c : value) {
                // A sign, a decimal point or a unit other than px ends here, so "12.5" counts as
                // no size.
                if (c < '0' || c > '9') return 0;
                n = n * 10 + (c - '0');
            }
            return n;
        }
        return 0;
    };
    int w = attribute("width"), h = attribute("height");
    // One unusable side rejects both, since a Texture made ahead of its pixels needs its full
    // size.
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::make_pair(w, h);
}

// The surface remains the caller's to free; its pixels are copied out. Null means it had none.
std::shared_ptr<Texture> SdlImageLoader::FromSurface(SDL_Surface* surface) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = PixelsOf(surface, w, h);
    if (pixels.empty()) return nullptr;
    return std::make_shared<Texture>(w, h, std::move(pixels));
}

// Throws std::runtime_error with the reason when the bytes give no image. settings matter only to
// a drawing, where they set the size to rasterise at.
std::shared_ptr<Texture> SdlImageLoader::DecodeTexture(const std::vector<std::uint8_t>& bytes,
                                                       const std::string& file,
                                                       const std::optional<SpriteSidecar>& settings) {
    if (bytes.empty()) throw std::runtime_error("the file is empty");
    // SDL_RWFromConstMem takes its size as an int, so this check keeps the casts further on from
    // wrapping.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("the file is too large");
    if (IsSvg(bytes, file)) {
        // 0 stands for a side the sidecar leaves open: one with only a width of 256 gives w = 256,
        // h = 0.
        int w = settings && settings->width ? *settings->width : 0;
        int h = settings && settings->height ? *settings->height : 0;
        // Rasterising is most of a start's work: a drawing seen before comes from the cache, and
        // only when it is first drawn; a new one is kept there.
        std::optional<std::filesystem::path> folder = SvgRasterCache::Folder();
        // Made from the file's contents and the requested size, not from its name.
        SvgRasterCache::Key key = SvgRasterCache::KeyOf(bytes, w, h);
        if (folder)
            if (auto size = SvgRasterCache::Probe(*folder, key)) {
                // Probe supplies the size the Texture needs now, while the pixels wait for the
                // callback. CachedPixels takes its own copy of bytes, to rasterise from should the
                // cache file be gone by then.
                auto texture = std::make_shared<Texture>(size->first, size->second,
                                                         CachedPixels(*folder, key, bytes, file));
                texture->SetPath(StripExtension(file));
                return texture;
            }
        // A drawing at its own size whose header gives that size is rasterised when it is first
        // drawn: a first start rasterises what its first screen shows, not every sprite it loads.
        if (w == 0 && h == 0)
            if (auto size = SvgHeaderSize(bytes)) {
                auto texture = std::make_shared<Texture>(size->first, size->second,
                                                         folder ? CachedPixels(*folder, key, bytes, file)
                                                                : RasterisedLater(bytes, file));
                texture->SetPath(StripExtension(file));
                return texture;
            }
        // Reached by a drawing not found in the cache that has a sidecar size or no plain size in
        // its header. Failures show up here as exceptions, not later as a transparent texture.
        SurfacePtr surface = RasteriseSvg(bytes, w, h);
        if (!surface)
            throw std::runtime_error(std::string("not an image SDL_image can read: ") + IMG_GetError());
        int pw = 0, ph = 0;
        std::vector<std::uint8_t> pixels = PixelsOf(surface.get(), pw, ph);
        if (pixels.empty()) throw std::runtime_error("the image has no pixels");
        std::shared_ptr<Texture> texture;
        // Store is given a copy, and the pixels are moved only afterwards. When it succeeds the
        // texture gets them now along with a source to fetch them from again; without a cache it
        // gets the pixels alone.
        if (folder && SvgRasterCache::Store(*folder, key, Texture(pw, ph, pixels)))
            texture =
                std::make_shared<Texture>(pw, ph, CachedPixels(*folder, key, bytes, file), std::move(pixels));
        else
            texture = std::make_shared<Texture>(pw, ph, std::move(pixels));
        texture->SetPath(StripExtension(file));
        return texture;
    }
    const ImageFunctions& image = ImageLibrary::Require();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) throw std::runtime_error(std::string("the bytes cannot be read: ") + SDL_GetError());
    SurfacePtr surface(image.Load_RW(rw, 0));
    // The 0 above left the stream open, so it is closed here, before the check that may throw.
    SDL_RWclose(rw);
    if (!surface) throw std::runtime_error(std::string("not an image SDL_image can read: ") + IMG_GetError());
    auto texture = FromSurface(surface.get());
    if (!texture) throw std::runtime_error("the image has no pixels");
    texture->SetPath(StripExtension(file));
    return texture;
}

std::shared_ptr<Texture> SdlImageLoader::DecodeTexture(const std::vector<std::uint8_t>& bytes,
                                                       const std::string& file) {
    std::optional<SpriteSidecar> settings;
    // A bitmap's decoding reads no settings, so the sidecar is looked up for drawings alone.
    if (IsSvg(bytes, file)) settings = SpriteSidecar::ForImage(file);
    return DecodeTexture(bytes, file, settings);
}

std::shared_ptr<Sprite> SdlImageLoader::DecodeSprite(const std::vector<std::uint8_t>& bytes,
                                                     const std::string& file) {
    // Looked up once for two uses: the size of a drawing, and the settings applied to the finished
    // sprite, whether bitmap or drawing.
    std::optional<SpriteSidecar> settings = SpriteSidecar::ForImage(file);
    auto texture = DecodeTexture(bytes, file, settings);
    auto sprite = std::make_shared<Sprite>(std::move(texture), 100.0f);
    if (settings) settings->ApplyTo(*sprite);
    return sprite;
}

namespace {
// A static inside the function is made at first use, so it does not depend on the order in which
// globals are initialised.
SdlImageLoader::LoadedHandler& Loaded() {
    static SdlImageLoader::LoadedHandler handler;
    return handler;
}
} // namespace

// Replaces the earlier handler; there is one for the whole program. The loaders look it up at each
// load, so it may be set before or after Install, but textures loaded earlier are not reported to
// it.
void SdlImageLoader::SetLoadedHandler(LoadedHandler handler) {
    Loaded() = std::move(handler);
}

void SdlImageLoader::Install() {
    Resources::RegisterLoader<Texture>({".png", ".svg"},
                                       [](std::vector<std::uint8_t> bytes, const std::string& file) {
                                           auto texture = DecodeTexture(bytes, file);
                                           // Runs right after decoding, when a drawing's pixels
                                           // may not have been made yet.
                                           if (texture && Loaded()) Loaded()(texture);
                                           return texture;
                                       });
    Resources::RegisterLoader<Sprite>({".png", ".svg"},
                                      [](std::vector<std::uint8_t> bytes, const std::string& file) {
                                          // DecodeSprite decodes its texture directly and not
                                          // through the Texture loader, so the handler has to be
                                          // called here too and hears of the texture once.
                                          auto sprite = DecodeSprite(bytes, file);
                                          if (sprite && sprite->GetTexture() && Loaded())
                                              Loaded()(sprite->GetTexture());
                                          return sprite;
                                      });
}

} // namespace Kavro
