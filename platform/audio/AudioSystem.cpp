/*
 * Holds the audio device and a list of the sources with voices on it: Track adds a source when it
 * starts one, and Update drops it once its sync reports nothing left.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"

namespace Kavro {

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) {
    SetDevice(std::move(device));
}

AudioSystem::~AudioSystem() {
    if (device_) device_->Close();
}

AudioSystem* AudioSystem::Of(Engine& engine) {
    return engine.GetSystem<AudioSystem>();
}

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
    // Sources forget their ids before the device is replaced, since the new one could use the same
    // numbers for other voices.
    for (const Handle<AudioSource>& s : sources_)
        if (s) s->ForgetVoices();
    sources_.clear();
    if (device_) device_->Close();
    device_ = std::move(device);
    if (!device_) return;
    if (!device_->IsOpen()) device_->Open();
    // A device swapped in while everything is paused must be held too, or it would sound before
    // ResumeAll.
    if (allPaused_) device_->PauseAll();
}

void AudioSystem::PauseAll() {
    if (allPaused_) return;
    allPaused_ = true;
    if (device_) device_->PauseAll();
}

void AudioSystem::ResumeAll() {
    if (!allPaused_) return;
    allPaused_ = false;
    if (device_) device_->ResumeAll();
}

void AudioSystem::Track(AudioSource* source) {
    if (!source) return;
    // Sources call this for each voice they start; listed twice, one would be synced twice a
    // frame.
    for (const Handle<AudioSource>& s : sources_)
        if (s.Get() == source) return;
    sources_.emplace_back(source);
}

void AudioSystem::BeginFrame(Engine& engine) {
    if (device_) device_->Tick(engine.GetTime().unscaledTime);
}

void AudioSystem::Update(Engine&) {
    if (!device_) {
        sources_.clear();
        return;
    }
    // A source that plays nothing any more is dropped until it plays again.
    std::erase_if(sources_,
                  [this](const Handle<AudioSource>& s) { return !s || !s->SyncWithDevice(*device_); });
}

} // namespace Kavro
