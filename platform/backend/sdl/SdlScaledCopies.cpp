/*
 * Remembers, per texture id, which source rectangles were drawn at which sizes and in which frame,
 * and renders a scaled texture for one of them once it is asked for again in the same or the next
 * frame. Find does the lookup and calls Make; entries leave through Forget, Evict, Clear or, when
 * a list is full, Find itself. A Copy holds a raw SDL_Texture pointer that this class owns, so
 * each removal has to destroy the texture by hand. The renderer is only borrowed, and it must
 * outlive this object because the destructor still destroys textures made with it.
 */
#include "platform/backend/sdl/SdlScaledCopies.h"

#include <algorithm>

namespace Kavro {

SdlScaledCopies::SdlScaledCopies(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlScaledCopies::~SdlScaledCopies() {
    Clear();
}

SDL_Texture* SdlScaledCopies::Find(std::uint64_t id, SDL_Texture* source, const SDL_Rect& src, int width,
                                   int height, std::uint64_t frame) {
    // Refused before copies_[id] is touched, since that lookup would insert an empty list for the
    // id.
    if (!renderer_ || !source || width <= 0 || height <= 0) return nullptr;
    std::vector<Copy>& copies = copies_[id];
    auto it = std::find_if(copies.begin(), copies.end(), [&](const Copy& c) {
        return c.width == width && c.height == height && SDL_RectEquals(&c.src, &src);
    });
    if (it == copies.end()) {
        if (copies.size() >= MaxPerTexture) {
            // The size drawn longest ago makes room.
            auto oldest = std::min_element(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
                return a.lastDrawn < b.lastDrawn;
            });
            if (oldest->texture) SDL_DestroyTexture(oldest->texture);
            copies.erase(oldest);
        }
        // A first sighting leaves only a record without a texture. Seen first in frame 7, a size
        // gets its copy in frame 8 (8 - 7 = 1); seen next in frame 10 it still gets none, but
        // frame 11 then makes it.
        copies.push_back({src, width, height, nullptr, frame});
        return nullptr;
    }
    // Drawn again in the same frame (a sliced panel's parts, blocks of one kind) or the next.
    if (!it->texture && frame - it->lastDrawn <= 1) it->texture = Make(source, src, width, height);
    // Updated even when there is no texture yet, so the next frame counts as consecutive and a
    // failed Make is tried again.
    it->lastDrawn = frame;
    return it->texture;
}

SDL_Texture* SdlScaledCopies::Make(SDL_Texture* source, const SDL_Rect& src, int width, int height) {
    Uint32 format = 0;
    if (SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
    SDL_Texture* copy = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!copy) return nullptr;
    // What SDL draws a scaled copy through: the source resampled, unblended and untinted, to a
    // surface of the drawn size. A render target keeps the renderer's own viewport, clip and
    // scale aside until the window is the target again.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    bool made = SDL_SetRenderTarget(renderer_, copy) == 0;
    if (made) {
        // With blending off, the source's pixels replace those of the new texture, alpha included,
        // so its undefined first contents need no clearing.
        SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(source, 255, 255, 255);
        SDL_SetTextureAlphaMod(source, 255);
        SDL_Rect dst{0, 0, width, height};
        made = SDL_RenderCopy(renderer_, source, &src, &dst) == 0;
        SDL_SetTextureBlendMode(source, blend);
        SDL_SetTextureColorMod(source, r, g, b);
        SDL_SetTextureAlphaMod(source, a);
        // The call stands before "&& made" so that the old target comes back even when the draw
        // failed.
        made = SDL_SetRenderTarget(renderer_, target) == 0 && made;
    }
    if (!made) {
        SDL_SetRenderTarget(renderer_, target);
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    // Only the blend mode is carried over. Colour and alpha tints are not in the pixels, so they
    // have to be set on the copy when it is drawn.
    SDL_SetTextureBlendMode(copy, blend);
    return copy;
}

void SdlScaledCopies::Forget(std::uint64_t id) {
    auto it = copies_.find(id);
    if (it == copies_.end()) return;
    for (Copy& c : it->second)
        if (c.texture) SDL_DestroyTexture(c.texture);
    copies_.erase(it);
}

void SdlScaledCopies::Evict(std::uint64_t frame, std::uint64_t keepFrames) {
    for (auto it = copies_.begin(); it != copies_.end();) {
        std::vector<Copy>& copies = it->second;
        copies.erase(std::remove_if(copies.begin(), copies.end(),
                                    [&](Copy& c) {
                                        // With frame 100 and keepFrames 60, a copy last drawn in
                                        // frame 40 stays and one from frame 39 goes. The
                                        // subtraction is unsigned: a frame number lower than
                                        // lastDrawn wraps to a huge age and drops the copy.
                                        if (frame - c.lastDrawn <= keepFrames) return false;
                                        // Destroying inside the predicate works because remove_if
                                        // applies it exactly once to each element.
                                        if (c.texture) SDL_DestroyTexture(c.texture);
                                        return true;
                                    }),
                     copies.end());
        it = copies.empty() ? copies_.erase(it) : std::next(it);
    }
}

void SdlScaledCopies::Clear() {
    for (auto& [id, copies] : copies_)
        for (Copy& c : copies)
            if (c.texture) SDL_DestroyTexture(c.texture);
    copies_.clear();
}

std::size_t SdlScaledCopies::Copies() const {
    std::size_t n = 0;
    for (const auto& [id, copies] : copies_)
        for (const Copy& c : copies)
            n += c.texture != nullptr;
    return n;
}

// Counts drawn sizes, not bytes, and skips entries still waiting for a texture.
long long SdlScaledCopies::Pixels() const {
    long long n = 0;
    for (const auto& [id, copies] : copies_)
        for (const Copy& c : copies)
            if (c.texture) n += static_cast<long long>(c.width) * c.height;
    return n;
}

} // namespace Kavro
