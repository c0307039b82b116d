// Replaying draw lists with SDL's software renderer: letterboxing, texture uploads keyed by
// version, clip rectangles, vertex colours, broken triangle lists, blurs and text runs.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/Letterbox.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/backend/sdl/SdlSurfaceRasterizer.h"
#include "platform/backend/sdl/SdlTtfFontEngine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontEngine.h"

using namespace Kavro;

namespace {

// Draws small draw lists into an in-memory output and checks the pixels, the upload and cache
// counters and the log. A test starts from a white screen, adds commands in 1920 x 1080 reference
// units with y running down, draws them through SdlSurfaceRasterizer and reads the RGBA bytes
// back. Output sizes are mostly simple fractions of the reference size, so expected pixels can be
// worked out by hand: at 192 x 108, ten units are one pixel. The changed-frame tests instead
// compare a rasterizer kept from frame to frame with a fresh one. Text tests need the SDL font
// engine, which their fixture installs and afterwards takes out again.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

// googletest finds this operator when an EXPECT_EQ fails and prints the channels instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Rows are packed without padding, four bytes to a pixel, so (2, 1) in a 192 wide image starts at
// byte (192 + 2) * 4 = 776. Nothing checks the range; callers keep x and y inside the image.
Rgba At(const std::vector<std::uint8_t>& px, int w, int x, int y) {
    auto i = static_cast<std::size_t>((y * w + x) * 4);
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

std::shared_ptr<Texture> Solid(int w, int h, Color32 c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return std::make_shared<Texture>(w, h, std::move(px));
}

// Adds the corners clockwise from the top left, with the whole texture stretched over them. The
// returned reference lets a test change the clip or the indices afterwards. Finish with it before
// adding another command, since growing the list may move the ones already there.
DrawCommand& Quad(DrawList& list, std::shared_ptr<const Texture> texture, RectF r,
                  Color color = Color::White()) {
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    return list.AddQuad(std::move(texture), corners, {0, 0}, {1, 1}, color);
}

// White tells the cleared area apart from the black bars and from every colour the tests draw over
// it.
DrawList WhiteScreen() {
    DrawList list;
    list.clearColor = Color::White();
    return list;
}

// Finds the drawn area by its white pixels and holds Letterbox to that, so the arithmetic used for
// placing input cannot drift away from what is really drawn.
TEST(LetterboxTest, MatchesWhatTheRendererDrawsAtEveryShape) {
    // Exact 16:9, wider outputs with bars at the sides, taller ones with bars above and below, and
    // sizes where the scaled screen is not a whole number of pixels.
    const std::pair<int, int> sizes[] = {{960, 540}, {1000, 500},  {1000, 700}, {1366, 768},
                                         {801, 451}, {1280, 1024}, {64, 12}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        SdlSurfaceRasterizer r(w, h);
        r.Draw(WhiteScreen());
        auto px = r.Pixels();
        // The bounds start inside out. If no white pixel turns up, the width comes to -1 - w + 1 =
        // -w and the comparison below fails.
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(px, w, x, y) == Rgba{255, 255, 255, 255}) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        Letterbox box = Letterbox::For(w, h);
        EXPECT_EQ(box.x, x0);
        EXPECT_EQ(box.y, y0);
        // Both bounds are inclusive, hence the + 1.
        EXPECT_EQ(box.width, x1 - x0 + 1);
        EXPECT_EQ(box.height, y1 - y0 + 1);
        EXPECT_EQ(At(px, w, 0, 0), (box.x > 0 || box.y > 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}))
            << "bars are black";
        // Mapping to pixels and back must return the same point within float error, also for a
        // point between pixels.
        Vector2 p = box.PixelToReference(box.ReferenceToPixel({123.5f, 987.25f}));
        EXPECT_NEAR(p.x, 123.5f, 1e-3);
        EXPECT_NEAR(p.y, 987.25f, 1e-3);
    }
    EXPECT_EQ(Letterbox::For(0, 100).scale, 0);
}

