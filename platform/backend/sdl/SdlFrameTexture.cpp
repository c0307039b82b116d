/*
 * Draws a frame into a render-target texture and copies that to the window's back buffer. Draw
 * reads the output size, lets Prepare reuse or remake the texture, and only then points the
 * renderer at it. holdsLast_ guards partial drawing: a remade or released texture clears it. After
 * a failure failed_ keeps Draw on the direct path until Release.
 */
#include "platform/backend/sdl/SdlFrameTexture.h"

#include <SDL.h>

#include <string>

#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/core/Log.h"

namespace Kavro {

SdlFrameTexture::SdlFrameTexture(SDL_Renderer* renderer) : renderer_(renderer) {}

// Must run before the renderer is destroyed, because SDL_DestroyRenderer frees the renderer's
// textures itself.
SdlFrameTexture::~SdlFrameTexture() {
    Release();
}

bool SdlFrameTexture::Supported(SDL_Renderer* renderer) {
    return renderer && SDL_RenderTargetSupported(renderer) == SDL_TRUE;
}

void SdlFrameTexture::Release() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    width_ = height_ = 0;
    holdsLast_ = false;
    failed_ = false;
}

bool SdlFrameTexture::Prepare(int width, int height) {
    if (texture_ && width == width_ && height == height_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    holdsLast_ = false;
    width_ = width;
    height_ = height;
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!texture_) return false;
    // Copied one to one, replacing what the back buffer held.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

void SdlFrameTexture::Draw(SdlDrawListRenderer& drawer, const DrawList& list, bool kept) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    bool ready = !failed_ && w > 0 && h > 0 && Prepare(w, h) && SDL_SetRenderTarget(renderer_, texture_) == 0;
    if (!ready) {
        // An output of zero size is not counted as a failure, so the texture is tried again at the
        // next frame.
        if (!failed_ && w > 0 && h > 0) {
            failed_ = true;
            Log::Warning("SdlFrameTexture: cannot keep the frame in a " + std::to_string(w) + " x " +
                         std::to_string(h) + " texture (" + SDL_GetError() +
                         "); every frame is drawn whole.");
        }
        SDL_SetRenderTarget(renderer_, nullptr);
        drawer.Draw(list, false);
        holdsLast_ = false;
        return;
    }
    // kept alone is not enough: a texture Prepare has just made holds no earlier frame to add to.
    drawer.Draw(list, kept && holdsLast_);
    holdsLast_ = true;
    ++framesThrough_;
    // Back on the window, whose logical size comes back with it: copied in output pixels, then
    // the reference space again (input events are mapped through it).
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    // Null rectangles mean the whole texture and the whole viewport; with the logical size still
    // set, the viewport would leave out the bars.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
}

} // namespace Kavro
