// The SDL_mixer device on SDL's dummy and disk drivers: decoding, voices on their own
// channels, falling back when a driver is missing, and sound really being mixed.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/PeakLimiter.h"
#include "platform/backend/sdl/SdlMixerAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/platform/audio/TestSounds.h"

using namespace Kavro;
using namespace std::chrono_literals;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may go stale once
        // setenv runs.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name has to outlive this object. The uses here pass string
    // literals.
    const char* name_;
    // Empty means the variable was not set at all, which is not the same as set to an empty
    // string; the destructor then unsets it.
    std::optional<std::string> old_;
};

VoiceRequest Request(std::shared_ptr<const AudioClip> clip, bool loop = false, double start = 0) {
    VoiceRequest r;
    r.clip = std::move(clip);
    r.loop = loop;
    r.startTime = start;
    r.sourceName = "Test";
    return r;
}

int WarningsAndErrors(const LogCapture& log) {
    int n = 0;
    for (const LogEntry& e : log.Entries())
        n += e.level != LogLevel::Info;
    return n;
}

class DummyDriverTest : public ::testing::Test {
protected:
    // Members are built in order and destroyed in reverse, so the variable is in place before the
    // device exists and is put back only after the device is gone. Swapping these two lines would
    // break that.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    SdlMixerAudioDevice device;

    void SetUp() override {
        ASSERT_TRUE(device.Open());
        ASSERT_EQ(device.DriverName(), "dummy");
    }
};

TEST_F(DummyDriverTest, DecodesAndPlaysEveryFormat) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"wav", TestSounds::SineWav(0.2)},
        {"stereo wav", TestSounds::SineWav(0.2, 48000, 2)},
        {"ogg", TestSounds::ReadFixture("tone.ogg")},
        {"flac", TestSounds::ReadFixture("tone.flac")},
        {"mp3", TestSounds::ReadFixture("tone.mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto clip = AudioClip::FromBytes(c.bytes, std::string("Sound/Etc/") + c.name);
        ASSERT_NE(clip, nullptr);
        // Looped, so the 0.2 s tones cannot run out between Play and the checks on the voice.
        VoiceId voice = device.Play(Request(clip, true));
        ASSERT_NE(voice, 0u);
        EXPECT_TRUE(device.IsActive(voice));
        EXPECT_FALSE(device.IsPaused(voice));
        double position = device.Position(voice);
        EXPECT_GE(position, 0.0);
        EXPECT_LT(position, 0.6);
        device.Stop(voice);
        EXPECT_FALSE(device.IsActive(voice));
        EXPECT_EQ(WarningsAndErrors(log), 0);
    }
}

TEST_F(DummyDriverTest, VoicesChangeWhilePlaying) {
    auto clip = TestSounds::SineClip("Sound/BGM/Music", 2.0);
    VoiceId voice = device.Play(Request(clip, true, 0.5));
    ASSERT_NE(voice, 0u);
    // Only a lower bound, since the voice moves on in real time. It would take 1.5 s more to wrap
    // round to the start and read below 0.5.
    EXPECT_GE(device.Position(voice), 0.5);

    // Pitch and loop changes restart the voice where it was.
    device.SetPitch(voice, 1.5f);
    EXPECT_TRUE(device.IsActive(voice));
    EXPECT_GE(device.Position(voice), 0.5);
    device.SetLoop(voice, false);
    device.SetVolume(voice, 0.25f);
    device.Seek(voice, 1.0);
    EXPECT_TRUE(device.IsActive(voice));
    EXPECT_GE(device.Position(voice), 1.0);
    // The loop was switched off above, so the position cannot wrap. The seek to 1.0 leaves one
    // second of sound for the checks that need the voice alive.
    EXPECT_LT(device.Position(voice), 2.0);

    device.Pause(voice);
    EXPECT_TRUE(device.IsPaused(voice));
    double held = device.Position(voice);
    std::this_thread::sleep_for(20ms);
    EXPECT_DOUBLE_EQ(device.Position(voice), held);
    device.Resume(voice);
    EXPECT_FALSE(device.IsPaused(voice));

    device.PauseAll();
    EXPECT_TRUE(device.IsPaused(voice));
    device.ResumeAll();
    EXPECT_FALSE(device.IsPaused(voice));

    // Past the end of a clip that does not loop: nothing is left to play.
    device.Seek(voice, 5.0);
    EXPECT_FALSE(device.IsActive(voice));
    // Play follows the same rule as Seek: a start at 2.5 s in a 2.0 s clip without a loop gives 0,
    // the id that stands for no voice.
    EXPECT_EQ(device.Play(Request(clip, false, 2.5)), 0u);
}

