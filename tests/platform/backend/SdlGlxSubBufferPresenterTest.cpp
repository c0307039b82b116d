// OpenGL in software on an X server (an Xvfb of the test's own, Mesa's llvmpipe through GLX):
// frames drawn as their changes into the back buffer and presented by copying only the changed
// rectangles show in the window, pixel for pixel, what a second window shows with every frame
// drawn whole; the back buffer keeps its pixels between presents.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) would rename its names.
#include <SDL_syswm.h>
#undef None
#undef Bool

#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlGlxSubBufferPresenter.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontEngine.h"

using namespace Kavro;

namespace {

// An Xvfb on the display number it chooses; DISPLAY points at it while it runs.
class OwnXServer {
public:
    bool Start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1), dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1280x800x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        if (const char* old = std::getenv("DISPLAY")) previousDisplay_ = old;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (previousDisplay_)
            setenv("DISPLAY", previousDisplay_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    pid_t pid_ = -1;
    std::optional<std::string> previousDisplay_;
};

std::shared_ptr<Texture> Gradient(int w, int h) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h),
                       static_cast<std::uint8_t>((x + y) % 64 < 32 ? 60 : 200), 255});
    return std::make_shared<Texture>(w, h, std::move(px));
}

void Quad(DrawList& list, std::shared_ptr<const Texture> texture, RectF r, Color color = Color::White()) {
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    list.AddQuad(std::move(texture), corners, {0, 0}, {1, 1}, color);
}

// A scaled background, a translucent panel, a sprite that moves and a timer text.
DrawList Scene(float spriteX, const std::string& timer) {
    static auto background = Gradient(1920, 1080);
    static auto sprite = Gradient(128, 128);
    DrawList list;
    list.clearColor = Color::White();
    Quad(list, background, {0, 0, 1920, 1080});
    Quad(list, nullptr, {100.3f, 100.6f, 600.2f, 400.5f}, {0.2f, 0.3f, 0.8f, 0.7f});
    Quad(list, sprite, {spriteX, 300, 96.5f, 96.5f});
    DrawCommand& run = list.commands.emplace_back();
    run.kind = DrawCommand::Kind::Text;
    run.text = "남은 시간 " + timer;
    run.font = kDefaultFont;
    run.fontSize = 60;
    run.color = Color::Black();
    run.position = {1300.4f, 80.2f};
    return list;
}

// A window with the accelerated renderer, in the reference space.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    explicit GlWindow(int x) {
        window = SDL_CreateWindow("sub-buffer", x, 0, 640, 360, SDL_WINDOW_OPENGL);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (renderer)
            SDL_RenderSetLogicalSize(renderer, static_cast<int>(kReferenceWidth),
                                     static_cast<int>(kReferenceHeight));
    }
    ~GlWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    // The back buffer, rows from the top, RGBA.
    std::vector<std::uint8_t> BackBuffer() const {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
        SDL_RenderSetLogicalSize(renderer, 0, 0);
        SDL_Rect all{0, 0, w, h};
        if (SDL_RenderReadPixels(renderer, &all, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) px.clear();
        SDL_RenderSetLogicalSize(renderer, static_cast<int>(kReferenceWidth),
                                 static_cast<int>(kReferenceHeight));
        return px;
    }
    // What the X server shows in the window, as RGBA (alpha 255). Xlib is what SDL and GLX
    // loaded; its image call is looked up there.
    std::vector<std::uint8_t> Shown() const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        auto getImage = xlib ? reinterpret_cast<decltype(&XGetImage)>(dlsym(xlib, "XGetImage")) : nullptr;
        if (!getImage || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        XImage* image = getImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<std::uint8_t> px;
        px.reserve(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned long p = image->f.get_pixel(image, x, y);
                px.insert(px.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                     static_cast<std::uint8_t>(p), 255});
            }
        image->f.destroy_image(image);
        return px;
    }
};