TEST(SdlDrawListRendererTest, TexturesUploadOncePerVersionAndAgainAfterTheyWereReleased) {
    SdlSurfaceRasterizer r(192, 108);
    auto texture = Solid(4, 4, {255, 0, 0, 255});
    DrawList list = WhiteScreen();
    Quad(list, texture, {0, 0, 1920, 1080});

    r.Draw(list);
    r.Draw(list);
    EXPECT_EQ(r.Renderer().Uploads(), 1);
    EXPECT_EQ(At(r.Pixels(), 192, 96, 54), (Rgba{255, 0, 0, 255}));

    // Two changes between draws, the second also changing the size. The first content is never
    // drawn, so it must cost no upload.
    texture->SetPixels(4, 4, std::vector<std::uint8_t>(64, 0)); // reloaded: now transparent
    texture->SetPixels(2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
    r.Draw(list);
    EXPECT_EQ(r.Renderer().Uploads(), 2) << "a new version uploads once, whatever happened between draws";
    EXPECT_EQ(At(r.Pixels(), 192, 96, 54), (Rgba{0, 0, 255, 255}));

    // The texture's version stays the same here, so only the emptied cache can cause the third
    // upload. The upload counter runs on and is not reset.
    r.Renderer().ReleaseTextures(); // the device lost its textures
    EXPECT_EQ(r.Renderer().CachedTextures(), 0u);
    r.Draw(list);
    EXPECT_EQ(r.Renderer().Uploads(), 3);
    EXPECT_EQ(At(r.Pixels(), 192, 96, 54), (Rgba{0, 0, 255, 255}));
}

// A texture whose pixels are made when asked for (as the sprite cache's are), counting how often.
std::shared_ptr<Texture> Remakeable(int w, int h, Color32 c, std::atomic<int>& made) {
    return std::make_shared<Texture>(w, h, [w, h, c, &made] {
        ++made;
        std::vector<std::uint8_t> px;
        for (int i = 0; i < w * h; ++i)
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        return px;
    });
}

// The next screen's pictures are made side by side before the frame draws; a large picture that
// frames have not drawn for a little while is dropped (small ones stay longer) and made again on
// return.
TEST(SdlDrawListRendererTest, MakesAFramesPicturesAheadAndDropsLargeOnesNoLongerDrawn) {
    SdlSurfaceRasterizer r(192, 108);
    std::atomic<int> madeA{0}, madeB{0}, madeSmall{0};
    auto backgroundA = Remakeable(1024, 512, {255, 0, 0, 255}, madeA); // 2 MiB
    auto backgroundB = Remakeable(1024, 512, {0, 0, 255, 255}, madeB);
    auto icon = Remakeable(8, 8, {0, 255, 0, 255}, madeSmall);
    DrawList screenA = WhiteScreen();
    Quad(screenA, backgroundA, {0, 0, 1920, 1080});
    Quad(screenA, icon, {0, 0, 960, 1080});
    DrawList screenB = WhiteScreen();
    Quad(screenB, backgroundB, {0, 0, 1920, 1080});

    r.Draw(screenA);
    EXPECT_EQ(madeA, 1);
    EXPECT_EQ(madeSmall, 1);
    EXPECT_FALSE(backgroundA->HasPixels()) << "the renderer keeps the only copy";
    EXPECT_EQ(At(r.Pixels(), 192, 30, 54), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(r.Pixels(), 192, 150, 54), (Rgba{255, 0, 0, 255}));

    for (std::uint64_t frame = 0; frame < SdlDrawListRenderer::LargeTextureKeepFrames; ++frame)
        r.Draw(screenB);
    EXPECT_EQ(r.Renderer().CachedTextures(), 3u) << "a large picture stays a little while";
    r.Draw(screenB);
    EXPECT_EQ(r.Renderer().CachedTextures(), 2u) << "the large picture off screen went, the small one stayed";
    EXPECT_EQ(At(r.Pixels(), 192, 30, 54), (Rgba{0, 0, 255, 255}));

    r.Draw(screenA);
    EXPECT_EQ(madeA, 2) << "made again on its return";
    EXPECT_EQ(madeSmall, 1);
    EXPECT_EQ(r.Renderer().CachedTextures(), 3u) << "the other background stays its little while";
    EXPECT_EQ(At(r.Pixels(), 192, 30, 54), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(At(r.Pixels(), 192, 150, 54), (Rgba{255, 0, 0, 255}));
}

// The commands overlap on purpose: each later one blends over the earlier ones, so the expected
// values also depend on the list order.
TEST(SdlDrawListRendererTest, PlainColoursVertexTintsBlendingAndClipRectangles) {
    SdlSurfaceRasterizer r(192, 108);
    DrawList list = WhiteScreen();
    Quad(list, nullptr, {0, 0, 960, 1080}, {0, 0.5f, 0, 1}); // left: plain green
    Quad(list, Solid(2, 2, {255, 255, 255, 255}), {960, 0, 960, 1080},
         {1, 0, 0, 1});                                      // right: white tinted red
    Quad(list, nullptr, {0, 0, 1920, 540}, {0, 0, 1, 0.5f}); // top: half-transparent blue
    Quad(list, nullptr, {0, 0, 1920, 1080}, {0, 0, 0, 1}).clip =
        RectF{900, 500, 120, 80}; // only a small black box
    r.Draw(list);
    auto px = r.Pixels();
    EXPECT_EQ(At(px, 192, 20, 80), (Rgba{0, 128, 0, 255}));
    EXPECT_EQ(At(px, 192, 170, 80), (Rgba{255, 0, 0, 255}));
    // Half of the green 128 stays, giving 64, and half of the blue 255 is added, giving about 128.
    // The tolerance allows for rounding in the blend.
    Rgba blended = At(px, 192, 20, 20);
    EXPECT_NEAR(blended.g, 64, 2);
    EXPECT_NEAR(blended.b, 128, 2);
    // The clip of 900..1020 by 500..580 units is pixels 90..101 by 50..57 here. The next two
    // probes lie just outside it.
    EXPECT_EQ(At(px, 192, 95, 53), (Rgba{0, 0, 0, 255})) << "inside the clip";
    EXPECT_NE(At(px, 192, 85, 53), (Rgba{0, 0, 0, 255})) << "left of the clip";
    EXPECT_NE(At(px, 192, 95, 62), (Rgba{0, 0, 0, 255})) << "below the clip";

    DrawList empty = WhiteScreen();
    // Zero width but a real height. The pixel probed below covers 10..20 by 30..40 units, right
    // beside the clip's left edge, so it would turn black if an empty clip were taken for no clip.
    Quad(empty, nullptr, {0, 0, 1920, 1080}, {0, 0, 0, 1}).clip = RectF{10, 10, 0, 50};
    r.Draw(empty);
    EXPECT_EQ(At(r.Pixels(), 192, 1, 3), (Rgba{255, 255, 255, 255})) << "an empty clip draws nothing";
}

TEST(SdlDrawListRendererTest, BrokenTriangleListsAreSkippedWithOneWarning) {
    SdlSurfaceRasterizer r(96, 54);
    DrawList list = WhiteScreen();
    DrawCommand& outOfRange = Quad(list, nullptr, {0, 0, 960, 1080}, {1, 0, 0, 1});
    outOfRange.indices = {0, 1, 7};
    Engine engine; // the warning names the node that drew the command
    outOfRange.node = Handle<const Node>(engine.CreateNode("broken"));
    DrawCommand& partial = Quad(list, nullptr, {0, 0, 960, 1080}, {1, 0, 0, 1});
    partial.indices = {0, 1};
    Quad(list, nullptr, {960, 0, 960, 1080}, {0, 0, 1, 1});
    list.commands.emplace_back(); // no vertices at all
    LogCapture log;
    r.Draw(list);
    r.Draw(list);
    auto px = r.Pixels();
    EXPECT_EQ(At(px, 96, 10, 27), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(At(px, 96, 80, 27), (Rgba{0, 0, 255, 255})) << "the good command after them is drawn";
    int warnings = 0;
    for (const LogEntry& e : log.Entries())
        warnings += e.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 2) << "one per kind of fault, not one per frame";
    EXPECT_TRUE(log.Contains("\"broken\""));
}

// The black and white halves meet between pixels 95 and 96. The blur covers rows 54 and below, so
// row 20 shows the untouched edge and row 80 the softened one.
TEST(SdlDrawListRendererTest, BlurSoftensWhatWasDrawnInsideItsAreaOnly) {
    const int w = 192, h = 108;
    SdlSurfaceRasterizer r(w, h);
    DrawList list = WhiteScreen();
    Quad(list, nullptr, {0, 0, 960, 1080}, {0, 0, 0, 1}); // left half black, right half white
    DrawCommand& blur = list.commands.emplace_back();
    blur.kind = DrawCommand::Kind::Blur;
    blur.area = {0, 540, 1920, 540}; // the lower half
    blur.radius = 40;
    // Commands run in list order and a blur works on what is already drawn, so this square must
    // keep its pure colour although it lies inside the area.
    Quad(list, nullptr, {1800, 1000, 120, 80}, {1, 0, 0, 1}); // drawn after the blur: sharp
    r.Draw(list);
    auto px = r.Pixels();
    // Above the area the edge stays sharp; inside it becomes a ramp across the edge.
    EXPECT_EQ(At(px, w, 95, 20).r, 0);
    EXPECT_EQ(At(px, w, 96, 20).r, 255);
    // Starts below any channel value so that the first pixel passes. From there red may only rise,
    // ten pixels on either side of the edge.
    int previous = -1;
    for (int x = 86; x < 106; ++x) {
        int v = At(px, w, x, 80).r;
        EXPECT_GE(v, previous) << "x " << x;
        previous = v;
    }
    // Pixel 94 was black and 97 white before the blur, so each must have taken on some of the
    // other side.
    EXPECT_GT(At(px, w, 94, 80).r, 20);
    EXPECT_LT(At(px, w, 97, 80).r, 235);
    EXPECT_EQ(At(px, w, 10, 80), (Rgba{0, 0, 0, 255})) << "far from the edge nothing changes";
    EXPECT_EQ(At(px, w, 190, 106), (Rgba{255, 0, 0, 255}));

    DrawList still = WhiteScreen();
    Quad(still, nullptr, {0, 0, 960, 1080}, {0, 0, 0, 1});
    DrawCommand& none = still.commands.emplace_back();
    none.kind = DrawCommand::Kind::Blur;
    none.area = {0, 0, 1920, 1080};
    // A radius of zero must leave the picture as it was, even with an area covering the whole
    // screen.
    none.radius = 0;
    r.Draw(still);
    EXPECT_EQ(At(r.Pixels(), w, 95, 50).r, 0);
    EXPECT_EQ(At(r.Pixels(), w, 96, 50).r, 255);
}

class SdlTextRunTest : public ::testing::Test {
protected:
    // Install hands back the engine that was in place, so installing null is how the old one is
    // read. It is put back at once, before SdlServices sets up its own.
    static void SetUpTestSuite() {
        previous_ = FontEngine::Install(nullptr);
        FontEngine::Install(previous_);
        SdlServices::Install();
    }
    static void TearDownTestSuite() { FontEngine::Install(std::move(previous_)); }
    // Static because the suite hooks run without a test object. SdlChangedFramesTest inherits the
    // hooks and shares this slot, which works because googletest finishes one suite before it
    // starts the next.
    static inline std::shared_ptr<FontEngine> previous_;
};

TEST_F(SdlTextRunTest, KoreanRunsAreDrawnInTheirColourAtTheirPlaceAndCached) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    const int w = 480, h = 270;
    SdlSurfaceRasterizer r(w, h);
    DrawList list = WhiteScreen();
    DrawCommand& run = list.commands.emplace_back();
    run.kind = DrawCommand::Kind::Text;
    run.text = "한글 글자";
    run.font = kDefaultFont;
    run.fontSize = 120;
    run.color = {0.8f, 0, 0, 1};
    run.position = {400, 300};
    // Same font, size and text as the red run, so it must not add a second cached texture. It sits
    // well below the box, where any ink from it counts as outside.
    DrawCommand invisible = run;
    invisible.color.a = 0;
    invisible.position = {400, 700};
    list.commands.push_back(invisible);
    r.Draw(list);
    r.Draw(list);
    auto px = r.Pixels();
    int inked = 0, outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = At(px, w, x, y);
            // Over white paper the ink runs from (255, 255, 255) to (204, 0, 0). At half coverage
            // it is about (230, 128, 128), so red stays above green wherever the glyph shows
            // clearly.
            if (std::min({c.r, c.g, c.b}) >= 250) continue; // paper, or the faintest edge of a glyph
            EXPECT_GT(c.r, c.g) << "ink is the run's red, at " << x << ", " << y;
            // At a quarter of the reference size the position (400, 300) becomes (100, 75) and the
            // font size 30 pixels. The box leaves some room around that.
            bool inBox = x >= 100 && y >= 75 && x < 100 + 160 && y < 75 + 45;
            (inBox ? inked : outside)++;
        }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(outside, 0) << "a clear run draws nothing, and the red one stays near its place";
    EXPECT_EQ(r.Renderer().CachedTexts(), 1u) << "one texture for one (font, size, text), tinted per run";
}

} // namespace

