// The engine's sound service: owns the audio device, hands it the clock each frame and keeps
// every source that plays in step with it (changed volumes and pitches reach the device,
// voices that ended make their source stop playing).
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"

namespace Kavro {

class AudioSource;

class AudioSystem : public EngineSystem {
public:
    // Opens `device` (a null device: no sound at all).
    explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
    ~AudioSystem() override;

    static AudioSystem* Of(Engine& engine);

    AudioDevice* Device() const { return device_.get(); }
    // Closes the current device (its voices end) and opens `device`.
    void SetDevice(std::unique_ptr<AudioDevice> device);

    // The application went to the background and came back.
    void PauseAll();
    void ResumeAll();
    bool AllPaused() const { return allPaused_; }

    void BeginFrame(Engine& engine) override;
    void Update(Engine& engine) override;

    // A source that has voices; it is followed until they end.
    void Track(AudioSource* source);

private:
    std::unique_ptr<AudioDevice> device_;
    std::vector<Handle<AudioSource>> sources_;
    bool allPaused_ = false;
};

} // namespace Kavro
