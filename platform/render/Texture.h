// A picture in memory: RGBA8 pixels (straight alpha, rows top to bottom). Backends upload it
// and re-upload it whenever its version changes (after a reload, or when a lost device
// context is rebuilt), so the pixels stay the source of truth.
//
// A texture may also know how to make its pixels (read them from a cache, rasterise them): then
// they are made when first asked for, so a picture nobody draws costs no memory, and a backend
// that keeps its own copy after uploading may release them; they are made again if asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/resources/Asset.h"

namespace Kavro {

class Texture : public Asset {
public:
    // Makes a texture's pixels: width x height x 4 bytes (missing bytes are transparent).
    using PixelSource = std::function<std::vector<std::uint8_t>()>;

    Texture() = default;
    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    // Pixels made by `source` when first asked for; `made` holds them already when not empty.
    Texture(int width, int height, PixelSource source, std::vector<std::uint8_t> made = {});
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixels, made first if need be (thread-safe); a reference valid until SetPixels or
    // ReleasePixels.
    const std::vector<std::uint8_t>& Pixels() const;
    // A process-unique id; backends key their uploaded copies by (Id, Version).
    std::uint64_t Id() const { return id_; }
    std::uint64_t Version() const { return version_; }
    // Replaces the pixels (for example after reloading the source file).
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

    // Whether the pixels can be made again after ReleasePixels.
    bool CanRemake() const { return static_cast<bool>(source_); }
    bool HasPixels() const;
    // Frees pixels that can be made again (for a backend holding its own uploaded copy); the
    // version stays, since the picture is the same. Does nothing to other textures.
    void ReleasePixels() const;

    // A 1 x 1 white texture, used to draw plain coloured shapes.
    static const Texture& White();

private:
    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool made_ = true;
    mutable std::mutex mutex_;
    PixelSource source_;
    std::uint64_t id_ = 0;
    std::uint64_t version_ = 1;
};

} // namespace Kavro
