/*
 * Simulates audio playback as bookkeeping: voices_ holds what is playing, events_ what was asked
 * for. Play adds a voice, Tick moves the voices along the clock, and Settle decides after each
 * move whether a voice lives on. Events carry the time of the latest Tick, so requests between two
 * ticks share one time. A voice that reaches its end leaves voices_ without an event.
 */
#include "platform/backend/headless/RecordingAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace Kavro {

bool RecordingAudioDevice::Open() {
    open_ = true;
    return true;
}

// Voices vanish without Stop events; the event list and the id counter are kept, so ids are not
// reused after reopening.
void RecordingAudioDevice::Close() {
    voices_.clear();
    open_ = false;
}

// Returns whether the voice stays alive. In a 2 s clip, position 5 wraps to 1 when looping;
// without looping, position 2 already counts as ended.
bool RecordingAudioDevice::Settle(Voice& v) {
    if (v.length <= 0) return true;
    if (v.loop) {
        v.position = std::fmod(v.position, v.length);
        return true;
    }
    return v.position < v.length;
}

void RecordingAudioDevice::Tick(double unscaledSeconds) {
    // The first tick only sets the clock, so voices started before it do not jump ahead by the
    // engine's elapsed time.
    double dt = ticked_ ? unscaledSeconds - now_ : 0;
    // The clock is stored before the pause check; otherwise the whole paused stretch would be
    // added to every voice at the first tick after ResumeAll.
    now_ = unscaledSeconds;
    ticked_ = true;
    if (dt <= 0 || allPaused_) return;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        // A negative pitch also moves forward. At pitch 2, a tick of 0.5 s advances 1 s of the
        // clip.
        if (!v.paused) v.position += dt * std::fabs(v.pitch);
        if (Settle(v))
            ++it;
        else
            it = voices_.erase(it);
    }
}

// The reference points into events_ and is valid only until the next event is added, so callers
// fill in startTime at once.
RecordingAudioDevice::Event& RecordingAudioDevice::Record(EventKind kind, VoiceId id, const Voice* voice) {
    Event& e = events_.emplace_back();
    e.kind = kind;
    e.voice = id;
    e.at = now_;
    if (voice) {
        e.clipPath = voice->clipPath;
        e.source = voice->source;
        e.volume = voice->volume;
        e.pitch = voice->pitch;
        e.loop = voice->loop;
        e.oneShot = voice->oneShot;
    }
    return e;
}

VoiceId RecordingAudioDevice::Play(const VoiceRequest& request) {
    // Ids start at 1, so 0 can stand for "nothing started" and matches no voice.
    if (!request.clip) return 0;
    Voice v;
    v.clipPath = request.clip->Path();
    v.source = request.sourceName;
    v.length = request.clip->Length();
    v.position = std::max(request.startTime, 0.0);
    v.volume = request.volume;
    v.pitch = request.pitch;
    // One-shots never loop: the flag is dropped here, and SetLoop ignores them later.
    v.loop = request.loop && !request.oneShot;
    v.oneShot = request.oneShot;
    VoiceId id = nextId_++;
    // Recorded before the voice is settled and moved from, so the event keeps the requested start
    // even where a loop wraps it.
    Record(EventKind::Play, id, &v).startTime = v.position;
    // A start at or past the end of a clip that does not loop is over at once.
    if (Settle(v)) voices_.emplace(id, std::move(v));
    return id;
}

void RecordingAudioDevice::Stop(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    // Must come before the erase, since the event copies its details from the voice.
    Record(EventKind::Stop, voice, &it->second);
    voices_.erase(it);
}

void RecordingAudioDevice::SetVolume(VoiceId voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.volume = volume;
    Record(EventKind::Volume, voice, &it->second);
}

void RecordingAudioDevice::SetPitch(VoiceId voice, float pitch) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.pitch = pitch;
    Record(EventKind::Pitch, voice, &it->second);
}

// Looping positions are kept within the clip, so turning the loop off lets the current pass play
// to its end.
void RecordingAudioDevice::SetLoop(VoiceId voice, bool loop) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.oneShot) return;
    it->second.loop = loop;
    Record(EventKind::Loop, voice, &it->second);
}

void RecordingAudioDevice::Seek(VoiceId voice, double seconds) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.position = std::max(seconds, 0.0);
    Record(EventKind::Seek, voice, &it->second).startTime = it->second.position;
    // Seeking a non-looping voice to or past its end finishes it, leaving a Seek event but no
    // Stop.
    if (!Settle(it->second)) voices_.erase(it);
}

void RecordingAudioDevice::Pause(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || it->second.paused) return;
    it->second.paused = true;
    Record(EventKind::Pause, voice, &it->second);
}

void RecordingAudioDevice::Resume(VoiceId voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !it->second.paused) return;
    it->second.paused = false;
    Record(EventKind::Resume, voice, &it->second);
}

bool RecordingAudioDevice::IsActive(VoiceId voice) const {
    return voices_.count(voice) > 0;
}

bool RecordingAudioDevice::IsPaused(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() && (it->second.paused || allPaused_);
}

double RecordingAudioDevice::Position(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second.position;
}

// Separate from each voice's own flag, so voices paused one by one stay paused after ResumeAll.
void RecordingAudioDevice::PauseAll() {
    if (allPaused_) return;
    allPaused_ = true;
    Record(EventKind::PauseAll, 0, nullptr);
}

void RecordingAudioDevice::ResumeAll() {
    if (!allPaused_) return;
    allPaused_ = false;
    Record(EventKind::ResumeAll, 0, nullptr);
}

std::vector<RecordingAudioDevice::Event> RecordingAudioDevice::EventsOf(EventKind kind) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

// The map is ordered by id and ids only grow, so the oldest voice comes first.
std::vector<VoiceId> RecordingAudioDevice::ActiveVoices() const {
    std::vector<VoiceId> out;
    for (const auto& [id, v] : voices_)
        out.push_back(id);
    return out;
}

float RecordingAudioDevice::VolumeOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? 0 : it->second.volume;
}

} // namespace Kavro
