// Copies of uploaded textures scaled to the sizes a software renderer draws them at. SDL's
// software renderer resamples a scaled copy every time it is drawn (into a scratch surface it
// allocates for the purpose, then blended), which is most of a frame's cost when a small part
// of the screen changes over large scaled pictures: the background and panels under it are
// drawn again, clipped to the changed area, every frame. A picture drawn at the same size in two
// frames in a row gets a copy at that size, made as SDL makes its scratch surface, and is
// drawn from it one to one: the same pixels, without the resampling. A clipped draw from a copy
// is also exactly that part of the whole picture, where SDL would resample the clipped part on
// its own and could shift it by up to half a texel.
//
// Only for renderers whose textures are surfaces in memory (the software renderer): on others
// scaling costs nothing to speak of.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <SDL.h>

namespace Kavro {

class SdlScaledCopies {
public:
    explicit SdlScaledCopies(SDL_Renderer* renderer);
    ~SdlScaledCopies();
    SdlScaledCopies(const SdlScaledCopies&) = delete;
    SdlScaledCopies& operator=(const SdlScaledCopies&) = delete;

    // The copy of `src` of texture `id` (uploaded as `source`) scaled to `width` x `height`,
    // blending as the source does; null where the source is to be drawn scaled as it is (drawn
    // at that size for the first time in a row of frames, or no copy could be made). `frame`
    // counts the frames drawn.
    SDL_Texture* Find(std::uint64_t id, SDL_Texture* source, const SDL_Rect& src, int width, int height,
                      std::uint64_t frame);
    // Drops the copies of texture `id` (uploaded again, or gone).
    void Forget(std::uint64_t id);
    // Drops copies not drawn for more than `keepFrames` frames.
    void Evict(std::uint64_t frame, std::uint64_t keepFrames);
    void Clear();

    std::size_t Copies() const;
    // Pixels held by the copies.
    long long Pixels() const;

    // Sizes remembered per texture at most (an animated size would otherwise pile them up).
    static constexpr std::size_t MaxPerTexture = 12;

private:
    struct Copy {
        SDL_Rect src{};
        int width = 0, height = 0;
        SDL_Texture* texture = nullptr; // null until drawn in two frames in a row
        std::uint64_t lastDrawn = 0;
    };
    SDL_Texture* Make(SDL_Texture* source, const SDL_Rect& src, int width, int height);

    SDL_Renderer* renderer_;
    std::unordered_map<std::uint64_t, std::vector<Copy>> copies_;
};

} // namespace Kavro
