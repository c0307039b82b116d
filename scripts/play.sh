#!/usr/bin/env bash
# Installs what is needed, builds, starts the local game server and opens the game in a window.
#   scripts/play.sh [--skip-setup] [scene]
#
# The game server (tools/sorvane-game-server) listens on 127.0.0.1:18642, the address local builds
# of the game talk to, and keeps its accounts and progress in build/play/game-server.db. Log in
# with the guest button, or add a pupil first:
#   printf '%s\n' 'password' | build/tools/sorvane-game-server/sorvane-game-server \
#       add-account --db build/play/game-server.db --id pupil01 --grade 4
# Set SORVANE_PLAY_CLOSED="22:00-06:00" to have the server report a daily closed period.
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
cmake --build build -j "$(nproc)" --target sorvane sorvane_quiz_data sorvane-game-server

mkdir -p build/play
server_args=(serve --port 18642 --db build/play/game-server.db)
if [ -n "${SORVANE_PLAY_CLOSED:-}" ]; then
  server_args+=(--closed-from "${SORVANE_PLAY_CLOSED%-*}" --closed-until "${SORVANE_PLAY_CLOSED#*-}")
fi
server_pid=""
if (exec 3<>/dev/tcp/127.0.0.1/18642) 2>/dev/null; then
  echo "play.sh: a game server already answers on 127.0.0.1:18642; using it."
else
  build/tools/sorvane-game-server/sorvane-game-server "${server_args[@]}" \
    > build/play/game-server.out 2> build/play/game-server.log &
  server_pid=$!
  for _ in $(seq 1 50); do
    grep -q '^listening on' build/play/game-server.out 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { cat build/play/game-server.log >&2; exit 1; }
    sleep 0.1
  done
fi
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; true; }
trap stop_server EXIT

export SORVANE_ASSETS="${SORVANE_ASSETS:-$PWD/build/assets:$PWD/assets}"
status=0
build/programs/sorvane/sorvane "${args[@]}" || status=$?
exit "$status"
