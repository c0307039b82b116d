// Rasterised SVGs kept on disk: the loader reads a drawing it rasterised before from the cache,
// and a cached file is used only for exactly its source and size; damaged or foreign files and
// a folder that cannot be written fall back to rasterising.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlImageLoader.h"
#include "platform/backend/sdl/SvgRasterCache.h"
#include "platform/render/Texture.h"

using namespace Kavro;
namespace fs = std::filesystem;

namespace {

// The cache is moved into a temporary folder through `XDG_CACHE_HOME`, and the tests watch which
// files appear there and whose pixels come back. `DecodeTexture` returns a texture without pixels;
// the first call of `Pixels()` reads the cached file, or rasterises the drawing and stores it, so
// checks on the file have to come after that call. A file belongs to a key made from the source
// bytes and the requested size. `Store` and `Load` are also called directly, to plant an entry or
// to see whether one is accepted.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Solid blue over the whole 8 x 4 drawing: byte 2 of its pixels is 255, which tells it from the
// planted textures.
const std::string kBlueSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4" viewBox="0 0 8 4">)"
    R"(<rect x="0" y="0" width="8" height="4" fill="#0000ff"/></svg>)";

class SvgRasterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("sorvane-raster-cache-" + std::to_string(std::random_device{}()));
        previous = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_CACHE_HOME", previous.c_str(), 1);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Where the cache is expected to put its files once the variable points at `folder`; the first
    // test checks that the cache agrees.
    fs::path Sprites() const { return folder / "sorvane" / "sprites"; }

    fs::path folder;
    std::string previous;
};

TEST_F(SvgRasterCacheTest, TheLoaderRasterisesOnceAndThenReadsTheCache) {
    // If this differed, the checks below would look in another folder than the loader uses.
    ASSERT_EQ(SvgRasterCache::Folder(), Sprites());
    auto first = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", std::nullopt);
    ASSERT_TRUE(first);
    // Two zeros mean no requested size, which matches decoding without a sidecar.
    auto key = SvgRasterCache::KeyOf(Bytes(kBlueSvg), 0, 0);
    EXPECT_FALSE(fs::exists(SvgRasterCache::FileFor(Sprites(), key))) << "rasterised only when first drawn";
    // Asking for the pixels is what rasterises the drawing and writes the file checked next.
    EXPECT_FALSE(first->Pixels().empty());
    ASSERT_TRUE(fs::exists(SvgRasterCache::FileFor(Sprites(), key)));

    // What the cache holds for that key is what the loader returns (the drawing is not read).
    std::vector<std::uint8_t> green(8 * 4 * 4, 0);
    // Starting at 1 in steps of 4, `i` is the green byte and `i + 2` the alpha byte, so each pixel
    // becomes 0, 255, 0, 255.
    for (std::size_t i = 1; i < green.size(); i += 4)
        green[i] = green[i + 2] = 255;
    // This replaces the blue raster under the same key. Green pixels afterwards can only have come
    // from the file.
    ASSERT_TRUE(SvgRasterCache::Store(Sprites(), key, Texture(8, 4, green)));
    auto second = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", std::nullopt);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Pixels(), green);
    EXPECT_EQ(second->Path(), "Sprites/Blue");

    // Another size of the same drawing is rasterised afresh.
    SpriteSidecar wide;
    wide.width = 16;
    auto bigger = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", wide);
    ASSERT_TRUE(bigger);
    EXPECT_EQ(bigger->Width(), 16);
    // The planted green has 0 in this byte, so 255 shows that the entry for the other size was not
    // used.
    EXPECT_EQ(bigger->Pixels()[2], 255) << "blue, from the drawing";
}

