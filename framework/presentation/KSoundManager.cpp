/*
 * Plays music, ambient sounds and effects on six audio sources added to the manager's own node,
 * and caches the clips by name. Music has two sources so that an old track can fade out under a
 * new one; ambient sounds have three independent channels, and effects share one. The frame update
 * moves a running fade, retries a music track that could not be loaded, and repeats the timed
 * ambient sound. Effects load either within the call or in a task, and both ways share one cache,
 * where an empty entry marks a name as taken.
 */
#include "framework/presentation/KSoundManager.h"

#include <algorithm>
#include <utility>

#include "framework/core/KEngineBase.h"
#include "framework/presentation/KAssetManager.h"
#include "framework/util/KLogger.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/resources/Resources.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KSoundManager, "Kavro.KSoundManager").Base<Component>();

Handle<KSoundManager> KSoundManager::s_instance;
// Leads the paths of music, ambient sounds and effects loaded within the call. Effects loaded in a
// task use EffectBasePath instead: with its initial value, "click" is looked for as "./click".
std::string KSoundManager::_folder = "Sound/";
std::string KSoundManager::EffectBasePath = ".";

namespace {

// Music without a fade plays at this share of the master volume.
constexpr float kPlainMusicShare = 0.3f;
// A faded-in track starts here and rises by kFadeRate per second of frame time.
constexpr float kFadeStartVolume = 0.1f;
// At a master volume of 1 a fade-in lasts (1 - 0.1) / 0.5 = 1.8 seconds.
constexpr float kFadeRate = 0.5f;

} // namespace

// PlayEffectAsync and PlayEffect are overloaded, so the two aliases select which overload is
// registered: the one without a position.
void KSoundManager::Reflect(TypeBuilder<KSoundManager>& type) {
    using EffectAsync = Task<ClipPtr> (KSoundManager::*)(std::string, float, int);
    using Effect = void (KSoundManager::*)(const std::string&, float, int);
    type.Field("_basePath", &KSoundManager::_basePath)
        .Field("_bgms", &KSoundManager::_bgms)
        .Field("_effectSounds", &KSoundManager::_effectSounds)
        .Field("_envBgms", &KSoundManager::_envBgms)
        .Field("_bgmAudio", &KSoundManager::_bgmAudio)
        .Field("_bgmAudio2", &KSoundManager::_bgmAudio2)
        .Field("_envAudio", &KSoundManager::_envAudio)
        .Field("_envAudio2", &KSoundManager::_envAudio2)
        .Field("_envAudio3", &KSoundManager::_envAudio3)
        .Field("_effectAudio", &KSoundManager::_effectAudio)
        .Field("_fadeInOutBGM", &KSoundManager::_fadeInOutBGM)
        .Field("_fadeInOutVolume", &KSoundManager::_fadeInOutVolume)
        .Field("_envSoundTime", &KSoundManager::_envSoundTime)
        .Field("_envSoundPlayTime", &KSoundManager::_envSoundPlayTime)
        .Field("_envSoundName", &KSoundManager::_envSoundName)
        .Field("_volume_", &KSoundManager::_volume_)
        .Field("_prevBgmName", &KSoundManager::_prevBgmName)
        .Property("_volume", &KSoundManager::_volume, &KSoundManager::Set_volume)
        .Method("LoadBGM", &KSoundManager::LoadBGM)
        .Method("PlayBGM", &KSoundManager::PlayBGM)
        .Method("StopBGM", &KSoundManager::StopBGM)
        .Method("SetBGMPitch", &KSoundManager::SetBGMPitch)
        .Method("PlayEnvBGM", &KSoundManager::PlayEnvBGM)
        .Method("PlayEnvBGM2", &KSoundManager::PlayEnvBGM2)
        .Method("PlayEnvBGM3", &KSoundManager::PlayEnvBGM3)
        .Method("StopEnvBGM", &KSoundManager::StopEnvBGM)
        .Method("PlayEffectSync", &KSoundManager::PlayEffectSync)
        .Method("PlayEffectAsync", static_cast<EffectAsync>(&KSoundManager::PlayEffectAsync))
        .Method("PlayEffect", static_cast<Effect>(&KSoundManager::PlayEffect))
        .Method("getEffectSound", &KSoundManager::getEffectSound)
        .Method("getEffectSoundAsync", &KSoundManager::getEffectSoundAsync)
        .Method("getEnvSound", &KSoundManager::getEnvSound)
        .Method("StopEffect", &KSoundManager::StopEffect)
        .Method("StopAll", &KSoundManager::StopAll);
}

