// An audio device without sound for tests: it keeps a list of every play, stop and change it
// was asked for, and plays voices on the engine's unscaled clock, as real sound does (a clip of
// known length ends when that much time, divided by the pitch, has passed; a clip of unknown
// length plays until it is stopped).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace Kavro {

class RecordingAudioDevice : public AudioDevice {
public:
    enum class EventKind { Play, Stop, Volume, Pitch, Loop, Seek, Pause, Resume, PauseAll, ResumeAll };

    struct Event {
        EventKind kind = EventKind::Play;
        VoiceId voice = 0;
        // The engine's unscaled clock when it happened.
        double at = 0;
        // The voice's clip and source, for every kind that names a voice.
        std::string clipPath;
        std::string source;
        // Play: what it started with; Volume, Pitch, Loop: the new value.
        float volume = 0;
        float pitch = 1;
        bool loop = false;
        bool oneShot = false;
        // Play: the start position; Seek: the new position (seconds into the clip).
        double startTime = 0;
    };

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

    const std::vector<Event>& Events() const { return events_; }
    // Only the events of one kind, in order.
    std::vector<Event> EventsOf(EventKind kind) const;
    void ClearEvents() { events_.clear(); }
    // Voices sounding or paused now.
    std::vector<VoiceId> ActiveVoices() const;
    // The current volume of an active voice (0 when it is not active).
    float VolumeOf(VoiceId voice) const;
    double Now() const { return now_; }

private:
    struct Voice {
        std::string clipPath, source;
        double length = 0; // 0: unknown, plays until stopped
        double position = 0;
        float volume = 1, pitch = 1;
        bool loop = false, oneShot = false, paused = false;
    };
    Event& Record(EventKind kind, VoiceId id, const Voice* voice);
    // Ends the voice when a non-looping one ran past its clip; wraps a looping one.
    bool Settle(Voice& v);

    bool open_ = false;
    bool allPaused_ = false;
    double now_ = 0;
    bool ticked_ = false;
    VoiceId nextId_ = 1;
    std::map<VoiceId, Voice> voices_;
    std::vector<Event> events_;
};

} // namespace Kavro
