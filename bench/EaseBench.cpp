// Cost of one evaluation of every easing curve; one iteration is thirty calls.
#include <benchmark/benchmark.h>

#include "framework/util/KUtilEase.h"

namespace {

void BM_GetEaseCurveValue_AllCurves(benchmark::State& state) {
    using Kavro::eEaseCurveType;
    float rate = 0.0f;
    for (auto _ : state) {
        float sum = 0.0f;
        for (int c = 0; c < static_cast<int>(eEaseCurveType::Max); ++c)
            sum += Kavro::KUtil::GetEaseCurveValue(static_cast<eEaseCurveType>(c), rate, 1.0f, 0.0f);
        benchmark::DoNotOptimize(sum);
        // Walk the progress through 0..1 so every branch of the curves gets its share.
        rate += 0.0137f;
        if (rate > 1.0f) rate -= 1.0f;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int>(eEaseCurveType::Max));
    state.SetLabel("time per 30 curve evaluations");
}
BENCHMARK(BM_GetEaseCurveValue_AllCurves);

} // namespace
