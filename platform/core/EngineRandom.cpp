/*
 * Draws integers and floats from one 64-bit generator, seeded from the steady clock until SetSeed
 * replaces the seed. Each draw advances that shared state, so a repeatable sequence needs the same
 * seed and the same order of calls.
 */
#include "platform/core/EngineRandom.h"

#include <chrono>

namespace Kavro {

EngineRandom::EngineRandom()
    : engine_(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
              0x9E3779B97F4A7C15ull) {}

int EngineRandom::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both bounds, hence max - 1: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(engine_);
}

float EngineRandom::Value() {
    // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    return static_cast<float>(engine_() >> 40) / static_cast<float>(kSteps);
}

float EngineRandom::Range(float min, float max) {
    if (min == max) return min;
    return min + (max - min) * Value();
}

} // namespace Kavro