TEST_F(DummyDriverTest, MusicDecodesOnAWorkerAndStartsWhenReady) {
    // Eight seconds of 22.05 kHz mono: more bytes than are decoded on the main thread.
    auto music = TestSounds::SineClip("Sound/BGM/Long", 8.0);
    // 8 s at 22050 samples of 2 bytes is 352800 bytes, plus a 44-byte header. Should the threshold
    // ever grow past that, this stops the test from passing without using the worker.
    ASSERT_GT(music->Bytes().size(), SdlMixerAudioDevice::BackgroundDecodeBytes);
    // A second voice that is already playing shows whether a change meant for the waiting one
    // lands on the wrong channel.
    VoiceId other = device.Play(Request(TestSounds::SineClip("Sound/Etc/Other", 2.0), true));
    ASSERT_NE(other, 0u);

    VoiceId voice = device.Play(Request(music, true, 1.5));
    ASSERT_NE(voice, 0u);
    EXPECT_TRUE(device.IsActive(voice)) << "a voice counts as playing while its clip decodes";
    // Changes while it waits are kept for its start; none reaches another voice's channel.
    device.SetVolume(voice, 0.5f);
    device.Pause(voice);
    EXPECT_FALSE(device.IsPaused(other));
    device.Resume(voice);
    // This replaces the start of 1.5 s given to Play, so the voice has to begin at 2.0 s.
    device.Seek(voice, 2.0);

    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Read before the first Tick, to show later that starting the waiting voice adds no channel.
    int channels = device.MixerChannels();
    while (std::chrono::steady_clock::now() < deadline) {
        device.Tick(0);
        // Strictly greater, because a voice that still waits may already report the 2.0 s it was
        // told to seek to. Only a moving position gets past it.
        if (device.Position(voice) > 2.0) break; // running: its channel plays it
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(device.Position(voice), 2.0);
    EXPECT_LT(device.Position(voice), 8.0);
    EXPECT_TRUE(device.IsActive(other));
    EXPECT_EQ(device.MixerChannels(), channels);

    // Music nobody plays any more lets its samples go; playing it again decodes it again.
    device.KeepUnplayedFor(0.05);
    std::size_t decoded = device.DecodedClips();
    device.Stop(voice);
    // Twice the 0.05 s that unplayed clips are kept, so the next Tick finds the music expired. The
    // other clip is still playing and stays, hence exactly one fewer.
    std::this_thread::sleep_for(100ms);
    device.Tick(0);
    EXPECT_EQ(device.DecodedClips(), decoded - 1);
    voice = device.Play(Request(music, true));
    EXPECT_TRUE(device.IsActive(voice));
    // Checked straight after Play without waiting, so the count has to include a clip whose
    // decoding has only just begun.
    EXPECT_EQ(device.DecodedClips(), decoded);

    // Stopped while waiting, and a device closed while a worker still decodes.
    VoiceId late = device.Play(Request(TestSounds::SineClip("Sound/BGM/Other", 8.0), true));
    ASSERT_NE(late, 0u);
    device.Stop(late);
    EXPECT_FALSE(device.IsActive(late));
    // The id is not needed: the point is that Close, called right after, copes with a decode in
    // progress and returns.
    device.Play(Request(TestSounds::SineClip("Sound/BGM/Third", 8.0), true));
    device.Close();
}

TEST_F(DummyDriverTest, OneShotsOverlapOnChannelsOfTheirOwn) {
    auto clip = TestSounds::SineClip("Sound/Etc/Bomb", 2.0);
    int first = device.MixerChannels();
    std::vector<VoiceId> voices;
    // Eight voices more than there are channels, so the mixer has to grow: starting from 16
    // channels, 24 voices are asked for. The clip lasts 2 s so that the first ones are still
    // playing when the last is checked.
    for (int i = 0; i < first + 8; ++i) {
        VoiceRequest r = Request(clip);
        r.oneShot = true;
        voices.push_back(device.Play(r));
    }
    EXPECT_GE(device.MixerChannels(), first + 8);
    for (VoiceId v : voices) {
        ASSERT_NE(v, 0u);
        EXPECT_TRUE(device.IsActive(v));
    }
    for (VoiceId v : voices)
        device.Stop(v);
}

TEST_F(DummyDriverTest, AVoiceEndsByItself) {
    auto clip = TestSounds::SineClip("Sound/Etc/Click", 0.05);
    VoiceId voice = device.Play(Request(clip));
    ASSERT_NE(voice, 0u);
    // The deadline turns a voice that never ends into a failed check instead of a test that hangs.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (device.IsActive(voice) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        device.Tick(0);
    }
    EXPECT_FALSE(device.IsActive(voice));
    // A voice that has ended reports exactly 0, not the place where it stopped.
    EXPECT_EQ(device.Position(voice), 0.0);
}

