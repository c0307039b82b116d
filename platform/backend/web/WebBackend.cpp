#include "platform/backend/web/WebBackend.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/backend/sdl/Letterbox.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlMixerAudioDevice.h"
#include "platform/backend/web/WebBars.h"
#include "platform/backend/web/WebPage.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/FontEngine.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro {

namespace {
// The pace of an idle screen, off the animation frames; input brings the frames back at once.
constexpr int kIdleFrameMilliseconds = 250;
constexpr int kAudioBufferSamples = 2048;
// The smallest control a fingertip hits reliably, in CSS pixels.
constexpr float kMinimumTargetCssPixels = 44;

struct FrameTimes {
    std::array<double, WebBackend::FrameTimeSamples> ms{};
    int next = 0, count = 0;
    void Add(double value) {
        ms[next] = value;
        next = (next + 1) % WebBackend::FrameTimeSamples;
        count = std::min(count + 1, WebBackend::FrameTimeSamples);
    }
};

FrameTimes& Times() {
    static FrameTimes times;
    return times;
}
} // namespace

double WebBackend::FrameMilliseconds(double percentile) {
    FrameTimes& t = Times();
    if (t.count == 0) return 0;
    std::vector<double> sorted(t.ms.begin(), t.ms.begin() + t.count);
    std::sort(sorted.begin(), sorted.end());
    double rank = std::clamp(percentile, 0.0, 100.0) / 100.0 * (t.count - 1);
    return sorted[static_cast<std::size_t>(std::lround(rank))];
}

WebBackend::WebBackend(Engine& engine)
    : engine_(engine), start_(emscripten_get_now() / 1000.0), pacer_(1.0 / 60.0) {
    pacer_.SetVsync(true);
}

WebBackend::~WebBackend() {
    WebPage::SetHandlers(nullptr, nullptr, nullptr);
    bars_.reset();
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void WebBackend::InstallSystems(Engine& engine) {
    // The browser mixes in larger passes than a desktop: each pass is a trip through its audio
    // callback, and the music plays all the time (46 ms of latency is not felt on a tap). The
    // mixer takes the page's own sample rate, so no pass is resampled. Otherwise the same systems
    // in the same frame order as the SDL backend's.
    SdlBackend::InstallSystems(engine, kAudioBufferSamples);
}

double WebBackend::Now() const {
    return emscripten_get_now() / 1000.0 - start_;
}

bool WebBackend::Open() {
    if (window_) return true;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keys go to the canvas only: the page's hidden text box and its input method keep theirs.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("WebBackend: no video: ") + SDL_GetError());
        return false;
    }
    // SDL names the page after its window: the window takes the page's own title.
    const std::string title = WebPage::Title();
    if (!OpenCanvas(title, true) && !OpenCanvas(title, false)) return false;
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    SDL_StopTextInput();
    drawer_ = std::make_unique<SdlDrawListRenderer>(renderer_);
    bars_ = std::make_unique<WebBars>(renderer_);
    UpdateTargetSize();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    Log::Info("WebBackend: canvas open, " + std::to_string(pw) + " x " + std::to_string(ph) + " pixels, " +
              (info.name ? info.name : "unknown") + " renderer.");
    WebPage::SetHandlers([](void* self) { static_cast<WebBackend*>(self)->UseAnimationFrames(true); },
                         [](void* self) { static_cast<WebBackend*>(self)->Closing(); }, this);
    return true;
}

bool WebBackend::OpenCanvas(const std::string& title, bool accelerated) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
    int w = cssWidth > 1 ? static_cast<int>(cssWidth) : 1280,
        h = cssHeight > 1 ? static_cast<int>(cssHeight) : 720;
    // WebGL draws at the device's pixel ratio. The software renderer draws into a surface of the
    // window's CSS size, which the page copies to the canvas pixel for pixel: its canvas keeps the
    // CSS size, or the picture would fill only the top-left part of a high-density canvas.
    Uint32 flags = SDL_WINDOW_RESIZABLE | (accelerated ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    window_ = SDL_CreateWindow(title.c_str(), 0, 0, w, h, flags);
    if (!window_) {
        Log::Error(std::string("WebBackend: cannot open the canvas: ") + SDL_GetError());
        return false;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (renderer_) return true;
    if (accelerated)
        Log::Warning(std::string("WebBackend: no WebGL (") + SDL_GetError() +
                     "); the canvas is drawn by the software renderer at its CSS size.");
    else
        Log::Error(std::string("WebBackend: no renderer for the canvas: ") + SDL_GetError());
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
}

void WebBackend::Start() {
    emscripten_set_main_loop_arg([](void* self) { static_cast<WebBackend*>(self)->Frame(); }, this, 0, 0);
    animationFrames_ = true;
}

void WebBackend::UseAnimationFrames(bool yes) {
    if (yes == animationFrames_ || finished_) return;
    animationFrames_ = yes;
    if (yes)
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    else
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kIdleFrameMilliseconds);
}

