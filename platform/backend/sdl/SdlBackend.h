// The window backend: a resizable, high-DPI aware SDL window showing the 1920 x 1080 reference
// screen letterboxed, and the main loop that runs the engine in it.
//
// One loop pass: pump events (pointer, text, window and app events become InputEvents or state
// changes), step the engine by the measured frame time (at most 0.1 s), start or stop text input
// as an input field takes or loses focus, draw and present only when the frame changed (or the
// window was exposed, resized, or lost its textures), then wait for events until the next frame
// is due. Pacing follows the display where presents wait for vsync and is a 60 fps cap where
// they do not (the software renderer, Xvfb). In the background (app suspended, window
// minimised, focus lost on mobile) game time and audio pause and nothing is drawn.
//
// The window opens where it was last, else fitted to the screen (WindowPlacement); F11 and
// Alt+Enter switch between full screen and the window, and the place is kept when the backend
// closes.
//
// The software renderer is the default: on the machines the game is for (no GPU, OpenGL in
// software) it starts sooner, draws a frame's changes only (its output keeps its pixels) and
// spares the 77 MB and the thread per core that software OpenGL takes. Environment:
// SORVANE_RENDERER=accelerated (or opengl) asks for the accelerated renderer with vsync; its
// back buffer keeps nothing between swaps, so frames are drawn into a kept texture
// (SdlFrameTexture), again only what changed, and copied to the window; where OpenGL runs in
// software on GLX, changes are drawn into the back buffer and only they are copied to the window
// (SdlGlxSubBufferPresenter), without swapping.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/sdl/FramePacer.h"
#include "platform/backend/sdl/SdlEventTranslator.h"
#include "platform/backend/sdl/WindowPlacement.h"
#include "platform/core/Engine.h"
#include "platform/render/Sprite.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Kavro {

class SdlDrawListRenderer;
class SdlFrameTexture;
class SdlGlxSubBufferPresenter;

struct SdlBackendOptions {
    std::string title = "Sorvane";
    // The window's first size in screen points; 0 fits it to the screen (or restores it).
    int width = 0, height = 0;
    // The window's icon: a texture's resource path ("Sprites/UI/AppIcon"); empty for none.
    std::string iconPath;
    // Where the window's last placement is kept between runs; empty keeps none.
    std::string placementFile;
    bool forceSoftware = true;
    double frameRate = 60;

    // Defaults, with SORVANE_RENDERER honoured and the placement kept among the user's data.
    static SdlBackendOptions FromEnvironment();
};

class SdlBackend {
public:
    explicit SdlBackend(Engine& engine, SdlBackendOptions options = SdlBackendOptions::FromEnvironment());
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // What the window needs, in frame order: Input, the user-interface event system, the
    // render system, an audio system on SDL_mixer; and the SDL services. Systems the engine
    // already has are kept.
    // `audioBufferSamples`: sample frames per mixing pass of the audio device.
    static void InstallSystems(Engine& engine, int audioBufferSamples = 1024);
    // The same in two steps, for a program that opens its window in between: all but the audio
    // system, with the mixer library loading on a worker meanwhile; then the audio system
    // (waiting for the mixer if it is still loading).
    static void InstallSystemsButAudio(Engine& engine);
    static void InstallAudio(Engine& engine, int audioBufferSamples = 1024);

    // Ends the SDL subsystems still running (audio, events, timers). Call once, when the program
    // ends, after the backend and the engine with its audio device are gone.
    static void ShutDown();

    // Opens the window and its renderer; false, with a log line, when there is no display.
    bool Open();
    bool IsOpen() const { return window_ != nullptr; }

    // Runs until the engine is asked to quit (the window's close button is such a request).
    void Run();
    // One pass of the loop, waiting included; false once the engine should stop.
    bool RunFrame();

    const std::string& RendererName() const { return rendererName_; }
    SDL_Window* Window() const { return window_; }
    // The draw-list renderer of the window (null before Open).
    SdlDrawListRenderer* Drawer() const { return drawer_.get(); }
    bool InBackground() const { return paused_; }
    bool IsFullscreen() const { return placement_.fullscreen; }
    // Full screen (the screen's own mode, letterboxed) or back to the window's last place.
    void SetFullscreen(bool fullscreen);
    // The placement kept when the backend closes: the window's last place, and full screen.
    const WindowPlacement& Placement() const { return placement_; }
    // Frames drawn and presented so far.
    std::int64_t PresentedFrames() const { return presented_; }

private:
    using Clock = std::chrono::steady_clock;

    double Now() const;
    bool CreateRenderer(bool software);
    void Handle(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event);
    // F11 and Alt+Enter; true when the key was one of them.
    bool HandleWindowKey(const SDL_Event& event);
    WindowPlacement OpeningPlacement() const;
    // The bounds of the screen a window at `rect` is on.
    ScreenRect ScreenOf(const ScreenRect& rect) const;
    void RememberWindowRect();
    void SetIcon();
    void PumpEvents();
    void PushTranslated();
    void WaitUntil(double deadline);
    void UpdateBackground();
    void UpdateTextInput();
    void Draw();

    Engine& engine_;
    SdlBackendOptions options_;
    Clock::time_point start_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawListRenderer> drawer_;
    // The frame kept between presents where the output does not keep it (null: none).
    std::unique_ptr<SdlFrameTexture> frameTexture_;
    // Presents by copying the changes from a back buffer that keeps its pixels (null: swaps).
    std::unique_ptr<SdlGlxSubBufferPresenter> subBufferPresenter_;
    std::string rendererName_;
    WindowPlacement placement_;
    bool ownsVideo_ = false;
    FramePacer pacer_;
    SdlEventTranslator translator_;
    std::vector<InputEvent> translated_;
    bool redraw_ = true;
    // The renderer's output keeps the last frame's pixels (frames draw only what changed).
    bool outputKept_ = false;
    // Input arrived since the frame began (an idle loop then stops waiting).
    bool inputArrived_ = false;
    // The event that work posted to the main-thread queue sends to a waiting loop (0: none).
    std::uint32_t wakeEvent_ = 0;
    bool workArrived_ = false;
    std::int64_t presented_ = 0;
    bool warnedNoRender_ = false;

    // Reasons to be in the background; any one pauses.
    bool appBackground_ = false, minimised_ = false, focusLostOnMobile_ = false;
    bool paused_ = false;
    float savedTimeScale_ = 1;

    bool textInput_ = false;
    std::optional<RectF> textInputRect_;
};

} // namespace Kavro
