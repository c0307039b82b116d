// The toolbox's shuffles and random values. The list shuffle runs on the toolbox's own
// process-wide generator; ranges, rates, vectors and the array shuffle use the engine's
// generator (which tests may seed).
#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/core/EngineRandom.h"
#include "platform/core/Transform.h"
#include "platform/math/Vector.h"

namespace Kavro::KUtil {

// The shuffle's generator: seeded once from the clock, never reseeded, shared by every caller.
// Read-only here so that nobody can fix its seed; callers may only compare its state.
const std::mt19937& random();

// The engine's generator, or one process-wide fallback while no engine runs.
EngineRandom& GameRandom();

namespace internal {
// A uniform index from 0 to n - 1, drawn from `random`.
std::size_t RandomBelow(std::size_t n);
void CheckShuffleLength(std::size_t size, int arrayLen, int count);
} // namespace internal

// In-place Fisher-Yates shuffle of a list: every order is equally likely. Lists of fewer
// than two elements draw nothing.
template <class T, class A>
void Shuffle(std::vector<T, A>& list) {
    std::size_t n = list.size();
    while (n > 1) {
        std::size_t k = internal::RandomBelow(n);
        --n;
        using std::swap;
        swap(list[k], list[n]);
    }
}

// `min` when min equals max (nothing drawn); otherwise from min (inclusive) to max (exclusive).
int RandomRange(int min, int max);

// count - 1 exchanges of two elements picked with RandomRange(0, arrayLen); not a uniform
// shuffle. `arrayLen` beyond the array is refused with std::out_of_range.
template <class T>
void Shuffle(std::span<T> array, int arrayLen, int count) {
    internal::CheckShuffleLength(array.size(), arrayLen, count);
    for (int c = count; c > 1; --c) {
        int i = RandomRange(0, arrayLen);
        int j = RandomRange(0, arrayLen);
        using std::swap;
        swap(array[static_cast<std::size_t>(i)], array[static_cast<std::size_t>(j)]);
    }
}
template <class T>
void Shuffle(std::span<T> array, int count) {
    Shuffle(array, static_cast<int>(array.size()), count);
}
template <class T>
void Shuffle(std::span<T> array) {
    Shuffle(array, static_cast<int>(array.size() * 2));
}
template <class T, std::size_t N>
void Shuffle(std::array<T, N>& array) {
    Shuffle(std::span<T>(array));
}
template <class T, std::size_t N>
void Shuffle(T (&array)[N]) {
    Shuffle(std::span<T>(array));
}

// `min` when equal (nothing drawn); otherwise from min to max, both inclusive.
float RandomRange(float min, float max);
// From 0 to 1, both inclusive.
float RandomRange();
// True when a draw from 0 to 99 is below `rate` (a percentage).
bool RandomRate(int rate);
// True when a draw from 0 to 1 is below `rate`.
bool RandomRate(float rate);
// Every element becomes RandomRange(min, max), first to last.
void RandomValues(std::span<int> recordTime, int min, int max);

template <class T>
void Swap(T& x, T& y) {
    using std::swap;
    swap(x, y);
}

// Each axis size * (r - 0.5), r drawn for x, y, z in that order.
Vector3 RandomVector3(Vector3 size);
Vector3 RandomVector3(float size);
// x = size_x * (r - 0.5), y = 0, z = size_z * (r - 0.5), drawn x then z; length 1 when `normalize`.
Vector3 RandomVectorXZ(float size_x, float size_z, bool normalize = false);
Vector3 RandomVectorXZ(float size, bool normalize = false);
// `center` plus the matching vector above.
Vector3 RandomRange(Vector3 center, Vector3 size);
Vector3 RandomRange(Vector3 center, float size_x, float size_z);
Vector3 RandomVectorXZ(Vector3 center, Vector3 size);
Vector3 RandomVectorXZ(Vector3 center, float size_x, float size_z);
Vector3 RandomVectorXZ(Vector3 center, float size);
// A random point of a box volume given in the local frame of `box` (its centre and size),
// returned in world coordinates.
Vector3 RandomRange(const Transform& box, Vector3 boxCenter, Vector3 boxSize);

} // namespace Kavro::KUtil