void WebBackend::Closing() {
    // The page goes away: the quit listeners send what they must now (their requests outlive
    // the page); nothing runs after this.
    if (finished_) return;
    engine_.Quit();
    finished_ = true;
    emscripten_cancel_main_loop();
}

void WebBackend::Frame() {
    if (finished_) return;
    double began = emscripten_get_now();
    bool input = WebPage::TakeWake();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Handle(e);
    if (!translated_.empty()) input = true;
    std::vector<InputEvent> page = WebPage::TakeInput();
    translated_.insert(translated_.end(), std::make_move_iterator(page.begin()),
                       std::make_move_iterator(page.end()));
    if (Input* in = Input::Of(engine_))
        for (InputEvent& ev : translated_)
            in->Push(std::move(ev));
    translated_.clear();

    double now = Now();
    double dt = pacer_.BeginFrame(now);
    engine_.Step(static_cast<float>(dt));
    UpdateTextInput();

    bool changed = false;
    if (!paused_) {
        RenderSystem* render = RenderSystem::Of(engine_);
        if (FontEngine::Generation() != fontGeneration_) {
            fontGeneration_ = FontEngine::Generation();
            redraw_ = true;
        }
        changed = render && (render->FrameChanged() || redraw_);
        if (changed) Draw();
        pacer_.FrameShown(changed, Now());
    }
    if (engine_.QuitRequested()) {
        finished_ = true;
        emscripten_cancel_main_loop();
        Log::Info("WebBackend: the game has finished.");
        WebPage::GameFinished();
        return;
    }
    UseAnimationFrames(input || changed || textInput_ || !pacer_.Idle(Now()));
    Times().Add(emscripten_get_now() - began);
}

void WebBackend::Draw() {
    drawer_->Draw(RenderSystem::Of(engine_)->Frame());
    bars_->Fill(Now());
    SDL_RenderPresent(renderer_);
    redraw_ = false;
    if (++presented_ == 1) {
        double ms = Now() * 1000;
        Log::Info("WebBackend: first frame drawn " + std::to_string(std::lround(ms)) +
                  " ms after the backend started.");
        WebPage::FirstFrameShown(ms);
    }
}

void WebBackend::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        return; // the page closing is told through WebPage, in time to act on it
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            UpdateTargetSize();
            textInputRect_.reset();
            redraw_ = true;
            UseAnimationFrames(true);
            return;
        case SDL_WINDOWEVENT_HIDDEN:
            SetBackground(true);
            return;
        case SDL_WINDOWEVENT_SHOWN:
            SetBackground(false);
            return;
        default:
            return;
        }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (drawer_) drawer_->ReleaseTextures();
        redraw_ = true;
        Log::Info("WebBackend: the canvas lost its textures; they are uploaded again.");
        return;
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_KEYDOWN:
        return; // typing comes from the page's text box
    default:
        translator_.Translate(e, translated_);
        return;
    }
}

void WebBackend::UpdateTargetSize() {
    // On a small screen the reference screen's controls shrink with it: each takes presses
    // within at least a fingertip's size (a phone's close buttons are drawn a little smaller).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    Letterbox box = Letterbox::For(ww, wh);
    if (UIEventSystem* ui = UIEventSystem::Of(engine_); ui && box.scale > 0)
        ui->SetMinimumTargetSize(kMinimumTargetCssPixels / box.scale);
}

void WebBackend::SetBackground(bool background) {
    if (background == paused_) return;
    paused_ = background;
    AudioSystem* audio = AudioSystem::Of(engine_);
    if (paused_) {
        savedTimeScale_ = engine_.GetTime().timeScale;
        engine_.SetTimeScale(0);
        if (audio) audio->PauseAll();
        translator_.ReleaseFinger(translated_);
        Log::Info("WebBackend: the page is hidden; game time and audio are paused.");
    } else {
        engine_.SetTimeScale(savedTimeScale_);
        if (audio) audio->ResumeAll();
        redraw_ = true;
        UseAnimationFrames(true);
        Log::Info("WebBackend: the page is shown again; game time and audio go on.");
    }
}

void WebBackend::UpdateTextInput() {
    InputField* field = InputField::Focused();
    bool wanted = field && !paused_;
    if (!wanted) {
        if (textInput_) WebPage::SetTextInput(false, {}, false);
        textInput_ = false;
        return;
    }
    RectF caret = field->CaretDrawRect();
    bool secret = field->contentType == InputField::ContentType::Password;
    if (textInput_ && textInputRect_ && *textInputRect_ == caret && textInputSecret_ == secret) return;
    textInput_ = true;
    textInputRect_ = caret;
    textInputSecret_ = secret;
    // The page's text box goes over the caret, in CSS pixels of the page.
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (std::optional<RectF> at = Letterbox::ReferenceToWindow(caret, pw, ph, ww, wh))
        WebPage::SetTextInput(true, *at, secret);
}

} // namespace Kavro

// For measurements from the page (tests/web/measure.mjs).
extern "C" EMSCRIPTEN_KEEPALIVE double kavro_web_frame_ms(double percentile) {
    return Kavro::WebBackend::FrameMilliseconds(percentile);
}
