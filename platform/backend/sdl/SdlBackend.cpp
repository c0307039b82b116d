/*
 * Runs the engine inside an SDL window: opens the window and its renderer, feeds it input and
 * draws its frames. Each turn of the loop handles waiting events, steps the engine, draws if
 * something changed and then waits for the pacer's deadline. Event handlers mostly set flags that
 * the loop reads later: redraw_ asks for a full repaint, paused_ stops drawing, and inputArrived_
 * and workArrived_ can end a wait early. Open() must succeed before frames can run, and Run()
 * calls it if nobody has.
 */
#include "platform/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/backend/sdl/Letterbox.h"
#include "platform/backend/sdl/MixerLibrary.h"
#include "platform/backend/sdl/SdlDrawListRenderer.h"
#include "platform/backend/sdl/SdlFrameTexture.h"
#include "platform/backend/sdl/SdlGlxSubBufferPresenter.h"
#include "platform/backend/sdl/SdlMixerAudioDevice.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/ProcessClock.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro {

namespace {
// How often a paused (background) app still steps, so queued work and quit requests are seen.
constexpr double kBackgroundStepSeconds = 0.25;
} // namespace

SdlBackendOptions SdlBackendOptions::FromEnvironment() {
    SdlBackendOptions o;
    // An unset or empty variable leaves forceSoftware at its default, and so does an unknown word
    // after the warning.
    if (const char* r = std::getenv("SORVANE_RENDERER"); r && *r) {
        std::string choice(r);
        if (choice == "software")
            o.forceSoftware = true;
        else if (choice == "accelerated" || choice == "opengl")
            o.forceSoftware = false;
        else
            Log::Warning("SdlBackend: SORVANE_RENDERER=" + choice +
                         " is neither \"software\" nor \"accelerated\"; the software renderer is used.");
    }
    o.placementFile = Application::PersistentDataPath() + "/window.json";
    return o;
}

// start_ is the zero of Now(), so all times given to the pacer are seconds since this constructor
// ran. A frame rate of zero or less means 60.
SdlBackend::SdlBackend(Engine& engine, SdlBackendOptions options)
    : engine_(engine), options_(std::move(options)), start_(Clock::now()),
      pacer_(options_.frameRate > 0 ? 1.0 / options_.frameRate : 1.0 / 60.0) {}