void KSoundManager::OnCreate() {
    s_instance = Handle<KSoundManager>(this);
    Node& node = GetNode();
    _bgmAudio = node.AddComponent<AudioSource>();
    _envAudio = node.AddComponent<AudioSource>();
    _envAudio2 = node.AddComponent<AudioSource>();
    _envAudio3 = node.AddComponent<AudioSource>();
    _bgmAudio2 = node.AddComponent<AudioSource>();
    _effectAudio = node.AddComponent<AudioSource>();
    // Loaded ahead so that the first PlayBGM of these names finds them cached. A failure is
    // ignored here, because PlayBGM tries the load again.
    LoadBGM("MainBGM");
    LoadBGM("BattleBGM");
}

double KSoundManager::Now() const {
    return GetEngine().GetTime().time;
}

void KSoundManager::OnUpdate() {
    if (_fadeInOutBGM) {
        const float step = GetEngine().GetTime().deltaTime * kFadeRate;
        AudioSource* music = _bgmAudio.Get();
        AudioSource* outgoing = _bgmAudio2.Get();
        if (music) music->volume = std::min(1.0f, music->volume + step);
        if (outgoing) outgoing->volume = std::max(0.0f, outgoing->volume - step);
        // The incoming track alone decides when the fade ends. An outgoing track that started at 1
        // is still at about 0.1 after the 1.8 seconds of a full fade, so it is stopped explicitly.
        // Without a music source the fade ends at once.
        if (!music || music->volume >= _fadeInOutVolume) {
            _fadeInOutBGM = false;
            if (outgoing) outgoing->Stop();
        }
    }
    // A retry waits until the count of added files differs from the one noted at the failure,
    // which avoids a load attempt in each frame.
    if (_awaitedBgm && Resources::FilesAddedCount() != _awaitedBgm->filesAdded) {
        // Taken out before the call, because PlayBGM clears _awaitedBgm, or fills it again if the
        // load still fails, while it is using the name passed by reference.
        const AwaitedBgm awaited = *std::exchange(_awaitedBgm, std::nullopt);
        PlayBGM(awaited.name, awaited.loop, awaited.fadeInOut);
    }
    // The interval runs from the start of the last play, not from its end: with a time of 10, a
    // sound started at 50 plays again in the first frame after 60.
    if (_envSoundName && Now() - _envSoundPlayTime > _envSoundTime) {
        // A copy, since PlayEnvBGM3 assigns _envSoundName while it holds its argument by
        // reference.
        const std::string name = *_envSoundName;
        PlayEnvBGM3(name, _envSoundTime, 1);
    }
}

// ---- music ----------------------------------------------------------------------------------

bool KSoundManager::LoadBGM(const std::string& name) {
    // With the initial folder, "MainBGM" is loaded from "Sound/BGM/MainBGM".
    ClipPtr clip = Resources::Load<AudioClip>(_folder + "BGM/" + name);
    if (!clip) return false;
    _bgms[name] = std::move(clip);
    return true;
}