TEST(SdlDrawListRendererTest, TheNinePartsOfASlicedPanelMeetWithoutSeamsAtAnyScale) {
    // A nine-part panel (one triangle list over a 4 x 4 grid of shared vertices) at borders
    // that fall between device pixels, from a 48 x 48 texture whose 8-texel frame is blue and
    // whose middle is red: every pixel well inside the middle part is red (no gap to the white
    // behind, no blue column from a source rectangle one texel off), every pixel well inside
    // the frame blue.
    const float xs[4] = {413.3f, 461.3f, 1180.7f, 1228.7f};
    const float ys[4] = {167.9f, 215.9f, 420.2f, 468.2f};
    const float uv[4] = {0, 8 / 48.0f, 40 / 48.0f, 1};
    std::vector<std::uint8_t> framed;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            bool frame = x < 8 || y < 8 || x >= 40 || y >= 40;
            framed.insert(framed.end(), {static_cast<std::uint8_t>(frame ? 0 : 255), 0,
                                         static_cast<std::uint8_t>(frame ? 255 : 0), 255});
        }
    auto panel = std::make_shared<Texture>(48, 48, std::move(framed));
    const std::pair<int, int> sizes[] = {{800, 450},  {1024, 576}, {1152, 648}, {1600, 900},  {1920, 1050},
                                         {1280, 720}, {1366, 768}, {960, 540},  {1920, 1080}, {2560, 1440}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        DrawList list = WhiteScreen();
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = DrawCommand::Kind::Triangles;
        cmd.texture = panel;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                cmd.vertices.push_back({{xs[i], ys[j]}, Color::White(), {uv[i], uv[j]}});
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                int a = j * 4 + i;
                cmd.indices.insert(cmd.indices.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
            }
        SdlSurfaceRasterizer r(w, h);
        r.Draw(list);
        auto px = r.Pixels();
        Letterbox box = Letterbox::For(w, h);
        // Pixels at least one whole output pixel (plus the filter's reach) inside a part.
        auto count = [&](float x0, float y0, float x1, float y1, Rgba want) {
            Vector2 from = box.ReferenceToPixel({x0, y0}), to = box.ReferenceToPixel({x1, y1});
            int wrong = 0;
            for (int y = static_cast<int>(std::ceil(from.y)) + 1; y < static_cast<int>(std::floor(to.y)) - 1;
                 ++y)
                for (int x = static_cast<int>(std::ceil(from.x)) + 1;
                     x < static_cast<int>(std::floor(to.x)) - 1; ++x)
                    wrong += !(At(px, w, x, y) == want);
            return wrong;
        };
        EXPECT_EQ(count(xs[1], ys[1], xs[2], ys[2], {255, 0, 0, 255}), 0) << "the middle";
        EXPECT_EQ(count(xs[0], ys[0], xs[1], ys[3], {0, 0, 255, 255}), 0) << "the left side of the frame";
        EXPECT_EQ(count(xs[0], ys[2], xs[3], ys[3], {0, 0, 255, 255}), 0) << "the bottom of the frame";
        // Across each edge between parts: no white pixel anywhere inside the panel.
        int gaps = 0;
        Vector2 from = box.ReferenceToPixel({xs[0], ys[0]}), to = box.ReferenceToPixel({xs[3], ys[3]});
        for (int y = static_cast<int>(std::ceil(from.y)) + 1; y < static_cast<int>(std::floor(to.y)) - 1; ++y)
            for (int x = static_cast<int>(std::ceil(from.x)) + 1; x < static_cast<int>(std::floor(to.x)) - 1;
                 ++x)
                gaps += At(px, w, x, y).g > 0;
        EXPECT_EQ(gaps, 0) << "white shows between the parts";
    }
}