SdlBackend::~SdlBackend() {
    // The wake-up goes first, so that work posted during the teardown no longer pushes events.
    if (wakeEvent_) engine_.MainThread().SetWakeUp(nullptr);
    if (window_ && !options_.placementFile.empty()) placement_.Write(options_.placementFile);
    if (textInput_) SDL_StopTextInput();
    // These three were made for the renderer and have to go before it, as the renderer has to go
    // before its window.
    frameTexture_.reset();
    subBufferPresenter_.reset();
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // Video that was already running when Open() was called belongs to someone else and is left
    // on.
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Stops every SDL subsystem, so it belongs after the backend's destruction: the destructor still
// needs SDL for its renderer and window.
void SdlBackend::ShutDown() {
    SDL_Quit();
}

void SdlBackend::InstallSystems(Engine& engine, int audioBufferSamples) {
    InstallSystemsButAudio(engine);
    InstallAudio(engine, audioBufferSamples);
}

void SdlBackend::InstallSystemsButAudio(Engine& engine) {
    // First, so that the mixer loads on its worker while the systems are added and the window
    // opens.
    MixerLibrary::Preload();
    // A system the engine already has is kept, so a caller can add its own beforehand.
    if (!engine.GetSystem<Input>()) engine.AddSystem(std::make_unique<Input>());
    if (!engine.GetSystem<UIEventSystem>()) engine.AddSystem(std::make_unique<UIEventSystem>());
    if (!engine.GetSystem<RenderSystem>()) engine.AddSystem(std::make_unique<RenderSystem>());
    SdlServices::Install();
}

void SdlBackend::InstallAudio(Engine& engine, int audioBufferSamples) {
    if (!engine.GetSystem<AudioSystem>())
        engine.AddSystem(
            std::make_unique<AudioSystem>(std::make_unique<SdlMixerAudioDevice>(audioBufferSamples)));
}

double SdlBackend::Now() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

// Tries the accelerated renderer first unless software is forced, and falls back to software at
// two points: when the OpenGL window fails and when its renderer fails. Returns true at once if
// the window is already open.
bool SdlBackend::Open() {
    if (window_) return true;
    // One pointer: SDL must not turn touches into mouse events or the other way round; fingers
    // are handled as fingers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL on X11 otherwise asks the window manager to switch compositing off for the window. The
    // hint is read when the window is created, so it has to be set before that.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window's close button is a request the game may answer with a question; SDL_QUIT
    // then only comes from the system (a signal, the session ending), which quits at once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error(std::string("SdlBackend: no video display: ") + SDL_GetError());
            return false;
        }
        ownsVideo_ = true;
    }
    // Work posted from other threads (replies of the game server, finished loads) wakes a
    // loop that waits for events.
    if (Uint32 type = wakeEvent_ ? 0 : SDL_RegisterEvents(1); type != 0 && type != static_cast<Uint32>(-1)) {
        wakeEvent_ = type;
        // The function captures the event number by value and touches nothing of the backend,
        // since it may run on another thread. SDL_PushEvent() may be called from any thread.
        engine_.MainThread().SetWakeUp([type] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        });
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The accelerated renderer here is OpenGL; a window made for it is not re-created later.
    bool software = options_.forceSoftware;
    // Pure software: the window's pixels go straight to the display, without an OpenGL
    // context to show them (which would cost more memory than the whole game).
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    placement_ = OpeningPlacement();
    ScreenRect at = placement_.rect;
    if (placement_.fullscreen) {
        // Made as large as its screen too, so it covers the screen also where no window manager
        // acts on the full-screen request (a kiosk session, Xvfb).
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Just the local copy changes: placement_.rect keeps the windowed rectangle, which
        // SetFullscreen(false) goes back to.
        at = ScreenOf(at);
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), at.x, at.y, at.width, at.height,
                               flags | (software ? 0 : SDL_WINDOW_OPENGL));
    // No OpenGL window: the same window without OpenGL, and `software` now also decides which
    // renderer is asked for below.
    if (!window_ && !software) {
        software = true;
        window_ = SDL_CreateWindow(options_.title.c_str(), at.x, at.y, at.width, at.height, flags);
    }
    if (!window_) {
        Log::Error(std::string("SdlBackend: cannot open a window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, WindowPlacement::kMinimumWidth, WindowPlacement::kMinimumHeight);
    SetIcon();
    // Tries the wanted renderer and then, unless that was already software, the software one.
    if (!CreateRenderer(software) && !(!software && CreateRenderer(true))) {
        Log::Error(std::string("SdlBackend: no renderer for the window: ") + SDL_GetError());
        SDL_DestroyWindow(window_);
        // Null again, so that RunFrame() refuses to run and a later Open() starts afresh.
        window_ = nullptr;
        return false;
    }
    // The renderer now scales and centres the 1920 x 1080 picture by itself. UpdateTextInput()
    // needs the same sums from Letterbox, because the input method expects window coordinates.
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(kReferenceWidth),
                             static_cast<int>(kReferenceHeight));
    // SDL starts with text input on; it stays off until an input field takes focus.
    SDL_StopTextInput();
    drawer_ = std::make_unique<SdlDrawListRenderer>(renderer_);
    // A back buffer loses its pixels at each swap (OpenGL). OpenGL in software on GLX copies the
    // changes to the window instead of swapping, and the back buffer keeps the frame (there is
    // no vsync then: the frame cap paces); elsewhere the frame is kept in a texture.
    if (!outputKept_) {
        subBufferPresenter_ = SdlGlxSubBufferPresenter::For(renderer_);
        if (subBufferPresenter_) {
            outputKept_ = true;
            pacer_.SetVsync(false);
        } else if (SdlFrameTexture::Supported(renderer_)) {
            frameTexture_ = std::make_unique<SdlFrameTexture>(renderer_);
        }
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Log::Info("SdlBackend: window open, " + std::to_string(w) + " x " + std::to_string(h) + " pixels, " +
              rendererName_ + " renderer" + (pacer_.VsyncHonoured() ? " with vsync" : ", frame cap") +
              (frameTexture_ ? ", frame kept in a texture" : "") +
              (subBufferPresenter_ ? ", changes copied from the back buffer" : "") +
              (placement_.fullscreen ? ", full screen" : "") + ".");
    return true;
}

// A requested size wins over the remembered placement, whose file is then not even read. Without
// one, WindowPlacement::Choose() decides from the remembered placement and the screens.
WindowPlacement SdlBackend::OpeningPlacement() const {
    std::vector<ScreenRect> screens, usable;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect b{}, u{};
        // A display that does not answer is left out of both lists, so that equal indices keep
        // meaning the same screen.
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
        screens.push_back({b.x, b.y, b.w, b.h});
        usable.push_back({u.x, u.y, u.w, u.h});
    }
    if (options_.width > 0 && options_.height > 0) {
        // Asked for a size: centred on the primary screen, as a window.
        WindowPlacement p;
        ScreenRect u = usable.empty() ? ScreenRect{0, 0, options_.width, options_.height} : usable.front();
        p.rect = {u.x + (u.width - options_.width) / 2, u.y + (u.height - options_.height) / 2,
                  options_.width, options_.height};
        return p;
    }
    std::optional<WindowPlacement> remembered = WindowPlacement::Read(options_.placementFile);
    WindowPlacement p = WindowPlacement::Choose(remembered, screens, usable);
    Log::Info("SdlBackend: the window opens " +
              std::string(remembered ? "where it was last" : "fitted to the screen") + ", " +
              std::to_string(p.rect.width) + " x " + std::to_string(p.rect.height) + " at " +
              std::to_string(p.rect.x) + "," + std::to_string(p.rect.y) +
              (p.fullscreen ? ", full screen" : "") +
              (usable.empty() ? ""
                              : " (usable screen " + std::to_string(usable.front().width) + " x " +
                                    std::to_string(usable.front().height) + ")") +
              ".");
    return p;
}

// An icon is optional: each failure here returns quietly or with a log line, and Open() goes on.
void SdlBackend::SetIcon() {
    if (options_.iconPath.empty()) return;
    // Another program's resources (a test scene's folder) may hold no icon: the window keeps the
    // system's.
    if (!Resources::Locate(typeid(Texture), options_.iconPath)) {
        Log::Info("SdlBackend: no window icon \"" + options_.iconPath + "\" among the resources.");
        return;
    }
    std::shared_ptr<Texture> icon;
    try {
        icon = Resources::Load<Texture>(options_.iconPath);
    } catch (const std::exception& e) {
        Log::Warning("SdlBackend: the window's icon \"" + options_.iconPath +
                     "\" cannot be read: " + e.what());
        return;
    }
    // SDL reads the pixels straight from this buffer, so it must hold four bytes for each pixel:
    // 4096 for an icon of 32 x 32. The cast makes the product a std::size_t, which an int could
    // overflow.
    if (!icon || icon->Width() <= 0 ||
        icon->Pixels().size() < static_cast<std::size_t>(icon->Width()) * icon->Height() * 4) {
        Log::Warning("SdlBackend: the window's icon \"" + options_.iconPath + "\" has no pixels.");
        return;
    }
    // The surface borrows the texture's pixels instead of copying them, so `icon` has to outlive
    // it. SDL_SetWindowIcon() makes its own copy, which is why the surface can be freed right
    // after.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon->Pixels().data()), icon->Width(),
                                           icon->Height(), 32, icon->Width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

ScreenRect SdlBackend::ScreenOf(const ScreenRect& rect) const {
    // The screen holding the rectangle's centre, else the primary one.
    SDL_Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    // Used if no display answers: an area of the rectangle's own size at the origin.
    SDL_Rect b{0, 0, rect.width, rect.height};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect d{};
        if (SDL_GetDisplayBounds(i, &d) != 0) continue;
        if (i == 0) b = d;
        // With two screens 1920 wide side by side, a window 1000 wide at x 1500 has its centre at
        // 2000 and belongs to the second.
        if (SDL_PointInRect(&centre, &d)) return {d.x, d.y, d.w, d.h};
    }
    return {b.x, b.y, b.w, b.h};
}

void SdlBackend::SetFullscreen(bool fullscreen) {
    if (!window_ || fullscreen == placement_.fullscreen) return;
    if (fullscreen) {
        // Has to run before the flag changes, since RememberWindowRect() ignores a full-screen
        // window.
        RememberWindowRect();
        ScreenRect screen = ScreenOf(placement_.rect);
        // Moved and resized by hand as well, so the window covers the screen even where the
        // full-screen request has no effect.
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.width, screen.height);
    }
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("SdlBackend: cannot switch full screen: ") + SDL_GetError());
        return;
    }
    // Set once SDL has accepted the switch. The move and resize above merely queued their events;
    // when those are handled the flag is already true, so they do not overwrite the remembered
    // windowed rectangle.
    placement_.fullscreen = fullscreen;
    if (!fullscreen) {
        // Back where the window was before.
        const ScreenRect& r = placement_.rect;
        SDL_SetWindowSize(window_, r.width, r.height);
        SDL_SetWindowPosition(window_, r.x, r.y);
    }
    redraw_ = true;
    Log::Info(fullscreen ? std::string("SdlBackend: full screen.")
                         : "SdlBackend: windowed, " + std::to_string(placement_.rect.width) + " x " +
                               std::to_string(placement_.rect.height) + ".");
}

