// A scheduler step (one engine frame at 60 fps) with 1,000 live repeating events whose periods
// (0.5 to 1.4 s) make only a few of them fire in any one step.
#include <benchmark/benchmark.h>

#include "framework/core/KScheduler.h"
#include "platform/core/Engine.h"

namespace {

void BM_KScheduler_Step_ThousandRepeatingEvents(benchmark::State& state) {
    Kavro::Engine engine;
    Kavro::KScheduler* scheduler = Kavro::KScheduler::Instance();
    engine.Step(0);
    long fired = 0;
    for (int i = 0; i < 1000; ++i)
        scheduler->Repeat(0.5f + 0.1f * static_cast<float>(i % 10), [&fired] { ++fired; });
    for (auto _ : state)
        engine.Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(fired);
    state.counters["fired/step"] =
        benchmark::Counter(static_cast<double>(fired) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_KScheduler_Step_ThousandRepeatingEvents);

} // namespace
