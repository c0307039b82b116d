// Audio sources over the recording device: what reaches the device, and when voices end on
// the engine's clock.
#include <any>

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/RecordingAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "tests/platform/audio/TestSounds.h"

using namespace Kavro;
using Kind = RecordingAudioDevice::EventKind;

namespace {

// Each test gets a fresh engine, stepped by hand in frames of 0.05 s, and one source. Members are
// built in the order declared, so the engine comes first, and the node and source already exist
// when the constructor body adds the audio system.
class AudioSourceTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend backend{engine, 0.05f};
    // Not owned: the audio system holds the device, so this pointer is good only until that system
    // lets it go.
    RecordingAudioDevice* device = nullptr;
    Node* node = engine.CreateNode("SoundManager");
    AudioSource* source = node->AddComponent<AudioSource>();
    std::shared_ptr<AudioClip> tone = TestSounds::SineClip("Sound/Etc/Tone", 0.2);

    AudioSourceTest() {
        auto recording = std::make_unique<RecordingAudioDevice>();
        device = recording.get();
        engine.AddSystem(std::make_unique<AudioSystem>(std::move(recording)));
        backend.Step(); // the clock starts
    }
};

TEST_F(AudioSourceTest, OneShotsOnOneSourceOverlap) {
    source->volume = 0.8f;
    source->PlayOneShot(tone, 0.5f);
    backend.StepFrames(2);
    source->PlayOneShot(tone, 1.0f);

    auto plays = device->EventsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(plays[0].voice, plays[1].voice);
    for (const auto& p : plays) {
        EXPECT_TRUE(p.oneShot);
        EXPECT_FALSE(p.loop);
        EXPECT_EQ(p.clipPath, "Sound/Etc/Tone");
        EXPECT_EQ(p.source, "SoundManager");
    }
    EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(plays[1].volume, 0.8f);
    EXPECT_NEAR(plays[1].at - plays[0].at, 0.1, 1e-6);
    EXPECT_TRUE(device->IsActive(plays[0].voice));
    EXPECT_TRUE(device->IsActive(plays[1].voice));
    EXPECT_TRUE(source->isPlaying());

    // The first ends 0.1 s before the second; the source plays until both have.
    backend.RunSeconds(0.15f);
    // The first started at 0 and ends at 0.2 s, the second started at 0.1 s and ends at 0.3 s. The
    // clock stands at 0.1 + 0.15 = 0.25 s here and at 0.35 s after the next run.
    EXPECT_FALSE(device->IsActive(plays[0].voice));
    EXPECT_TRUE(device->IsActive(plays[1].voice));
    EXPECT_TRUE(source->isPlaying());
    backend.RunSeconds(0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(device->ActiveVoices().empty());
}

TEST_F(AudioSourceTest, PlayHandsTheDeviceTheSourceSettings) {
    source->clip = tone;
    source->volume = 0.3f;
    source->pitch = 1.5f;
    source->loop = true;
    // With nothing playing, the position is kept for the next Play. It is used once: the second
    // Play below starts at 0.
    source->SetTime(0.05f);
    EXPECT_FLOAT_EQ(source->time(), 0.05f);
    source->Play();

    auto plays = device->EventsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clipPath, "Sound/Etc/Tone");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.3f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FALSE(plays[0].oneShot);
    EXPECT_NEAR(plays[0].startTime, 0.05, 1e-6);
    // Pitch 1.5: one 50 ms frame moves the clip on by 75 ms.
    backend.Step();
    EXPECT_NEAR(source->time(), 0.125f, 1e-4f);

    // Playing again restarts from the beginning.
    source->Play();
    plays = device->EventsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_DOUBLE_EQ(plays[1].startTime, 0.0);
    // Play ends the clip's running voice before it starts another, whereas PlayOneShot adds voices
    // without stopping any.
    auto stops = device->EventsOf(Kind::Stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].voice, plays[0].voice);
}