void KSoundManager::PlayBGM(const std::string& name, bool loop, bool fadeInOut) {
    // With sound off for the whole engine the request is dropped, unlike with music switched off,
    // where the track is remembered for later.
    if (!KEngineBase::Sound) return;
    auto found = _bgms.find(name);
    if (found == _bgms.end()) {
        if (!LoadBGM(name)) {
            // Only the latest missing track is awaited. The track now playing goes on, and its
            // name is kept, until the new one can be loaded.
            _awaitedBgm = AwaitedBgm{name, loop, fadeInOut, Resources::FilesAddedCount()};
            return;
        }
        found = _bgms.find(name);
    }
    // A track that can be played cancels an older awaited one, which would otherwise cut in when
    // its file arrives.
    _awaitedBgm.reset();
    // Asking for the track already chosen does not restart it, and its loop setting stays as it
    // was.
    if (name == _prevBgmName) return;
    _prevBgmName = name;
    _bgmLoop = loop;
    // With music switched off the track is only remembered, to start when it is switched on.
    if (!_musicOn) return;

    AudioSource* music = _bgmAudio.Get();
    if (!music) return;
    // The source has no clip before the first track, so there is nothing to fade out then.
    if (fadeInOut && music->clip) {
        if (AudioSource* outgoing = _bgmAudio2.Get()) {
            // Stopped first so that the position below is where it starts, not a seek of an
            // earlier fade still sounding.
            outgoing->Stop();
            outgoing->clip = music->clip;
            outgoing->volume = music->volume;
            // The second source takes over the old track at the same position and volume, which
            // frees the main source for the new clip.
            outgoing->SetTime(music->time());
            outgoing->Play();
        }
    }
    music->Stop();
    music->clip = found->second;
    music->loop = loop;
    music->volume = kFadeStartVolume;
    // Without a fade, a master volume of 0.5 gives 0.5 * 0.3 = 0.15.
    if (!fadeInOut) music->volume = _volume_ * kPlainMusicShare;
    music->Play();
    _fadeInOutBGM = fadeInOut;
    // The target is fixed here, so a later change of the master volume does not move the end point
    // of a running fade.
    _fadeInOutVolume = _volume_;
}

void KSoundManager::StopBGM() {
    KLogger::Write("StopBGM");
    if (AudioSource* music = _bgmAudio.Get()) music->Stop();
    // Without this PlayBGM would take the stopped track for the current one and refuse to start
    // it, and SetMusicOn would bring it back.
    _prevBgmName.clear();
    _awaitedBgm.reset();
}

void KSoundManager::SetMusicOn(bool on) {
    // Switching on twice must not restart the track that is already playing.
    if (on == _musicOn) return;
    _musicOn = on;
    if (!on) {
        for (const Handle<AudioSource>* channel :
             {&_bgmAudio, &_bgmAudio2, &_envAudio, &_envAudio2, &_envAudio3})
            if (AudioSource* source = channel->Get()) source->Stop();
        // The update would otherwise go on changing the volumes of the stopped sources.
        _fadeInOutBGM = false;
        // Ends the repeats of the timed ambient sound; unlike the music track, it does not come
        // back when music is switched on.
        _envSoundName.reset();
        return;
    }
    // The track asked for last starts again from its beginning.
    std::string name = std::exchange(_prevBgmName, {});
    // PlayBGM ignores a name equal to _prevBgmName, which is why the exchange above empties it
    // first.
    if (!name.empty()) PlayBGM(name, _bgmLoop, false);
}

void KSoundManager::SetEffectsOn(bool on) {
    _effectsOn = on;
    if (!on) StopEffect();
}

void KSoundManager::SetBGMPitch(float pitch) {
    // PlayBGM does not set the pitch, so the value carries over to later tracks.
    if (AudioSource* music = _bgmAudio.Get()) music->pitch = pitch;
}

// ---- ambient sounds -------------------------------------------------------------------------

KSoundManager::ClipPtr KSoundManager::getEnvSound(const std::string& name) {
    if (auto found = _envBgms.find(name); found != _envBgms.end()) return found->second;
    ClipPtr clip = Resources::Load<AudioClip>(_folder + "Env/" + name);
    // A failed load leaves no entry, so the next call tries again.
    if (!clip) return nullptr;
    KLogger::Write("Load EnvSound:{0}", name);
    _envBgms[name] = clip;
    return clip;
}