// A frame drawn as its changes onto the last one looks as the whole frame drawn afresh, and
// draws only a small part of the output when little moved.
class SdlChangedFramesTest : public SdlTextRunTest {
protected:
    // A scene like a match: a scaled background, a panel, sprites, a text.
    static DrawList Scene(float spriteX, const std::string& text, int extraSprites) {
        // Textures at least as large as they are drawn, as the game's sprites are.
        static auto background = Gradient(1920, 1080);
        static auto sprite = Gradient(128, 128);
        DrawList list = WhiteScreen();
        Quad(list, background, {0, 0, 1920, 1080});
        Quad(list, nullptr, {100, 100, 600, 400}, {0.2f, 0.3f, 0.8f, 0.7f});
        Quad(list, sprite, {spriteX, 300, 96.5f, 96.5f});
        for (int i = 0; i < extraSprites; ++i)
            Quad(list, sprite, {900.0f + 60 * i, 700, 40, 40});
        DrawCommand& run = list.commands.emplace_back();
        run.kind = DrawCommand::Kind::Text;
        run.text = text;
        run.font = kDefaultFont;
        run.fontSize = 60;
        run.color = Color::Black();
        run.position = {1400, 80};
        Quad(list, sprite, {1500, 900, 120, 120}, {1, 1, 1, 0.5f});
        return list;
    }
    static std::shared_ptr<Texture> Gradient(int w, int h) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.insert(px.end(),
                          {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                           static_cast<std::uint8_t>((x + y) % 64 < 32 ? 60 : 200), 255});
        return std::make_shared<Texture>(w, h, std::move(px));
    }
    // Pixels that differ, and the largest difference of a channel.
    static std::pair<int, int> Difference(const std::vector<std::uint8_t>& a,
                                          const std::vector<std::uint8_t>& b) {
        int n = 0, most = 0;
        for (std::size_t i = 0; i < a.size(); i += 4) {
            int d = 0;
            for (std::size_t c = 0; c < 4; ++c)
                d = std::max(d, std::abs(a[i + c] - b[i + c]));
            n += d > 0;
            most = std::max(most, d);
        }
        return {n, most};
    }
};

