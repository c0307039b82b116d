/*
 * Supplies random values from two separate sources. RandomBelow, used by the list shuffle, draws
 * from the clock-seeded ShuffleGenerator; everything else goes through GameRandom. The scalar
 * RandomRange forms are the base on which the rates, vectors and points are built. Since the
 * engine's generator yields one sequence, the number and order of draws in each function affect
 * every later result of a seeded run.
 */
#include "framework/util/KUtilRandom.h"

#include <chrono>
#include <string>

#include "platform/core/Engine.h"

namespace Kavro::KUtil {
namespace {

std::mt19937& ShuffleGenerator() {
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

} // namespace

const std::mt19937& random() {
    return ShuffleGenerator();
}

EngineRandom& GameRandom() {
    if (Engine* engine = Engine::Current()) return engine->Random();
    // Static, so successive calls without an engine continue one sequence instead of restarting
    // it.
    static EngineRandom fallback;
    return fallback;
}

namespace internal {

// Needs n of at least 1, as n - 1 would wrap round at 0. The distribution includes its upper
// bound: n = 5 gives 0 to 4.
std::size_t RandomBelow(std::size_t n) {
    std::uniform_int_distribution<std::size_t> below(0, n - 1);
    return below(ShuffleGenerator());
}

void CheckShuffleLength(std::size_t size, int arrayLen, int count) {
    if (count <= 1) return; // no exchange happens
    // Non-positive lengths draw index 0 only.
    bool fits = arrayLen <= 0 ? size > 0 : static_cast<std::size_t>(arrayLen) <= size;
    if (!fits)
        throw std::out_of_range("KUtil.Shuffle: arrayLen " + std::to_string(arrayLen) +
                                " does not fit an array of " + std::to_string(size) + " elements.");
}

} // namespace internal

int RandomRange(int min, int max) {
    if (min == max) return min;
    return GameRandom().Range(min, max);
}

float RandomRange(float min, float max) {
    if (min == max) return min;
    return GameRandom().Range(min, max);
}

float RandomRange() {
    return GameRandom().Value();
}

bool RandomRate(int rate) {
    // A rate of 30 succeeds for the draws 0 to 29, thus 30 times in 100; 0 never succeeds and 100
    // always does.
    return RandomRange(0, 100) < rate;
}

bool RandomRate(float rate) {
    return RandomRange(0.0f, 1.0f) < rate;
}

void RandomValues(std::span<int> recordTime, int min, int max) {
    for (int& value : recordTime)
        value = RandomRange(min, max);
}

// The size is the full width centred on zero: for a size of 4, a draw of 0.75 gives 4 * 0.25 = 1,
// and the values run from -2 to 2.
Vector3 RandomVector3(Vector3 size) {
    // One statement per axis: the draws must happen x, y, z.
    float x = size.x * (RandomRange() - 0.5f);
    float y = size.y * (RandomRange() - 0.5f);
    float z = size.z * (RandomRange() - 0.5f);
    return {x, y, z};
}

Vector3 RandomVector3(float size) {
    return RandomVector3(Vector3{size, size, size});
}

Vector3 RandomVectorXZ(float size_x, float size_z, bool normalize) {
    float x = size_x * (RandomRange() - 0.5f);
    float z = size_z * (RandomRange() - 0.5f);
    Vector3 v{x, 0, z};
    return normalize ? v.Normalized() : v;
}

Vector3 RandomVectorXZ(float size, bool normalize) {
    return RandomVectorXZ(size, size, normalize);
}

Vector3 RandomRange(Vector3 center, Vector3 size) {
    return center + RandomVector3(size);
}

Vector3 RandomRange(Vector3 center, float size_x, float size_z) {
    // The vector has y = 0, so the point keeps the height of the centre.
    return center + RandomVectorXZ(size_x, size_z);
}

Vector3 RandomVectorXZ(Vector3 center, Vector3 size) {
    return center + RandomVectorXZ(size.x, size.z);
}

Vector3 RandomVectorXZ(Vector3 center, float size_x, float size_z) {
    return center + RandomVectorXZ(size_x, size_z);
}

Vector3 RandomVectorXZ(Vector3 center, float size) {
    return center + RandomVectorXZ(size);
}

Vector3 RandomRange(const Transform& box, Vector3 boxCenter, Vector3 boxSize) {
    // The offset is added in the box's own frame, before the transform, so the point follows the
    // box's placement.
    return box.TransformPoint(boxCenter + RandomVector3(boxSize));
}

} // namespace Kavro::KUtil
