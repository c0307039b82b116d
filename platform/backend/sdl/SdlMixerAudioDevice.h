// Real sound through SDL_mixer. Every voice has a mixer channel of its own (so two pieces of
// music can cross-fade and one-shots overlap); a clip is decoded once, pitch plays a resampled
// copy, and a start position plays from inside the decoded samples. Without sound hardware it
// falls back to SDL's dummy driver, and failing that to silence, saying so in one log line.
// Long clips (music) are decoded on a worker: their voice starts, from its start position, as
// soon as the samples are there, and counts as playing meanwhile, so the first frame does not
// wait for a whole piece of music. Voices are mixed with headroom and the mix goes through a peak limiter
// (PeakLimiter.h), so overlapping sounds never reach full scale. SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE
// sends what is mixed to a file.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioDevice.h"

struct Mix_Chunk;

namespace Kavro {

class PeakLimiter;

class SdlMixerAudioDevice : public AudioDevice {
public:
    // `bufferSamples`: sample frames per mixing pass (larger costs less CPU and adds latency).
    explicit SdlMixerAudioDevice(int bufferSamples = 1024);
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

    // What a worker decoded: the samples (headroom applied) or why there are none.
    struct DecodeResult {
        Mix_Chunk* chunk = nullptr;
        std::string error;
    };
    struct Decoded {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr; // null: the clip could not be decoded (or is still decoding)
        double length = 0;
        // Valid while a worker decodes the clip.
        std::future<DecodeResult> pending;
        // When a voice last played it (long clips' samples go after a while unplayed).
        Clock::time_point lastPlayed;
        bool Decoding() const { return pending.valid(); }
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
        // The clip is still decoding: no channel yet; it starts from startPosition when ready.
        bool waiting = false;
        // Clip seconds at the last (re)start, and the time it has run since.
        double startPosition = 0;
        double ranSeconds = 0;
        Clock::time_point runningSince;
    };

    // SDL_mixer's post-mix hook (the audio thread): limits the mixed samples in place.
    static void LimitMix(void* device, std::uint8_t* stream, int bytes);
    bool OpenMixer(std::string& error);
    void GoSilent(const std::string& reason);
    Decoded* Decode(const std::shared_ptr<const AudioClip>& clip);
    // Decodes clip bytes into the mixer's format, headroom applied (any thread).
    static DecodeResult DecodeBytes(const std::vector<std::uint8_t>& bytes, std::uint16_t format,
                                    int frameBytes, bool headroom);
    // Takes a finished worker's result into `d`; false while it still decodes.
    bool Collect(Decoded& d, bool wait);
    // Gives waiting voices whose clip is ready a channel (or drops them when it failed).
    void StartWaiting();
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
    int outputChannels_ = 0;
    std::unique_ptr<PeakLimiter> limiter_;
    int bufferSamples_ = 1024;
    std::vector<VoiceId> channels_; // the voice on each mixer channel (0: free)
    std::unordered_map<VoiceId, Voice> voices_;
    std::unordered_map<std::uint64_t, Decoded> cache_;
    VoiceId nextId_ = 1;

public:
    // Clips of more encoded bytes than this are decoded on a worker.
    static constexpr std::size_t BackgroundDecodeBytes = 256 * 1024;
    // Decoded samples of such a clip are freed when no voice played it for this long (the
    // lobby's music while a match plays); the next play decodes it again.
    static constexpr double UnplayedSeconds = 5.0;
    void KeepUnplayedFor(double seconds) { unplayedSeconds_ = seconds; }
    // Clips whose samples are decoded (or decoding) now.
    std::size_t DecodedClips() const { return cache_.size(); }

private:
    double unplayedSeconds_ = UnplayedSeconds;
};

} // namespace Kavro
