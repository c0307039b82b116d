#!/bin/bash
# Measures the window's first paint and what an idle screen costs: starts the game on the
# window test scene under Xvfb, lets it settle, then reads the process's CPU time over a span
# of idling. Prints figures only; nothing is asserted.
#
#   measure_idle.sh <sorvane executable> [seconds, default 10]
#
# SORVANE_RENDERER=accelerated measures the OpenGL renderer; unset, the software one (the
# default). measure.sh measures the real game beside an empty window.
set -u
if [ $# -lt 1 ]; then
    echo "usage: $0 <sorvane executable> [seconds]" >&2
    exit 2
fi
bin=$(realpath "$1")
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)

if [ -z "${MEASURE_IN_X:-}" ]; then
    MEASURE_IN_X=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export SORVANE_ASSETS="$source_root/tests/fixtures/window"
log=$(mktemp)
# The window as it was measured before it was fitted to the screen, and nothing remembered after.
data=$(mktemp -d)
mkdir -p "$data/Sorvane"
printf '{"x": 0, "y": 0, "width": 1280, "height": 720, "fullscreen": false}\n' >"$data/Sorvane/window.json"
export XDG_DATA_HOME="$data"
"$bin" Scenes/WindowTest >"$log" 2>&1 &
pid=$!
for ((i = 0; i < 200; i++)); do grep -q "first frame presented" "$log" && break; sleep 0.1; done
grep -h "window open\|first frame presented" "$log"
sleep 2
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(cpu); t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu); t1=$(date +%s.%N)
awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "idle: %.2f %% of a core over %.1f s\n", 100 * c / hz / (t1 - t0), t1 - t0 }'
echo "resident memory: $(awk '/VmRSS/ {print $2, $3}' "/proc/$pid/status"), threads: $(ls "/proc/$pid/task" | wc -l)"
kill -TERM "$pid"
wait "$pid"
rm -rf "$log" "$data"
