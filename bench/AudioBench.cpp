// The audio thread's own work on one mixing pass (1024 stereo frames, what the SDL device asks
// for): the peak limiter over a block of music that stays below the ceiling (the lobby's and
// the match's music, playing alone), over a block with a loud overlap in it, and over silence.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/audio/PeakLimiter.h"

using namespace Kavro;

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kFrames = 1024;

// Seconds of a three-note chord at `level` of full scale per note, mixed with the mixer's headroom.
std::vector<std::int16_t> Chord(double level, double seconds) {
    std::vector<std::int16_t> out;
    auto frames = static_cast<int>(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
        double sum = 0;
        for (double hz : {261.63, 329.63, 392.0})
            sum += level * std::sin(2 * std::numbers::pi * hz * i / kRate);
        auto s = static_cast<std::int16_t>(std::lround(sum * PeakLimiter::Headroom * 32767));
        out.insert(out.end(), {s, s});
    }
    return out;
}

void RunLimiter(benchmark::State& state, const std::vector<std::int16_t>& source) {
    PeakLimiter limiter(1.0f / PeakLimiter::Headroom, PeakLimiter::DefaultCeiling, kRate);
    std::vector<std::int16_t> block(kFrames * 2);
    const std::size_t blocks = source.size() / block.size();
    std::size_t at = 0;
    for (auto _ : state) {
        // The block's copy (about 0.1 us) is timed too: pausing the timer would cost more.
        std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at * block.size()), block.size(),
                    block.begin());
        at = (at + 1) % blocks;
        limiter.Process(block.data(), kFrames, 2);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames));
}

void BM_PeakLimiterMusicBlock(benchmark::State& state) {
    RunLimiter(state, Chord(0.25, 1.0));
}
BENCHMARK(BM_PeakLimiterMusicBlock)->Unit(benchmark::kMicrosecond);

void BM_PeakLimiterLoudBlock(benchmark::State& state) {
    RunLimiter(state, Chord(0.9, 1.0));
}
BENCHMARK(BM_PeakLimiterLoudBlock)->Unit(benchmark::kMicrosecond);

void BM_PeakLimiterSilentBlock(benchmark::State& state) {
    RunLimiter(state, std::vector<std::int16_t>(kRate * 2, 0));
}
BENCHMARK(BM_PeakLimiterSilentBlock)->Unit(benchmark::kMicrosecond);

} // namespace