TEST_F(SdlChangedFramesTest, ChangedFramesLookAsWholeFramesAndDrawLittle) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    struct Step {
        const char* what;
        DrawList list;
        bool partial;     // drawn as its changes
        double mostDrawn; // share of the output drawn, at most
    };
    auto reloaded = Scene(400, "0:59", 0);
    std::vector<Step> steps;
    steps.push_back({"a sprite moves", Scene(430.25f, "1:00", 0), true, 0.05});
    steps.push_back({"the text changes", Scene(430.25f, "0:59", 0), true, 0.05});
    steps.push_back({"sprites come", Scene(430.25f, "0:59", 3), true, 0.1});
    steps.push_back({"sprites go", Scene(430.25f, "0:59", 1), true, 0.1});
    steps.push_back({"nothing changes", Scene(430.25f, "0:59", 1), true, 0.0});
    DrawList blurred = Scene(460, "0:59", 1);
    DrawCommand& blur = blurred.commands.emplace_back();
    blur.kind = DrawCommand::Kind::Blur;
    blur.area = {300, 200, 400, 300};
    blur.radius = 10;
    steps.push_back({"a blur over the change", blurred, false, 1.0});
    DrawList otherClear = Scene(460, "0:59", 1);
    otherClear.clearColor = Color::Black();
    steps.push_back({"another clear colour", otherClear, false, 1.0});
    steps.push_back({"most of the screen",
                     [] {
                         DrawList l = Scene(460, "0:59", 1);
                         Quad(l, nullptr, {0, 0, 1900, 1000}, {0, 1, 0, 0.3f});
                         return l;
                     }(),
                     false, 1.0});
    // One output size with a fractional scale, one at the reference size's half.
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{960, 540}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        SdlSurfaceRasterizer kept(w, h);
        kept.Draw(Scene(400, "1:00", 0));
        int partials = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            const bool layered = kept.Renderer().CommandsUnderChanges() > 0;
            kept.Draw(s.list, true);
            // The frame that keeps the layer under the changes is drawn whole.
            const bool keptLayer = !layered && kept.Renderer().CommandsUnderChanges() > 0;
            SdlSurfaceRasterizer fresh(w, h);
            fresh.Draw(s.list);
            // Scaled textures drawn in frames in a row are drawn from copies at their size, so a
            // damaged rectangle shows exactly that part of the whole picture.
            auto [differing, most] = Difference(kept.Pixels(), fresh.Pixels());
            EXPECT_EQ(differing, 0) << "up to " << most << " levels off";
            partials += s.partial && !keptLayer;
            EXPECT_EQ(kept.Renderer().PartialDraws(), partials);
            if (!keptLayer) {
                EXPECT_LE(static_cast<double>(kept.Renderer().LastDrawnPixels()), s.mostDrawn * w * h + 1);
            }
        }
    }
}