// Keeps placement_.rect at the last normal window rectangle, which is what leaving full screen
// restores and what the destructor saves.
void SdlBackend::RememberWindowRect() {
    if (!window_ || placement_.fullscreen) return;
    Uint32 flags = SDL_GetWindowFlags(window_);
    // A maximised or minimised window has a rectangle the user did not choose as its normal size,
    // so the previous one stays.
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (w >= WindowPlacement::kMinimumWidth && h >= WindowPlacement::kMinimumHeight)
        placement_.rect = {x, y, w, h};
}

// True means the key is used up and does not reach the game. F11 and Alt+Enter, also on the
// keypad, switch full screen.
bool SdlBackend::HandleWindowKey(const SDL_Event& e) {
    if (e.type != SDL_KEYDOWN) return false;
    SDL_Keycode key = e.key.keysym.sym;
    bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    if (key != SDLK_F11 && !(alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) return false;
    // Repeats from a held key are swallowed without switching, or the window would flip back and
    // forth.
    if (!e.key.repeat) SetFullscreen(!placement_.fullscreen);
    return true;
}

bool SdlBackend::CreateRenderer(bool software) {
    Uint32 flags = software ? SDL_RENDERER_SOFTWARE : (SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The -1 lets SDL take the first render driver that supports the flags. On failure renderer_
    // is null, and Open() may call this again.
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!renderer_) return false;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name ? info.name : "unknown";
    // Goes by the flags SDL reports, not the ones asked for, because SDL may grant something else.
    outputKept_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The software renderer never waits for the display, whatever it is asked.
    pacer_.SetVsync((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
                    (info.flags & SDL_RENDERER_SOFTWARE) == 0);
    return true;
}

void SdlBackend::Run() {
    if (!window_ && !Open()) {
        // Quitting the engine lets the caller see the failure the same way as a normal end.
        engine_.Quit();
        return;
    }
    while (RunFrame()) {
    }
}

// One turn of the loop; false means the loop should end. A quit request is looked at after the
// events, after the step and after the wait, so none of them delays the end by a whole frame.
bool SdlBackend::RunFrame() {
    if (!window_) return false;
    // Before the step, so that the engine works with the newest input.
    PumpEvents();
    if (engine_.QuitRequested()) return false;

    double dt = pacer_.BeginFrame(Now());
    // Events handled above are seen by the coming step. Clearing the flags here leaves them to
    // report what arrives during the wait at the end.
    inputArrived_ = workArrived_ = false;
    // Runs while paused too, with a time scale of 0, so that posted work and quit requests are
    // still dealt with.
    engine_.Step(static_cast<float>(dt));
    // Comes after BeginFrame(), whose deadline it may push back, and after the step, which settles
    // what the animations ask for.
    pacer_.RequestRate(engine_.RequestedFrameRate());
    UpdateTextInput();

    bool presented = false;
    if (!paused_) {
        RenderSystem* render = RenderSystem::Of(engine_);
        if (!render && !warnedNoRender_) {
            warnedNoRender_ = true;
            Log::Warning("SdlBackend: the engine has no render system; the window stays empty.");
        }
        bool changed = render && (render->FrameChanged() || redraw_);
        if (changed) {
            Draw();
            presented = true;
            // Taken right after presenting, so that the time a present spent blocked on the
            // display is part of what the pacer measures.
            pacer_.Presented(Now());
        }
        pacer_.FrameShown(changed, Now());
    }
    if (engine_.QuitRequested()) return false;
    if (paused_)
        WaitUntil(Now() + kBackgroundStepSeconds);
    else if (pacer_.ShouldWait(presented))
        WaitUntil(pacer_.NextDeadline());
    return !engine_.QuitRequested();
}

// Needs a render system and an open window; RunFrame() checks both before it calls this.
void SdlBackend::Draw() {
    // The software renderer draws into the window's own pixels, which stay between frames
    // unless the window was exposed, resized or lost its textures (redraw_); OpenGL's stay in
    // the back buffer where changes are copied to the window without a swap, else in the kept
    // frame's texture.
    const DrawList& frame = RenderSystem::Of(engine_)->Frame();
    if (subBufferPresenter_) subBufferPresenter_->BeginFrame();
    if (frameTexture_)
        frameTexture_->Draw(*drawer_, frame, !redraw_);
    else
        drawer_->Draw(frame, outputKept_ && !redraw_);
    if (subBufferPresenter_)
        subBufferPresenter_->Present(drawer_->LastDrawnRects());
    else
        SDL_RenderPresent(renderer_);
    // Cleared after the repaint, so a request stays pending until a frame has really been drawn.
    redraw_ = false;
    if (++presented_ == 1)
        Log::Info("SdlBackend: first frame presented " + std::to_string(std::lround(Now() * 1000)) +
                  " ms after the backend started, " +
                  std::to_string(std::lround(ProcessClock::MillisecondsSinceStart())) +
                  " ms after the process started.");
}

void SdlBackend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        Handle(e);
}

// Handles events as they come until the deadline, a quit request or, on an idle screen, new input
// or posted work. While paused no frame counts as changed, so a second after the last change such
// work ends the longer background wait as well.
void SdlBackend::WaitUntil(double deadline) {
    for (;;) {
        double remaining = deadline - Now();
        if (remaining <= 0 || engine_.QuitRequested()) return;
        // An idle screen answers a touch at once rather than at its slower cadence.
        if ((inputArrived_ || workArrived_) && pacer_.Idle(Now())) return;
        // Rounded up: 0.4 ms left becomes 1 ms, whereas 0 would make SDL return at once and the
        // loop spin.
        int ms = static_cast<int>(std::ceil(remaining * 1000));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) {
            Handle(e);
            // Takes whatever else is queued before the flags and the deadline are looked at again.
            PumpEvents();
        } else if (deadline - Now() > 0.002) {
            // Woken without an event well before the deadline: sleep instead of asking again.
            SDL_Delay(static_cast<Uint32>(std::ceil((deadline - Now()) * 1000)));
            return;
        }
    }
}

