#include "platform/backend/sdl/SdlDrawListRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/backend/sdl/BoxBlur.h"
#include "platform/backend/sdl/Letterbox.h"
#include "platform/backend/sdl/SdlScaledCopies.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/core/Log.h"
#include "platform/render/FontEngine.h"

namespace Kavro {

namespace {

// Rounds to the nearest step and then limits the result, so colours outside 0..1 saturate instead
// of wrapping: 0.5 gives 128 and 1.2 gives 306, cut to 255.
Uint8 ToByte(float f) {
    return static_cast<Uint8>(std::clamp(std::lround(f * 255.0f), 0L, 255L));
}

SDL_Color ToSdl(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// A reference-pixel rectangle as the whole pixels it touches.
SDL_Rect Outer(float x, float y, float w, float h) {
    // Start rounded down, end rounded up: x 10.2 with width 5.5 ends at 15.7 and gives 10..16, a
    // width of 6. The size is taken from the rounded ends, since rounding the width by itself
    // could miss the last pixel. A negative size becomes 0.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    int x1 = static_cast<int>(std::ceil(x + w)), y1 = static_cast<int>(std::ceil(y + h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

SdlDrawListRenderer::SdlDrawListRenderer(SDL_Renderer* renderer, std::uint32_t outputFormat)
    : renderer_(renderer), outputFormat_(outputFormat) {
    if (SDL_Window* window = renderer_ && !outputFormat_ ? SDL_RenderGetWindow(renderer_) : nullptr)
        outputFormat_ = SDL_GetWindowPixelFormat(window);
    // A format of four bytes a pixel keeps every channel; any other is read back as ARGB8888.
    if (SDL_BYTESPERPIXEL(outputFormat_) != 4 || SDL_ISPIXELFORMAT_FOURCC(outputFormat_))
        outputFormat_ = SDL_PIXELFORMAT_ARGB8888;
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
        (info.flags & SDL_RENDERER_TARGETTEXTURE))
        scaled_ = std::make_unique<SdlScaledCopies>(renderer_);
}

std::size_t SdlDrawListRenderer::ScaledCopies() const {
    return scaled_ ? scaled_->Copies() : 0;
}

// Has to run while the SDL renderer still exists, because destroying the renderer frees its
// textures too.
SdlDrawListRenderer::~SdlDrawListRenderer() {
    ReleaseTextures();
}

void SdlDrawListRenderer::ReleaseTextures() {
    DropUnder();
    if (scaled_) scaled_->Clear();
    for (auto& [id, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    textures_.clear();
    for (auto& [key, e] : texts_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    texts_.clear();
}

// The message itself is the key, so the same trouble in every frame is logged once, while another
// size, node or SDL error text gets its own line.
void SdlDrawListRenderer::WarnOnce(const std::string& what) {
    if (warned_.emplace(what, true).second) Log::Warning("SdlDrawListRenderer: " + what);
}

// Brings the renderer to a known state, since other code may have changed it between frames. The
// clip is removed in SDL and in clip_ together; otherwise ApplyClip could take a clip for already
// set and skip it.
void SdlDrawListRenderer::BeginFrame() {
    ++frame_;
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    SDL_RenderSetClipRect(renderer_, nullptr);
    clip_.reset();
    region_.reset();
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    // Output pixels per reference pixel, as SDL itself uses them. The fallback to 1 protects the
    // divisions by scale_ in the text code.
    scale_ = sx > 0 ? sx : 1;
}

void SdlDrawListRenderer::Draw(const DrawList& list, bool outputKept) {
    if (!renderer_) return;
    DropLargeUnshown(list);
    MakePixelsAhead(list);
    BeginFrame();
    // The fonts changed under their names (a whole font took a partial cut's place): every text
    // is made again and the whole frame drawn, as an unchanged command may look different now.
    if (fontGeneration_ != FontEngine::Generation()) {
        fontGeneration_ = FontEngine::Generation();
        for (auto& [key, e] : texts_)
            if (e.texture) SDL_DestroyTexture(e.texture);
        texts_.clear();
        haveLast_ = false;
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    bool sameOutput = ow == outputWidth_ && oh == outputHeight_;
    outputWidth_ = ow;
    outputHeight_ = oh;

    std::vector<PixelRect> bounds;
    bounds.reserve(list.commands.size());
    for (const DrawCommand& c : list.commands)
        bounds.push_back(BoundsOf(c));
    // The layer under the changes holds while what it was drawn from stays.
    const bool comparable = haveLast_ && sameOutput && list.clearColor == last_.clearColor;
    const std::size_t first = comparable ? FirstChanged(list) : 0;
    if (under_ && first < underCount_) DropUnder();
    std::optional<std::vector<PixelRect>> damage;
    if (outputKept && comparable) damage = Damage(list, bounds);
    // Changes that keep coming above the same commands: those are drawn once more, whole, and
    // kept as a layer.
    std::size_t capture = 0;
    if (damage && scaled_ && !under_ && first < list.commands.size()) {
        if (first >= candidate_ && candidateFrames_ > 0) {
            ++candidateFrames_;
        } else {
            candidate_ = first;
            candidateFrames_ = 1;
        }
        if (candidate_ > 0 && candidateFrames_ >= FramesBeforeLayer) capture = candidate_;
    } else if (!damage) {
        candidateFrames_ = 0;
    }
    if (damage && !capture) {
        DrawDamage(list, bounds, *damage);
        ++partialDraws_;
    } else {
        DrawAll(list, capture);
        lastDrawnPixels_ = static_cast<long long>(ow) * oh;
        lastDrawnRects_.assign(1, PixelRect{0, 0, ow, oh});
    }

    // Whatever is on screen stays uploaded, also where a partial frame did not draw it again.
    for (const DrawCommand& c : list.commands)
        if (c.texture)
            if (auto it = textures_.find(c.texture->Id()); it != textures_.end())
                it->second.lastUsed = frame_;
    last_ = list;
    lastBounds_ = std::move(bounds);
    lastVersions_.clear();
    for (const DrawCommand& c : list.commands)
        lastVersions_.push_back(c.texture ? c.texture->Version() : 0);
    haveLast_ = true;
    SDL_RenderSetClipRect(renderer_, nullptr);
    clip_.reset();
    region_.reset();
    if (frame_ % 30 == 0) Evict();
}

std::size_t SdlDrawListRenderer::FirstChanged(const DrawList& list) const {
    const auto& was = last_.commands;
    const auto& is = list.commands;
    std::size_t i = 0;
    for (; i < was.size() && i < is.size(); ++i) {
        std::uint64_t version = is[i].texture ? is[i].texture->Version() : 0;
        if (lastVersions_[i] != version || !was[i].SameAs(is[i])) break;
    }
    return i == was.size() && i == is.size() ? is.size() : i;
}

void SdlDrawListRenderer::CaptureUnder(std::size_t commands) {
    DropUnder();
    Letterbox box = Letterbox::For(outputWidth_, outputHeight_);
    if (box.width <= 0 || box.height <= 0) return;
    // Read back as it is, in the output's own format: copied back, it is copied as it is.
    under_ = SDL_CreateTexture(renderer_, outputFormat_, SDL_TEXTUREACCESS_STREAMING, box.width, box.height);
    if (!under_) return;
    void* pixels = nullptr;
    int pitch = 0;
    SDL_Rect area{box.x, box.y, box.width, box.height};
    bool read = SDL_LockTexture(under_, nullptr, &pixels, &pitch) == 0 &&
                SDL_RenderReadPixels(renderer_, &area, outputFormat_, pixels, pitch) == 0;
    if (pixels) SDL_UnlockTexture(under_);
    if (!read) {
        DropUnder();
        return;
    }
    SDL_SetTextureBlendMode(under_, SDL_BLENDMODE_NONE);
    underCount_ = commands;
}

void SdlDrawListRenderer::DropUnder() {
    if (under_) SDL_DestroyTexture(under_);
    under_ = nullptr;
    underCount_ = 0;
    candidateFrames_ = 0;
}

void SdlDrawListRenderer::DrawAll(const DrawList& list, std::size_t capture) {
    // The whole output black (the bars), then the reference area in the clear colour.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Color clear = ToSdl(list.clearColor);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
    // A little larger than the reference area: the viewport clips it, and no edge column is lost
    // to rounding at odd scales.
    SDL_FRect all{-2, -2, kReferenceWidth + 4, kReferenceHeight + 4};
    SDL_RenderFillRectF(renderer_, &all);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (std::size_t i = 0; i < list.commands.size(); ++i) {
        if (capture > 0 && i == capture) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            clip_.reset();
            CaptureUnder(capture);
        }
        DrawCommandOf(list.commands[i]);
    }
}

// A command whose clip leaves nothing visible is skipped before its texture is looked up.
void SdlDrawListRenderer::DrawCommandOf(const DrawCommand& c) {
    if (!ApplyClip(c.clip)) return;
    switch (c.kind) {
    case DrawCommand::Kind::Triangles:
        DrawTriangles(c);
        break;
    case DrawCommand::Kind::Text:
        DrawText(c);
        break;
    case DrawCommand::Kind::Blur:
        DrawBlur(c);
        break;
    }
}

// Gives the output pixels a command may touch, or an empty rectangle if it draws nothing. The
// result must not be too small, because Damage repaints only what lies inside it. At an output of
// 960 x 540 the scale is 0.5, so x from 301 to 600 becomes 150.5 to 300 and, rounded outwards and
// padded, 148 to 302.
SdlDrawListRenderer::PixelRect SdlDrawListRenderer::BoundsOf(const DrawCommand& c) {
    Letterbox box = Letterbox::For(outputWidth_, outputHeight_);
    if (box.scale <= 0) return {};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    switch (c.kind) {
    case DrawCommand::Kind::Triangles:
        if (c.vertices.empty()) return {};
        x0 = x1 = c.vertices[0].position.x;
        y0 = y1 = c.vertices[0].position.y;
        for (const DrawVertex& v : c.vertices) {
            x0 = std::min(x0, v.position.x);
            x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y);
            y1 = std::max(y1, v.position.y);
        }
        break;
    case DrawCommand::Kind::Text: {
        if (c.text.empty() || c.fontSize <= 0 || !SdlServices::Fonts()) return {};
        // Pixel size, position and extent repeat the sums in DrawText; a change to one has to be
        // made in the other, or the bounds no longer match the glyphs.
        int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.fontSize) * scale_)));
        // The text is rendered here if it is new, since its size is known only then. The lookup
        // also marks it as used, so a text that a partial frame leaves alone does not age out.
        const RenderedText* text = TextFor(c, pixelSize);
        if (!text || !text->texture) return {};
        x0 = std::round(c.position.x * scale_) / scale_;
        y0 = std::round(c.position.y * scale_) / scale_;
        x1 = x0 + static_cast<float>(text->width) / scale_;
        y1 = y0 + static_cast<float>(text->height) / scale_;
        break;
    }
    case DrawCommand::Kind::Blur:
        x0 = c.area.x;
        y0 = c.area.y;
        x1 = c.area.x + c.area.width;
        y1 = c.area.y + c.area.height;
        break;
    }
    if (c.clip) {
        x0 = std::max(x0, c.clip->x);
        y0 = std::max(y0, c.clip->y);
        x1 = std::min(x1, c.clip->x + c.clip->width);
        y1 = std::min(y1, c.clip->y + c.clip->height);
    }
    // Written as negated comparisons so that a NaN coordinate also counts as empty.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    Vector2 a = box.ReferenceToPixel({x0, y0}), b = box.ReferenceToPixel({x1, y1});
    // Two pixels more on every side: filtering and snapping reach a little past the vertices.
    constexpr int kPad = 2;
    PixelRect r{static_cast<int>(std::floor(a.x)) - kPad, static_cast<int>(std::floor(a.y)) - kPad,
                static_cast<int>(std::ceil(b.x)) + kPad, static_cast<int>(std::ceil(b.y)) + kPad};
    // Nothing is drawn in the bars, so the padding is cut off at the edge of the reference area.
    r.x0 = std::max(r.x0, box.x);
    r.y0 = std::max(r.y0, box.y);
    r.x1 = std::min(r.x1, box.x + box.width);
    r.y1 = std::min(r.y1, box.y + box.height);
    return r.Empty() ? PixelRect{} : r;
}

std::optional<std::vector<SdlDrawListRenderer::PixelRect>>
SdlDrawListRenderer::Damage(const DrawList& list, const std::vector<PixelRect>& bounds) {
    if (!(list.clearColor == last_.clearColor)) return std::nullopt;
    std::vector<PixelRect> rects;
    auto mark = [&](const PixelRect& r) {
        if (!r.Empty()) rects.push_back(r);
    };
    const auto& was = last_.commands;
    const auto& is = list.commands;
    auto same = [&](std::size_t i, std::size_t j) {
        std::uint64_t version = is[j].texture ? is[j].texture->Version() : 0;
        return lastVersions_[i] == version && was[i].SameAs(is[j]);
    };
    if (was.size() == is.size()) {
        for (std::size_t i = 0; i < is.size(); ++i)
            if (!same(i, i)) {
                mark(lastBounds_[i]);
                mark(bounds[i]);
            }
    } else {
        // Commands came or went: what lies between the common head and the common tail changed.
        std::size_t head = 0, tail = 0;
        while (head < was.size() && head < is.size() && same(head, head))
            ++head;
        while (tail < was.size() - head && tail < is.size() - head &&
               same(was.size() - 1 - tail, is.size() - 1 - tail))
            ++tail;
        for (std::size_t i = head; i < was.size() - tail; ++i)
            mark(lastBounds_[i]);
        for (std::size_t j = head; j < is.size() - tail; ++j)
            mark(bounds[j]);
    }

    // Overlapping rectangles become one where their bounds cover no more than the two do
    // apart (each rectangle is drawn whole, so an overlap left is drawn twice, which costs less
    // than the corners of an L-shaped group's bounds); too many become their bounds.
    auto unite = [](const PixelRect& a, const PixelRect& b) {
        return PixelRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                         std::max(a.y1, b.y1)};
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].Touches(rects[j]) &&
                    unite(rects[i], rects[j]).Area() <= rects[i].Area() + rects[j].Area()) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    if (rects.size() > MaxDamageRects) {
        PixelRect all = rects.front();
        for (const PixelRect& r : rects)
            all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1),
                   std::max(all.y1, r.y1)};
        rects = {all};
    }
    long long damaged = 0;
    for (const PixelRect& r : rects)
        damaged += r.Area();
    Letterbox box = Letterbox::For(outputWidth_, outputHeight_);
    if (static_cast<double>(damaged) > FullRedrawShare * box.width * box.height) return std::nullopt;
    // A blur reads what lies under it, which a partial frame may not have drawn.
    for (std::size_t j = 0; j < is.size(); ++j)
        if (is[j].kind == DrawCommand::Kind::Blur)
            for (const PixelRect& r : rects)
                if (bounds[j].Touches(r)) return std::nullopt;
    return rects;
}

