// A sound channel on a node: one clip played (and restarted) with Play, any number of
// one-shots played over it, volume, pitch, loop and mute applied to all of them. The voices
// themselves live on the engine's audio device (AudioSystem); changes to the fields reach
// them by the end of the frame. A source without an audio system, or without a clip, plays
// nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Component.h"

namespace Kavro {

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    // 0..1 (values outside are clamped when applied).
    float volume = 1;
    float pitch = 1;
    // Distances of a positioned sound; kept for the framework, the game's sound is not spatial.
    float minDistance = 1;
    float maxDistance = 500;
    // Keeps playing, silently.
    bool mute = false;

    // Plays `clip` from the position set with SetTime (else from the start), restarting it if
    // it plays; one-shots go on.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShotClip` once over whatever the source plays, at volume x `volumeScale`.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale = 1);

    // The clip or a one-shot is sounding (a paused source is not playing).
    bool isPlaying() const;
    // Seconds into the clip: where it plays, or where the next Play starts.
    float time() const;
    void SetTime(float seconds);

    // The audio system's per-frame step: forgets voices that ended and applies changed fields.
    // False when nothing is left playing.
    bool SyncWithDevice(AudioDevice& device);
    // The device went away with its voices.
    void ForgetVoices();

protected:
    void OnDisable() override;

private:
    AudioDevice* Device() const;
    float EffectiveVolume() const;
    VoiceRequest Request(std::shared_ptr<const AudioClip> what, float gain) const;
    void Track();

    struct OneShot {
        VoiceId voice;
        float volumeScale;
    };
    VoiceId voice_ = 0;
    std::vector<OneShot> oneShots_;
    float startTime_ = 0;
    bool paused_ = false;
    // What the voices were last given, to send only changes.
    float sentVolume_ = 1, sentPitch_ = 1;
    bool sentLoop_ = false;
};

} // namespace Kavro
