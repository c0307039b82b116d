// The sound manager's channels, music and master volume, over the recording audio device.
#include "framework/presentation/KSoundManager.h"

#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/TypeRegistry.h"
#include "tests/framework/presentation/KSoundManagerTestFixture.h"

namespace Kavro {
namespace {

using KSoundManagerTest = KSoundManagerTestFixture;

// A std::map is walked in key order, so the names come out sorted and not in loading order.
// Expected lists must be written the same way: "18. InGame" comes before "BattleBGM", since digits
// sort before letters.
std::vector<std::string> Keys(const std::map<std::string, KSoundManager::ClipPtr>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, clip] : map)
        keys.push_back(key);
    return keys;
}

TEST_F(KSoundManagerTest, TheNodeGetsSixChannelsInOrderAndTheTwoStandardTracksArePreloaded) {
    // The fixture's Channel values are indexes into this list, so the count is asserted before a
    // channel is used.
    ASSERT_EQ(channels.size(), 6u);
    EXPECT_EQ(KSoundManager::Instance(), manager);
    EXPECT_EQ(Keys(manager->Bgms()), (std::vector<std::string>{"BattleBGM", "MainBGM"}));
    EXPECT_TRUE(Plays().empty());

    // Each operation lands on its own channel.
    manager->PlayBGM("18. InGame", true, false);
    manager->PlayEnvBGM("Rain", 1);
    manager->PlayEnvBGM2("Wind", 1);
    manager->PlayEnvBGM3("Birds", 5, 1);
    // The fade is what fills the fifth channel: InGame moves to Outgoing while Lobby takes over
    // Music.
    manager->PlayBGM("18. Lobby", true, true);
    manager->PlayEffectSync("DestroyBlock", 1, 0);
    struct Expect {
        Channel channel;
        std::string clip;
    };
    for (const Expect& e : std::vector<Expect>{{Music, "Sound/BGM/18. Lobby"},
                                               {Ambient1, "Sound/Env/Rain"},
                                               {Ambient2, "Sound/Env/Wind"},
                                               {Ambient3, "Sound/Env/Birds"},
                                               {Outgoing, "Sound/BGM/18. InGame"}}) {
        // An ASSERT, because the next line goes through the clip.
        ASSERT_TRUE(Ch(e.channel).clip) << e.clip;
        EXPECT_EQ(Ch(e.channel).clip->Path(), e.clip);
        EXPECT_TRUE(Ch(e.channel).isPlaying()) << e.clip;
    }
    EXPECT_FALSE(Ch(Effect).clip); // effects are one-shots
    // A channel can be playing while its clip is empty, so an empty clip does not mean a silent
    // channel.
    EXPECT_TRUE(Ch(Effect).isPlaying());

    manager->SetBGMPitch(1.5f);
    EXPECT_FLOAT_EQ(Ch(Music).pitch, 1.5f);
    // The pitch belongs to the current music; the track that is fading out keeps its own.
    EXPECT_FLOAT_EQ(Ch(Outgoing).pitch, 1.0f);
}

TEST_F(KSoundManagerTest, TheManagerCreatedLastIsTheInstanceAndMissingStandardTracksAreIgnored) {
    // A root without any music: the preload finds nothing and the manager still comes up.
    std::filesystem::path empty = root / "empty";
    // It lies inside the test's root, so TearDown removes it together with the rest.
    std::filesystem::create_directories(empty);
    // SetRoots replaces the earlier list, which is why MainBGM can no longer be found below.
    Resources::SetRoots({empty});
    KSoundManager* second = CreateManager("SecondSoundManager");
    EXPECT_EQ(KSoundManager::Instance(), second);
    EXPECT_TRUE(second->Bgms().empty());
    EXPECT_FALSE(second->LoadBGM("MainBGM"));
    EXPECT_EQ(second->GetNode().GetComponents<AudioSource>().size(), 6u);

    engine.Destroy(&second->GetNode());
    // The destruction takes effect with the frame. The fixture's first manager is still there, but
    // Instance() does not fall back to it.
    backend.Step();
    EXPECT_EQ(KSoundManager::Instance(), nullptr);
}

