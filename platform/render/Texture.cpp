/*
 * Holds pixels that are either given outright or made by a source function on demand. Pixels()
 * fills the buffer when needed and ReleasePixels empties it; made_ tells which state holds.
 * SetPixels drops the source, so from then on the pixels cannot be released.
 */
#include "platform/render/Texture.h"

#include <atomic>

namespace Kavro {
namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};
}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba) : id_(g_nextTextureId++) {
    SetPixels(width, height, std::move(rgba));
    // SetPixels has just raised the version to 2; a new texture starts at 1.
    version_ = 1;
}

Texture::Texture(int width, int height, PixelSource source, std::vector<std::uint8_t> made)
    : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height), source_(std::move(source)),
      id_(g_nextTextureId++) {
    // Without a source nothing could make the pixels later, so the texture counts as made,
    // zero-filled if need be.
    made_ = !made.empty() || !source_;
    if (made_) {
        pixels_ = std::move(made);
        pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4, 0);
    }
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
    if (!source_) return pixels_;
    std::lock_guard lock(mutex_);
    if (!made_) {
        pixels_ = source_();
        pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4, 0);
        made_ = true;
    }
    return pixels_;
}

bool Texture::HasPixels() const {
    std::lock_guard lock(mutex_);
    return made_;
}

void Texture::ReleasePixels() const {
    if (!source_) return;
    std::lock_guard lock(mutex_);
    pixels_.clear();
    pixels_.shrink_to_fit();
    made_ = false;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // A default-constructed texture has id 0 until its first pixels arrive.
    if (id_ == 0) id_ = g_nextTextureId++;
    std::lock_guard lock(mutex_);
    source_ = nullptr;
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    pixels_ = std::move(rgba);
    // Forces the exact size: 2 x 2 holds 16 bytes, whatever was passed.
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4, 0);
    made_ = true;
    ++version_;
}

const Texture& Texture::White() {
    static const Texture white(1, 1, {255, 255, 255, 255});
    return white;
}

} // namespace Kavro