int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// `kept` shows, and holds in its back buffer, what `whole` draws of `list` drawn whole (then
// `whole` is swapped: its back buffer stays of its window's size).
void ExpectShown(const GlWindow& kept, const GlWindow& whole, const DrawList& list) {
    SdlDrawListRenderer reference(whole.renderer);
    reference.Draw(list);
    std::vector<std::uint8_t> expected = whole.BackBuffer();
    SDL_RenderPresent(whole.renderer);
    EXPECT_EQ(Differing(kept.Shown(), expected), 0) << "what the window shows";
    EXPECT_EQ(Differing(kept.BackBuffer(), expected), 0) << "the back buffer";
}

int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.empty() || a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        n += std::memcmp(&a[i], &b[i], 4) != 0;
    return n;
}

class SdlGlxSubBufferPresenterTest : public ::testing::Test {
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
        GTEST_SKIP() << "OpenGL drivers are left out of sanitizer runs";
#endif
        server_.emplace();
        if (!server_->Start()) GTEST_SKIP() << "Xvfb did not start (is it installed?)";
        if (const char* v = std::getenv("SDL_VIDEODRIVER")) previousDriver_ = v;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        // Xvfb names its display a moment before it takes connections.
        for (int i = 0; i < 1000 && !videoUp_; ++i) {
            videoUp_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!videoUp_) usleep(10000);
        }
        ASSERT_TRUE(videoUp_) << SDL_GetError();
    }
    void TearDown() override {
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
        if (previousDriver_)
            setenv("SDL_VIDEODRIVER", previousDriver_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        server_.reset();
    }

    std::optional<OwnXServer> server_;
    bool videoUp_ = false;
    std::optional<std::string> previousDriver_;
    static inline std::shared_ptr<FontEngine> previousFonts_;
};

TEST_F(SdlGlxSubBufferPresenterTest, ChangesCopiedToTheWindowShowWhatWholeFramesShow) {
    ASSERT_NE(SdlServices::Fonts(), nullptr);
    GlWindow kept(0);
    ASSERT_NE(kept.renderer, nullptr) << SDL_GetError();
    std::unique_ptr<SdlGlxSubBufferPresenter> presenter = SdlGlxSubBufferPresenter::For(kept.renderer);
    ASSERT_NE(presenter, nullptr) << "OpenGL on Xvfb is Mesa's, in software, on GLX";
    GlWindow whole(640);
    ASSERT_NE(whole.renderer, nullptr) << SDL_GetError();

    struct Step {
        const char* what;
        float spriteX;
        const char* timer;
    };
    const Step steps[] = {
        {"the first frame", 400, "1:00"},      {"a sprite moves", 430.25f, "1:00"},
        {"the text changes", 430.25f, "0:59"}, {"nothing changes", 430.25f, "0:59"},
        {"both change", 401.75f, "0:58"},
    };
    SdlDrawListRenderer drawer(kept.renderer);
    long long copied = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        DrawList list = Scene(s.spriteX, s.timer);
        presenter->BeginFrame();
        drawer.Draw(list, true);
        presenter->Present(drawer.LastDrawnRects());
        copied += static_cast<long long>(drawer.LastDrawnRects().size());
        ExpectShown(kept, whole, list);
    }
    EXPECT_EQ(drawer.PartialDraws(), 4);
    EXPECT_EQ(presenter->CopiedRects(), copied);
    EXPECT_GE(copied, 4) << "the first frame whole and a rectangle for each change";

    // A new window size: the window system makes the back buffer again, and the frame is
    // drawn whole into it.
    for (GlWindow* w : {&kept, &whole})
        SDL_SetWindowSize(w->window, 500, 300);
    int width = 0, height = 0;
    for (int i = 0; i < 500 && width != 500; ++i) {
        SDL_PumpEvents();
        SDL_GetRendererOutputSize(kept.renderer, &width, &height);
        if (width != 500) SDL_Delay(10);
    }
    ASSERT_EQ(width, 500) << "the window was not resized";
    for (float x : {380.0f, 420.5f}) {
        SCOPED_TRACE(testing::Message() << "resized, the sprite at " << x);
        DrawList list = Scene(x, "0:57");
        presenter->BeginFrame();
        drawer.Draw(list, true);
        presenter->Present(drawer.LastDrawnRects());
        ExpectShown(kept, whole, list);
    }
    EXPECT_EQ(drawer.PartialDraws(), 5) << "the first frame of the new size is drawn whole";
}

} // namespace
