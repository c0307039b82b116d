#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   scripts/test.sh              normal build in build/, all tests
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/, tests only
#   --skip-setup                 do not run the package installation first
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
setup=1
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --skip-setup) setup=0 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

[ "$setup" = 1 ] && bash scripts/setup.sh
jobs=$(nproc)

if [ "$sanitize" = 1 ]; then
  dir=build-asan
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON -DSORVANE_BUILD_BENCH=OFF
  # No display in sanitizer runs: the software video path keeps driver leaks out of the report.
  export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  # SORVANE_WEB_SITE (a web build's site folder, scripts/web.sh --build-only) adds the browser test.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_WEB_SITE="${SORVANE_WEB_SITE:-}"
fi

cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" -j "$jobs" --output-on-failure 2>&1 | tee "$dir/ctest.log"
exit "${PIPESTATUS[0]}"
