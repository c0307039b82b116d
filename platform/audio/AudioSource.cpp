/*
 * Turns calls on a source into voices on the audio device and keeps only their ids. Play and
 * PlayOneShot send a request built from the current fields, then register the source with
 * AudioSystem. Its per-frame SyncWithDevice drops ended voices and sends volume, pitch and loop
 * when they differ from the values last sent. startTime_ holds a position for the next Play, and
 * paused_ covers the clip and its one-shots together.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(AudioSource, "Kavro.AudioSource")
    .Base<Component>()
    .Field("clip", &AudioSource::clip)
    .Field("loop", &AudioSource::loop)
    .Field("volume", &AudioSource::volume)
    .Field("pitch", &AudioSource::pitch)
    .Field("minDistance", &AudioSource::minDistance)
    .Field("maxDistance", &AudioSource::maxDistance)
    .Field("mute", &AudioSource::mute)
    .Property("time", &AudioSource::time, &AudioSource::SetTime)
    .Method("isPlaying", &AudioSource::isPlaying)
    .Method("Play", &AudioSource::Play)
    .Method("Stop", &AudioSource::Stop)
    .Method("Pause", &AudioSource::Pause)
    .Method("UnPause", &AudioSource::UnPause)
    .Method("PlayOneShot", &AudioSource::PlayOneShot);

AudioDevice* AudioSource::Device() const {
    AudioSystem* system = AudioSystem::Of(GetEngine());
    return system ? system->Device() : nullptr;
}

void AudioSource::Track() {
    if (AudioSystem* system = AudioSystem::Of(GetEngine())) system->Track(this);
}

float AudioSource::EffectiveVolume() const {
    return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

VoiceRequest AudioSource::Request(std::shared_ptr<const AudioClip> what, float gain) const {
    VoiceRequest r;
    r.clip = std::move(what);
    r.volume = EffectiveVolume() * gain;
    r.pitch = pitch;
    r.sourceName = GetNode().Name();
    return r;
}

void AudioSource::Play() {
    if (!clip) return;
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource.Play: the source on \"" + GetNode().Name() +
                     "\" is disabled; nothing plays");
        return;
    }
    AudioDevice* device = Device();
    if (!device) return;
    if (voice_) device->Stop(voice_);
    VoiceRequest r = Request(clip, 1.0f);
    r.loop = loop;
    r.startTime = startTime_;
    // The id is 0 if the device plays nothing. The start position is used up either way, so a
    // later Play begins at 0 unless SetTime is called again.
    voice_ = device->Play(r);
    startTime_ = 0;
    sentVolume_ = EffectiveVolume();
    sentPitch_ = pitch;
    sentLoop_ = loop;
    // Play ends a pause for the one-shots too, as it does for the clip.
    if (paused_)
        for (const OneShot& s : oneShots_)
            device->Resume(s.voice);
    paused_ = false;
    if (voice_) Track();
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale) {
    if (!oneShotClip) return;
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource.PlayOneShot: the source on \"" + GetNode().Name() +
                     "\" is disabled; nothing plays");
        return;
    }
    AudioDevice* device = Device();
    if (!device) return;
    float scale = std::max(volumeScale, 0.0f);
    // The sent values are shared by all voices, so they are reset only when the source holds none.
    // Otherwise the old values stay, and the next sync sees the difference and updates the older
    // voices too.
    if (oneShots_.empty() && !voice_) {
        sentVolume_ = EffectiveVolume();
        sentPitch_ = pitch;
    }
    VoiceRequest r = Request(std::move(oneShotClip), scale);
    r.oneShot = true;
    VoiceId id = device->Play(r);
    if (!id) return;
    oneShots_.push_back({id, scale});
    // A paused source accepts the new sound but holds it until UnPause or Play.
    if (paused_) device->Pause(id);
    Track();
}

// Clears the state even without a device. The source stays on AudioSystem's list until the next
// Update finds it has no voices.
void AudioSource::Stop() {
    AudioDevice* device = Device();
    if (device) {
        if (voice_) device->Stop(voice_);
        for (const OneShot& s : oneShots_)
            device->Stop(s.voice);
    }
    voice_ = 0;
    oneShots_.clear();
    startTime_ = 0;
    paused_ = false;
}

void AudioSource::Pause() {
    AudioDevice* device = Device();
    if (!device || paused_) return;
    // Set even when nothing plays, so a one-shot started afterwards is held as well.
    paused_ = true;
    if (voice_) device->Pause(voice_);
    for (const OneShot& s : oneShots_)
        device->Pause(s.voice);
}

void AudioSource::UnPause() {
    AudioDevice* device = Device();
    if (!device || !paused_) return;
    paused_ = false;
    if (voice_) device->Resume(voice_);
    for (const OneShot& s : oneShots_)
        device->Resume(s.voice);
}

bool AudioSource::isPlaying() const {
    if (paused_) return false;
    AudioDevice* device = Device();
    if (!device) return false;
    // The device is asked because an ended voice keeps its id here until the next sync.
    if (voice_ && device->IsActive(voice_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [device](const OneShot& s) { return device->IsActive(s.voice); });
}

float AudioSource::time() const {
    AudioDevice* device = Device();
    if (device && voice_ && device->IsActive(voice_)) return static_cast<float>(device->Position(voice_));
    return startTime_;
}

void AudioSource::SetTime(float seconds) {
    seconds = std::max(seconds, 0.0f);
    AudioDevice* device = Device();
    // An active voice, paused or not, is moved at once; otherwise the time waits for the next
    // Play.
    if (device && voice_ && device->IsActive(voice_))
        device->Seek(voice_, seconds);
    else
        startTime_ = seconds;
}

bool AudioSource::SyncWithDevice(AudioDevice& device) {
    // Ended voices go first, so the changes below are sent only to active ones.
    if (voice_ && !device.IsActive(voice_)) voice_ = 0;
    std::erase_if(oneShots_, [&device](const OneShot& s) { return !device.IsActive(s.voice); });
    if (!voice_ && oneShots_.empty()) return false;

    float v = EffectiveVolume();
    // Each one-shot keeps its own scale: volume 0.5 with a scale of 0.8 sends 0.4. Mute arrives
    // here as volume 0.
    if (v != sentVolume_) {
        if (voice_) device.SetVolume(voice_, v);
        for (const OneShot& s : oneShots_)
            device.SetVolume(s.voice, v * s.volumeScale);
        sentVolume_ = v;
    }
    if (pitch != sentPitch_) {
        if (voice_) device.SetPitch(voice_, pitch);
        for (const OneShot& s : oneShots_)
            device.SetPitch(s.voice, pitch);
        sentPitch_ = pitch;
    }
    if (voice_ && loop != sentLoop_) {
        device.SetLoop(voice_, loop);
        sentLoop_ = loop;
    }
    return true;
}

// Makes no device calls, as the voices end with their device. startTime_ is kept, so a position
// set earlier still applies to the next Play.
void AudioSource::ForgetVoices() {
    voice_ = 0;
    oneShots_.clear();
    paused_ = false;
}

// A disabled channel falls silent, and stays so until played again.
void AudioSource::OnDisable() {
    Stop();
}

} // namespace Kavro