TEST_F(KSoundManagerTest, MusicThatIsPlayingIsNotRestartedUntilStopBGM) {
    LogCapture log;
    manager->PlayBGM("18. InGame", true, false);
    ASSERT_EQ(Plays().size(), 1u);
    // Copied, because Plays() returns a new vector by value and a reference into it would dangle
    // after this line.
    const Event first = Plays()[0];
    EXPECT_EQ(first.clipPath, "Sound/BGM/18. InGame");
    EXPECT_TRUE(first.loop);
    EXPECT_FLOAT_EQ(first.volume, 0.3f); // music without a fade plays at 0.3 of the master volume
    EXPECT_EQ(manager->PrevBgmName(), "18. InGame");

    // 4 frames of 0.25 s make the position of 1.0 expected below; a restart would have set it back
    // to 0.
    backend.StepFrames(4);
    manager->PlayBGM("18. InGame", true, false);
    // Neither another loop flag nor a wish to fade counts as a change of music.
    manager->PlayBGM("18. InGame", false, true);
    EXPECT_EQ(Plays().size(), 1u);
    EXPECT_TRUE(device->EventsOf(Kind::Stop).empty());
    EXPECT_NEAR(device->Position(first.voice), 1.0, 1e-6);
    EXPECT_FALSE(manager->IsFadingBGM());

    manager->StopBGM();
    EXPECT_EQ(log.Count(LogLevel::Info, "StopBGM"), 1);
    EXPECT_FALSE(device->IsActive(first.voice));
    EXPECT_FALSE(Ch(Music).isPlaying());
    EXPECT_EQ(manager->PrevBgmName(), "");

    // StopBGM has cleared the remembered name, so the same track may start again, and it does so
    // from 0 and not from the second where it was cut off.
    manager->PlayBGM("18. InGame", true, false);
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_EQ(Plays()[1].clipPath, "Sound/BGM/18. InGame");
    EXPECT_DOUBLE_EQ(Plays()[1].startTime, 0.0);
}

TEST_F(KSoundManagerTest, UnknownMusicChangesNothingAndMusicIsLoadedOnFirstUse) {
    manager->PlayBGM("18. InGame", true, false);
    manager->PlayBGM("NoSuchTrack", true, false);
    EXPECT_EQ(Plays().size(), 1u);
    EXPECT_EQ(manager->PrevBgmName(), "18. InGame");
    EXPECT_TRUE(Ch(Music).isPlaying());
    // The track that was found has joined the two preloaded ones, and the unknown name has left no
    // entry.
    EXPECT_EQ(Keys(manager->Bgms()), (std::vector<std::string>{"18. InGame", "BattleBGM", "MainBGM"}));

    // Plain music follows the master volume at 0.3 of it.
    manager->Set_volume(0.5f);
    manager->PlayBGM("18. Lobby", false, false);
    ASSERT_EQ(Plays().size(), 2u);
    // 0.3 of the master volume 0.5 is 0.15.
    EXPECT_FLOAT_EQ(Plays()[1].volume, 0.15f);
    EXPECT_FALSE(Plays()[1].loop);
}

// Music whose file arrives later (the browser fetches it after the first frame) plays once the
// resources are told files were added; music asked for or stopped meanwhile takes its place.
TEST_F(KSoundManagerTest, MusicThatArrivesLaterPlaysOnceFilesAreAddedUnlessReplacedMeanwhile) {
    manager->PlayBGM("Late", true, false);
    backend.RunSeconds(1);
    EXPECT_TRUE(Plays().empty());
    WriteWav("Sound/BGM/Late", 2);
    // Four frames with the file already on disk: the manager does not look for it by itself, it
    // waits for NoteFilesAdded.
    backend.RunSeconds(1);
    EXPECT_TRUE(Plays().empty()) << "nothing said files were added";
    Resources::NoteFilesAdded();
    backend.Step();
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].clipPath, "Sound/BGM/Late");
    EXPECT_TRUE(Plays()[0].loop);
    EXPECT_EQ(manager->PrevBgmName(), "Late");

    // Still missing when files were added: it keeps waiting for the next ones.
    manager->PlayBGM("Later", false, false);
    Resources::NoteFilesAdded();
    backend.Step();
    WriteWav("Sound/BGM/Later", 2);
    Resources::NoteFilesAdded();
    backend.Step();
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_EQ(Plays()[1].clipPath, "Sound/BGM/Later");
    // The waiting request keeps its own loop flag; the one before it was asked with true.
    EXPECT_FALSE(Plays()[1].loop);

    // Replaced by music that is there, or stopped, before it arrives: it never plays.
    manager->PlayBGM("Missing1", true, false);
    // Lobby is there and starts at once, which drops the wait for Missing1.
    manager->PlayBGM("18. Lobby", true, false);
    manager->PlayBGM("Missing2", true, false);
    // Stops Lobby and also drops the wait for Missing2.
    manager->StopBGM();
    WriteWav("Sound/BGM/Missing1", 2);
    WriteWav("Sound/BGM/Missing2", 2);
    // Both files exist by now, so only the dropped requests can explain that they stay silent.
    Resources::NoteFilesAdded();
    backend.RunSeconds(1);
    // Late, Later and Lobby.
    ASSERT_EQ(Plays().size(), 3u);
    EXPECT_EQ(Plays()[2].clipPath, "Sound/BGM/18. Lobby");
    EXPECT_FALSE(Ch(Music).isPlaying());
}

