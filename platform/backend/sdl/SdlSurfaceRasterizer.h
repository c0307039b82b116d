// Draws draw lists into pixels in memory with SDL's software renderer: no window and no display
// needed, and the same bytes on every machine (golden images). The uploaded textures and text
// runs are kept between frames, as in a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace Kavro {

class SdlDrawListRenderer;

class SdlSurfaceRasterizer {
public:
    // An output of `width` x `height` pixels (each at least 1), in SDL pixel format
    // `pixelFormat` (0: RGBA32; a window's surface is often RGB888). Throws std::runtime_error
    // when SDL cannot make the surface or the renderer.
    SdlSurfaceRasterizer(int width, int height, std::uint32_t pixelFormat = 0);
    ~SdlSurfaceRasterizer();
    SdlSurfaceRasterizer(const SdlSurfaceRasterizer&) = delete;
    SdlSurfaceRasterizer& operator=(const SdlSurfaceRasterizer&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws the list into the output; `changesOnly` draws only what changed since the last
    // list drawn here (the output keeps its pixels), as a window's software renderer does.
    void Draw(const DrawList& list, bool changesOnly = false);
    // The output as RGBA8 (rows top to bottom, tightly packed).
    std::vector<std::uint8_t> Pixels() const;
    // Writes the output as a PNG; false, with a log line, when it cannot.
    bool SavePng(const std::string& path) const;

    SdlDrawListRenderer& Renderer() { return *drawer_; }

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawListRenderer> drawer_;
};

} // namespace Kavro
