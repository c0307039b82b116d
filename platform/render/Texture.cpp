#include "platform/render/Texture.h"

#include <atomic>

namespace Kavro {
namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};
}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba) : id_(g_nextTextureId++) {
    SetPixels(width, height, std::move(rgba));
    version_ = 1;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (id_ == 0) id_ = g_nextTextureId++;
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    pixels_ = std::move(rgba);
    pixels_.resize(static_cast<std::size_t>(width_) * height_ * 4, 0);
    ++version_;
}

const Texture& Texture::White() {
    static const Texture white(1, 1, {255, 255, 255, 255});
    return white;
}

} // namespace Kavro
