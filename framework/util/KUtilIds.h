// The toolbox's identifiers and small value helpers: process-wide id counters, the 32-bit
// text hash, integer block fills, maxima, key-value pairs, frame/time conversion and packed
// colours. The counters are plain statics for the main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/math/Color.h"

namespace Kavro::KUtil {

// The next 64-bit id: the first of a run is 1001.
std::int64_t CreateUniqueId();
// `startIndex` + CreateUniqueId().
std::int64_t CreateUniqueId(std::int64_t startIndex);
// The next 32-bit id (its own counter, also starting after 1000).
std::int32_t CreateUniqueId32();
// Moves the 64-bit counter: the next id is value + 1. Returns the new counter.
std::int64_t SetUniqueIndex(int value);

// Polynomial hash over the text's UTF-16 code units, in wrapping 32-bit signed arithmetic:
// hash += (c - 96) * power, power *= 31, each followed by a remainder by 1000000009.
// Invalid UTF-8 hashes as if each bad sequence were U+FFFD.
std::int32_t StringHash(std::string_view str);

// Sets the first `count` elements (all, in the first form) to `value`, by blocks of 1024.
// A `count` outside 0..size is refused with std::out_of_range.
void Memset(std::span<int> target, int value);
void Memset(std::span<int> target, int value, int count);

// The largest element above 0, skipping position `cheak`; `index` becomes its position (the
// first of equal maxima). 0 and position 0 when no element is above 0.
int GetMax(std::span<const int> array, int& index, int cheak);

template <class K, class V>
std::pair<K, V> MakePair() {
    return {};
}
template <class K, class V>
std::pair<K, V> MakePair(K key, V value) {
    return {std::move(key), std::move(value)};
}
// The key with a new default-constructed value.
template <class V>
std::pair<std::string, V> MakePair(std::string key) {
    return {std::move(key), V{}};
}

bool InRangeFrame(int start, int end, int frame);
// Frames at 30 per second unless told otherwise.
float FrameToTime(int frame);
float FrameToTime(int frame, float frameRate);
// Truncated towards zero; saturates at the int range (not-a-number gives 0).
int TimeToFrame(float time);
int TimeToFrame(float time, float frameRate);

// Red (c >> 16) & 255, green (c >> 8) & 255, blue c & 255; alpha full.
Color IntToColor(int c);
Color32 IntToColor32(int c);
// Packs alpha, red, green, blue from the highest byte down, so IntToColor32 reads the
// colour back (as opaque). Float channels are clamped to 0..1 and rounded.
int ColorToInt(Color32 c);
int ColorToInt(Color c);

} // namespace Kavro::KUtil
