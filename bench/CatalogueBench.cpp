// Building the stage catalogue at start-up: 180 stage records and six shared levels.
#include <benchmark/benchmark.h>

#include "data/SvNetDataCenter.h"

namespace {

using Kavro::Sorvane::SvNetDataCenter;

void BM_SvNetDataCenter_InitDatas(benchmark::State& state) {
    for (auto _ : state) {
        SvNetDataCenter::InitDatas();
        benchmark::DoNotOptimize(SvNetDataCenter::StageInfos[5][5][4].get());
    }
    SvNetDataCenter::StageInfos = {};
}
BENCHMARK(BM_SvNetDataCenter_InitDatas);

} // namespace
