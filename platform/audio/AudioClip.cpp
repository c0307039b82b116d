/*
 * Recognises a sound's container by its signature and works out length, channels and sample rate
 * from the raw bytes, without decoding any audio. FromBytes measures a leading ID3 tag, picks the
 * reader for the format and builds the clip from the Facts it returns. A reader leaves 0 for what
 * it can't find, so a recognised but damaged file still becomes a clip, while an unknown signature
 * gives null. The loader registered at the end sends packed resources down the same path.
 */
#include "platform/audio/AudioClip.h"

#include <atomic>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace Kavro {
namespace {

std::atomic<std::uint64_t> g_nextClipId{1};

using Bytes = std::vector<std::uint8_t>;

struct Facts {
    double length = 0;
    int channels = 0;
    int frequency = 0;
};

// The length test comes first, so a tag that would run past the end is simply no match.
bool HasAt(const Bytes& b, std::size_t at, const char* tag) {
    std::size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}
std::uint32_t Le16(const Bytes& b, std::size_t at) {
    // The Le readers check no bounds; their callers prove the range first.
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint64_t Le64(const Bytes& b, std::size_t at) {
    return Le32(b, at) | (static_cast<std::uint64_t>(Le32(b, at + 4)) << 32);
}

// Length of an ID3v2 tag at the start (MP3 files, and some FLAC files, carry one).
std::size_t Id3Length(const Bytes& b) {
    if (!HasAt(b, 0, "ID3") || b.size() < 10) return 0;
    // Each size byte carries seven bits: 0, 0, 2, 1 gives 2 * 128 + 1 = 257, and the ten-byte
    // header makes the tag 267 bytes long.
    std::size_t size = ((b[6] & 0x7f) << 21) | ((b[7] & 0x7f) << 14) | ((b[8] & 0x7f) << 7) | (b[9] & 0x7f);
    std::size_t total = 10 + size + ((b[5] & 0x10) ? 10 : 0); // footer flag
    // Capped at the data's size, so after a tag that claims too much nothing can match.
    return total <= b.size() ? total : b.size();
}

Facts ReadWav(const Bytes& b) {
    Facts f;
    std::uint32_t byteRate = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = Le32(b, at + 4);
        std::size_t body = at + 8;
        if (HasAt(b, at, "fmt ") && body + 16 <= b.size()) {
            f.channels = static_cast<int>(Le16(b, body + 2));
            f.frequency = static_cast<int>(Le32(b, body + 4));
            byteRate = Le32(b, body + 8);
        } else if (HasAt(b, at, "data")) {
            // Streamed files leave the size open (0 or all ones): the data runs to the end.
            std::size_t available = b.size() - body;
            std::size_t dataSize = size == 0 || size > available ? available : size;
            // A byte rate of 176400 (44100 Hz, two channels, two bytes each) and 352800 data bytes
            // give 2 seconds. If no fmt chunk came before the data, the rate is still 0 and the
            // length stays unknown.
            if (byteRate > 0) f.length = static_cast<double>(dataSize) / byteRate;
            break;
        }
        // Chunk bodies are padded to an even length and size leaves the pad byte out; without the
        // last term the next tag would be read one byte early.
        at = body + size + (size & 1);
        if (at < body) break; // overflow on a corrupt size
    }
    return f;
}

Facts ReadOgg(const Bytes& b) {
    Facts f;
    // The first page carries the codec's identification packet.
    if (b.size() < 27) return f;
    std::size_t segments = b[26];
    std::size_t packet = 27 + segments;
    bool opus = false;
    std::uint32_t preSkip = 0;
    if (packet + 16 <= b.size() && b[packet] == 1 && HasAt(b, packet + 1, "vorbis")) {
        f.channels = b[packet + 11];
        f.frequency = static_cast<int>(Le32(b, packet + 12));
    } else if (packet + 12 <= b.size() && HasAt(b, packet, "OpusHead")) {
        opus = true;
        f.channels = b[packet + 9];
        preSkip = Le16(b, packet + 10);
        f.frequency = 48000; // Opus positions count 48 kHz samples whatever the input rate was
    } else {
        return f;
    }
    // The last page's granule position is the number of samples in the stream.
    for (std::size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
        // Searching backwards from the last place a 27-byte page header fits finds the last page
        // first, without walking the audio.
        if (HasAt(b, at, "OggS") && at + 14 <= b.size()) {
            std::uint64_t granule = Le64(b, at + 6);
            // All ones marks a page on which no packet ends, so it gives no position and the
            // length stays 0.
            if (granule != ~std::uint64_t{0} && f.frequency > 0) {
                // Opus positions include the samples to skip at the start: 96312 with a pre-skip
                // of 312 leaves 96000, or 2 seconds. A smaller granule gives 0 instead of wrapping
                // round.
                if (opus) granule = granule > preSkip ? granule - preSkip : 0;
                f.length = static_cast<double>(granule) / f.frequency;
            }
            break;
        }
        if (at == 0) break;
    }
    return f;
}

Facts ReadFlac(const Bytes& b, std::size_t start) {
    Facts f;
    std::size_t info = start + 4 + 4; // "fLaC", then the STREAMINFO block's header
    // The fields below reach 18 bytes into the block. The header's low seven bits are the block
    // type, 0 for STREAMINFO; the top bit only marks the last block.
    if (info + 18 > b.size() || (b[start + 4] & 0x7f) != 0) return f;
    // The rate is 20 bits across three bytes: 0x0A, 0xC4, 0x42 gives 0x0AC44, or 44100. Bits 1 to
    // 3 of the third byte hold the channel count less one, here 1 for two channels.
    f.frequency = static_cast<int>((b[info + 10] << 12) | (b[info + 11] << 4) | (b[info + 12] >> 4));
    f.channels = ((b[info + 12] >> 1) & 7) + 1;
    // A 36-bit count of samples per channel, hence the 64-bit shifts for its top parts; 0 means
    // the encoder did not know it, and the length is then 0 too.
    std::uint64_t samples = (static_cast<std::uint64_t>(b[info + 13] & 0x0f) << 32) |
                            (static_cast<std::uint64_t>(b[info + 14]) << 24) | (b[info + 15] << 16) |
                            (b[info + 16] << 8) | b[info + 17];
    if (f.frequency > 0) f.length = static_cast<double>(samples) / f.frequency;
    return f;
}

// The byte count includes the header, so it is the distance to the next frame; samples are per
// channel.
struct Mp3Frame {
    std::size_t bytes = 0;
    int samples = 0;
    int frequency = 0;
    int channels = 0;
};

// Decodes one MPEG audio frame header; bytes == 0 when `at` holds none.
Mp3Frame ReadMp3Frame(const Bytes& b, std::size_t at) {
    static const int kBitrates[2][3][15] = {
        {// MPEG 1: layer I, II, III
         {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {// MPEG 2 and 2.5
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    Mp3Frame fr;
    if (at + 4 > b.size() || b[at] != 0xff || (b[at + 1] & 0xe0) != 0xe0) return fr;
    int version = (b[at + 1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    int layer = (b[at + 1] >> 1) & 3;   // 1: III, 2: II, 3: I
    int bitrateIndex = b[at + 2] >> 4;
    int rateIndex = (b[at + 2] >> 2) & 3;
    int padding = (b[at + 2] >> 1) & 1;
    // Turned down before the tables are read: bitrate index 15 and rate index 3 would fall outside
    // them, and index 0 gives no frame size.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return fr;
    bool mpeg1 = version == 3;
    int layerIndex = 3 - layer; // 0: I, 1: II, 2: III
    int bitrate = kBitrates[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
    fr.frequency = kRates[mpeg1 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
    fr.channels = ((b[at + 3] >> 6) == 3) ? 1 : 2;
    if (layerIndex == 0) {
        fr.samples = 384;
        fr.bytes = static_cast<std::size_t>((12 * bitrate / fr.frequency + padding) * 4);
    } else if (layerIndex == 1 || mpeg1) {
        fr.samples = 1152;
        // MPEG 1 layer III at 128 kbit/s and 44.1 kHz: 144 * 128000 / 44100 rounds down to 417
        // bytes, 418 with padding.
        fr.bytes = static_cast<std::size_t>(144 * bitrate / fr.frequency + padding);
    } else {
        fr.samples = 576;
        fr.bytes = static_cast<std::size_t>(72 * bitrate / fr.frequency + padding);
    }
    return fr;
}

// MP3 headers give no total: the frames are walked and their samples added up.
Facts ReadMp3(const Bytes& b, std::size_t start) {
    Facts f;
    std::uint64_t samples = 0;
    for (std::size_t at = start; at + 4 <= b.size();) {
        if (HasAt(b, at, "TAG")) break; // ID3v1 tag at the end
        Mp3Frame fr = ReadMp3Frame(b, at);
        if (fr.bytes == 0) {
            ++at; // resynchronise on junk between frames
            continue;
        }
        if (f.frequency == 0) {
            f.frequency = fr.frequency;
            f.channels = fr.channels;
        }
        samples += static_cast<std::uint64_t>(fr.samples);
        // A last frame cut short still counts in full; the step then passes the end and stops the
        // loop.
        at += fr.bytes;
    }
    if (f.frequency > 0) f.length = static_cast<double>(samples) / f.frequency;
    return f;
}

// A whole frame followed by another one (or by the end): a lone 0xFFE pattern is too weak.
bool LooksLikeMp3(const Bytes& b, std::size_t start) {
    Mp3Frame first = ReadMp3Frame(b, start);
    if (first.bytes == 0) return false;
    std::size_t next = start + first.bytes;
    if (next > b.size()) return false;
    return next == b.size() || HasAt(b, next, "TAG") || ReadMp3Frame(b, next).bytes > 0;
}

} // namespace

AudioClip::AudioClip() : id_(g_nextClipId++) {}

// A negative or NaN length fails the comparison and becomes 0, the value for unknown.
AudioClip::AudioClip(std::vector<std::uint8_t> bytes, Format format, double lengthSeconds, int channels,
                     int frequency)
    : bytes_(std::move(bytes)), format_(format), length_(lengthSeconds > 0 ? lengthSeconds : 0),
      channels_(channels > 0 ? channels : 0), frequency_(frequency > 0 ? frequency : 0), id_(g_nextClipId++) {
}

std::string_view AudioClip::FormatName(Format format) {
    switch (format) {
    case Format::Wav:
        return "WAV";
    case Format::Ogg:
        return "OGG";
    case Format::Mp3:
        return "MP3";
    case Format::Flac:
        return "FLAC";
    case Format::Unknown:
        break;
    }
    return "unknown";
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::vector<std::uint8_t> bytes, std::string path) {
    // MP3 is tried last because it has only a frame pattern to go by. RIFF and OggS must stand at
    // offset 0, while FLAC and MP3 are looked for behind the ID3 tag.
    Format format = Format::Unknown;
    Facts facts;
    std::size_t tag = Id3Length(bytes);
    if (HasAt(bytes, 0, "RIFF") && HasAt(bytes, 8, "WAVE")) {
        format = Format::Wav;
        facts = ReadWav(bytes);
    } else if (HasAt(bytes, 0, "OggS")) {
        format = Format::Ogg;
        facts = ReadOgg(bytes);
    } else if (HasAt(bytes, tag, "fLaC")) {
        format = Format::Flac;
        facts = ReadFlac(bytes, tag);
    } else if (LooksLikeMp3(bytes, tag)) {
        format = Format::Mp3;
        facts = ReadMp3(bytes, tag);
    }
    if (format == Format::Unknown) {
        Log::Warning("AudioClip: \"" + path + "\" is not a WAV, OGG, MP3 or FLAC sound (" +
                     std::to_string(bytes.size()) + " bytes)");
        return nullptr;
    }
    auto clip =
        std::make_shared<AudioClip>(std::move(bytes), format, facts.length, facts.channels, facts.frequency);
    clip->SetPath(std::move(path));
    return clip;
}

// Sounds among the packed resources: "Sound/BGM/MainBGM" finds MainBGM.ogg, .wav, .mp3 or .flac.
namespace {
// Nothing reads the value; initialising it is what runs the registration.
[[maybe_unused]] const bool g_audioClipLoader = [] {
    Resources::RegisterLoader<AudioClip>({".ogg", ".wav", ".mp3", ".flac"},
                                         [](std::vector<std::uint8_t> bytes, const std::string& file) {
                                             return AudioClip::FromBytes(std::move(bytes), file);
                                         });
    return true;
}();
} // namespace

} // namespace Kavro
