// Ambient sounds: the two looping channels and the timed repeat on the third.
#include "framework/presentation/KSoundManager.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/framework/presentation/KSoundManagerTestFixture.h"

namespace Kavro {
namespace {

using KSoundManagerAmbientTest = KSoundManagerTestFixture;

// Both looping ambient methods go through the same steps: two plays of an existing clip, then a
// request for one that does not exist. The clip cache is shared between them, so the order of the
// cases matters for the log check below.
TEST_F(KSoundManagerAmbientTest, AmbientSoundsLoopOnTheirChannelAndAreLoadedOnceWithALogLine) {
    struct Case {
        std::string what;
        std::function<KSoundManager::ClipPtr(const std::string&, float)> play;
        Channel channel;
    };
    const std::vector<Case> cases{
        {"PlayEnvBGM", [&](const std::string& n, float s) { return manager->PlayEnvBGM(n, s); }, Ambient1},
        {"PlayEnvBGM2", [&](const std::string& n, float s) { return manager->PlayEnvBGM2(n, s); }, Ambient2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Plays from the previous case are dropped here, so the counts and indexes below refer to
        // this case alone.
        device->ClearEvents();
        manager->Set_volume(0.8f);
        ASSERT_TRUE(c.play("Rain", 0.5f));
        ASSERT_TRUE(c.play("Rain", 0.5f)); // restarted on the same channel
        std::vector<Event> plays = Plays();
        ASSERT_EQ(plays.size(), 2u);
        // The second call replaces the first voice instead of adding to it, so a looping ambient
        // sound cannot pile up on its channel.
        EXPECT_FALSE(device->IsActive(plays[0].voice));
        EXPECT_TRUE(device->IsActive(plays[1].voice));
        EXPECT_EQ(plays[1].clipPath, "Sound/Env/Rain");
        EXPECT_TRUE(plays[1].loop);
        // Master volume times scale: 0.8 * 0.5 = 0.4.
        EXPECT_FLOAT_EQ(plays[1].volume, 0.4f);
        EXPECT_TRUE(Ch(c.channel).isPlaying());
        EXPECT_TRUE(Ch(c.channel).loop);
        // Loaded by the first case only; the second finds it cached.
        EXPECT_EQ(log.Count(LogLevel::Info, "Load EnvSound:Rain"), c.channel == Ambient1 ? 1 : 0);

        // A missing clip gives a null result and leaves both the play count and the log untouched.
        EXPECT_FALSE(c.play("Thunder", 1));
        EXPECT_EQ(Plays().size(), 2u);
        EXPECT_FALSE(log.Contains("Thunder"));
    }
    EXPECT_EQ(manager->EnvBgms().count("Rain"), 1u);
    EXPECT_EQ(manager->EnvBgms().count("Thunder"), 0u);
    EXPECT_FALSE(manager->getEnvSound("Thunder"));
    // A looping ambient sound outlasts its clip.
    backend.RunSeconds(3);
    EXPECT_TRUE(Ch(Ambient1).isPlaying());
    EXPECT_TRUE(Ch(Ambient2).isPlaying());
}

// The scale of 0.5 applies to the first play only; the repeats are started by the frame updates
// and come out at 1.0.
TEST_F(KSoundManagerAmbientTest, ATimedAmbientSoundRepeatsAtFullVolumeWheneverMoreThanItsIntervalHasPassed) {
    const double start = engine.GetTime().time;
    ASSERT_TRUE(manager->PlayEnvBGM3("Birds", 5, 0.5f));
    ASSERT_EQ(manager->EnvSoundName(), std::optional<std::string>("Birds"));
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_FLOAT_EQ(Plays()[0].volume, 0.5f);
    EXPECT_FALSE(Plays()[0].loop);

    // Exactly 5 s later is not yet "more than" 5 s; the frame after is.
    backend.StepFrames(20);
    // Twenty frames of 0.25 s make 5.0 s. The value 0.25 is exact in binary, so the sum carries no
    // rounding error that could push it past the limit and start the repeat a frame early.
    ASSERT_DOUBLE_EQ(engine.GetTime().time - start, 5.0);
    EXPECT_EQ(Plays().size(), 1u);
    EXPECT_FALSE(Ch(Ambient3).isPlaying()); // the 1 s clip ended long ago
    backend.Step();
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_FLOAT_EQ(Plays()[1].volume, 1.0f);
    EXPECT_EQ(Plays()[1].clipPath, "Sound/Env/Birds");
    EXPECT_TRUE(Ch(Ambient3).isPlaying());

    // The next repeat counts from that start.
    backend.StepFrames(21);
    ASSERT_EQ(Plays().size(), 3u);
    EXPECT_FLOAT_EQ(Plays()[2].volume, 1.0f);
    // The gap is 21 frames, 21 * 0.25 = 5.25 s, because the first frame past the interval starts
    // the sound.
    EXPECT_NEAR(Plays()[2].at - Plays()[1].at, 5.25, 1e-9);

    manager->StopEnvBGM();
    // Stopping also clears the stored name, which is empty whenever no repeat is set up.
    EXPECT_FALSE(manager->EnvSoundName());
    EXPECT_FALSE(Ch(Ambient3).isPlaying());
    // Twenty seconds would fit three more repeats if one were still pending.
    backend.RunSeconds(20);
    EXPECT_EQ(Plays().size(), 3u);
}

TEST_F(KSoundManagerAmbientTest, AMissingTimedAmbientSoundSetsUpNoRepeat) {
    EXPECT_FALSE(manager->PlayEnvBGM3("Thunder", 1, 1));
    EXPECT_FALSE(manager->EnvSoundName());
    // With an interval of 1 s, a repeat set up by mistake would show within these 3 s.
    backend.RunSeconds(3);
    EXPECT_TRUE(Plays().empty());
}

TEST_F(KSoundManagerAmbientTest, StopEnvBGMStopsTheThreeAmbientChannelsOnly) {
    manager->PlayBGM("18. InGame", true, false);
    manager->PlayEnvBGM("Rain", 1);
    manager->PlayEnvBGM2("Wind", 1);
    manager->PlayEnvBGM3("Birds", 5, 1);
    manager->StopEnvBGM();
    for (Channel c : {Ambient1, Ambient2, Ambient3})
        EXPECT_FALSE(Ch(c).isPlaying()) << c;
    EXPECT_TRUE(Ch(Music).isPlaying());
    // The one voice left is the music; counting voices also catches an ambient voice that kept
    // sounding while its channel reported itself stopped.
    EXPECT_EQ(device->ActiveVoices().size(), 1u);
}

} // namespace
} // namespace Kavro
