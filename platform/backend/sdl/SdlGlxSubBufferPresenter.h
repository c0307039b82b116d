// Presents an OpenGL window without swapping its buffers, where OpenGL runs in software on an X
// server (Mesa's llvmpipe through GLX): the rectangles a frame drew are copied from the back
// buffer to the window (GLX_MESA_copy_sub_buffer). A copy leaves the back buffer as it was, so
// the next frame draws only what changed into it, as the software renderer does into its
// surface, and nothing is drawn twice. There every drawn pixel costs CPU time: a present that
// redraws or copies the whole window (a swap needs one or the other) costs ten times an empty
// window's clear. On a GPU, or another window system, frames are swapped as usual (with vsync,
// without tearing) and kept in a texture instead (SdlFrameTexture).
#pragma once

#include <memory>
#include <vector>

#include "platform/backend/sdl/SdlDrawListRenderer.h"

struct SDL_Renderer;
struct SDL_Window;

namespace Kavro {

class SdlGlxSubBufferPresenter {
public:
    // A presenter for the renderer's window; null where it does not apply (not OpenGL on GLX,
    // no GLX_MESA_copy_sub_buffer, or OpenGL not in software). Call it while the renderer's
    // context is current (right after the renderer is made).
    static std::unique_ptr<SdlGlxSubBufferPresenter> For(SDL_Renderer* renderer);

    // Call before drawing a frame. The window system makes the back buffer again at a new
    // window size only at a swap: when the output's size changed since the last present, the
    // back buffer is swapped once (showing the last frame again) so that this frame is drawn
    // into one of the new size. The frame is then drawn whole (its output size changed).
    void BeginFrame();
    // Sends what the renderer has queued and copies `rects` (output pixels, rows from the top)
    // from the back buffer to the window.
    void Present(const std::vector<SdlDrawListRenderer::PixelRect>& rects);

    // Rectangles copied to the window so far, for tests and diagnostics.
    long long CopiedRects() const { return copied_; }

    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);
    using CurrentDisplay = void* (*)();
    using CurrentDrawable = unsigned long (*)();

private:
    SdlGlxSubBufferPresenter(SDL_Renderer* renderer, CopySubBuffer copy, CurrentDisplay display,
                             CurrentDrawable drawable);

    SDL_Renderer* renderer_;
    // The renderer's window and OpenGL context: the copy is from the current drawable, and
    // another window's renderer may have drawn last.
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    CopySubBuffer copy_;
    CurrentDisplay display_;
    CurrentDrawable drawable_;
    long long copied_ = 0;
    bool warned_ = false;
    int frameWidth_ = 0, frameHeight_ = 0;
};

} // namespace Kavro