// Also when it was drawn from a copy at its drawn size: the copy is of the old picture.
TEST_F(SdlChangedFramesTest, AReloadedTextureIsDrawnAgain) {
    auto texture = Solid(4, 4, {255, 0, 0, 255});
    DrawList list = WhiteScreen();
    Quad(list, texture, {200, 200, 100, 100});
    SdlSurfaceRasterizer r(192, 108);
    r.Draw(list);
    r.Draw(list);
    EXPECT_EQ(r.Renderer().ScaledCopies(), 1u) << "drawn at one size in two frames in a row";
    texture->SetPixels(4, 4, [] {
        std::vector<std::uint8_t> px;
        for (int i = 0; i < 16; ++i)
            px.insert(px.end(), {0, 0, 255, 255});
        return px;
    }());
    r.Draw(list, true);
    EXPECT_EQ(r.Renderer().PartialDraws(), 1);
    EXPECT_EQ(At(r.Pixels(), 192, 25, 25), (Rgba{0, 0, 255, 255}));
}

// Something moving behind something else (a label behind a message box, a sprite under a
// clipped panel): each frame drawn as its changes onto the last is, pixel for pixel, the frame
// drawn afresh, at the window sizes whose scales fall between device pixels, also once what
// lies under the moving part is kept as a layer. The scenes draw
// plain colours and text runs only (copied one to one), so nothing is resampled and any
// difference is a stale or missing pixel.
TEST_F(SdlChangedFramesTest, WhatMovesBehindAWindowLeavesNoStalePixels) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    auto text = [](DrawList& list, const std::string& s, Vector2 at, int size, Color colour) -> DrawCommand& {
        DrawCommand& run = list.commands.emplace_back();
        run.kind = DrawCommand::Kind::Text;
        run.text = s;
        run.font = kDefaultFont;
        run.fontSize = size;
        run.color = colour;
        run.position = at;
        return run;
    };
    struct Scene {
        const char* what;
        DrawList (*make)(float step);
    };
    static decltype(text)* textOf = &text;
    const Scene scenes[] = {
        {"a label passes behind a message box",
         [](float step) {
             DrawList list = WhiteScreen();
             Quad(list, nullptr, {0, 0, 1920, 1080}, {0.85f, 0.9f, 1, 1});
             (*textOf)(list, "불러오는 중…", {300.0f + 37.3f * step, 500.3f + 3.1f * step}, 72,
                       {0.1f, 0.1f, 0.4f, 1});
             Quad(list, nullptr, {610.4f, 380.6f, 700.3f, 320.7f}, {1, 0.98f, 0.95f, 1});
             Quad(list, nullptr, {640.5f, 410.5f, 640.2f, 60.3f}, {0.3f, 0.6f, 0.3f, 1});
             (*textOf)(list, "알림", {900.2f, 500.5f}, 60, {0.2f, 0.15f, 0.1f, 1});
             return list;
         }},
        {"a block moves under a clipped panel",
         [](float step) {
             DrawList list = WhiteScreen();
             Quad(list, nullptr, {0, 0, 1920, 1080}, {0.95f, 0.9f, 0.8f, 1});
             DrawCommand& moving =
                 Quad(list, nullptr, {200.0f + 41.7f * step, 300.2f, 150.5f, 150.5f}, {0.9f, 0.2f, 0.2f, 1});
             moving.clip = RectF{150.3f, 250.7f, 1100.6f, 400.1f};
             (*textOf)(list, "점수 120", {250.0f + 29.9f * step, 330.7f}, 64, {0, 0, 0, 1}).clip =
                 RectF{150.3f, 250.7f, 1100.6f, 400.1f};
             Quad(list, nullptr, {700.3f, 200.4f, 500.5f, 500.5f}, {0.2f, 0.3f, 0.5f, 0.8f});
             return list;
         }},
    };
    const std::pair<int, int> sizes[] = {{800, 450},   {1024, 576}, {1152, 648}, {1600, 900},
                                         {1920, 1050}, {1366, 768}, {1280, 720}};
    for (const Scene& scene : scenes)
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(testing::Message() << scene.what << ", " << w << " x " << h);
            SdlSurfaceRasterizer kept(w, h);
            kept.Draw(scene.make(0));
            std::size_t layer = 0;
            for (int step = 1; step <= 24; ++step) {
                DrawList list = scene.make(static_cast<float>(step));
                kept.Draw(list, true);
                if (step == SdlDrawListRenderer::FramesBeforeLayer)
                    layer = kept.Renderer().CommandsUnderChanges();
                SdlSurfaceRasterizer fresh(w, h);
                fresh.Draw(list);
                auto [differing, most] = Difference(kept.Pixels(), fresh.Pixels());
                ASSERT_EQ(differing, 0) << "step " << step << ": up to " << most << " levels off";
            }
            // What lies under the moving part is kept as a layer after a few frames (that one
            // frame drawn whole); the frames after it start their damaged rectangles from it.
            EXPECT_GT(layer, 0u);
            EXPECT_EQ(kept.Renderer().CommandsUnderChanges(), layer);
            EXPECT_EQ(kept.Renderer().PartialDraws(), 23);
        }
}

