#!/usr/bin/env bash
# Installs what is needed, builds, and opens the game in a window.
#   scripts/play.sh [--skip-setup] [scene]
# Until the game's own scenes are in place the window shows the platform's demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."

setup=1
args=()
for arg in "$@"; do
  case "$arg" in
    --skip-setup) setup=0 ;;
    *) args+=("$arg") ;;
  esac
done

[ "$setup" = 1 ] && bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target sorvane

export SORVANE_ASSETS="${SORVANE_ASSETS:-$PWD/assets}"
exec build/programs/sorvane/sorvane "${args[@]}"