TEST_F(AudioSourceTest, StopEndsTheClipAndEveryOneShot) {
    source->clip = tone;
    source->loop = true;
    source->Play();
    source->PlayOneShot(tone, 1);
    source->PlayOneShot(tone, 1);
    backend.Step();
    ASSERT_EQ(device->ActiveVoices().size(), 3u);

    source->Stop();
    EXPECT_EQ(device->EventsOf(Kind::Stop).size(), 3u);
    EXPECT_TRUE(device->ActiveVoices().empty());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);

    // After a stop the source plays again as new.
    source->Play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, AClipEndsOnTimeUnlessItLoops) {
    struct Case {
        bool loop;
        bool playingLater;
        float timeLater; // a loop wraps round; a clip that ended is back at the start
    };
    // After 0.15 + 0.8 = 0.95 s the loop has gone round four times (0.8 s) and stands at 0.15 s.
    // The clip that plays once ended at 0.2 s and reports 0.
    for (Case c : {Case{false, false, 0.0f}, Case{true, true, 0.15f}}) {
        SCOPED_TRACE(c.loop ? "loop" : "once");
        source->clip = tone;
        source->loop = c.loop;
        source->Play();
        backend.RunSeconds(0.15f);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(source->time(), 0.15f, 1e-4f);
        backend.RunSeconds(0.8f);
        EXPECT_EQ(source->isPlaying(), c.playingLater);
        EXPECT_NEAR(source->time(), c.timeLater, 1e-4f);
        source->Stop();
    }
}

TEST_F(AudioSourceTest, ChangedFieldsReachTheDeviceByTheEndOfTheFrame) {
    // The one-shot does not loop, so its clip has to outlast the six frames stepped here, 0.3 s in
    // all. The 0.2 s tone would end on the way, and its volume events with it.
    auto longTone = TestSounds::SineClip("Sound/BGM/Long", 1.0);
    source->clip = longTone;
    source->loop = true;
    source->volume = 0.6f;
    source->Play();
    source->PlayOneShot(longTone, 0.5f);
    auto plays = device->EventsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    VoiceId clipVoice = plays[0].voice, oneShot = plays[1].voice;

    struct Step {
        float volume;
        bool mute;
        float clipVolume, oneShotVolume;
    };
    // The clamp comes before the one-shot's own 0.5: 1.5 becomes 1.0 and the one-shot gets 0.5,
    // not 0.75. Each row changes both voices' volumes from what was set before it, which the count
    // of two events per frame relies on.
    const Step steps[] = {
        {0.5f, false, 0.5f, 0.25f},
        {1.5f, false, 1.0f, 0.5f}, // clamped to 0..1
        {0.8f, true, 0.0f, 0.0f},  // muted voices go on silently
        {0.8f, false, 0.8f, 0.4f},
    };
    for (const Step& s : steps) {
        source->volume = s.volume;
        source->mute = s.mute;
        device->ClearEvents();
        backend.Step();
        EXPECT_FLOAT_EQ(device->VolumeOf(clipVoice), s.clipVolume);
        EXPECT_FLOAT_EQ(device->VolumeOf(oneShot), s.oneShotVolume);
        EXPECT_EQ(device->EventsOf(Kind::Volume).size(), 2u);
    }
    // Nothing changed: nothing is sent.
    device->ClearEvents();
    backend.Step();
    EXPECT_TRUE(device->Events().empty());

    source->pitch = 0.5f;
    source->loop = false;
    backend.Step();
    auto pitches = device->EventsOf(Kind::Pitch);
    // Pitch goes to both voices, while the loop change goes to the clip's voice alone.
    ASSERT_EQ(pitches.size(), 2u);
    EXPECT_FLOAT_EQ(pitches[0].pitch, 0.5f);
    auto loops = device->EventsOf(Kind::Loop);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].voice, clipVoice);
    EXPECT_FALSE(loops[0].loop);
}

