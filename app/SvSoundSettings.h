// The sound as the players of one device left it: music on or off, effects on or off, and one of
// three volume steps. Kept in the game's store on the device, so a teacher sets 25 tablets once;
// applied to the sound manager at start-up and at every change.
#pragma once

#include <array>

namespace Kavro {
class KSoundManager;
}

namespace Kavro::Sorvane {

class SvSoundSettings {
public:
    enum class eVolumeStep : int { Low = 0, Middle = 1, High = 2 };
    static constexpr std::array<float, 3> StepVolumes = {0.35f, 0.65f, 1.0f};

    static bool MusicOn();
    static bool EffectsOn();
    static eVolumeStep Volume();

    // Each change is stored on the device and applied to the sound manager at once.
    static void SetMusicOn(bool on);
    static void SetEffectsOn(bool on);
    static void SetVolume(eVolumeStep step);
    // The next louder step, from the loudest back to the softest.
    static void NextVolume();

    // Reads the stored settings (music and effects on and the loudest step when none are stored)
    // and applies them to `sound` (the manager's instance when none is given).
    static void Load(KSoundManager* sound = nullptr);
    static void Apply(KSoundManager* sound = nullptr);
};

} // namespace Kavro::Sorvane
