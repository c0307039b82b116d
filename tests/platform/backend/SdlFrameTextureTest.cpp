// The OpenGL renderer's kept frame (on SDL's offscreen video driver, OpenGL through EGL, in
// software where there is no GPU): frames drawn as their changes into the kept texture show,
// pixel for pixel, what drawing each frame whole straight into the back buffer shows, also when
// the back buffer held something else before each frame; a lost texture or a new output size
// draws the next frame whole.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlFrameTexture.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontEngine.h"

using namespace Kavro;

namespace {

std::shared_ptr<Texture> Gradient(int w, int h) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                       static_cast<std::uint8_t>((x + y) % 64 < 32 ? 60 : 200), 255});
    return std::make_shared<Texture>(w, h, std::move(px));
}

DrawCommand& Quad(DrawList& list, std::shared_ptr<const Texture> texture, RectF r,
                  Color color = Color::White()) {
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    return list.AddQuad(std::move(texture), corners, {0, 0}, {1, 1}, color);
}

// A screen like a match's: a scaled background, a translucent panel, a sprite that moves, a
// block moving under a clipped panel, a timer text, some sprites that come and go, an optional
// blur.
struct SceneState {
    float spriteX = 400;
    std::string timer = "1:00";
    int extraSprites = 0;
    bool blur = false;
};

DrawList Scene(const SceneState& s) {
    static auto background = Gradient(1920, 1080);
    static auto sprite = Gradient(128, 128);
    DrawList list;
    list.clearColor = Color::White();
    Quad(list, background, {0, 0, 1920, 1080});
    Quad(list, nullptr, {100.3f, 100.6f, 600.2f, 400.5f}, {0.2f, 0.3f, 0.8f, 0.7f});
    Quad(list, sprite, {s.spriteX, 300, 96.5f, 96.5f});
    Quad(list, sprite, {s.spriteX * 0.5f + 200, 650.2f, 150.5f, 150.5f}, {0.9f, 0.2f, 0.2f, 1}).clip =
        RectF{150.3f, 620.7f, 1100.6f, 200.1f};
    for (int i = 0; i < s.extraSprites; ++i)
        Quad(list, sprite, {900.0f + 60 * i, 700, 40, 40});
    DrawCommand& run = list.commands.emplace_back();
    run.kind = DrawCommand::Kind::Text;
    run.text = "남은 시간 " + s.timer;
    run.font = kDefaultFont;
    run.fontSize = 60;
    run.color = Color::Black();
    run.position = {1300.4f, 80.2f};
    Quad(list, sprite, {1500, 900, 120, 120}, {1, 1, 1, 0.5f});
    if (s.blur) {
        DrawCommand& blur = list.commands.emplace_back();
        blur.kind = DrawCommand::Kind::Blur;
        blur.area = {300, 200, 400, 300};
        blur.radius = 10;
    }
    return list;
}

class SdlFrameTextureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        previousFonts_ = FontEngine::Install(nullptr);
        FontEngine::Install(previousFonts_);
        SdlServices::Install();
    }
    static void TearDownTestSuite() { FontEngine::Install(std::move(previousFonts_)); }

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // As in the rest of the sanitizer run (which keeps to SDL's dummy video driver): the
        // OpenGL driver keeps per-context state it never frees and is unloaded before
        // LeakSanitizer reports, so its leaks can be neither freed nor named in a suppression.
        driverSkipped_ = true;
        GTEST_SKIP() << "OpenGL drivers are left out of sanitizer runs";
