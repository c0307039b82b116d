/*
 * Stacks three objects: a surface that holds the pixels, a software renderer that draws into it,
 * and a draw-list renderer on top. Draw goes down through all three, while Pixels and SavePng read
 * the surface directly. Each layer uses the one below, so they are built bottom up and torn down
 * in reverse.
 */
#include "platform/backend/sdl/SdlSurfaceRasterizer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/backend/sdl/ImageLibrary.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/core/Log.h"

namespace Kavro {

SdlSurfaceRasterizer::SdlSurfaceRasterizer(int width, int height, std::uint32_t pixelFormat)
    : width_(width), height_(height) {
    // Checked before anything is allocated, so this throw has nothing to release.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument(
            "SdlSurfaceRasterizer: the output must be 1 to 16384 pixels each way, not " +
            std::to_string(width) + " x " + std::to_string(height));
    surface_ = SDL_CreateRGBSurfaceWithFormat(
        0, width, height, 32, pixelFormat ? pixelFormat : static_cast<std::uint32_t>(SDL_PIXELFORMAT_RGBA32));
    if (!surface_)
        throw std::runtime_error(std::string("SdlSurfaceRasterizer: no surface: ") + SDL_GetError());
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        // The message is copied first because later SDL calls may replace it. The surface is freed
        // by hand because a constructor that throws never gets its destructor run.
        std::string error = SDL_GetError();
        SDL_FreeSurface(surface_);
        throw std::runtime_error("SdlSurfaceRasterizer: no software renderer: " + error);
    }
    drawer_ = std::make_unique<SdlDrawListRenderer>(renderer_, surface_->format->format);
}

SdlSurfaceRasterizer::~SdlSurfaceRasterizer() {
    // Reset explicitly, since as a member it would otherwise be destroyed after this body, when
    // its renderer is already gone.
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlSurfaceRasterizer::Draw(const DrawList& list, bool changesOnly) {
    drawer_->Draw(list, changesOnly);
    // SDL may queue render commands; flushing makes them reach the surface before Pixels or
    // SavePng reads it.
    SDL_RenderFlush(renderer_);
}

std::vector<std::uint8_t> SdlSurfaceRasterizer::Pixels() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 4);
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    // Source rows may be padded, so they are stepped by the surface's pitch, while the output uses
    // exactly four bytes per pixel: 100 x 50 gives rows of 400 bytes and 20000 in all.
    SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGBA32, out.data(), width_ * 4);
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    return out;
}

bool SdlSurfaceRasterizer::SavePng(const std::string& path) const {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // An error here is not reported on its own; a folder that is still missing makes SavePNG fail
    // below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string unavailable;
    const ImageFunctions* image = ImageLibrary::Load(unavailable);
    if (!image) {
        Log::Error("SdlSurfaceRasterizer: cannot write " + path + ": " + unavailable);
        return false;
    }
    if (image->SavePNG(surface_, path.c_str()) != 0) {
        Log::Error("SdlSurfaceRasterizer: cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

} // namespace Kavro
