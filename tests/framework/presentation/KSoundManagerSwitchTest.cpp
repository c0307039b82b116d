// The master sound switch, and the framework's other static settings beside it.
#include "framework/presentation/KSoundManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KEngineBase.h"
#include "tests/framework/presentation/KSoundManagerTestFixture.h"

namespace Kavro {
namespace {

// The manager comes up with the switch already off.
class KSoundManagerSwitchTest : public KSoundManagerTestFixture {
protected:
    // SetUp copies soundSwitch into KEngineBase::Sound just before it creates the manager, so the
    // constructor is early enough to choose it and the test body would be too late. TearDown turns
    // the static back on for the tests that follow.
    KSoundManagerSwitchTest() { soundSwitch = false; }
};

TEST_F(KSoundManagerSwitchTest, WithTheSwitchOffNothingPlaysAndOnlyTheTwoStandardTracksAreLoaded) {
    EXPECT_EQ(manager->Bgms().size(), 2u);
    EXPECT_EQ(manager->Bgms().count("MainBGM"), 1u);
    EXPECT_EQ(manager->Bgms().count("BattleBGM"), 1u);

    manager->PlayBGM("18. InGame", true, false);
    // MainBGM is already loaded, so here a missing clip cannot be the reason for the silence.
    manager->PlayBGM("MainBGM", true, true);
    EXPECT_FALSE(manager->PlayEnvBGM("Rain", 1));
    EXPECT_FALSE(manager->PlayEnvBGM2("Wind", 1));
    EXPECT_FALSE(manager->PlayEnvBGM3("Birds", 1, 1));
    EXPECT_FALSE(manager->PlayEffectSync("DestroyBlock", 1, 0));
    Task<KSoundManager::ClipPtr> later = manager->PlayEffectAsync("ButtonClick3", 1, 0);
    // Completed without a single frame having run. It is an ASSERT because the next line reads the
    // result.
    ASSERT_TRUE(later.IsCompleted());
    EXPECT_FALSE(later.Result());
    manager->PlayEffect("ButtonClick3", Vector3{1, 2, 3});
    // 20 frames of 0.25 s, so a play that was only put off would show up before the lists are
    // checked.
    backend.RunSeconds(5);

    EXPECT_TRUE(Plays().empty());
    EXPECT_EQ(manager->Bgms().size(), 2u);
    EXPECT_TRUE(manager->EffectSounds().empty());
    EXPECT_TRUE(manager->EnvBgms().empty());
    EXPECT_EQ(manager->PrevBgmName(), "");
    EXPECT_FALSE(manager->EnvSoundName());
    EXPECT_FALSE(manager->IsFadingBGM());

    // Switched back on, the same calls play.
    KEngineBase::Sound = true;
    manager->PlayBGM("18. InGame", true, false);
    EXPECT_TRUE(manager->PlayEffectSync("DestroyBlock", 1, 0));
    // One play for the music and one for the effect: the calls refused earlier are not made up
    // for.
    EXPECT_EQ(Plays().size(), 2u);
}

using KSoundManagerPlayerSwitchTest = KSoundManagerTestFixture;

// The player's own switches: music off stops it and keeps the track asked for (the last one,
// when several are asked meanwhile) to start when it is on again; effects off play nothing.
TEST_F(KSoundManagerPlayerSwitchTest, MusicAndEffectsSwitchOffApartAndMusicComesBackWhereItWasLeft) {
    manager->PlayBGM("18. InGame", true, false);
    manager->PlayEnvBGM("Rain", 1);
    ASSERT_TRUE(Ch(Music).isPlaying());
    manager->SetMusicOn(false);
    EXPECT_FALSE(manager->MusicOn());
    EXPECT_FALSE(Ch(Music).isPlaying());
    EXPECT_FALSE(Ch(Ambient1).isPlaying()) << "ambient sounds go with the music";
    EXPECT_FALSE(manager->PlayEnvBGM("Wind", 1));
    EXPECT_TRUE(manager->PlayEffectSync("DestroyBlock", 1, 0)) << "effects stay on";

    // The later checks count from here, so they hold whatever the first half of the test has
    // played.
    const std::size_t before = Plays().size();
    // The two requests differ in name and in loop flag, so the checks below can tell which of them
    // was kept.
    manager->PlayBGM("18. Lobby", true, false);
    manager->PlayBGM("MainBGM", false, false);
    EXPECT_EQ(Plays().size(), before) << "nothing plays while music is off";
    manager->SetMusicOn(true);
    // Exactly one more play: neither Lobby nor the Rain that was stopped with the music comes
    // back.
    ASSERT_EQ(Plays().size(), before + 1);
    EXPECT_EQ(Plays().back().clipPath, "Sound/BGM/MainBGM");
    EXPECT_FALSE(Ch(Music).loop) << "with the loop flag it was asked with";
    // The kept request asked for no fade, so it gets the plain share: 0.3 of the master volume 1.
    EXPECT_FLOAT_EQ(Ch(Music).volume, 0.3f);
    // The loop flag differs from the one it is playing with, and even that does not restart it.
    manager->PlayBGM("MainBGM", true, false);
    EXPECT_EQ(Plays().size(), before + 1) << "the same music is not restarted";

    manager->SetEffectsOn(false);
    EXPECT_FALSE(manager->PlayEffectSync("DestroyBlock", 1, 0));
    Task<KSoundManager::ClipPtr> later = manager->PlayEffectAsync("ButtonClick3", 1, 0);
    backend.RunSeconds(1);
    ASSERT_TRUE(later.IsCompleted());
    EXPECT_FALSE(later.Result());
    EXPECT_EQ(Plays().size(), before + 1);
    manager->SetEffectsOn(true);
    EXPECT_TRUE(manager->PlayEffectSync("DestroyBlock", 1, 0));
}

TEST(KEngineBaseTest, SettingsHaveTheirDefaultsAndTheApiAddressFollowsTheServerAddress) {
    EXPECT_FALSE(KEngineBase::GameRelease);
    EXPECT_TRUE(KEngineBase::Sound);
    EXPECT_EQ(KEngineBase::ContentServerUrl, "http://127.0.0.1:5000");
    EXPECT_EQ(KEngineBase::TempDataPath, "Assets/Tolva/Data");
    EXPECT_EQ(KEngineBase::ContentServerApiUrl(), "http://127.0.0.1:5000/api");

    // The address is a static shared by the whole process and a plain TEST has no TearDown, so it
    // is put back by hand. The check in between is an EXPECT, which lets a failing run still reach
    // the restore.
    const std::string saved = KEngineBase::ContentServerUrl;
    KEngineBase::ContentServerUrl = "https://content.example";
    // The address is put together at the time of the call, so a changed server address shows at
    // once.
    EXPECT_EQ(KEngineBase::ContentServerApiUrl(), "https://content.example/api");
    KEngineBase::ContentServerUrl = saved;
}

} // namespace
} // namespace Kavro