// Hands the collected events to the engine's Input and empties the list for the next event.
// Without an Input system they are dropped, yet they still count as input for the wait.
void SdlBackend::PushTranslated() {
    if (translated_.empty()) return;
    if (Input* input = Input::Of(engine_))
        for (InputEvent& e : translated_)
            input->Push(std::move(e));
    translated_.clear();
    inputArrived_ = true;
}

void SdlBackend::Handle(const SDL_Event& e) {
    // The number is given out at run time, so it cannot be a case label. The first test keeps 0,
    // meaning no number, from matching.
    if (wakeEvent_ && e.type == wakeEvent_) {
        workArrived_ = true;
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        engine_.Quit();
        return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        appBackground_ = true;
        UpdateBackground();
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        appBackground_ = false;
        UpdateBackground();
        return;
    case SDL_APP_LOWMEMORY:
        Resources::UnloadUnusedAssets();
        return;
    case SDL_WINDOWEVENT:
        HandleWindowEvent(e);
        return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures: upload again from the pixels kept in memory.
        if (drawer_) drawer_->ReleaseTextures();
        if (frameTexture_) frameTexture_->Release();
        redraw_ = true;
        Log::Info("SdlBackend: the renderer lost its textures; they are uploaded again.");
        return;
    default:
        // Window keys are taken out before the translator, so that the game does not also act on
        // Alt+Enter.
        if (HandleWindowKey(e)) return;
        translator_.Translate(e, translated_);
        PushTranslated();
        return;
    }
}