TEST_F(AudioSourceTest, AMissingClipPlaysNothingAndSaysNothing) {
    LogCapture log;
    source->clip = nullptr;
    source->Play();
    source->PlayOneShot(nullptr, 1);
    backend.Step();
    EXPECT_TRUE(device->Events().empty());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioSourceTest, PausedVoicesHoldTheirPlace) {
    source->clip = tone;
    source->Play();
    source->PlayOneShot(tone, 1);
    backend.RunSeconds(0.1f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    backend.RunSeconds(1.0f);
    EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
    // Paused voices stay active in the device although isPlaying is false. Each has 0.1 s of its
    // 0.2 s left, so the 0.15 s after UnPause plays both to their end.
    EXPECT_EQ(device->ActiveVoices().size(), 2u);

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    backend.RunSeconds(0.15f);
    EXPECT_FALSE(source->isPlaying());
}

// There are two separate pause states. PauseAll holds the music's position but leaves its
// isPlaying true, and ResumeAll lifts only that state, so the source paused by its own Pause stays
// at 0.
TEST_F(AudioSourceTest, TheApplicationPausingHoldsEveryVoiceButKeepsOwnPauses) {
    AudioSource* music = engine.CreateNode("Music")->AddComponent<AudioSource>();
    music->clip = tone;
    music->Play();
    source->clip = tone;
    source->Play();
    source->Pause();
    AudioSystem* audio = AudioSystem::Of(engine);

    audio->PauseAll();
    backend.RunSeconds(1.0f);
    EXPECT_NEAR(music->time(), 0.0f, 1e-4f);
    EXPECT_TRUE(music->isPlaying());

    audio->ResumeAll();
    backend.RunSeconds(0.1f);
    EXPECT_NEAR(music->time(), 0.1f, 1e-4f);
    EXPECT_NEAR(source->time(), 0.0f, 1e-4f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->EventsOf(Kind::PauseAll).size(), 1u);
    EXPECT_EQ(device->EventsOf(Kind::ResumeAll).size(), 1u);
}

TEST_F(AudioSourceTest, SeekingMovesAPlayingClip) {
    source->clip = tone;
    source->Play();
    backend.Step();
    // A seek on a playing clip reaches the device inside the call, without waiting for the end of
    // the frame. From 0.12 s one frame leads to 0.17 s, and the next would reach 0.22 s, past the
    // end at 0.2 s.
    source->SetTime(0.12f);
    auto seeks = device->EventsOf(Kind::Seek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_NEAR(seeks[0].startTime, 0.12, 1e-6);
    backend.Step();
    EXPECT_NEAR(source->time(), 0.17f, 1e-4f);
    backend.Step();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, DisablingOrDestroyingASourceSilencesIt) {
    source->clip = tone;
    source->loop = true;
    source->Play();
    // Deactivating the node silences its source at once: the checks follow with no frame stepped
    // between.
    node->SetActive(false);
    EXPECT_TRUE(device->ActiveVoices().empty());
    EXPECT_FALSE(source->isPlaying());

    {
        LogCapture log;
        source->Play(); // a disabled channel does not play
        EXPECT_TRUE(device->ActiveVoices().empty());
        EXPECT_TRUE(log.Contains("disabled"));
    }

    node->SetActive(true);
    source->Play();
    source->PlayOneShot(tone, 1);
    engine.Destroy(node);
    backend.Step();
    EXPECT_TRUE(device->ActiveVoices().empty());
}

TEST_F(AudioSourceTest, ReplacingTheDeviceEndsEveryVoice) {
    source->clip = tone;
    source->loop = true;
    source->Play();
    auto fresh = std::make_unique<RecordingAudioDevice>();
    RecordingAudioDevice* second = fresh.get();
    // SetDevice takes ownership, and the new device is open when it returns. The looping clip is
    // not carried over: the source has to be played again.
    AudioSystem::Of(engine)->SetDevice(std::move(fresh));
    device = nullptr; // closed and gone
    EXPECT_TRUE(second->IsOpen());
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_EQ(second->EventsOf(Kind::Play).size(), 1u);
}

// A plain TEST needs a suite name of its own, as GoogleTest does not allow TEST and TEST_F in one
// suite. No audio system is added to this engine, so both play calls and the frame must cope
// without one.
TEST(AudioSourceWithoutSystemTest, PlaysNothingQuietly) {
    Engine engine;
    AudioSource* source = engine.CreateNode("Lonely")->AddComponent<AudioSource>();
    source->clip = TestSounds::SineClip("Sound/Etc/Tone");
    LogCapture log;
    source->Play();
    source->PlayOneShot(source->clip, 1);
    engine.Step(0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioSourceTest, IsRegisteredWithItsFieldsAndMethods) {
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.AudioSource");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsSubclassOf(TypeRegistry::Find<Component>()));
    std::vector<std::string> names;
    for (const FieldInfo& f : type->OwnFields())
        names.push_back(f.name);
    // The whole list is compared, so order and completeness count: a field added, dropped or moved
    // must be changed here too. The entry "time" is a field by name only; in C++ it is the pair
    // time() and SetTime().
    EXPECT_EQ(names, (std::vector<std::string>{"clip", "loop", "volume", "pitch", "minDistance",
                                               "maxDistance", "mute", "time"}));

    // Configured and played by name, as scene data and bindings do.
    type->FindField("clip")->set(source, std::any(std::shared_ptr<const AudioClip>(tone)));
    // std::any keeps the exact type it is given, so the value has to be written as a float; 0.25
    // would be stored as a double. For the same reason the clip is first converted to a pointer to
    // const.
    type->FindField("volume")->set(source, std::any(0.25f));
    ASSERT_EQ(type->FindMethods("Play").size(), 1u);
    type->FindMethods("Play")[0]->invoke(source, {});
    ASSERT_EQ(type->FindMethods("isPlaying").size(), 1u);
    EXPECT_TRUE(std::any_cast<bool>(type->FindMethods("isPlaying")[0]->invoke(source, {})));
    auto plays = device->EventsOf(Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
}

} // namespace
