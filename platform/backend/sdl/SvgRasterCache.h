// Rasterised SVG images kept on disk, so a start after the first reads pixels instead of
// rasterising every drawing again: one file per (source bytes, raster size, rasteriser version)
// under $XDG_CACHE_HOME/sorvane/sprites (else ~/.cache/sorvane/sprites). A file is named by a
// hash of its key and repeats the whole key inside, so a stale, foreign or damaged file is
// recognised and rasterised over. The cache only saves time: when the folder cannot be read or
// written the image is rasterised as before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/render/Texture.h"

namespace Kavro {

class SvgRasterCache {
public:
    // `width` and `height` are the raster size asked of the rasteriser (0: the drawing's own).
    struct Key {
        std::uint64_t sourceHash = 0;
        std::uint64_t sourceSize = 0;
        int width = 0, height = 0;
    };
    static Key KeyOf(const std::vector<std::uint8_t>& source, int width, int height);

    // The folder the files go to; none when neither XDG_CACHE_HOME nor HOME is set, and in the
    // browser (whose files are memory).
    static std::optional<std::filesystem::path> Folder();
    static std::filesystem::path FileFor(const std::filesystem::path& folder, const Key& key);

    // The cached pixels; null when there are none for that key (or the file does not hold them).
    static std::shared_ptr<Texture> Load(const std::filesystem::path& folder, const Key& key);
    // Only the pixels (width x height x 4 bytes); none when the file does not hold them.
    static std::optional<std::vector<std::uint8_t>> LoadPixels(const std::filesystem::path& folder,
                                                               const Key& key, int& width, int& height);
    // The size of the cached pixels without reading them; none when the file does not hold them.
    static std::optional<std::pair<int, int>> Probe(const std::filesystem::path& folder, const Key& key);
    // Keeps the pixels (written to a temporary file and renamed, so a reader never sees half a
    // file); false when the folder cannot be written.
    static bool Store(const std::filesystem::path& folder, const Key& key, const Texture& texture);
};

} // namespace Kavro
