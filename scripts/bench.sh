#!/usr/bin/env bash
# Builds and runs the benchmarks (pass Google Benchmark flags through, e.g. --benchmark_filter=Event).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target sorvane_bench
exec build/bench/sorvane_bench "$@"