KSoundManager::ClipPtr KSoundManager::PlayEnvOn(AudioSource* channel, const std::string& name, bool loop,
                                                float volumeScale) {
    // Ambient sounds follow the music switch, not the effects switch.
    if (!KEngineBase::Sound || !_musicOn) return nullptr;
    ClipPtr clip = getEnvSound(name);
    if (!clip || !channel) return nullptr;
    channel->Stop();
    channel->clip = clip;
    channel->loop = loop;
    // A master volume of 0.8 and a scale of 0.5 give 0.4.
    channel->volume = _volume_ * volumeScale;
    channel->Play();
    return clip;
}

KSoundManager::ClipPtr KSoundManager::PlayEnvBGM(const std::string& name, float volumeScale) {
    return PlayEnvOn(_envAudio.Get(), name, true, volumeScale);
}

KSoundManager::ClipPtr KSoundManager::PlayEnvBGM2(const std::string& name, float volumeScale) {
    return PlayEnvOn(_envAudio2.Get(), name, true, volumeScale);
}

KSoundManager::ClipPtr KSoundManager::PlayEnvBGM3(const std::string& name, float time, float volumeScale) {
    // Not looped: the update repeats it by time, which allows a pause between plays.
    ClipPtr clip = PlayEnvOn(_envAudio3.Get(), name, false, volumeScale);
    // When nothing was started, the name and time of an earlier repeating sound stay in force.
    if (!clip) return nullptr;
    _envSoundName = name;
    _envSoundTime = time;
    _envSoundPlayTime = static_cast<float>(Now());
    return clip;
}

void KSoundManager::StopEnvBGM() {
    for (const Handle<AudioSource>* channel : {&_envAudio, &_envAudio2, &_envAudio3})
        if (AudioSource* source = channel->Get()) source->Stop();
    // Stopping the source is not enough, as the update would start the timed sound again.
    _envSoundName.reset();
}

// ---- effects --------------------------------------------------------------------------------

KSoundManager::ClipPtr KSoundManager::getEffectSound(const std::string& name) {
    // An entry holding none stands for a load through the asset manager that is under way or failed.
    if (auto found = _effectSounds.find(name); found != _effectSounds.end()) return found->second;
    ClipPtr clip = Resources::Load<AudioClip>(_folder + _basePath + name);
    // Nothing is stored on failure, so a later call can still load the name. An empty entry
    // therefore comes only from LoadEffectLater.
    if (!clip) return nullptr;
    _effectSounds[name] = clip;
    return clip;
}

void KSoundManager::PlayOnEffectChannel(const ClipPtr& clip, float volumeScale, int iLoopNum) {
    AudioSource* channel = _effectAudio.Get();
    if (!channel) return;
    // Only the sign of iLoopNum counts here: 0 and 3 have the same effect.
    channel->loop = iLoopNum < 0;
    // With a master volume of 0.5 and a scale of 0.5 the channel is at 0.25; giving the scale to
    // the one-shot as well would halve it again.
    channel->volume = _volume_ * volumeScale;
    // The one-shot takes the channel's volume, which already carries the scale.
    channel->PlayOneShot(clip, 1.0f);
}

KSoundManager::ClipPtr KSoundManager::PlayEffectSync(const std::string& name, float volumeScale,
                                                     int iLoopNum) {
    if (!KEngineBase::Sound || !_effectsOn) return nullptr;
    ClipPtr clip = getEffectSound(name);
    if (!clip) return nullptr;
    PlayOnEffectChannel(clip, volumeScale, iLoopNum);
    return clip;
}

Task<KSoundManager::ClipPtr> KSoundManager::getEffectSoundAsync(std::string name) {
    return LoadEffectLater(Handle<KSoundManager>(this), std::move(name));
}

