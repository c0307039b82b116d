// Replays a frame's draw list on an SDL_Renderer in reference pixels (1920 x 1080, scaled to the
// output and letterboxed through SDL's logical size): textured triangles, clip rectangles, text
// runs through SDL_ttf and blurs of what was drawn so far. Uploaded textures are kept per
// texture and re-uploaded when the texture's version changes (a texture that can make its
// pixels again lets them go once uploaded); rendered text runs are kept per
// (font, size, text) and tinted by each run's colour. After the renderer lost its textures
// (SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET) call ReleaseTextures and draw again.
//
// Where the output keeps its pixels from one frame to the next (the software renderer draws
// into the window's own surface), a frame can be drawn as what changed since the last one:
// the commands that differ mark their bounds (old and new) as damaged, and only the damaged
// rectangles are cleared and drawn again, with every command that reaches into them. Anything
// that would make that wrong or no cheaper (another clear colour, a blur reaching into the
// damage, damage over most of the screen) draws the whole frame.
//
// Clip rectangles, axis-aligned textured quads (the parts of a sliced panel, most sprites) and
// text runs are placed on whole output pixels here rather than by SDL's logical scaling, which
// truncates a rectangle's position and size apart from each other: at most window sizes that
// leaves a pixel's gap between neighbouring quads and a clip one or two pixels short, so a
// damaged rectangle would not be cleared to its edge. An edge at reference x is at output pixel
// round(x * scale), the same for every quad sharing it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace Kavro {

class SdlScaledCopies;

class SdlDrawListRenderer {
public:
    // A rectangle of output pixels, rows from the top (empty: none).
    struct PixelRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
        long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
        bool Touches(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool operator==(const PixelRect&) const = default;
    };

    // `outputFormat`: the SDL pixel format of what the renderer draws into, for a renderer of a
    // surface (0: the window's).
    explicit SdlDrawListRenderer(SDL_Renderer* renderer, std::uint32_t outputFormat = 0);
    ~SdlDrawListRenderer();
    SdlDrawListRenderer(const SdlDrawListRenderer&) = delete;
    SdlDrawListRenderer& operator=(const SdlDrawListRenderer&) = delete;

    // Clears the output (bars black, the reference area in the list's clear colour) and draws
    // every command in order. With `outputKept` the output still shows the frame this renderer
    // drew last (nothing else drew over it and it was not resized or lost), and only what
    // changed is drawn again. Presenting is the caller's.
    void Draw(const DrawList& list, bool outputKept = false);
    // Destroys every uploaded texture and rendered text; the next Draw uploads again.
    void ReleaseTextures();
    // Uploads a texture before anything draws it (the frame that first draws it then has no
    // upload to do) and counts it as on screen now, so it is kept while it is prepared again
    // at least every TextureKeepFrames frames.
    void Prepare(const Texture& texture) { TextureFor(texture); }

    // Texture uploads so far (first uploads and re-uploads), for tests and diagnostics.
    int Uploads() const { return uploads_; }
    std::size_t CachedTextures() const { return textures_.size(); }
    std::size_t CachedTexts() const { return texts_.size(); }
    // Textures kept scaled to the size they are drawn at (software renderers only).
    std::size_t ScaledCopies() const;
    // Commands kept drawn in the layer under what changes (software renderers only; 0: none).
    std::size_t CommandsUnderChanges() const { return under_ ? underCount_ : 0; }

    // Partial frames in a row whose changes all lie above the same commands before those
    // commands are kept drawn as one layer.
    static constexpr int FramesBeforeLayer = 4;
    // Frames drawn as their changes only, and the output pixels the last frame drew (the whole
    // output for a full frame; 0 when nothing visible changed).
    int PartialDraws() const { return partialDraws_; }
    long long LastDrawnPixels() const { return lastDrawnPixels_; }
    // The output rectangles the last frame drew: the whole output for a full frame, the damaged
    // ones for a partial frame (none when nothing visible changed).
    const std::vector<PixelRect>& LastDrawnRects() const { return lastDrawnRects_; }

    // Damage covering more than this share of the reference area draws the whole frame.
    static constexpr double FullRedrawShare = 0.6;
    // Damaged rectangles kept apart at most; more are merged into their bounds.
    static constexpr std::size_t MaxDamageRects = 12;

