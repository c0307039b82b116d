// The framework's one player of music, ambient loops and sound effects. It lives on one node
// and owns six channels there; sounds are loaded by name from fixed resource folders the first
// time they are asked for and stay cached. Music can cross-fade, one ambient sound can repeat on
// a timer, and nothing plays while the master sound switch (KEngineBase::Sound) is off. A
// missing sound is never an error: nothing plays and the result is none.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {

class KSoundManager : public Component {
public:
    using ClipPtr = std::shared_ptr<AudioClip>;

    // The manager whose node was created last (none before, and once it is destroyed).
    static KSoundManager* Instance() { return s_instance.Get(); }

    // Root folder of every sound.
    static std::string _folder;
    // Folder of the effects loaded through the asset manager.
    static std::string EffectBasePath;

    // Loads the music "Sound/BGM/<name>" into the cache; false when there is none.
    bool LoadBGM(const std::string& name);
    // Starts music on the music channel, cross-fading from the music playing when `fadeInOut`.
    // The music already playing under that name is left alone. A track that is not there yet is
    // played once files are added to the resources (Resources::NoteFilesAdded), unless other
    // music is asked for or stopped meanwhile.
    void PlayBGM(const std::string& name, bool loop, bool fadeInOut);
    void StopBGM();
    void SetBGMPitch(float pitch);

    // A looping ambient sound on ambient channel 1 or 2.
    ClipPtr PlayEnvBGM(const std::string& name, float volumeScale);
    ClipPtr PlayEnvBGM2(const std::string& name, float volumeScale);
    // An ambient sound on channel 3, played again (at volume scale 1) every time more than
    // `time` seconds have passed since it last started, until StopEnvBGM.
    ClipPtr PlayEnvBGM3(const std::string& name, float time, float volumeScale);
    void StopEnvBGM();

    // Plays "Sound/Etc/<name>" over whatever the effect channel already plays. A negative
    // `iLoopNum` sets the channel's loop flag (one-shots themselves never loop).
    ClipPtr PlayEffectSync(const std::string& name, float volumeScale, int iLoopNum);
    // Plays the effect loaded through the asset manager ("<EffectBasePath>/<name>"), once it
    // has loaded. While a load of the name is under way, and after it failed, the name gives none.
    Task<ClipPtr> PlayEffectAsync(std::string name, float volumeScale, int iLoopNum);
    // The same, with the effect channel placed at `position` with these distances when
    // `max_distance` is positive.
    Task<ClipPtr> PlayEffectAsync(std::string name, Vector3 position, float min_distance, float max_distance,
                                  float volumeScale, int iLoopNum);
    // PlayEffectAsync without waiting; a failure is written to the log.
    void PlayEffect(const std::string& name, float volumeScale, int iLoopNum);
    void PlayEffect(const std::string& name, Vector3 position, float min_distance, float max_distance,
                    float volumeScale, int iLoopNum);
    // Positioned, distances 0 to 10, loop count 0.
    void PlayEffect(const std::string& name, Vector3 position) { PlayEffect(name, position, 0, 10, 1, 0); }
    void PlayEffect(const std::string& name, Vector3 position, float volumeScale) {
        PlayEffect(name, position, 0, 10, volumeScale, 0);
    }

    // Cached loads; none when the sound is missing.
    ClipPtr getEffectSound(const std::string& name);
    Task<ClipPtr> getEffectSoundAsync(std::string name);
    ClipPtr getEnvSound(const std::string& name);

    void StopEffect();
    void StopAll();

    // The player's own switches beside the master switch: music (with the ambient sounds) and
    // effects, each on or off. Music switched off stops; the track asked for meanwhile is kept
    // and starts when music is switched on again.
    void SetMusicOn(bool on);
    bool MusicOn() const { return _musicOn; }
    void SetEffectsOn(bool on);
    bool EffectsOn() const { return _effectsOn; }

    // The master volume. Setting it applies it to the music, ambient and effect channels (the
    // outgoing music of a cross-fade keeps its own).
    float _volume() const { return _volume_; }
    void Set_volume(float volume);

    // State, for the code that watches the manager.
    const std::map<std::string, ClipPtr>& Bgms() const { return _bgms; }
    const std::map<std::string, ClipPtr>& EffectSounds() const { return _effectSounds; }
    const std::map<std::string, ClipPtr>& EnvBgms() const { return _envBgms; }
    const std::string& PrevBgmName() const { return _prevBgmName; }
    const std::optional<std::string>& EnvSoundName() const { return _envSoundName; }
    bool IsFadingBGM() const { return _fadeInOutBGM; }

    static void Reflect(TypeBuilder<KSoundManager>& type);

protected:
    // Becomes the instance, adds the six channels and preloads the two standard tracks.
    void OnCreate() override;
    // Advances the cross-fade and the timed ambient repeat.
    void OnUpdate() override;

private:
    ClipPtr PlayEnvOn(AudioSource* channel, const std::string& name, bool loop, float volumeScale);
    void PlayOnEffectChannel(const ClipPtr& clip, float volumeScale, int iLoopNum);
    static Task<ClipPtr> PlayEffectLater(Handle<KSoundManager> self, std::string name, bool positioned,
                                         Vector3 position, float min_distance, float max_distance,
                                         float volumeScale, int iLoopNum);
    static Task<ClipPtr> LoadEffectLater(Handle<KSoundManager> self, std::string name);
    double Now() const;

    std::string _basePath = "Etc/";
    std::map<std::string, ClipPtr> _bgms;
    // An entry may hold none: a load through the asset manager under way, or one that failed.
    std::map<std::string, ClipPtr> _effectSounds;
    std::map<std::string, ClipPtr> _envBgms;
    Handle<AudioSource> _bgmAudio;
    Handle<AudioSource> _bgmAudio2;
    Handle<AudioSource> _envAudio;
    Handle<AudioSource> _envAudio2;
    Handle<AudioSource> _envAudio3;
    Handle<AudioSource> _effectAudio;
    // The track asked for while its file was missing, and the resources' count of added files
    // then.
    struct AwaitedBgm {
        std::string name;
        bool loop = true;
        bool fadeInOut = false;
        std::uint64_t filesAdded = 0;
    };
    std::optional<AwaitedBgm> _awaitedBgm;
    bool _fadeInOutBGM = false;
    float _fadeInOutVolume = 0;
    float _envSoundTime = 0;
    float _envSoundPlayTime = 0;
    std::optional<std::string> _envSoundName;
    float _volume_ = 1;
    std::string _prevBgmName;
    bool _bgmLoop = true;
    bool _musicOn = true;
    bool _effectsOn = true;

    static Handle<KSoundManager> s_instance;
};

} // namespace Kavro
