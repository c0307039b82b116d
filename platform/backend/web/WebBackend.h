// The browser backend: the game on the page's canvas through SDL2 compiled to WebAssembly, with
// the SDL backend's draw-list renderer, event translator, SDL_mixer audio and SDL services.
//
// The loop runs on the browser's animation frames (emscripten_set_main_loop): each one steps the
// engine by the measured frame time (at most 0.1 s) and draws only when the frame changed (or
// the canvas was resized), and then only what changed: the canvas keeps its pixels between frames
// (WebGL's preserved drawing buffer; the software renderer's own surface). Frames follow the
// rate the engine's animations ask for (FramePacer's rules): at 30 a second every other
// animation frame passes without work. After a second without change it leaves the animation frames for a
// slower timer, and any input brings it straight back. The canvas fills the page (its CSS size)
// at the device's pixel ratio, so text is sharp on high-density screens (without WebGL, at its
// CSS size); the 1920 x 1080 screen is letterboxed in it, its edges carried on into the bars
// (WebBars). Mouse and the first finger are the one pointer, placed through the renderer's
// logical size (SDL's touch handler keeps the browser from making mouse events of touches).
// Every picture is uploaded soon after it loads, a few milliseconds' worth a frame, and stays
// uploaded while it lives: the match's pictures are loaded with its scene, so its first pops,
// quizzes and characters upload nothing. Typing goes through the page's hidden text boxes and their input
// method (WebPage). A hidden tab pauses game time and audio.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/sdl/FramePacer.h"
#include "platform/backend/sdl/SdlEventTranslator.h"
#include "platform/core/Engine.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Kavro {

class SdlDrawListRenderer;
class WebBars;

class WebBackend {
public:
    explicit WebBackend(Engine& engine);
    ~WebBackend();
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    // The same systems as the SDL backend (input, UI events, rendering, SDL_mixer audio).
    static void InstallSystems(Engine& engine);

    // Opens the canvas's window and its renderer; false, with a log line, when it cannot.
    bool Open();
    // Hands the loop to the browser; returns at once, the frames follow.
    void Start();

    // One frame (the browser calls it).
    void Frame();

    // Main-thread milliseconds of the frames that ran lately (input, engine step, drawing), at
    // the given percentile (0..100) of the last FrameTimeSamples frames; for measurements.
    static double FrameMilliseconds(double percentile);
    static constexpr int FrameTimeSamples = 240;

private:
    double Now() const;
    // The canvas's window and renderer: WebGL at the device's pixel ratio, or the software
    // renderer at the canvas's CSS size; false (and nothing open) when that one cannot start.
    bool OpenCanvas(const std::string& title, bool accelerated);
    void Handle(const SDL_Event& event);
    void UpdateTargetSize();
    void SetBackground(bool background);
    void UpdateTextInput();
    void Draw();
    // Uploads pictures loaded since (within a share of the frame) and keeps those uploaded so.
    void PrepareTextures(double frameBeganMs);
    void UseAnimationFrames(bool yes);
    void Closing();

    Engine& engine_;
    double start_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlDrawListRenderer> drawer_;
    std::unique_ptr<WebBars> bars_;
    FramePacer pacer_;
    SdlEventTranslator translator_;
    std::vector<InputEvent> translated_;
    bool redraw_ = true;
    // The canvas keeps the last frame's pixels (frames draw only what changed).
    bool outputKept_ = false;
    // The fonts' generation of the last frame drawn: a change draws the whole frame again.
    std::uint64_t fontGeneration_ = 0;
    bool animationFrames_ = true;
    // The previous frame's start (ms) and whether it came on an animation frame.
    double lastFrameStart_ = 0;
    bool lastFrameOnAnimation_ = false;
    bool paused_ = false;
    bool finished_ = false;
    float savedTimeScale_ = 1;
    std::int64_t presented_ = 0;
    // Loaded pictures not uploaded yet, and those uploaded before they were drawn (kept
    // uploaded while they live).
    std::deque<std::weak_ptr<const Texture>> toPrepare_;
    std::vector<std::weak_ptr<const Texture>> prepared_;
    bool textInput_ = false;
    std::optional<RectF> textInputRect_;
    bool textInputSecret_ = false;
};

} // namespace Kavro