TEST_F(DummyDriverTest, AClipThatCannotBeDecodedWarnsOnce) {
    // Built with the constructor and not FromBytes, so that the seven bytes reach the device under
    // the label of a WAV clip and fail only when it decodes them.
    auto clip = std::make_shared<AudioClip>(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3},
                                            AudioClip::Format::Wav, 1.0, 1, 22050);
    clip->SetPath("Sound/Etc/Broken");
    LogCapture log;
    EXPECT_EQ(device.Play(Request(clip)), 0u);
    EXPECT_EQ(device.Play(Request(clip)), 0u);
    auto entries = log.Entries();
    // Two failed plays leave one entry, so the device has to remember that it already warned about
    // this clip. The entries were fetched before the play without a clip below, which this count
    // therefore does not cover.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Warning);
    EXPECT_NE(entries[0].text.find("Sound/Etc/Broken"), std::string::npos);
    EXPECT_EQ(device.Play(VoiceRequest{}), 0u); // no clip at all
}

TEST_F(DummyDriverTest, ASecondDeviceIsSilentAndHarmless) {
    LogCapture log;
    SdlMixerAudioDevice second;
    // The fixture's device is already open, and a second one is refused while it is.
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains("Sound is off"));

    auto clip = TestSounds::SineClip("Sound/Etc/Tone");
    VoiceId voice = second.Play(Request(clip));
    // The calls below all pass this 0 to a device that never opened. They must do nothing, and the
    // queries must answer false and 0.
    EXPECT_EQ(voice, 0u);
    second.Stop(voice);
    second.SetVolume(voice, 1);
    second.SetPitch(voice, 2);
    second.SetLoop(voice, true);
    second.Seek(voice, 1);
    second.Pause(voice);
    second.Resume(voice);
    second.PauseAll();
    second.ResumeAll();
    second.Tick(1);
    EXPECT_FALSE(second.IsActive(voice));
    EXPECT_EQ(second.Position(voice), 0.0);
    second.Close();

    // The first device is untouched.
    VoiceId mine = device.Play(Request(clip, true));
    EXPECT_TRUE(device.IsActive(mine));
}

TEST_F(DummyDriverTest, SourcesPlayThroughIt) {
    // The fixture's device has to give way first, since another one cannot open beside it.
    device.Close();
    Engine engine;
    auto owned = std::make_unique<SdlMixerAudioDevice>();
    // Taken before the move, as the audio system owns the device afterwards. The pointer is good
    // only while the engine lives.
    SdlMixerAudioDevice* mixer = owned.get();
    engine.AddSystem(std::make_unique<AudioSystem>(std::move(owned)));
    // The test never calls Open itself, so setting up the audio system has to have done it.
    ASSERT_TRUE(mixer->IsOpen());
    AudioSource* source = engine.CreateNode("Music")->AddComponent<AudioSource>();
    source->clip = TestSounds::SineClip("Sound/BGM/Music", 2.0);
    source->loop = true;
    source->Play();
    source->PlayOneShot(TestSounds::SineClip("Sound/Etc/Tone"), 0.5f);
    engine.Step(1.0f / 60);
    EXPECT_TRUE(source->isPlaying());
    source->volume = 0.5f;
    source->pitch = 0.8f;
    engine.Step(1.0f / 60);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    // No Step comes between Stop and this check: stopping shows at once, not on the next frame.
    EXPECT_FALSE(source->isPlaying());
}

TEST(SdlMixerAudioDeviceTest, AMissingDriverFallsBackToTheDummyOneWithOneLine) {
    ScopedEnv driver("SDL_AUDIODRIVER", "kavro-no-such-driver");
    LogCapture log;
    SdlMixerAudioDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_EQ(device.DriverName(), "dummy");
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    // Searching backwards from position 0 can match only at the very start of the text, so this
    // tests for a prefix.
    EXPECT_EQ(entries[0].text.rfind("Sound is off", 0), 0u);
    EXPECT_NE(device.Play(Request(TestSounds::SineClip("Sound/Etc/Tone"))), 0u);
}