// The manager is reached through its handle after every wait: it may be destroyed meanwhile.
Task<KSoundManager::ClipPtr> KSoundManager::LoadEffectLater(Handle<KSoundManager> self, std::string name) {
    KSoundManager* manager = self.Get();
    if (!manager) co_return nullptr;
    // A second request made during the load completes at once with the empty entry instead of
    // waiting, so it yields no clip.
    if (auto found = manager->_effectSounds.find(name); found != manager->_effectSounds.end())
        co_return found->second;
    // Marks the name while it loads, and for good if nothing is found.
    manager->_effectSounds.emplace(name, nullptr);
    ClipPtr clip = co_await KAssetManager::LoadAsync<AudioClip>(eAssetType::EngineResources,
                                                                EffectBasePath + "/" + name);
    // The clip replaces the empty mark. If the manager is gone, the clip is still returned, only
    // not cached.
    if (KSoundManager* after = self.Get(); after && clip) after->_effectSounds[name] = clip;
    co_return clip;
}

Task<KSoundManager::ClipPtr> KSoundManager::PlayEffectLater(Handle<KSoundManager> self, std::string name,
                                                            bool positioned, Vector3 position,
                                                            float min_distance, float max_distance,
                                                            float volumeScale, int iLoopNum) {
    if (!KEngineBase::Sound) co_return nullptr;
    // Checked before the load, so an effect that is switched off neither loads nor marks its name.
    if (KSoundManager* manager = self.Get(); !manager || !manager->_effectsOn) co_return nullptr;
    ClipPtr clip = co_await LoadEffectLater(self, name);
    KSoundManager* manager = self.Get();
    if (!clip || !manager) co_return nullptr;
    // A maximum distance of 0 or below leaves the channel's position and range as they are.
    if (positioned && max_distance > 0) {
        if (AudioSource* channel = manager->_effectAudio.Get()) {
            channel->minDistance = min_distance;
            channel->maxDistance = max_distance;
            // The channel sits on the manager's node, so this moves that node. The position and
            // range stay in place for later effects that bring none of their own.
            channel->GetTransform().SetPosition(position);
        }
    }
    manager->PlayOnEffectChannel(clip, volumeScale, iLoopNum);
    co_return clip;
}

Task<KSoundManager::ClipPtr> KSoundManager::PlayEffectAsync(std::string name, float volumeScale,
                                                            int iLoopNum) {
    // The position and distances are placeholders that go unread, because the flag before them is
    // false.
    return PlayEffectLater(Handle<KSoundManager>(this), std::move(name), false, Vector3{}, 0, 0, volumeScale,
                           iLoopNum);
}

Task<KSoundManager::ClipPtr> KSoundManager::PlayEffectAsync(std::string name, Vector3 position,
                                                            float min_distance, float max_distance,
                                                            float volumeScale, int iLoopNum) {
    return PlayEffectLater(Handle<KSoundManager>(this), std::move(name), true, position, min_distance,
                           max_distance, volumeScale, iLoopNum);
}

// Nobody waits for these: a failed task writes its failure to the log when it goes.
void KSoundManager::PlayEffect(const std::string& name, float volumeScale, int iLoopNum) {
    PlayEffectAsync(name, volumeScale, iLoopNum);
}

void KSoundManager::PlayEffect(const std::string& name, Vector3 position, float min_distance,
                               float max_distance, float volumeScale, int iLoopNum) {
    PlayEffectAsync(name, position, min_distance, max_distance, volumeScale, iLoopNum);
}

void KSoundManager::StopEffect() {
    if (AudioSource* channel = _effectAudio.Get()) channel->Stop();
}

void KSoundManager::StopAll() {
    StopBGM();
    StopEnvBGM();
    StopEffect();
}

void KSoundManager::Set_volume(float volume) {
    // Sounds started later derive their volume from this value.
    _volume_ = volume;
    // The outgoing music of a cross-fade keeps its own volume while it fades out.
    for (const Handle<AudioSource>* channel :
         {&_bgmAudio, &_envAudio, &_envAudio2, &_envAudio3, &_effectAudio})
        if (AudioSource* source = channel->Get()) source->volume = volume;
}

} // namespace Kavro
