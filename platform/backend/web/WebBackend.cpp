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
#include "platform/backend/sdl/SdlImageLoader.h"
#include "platform/backend/sdl/SdlMixerAudioDevice.h"
#include "platform/backend/web/WebBars.h"
#include "platform/backend/web/WebFrameLog.h"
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
// An animation frame this close to the next frame's deadline counts as due (they come about a
// display slot apart, give or take).
constexpr double kDeadlineSlackSeconds = 0.004;
// Main-thread milliseconds of a frame after which no more pictures are uploaded in it.
constexpr double kPrepareBudgetMs = 6;
// The smallest control a fingertip hits reliably, in CSS pixels.
constexpr float kMinimumTargetCssPixels = 44;

// A ring of the latest frame times. Until it is full, the valid entries are exactly the first
// count ones, which FrameMilliseconds relies on when it copies them.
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

WebFrameLog& FrameLog() {
    static WebFrameLog log;
    return log;
}
} // namespace

// clang-format off
// SDL asks for the canvas's WebGL context through emscripten's EGL, which knows no way to keep
// the drawing buffer: the canvas's getContext adds it, so the canvas keeps its pixels between
// frames and a frame draws only what changed (the browser composites a canvas only in frames
// that drew into it).
EM_JS(void, kavro_web_keep_drawing_buffer, (), {
    var canvas = Module['canvas'];
    if (!canvas || canvas.kavroKeepsDrawingBuffer) return;
    var getContext = canvas.getContext.bind(canvas);
    canvas.getContext = function(type, attributes) {
        if (type === 'webgl' || type === 'webgl2' || type === 'experimental-webgl')
            attributes = Object.assign({}, attributes || {}, {preserveDrawingBuffer: true});
        return getContext(type, attributes);
    };
    canvas.kavroKeepsDrawingBuffer = true;
});

// The page's audio context, made before SDL opens its audio (SDL takes one it finds): it asks
// for playback latency, for which the browser mixes and hands sound on in larger blocks, at
// about half the CPU of an interactive context. Sounds start about 50 ms later; a tap does not
// feel it. A browser that takes no options gets SDL's own context.
EM_JS(void, kavro_web_prepare_audio_context, (), {
    var SDL2 = Module['SDL2'] = Module['SDL2'] || {};
    if (SDL2.audioContext || typeof AudioContext === 'undefined') return;
    try {
        SDL2.audioContext = new AudioContext({latencyHint: 'playback'});
    } catch (e) {
        SDL2.audioContext = undefined;
    }
});

// Whether the canvas's WebGL context keeps its drawing buffer.
EM_JS(int, kavro_web_drawing_buffer_kept, (), {
    var context = Module['ctx'];
    var attributes = context && context.getContextAttributes ? context.getContextAttributes() : null;
    return attributes && attributes.preserveDrawingBuffer ? 1 : 0;
});
// clang-format on

double WebBackend::FrameMilliseconds(double percentile) {
    FrameTimes& t = Times();
    if (t.count == 0) return 0;
    std::vector<double> sorted(t.ms.begin(), t.ms.begin() + t.count);
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, without interpolation: with 5 samples, percentile 50 gives rank 2, the middle
    // one, and 90 gives 3.6, rounded to 4, the slowest. Ranks run from 0 to count - 1, so the
    // index stays in range.
    double rank = std::clamp(percentile, 0.0, 100.0) / 100.0 * (t.count - 1);
    return sorted[static_cast<std::size_t>(std::lround(rank))];
}

WebBackend::WebBackend(Engine& engine)
    : engine_(engine), start_(emscripten_get_now() / 1000.0), pacer_(1.0 / 60.0) {
    pacer_.SetVsync(true);
}