void SdlBackend::HandleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
    case SDL_WINDOWEVENT_MOVED:
        // Moving leaves the picture intact, so no repaint is asked for.
        RememberWindowRect();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        RememberWindowRect();
        // The same caret now maps to another place in the window, so the cached rectangle must not
        // stop UpdateTextInput() from sending it again.
        textInputRect_.reset();
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        engine_.RequestClose();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        minimised_ = true;
        UpdateBackground();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // A minimised window can come back in either state, so both end the pause.
        minimised_ = false;
        UpdateBackground();
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_SHOWN:
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        translator_.ReleaseFinger(translated_);
        // Whatever ReleaseFinger() adds has to be pushed here, as no further event may follow to
        // carry it along.
        PushTranslated();
        // On the desktop a window without focus may still be in view, so it keeps running.
        if (Application::Platform() != AppPlatform::Desktop) {
            focusLostOnMobile_ = true;
            UpdateBackground();
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focusLostOnMobile_ = false;
        UpdateBackground();
        break;
    default:
        break;
    }
}

// Any one of the three causes is enough to pause, and all must be gone before the game goes on: a
// window still minimised stays paused when focus returns.
void SdlBackend::UpdateBackground() {
    bool background = appBackground_ || minimised_ || focusLostOnMobile_;
    // Several events can report the same change, such as the two for entering the background.
    // Without this return the second would save the time scale of 0 as the one to restore, and the
    // game would stay frozen.
    if (background == paused_) return;
    paused_ = background;
    AudioSystem* audio = AudioSystem::Of(engine_);
    if (paused_) {
        savedTimeScale_ = engine_.GetTime().timeScale;
        engine_.SetTimeScale(0);
        if (audio) audio->PauseAll();
        translator_.ReleaseFinger(translated_);
        // The events still get through, because the engine is stepped while paused.
        PushTranslated();
        Log::Info("SdlBackend: in the background; game time and audio are paused.");
    } else {
        engine_.SetTimeScale(savedTimeScale_);
        if (audio) audio->ResumeAll();
        redraw_ = true;
        Log::Info("SdlBackend: back in the foreground; game time and audio go on.");
    }
}

