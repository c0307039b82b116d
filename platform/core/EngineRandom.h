// The engine's random generator (game randomness: ranges, rates, vectors). Separate from
// the framework's shuffle generator; tests may seed it.
#pragma once

#include <cstdint>
#include <random>

namespace Kavro {

class EngineRandom {
public:
    EngineRandom();
    void SetSeed(std::uint64_t seed) { engine_.seed(seed); }
    // Uniform integer in [min, max); min when the range is empty.
    int Range(int min, int max);
    // Uniform float in [min, max], both ends inclusive.
    float Range(float min, float max);
    // Uniform float in [0, 1], both ends inclusive.
    float Value();

private:
    std::mt19937_64 engine_;
};

} // namespace Kavro
