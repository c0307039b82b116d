/*
 * Keeps rasterised SVG pixels on disk, so a drawing that has not changed need not be rasterised
 * again. KeyOf identifies a picture by its source bytes and requested size, and FileFor turns that
 * key into a file name. Store writes a fixed header followed by the raw pixels, four bytes each;
 * Probe and LoadPixels accept a file only if its header agrees with the key and its length with
 * the header. A file that does not fit is simply a miss, reported as an empty result.
 */
#include "platform/backend/sdl/SvgRasterCache.h"

#include <SDL_image.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace Kavro {

namespace {

constexpr std::array<char, 4> kMagic{'S', 'V', 'R', 'C'};
// Bumped when the file layout or the way pixels are made changes.
constexpr std::uint32_t kFormat = 1;
// Pixels made by another rasteriser are not these pixels.
constexpr std::uint32_t kRasteriser =
    SDL_IMAGE_MAJOR_VERSION * 10000 + SDL_IMAGE_MINOR_VERSION * 100 + SDL_IMAGE_PATCHLEVEL;

// Written and read as raw memory, so field order and sizes are the file layout. The reserved field
// brings the part before the 64-bit values to 32 bytes, which keeps them aligned without hidden
// padding.
struct Header {
    std::array<char, 4> magic = kMagic;
    std::uint32_t format = kFormat;
    std::uint32_t rasteriser = kRasteriser;
    std::int32_t requestedWidth = 0, requestedHeight = 0;
    std::int32_t width = 0, height = 0;
    std::uint32_t reserved = 0;
    std::uint64_t sourceHash = 0, sourceSize = 0;
};

// The 64-bit FNV-1a hash: quick and stable between runs, but not collision-proof, which is why
// Matches compares the source size as well. Empty data gives the starting value.
std::uint64_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// File names come from a hash, so two keys could land on one file; comparing the full key turns
// that into a miss instead of the wrong picture. The requested size is compared, not the size of
// the pixels made, which the caller may not know yet.
bool Matches(const Header& h, const SvgRasterCache::Key& key) {
    return h.magic == kMagic && h.format == kFormat && h.rasteriser == kRasteriser &&
           h.requestedWidth == key.width && h.requestedHeight == key.height &&
           h.sourceHash == key.sourceHash && h.sourceSize == key.sourceSize;
}

} // namespace

SvgRasterCache::Key SvgRasterCache::KeyOf(const std::vector<std::uint8_t>& source, int width, int height) {
    return {Fnv1a(source.data(), source.size()), source.size(), width, height};
}

std::optional<std::filesystem::path> SvgRasterCache::Folder() {
#if defined(__EMSCRIPTEN__)
    // A browser's files live in memory: a cached copy would only double the pictures.
    return std::nullopt;
#endif
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "sorvane" / "sprites";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "sorvane" / "sprites";
    return std::nullopt;
}

std::filesystem::path SvgRasterCache::FileFor(const std::filesystem::path& folder, const Key& key) {
    // The size joins the hash so that one drawing at two sizes gets two files.
    std::uint64_t sizes[2] = {static_cast<std::uint64_t>(key.width), static_cast<std::uint64_t>(key.height)};
    // Sixteen hex digits and the ending take 21 characters, so the name fits its buffer with room
    // for the terminator.
    std::uint64_t h = key.sourceHash ^ Fnv1a(reinterpret_cast<const std::uint8_t*>(sizes), sizeof sizes);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.rgba", static_cast<unsigned long long>(h));
    return folder / name;
}

// Learns the picture's size from the header and the file length alone, without reading the pixels.
std::optional<std::pair<int, int>> SvgRasterCache::Probe(const std::filesystem::path& folder,
                                                         const Key& key) {
    std::filesystem::path file = FileFor(folder, key);
    std::ifstream in(file, std::ios::binary);
    Header h;
    if (!in || !in.read(reinterpret_cast<char*>(&h), sizeof h) || !Matches(h, key)) return std::nullopt;
    // Bounds the sides before they are multiplied; LoadPixels does the same, which holds its
    // allocation to 1 GiB at most.
    if (h.width <= 0 || h.height <= 0 || h.width > 16384 || h.height > 16384) return std::nullopt;
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // A 64 x 32 picture must have exactly 8192 bytes after the header, so a cut-off or overlong
    // file is refused.
    if (ec ||
        size != sizeof h + static_cast<std::uintmax_t>(h.width) * static_cast<std::uintmax_t>(h.height) * 4)
        return std::nullopt;
    return std::pair{static_cast<int>(h.width), static_cast<int>(h.height)};
}

std::optional<std::vector<std::uint8_t>> SvgRasterCache::LoadPixels(const std::filesystem::path& folder,
                                                                    const Key& key, int& width, int& height) {
    std::ifstream in(FileFor(folder, key), std::ios::binary);
    if (!in) return std::nullopt;
    Header h;
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || !Matches(h, key)) return std::nullopt;
    if (h.width <= 0 || h.height <= 0 || h.width > 16384 || h.height > 16384) return std::nullopt;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) *
                                     4);
    // A file that ends early fails this read. The caller's width and height are set only after the
    // last check, so a miss leaves them as they were.
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())))
        return std::nullopt;
    // A longer file is not one this code wrote.
    if (in.peek() != std::ifstream::traits_type::eof()) return std::nullopt;
    width = h.width;
    height = h.height;
    return pixels;
}

std::shared_ptr<Texture> SvgRasterCache::Load(const std::filesystem::path& folder, const Key& key) {
    int w = 0, h = 0;
    auto pixels = LoadPixels(folder, key, w, h);
    return pixels ? std::make_shared<Texture>(w, h, std::move(*pixels)) : nullptr;
}

// Writes to a temporary file first and then renames it, so a reader does not meet a half-written
// picture under the final name.
bool SvgRasterCache::Store(const std::filesystem::path& folder, const Key& key, const Texture& texture) {
    if (texture.Width() <= 0 || texture.Height() <= 0) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    std::filesystem::path file = FileFor(folder, key);
    std::filesystem::path temporary = file;
    // Of this process and thread: pictures may be stored side by side.
    temporary += ".tmp" + std::to_string(::getpid()) + "-" +
                 std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    Header h;
    h.requestedWidth = key.width;
    h.requestedHeight = key.height;
    h.width = texture.Width();
    h.height = texture.Height();
    h.sourceHash = key.sourceHash;
    h.sourceSize = key.sourceSize;
    {
        // The inner scope closes the stream before the rename, so the complete file is what gets
        // moved.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(texture.Pixels().data()),
                  static_cast<std::streamsize>(texture.Pixels().size()));
        // Stream errors stick, so this one test after flushing covers both writes as well.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // The temporary file lies in the same folder, so this is a plain rename within one file
    // system, and it replaces an older file of that name.
    std::filesystem::rename(temporary, file, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

} // namespace Kavro
