// Sounds for the audio tests: sine tones written as 16-bit PCM WAV bytes, and the encoded
// fixtures next to this file.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace Kavro::TestSounds {

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
// Byte by byte: GCC 12 warns of an overflow that is not there when a range insert of the four
// bytes is inlined into the callers.
inline void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A RIFF/WAVE file of a `hz` sine at half of full scale.
inline std::vector<std::uint8_t> SineWav(double seconds, int rate = 22050, int channels = 1, double hz = 440,
                                         std::uint32_t dataSizeField = 0 /* 0: the real size */) {
    auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    std::uint32_t dataBytes = frames * channels * 2;
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out, 36 + dataBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, static_cast<std::uint32_t>(channels), 2);
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    PutLe(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    PutLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    PutTag(out, "data");
    PutLe(out, dataSizeField ? dataSizeField : dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto s =
            static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            PutLe(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

// Writes a short tone as `file` (a .wav path), making its folders; for tests that need sounds
// among their resources.
inline void WriteSineWav(const std::filesystem::path& file, double seconds = 0.2, int rate = 8000) {
    std::filesystem::create_directories(file.parent_path());
    const std::vector<std::uint8_t> bytes = SineWav(seconds, rate);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::shared_ptr<AudioClip> SineClip(const std::string& path, double seconds = 0.2) {
    return AudioClip::FromBytes(SineWav(seconds), path);
}

inline std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    auto file = std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace Kavro::TestSounds
