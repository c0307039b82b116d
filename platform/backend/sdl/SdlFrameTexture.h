// Keeps the window's frame in a texture between presents, for renderers whose back buffer does
// not keep its pixels (OpenGL: after a swap the back buffer's contents are undefined). The
// draw-list renderer draws into a render-target texture of the output's size, which persists,
// so a frame draws only what changed since the last one; each present then copies the texture
// to the back buffer, one to one. Where OpenGL runs in software (no GPU) every pixel drawn is
// paid in CPU time: one copy costs about as much as the clear an empty window pays, a whole
// frame of the game's sprites many times that.
//
// The texture is made on the first frame and again when the output's size changes; whatever
// lost it (a resize, the renderer's reset) draws the next frame whole.
#pragma once

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace Kavro {

class SdlDrawListRenderer;

class SdlFrameTexture {
public:
    explicit SdlFrameTexture(SDL_Renderer* renderer);
    ~SdlFrameTexture();
    SdlFrameTexture(const SdlFrameTexture&) = delete;
    SdlFrameTexture& operator=(const SdlFrameTexture&) = delete;

    // Whether the renderer can draw into textures at all.
    static bool Supported(SDL_Renderer* renderer);

    // Draws `list` with `drawer` into the kept frame (only what changed when `kept`: nothing
    // else drew over the window's frame since the last call) and copies the frame to the back
    // buffer; presenting is the caller's. Where the texture cannot be made or drawn into, the
    // list is drawn whole straight into the back buffer (one log line).
    void Draw(SdlDrawListRenderer& drawer, const DrawList& list, bool kept);
    // Lets the texture go (the renderer lost its textures); the next Draw makes it again.
    void Release();

    // Frames drawn through the texture so far, for tests and diagnostics.
    int FramesThroughTexture() const { return framesThrough_; }

private:
    // The texture at the output's size; false when there is none.
    bool Prepare(int width, int height);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    // The texture holds the frame the drawer drew last.
    bool holdsLast_ = false;
    bool failed_ = false;
    int framesThrough_ = 0;
};

} // namespace Kavro