void SdlDrawListRenderer::DrawDamage(const DrawList& list, const std::vector<PixelRect>& bounds,
                                     const std::vector<PixelRect>& damage) {
    Letterbox box = Letterbox::For(outputWidth_, outputHeight_);
    SDL_Color clear = ToSdl(list.clearColor);
    lastDrawnPixels_ = 0;
    lastDrawnRects_ = damage;
    // Commands whose filtered or rounded edges reach into the damage are drawn too.
    const int reach = static_cast<int>(std::ceil(box.scale)) + 1;
    for (const PixelRect& r : damage) {
        lastDrawnPixels_ += r.Area();
        // Exactly the damaged pixels are cleared and drawn again: every clip below is cut to them.
        region_ = PixelRect{r.x0 - box.x, r.y0 - box.y, r.x1 - box.x, r.y1 - box.y};
        SetClipPixels(region_);
        std::size_t from = 0;
        if (under_) {
            // What the unchanged commands under the changes drew, copied back.
            SDL_Rect part{region_->x0, region_->y0, region_->x1 - region_->x0, region_->y1 - region_->y0};
            float sx = 1, sy = 1;
            SDL_RenderGetScale(renderer_, &sx, &sy);
            SDL_RenderSetScale(renderer_, 1, 1);
            SDL_RenderCopy(renderer_, under_, &part, &part);
            SDL_RenderSetScale(renderer_, sx, sy);
            from = underCount_;
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
            SDL_FRect all{-2, -2, kReferenceWidth + 4, kReferenceHeight + 4};
            SDL_RenderFillRectF(renderer_, &all);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
        PixelRect near{r.x0 - reach, r.y0 - reach, r.x1 + reach, r.y1 + reach};
        for (std::size_t i = from; i < list.commands.size(); ++i)
            if (bounds[i].Touches(near)) DrawCommandOf(list.commands[i]);
    }
    region_.reset();
}

bool SdlDrawListRenderer::ApplyClip(const std::optional<RectF>& requested) {
    // The whole output pixels the requested clip touches, cut down to the damaged rectangle.
    std::optional<PixelRect> clip;
    if (requested)
        clip = PixelRect{static_cast<int>(std::floor(requested->x * scale_)),
                         static_cast<int>(std::floor(requested->y * scale_)),
                         static_cast<int>(std::ceil((requested->x + requested->width) * scale_)),
                         static_cast<int>(std::ceil((requested->y + requested->height) * scale_))};
    if (region_) {
        if (!clip) {
            clip = region_;
        } else {
            clip = PixelRect{std::max(clip->x0, region_->x0), std::max(clip->y0, region_->y0),
                             std::min(clip->x1, region_->x1), std::min(clip->y1, region_->y1)};
        }
    }
    if (clip != clip_) SetClipPixels(clip);
    return !clip || !clip->Empty();
}

void SdlDrawListRenderer::SetClipPixels(const std::optional<PixelRect>& clip) {
    clip_ = clip;
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // SDL scales a clip by the current scale when it is set: at scale 1 it is taken as it is.
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_Rect r{clip->x0, clip->y0, std::max(0, clip->x1 - clip->x0), std::max(0, clip->y1 - clip->y0)};
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_RenderSetScale(renderer_, sx, sy);
}

void SdlDrawListRenderer::DropLargeUnshown(const DrawList& list) {
    std::vector<std::uint64_t> large;
    for (const auto& [id, e] : textures_)
        if (e.bytes >= LargeTextureBytes && frame_ - e.lastUsed >= LargeTextureKeepFrames)
            large.push_back(id);
    if (large.empty()) return;
    for (const DrawCommand& c : list.commands)
        if (c.texture) std::erase(large, c.texture->Id());
    for (std::uint64_t id : large) {
        auto it = textures_.find(id);
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
    }
}

void SdlDrawListRenderer::MakePixelsAhead(const DrawList& list) {
    // A first start rasterises every drawing of its first screen here, a later one reads them
    // from the cache. Workers only make pixels (Texture::Pixels is thread-safe); this thread
    // waits for all of them before it uploads or releases any, so no pixels change hands while
    // a worker holds them.
    constexpr std::size_t kMaxWorkers = 4;
    std::vector<const Texture*> pending;
    for (const DrawCommand& c : list.commands) {
        const Texture* t = c.texture.get();
        if (!t || !t->CanRemake() || t->HasPixels()) continue;
        if (auto it = textures_.find(t->Id());
            it != textures_.end() && it->second.texture && it->second.version == t->Version())
            continue;
        if (std::find(pending.begin(), pending.end(), t) == pending.end()) pending.push_back(t);
    }
    if (pending.size() < 2) return;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < pending.size(); i = next++) {
            try {
                pending[i]->Pixels();
            } catch (...) {
                // Left unmade: the upload asks again and meets the failure where it always has.
            }
        }
    };
    std::vector<std::thread> workers;
    try {
        for (std::size_t k = 1; k < std::min(pending.size(), kMaxWorkers); ++k)
            workers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones started and this one share the work.
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
}