TEST_F(KSoundManagerTest, CrossFadeRaisesTheNewMusicFromPointOneAndFadesTheOldOneOutOnItsOwnChannel) {
    manager->PlayBGM("18. InGame", true, false);
    backend.StepFrames(4); // 1 s into the track
    manager->PlayBGM("18. Lobby", true, true);

    std::vector<Event> plays = Plays();
    // The first start of InGame, its second start on the outgoing channel, and Lobby. The old
    // track changes channels by starting a new voice at the old position, while the first voice
    // ends.
    ASSERT_EQ(plays.size(), 3u);
    const Event outgoing = plays[1], incoming = plays[2];
    EXPECT_EQ(outgoing.clipPath, "Sound/BGM/18. InGame");
    EXPECT_FLOAT_EQ(outgoing.volume, 0.3f);
    EXPECT_NEAR(outgoing.startTime, 1.0, 1e-6); // it goes on where the music was
    EXPECT_FALSE(device->IsActive(plays[0].voice));
    EXPECT_EQ(incoming.clipPath, "Sound/BGM/18. Lobby");
    EXPECT_FLOAT_EQ(incoming.volume, 0.1f);
    EXPECT_TRUE(incoming.loop);
    EXPECT_TRUE(manager->IsFadingBGM());

    // 0.5 per second of frame time: 0.125 a frame, up to the master volume 1.
    for (int frame = 1; frame <= 8; ++frame) {
        backend.Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The new track goes 0.225, 0.35 and so on to 0.975 at frame 7; frame 8 would give 1.1 and
        // is cut to 1.
        EXPECT_NEAR(device->VolumeOf(incoming.voice), std::min(1.0, 0.1 + 0.125 * frame), 1e-5);
        if (frame < 8) {
            EXPECT_TRUE(manager->IsFadingBGM());
            // The old track reaches zero at frame 3 (0.175, 0.05, then below 0) but its voice
            // stays active. It ends only when the new track has reached the master volume, so
            // silence alone does not mark the end of the fade.
            EXPECT_TRUE(device->IsActive(outgoing.voice));
            EXPECT_NEAR(device->VolumeOf(outgoing.voice), std::max(0.0, 0.3 - 0.125 * frame), 1e-5);
        }
    }
    EXPECT_FALSE(manager->IsFadingBGM());
    EXPECT_FALSE(device->IsActive(outgoing.voice));
    EXPECT_FALSE(Ch(Outgoing).isPlaying());
    EXPECT_TRUE(device->IsActive(incoming.voice));
    EXPECT_EQ(manager->PrevBgmName(), "18. Lobby");
}

TEST_F(KSoundManagerTest, FadingInWithNothingPlayedBeforeUsesNoOutgoingChannel) {
    manager->PlayBGM("18. Lobby", true, true);
    // With no earlier track there is no second start on the outgoing channel, so Lobby is the only
    // play.
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_FLOAT_EQ(Plays()[0].volume, 0.1f);
    EXPECT_FALSE(Ch(Outgoing).isPlaying());
    backend.StepFrames(8);
    EXPECT_FALSE(manager->IsFadingBGM());
    // A faded-in track ends at the full master volume, whereas music without a fade stays at 0.3
    // of it.
    EXPECT_FLOAT_EQ(Ch(Music).volume, 1.0f);
}

