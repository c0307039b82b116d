// Real sound through SDL_mixer. Every voice has a mixer channel of its own (so two pieces of
// music can cross-fade and one-shots overlap); a clip is decoded once, pitch plays a resampled
// copy, and a start position plays from inside the decoded samples. Without sound hardware it
// falls back to SDL's dummy driver, and failing that to silence, saying so in one log line.
// SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE sends what is mixed to a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;

namespace Kavro {

class SdlMixerAudioDevice : public AudioDevice {
public:
    // `bufferSamples`: sample frames per mixing pass (larger costs less CPU and adds latency).
    explicit SdlMixerAudioDevice(int bufferSamples = 1024) : bufferSamples_(bufferSamples) {}
    ~SdlMixerAudioDevice() override;
    SdlMixerAudioDevice(const SdlMixerAudioDevice&) = delete;
    SdlMixerAudioDevice& operator=(const SdlMixerAudioDevice&) = delete;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Tick(double unscaledSeconds) override;

    VoiceId Play(const VoiceRequest& request) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void Seek(VoiceId voice, double seconds) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    bool IsActive(VoiceId voice) const override;
    bool IsPaused(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    void PauseAll() override;
    void ResumeAll() override;

    // The SDL audio driver in use ("pulseaudio", "dummy", "disk"); empty when silent.
    const std::string& DriverName() const { return driver_; }
    int MixerChannels() const { return static_cast<int>(channels_.size()); }

private:
    using Clock = std::chrono::steady_clock;

    struct Decoded {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr; // null: the clip could not be decoded
        double length = 0;
        // Resampled copies by pitch in hundredths.
        std::map<int, Mix_Chunk*> pitched;
    };
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        Decoded* decoded = nullptr;
        int channel = -1;
        // A chunk made for this voice (a view from the start position, or a loop turned to
        // start there); null when it plays a cached chunk.
        Mix_Chunk* own = nullptr;
        float volume = 1;
        int pitchKey = 100;
        bool loop = false, oneShot = false, paused = false;
        // Clip seconds at the last (re)start, and the time it has run since.
        double startPosition = 0;
        double ranSeconds = 0;
        Clock::time_point runningSince;
    };

    bool OpenMixer(std::string& error);
    void GoSilent(const std::string& reason);
    Decoded* Decode(const std::shared_ptr<const AudioClip>& clip);
    Mix_Chunk* PitchedChunk(Decoded& d, int pitchKey);
    // Plays the voice on its channel from `position` (clip seconds); false when nothing is
    // left to play (past the end of a clip that does not loop).
    bool Start(Voice& v, double position);
    void ReleaseChannel(Voice& v);
    int FreeChannel();
    // Voices whose channel went quiet by itself.
    void Reap();
    void Hold(Voice& v);
    void Release(Voice& v);
    bool Running(const Voice& v) const { return !v.paused && !allPaused_; }
    double Elapsed(const Voice& v) const;
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;

    bool open_ = false;
    bool ownsSubsystem_ = false;
    bool mixerOpen_ = false;
    bool allPaused_ = false;
    std::string driver_;
    int frequency_ = 0;
    std::uint16_t format_ = 0;
    int frameBytes_ = 0;
    int bufferSamples_ = 1024;
    std::vector<VoiceId> channels_; // the voice on each mixer channel (0: free)
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<std::uint64_t, Decoded> cache_;
    VoiceId nextId_ = 1;
};

} // namespace Kavro