// Called after each step, so it sees the input field that the step left focused. Text input is on
// exactly while a field has focus and the app is not paused, and SDL is told about changes alone.
void SdlBackend::UpdateTextInput() {
    InputField* field = InputField::Focused();
    bool wanted = field && !paused_;
    if (wanted && !textInput_) {
        SDL_StartTextInput();
        textInput_ = true;
        textInputRect_.reset();
    } else if (!wanted && textInput_) {
        SDL_StopTextInput();
        textInput_ = false;
    }
    if (!textInput_) return;
    // The IME's window goes next to the caret, in window points.
    RectF caret = field->CaretDrawRect();
    // Most frames leave the caret where it was, and then SDL need not be asked for sizes or told
    // anything.
    if (textInputRect_ && *textInputRect_ == caret) return;
    textInputRect_ = caret;
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    std::optional<RectF> at = Letterbox::ReferenceToWindow(caret, pw, ph, ww, wh);
    // Nothing can be placed in an empty output. The size change that ends this state also clears
    // textInputRect_, so the caret is then sent.
    if (!at) return;
    // The conversion to whole numbers cuts off fractions, so a caret 0.5 points wide would vanish
    // without the minimum of 1.
    SDL_Rect r{static_cast<int>(at->x), static_cast<int>(at->y), std::max(1, static_cast<int>(at->width)),
               std::max(1, static_cast<int>(at->height))};
    SDL_SetTextInputRect(&r);
}

} // namespace Kavro
