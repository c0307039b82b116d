// Event dispatch: one global event with one int argument raised to ten member-function handlers.
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/core/KEventHandler.h"

namespace {

struct Counter {
    long sum = 0;
    void OnValue(int value) { sum += value; }
};

void BM_KEventHandler_ExecuteEvent_OneInt_TenHandlers(benchmark::State& state) {
    // Sized once and never grown: the handlers hold pointers to its elements, which a reallocation
    // would leave dangling.
    std::vector<Counter> counters(10);
    for (Counter& c : counters)
        Kavro::KEventHandler::RegisterEvent("BenchValue", {&c, &Counter::OnValue});
    int value = 0;
    for (auto _ : state)
        Kavro::KEventHandler::ExecuteEvent("BenchValue", value++);
    benchmark::DoNotOptimize(counters.back().sum);
    // Must run before the counters go out of scope, since the registry is global and outlives this
    // function.
    Kavro::KEventHandler::UnregisterEvent("BenchValue");
    // Counts handler calls, not events: 1000 iterations give 10000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(counters.size()));
}
BENCHMARK(BM_KEventHandler_ExecuteEvent_OneInt_TenHandlers);

} // namespace
