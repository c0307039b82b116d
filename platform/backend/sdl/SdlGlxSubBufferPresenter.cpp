/*
 * Shows frames by copying rectangles of the OpenGL back buffer to an X11 window instead of
 * swapping. For looks up the GLX functions at run time and returns null at the first condition
 * that does not hold. After that each frame is bracketed: BeginFrame before drawing, Present
 * afterwards with the rectangles that were drawn.
 */
#include "platform/backend/sdl/SdlGlxSubBufferPresenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Log.h"

namespace Kavro {

namespace {

// GLX's own values (GLX 1.3, GLX_MESA_query_renderer), so that no GLX header is needed.
constexpr int kGlxScreen = 0x800C;
constexpr int kGlxRendererAccelerated = 0x8186;

using QueryExtensionsString = const char* (*)(void* display, int screen);
using CurrentContext = void* (*)();
using QueryContext = int (*)(void* display, void* context, int attribute, int* value);
using QueryCurrentRendererInteger = int (*)(int attribute, unsigned int* value);

// Finds whole words in a space-separated list: "GLX_a" is not found in "GLX_ab GLX_c". Stepping on
// by the word's length skips no match as long as the word itself holds no space.
bool HasWord(const char* list, const char* word) {
    if (!list) return false;
    const std::size_t n = std::strlen(word);
    for (const char* p = list; (p = std::strstr(p, word)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

template <typename F>
F Proc(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

} // namespace

std::unique_ptr<SdlGlxSubBufferPresenter> SdlGlxSubBufferPresenter::For(SDL_Renderer* renderer) {
    if (!renderer || !SDL_GL_GetCurrentContext()) return nullptr;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string(info.name) != "opengl")
        return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return nullptr;
    auto currentContext = Proc<CurrentContext>("glXGetCurrentContext");
    auto display = Proc<CurrentDisplay>("glXGetCurrentDisplay");
    auto drawable = Proc<CurrentDrawable>("glXGetCurrentDrawable");
    auto queryContext = Proc<QueryContext>("glXQueryContext");
    auto extensions = Proc<QueryExtensionsString>("glXQueryExtensionsString");
    // An OpenGL context made through EGL has no current GLX context.
    if (!currentContext || !display || !drawable || !queryContext || !extensions || !currentContext() ||
        !display())
        return nullptr;
    int screen = 0;
    // glXQueryContext returns 0 on success. The screen number is needed because GLX lists its
    // extensions per screen.
    if (queryContext(display(), currentContext(), kGlxScreen, &screen) != 0) return nullptr;
    const char* list = extensions(display(), screen);
    if (!HasWord(list, "GLX_MESA_copy_sub_buffer") || !HasWord(list, "GLX_MESA_query_renderer"))
        return nullptr;
    auto accelerated = Proc<QueryCurrentRendererInteger>("glXQueryCurrentRendererIntegerMESA");
    // This query returns nonzero on success, the other way round from glXQueryContext. Only an
    // answered 0, meaning not accelerated, lets the presenter be made.
    unsigned int value = 1;
    if (!accelerated || !accelerated(kGlxRendererAccelerated, &value) || value != 0) return nullptr;
    auto copy = Proc<CopySubBuffer>("glXCopySubBufferMESA");
    // The GLX answers above describe whichever context is current, so they count only if its
    // window is this renderer's.
    if (!copy || SDL_GL_GetCurrentWindow() != SDL_RenderGetWindow(renderer)) return nullptr;
    return std::unique_ptr<SdlGlxSubBufferPresenter>(
        new SdlGlxSubBufferPresenter(renderer, copy, display, drawable));
}

// context_ is read from the current context, which For has just matched to the renderer's window.
SdlGlxSubBufferPresenter::SdlGlxSubBufferPresenter(SDL_Renderer* renderer, CopySubBuffer copy,
                                                   CurrentDisplay display, CurrentDrawable drawable)
    : renderer_(renderer), window_(SDL_RenderGetWindow(renderer)), context_(SDL_GL_GetCurrentContext()),
      copy_(copy), display_(display), drawable_(drawable) {}

void SdlGlxSubBufferPresenter::BeginFrame() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // frameWidth_ is 0 before the first frame, so that one never swaps.
    if (frameWidth_ > 0 && (w != frameWidth_ || h != frameHeight_)) SDL_RenderPresent(renderer_);
    frameWidth_ = w;
    frameHeight_ = h;
}

void SdlGlxSubBufferPresenter::Present(const std::vector<SdlDrawListRenderer::PixelRect>& rects) {
    // SDL may still hold draws in a batch; copied before the flush, the back buffer would lack
    // them.
    SDL_RenderFlush(renderer_);
    // When this fails the frame is dropped and only the first failure is logged, but the next
    // Present tries again.
    if (SDL_GL_GetCurrentContext() != context_ && SDL_GL_MakeCurrent(window_, context_) != 0) {
        if (!warned_)
            Log::Warning(std::string("SdlGlxSubBufferPresenter: the window's OpenGL context cannot be made "
                                     "current, so frames are not shown: ") +
                         SDL_GetError());
        warned_ = true;
        return;
    }
    // Asked for only now, since both functions answer for the context that is current.
    void* display = display_();
    unsigned long drawable = drawable_();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (!display || !drawable) return;
    for (const SdlDrawListRenderer::PixelRect& r : rects) {
        // In an 800 x 600 output, a rectangle with x -10..50 and y 20..60 is clipped to x 0..50
        // and copied as 50 x 40 from GLX row 600 - 60 = 540. One that lies wholly outside is
        // skipped and not counted.
        int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0), x1 = std::min(r.x1, w), y1 = std::min(r.y1, h);
        if (x1 <= x0 || y1 <= y0) continue;
        // GLX counts rows from the bottom.
        copy_(display, drawable, x0, h - y1, x1 - x0, y1 - y0);
        ++copied_;
    }
}

} // namespace Kavro