SDL_Texture* SdlDrawListRenderer::TextureFor(const Texture& t) {
    auto it = textures_.find(t.Id());
    if (it != textures_.end() && it->second.texture && it->second.version == t.Version()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    // Copies scaled from the picture uploaded before are of the old picture.
    if (scaled_) scaled_->Forget(t.Id());
    if (t.Width() <= 0 || t.Height() <= 0 ||
        t.Pixels().size() < static_cast<std::size_t>(t.Width()) * t.Height() * 4) {
        if (it != textures_.end()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            textures_.erase(it);
        }
        return nullptr;
    }
    Uploaded& e = textures_[t.Id()];
    int w = 0, h = 0;
    if (e.texture &&
        (SDL_QueryTexture(e.texture, nullptr, nullptr, &w, &h) != 0 || w != t.Width() || h != t.Height())) {
        SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
    }
    if (!e.texture) {
        e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.Width(),
                                      t.Height());
        if (!e.texture) {
            WarnOnce("cannot make a " + std::to_string(t.Width()) + " x " + std::to_string(t.Height()) +
                     " texture: " + SDL_GetError());
            textures_.erase(t.Id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    SDL_UpdateTexture(e.texture, nullptr, t.Pixels().data(), t.Width() * 4);
    // The renderer keeps its own copy; pixels that can be made again need no second one.
    t.ReleasePixels();
    e.version = t.Version();
    e.lastUsed = frame_;
    e.bytes = static_cast<std::size_t>(t.Width()) * t.Height() * 4;
    ++uploads_;
    return e.texture;
}

void SdlDrawListRenderer::DrawTriangles(const DrawCommand& c) {
    const int n = static_cast<int>(c.vertices.size());
    if (n == 0) return;
    if (c.indices.empty() ? n % 3 != 0 : c.indices.size() % 3 != 0) {
        WarnOnce("a triangle list of node \"" + c.NodeName() +
                 "\" has an incomplete triangle; it is not drawn");
        return;
    }
    for (int i : c.indices)
        if (i < 0 || i >= n) {
            WarnOnce("a triangle list of node \"" + c.NodeName() +
                     "\" names a vertex it does not have; it is not drawn");
            return;
        }
    SDL_Texture* texture = nullptr;
    if (c.texture) {
        texture = TextureFor(*c.texture);
        if (!texture) return;
    }
    // Axis-aligned rectangles (pairs of triangles) are copied onto whole output pixels; what is
    // left goes to SDL's triangle drawing, with positions snapped to whole output pixels too:
    // its rasteriser is not watertight at fractional coordinates.
    const std::size_t triangles = (c.indices.empty() ? static_cast<std::size_t>(n) : c.indices.size()) / 3;
    auto corner = [&](std::size_t k) { return c.indices.empty() ? static_cast<int>(k) : c.indices[k]; };
    std::vector<int> rest;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (t + 1 < triangles) {
            const int pair[6] = {corner(3 * t),     corner(3 * t + 1), corner(3 * t + 2),
                                 corner(3 * t + 3), corner(3 * t + 4), corner(3 * t + 5)};
            if (DrawQuadOnPixels(c, texture, pair)) {
                ++t;
                continue;
            }
        }
        for (std::size_t k = 3 * t; k < 3 * t + 3; ++k)
            rest.push_back(corner(k));
    }
    if (rest.empty()) return;
    auto snap = [this](float value) { return scale_ > 0 ? std::round(value * scale_) / scale_ : value; };
    std::vector<SDL_Vertex> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const DrawVertex& d = c.vertices[static_cast<std::size_t>(i)];
        v[static_cast<std::size_t>(i)] = {
            {snap(d.position.x), snap(d.position.y)}, ToSdl(d.color), {d.uv.x, d.uv.y}};
    }
    SDL_RenderGeometry(renderer_, texture, v.data(), n, rest.data(), static_cast<int>(rest.size()));
}

bool SdlDrawListRenderer::DrawQuadOnPixels(const DrawCommand& c, SDL_Texture* texture, const int* k) {
    // Two triangles sharing two corners: four corners in all.
    int corners[4], count = 0;
    for (int i = 0; i < 6; ++i) {
        bool seen = false;
        for (int j = 0; j < count; ++j)
            seen = seen || corners[j] == k[i];
        if (seen) continue;
        if (count == 4) return false;
        corners[count++] = k[i];
    }
    if (count != 4) return false;
    const DrawVertex* v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = &c.vertices[static_cast<std::size_t>(corners[i])];
    float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
    for (const DrawVertex* d : v) {
        x0 = std::min(x0, d->position.x);
        x1 = std::max(x1, d->position.x);
        y0 = std::min(y0, d->position.y);
        y1 = std::max(y1, d->position.y);
        if (!(d->color == v[0]->color)) return false;
    }
    // Every corner on a corner of the bounds, each corner once, and the texture coordinates
    // following the positions (u with x, v with y), so the copy is the same picture.
    Vector2 uvAt[2][2];
    bool have[2][2] = {};
    for (const DrawVertex* d : v) {
        bool right = d->position.x == x1, bottom = d->position.y == y1;
        if ((!right && d->position.x != x0) || (!bottom && d->position.y != y0)) return false;
        if (have[right][bottom]) return false;
        have[right][bottom] = true;
        uvAt[right][bottom] = d->uv;
    }
    if (uvAt[0][0].x != uvAt[0][1].x || uvAt[1][0].x != uvAt[1][1].x || uvAt[0][0].y != uvAt[1][0].y ||
        uvAt[0][1].y != uvAt[1][1].y)
        return false;
    SDL_Rect dst{static_cast<int>(std::lround(x0 * scale_)), static_cast<int>(std::lround(y0 * scale_)), 0,
                 0};
    dst.w = static_cast<int>(std::lround(x1 * scale_)) - dst.x;
    dst.h = static_cast<int>(std::lround(y1 * scale_)) - dst.y;
    if (dst.w <= 0 || dst.h <= 0) return true; // covers no pixel centre: nothing to draw
    SDL_Color tint = ToSdl(v[0]->color);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderSetScale(renderer_, 1, 1);
    if (!texture) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, tint.a);
        SDL_RenderFillRect(renderer_, &dst);
    } else {
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // The source in whole texels, the nearest to the texture coordinates (the sliced parts'
        // insets fall on whole texels of their sprite).
        auto texel = [](float uv, int size) {
            return static_cast<int>(std::lround(uv * static_cast<float>(size)));
        };
        int u0 = texel(uvAt[0][0].x, tw), u1 = texel(uvAt[1][0].x, tw);
        int w0 = texel(uvAt[0][0].y, th), w1 = texel(uvAt[0][1].y, th);
        int flip = SDL_FLIP_NONE;
        if (u1 < u0) {
            std::swap(u0, u1);
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (w1 < w0) {
            std::swap(w0, w1);
            flip |= SDL_FLIP_VERTICAL;
        }
        SDL_Rect src{u0, w0, u1 - u0, w1 - w0};
        // Drawn again and again at one size (the picture under a changing part of the screen):
        // from a copy at that size, one to one.
        SDL_Texture* scaled =
            scaled_ && flip == SDL_FLIP_NONE && (src.w != dst.w || src.h != dst.h) && src.w > 0 && src.h > 0
                ? scaled_->Find(c.texture->Id(), texture, src, dst.w, dst.h, frame_)
                : nullptr;
        if (scaled) {
            src = {0, 0, dst.w, dst.h};
            texture = scaled;
        }
        if (src.w > 0 && src.h > 0) {
            SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(texture, tint.a);
            if (flip == SDL_FLIP_NONE)
                SDL_RenderCopy(renderer_, texture, &src, &dst);
            else
                SDL_RenderCopyEx(renderer_, texture, &src, &dst, 0, nullptr,
                                 static_cast<SDL_RendererFlip>(flip));
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        }
    }
    SDL_RenderSetScale(renderer_, sx, sy);
    return true;
}

