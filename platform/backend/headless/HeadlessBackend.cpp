/*
 * Drives an engine one fixed-length step at a time and can picture the result. StepFrames,
 * RunSeconds, RunUntil and Run differ only in when they stop, as each advances through Step. Both
 * picture calls go through DrawLastFrame, which reads the frame held by the render system and
 * steps nothing itself.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <cmath>
#include <exception>

#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/backend/sdl/SdlServices.h"
#include "platform/backend/sdl/SdlSurfaceRasterizer.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UIEventSystem.h"

namespace Kavro {

HeadlessBackend::HeadlessBackend(Engine& engine, float frameSeconds)
    : engine_(engine), frameSeconds_(frameSeconds) {}

// Defined here, where SdlSurfaceRasterizer is a complete type; the header only forward-declares
// it, and unique_ptr cannot delete an incomplete type.
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::InstallSystems(Engine& engine) {
    if (!engine.GetSystem<Input>()) engine.AddSystem(std::make_unique<Input>());
    if (!engine.GetSystem<UIEventSystem>()) engine.AddSystem(std::make_unique<UIEventSystem>());
    if (!engine.GetSystem<RenderSystem>()) engine.AddSystem(std::make_unique<RenderSystem>());
    if (!engine.GetSystem<AudioSystem>())
        engine.AddSystem(std::make_unique<AudioSystem>(std::make_unique<RecordingAudioDevice>()));
    SdlServices::Install();
}

void HeadlessBackend::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

// With frames of 1/60 s, 0.51 s is 30.6 frames and runs 31, while a quotient of 60.00001 stays at
// 60. Zero seconds runs none.
void HeadlessBackend::RunSeconds(float seconds) {
    // Count frames up front so that float rounding never adds or drops one.
    int frames = static_cast<int>(std::ceil(seconds / frameSeconds_ - 1e-4f));
    StepFrames(frames);
}

// The condition is tested before each step, so one that already holds costs no frame; the last
// test sees the effect of the final step.
bool HeadlessBackend::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

void HeadlessBackend::Run(int maxFrames) {
    for (int i = 0; !engine_.QuitRequested() && (maxFrames <= 0 || i < maxFrames); ++i)
        Step();
}

// The returned pointer belongs to rasterizer_ and dangles once a call with another size replaces
// it.
SdlSurfaceRasterizer* HeadlessBackend::DrawLastFrame(int width, int height) {
    RenderSystem* render = RenderSystem::Of(engine_);
    if (!render) {
        Log::Error("HeadlessBackend: nothing to rasterize, the engine has no render system.");
        return nullptr;
    }
    try {
        if (!rasterizer_ || rasterizer_->Width() != width || rasterizer_->Height() != height)
            rasterizer_ = std::make_unique<SdlSurfaceRasterizer>(width, height);
    } catch (const std::exception& e) {
        // A failed construction leaves the old rasterizer in place, so it is dropped here.
        rasterizer_.reset();
        Log::Error(std::string("HeadlessBackend: cannot rasterize: ") + e.what());
        return nullptr;
    }
    rasterizer_->Draw(render->Frame());
    return rasterizer_.get();
}

bool HeadlessBackend::Rasterize(const std::string& pngPath, int width, int height) {
    SdlSurfaceRasterizer* r = DrawLastFrame(width, height);
    return r && r->SavePng(pngPath);
}

std::vector<std::uint8_t> HeadlessBackend::RasterizePixels(int width, int height) {
    SdlSurfaceRasterizer* r = DrawLastFrame(width, height);
    return r ? r->Pixels() : std::vector<std::uint8_t>{};
}

} // namespace Kavro
