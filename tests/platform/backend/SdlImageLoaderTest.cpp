// PNG and SVG files through the resource store: pixels as RGBA8 straight alpha rows top-down,
// SVG raster sizes, sprites with their defaults and their sidecar settings, broken files.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlImageLoader.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/core/Log.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"

using namespace Kavro;
namespace fs = std::filesystem;

namespace {

// Each test writes its images and sidecars into a fresh folder under the temporary directory,
// loads them through `Resources` by path without extension, and compares the texture or sprite
// that comes back. `SetUp` must run before a load, since it installs the loader and makes that
// folder the only resource root; `TearDown` takes the root away again before deleting the folder.
// A sidecar is a file beside the image, named like it but ending in `.sprite.json`, and has to be
// written before the image is loaded. The header test and the malformed-JSON check call the
// parsers directly instead.
class SdlImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SdlImageLoader::Install();
        // A random suffix gives each run its own folder, so files left by another run cannot be
        // picked up.
        root = fs::temp_directory_path() / ("sorvane-images-" + std::to_string(std::random_device{}()));
        // `std::ofstream` does not create directories, so the folder the tests write into has to
        // exist first.
        fs::create_directories(root / "Sprites");
        Resources::SetRoots({root});
    }
    void TearDown() override {
        Resources::SetRoots({});
        // The overload with an error code reports a failure there instead of throwing out of
        // `TearDown`.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete before a load reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(root / name, std::ios::binary) << text;
    }
    // A PNG of `w` x `h` RGBA pixels written with SDL_image.
    void WritePng(const std::string& name, int w, int h, std::vector<std::uint8_t> rgba) {
        // The surface uses the memory of `rgba` without copying it, so the vector, held by value
        // here, has to outlive the surface. A row is `w * 4` bytes with no padding.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        // A failed ASSERT leaves this helper only; the calling test carries on to its load.
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(IMG_SavePNG(s, (root / name).string().c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(s);
    }
    // The four bytes of one pixel, with rows counted from the top. In a texture 2 wide, pixel (1,
    // 1) starts at byte (1 * 2 + 1) * 4 = 12. The coordinates must lie inside the texture, as
    // nothing checks them here.
    static std::vector<std::uint8_t> PixelAt(const Texture& t, int x, int y) {
        auto i = static_cast<std::size_t>((y * t.Width() + x) * 4);
        return {t.Pixels()[i], t.Pixels()[i + 1], t.Pixels()[i + 2], t.Pixels()[i + 3]};
    }

    // One red rectangle covers the whole view box, so the centre pixel is pure red at whatever
    // size the drawing is rasterised. The sides are 2:1.
    static constexpr const char* kRedSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
        R"(<rect x="0" y="0" width="40" height="20" fill="#ff0000"/></svg>)";

    fs::path root;
};

// The four pixels all differ, so swapped channels, flipped rows or mirrored columns would show.
// Premultiplied pixels would show too: green at alpha 128 would arrive as 128 instead of 255.
TEST_F(SdlImageLoaderTest, PngPixelsArriveAsStraightRgbaRowsTopDown) {
    // Row 0: opaque red, half-transparent green; row 1: blue, fully transparent white.
    WritePng("Sprites/Quad.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0});
    auto t = Resources::Load<Texture>("Sprites/Quad");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Width(), 2);
    ASSERT_EQ(t->Height(), 2);
    EXPECT_EQ(PixelAt(*t, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(*t, 1, 0), (std::vector<std::uint8_t>{0, 255, 0, 128})) << "alpha stays straight";
    EXPECT_EQ(PixelAt(*t, 0, 1), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    // Only the alpha is checked; the colour beneath a fully transparent pixel is left open.
    EXPECT_EQ(PixelAt(*t, 1, 1)[3], 0);
    EXPECT_EQ(t->Path(), "Sprites/Quad");
}

TEST_F(SdlImageLoaderTest, SvgsRasteriseAtTheirOwnSizeOrTheSidecarsSize) {
    struct Case {
        const char* name;
        const char* sidecar; // null: none
        int width, height;
    };
    // A 0 in `size` leaves that side to the drawing's proportions: `[0, 60]` on a 40 x 20 drawing
    // gives a width of 60 * 40 / 20 = 120.
    const Case cases[] = {
        {"Own", nullptr, 40, 20},
        {"Wide", R"({"size": [80, 40]})", 80, 40},
        {"KeepsAspect", R"({"size": [0, 60]})", 120, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file name of its own, because loads are cached by path and a reused name
        // could return the previous case's texture.
        Write(std::string("Sprites/") + c.name + ".svg", kRedSvg);
        if (c.sidecar) Write(std::string("Sprites/") + c.name + ".sprite.json", c.sidecar);
        auto t = Resources::Load<Texture>(std::string("Sprites/") + c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width(), c.width);
        EXPECT_EQ(t->Height(), c.height);
        EXPECT_EQ(PixelAt(*t, c.width / 2, c.height / 2), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    }
}

// A drawing whose header gives its size is rasterised only when first drawn, so the header's
// size must be the one the rasteriser makes; other headers leave the drawing to the rasteriser.
TEST_F(SdlImageLoaderTest, AnSvgHeaderGivesTheRasterSizeOrNothing) {
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    struct Case {
        const char* header;
        int width, height; // 0: no size from the header
    };
    // Plain numbers and `px` count as pixels, in either attribute order. Percentages, centimetres
    // and a missing width or height give no size, and `stroke-width` must not be taken for
    // `width`.
    const Case cases[] = {
        {R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)", 40, 20},
        {R"(<svg height="64px" stroke-width="3" width="512px" viewBox="0 0 10 10">)", 512, 64},
        {R"(<svg width="100%" height="20">)", 0, 0},
        {R"(<svg width="4cm" height="2cm">)", 0, 0},
        {R"(<svg viewBox="0 0 40 20">)", 0, 0},
        {R"(<svg stroke-width="40" height="20">)", 0, 0},
        {R"(<html>no drawing here</html>)", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto size = SdlImageLoader::SvgHeaderSize(bytes(c.header));
        EXPECT_EQ(size.has_value(), c.width > 0);
        if (size) EXPECT_EQ(*size, std::make_pair(c.width, c.height));
    }
    // Every drawing the game ships.
    const fs::path sprites = fs::path(__FILE__).parent_path() / "../../../assets/Sprites";
    int drawings = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sprites)) {
        if (entry.path().extension() != ".svg") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto size = SdlImageLoader::SvgHeaderSize(svg);
        // A drawing without a usable header size makes no promise to check, so it is not counted
        // either.
        if (!size) continue;
        SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
        // The 1 makes SDL_image close `rw`. The stream reads `svg` in place, so the vector has to
        // live until the raster is made.
        SDL_Surface* raster = IMG_LoadTyped_RW(rw, 1, "SVG");
        ASSERT_NE(raster, nullptr);
        EXPECT_EQ(std::make_pair(raster->w, raster->h), *size);
        SDL_FreeSurface(raster);
        ++drawings;
    }
    // Without this count the loop would pass even if it had compared nothing.
    EXPECT_GT(drawings, 0) << "the shipped drawings were found";
}

// `Plain` has no sidecar and shows the defaults, while `Panel` overrides pivot, scale and border.
// Both are 4 x 2 images of opaque white, 4 * 2 * 4 = 32 bytes.
TEST_F(SdlImageLoaderTest, SpritesCoverTheImageWithCentrePivotUnlessTheSidecarSaysOtherwise) {
    WritePng("Sprites/Plain.png", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
    WritePng("Sprites/Panel.png", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
    Write("Sprites/Panel.sprite.json", R"({"pivot": [0.5, 0], "pixelsPerUnit": 50, "border": [1, 0, 1, 0]})");

    auto plain = Resources::Load<Sprite>("Sprites/Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(plain->PixelsPerUnit(), 100);
    EXPECT_EQ(plain->Rect(), (RectF{0, 0, 4, 2}));
    EXPECT_TRUE(plain->Border().IsZero());
    ASSERT_TRUE(plain->GetTexture());
    EXPECT_EQ(plain->GetTexture()->Width(), 4);

    auto panel = Resources::Load<Sprite>("Sprites/Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Pivot(), Vector2(0.5f, 0));
    EXPECT_FLOAT_EQ(panel->PixelsPerUnit(), 50);
    EXPECT_FLOAT_EQ(panel->Border().left, 1);
    EXPECT_FLOAT_EQ(panel->Border().right, 1);
    // Shared pointers compare by address, so this holds only if the second load returns the same
    // object.
    EXPECT_EQ(Resources::Load<Sprite>("Sprites/Panel"), panel) << "one path, one shared sprite";
}

// Four keys are bad in four ways: a pivot of the wrong type, a negative scale, an oversized side
// and an unknown name. Each is dropped by itself, and the sprite still loads with its defaults.
TEST_F(SdlImageLoaderTest, BadSidecarKeysAreLeftOutWithAWarning) {
    WritePng("Sprites/Odd.png", 2, 2, std::vector<std::uint8_t>(2 * 2 * 4, 255));
    Write("Sprites/Odd.sprite.json",
          R"({"pivot": "middle", "pixelsPerUnit": -3, "size": [99999, 1], "colour": 1})");
    // The capture has to exist before the load, as the warnings are written during it.
    LogCapture log;
    auto sprite = Resources::Load<Sprite>("Sprites/Odd");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(sprite->PixelsPerUnit(), 100);
    int warnings = 0;
    for (const LogEntry& e : log.Entries())
        if (e.level == LogLevel::Warning && e.text.find("Sprites/Odd.sprite.json") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 4) << "one line per bad key, each naming the sidecar";

    // Text that is not JSON at all yields a sidecar with none of these fields set.
    SpriteSidecar broken = SpriteSidecar::Parse("{ not json", "Sprites/Odd.sprite.json");
    EXPECT_FALSE(broken.pivot || broken.pixelsPerUnit || broken.border || broken.width);
}

TEST_F(SdlImageLoaderTest, TheLoadedHandlerHearsOfEachTextureMadeOnceAndOfNoBrokenFile) {
    WritePng("Sprites/Plain.png", 4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255));
    Write("Sprites/Red.svg", kRedSvg);
    Write("Sprites/Garbage.png", "this is not a picture");
    std::vector<std::shared_ptr<const Texture>> told;
    // The handler holds `told` by reference, so it must be removed before this test returns.
    SdlImageLoader::SetLoadedHandler([&](const std::shared_ptr<const Texture>& t) { told.push_back(t); });

    auto texture = Resources::Load<Texture>("Sprites/Red");
    auto sprite = Resources::Load<Sprite>("Sprites/Plain");
    EXPECT_EQ(Resources::Load<Sprite>("Sprites/Plain"), sprite) << "a cached load makes nothing new";
    LogCapture quiet;
    EXPECT_EQ(Resources::Load<Texture>("Sprites/Garbage"), nullptr);
    SdlImageLoader::SetLoadedHandler({});
    // The handler is gone by now, so whatever this load makes must not add to `told`; the count
    // below stays at 2.
    Resources::Load<Sprite>("Sprites/Red");

    ASSERT_TRUE(texture && sprite);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], texture);
    EXPECT_EQ(told[1], sprite->GetTexture()) << "a sprite's texture is told of";
}

TEST_F(SdlImageLoaderTest, BrokenImagesGiveNullAndOneLineNamingThePath) {
    struct Case {
        const char* file;
        // A `std::string` rather than a `const char*`, because the cut PNG contains zero bytes;
        // its length of 16 is passed explicitly, or the text would end at the first zero, after 8
        // bytes.
        std::string bytes;
    };
    const Case cases[] = {
        {"Sprites/Garbage.png", "this is not a picture"},
        {"Sprites/Empty.png", ""},
        {"Sprites/Cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"Sprites/NotSvg.svg", "<html>no drawing here</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.bytes);
        // Resources are asked for without their extension, and the log lines are searched for that
        // same form.
        std::string path = fs::path(c.file).replace_extension().generic_string();
        // A new capture for each case starts the error count from zero.
        LogCapture log;
        EXPECT_EQ(Resources::Load<Texture>(path), nullptr);
        // Loading the same path as a sprite tries the file again and reports it again, hence two
        // errors in all.
        EXPECT_EQ(Resources::Load<Sprite>(path), nullptr);
        int errors = 0;
        for (const LogEntry& e : log.Entries())
            if (e.level == LogLevel::Error && e.text.find(path) != std::string::npos) ++errors;
        EXPECT_EQ(errors, 2) << "one line per load";
    }
    LogCapture quiet;
    EXPECT_EQ(Resources::Load<Texture>("Sprites/Missing"), nullptr);
    EXPECT_TRUE(quiet.Entries().empty()) << "a missing path is quiet";
}

} // namespace