const SdlDrawListRenderer::RenderedText* SdlDrawListRenderer::TextFor(const DrawCommand& c, int pixelSize) {
    std::string key = c.font;
    key += '\x1f';
    key += std::to_string(pixelSize);
    key += '\x1f';
    key += c.text;
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    RenderedText& e = texts_[key];
    e.lastUsed = frame_;
    SdlTtfFontEngine* fonts = SdlServices::Fonts();
    TTF_Font* font = fonts ? fonts->Open(c.font, pixelSize) : nullptr;
    if (!font) return &e;
    // A partial cut of the font lacks some of its characters: the text waits for the whole font
    // (then the fonts' generation changes) rather than show missing glyphs.
    if (!fonts->Covers(c.font, pixelSize, c.text)) return &e;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, c.text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return &e; // blank text has no width
    e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    e.width = surface->w;
    e.height = surface->h;
    SDL_FreeSurface(surface);
    if (!e.texture) {
        WarnOnce(std::string("cannot make a texture for a text run: ") + SDL_GetError());
        return &e;
    }
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    return &e;
}

void SdlDrawListRenderer::DrawText(const DrawCommand& c) {
    if (c.text.empty() || c.fontSize <= 0) return;
    if (!SdlServices::Fonts()) {
        WarnOnce("no SDL_ttf font engine is installed, so texts are not drawn");
        return;
    }
    // Rendered at the output's size so glyphs stay sharp at every window size.
    int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.fontSize) * scale_)));
    const RenderedText* text = TextFor(c, pixelSize);
    if (!text || !text->texture) return;
    SDL_Color tint = ToSdl(c.color);
    SDL_SetTextureColorMod(text->texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(text->texture, tint.a);
    // On whole output pixels at their own size, so the glyphs are copied rather than resampled.
    SDL_Rect dst{static_cast<int>(std::lround(c.position.x * scale_)),
                 static_cast<int>(std::lround(c.position.y * scale_)), text->width, text->height};
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_RenderCopy(renderer_, text->texture, nullptr, &dst);
    SDL_RenderSetScale(renderer_, sx, sy);
}