// A font packed as a partial cut draws what it has; a text with a character it lacks waits (no
// missing-glyph boxes) until the whole font is added, which then replaces the cut: the text is
// drawn, also in a frame that draws only what changed.
TEST(SdlPartialFontTest, TextsTheCutCannotDrawWaitForTheWholeFont) {
    namespace fs = std::filesystem;
    const fs::path whole = fs::path(SdlTtfFontEngine::kSystemFontDir) / "NanumSquareRoundR.ttf";
    ASSERT_TRUE(fs::exists(whole)) << "fonts-nanum is installed";
    const fs::path root =
        fs::temp_directory_path() / ("sorvane-partial-font-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "Fonts");
    // Any cut of the face serves; it counts as partial by its name, and lacks the emoji.
    fs::copy_file(whole, root / "Fonts/Face.partial.ttf");
    auto fonts = std::make_shared<SdlTtfFontEngine>(root, root / "no-system-fonts");
    std::shared_ptr<FontEngine> previous = FontEngine::Install(fonts);

    const std::string waiting = "가\U0001F600";
    EXPECT_EQ(fonts->Resolve("Fonts/Face"), root / "Fonts/Face.partial.ttf");
    EXPECT_TRUE(fonts->Covers("Fonts/Face", 40, "가나 ABC"));
    EXPECT_FALSE(fonts->Covers("Fonts/Face", 40, waiting));
    EXPECT_FALSE(fonts->Refresh()) << "no whole font yet";

    const int w = 480, h = 270;
    SdlSurfaceRasterizer r(w, h);
    DrawList list = WhiteScreen();
    for (auto [text, x] : {std::pair{std::string("가나"), 200.0f}, std::pair{waiting, 1200.0f}}) {
        DrawCommand& run = list.commands.emplace_back();
        run.kind = DrawCommand::Kind::Text;
        run.text = text;
        run.font = "Fonts/Face";
        run.fontSize = 120;
        run.color = Color::Black();
        run.position = {x, 300};
    }
    // Dark pixels left and right of the screen's middle.
    auto ink = [&] {
        auto px = r.Pixels();
        std::pair<int, int> n{0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(px, w, x, y).r < 128) (x < w / 2 ? n.first : n.second)++;
        return n;
    };
    r.Draw(list);
    auto [drawn, waited] = ink();
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(waited, 0) << "the text with a character the cut lacks is not drawn";

    const std::uint64_t generation = FontEngine::Generation();
    fs::copy_file(whole, root / "Fonts/Face.ttf");
    EXPECT_TRUE(fonts->Refresh());
    EXPECT_NE(FontEngine::Generation(), generation) << "layouts measure again";
    EXPECT_EQ(fonts->Resolve("Fonts/Face"), root / "Fonts/Face.ttf");
    EXPECT_TRUE(fonts->Covers("Fonts/Face", 40, waiting)) << "the whole font draws what it has";
    EXPECT_FALSE(fonts->Refresh()) << "once";
    r.Draw(list, true);
    auto [drawnAfter, waitedAfter] = ink();
    EXPECT_GT(drawnAfter, 100);
    EXPECT_GT(waitedAfter, 100) << "the waiting text is drawn, though its command did not change";

    FontEngine::Install(std::move(previous));
    fonts.reset();
    fs::remove_all(root);
}
