// What audio sources need of a sound output: voices that play a clip with a volume, pitch,
// loop flag and start position, and can be changed, paused and stopped while they play.
// Backends implement it (SDL_mixer for real sound, a recording device for tests). Every call
// is made on the main thread; a device that could not open keeps answering, as a silent one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace Kavro {

// Names one playing sound on a device; 0 names none.
using VoiceId = std::uint64_t;

struct VoiceRequest {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    // Seconds into the clip where playing starts.
    double startTime = 0;
    // Played over whatever its source already plays (it never loops).
    bool oneShot = false;
    // The name of the source's node, for logs and recordings.
    std::string sourceName;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // False when no sound can be made; the device then does nothing, without failing.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The engine's unscaled clock, once per frame before anything plays (devices that keep
    // real time may ignore it).
    virtual void Tick(double unscaledSeconds) {}

    // 0 when nothing plays (no clip, or a clip the device cannot decode).
    virtual VoiceId Play(const VoiceRequest& request) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual void SetPitch(VoiceId voice, float pitch) = 0;
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    // Moves a playing voice to `seconds` into its clip.
    virtual void Seek(VoiceId voice, double seconds) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;

    // Still sounding or paused: false once it ended, was stopped, or never started.
    virtual bool IsActive(VoiceId voice) const = 0;
    virtual bool IsPaused(VoiceId voice) const = 0;
    // Seconds into the clip; 0 for a voice that is not active.
    virtual double Position(VoiceId voice) const = 0;

    // Holds every voice where it is (the application went to the background) and lets them
    // go on; voices paused one by one stay paused.
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
};

} // namespace Kavro
