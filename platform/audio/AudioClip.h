// A sound as loaded from a packed resource: the file's bytes (WAV, OGG, MP3 or FLAC) and what
// its headers tell of it. Audio devices decode the bytes themselves, once per clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Asset.h"

namespace Kavro {

class AudioClip : public Asset {
public:
    enum class Format { Unknown, Wav, Ogg, Mp3, Flac };

    AudioClip();
    // A clip of known facts, for clips made in code (devices that decode need real file bytes).
    AudioClip(std::vector<std::uint8_t> bytes, Format format, double lengthSeconds, int channels,
              int frequency);

    // Recognises the format by its signature and reads length, channels and rate from the
    // headers where it can. Null, with a warning, when the bytes are no sound file.
    static std::shared_ptr<AudioClip> FromBytes(std::vector<std::uint8_t> bytes, std::string path = {});
    static std::string_view FormatName(Format format);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    Format GetFormat() const { return format_; }
    // Seconds; 0 when the headers do not tell.
    double Length() const { return length_; }
    // 0 when unknown.
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    // A process-unique id; devices key their decoded copies by it.
    std::uint64_t Id() const { return id_; }

private:
    std::vector<std::uint8_t> bytes_;
    Format format_ = Format::Unknown;
    double length_ = 0;
    int channels_ = 0;
    int frequency_ = 0;
    std::uint64_t id_;
};

} // namespace Kavro