void SdlDrawListRenderer::DrawBlur(const DrawCommand& c) {
    if (!(c.radius > 0) || !(c.area.width > 0) || !(c.area.height > 0)) return;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
    Letterbox box = Letterbox::For(ow, oh);
    if (box.scale <= 0) return;

    // The area in output pixels, inside the drawn reference area and the clip.
    auto toPixels = [&](const RectF& r) {
        Vector2 a = box.ReferenceToPixel({r.x, r.y});
        return Outer(a.x, a.y, r.width * box.scale, r.height * box.scale);
    };
    SDL_Rect area = toPixels(c.area);
    SDL_Rect drawn{box.x, box.y, box.width, box.height};
    SDL_Rect rect;
    if (!SDL_IntersectRect(&area, &drawn, &rect)) return;
    if (c.clip) {
        SDL_Rect clip = toPixels(*c.clip);
        if (!SDL_IntersectRect(&rect, &clip, &rect)) return;
    }
    if (clip_) {
        // Within the clip in force.
        SDL_Rect limit{box.x + clip_->x0, box.y + clip_->y0, clip_->x1 - clip_->x0, clip_->y1 - clip_->y0};
        if (!SDL_IntersectRect(&rect, &limit, &rect)) return;
    }

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rect.w) * rect.h * 4);
    if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_RGBA32, pixels.data(), rect.w * 4) != 0) {
        WarnOnce(std::string("cannot read back pixels to blur: ") + SDL_GetError());
        return;
    }
    BoxBlur::Apply(pixels, rect.w, rect.h, c.radius * box.scale);

    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, rect.w, rect.h);
    if (!t) {
        WarnOnce(std::string("cannot make a texture to blur into: ") + SDL_GetError());
        return;
    }
    SDL_UpdateTexture(t, nullptr, pixels.data(), rect.w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    // Drawn back in output pixels, one to one, then the reference space comes back.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, t, nullptr, &rect);
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    SetClipPixels(clip_);
    SDL_DestroyTexture(t);
}

void SdlDrawListRenderer::Evict() {
    if (scaled_) scaled_->Evict(frame_, TextureKeepFrames);
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.lastUsed > TextureKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            if (scaled_) scaled_->Forget(it->first);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.lastUsed > TextKeepFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Kavro
