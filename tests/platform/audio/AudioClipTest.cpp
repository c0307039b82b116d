// Recognising sound files and reading their length, channels and rate from the headers.
#include <gtest/gtest.h>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "tests/platform/audio/TestSounds.h"

using namespace Kavro;
using namespace Kavro::TestSounds;

namespace {

// One Ogg page holding one packet.
std::vector<std::uint8_t> OggPage(const std::vector<std::uint8_t>& packet, std::uint64_t granule) {
    std::vector<std::uint8_t> out;
    PutTag(out, "OggS");
    out.push_back(0); // version
    out.push_back(0); // header type
    PutLe(out, static_cast<std::uint32_t>(granule), 4);
    PutLe(out, static_cast<std::uint32_t>(granule >> 32), 4);
    PutLe(out, 1, 4); // serial
    PutLe(out, 0, 4); // sequence
    PutLe(out, 0, 4); // checksum (not checked)
    out.push_back(1);
    out.push_back(static_cast<std::uint8_t>(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

std::vector<std::uint8_t> OpusStream(int channels, std::uint16_t preSkip, std::uint64_t lastGranule) {
    std::vector<std::uint8_t> head = {'O', 'p', 'u', 's', 'H',
                                      'e', 'a', 'd', 1,   static_cast<std::uint8_t>(channels)};
    PutLe(head, preSkip, 2);
    PutLe(head, 44100, 4); // the input rate, which Opus does not play at
    PutLe(head, 0, 2);
    head.push_back(0);
    std::vector<std::uint8_t> out = OggPage(head, 0);
    auto last = OggPage({1, 2, 3, 4}, lastGranule);
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

} // namespace

TEST(AudioClipTest, ReadsFormatLengthChannelsAndRate) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        AudioClip::Format format;
        double length, tolerance;
        int channels, frequency;
    };
    std::vector<std::uint8_t> truncatedWav = SineWav(0.1);
    truncatedWav.resize(20); // RIFF header and half of the format chunk
    const Case cases[] = {
        {"mono WAV", SineWav(0.2), AudioClip::Format::Wav, 0.2, 1e-4, 1, 22050},
        {"stereo WAV", SineWav(0.25, 44100, 2), AudioClip::Format::Wav, 0.25, 1e-4, 2, 44100},
        // Streamed WAV files leave the data size open: the data runs to the end of the file.
        {"WAV with open size", SineWav(0.3, 8000, 1, 440, 0xffffffffu), AudioClip::Format::Wav, 0.3, 1e-4, 1,
         8000},
        {"truncated WAV", truncatedWav, AudioClip::Format::Wav, 0, 0, 0, 0},
        {"OGG Vorbis", ReadFixture("tone.ogg"), AudioClip::Format::Ogg, 0.5, 1e-3, 1, 22050},
        {"OGG Opus", OpusStream(2, 312, 48000 + 312), AudioClip::Format::Ogg, 1.0, 1e-6, 2, 48000},
        {"FLAC", ReadFixture("tone.flac"), AudioClip::Format::Flac, 0.5, 1e-3, 1, 22050},
        // Frame counting includes the encoder's padding (about 50 ms here).
        {"MP3", ReadFixture("tone.mp3"), AudioClip::Format::Mp3, 0.55, 0.05, 1, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        auto clip = AudioClip::FromBytes(c.bytes, "Sound/Etc/Tone");
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetFormat(), c.format);
        EXPECT_NEAR(clip->Length(), c.length, c.tolerance);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), c.frequency);
        EXPECT_EQ(clip->Path(), "Sound/Etc/Tone");
        EXPECT_EQ(clip->Bytes(), c.bytes);
    }
}

TEST(AudioClipTest, BytesThatAreNoSoundGiveNoClipAndAWarning) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13},
        // One stray frame sync with nothing like a next frame behind it.
        {0xff, 0xfb, 0x90, 0x64, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    };
    for (const auto& bytes : inputs) {
        LogCapture log;
        EXPECT_EQ(AudioClip::FromBytes(bytes, "Sound/Etc/Broken"), nullptr);
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, LogLevel::Warning);
        EXPECT_NE(entries[0].text.find("Sound/Etc/Broken"), std::string::npos);
    }
}

TEST(AudioClipTest, EveryClipHasItsOwnId) {
    auto a = SineClip("a"), b = SineClip("a");
    EXPECT_NE(a->Id(), b->Id());
    EXPECT_NE(AudioClip().Id(), AudioClip().Id());
}
