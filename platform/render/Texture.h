// A picture in memory: RGBA8 pixels (straight alpha, rows top to bottom). Backends upload it
// and re-upload it whenever its version changes (after a reload, or when a lost device
// context is rebuilt), so the pixels stay the source of truth.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/resources/Asset.h"

namespace Kavro {

class Texture : public Asset {
public:
    Texture() = default;
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // A process-unique id; backends key their uploaded copies by (Id, Version).
    std::uint64_t Id() const { return id_; }
    std::uint64_t Version() const { return version_; }
    // Replaces the pixels (for example after reloading the source file).
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

    // A 1 x 1 white texture, used to draw plain coloured shapes.
    static const Texture& White();

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

} // namespace Kavro
