// The sound settings of the device: stored in the game's store, read back in a later run, applied
// to the sound manager; and the sound panel whose buttons change them and say their state.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/SvDeviceStore.h"
#include "app/SvSoundPanel.h"
#include "app/SvSoundSettings.h"
#include "framework/data/SimpleDictionary.h"
#include "framework/presentation/KSoundManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/ui/Text.h"
#include "tests/support/DeviceStoreFolder.h"

namespace Kavro::Sorvane::Tests {
namespace {

using Step = SvSoundSettings::eVolumeStep;

// Drives the static sound settings against a temporary device folder and a headless engine,
// checking each change in three places: the settings' own getters, the sound manager and the
// stored file or panel labels. The settings are static and outlive a test, so each test starts
// with Load, which hands them that test's manager and reads the current folder. Panel clicks go
// through the same settings, so their effect shows on the manager as well as in the label text.
class SvSoundSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        sound = engine.CreateNode("SoundManager")->AddComponent<KSoundManager>();
    }
    SorvaneTests::DeviceStoreFolder device;
    Engine engine;
    // Takes the engine by reference, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    HeadlessBackend backend{engine};
    KSoundManager* sound = nullptr;
};

TEST_F(SvSoundSettingsTest, SettingsAreStoredOnTheDeviceAndReadBackInALaterRun) {
    SvSoundSettings::Load(sound);
    EXPECT_TRUE(SvSoundSettings::MusicOn());
    EXPECT_TRUE(SvSoundSettings::EffectsOn());
    EXPECT_EQ(SvSoundSettings::Volume(), Step::High) << "a device without settings sounds as before";
    EXPECT_FLOAT_EQ(sound->_volume(), 1.0f);

    // Nothing here calls Save, yet the file read below holds the new values: the setters
    // themselves write to the store as well as to the manager.
    SvSoundSettings::SetMusicOn(false);
    SvSoundSettings::SetVolume(Step::Low);
    EXPECT_FALSE(sound->MusicOn());
    EXPECT_FLOAT_EQ(sound->_volume(), SvSoundSettings::StepVolumes[0]);

    // What a later run reads: the stored file itself.
    SimpleDictionary stored;
    stored.Load(SvDeviceStore::Path());
    EXPECT_EQ(stored.Get("Sound.Music"), "False");
    // Effects were never set in this test, so a save also writes settings still at their default.
    EXPECT_EQ(stored.Get("Sound.Effects"), "True");
    // The step is stored as its number: Low is 0, the same index that picks its loudness from
    // StepVolumes.
    EXPECT_EQ(stored.Get("Sound.Volume"), "0");
    // A later run: the same file, read afresh (defaults first, so only the file can say "off").
    const std::string file = SvDeviceStore::Path();
    // From here Path() points into the new folder, which is why the old path was copied out first.
    SorvaneTests::DeviceStoreFolder later;
    std::filesystem::create_directories(later.Path());
    std::filesystem::copy_file(file, SvDeviceStore::Path());
    // A new manager has not seen the setters above, so its music can only be off because Load
    // applied the file.
    KSoundManager* next = engine.CreateNode("NextSoundManager")->AddComponent<KSoundManager>();
    SvSoundSettings::Load(next);
    EXPECT_FALSE(SvSoundSettings::MusicOn());
    EXPECT_EQ(SvSoundSettings::Volume(), Step::Low);
    EXPECT_FALSE(next->MusicOn());
    EXPECT_TRUE(next->EffectsOn());
    EXPECT_FLOAT_EQ(next->_volume(), SvSoundSettings::StepVolumes[0]);
}

TEST_F(SvSoundSettingsTest, StoredValuesThatAreNotOursKeepTheDefaults) {
    struct Case {
        std::string file;
        bool music, effects;
        Step volume;
    };
    // Row one shows that lower-case "false" counts and that 1 means Middle. The others cover an
    // unknown word, a missing line, numbers outside the steps (7 and -1), an empty value and lines
    // without a usable key.
    const std::vector<Case> cases = {
        {"Sound.Music=False\nSound.Effects=false\nSound.Volume=1\n", false, false, Step::Middle},
        {"Sound.Music=maybe\nSound.Volume=7\n", true, true, Step::High},
        {"Sound.Volume=-1\nSound.Effects=\n", true, true, Step::High},
        {"garbage\n=x\n", true, true, Step::High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SorvaneTests::DeviceStoreFolder folder;
        std::filesystem::create_directories(folder.Path());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Load reads it.
        std::ofstream(SvDeviceStore::Path()) << c.file;
        // The first case leaves everything off or at Middle, so the later ones pass only if Load
        // goes back to the defaults before reading.
        SvSoundSettings::Load(sound);
        EXPECT_EQ(SvSoundSettings::MusicOn(), c.music);
        EXPECT_EQ(SvSoundSettings::EffectsOn(), c.effects);
        EXPECT_EQ(SvSoundSettings::Volume(), c.volume);
        EXPECT_EQ(sound->MusicOn(), c.music);
        EXPECT_EQ(sound->EffectsOn(), c.effects);
    }
}

TEST_F(SvSoundSettingsTest, ThePanelsButtonsChangeTheSettingsAndTheirLabelsSayTheState) {
    SvSoundSettings::Load(sound);
    Node* node = engine.CreateNode("SoundPanel");
    // Kept inactive until the overlay and labels are assigned, so that the panel has them when it
    // is activated and fills in the texts checked below.
    node->SetActive(false);
    auto* panel = node->AddComponent<SvSoundPanel>();
    panel->Overlay = Handle<Node>(engine.CreateNode("Overlay", node));
    // Parents each label to the overlay, so Overlay must be assigned before the first call.
    auto label = [&](const char* name) {
        return engine.CreateNode(name, panel->Overlay.Get())->AddComponent<Text>();
    };
    panel->MusicLabel = Handle<Text>(label("Music"));
    panel->EffectsLabel = Handle<Text>(label("Effects"));
    panel->VolumeLabel = Handle<Text>(label("Volume"));
    node->SetActive(true);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_EQ(panel->MusicLabel->GetText(), "음악 켜짐");
    EXPECT_EQ(panel->VolumeLabel->GetText(), "소리 크기: 크게");

    panel->OnClick_Open();
    EXPECT_TRUE(panel->IsOpen());
    panel->OnClick_Music();
    panel->OnClick_Effects();
    EXPECT_FALSE(sound->MusicOn());
    EXPECT_FALSE(sound->EffectsOn());
    EXPECT_EQ(panel->MusicLabel->GetText(), "음악 꺼짐");
    EXPECT_EQ(panel->EffectsLabel->GetText(), "효과음 꺼짐");
    // The volume steps go round: from the loudest to the softest, then up again.
    for (const char* shown : {"소리 크기: 작게", "소리 크기: 보통", "소리 크기: 크게"}) {
        panel->OnClick_Volume();
        EXPECT_EQ(panel->VolumeLabel->GetText(), shown);
    }
    // Three clicks from High pass Low and Middle and end at High, so full volume is back.
    EXPECT_FLOAT_EQ(sound->_volume(), 1.0f);
    panel->OnClick_Close();
    EXPECT_FALSE(panel->IsOpen());
}

} // namespace
} // namespace Kavro::Sorvane::Tests
