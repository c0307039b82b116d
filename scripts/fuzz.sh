#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, from the project's CMake with -DSORVANE_FUZZ=ON and
# clang-14, over the real platform and framework layers) and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 120]
# Needs clang-14 and libclang-rt-14-dev (installed by scripts/setup.sh). Crashes, leaks and
# sanitizer reports stop the run with a non-zero status and leave the input that caused them in
# build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
out=build-fuzz

cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DSORVANE_FUZZ=ON \
  -DSORVANE_FUZZ_SECONDS="$seconds"
cmake --build "$out" -j "$(nproc)" --target datafile_fuzz sheet_fuzz

mkdir -p "$out/datafile-corpus" "$out/sheet-corpus"
"$out/fuzz/datafile_fuzz" -write_seeds="$out/datafile-corpus" >/dev/null 2>&1
cp tests/fixtures/xlsx/*.xlsx assets/Resources/DataInfo/*.xlsx tests/data/fixtures/*.xlsx "$out/sheet-corpus/"

# The fuzz build's tests (label fuzz, fuzz/CMakeLists.txt), one after the other, stopping at the
# first that fails; -V keeps libFuzzer's output of every run.
ctest --test-dir "$out" -L fuzz -V --stop-on-failure
echo "fuzzing finished: no crash in ${seconds} s per target"