WebBackend::~WebBackend() {
    SdlImageLoader::SetLoadedHandler({});
    WebPage::SetHandlers(nullptr, nullptr, nullptr);
    bars_.reset();
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void WebBackend::InstallSystems(Engine& engine) {
    kavro_web_prepare_audio_context();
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
    // In the browser pictures load on the main thread, between frames.
    SdlImageLoader::SetLoadedHandler(
        [this](const std::shared_ptr<const Texture>& texture) { toPrepare_.push_back(texture); });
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
    if (accelerated) kavro_web_keep_drawing_buffer();
    window_ = SDL_CreateWindow(title.c_str(), 0, 0, w, h, flags);
    if (!window_) {
        Log::Error(std::string("WebBackend: cannot open the canvas: ") + SDL_GetError());
        return false;
    }
    renderer_ =
        SDL_CreateRenderer(window_, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (renderer_) {
        // The software renderer draws into a surface of its own, which keeps its pixels too.
        outputKept_ = !accelerated || kavro_web_drawing_buffer_kept() != 0;
        if (!outputKept_)
            Log::Info("WebBackend: the canvas does not keep its pixels; every frame is drawn whole.");
        return true;
    }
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
    // The first 0 asks for the browser's animation frames, the second makes the call return at
    // once. The loop then runs after Start has returned, so this object has to outlive it.
    emscripten_set_main_loop_arg([](void* self) { static_cast<WebBackend*>(self)->Frame(); }, this, 0, 0);
    animationFrames_ = true;
}

void WebBackend::UseAnimationFrames(bool yes) {
    // Frame calls this each time, so an unchanged pace costs nothing. After the finish the loop is
    // cancelled and its timing must not be touched.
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
    // Quit comes before the loop is cancelled, because no later frame would carry it out.
    engine_.Quit();
    finished_ = true;
    emscripten_cancel_main_loop();
}

void WebBackend::Frame() {
    if (finished_) return;
    double began = emscripten_get_now();
    WebFrameLog::Frame record;
    if (lastFrameOnAnimation_ && animationFrames_) record.intervalMs = began - lastFrameStart_;
    lastFrameOnAnimation_ = animationFrames_;
    lastFrameStart_ = began;
    // The engine asked for fewer frames than the display shows (a clip at 30 a second): the
    // animation frames in between pass without work, unless input is waiting.
    if (animationFrames_ && !paused_ && !redraw_ && Now() < pacer_.NextDeadline() - kDeadlineSlackSeconds &&
        !WebPage::WakePending() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        record.workMs = emscripten_get_now() - began;
        Kavro::FrameLog().Add(record);
        return;
    }
    const int uploadsBefore = drawer_ ? drawer_->Uploads() : 0;
    const int partialBefore = drawer_ ? drawer_->PartialDraws() : 0;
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
    pacer_.RequestRate(engine_.RequestedFrameRate());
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
        PrepareTextures(began);
        record.drawn = changed;
    }
    if (engine_.QuitRequested()) {
        finished_ = true;
        emscripten_cancel_main_loop();
        Log::Info("WebBackend: the game has finished.");
        WebPage::GameFinished();
        return;
    }
    UseAnimationFrames(input || changed || textInput_ || !toPrepare_.empty() || !pacer_.Idle(Now()));
    record.workMs = emscripten_get_now() - began;
    Times().Add(record.workMs);
    if (drawer_) {
        record.uploads = drawer_->Uploads() - uploadsBefore;
        record.partial = drawer_->PartialDraws() != partialBefore;
        if (record.drawn) record.drawnPixels = drawer_->LastDrawnPixels();
        int pw = 0, ph = 0;
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
        record.outputPixels = static_cast<long long>(pw) * ph;
    }
    Kavro::FrameLog().Add(record);
}

void WebBackend::PrepareTextures(double frameBeganMs) {
    if (!drawer_) return;
    // What was prepared counts as on screen, so the renderer keeps it.
    std::erase_if(prepared_, [this](const std::weak_ptr<const Texture>& weak) {
        std::shared_ptr<const Texture> texture = weak.lock();
        if (texture) drawer_->Prepare(*texture);
        return !texture;
    });
    while (!toPrepare_.empty() && emscripten_get_now() - frameBeganMs < kPrepareBudgetMs) {
        std::shared_ptr<const Texture> texture = toPrepare_.front().lock();
        toPrepare_.pop_front();
        if (!texture) continue;
        drawer_->Prepare(*texture);
        prepared_.push_back(texture);
    }
}

void WebBackend::Draw() {
    // Where the canvas kept the last frame, only what changed since is drawn again.
    const bool whole = !outputKept_ || redraw_;
    const int partialBefore = drawer_->PartialDraws();
    drawer_->Draw(RenderSystem::Of(engine_)->Frame(), !whole);
    bars_->Fill(Now(), drawer_->PartialDraws() == partialBefore);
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
    // A repeated hide must not get past this line: the first saves a time scale of, say, 1 and
    // sets 0, and a second would save that 0 and leave the game frozen when shown.
    if (background == paused_) return;
    paused_ = background;
    AudioSystem* audio = AudioSystem::Of(engine_);
    if (paused_) {
        savedTimeScale_ = engine_.GetTime().timeScale;
        engine_.SetTimeScale(0);
        if (audio) audio->PauseAll();
        // A finger lifted while the page is hidden might never be reported, so it is released now.
        // The event joins translated_, which Frame pushes after polling.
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
    // C linkage gives the page a plain name to call, and EMSCRIPTEN_KEEPALIVE stops the linker
    // from dropping a function that no C++ code calls. Before the first frame has been timed it
    // returns 0.
    return Kavro::WebBackend::FrameMilliseconds(percentile);
}

// The frames since the last reset, as WebFrameLog's JSON report.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kavro_web_frame_report() {
    static std::string report;
    report = Kavro::FrameLog().Report();
    return report.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kavro_web_frame_reset() {
    Kavro::FrameLog().Reset();
}
