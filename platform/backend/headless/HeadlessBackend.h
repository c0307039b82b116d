// Drives an engine without a window: every frame lasts a fixed time, so tests are deterministic.
// It can also draw the last frame into a PNG with SDL's software renderer (no display needed;
// the same bytes on every machine, so pictures can be compared with committed ones).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace Kavro {

class SdlSurfaceRasterizer;

class HeadlessBackend {
public:
    explicit HeadlessBackend(Engine& engine, float frameSeconds = 1.0f / 60.0f);
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // What a headless run of the presentation needs, in frame order: Input, the user-interface
    // event system (after Input, which latches the pointer first), the render system and an
    // audio system on a RecordingAudioDevice; and the SDL services (image loaders, fonts).
    // Systems the engine already has are kept. Tests of plain engine rules need none of it.
    static void InstallSystems(Engine& engine);

    float FrameSeconds() const { return frameSeconds_; }
    void SetFrameSeconds(float seconds) { frameSeconds_ = seconds; }

    void Step() { engine_.Step(frameSeconds_); }
    void StepFrames(int frames);
    // Steps until at least `seconds` of unscaled time have passed.
    void RunSeconds(float seconds);
    // Steps until `done` is true or `maxFrames` have run; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 100000);
    // The main loop: steps until the engine is asked to quit (or `maxFrames`, when positive).
    void Run(int maxFrames = 0);
    // What the window's close button does in the windowed backends.
    void PressWindowClose() { engine_.RequestClose(); }

    // Draws the render system's last frame (step at least once first) at `width` x `height`
    // pixels, letterboxed like a window, and writes it as a PNG. False, with a log line, when
    // there is no render system or the file cannot be written.
    bool Rasterize(const std::string& pngPath, int width = 960, int height = 540);
    // The same drawing as RGBA8 pixels, rows top to bottom; empty without a render system.
    std::vector<std::uint8_t> RasterizePixels(int width = 960, int height = 540);

private:
    // Draws the last frame; null when there is nothing to draw with.
    SdlSurfaceRasterizer* DrawLastFrame(int width, int height);

    Engine& engine_;
    float frameSeconds_;
    // Kept between pictures of one size, so textures are uploaded once.
    std::unique_ptr<SdlSurfaceRasterizer> rasterizer_;
};

} // namespace Kavro
