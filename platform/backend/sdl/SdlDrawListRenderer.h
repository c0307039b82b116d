// Replays a frame's draw list on an SDL_Renderer in reference pixels (1920 x 1080, scaled to the
// output and letterboxed through SDL's logical size): textured triangles, clip rectangles, text
// runs through SDL_ttf and blurs of what was drawn so far. Uploaded textures are kept per
// texture and re-uploaded when the texture's version changes; rendered text runs are kept per
// (font, size, text) and tinted by each run's colour. After the renderer lost its textures
// (SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) call ReleaseTextures and draw again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace Kavro {

class SdlDrawListRenderer {
public:
    explicit SdlDrawListRenderer(SDL_Renderer* renderer);
    ~SdlDrawListRenderer();
    SdlDrawListRenderer(const SdlDrawListRenderer&) = delete;
    SdlDrawListRenderer& operator=(const SdlDrawListRenderer&) = delete;

    // Clears the output (bars black, the reference area in the list's clear colour) and draws
    // every command in order. Presenting is the caller's.
    void Draw(const DrawList& list);
    // Destroys every uploaded texture and rendered text; the next Draw uploads again.
    void ReleaseTextures();

    // Texture uploads so far (first uploads and re-uploads), for tests and diagnostics.
    int Uploads() const { return uploads_; }
    std::size_t CachedTextures() const { return textures_.size(); }
    std::size_t CachedTexts() const { return texts_.size(); }

    // Drawn entries unused for this many frames are dropped (a texture nobody draws may be gone).
    static constexpr std::uint64_t TextureKeepFrames = 600;
    static constexpr std::uint64_t TextKeepFrames = 120;

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
    };
    struct RenderedText {
        SDL_Texture* texture = nullptr; // null: nothing to draw (blank or failed)
        int width = 0, height = 0;      // output pixels
        std::uint64_t lastUsed = 0;
    };

    SDL_Texture* TextureFor(const Texture& texture);
    const RenderedText* TextFor(const DrawCommand& command, int pixelSize);
    bool ApplyClip(const std::optional<RectF>& clip);
    void DrawTriangles(const DrawCommand& command);
    void DrawText(const DrawCommand& command);
    void DrawBlur(const DrawCommand& command);
    void Evict();
    void WarnOnce(const std::string& what);

    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, Uploaded> textures_;
    std::unordered_map<std::string, RenderedText> texts_;
    std::unordered_map<std::string, bool> warned_;
    std::uint64_t frame_ = 0;
    int uploads_ = 0;
    float scale_ = 1;
    std::optional<RectF> clip_;
};

} // namespace Kavro
