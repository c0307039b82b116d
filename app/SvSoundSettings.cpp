/*
 * Keeps the sound settings in one process-wide struct, with the device store behind it and the
 * sound manager in front. Every setter changes the struct, then goes through Changed, which saves
 * and applies it. Load does the reverse at start-up, filling the struct from the store before
 * applying it; until then the getters return the defaults.
 */
#include "app/SvSoundSettings.h"

#include <string>

#include "app/SvDeviceStore.h"
#include "framework/presentation/KSoundManager.h"
#include "framework/util/TextParsing.h"

namespace Kavro::Sorvane {

namespace {

constexpr const char* kMusicKey = "Sound.Music";
constexpr const char* kEffectsKey = "Sound.Effects";
constexpr const char* kVolumeKey = "Sound.Volume";

// These initial values are also the defaults Load falls back to for each setting.
struct Settings {
    bool music = true;
    bool effects = true;
    SvSoundSettings::eVolumeStep volume = SvSoundSettings::eVolumeStep::High;
};

Settings& Current() {
    static Settings settings;
    return settings;
}

// A value that is not stored, or not one of ours, keeps the default.
bool ReadSwitch(const SimpleDictionary& store, const char* key, bool fallback) {
    const std::string value = store.Get(key);
    if (TextParsing::EqualsIgnoringAsciiCase(value, "true")) return true;
    if (TextParsing::EqualsIgnoringAsciiCase(value, "false")) return false;
    return fallback;
}

// All three keys are written whichever one changed. The result of Save is not used: if the write
// fails, the setting still holds for this run.
void Store() {
    SimpleDictionary& store = SvDeviceStore::Data();
    const Settings& s = Current();
    store.Set(kMusicKey, s.music ? "True" : "False");
    store.Set(kEffectsKey, s.effects ? "True" : "False");
    store.Set(kVolumeKey, std::to_string(static_cast<int>(s.volume)));
    SvDeviceStore::Save();
}

void Changed() {
    Store();
    SvSoundSettings::Apply();
}

} // namespace

bool SvSoundSettings::MusicOn() {
    return Current().music;
}
bool SvSoundSettings::EffectsOn() {
    return Current().effects;
}
SvSoundSettings::eVolumeStep SvSoundSettings::Volume() {
    return Current().volume;
}

void SvSoundSettings::SetMusicOn(bool on) {
    Current().music = on;
    Changed();
}

void SvSoundSettings::SetEffectsOn(bool on) {
    Current().effects = on;
    Changed();
}

// `step` must be one of the enum's values, because Apply uses it unchecked as an index into
// StepVolumes.
void SvSoundSettings::SetVolume(eVolumeStep step) {
    Current().volume = step;
    Changed();
}

void SvSoundSettings::NextVolume() {
    // From Middle, (1 + 1) % 3 = 2 gives High; from High, (2 + 1) % 3 = 0 wraps to Low.
    const int next = (static_cast<int>(Current().volume) + 1) % static_cast<int>(StepVolumes.size());
    SetVolume(static_cast<eVolumeStep>(next));
}

void SvSoundSettings::Load(KSoundManager* sound) {
    const SimpleDictionary& store = SvDeviceStore::Data();
    Settings& s = Current();
    // Starting from the defaults keeps a repeated Load from carrying over earlier values.
    s = Settings{};
    s.music = ReadSwitch(store, kMusicKey, s.music);
    s.effects = ReadSwitch(store, kEffectsKey, s.effects);
    // Empty text means nothing is stored and High stays, whereas a stored "0" is a real choice,
    // Low. A number out of range, such as 3, also leaves High.
    if (!store.Get(kVolumeKey).empty()) {
        const int step = store.GetInt(kVolumeKey);
        if (step >= 0 && step < static_cast<int>(StepVolumes.size()))
            s.volume = static_cast<eVolumeStep>(step);
    }
    Apply(sound);
}

void SvSoundSettings::Apply(KSoundManager* sound) {
    if (!sound) sound = KSoundManager::Instance();
    // With no manager the values simply wait in Current for a later Apply.
    if (!sound) return;
    const Settings& s = Current();
    sound->Set_volume(StepVolumes[static_cast<std::size_t>(s.volume)]);
    sound->SetMusicOn(s.music);
    sound->SetEffectsOn(s.effects);
}

} // namespace Kavro::Sorvane
