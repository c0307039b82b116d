/*
 * Hands out process-wide ids, hashes strings, fills and searches int arrays, and converts between
 * frames and seconds and between colours and packed ints. The id functions share two counters, one
 * of 64 bits and one of 32, that increase without locking, so calls must not overlap across
 * threads. Everything else depends on its arguments alone.
 */
#include "framework/util/KUtilIds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include <utf8.h>

namespace Kavro::KUtil {
namespace {

std::int64_t s_uniqueIndex = 1000;
std::int32_t s_uniqueIndex32 = 1000;

constexpr std::int32_t kHashModulus = 1000000009;
constexpr int kMemsetBlock = 1024;

// Wrapping arithmetic in the unsigned type; the conversion back is modular.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::uint8_t Channel(float v) {
    if (!(v > 0)) return 0; // also not-a-number
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// Casting a float outside int's range is undefined in C++, so such values saturate and
// not-a-number becomes 0.
int Truncate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

std::int64_t CreateUniqueId() {
    s_uniqueIndex = static_cast<std::int64_t>(static_cast<std::uint64_t>(s_uniqueIndex) + 1);
    return s_uniqueIndex;
}

std::int64_t CreateUniqueId(std::int64_t startIndex) {
    // Also advances the shared counter: as the first call, a start of 5000 gives 5000 + 1001 =
    // 6001.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(startIndex) +
                                     static_cast<std::uint64_t>(CreateUniqueId()));
}

std::int32_t CreateUniqueId32() {
    s_uniqueIndex32 = WrapAdd(s_uniqueIndex32, 1);
    return s_uniqueIndex32;
}

std::int64_t SetUniqueIndex(int value) {
    // Affects the 64-bit counter only. The next id is value + 1.
    s_uniqueIndex = value;
    return s_uniqueIndex;
}

std::int32_t StringHash(std::string_view str) {
    std::string valid;
    // utf8to16 throws on malformed input, so bad sequences are replaced first.
    utf8::replace_invalid(str.begin(), str.end(), std::back_inserter(valid));
    std::vector<char16_t> units;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));

    std::int32_t hash = 0;
    std::int32_t power = 1;
    for (char16_t c : units) {
        // "ab" gives (97 - 96) * 1 + (98 - 96) * 31 = 63. Units below 96 count negatively, so "A"
        // hashes to -31. Products wrap at 32 bits before the modulus, and changing that would
        // change the hashes of longer strings.
        hash = WrapAdd(hash, WrapMul(static_cast<std::int32_t>(c) - 96, power));
        hash %= kHashModulus; // truncated: keeps the sign of the dividend
        power = WrapMul(power, 31);
        power %= kHashModulus;
    }
    return hash;
}

void Memset(std::span<int> target, int value) {
    Memset(target, value, static_cast<int>(target.size()));
}

void Memset(std::span<int> target, int value, int count) {
    if (count < 0 || static_cast<std::size_t>(count) > target.size())
        throw std::out_of_range("KUtil.Memset: count " + std::to_string(count) +
                                " does not fit an array of " + std::to_string(target.size()) + " elements.");
    // The first block is filled, then copied onward. For 2500 elements: 1024 filled, then 1024 and
    // 452 copied. A count of 0 skips the loop, so the zero step does no harm.
    int block = std::min(kMemsetBlock, count);
    std::fill_n(target.begin(), block, value);
    for (int done = block; done < count; done += block)
        std::copy_n(target.begin(), std::min(block, count - done), target.begin() + done);
}

int GetMax(std::span<const int> array, int& index, int cheak) {
    // Starting at 0 means only positive elements can win; otherwise the result is 0 with index 0.
    // Ties keep the earliest index, and the element at index `cheak` is skipped.
    int best = 0;
    index = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (static_cast<std::int64_t>(i) == cheak) continue;
        if (array[i] > best) {
            best = array[i];
            index = static_cast<int>(i);
        }
    }
    return best;
}

bool InRangeFrame(int start, int end, int frame) {
    return start <= frame && frame <= end;
}

float FrameToTime(int frame) {
    return FrameToTime(frame, 30.0f);
}

float FrameToTime(int frame, float frameRate) {
    return static_cast<float>(frame) / frameRate;
}

int TimeToFrame(float time) {
    return TimeToFrame(time, 30.0f);
}

int TimeToFrame(float time, float frameRate) {
    // Cuts towards zero: 0.99 s at 30 frames per second is 29.7, hence frame 29.
    return Truncate(time * frameRate);
}

Color IntToColor(int c) {
    Color32 b = IntToColor32(c);
    // The top byte is ignored and the result is opaque, so alpha packed by ColorToInt does not
    // survive a round trip.
    return {b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, 1.0f};
}

Color32 IntToColor32(int c) {
    auto u = static_cast<std::uint32_t>(c);
    return {static_cast<std::uint8_t>((u >> 16) & 255), static_cast<std::uint8_t>((u >> 8) & 255),
            static_cast<std::uint8_t>(u & 255), 255};
}

int ColorToInt(Color32 c) {
    // Alpha fills the top byte, so an opaque colour is a negative int; opaque white is -1.
    std::uint32_t u =
        (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    return static_cast<int>(u);
}

int ColorToInt(Color c) {
    return ColorToInt(Color32{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)});
}

} // namespace Kavro::KUtil
