/*
 * Stretches the outermost pixel lines of the letterboxed picture over the empty bars beside it.
 * Fill finds the picture's box in the output, reads its two edge lines back when that is due,
 * keeps them in a two-line texture from EdgeTexture and copies each line, stretched, into its bar.
 * The texture and the time of the last reading carry over between calls, so calls in between draw
 * without reading. Fill switches the renderer's logical size off while it works and has to put it
 * back before it returns.
 */
#include "platform/backend/web/WebBars.h"

#include <SDL.h>

#include <string>

#include "platform/backend/sdl/Letterbox.h"
#include "platform/core/Log.h"
#include "platform/render/DrawList.h"

namespace Kavro {

WebBars::~WebBars() {
    // The texture belongs to this object, the renderer does not. SDL frees a renderer's textures
    // together with it, so this must run while the renderer still exists.
    if (edges_) SDL_DestroyTexture(edges_);
}

bool WebBars::EdgeTexture(int width, int height) {
    // The texture is replaced only when the edge length or its direction changes.
    if (edges_ && edgesWidth_ == width && edgesHeight_ == height) return true;
    if (edges_) SDL_DestroyTexture(edges_);
    edges_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    edgesWidth_ = width;
    edgesHeight_ = height;
    if (!edges_) return false;
    SDL_SetTextureBlendMode(edges_, SDL_BLENDMODE_NONE);
    return true;
}

void WebBars::Fill(double now, bool wholeFrame) {
    // Nothing clears this flag again, so the first failure ends the work for the lifetime of the
    // object.
    if (failed_) return;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    const Letterbox box = Letterbox::For(ow, oh);
    const bool rows = box.y > 0, columns = box.x > 0;
    if ((!rows && !columns) || box.width <= 0 || box.height <= 0) return;
    const bool sameOutput = ow == outputWidth_ && oh == outputHeight_;
    // A negative readAt_ means that nothing has been read yet. A new output size forces a reading
    // because the old lines no longer fit the box.
    const bool reread = !sameOutput || readAt_ < 0 || now - readAt_ >= RereadSeconds;
    outputWidth_ = ow;
    outputHeight_ = oh;
    if (!wholeFrame && !reread) return;

    // The two outermost lines of the drawn screen: rows (top, bottom) or columns (left, right),
    // read and drawn in output pixels while the reference space is off. The texture holds them
    // side by side: rows one above the other, columns one beside the other.
    const int length = rows ? box.width : box.height;
    // With the logical size on, SDL would scale and offset the rectangles below, which are in
    // output pixels. A clip left over from the frame could cut the bars off.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetClipRect(renderer_, nullptr);
    bool ok = true;
    if (reread) {
        SDL_Rect first = rows ? SDL_Rect{box.x, box.y, box.width, 1} : SDL_Rect{box.x, box.y, 1, box.height};
        SDL_Rect last = rows ? SDL_Rect{box.x, box.y + box.height - 1, box.width, 1}
                             : SDL_Rect{box.x + box.width - 1, box.y, 1, box.height};
        pixels_.resize(static_cast<std::size_t>(length) * 2);
        // Bytes per line of the rectangle being read, at four bytes a pixel: a row is one long
        // line, a column is many lines of one pixel.
        const int pitch = (rows ? length : 1) * 4;
        ok = SDL_RenderReadPixels(renderer_, &first, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), pitch) == 0 &&
             SDL_RenderReadPixels(renderer_, &last, SDL_PIXELFORMAT_ARGB8888, pixels_.data() + length,
                                  pitch) == 0;
        ok = ok && EdgeTexture(rows ? length : 2, rows ? 2 : length);
        if (ok && !rows) {
            // Read column by column, one pixel a line: laid out as two columns.
            std::vector<std::uint32_t> laid(pixels_.size());
            for (int i = 0; i < length; ++i) {
                // With length 3 the readings a0 a1 a2 b0 b1 b2 become a0 b0 a1 b1 a2 b2, which are
                // the three lines of a texture two pixels wide.
                laid[static_cast<std::size_t>(i) * 2] = pixels_[static_cast<std::size_t>(i)];
                laid[static_cast<std::size_t>(i) * 2 + 1] = pixels_[static_cast<std::size_t>(length + i)];
            }
            pixels_.swap(laid);
        }
        readAt_ = now;
        if (ok && !wholeFrame && pixels_ == drawn_) {
            // The bars already show these edges.
            SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                                     static_cast<int>(kReferenceHeight));
            return;
        }
        ok = ok && SDL_UpdateTexture(edges_, nullptr, pixels_.data(), (rows ? length : 2) * 4) == 0;
        if (ok) drawn_ = pixels_;
    }
    if (ok && edges_) {
        SDL_Rect fromFirst = rows ? SDL_Rect{0, 0, length, 1} : SDL_Rect{0, 0, 1, length};
        SDL_Rect fromLast = rows ? SDL_Rect{0, 1, length, 1} : SDL_Rect{1, 0, 1, length};
        SDL_Rect toFirst =
            rows ? SDL_Rect{box.x, 0, box.width, box.y} : SDL_Rect{0, box.y, box.x, box.height};
        // The last bar takes whatever is left, so uneven bars leave no gap: a box 576 high at y 96
        // in an output 769 high gives bars of 96 and 97.
        SDL_Rect toLast = rows ? SDL_Rect{box.x, box.y + box.height, box.width, oh - box.y - box.height}
                               : SDL_Rect{box.x + box.width, box.y, ow - box.x - box.width, box.height};
        ok = SDL_RenderCopy(renderer_, edges_, &fromFirst, &toFirst) == 0 &&
             SDL_RenderCopy(renderer_, edges_, &fromLast, &toLast) == 0;
    }
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    if (!ok) {
        // Black bars are what the canvas shows then; said once, not every frame.
        failed_ = true;
        Log::Warning(std::string("WebBars: the bars stay black: ") + SDL_GetError());
    }
}

} // namespace Kavro