// What the disk driver receives while `play` plays (at least half a second), as 16-bit samples.
std::vector<std::int16_t> MixedOnDisk(const std::function<void(SdlMixerAudioDevice&)>& play) {
    // The process id and a random number keep test runs going on at the same time from writing to
    // the same file.
    std::random_device seed;
    auto file = std::filesystem::temp_directory_path() /
                ("kavro-audio-" + std::to_string(getpid()) + "-" + std::to_string(seed()) + ".raw");
    {
        // Leaving this block destroys the device first and then restores both variables, all
        // before the file is read.
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
        SdlMixerAudioDevice device;
        EXPECT_TRUE(device.Open());
        EXPECT_EQ(device.DriverName(), "disk");
        // ASSERT_TRUE needs a function that returns void, so the check above only records the
        // failure and this line leaves. Callers then fail on the empty result.
        if (!device.IsOpen()) return {};
        play(device);
        // The disk driver mixes in real time: about half a second of it, longer on a slow machine.
        auto start = std::chrono::steady_clock::now();
        // The file may not exist yet; an error counts as nothing written, and the wait goes on.
        auto written = [&] {
            std::error_code ec;
            auto size = std::filesystem::file_size(file, ec);
            return ec ? 0 : size;
        };
        // 16384 bytes are the 8192 samples the callers ask for. The wait lasts half a second in
        // any case, then goes on until that much is there or 10 s have passed.
        while (std::chrono::steady_clock::now() - start < 500ms ||
               (written() < 16384 && std::chrono::steady_clock::now() - start < 10s))
            std::this_thread::sleep_for(20ms);
        // Closing ends the writing, so the read below gets the whole file.
        device.Close();
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::filesystem::remove(file);
    std::vector<std::int16_t> samples;
    // Low byte first: 0x34, 0x12 become 0x1234. The casts to unsigned stop a low byte of 0x80 or
    // more from spreading its sign over the high one. An odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[i]) |
                                                    (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
    return samples;
}

TEST(SdlMixerAudioDeviceTest, TheDiskDriverReceivesTheMixedSound) {
    auto samples = MixedOnDisk([](SdlMixerAudioDevice& device) {
        // Looped because the recording outlasts the 0.2 s clip. A failed ASSERT leaves only this
        // lambda, and the recording goes on.
        ASSERT_NE(device.Play(Request(TestSounds::SineClip("Sound/BGM/Tone", 0.2), true)), 0u);
    });
    // The tone's peaks are near half of full scale: one voice comes out as loud as it went in.
    ASSERT_GE(samples.size(), 8192u);
    int loud = 0, peak = 0;
    for (std::int16_t s : samples) {
        int a = std::abs(static_cast<int>(s));
        peak = std::max(peak, a);
        loud += a > 4000;
    }
    // SineWav writes peaks of 16000; the two limits leave a little room around that for conversion
    // and mixing.
    EXPECT_GT(peak, 15000);
    EXPECT_LT(peak, 16500);
    // A sine with peaks of 16000 is above 4000 about 84% of the time, so a steady tone passes
    // easily even after a silent start, while a short click does not.
    EXPECT_GT(loud, 1000);
}

TEST(SdlMixerAudioDeviceTest, OverlappingLoudVoicesStayBelowFullScale) {
    // Four tones at half of full scale each, in step: twice full scale if summed as they are.
    auto samples = MixedOnDisk([](SdlMixerAudioDevice& device) {
        // Summed as they are, the peaks would reach 4 x 16000 = 64000, where 16 bits end at 32767.
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(
                device.Play(Request(TestSounds::SineClip("Sound/Etc/Pop" + std::to_string(i), 0.3), true)),
                0u);
    });
    ASSERT_GE(samples.size(), 8192u);
    int peak = 0, atFullScale = 0;
    for (std::int16_t s : samples) {
        int a = std::abs(static_cast<int>(s));
        peak = std::max(peak, a);
        // Using >= on the absolute value also catches -32768, the negative end of the range.
        atFullScale += a >= 32767;
    }
    EXPECT_EQ(atFullScale, 0) << "clipped samples";
    // The extra 1 allows for rounding to whole sample values.
    EXPECT_LE(peak, static_cast<int>(PeakLimiter::DefaultCeiling * 32767) + 1);
    // Also well above the 16000 of a single tone, so the voices really were added up.
    EXPECT_GT(peak, 25000) << "the overlap is turned down to the ceiling, not far below it";
}

} // namespace