TEST_F(SvgRasterCacheTest, ACachedDrawingIsReadWhenFirstDrawnAndMadeAgainWhenItsFileWentAway) {
    auto first = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", std::nullopt);
    ASSERT_TRUE(first);
    // This has to come before the first `Pixels()` call, which fills them in.
    EXPECT_FALSE(first->HasPixels()) << "rasterised only when first drawn";
    EXPECT_FALSE(first->Pixels().empty());
    EXPECT_TRUE(first->CanRemake()) << "kept in the cache, so its pixels may be let go";

    auto again = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", std::nullopt);
    ASSERT_TRUE(again);
    // The size is known while the pixels are still absent.
    EXPECT_EQ(again->Width(), 8);
    EXPECT_EQ(again->Height(), 4);
    EXPECT_FALSE(again->HasPixels()) << "read only when drawn";
    EXPECT_EQ(again->Pixels(), first->Pixels());

    // The cache emptied while the game runs: released pixels are rasterised again.
    again->ReleasePixels();
    // With the pixels released and the files deleted, only the drawing itself is left to make them
    // from.
    fs::remove_all(Sprites());
    EXPECT_EQ(again->Pixels(), first->Pixels());
    // Rasterising again also writes the file again, including the folder that was removed.
    EXPECT_TRUE(fs::exists(SvgRasterCache::FileFor(Sprites(), SvgRasterCache::KeyOf(Bytes(kBlueSvg), 0, 0))));
}

TEST_F(SvgRasterCacheTest, OnlyAnIntactFileOfTheSameSourceAndSizeIsUsed) {
    const auto source = Bytes(kBlueSvg);
    const auto key = SvgRasterCache::KeyOf(source, 0, 0);
    // Deliberately not what the drawing looks like: 2 x 1 with eight different bytes, so a hit is
    // recognisable as this entry.
    const Texture pixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(SvgRasterCache::Store(Sprites(), key, pixels));
    auto hit = SvgRasterCache::Load(Sprites(), key);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Width(), 2);
    EXPECT_EQ(hit->Pixels(), pixels.Pixels());

    auto otherSource = source;
    // Only the last byte changes and the length stays the same, so the key has to depend on the
    // content.
    otherSource.back() = ' ';
    EXPECT_FALSE(SvgRasterCache::Load(Sprites(), SvgRasterCache::KeyOf(otherSource, 0, 0)));
    EXPECT_FALSE(SvgRasterCache::Load(Sprites(), SvgRasterCache::KeyOf(source, 0, 20)));

    const fs::path file = SvgRasterCache::FileFor(Sprites(), key);
    // The length of the intact file. The pixels take 2 * 1 * 4 = 8 bytes, so cutting off 8 leaves
    // the header alone.
    const auto size = fs::file_size(file);
    struct Damage {
        const char* what;
        void (*apply)(const fs::path&, std::uintmax_t);
    };
    const Damage damages[] = {
        {"cut short", [](const fs::path& f, std::uintmax_t n) { fs::resize_file(f, n - 1); }},
        {"longer", [](const fs::path& f, std::uintmax_t) { std::ofstream(f, std::ios::app) << "x"; }},
        {"header only", [](const fs::path& f, std::uintmax_t n) { fs::resize_file(f, n - 8); }},
        {"foreign",
         [](const fs::path& f, std::uintmax_t) { std::ofstream(f, std::ios::trunc) << "not a raster"; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Stored anew for each case, because the loader put its own 8 x 4 raster under this key in
        // the previous round.
        ASSERT_TRUE(SvgRasterCache::Store(Sprites(), key, pixels));
        d.apply(file, size);
        EXPECT_FALSE(SvgRasterCache::Load(Sprites(), key));
        // The loader rasterises over it.
        auto t = SdlImageLoader::DecodeTexture(source, "Sprites/Blue.svg", std::nullopt);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width(), 8);
        // This call also writes the fresh raster, which the next line needs.
        EXPECT_FALSE(t->Pixels().empty()) << "rasterised when first drawn";
        EXPECT_TRUE(SvgRasterCache::Load(Sprites(), key));
    }
}

TEST_F(SvgRasterCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheRasterising) {
    // A file where the cache's folder would go.
    fs::create_directories(folder / "sorvane");
    // An ordinary file with the folder's name keeps the folder from being created, so `Store` has
    // to return false.
    std::ofstream(folder / "sorvane" / "sprites") << "in the way";
    EXPECT_FALSE(SvgRasterCache::Store(Sprites(), SvgRasterCache::KeyOf(Bytes(kBlueSvg), 0, 0),
                                       Texture(1, 1, {0, 0, 0, 0})));
    auto t = SdlImageLoader::DecodeTexture(Bytes(kBlueSvg), "Sprites/Blue.svg", std::nullopt);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), 8);
    // The pixels still arrive, rasterised from the drawing, though they cannot be kept.
    EXPECT_EQ(t->Pixels()[2], 255);
}

} // namespace