#endif
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) previousDriver_ = v;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("kept frame", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer_) GTEST_SKIP() << "no OpenGL renderer here: " << SDL_GetError();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        if (std::string(info.name) != "opengl") GTEST_SKIP() << "the renderer is " << info.name;
        ASSERT_TRUE(SdlFrameTexture::Supported(renderer_));
        SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                                 static_cast<int>(kReferenceHeight));
    }
    void TearDown() override {
        if (driverSkipped_) return;
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
        if (previousDriver_)
            setenv("SDL_VIDEODRIVER", previousDriver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    bool driverSkipped_ = false;

    // The back buffer's pixels, read before presenting.
    std::vector<std::uint8_t> BackBuffer() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        SDL_Rect all{0, 0, w, h};
        // In output pixels: the logical size would scale the rectangle.
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4), 0)
            << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                                 static_cast<int>(kReferenceHeight));
        return px;
    }
    // Presents, then fills the back buffer with magenta: what a swap leaves there is undefined.
    void PresentAndSpoil() {
        SDL_RenderPresent(renderer_);
        SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
        SDL_RenderClear(renderer_);
    }
    // The list drawn whole, through a kept frame of its own or straight into the back buffer
    // as without one.
    std::vector<std::uint8_t> DrawnWhole(const DrawList& list, bool throughTexture) {
        SdlDrawListRenderer whole(renderer_);
        if (throughTexture)
            SdlFrameTexture(renderer_).Draw(whole, list, false);
        else
            whole.Draw(list);
        std::vector<std::uint8_t> px = BackBuffer();
        PresentAndSpoil();
        return px;
    }
    // Pixels that differ, and the largest difference of a channel.
    static std::pair<int, int> Difference(const std::vector<std::uint8_t>& a,
                                          const std::vector<std::uint8_t>& b) {
        if (a.size() != b.size()) return {-1, 255};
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
    // `shown` is the frame drawn whole through a kept frame, pixel for pixel, and what the
    // back buffer showed without one: drawn into a texture, which OpenGL addresses upside
    // down, a scaled texture's filtering may come out a level apart at a stripe's edge, and
    // nothing else.
    void ExpectWhole(const std::vector<std::uint8_t>& shown, const DrawList& list) {
        EXPECT_EQ(Difference(shown, DrawnWhole(list, true)).first, 0);
        EXPECT_LE(Difference(shown, DrawnWhole(list, false)).second, 1);
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::optional<std::string> previousDriver_;
    static inline std::shared_ptr<FontEngine> previousFonts_;
};

TEST_F(SdlFrameTextureTest, FramesDrawnAsTheirChangesShowWhatWholeFramesShow) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    struct Step {
        const char* what;
        SceneState state;
        bool partial; // drawn as its changes
    };
    const Step steps[] = {
        {"the first frame", {}, false},
        {"a sprite moves", {430.25f, "1:00", 0, false}, true},
        {"the text changes", {430.25f, "0:59", 0, false}, true},
        {"sprites come", {430.25f, "0:59", 3, false}, true},
        {"sprites go", {430.25f, "0:59", 1, false}, true},
        {"nothing changes", {430.25f, "0:59", 1, false}, true},
        {"a blur over the moving sprite", {455.5f, "0:59", 1, true}, false},
        {"the blur goes", {455.5f, "0:58", 1, false}, true},
        {"the sprite moves back", {401.75f, "0:58", 1, false}, true},
    };
    SdlDrawListRenderer drawer(renderer_);
    SdlFrameTexture kept(renderer_);
    int partials = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        DrawList list = Scene(s.state);
        kept.Draw(drawer, list, true);
        std::vector<std::uint8_t> shown = BackBuffer();
        PresentAndSpoil();
        partials += s.partial;
        EXPECT_EQ(drawer.PartialDraws(), partials);
        ExpectWhole(shown, list);
    }
    EXPECT_EQ(kept.FramesThroughTexture(), static_cast<int>(std::size(steps)));
}

TEST_F(SdlFrameTextureTest, ALostTextureOrANewOutputSizeDrawsTheNextFrameWhole) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    SdlDrawListRenderer drawer(renderer_);
    SdlFrameTexture kept(renderer_);
    kept.Draw(drawer, Scene({}), true);
    PresentAndSpoil();

    // What the renderer's reset does: the uploads and the kept frame go.
    drawer.ReleaseTextures();
    kept.Release();
    DrawList moved = Scene({420, "0:59", 0, false});
    kept.Draw(drawer, moved, true);
    EXPECT_EQ(drawer.PartialDraws(), 0);
    std::vector<std::uint8_t> shown = BackBuffer();
    PresentAndSpoil();
    ExpectWhole(shown, moved);

    SDL_SetWindowSize(window_, 1000, 700);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    ASSERT_EQ(w, 1000) << "the offscreen window keeps its size";
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    DrawList again = Scene({440, "0:58", 0, false});
    kept.Draw(drawer, again, true);
    EXPECT_EQ(drawer.PartialDraws(), 0);
    shown = BackBuffer();
    PresentAndSpoil();
    ExpectWhole(shown, again);
    kept.Draw(drawer, Scene({460, "0:58", 0, false}), true);
    EXPECT_EQ(drawer.PartialDraws(), 1) << "the next change on the new size is drawn as a change";
}

} // namespace