TEST_F(KSoundManagerTest, SettingTheMasterVolumeSetsEveryChannelButTheOutgoingMusic) {
    manager->PlayBGM("18. InGame", true, false);
    backend.Step();
    manager->PlayBGM("18. Lobby", true, true); // the old track fades out on the outgoing channel
    manager->PlayEnvBGM("Rain", 1);
    manager->PlayEnvBGM2("Wind", 1);
    manager->PlayEnvBGM3("Birds", 5, 1);
    manager->PlayEffectSync("DestroyBlock", 1, 0);
    backend.Step();
    std::vector<Event> plays = Plays();
    // InGame, InGame again on the outgoing channel, Lobby, Rain, Wind, Birds and the effect. The
    // loop at the end relies on this order.
    ASSERT_EQ(plays.size(), 7u);
    // Read after the fade's first frame and before the master volume changes, so the later
    // comparison sees only what Set_volume does.
    const float outgoingBefore = Ch(Outgoing).volume;

    manager->Set_volume(0.5f);
    EXPECT_FLOAT_EQ(manager->_volume(), 0.5f);
    EXPECT_FLOAT_EQ(Ch(Music).volume, 0.5f); // not 0.15: the share of plain music is not applied
    for (Channel c : {Ambient1, Ambient2, Ambient3, Effect})
        EXPECT_FLOAT_EQ(Ch(c).volume, 0.5f) << c;
    EXPECT_FLOAT_EQ(Ch(Outgoing).volume, outgoingBefore);

    // The ambient sounds and the effect that are sounding are halved at the next frame.
    backend.Step();
    // Starts at 3 to skip the three music plays, whose volumes the running fade is still moving.
    for (std::size_t i = 3; i < plays.size(); ++i) {
        // The shortest of these sounds last 1 s and two frames have passed since they started, so
        // they must still be sounding.
        ASSERT_TRUE(device->IsActive(plays[i].voice)) << plays[i].clipPath;
        EXPECT_FLOAT_EQ(device->VolumeOf(plays[i].voice), 0.5f) << plays[i].clipPath;
    }
}

TEST_F(KSoundManagerTest, StopAllSilencesEveryChannel) {
    LogCapture log;
    manager->PlayBGM("18. InGame", true, false);
    manager->PlayEnvBGM("Rain", 1);
    manager->PlayEnvBGM3("Birds", 5, 1);
    manager->PlayEffectSync("DestroyBlock", 1, 0);
    manager->StopAll();
    EXPECT_TRUE(device->ActiveVoices().empty());
    // StopAll stops the music the way StopBGM does, log line and cleared name included.
    EXPECT_EQ(log.Count(LogLevel::Info, "StopBGM"), 1);
    EXPECT_EQ(manager->PrevBgmName(), "");
    EXPECT_FALSE(manager->EnvSoundName());
    backend.RunSeconds(10);
    // The four plays from before StopAll. In 10 s nothing has started again, so no repeat of an
    // ambient sound was left waiting.
    EXPECT_EQ(Plays().size(), 4u);
}

TEST_F(KSoundManagerTest, TheRegistryKnowsTheFieldsInOrderAndCallsTheOperationsByName) {
    const TypeInfo* type = TypeRegistry::Find<KSoundManager>();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FullName(), "Kavro.KSoundManager");
    EXPECT_FALSE(type->IsAbstract()); // the scene loader can make one
    std::vector<std::string> names;
    for (const FieldInfo& f : type->OwnFields())
        names.push_back(f.name);
    // The order is part of the check: adding, moving or renaming a registered field means changing
    // this list too.
    EXPECT_EQ(names, (std::vector<std::string>{"_basePath", "_bgms", "_effectSounds", "_envBgms", "_bgmAudio",
                                               "_bgmAudio2", "_envAudio", "_envAudio2", "_envAudio3",
                                               "_effectAudio", "_fadeInOutBGM", "_fadeInOutVolume",
                                               "_envSoundTime", "_envSoundPlayTime", "_envSoundName",
                                               "_volume_", "_prevBgmName", "_volume"}));

    // Writing this field through the registry acts like Set_volume: the effect channel follows at
    // once.
    type->FindField("_volume")->set(manager, std::any(0.25f));
    EXPECT_FLOAT_EQ(Ch(Effect).volume, 0.25f);

    std::vector<const MethodInfo*> play = type->FindMethods("PlayEffectSync");
    ASSERT_EQ(play.size(), 1u);
    // std::any keeps the exact type it was given, so the name is wrapped as a std::string and not
    // as a character pointer, and the numbers as a float and an int.
    std::vector<std::any> args{std::any(std::string("DestroyBlock")), std::any(1.0f), std::any(0)};
    std::any result = play[0]->invoke(manager, args);
    EXPECT_TRUE(std::any_cast<KSoundManager::ClipPtr>(result));
    ASSERT_EQ(Plays().size(), 1u);
    // Effect volume 1 at the master volume 0.25 that was set through the registry.
    EXPECT_FLOAT_EQ(Plays()[0].volume, 0.25f);
}

} // namespace
} // namespace Kavro