    // Entries off screen for this many frames are dropped (a texture nobody draws may be gone,
    // and the last screen's pictures need not stay in memory beside the next one's).
    static constexpr std::uint64_t TextureKeepFrames = 120;
    static constexpr std::uint64_t TextKeepFrames = 120;
    // Uploaded pictures this large go once frames have not drawn them for a little while (a
    // screen's background need not stay beside the next screen's; something that blinks is
    // not made again each time); they are made again if they return.
    static constexpr std::size_t LargeTextureBytes = std::size_t{1} << 20;
    static constexpr std::uint64_t LargeTextureKeepFrames = 30;

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        std::size_t bytes = 0;
    };
    struct RenderedText {
        SDL_Texture* texture = nullptr; // null: nothing to draw (blank or failed)
        int width = 0, height = 0;      // output pixels
        std::uint64_t lastUsed = 0;
    };

    // Draws the whole frame; with `capture`, keeps what the first `capture` commands drew as
    // the layer under what changes.
    void DrawAll(const DrawList& list, std::size_t capture = 0);
    // The first command that differs from the last frame drawn (the list's size when none).
    std::size_t FirstChanged(const DrawList& list) const;
    void CaptureUnder(std::size_t commands);
    void DropUnder();
    // The damaged rectangles from the last drawn frame to `list`; none when the whole frame must
    // be drawn.
    std::optional<std::vector<PixelRect>> Damage(const DrawList& list, const std::vector<PixelRect>& bounds);
    void DrawDamage(const DrawList& list, const std::vector<PixelRect>& bounds,
                    const std::vector<PixelRect>& damage);
    PixelRect BoundsOf(const DrawCommand& command);
    void DrawCommandOf(const DrawCommand& command);
    void BeginFrame();
    SDL_Texture* TextureFor(const Texture& texture);
    // Makes, side by side on a few workers, the pixels of the pictures this frame will upload
    // that still have to be read from the sprite cache or rasterised; returns once all are made.
    void MakePixelsAhead(const DrawList& list);
    // Drops the uploaded large pictures neither `list` nor the last LargeTextureKeepFrames frames drew.
    void DropLargeUnshown(const DrawList& list);
    const RenderedText* TextFor(const DrawCommand& command, int pixelSize);
    bool ApplyClip(const std::optional<RectF>& clip);
    // The clip in output pixels of the drawn area (the letterbox's origin), set as it is.
    void SetClipPixels(const std::optional<PixelRect>& clip);
    // Draws what SDL would draw as a rectangle copy on whole output pixels; false when the two
    // triangles are not one axis-aligned, evenly coloured rectangle.
    bool DrawQuadOnPixels(const DrawCommand& command, SDL_Texture* texture, const int* corners);
    void DrawTriangles(const DrawCommand& command);
    void DrawText(const DrawCommand& command);
    void DrawBlur(const DrawCommand& command);
    void Evict();
    void WarnOnce(const std::string& what);

    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, Uploaded> textures_;
    // Null unless the renderer draws in memory.
    std::unique_ptr<SdlScaledCopies> scaled_;
    // Software renderers: the drawn area as the first underCount_ commands of the last frame
    // left it, while those stay unchanged; damaged rectangles start from it rather than from
    // the clear colour and those commands. candidate_ is the first command changed in the
    // partial frames in a row counted by candidateFrames_.
    SDL_Texture* under_ = nullptr;
    std::uint32_t outputFormat_ = 0; // the layer's format: copied back, it is copied as it is
    std::size_t underCount_ = 0;
    std::size_t candidate_ = 0;
    int candidateFrames_ = 0;
    std::unordered_map<std::string, RenderedText> texts_;
    std::unordered_map<std::string, bool> warned_;
    std::uint64_t frame_ = 0;
    // The fonts' generation the rendered texts were made with (FontEngine::Generation).
    std::uint64_t fontGeneration_ = 0;
    int uploads_ = 0;
    float scale_ = 1;
    // The clip set on the renderer, in output pixels of the drawn area.
    std::optional<PixelRect> clip_;
    // Drawing limited to this rectangle (a damaged one), in output pixels of the drawn area.
    std::optional<PixelRect> region_;

    // The frame drawn last, kept to tell what changed, and its commands' bounds.
    DrawList last_;
    std::vector<PixelRect> lastBounds_;
    // The texture versions the last frame drew (a reloaded texture changes under its command).
    std::vector<std::uint64_t> lastVersions_;
    bool haveLast_ = false;
    int outputWidth_ = 0, outputHeight_ = 0;
    int partialDraws_ = 0;
    long long lastDrawnPixels_ = 0;
    std::vector<PixelRect> lastDrawnRects_;
};

} // namespace Kavro
