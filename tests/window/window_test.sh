#!/bin/bash
# The framework's demo program in a real window under Xvfb (kavro-demo-window-test, kavro-demo
# with the window test's probe component): opens the window test scene, clicks its button with
# xdotool, takes screenshots and checks them loosely (Korean text drawn, the button's colour,
# the status text changed by the click), and checks through SDL's disk audio driver that the
# click's sound was really mixed. Needs xvfb-run, xdotool and ImageMagick; no display.
#
#   window_test.sh <kavro-demo-window-test executable> <output folder>
#
# Screenshots, the mixed audio and the game's log stay in the output folder.
# SORVANE_RENDERER picks the renderer (default here: software).
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 <kavro-demo-window-test executable> <output folder>" >&2
    exit 2
fi
bin=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
test_name=window_test
source "$here/window_lib.sh"

if [ -z "${WINDOW_TEST_IN_X:-}" ]; then
    require_tools xvfb-run xdotool import convert compare || exit 1
    [ -x "$bin" ] || { echo "window_test: $bin is not an executable" >&2; exit 1; }
    mkdir -p "$out"
    rm -f "$out"/*.png "$out"/audio.raw "$out"/sorvane.log
    WINDOW_TEST_IN_X=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

out=$(realpath "$out")
log="$out/sorvane.log"
audio="$out/audio.raw"

# A real X window even where the test environment asks SDL for its dummy video driver.
export SDL_VIDEODRIVER=x11
# Sanitizer builds: system libraries' own leaks are not the game's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export SORVANE_ASSETS="$source_root/tests/fixtures/window"
fresh_data_home "$out/data"
export SORVANE_RENDERER="${SORVANE_RENDERER:-software}"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$audio"

: >"$log"
"$bin" Scenes/WindowTest >"$log" 2>&1 &
pid=$!
cleanup() { kill -TERM "$pid" 2>/dev/null; }
trap cleanup EXIT

if ! wait_for_log "first frame presented" 200; then
    echo "window_test: FAIL: the game never presented a frame; its log:" >&2
    cat "$log" >&2
    exit 1
fi
note "$(grep -F "window open" "$log" | sed 's/^\[info\] //')"
note "$(grep -F "first frame presented" "$log" | sed 's/^\[info\] //')"

find_game_window || { fail "no window named Sorvane"; exit 1; }

sleep 0.3
import -window root "$out/before.png"

# The scene (Scenes/WindowTest): title text at reference (160..1760, 150..330), an orange
# (#FF8C1A) button at (660..1260, 590..790), the status text at (160..1760, 870..1010).
title=$(crop_of 160 150 1600 180)
status=$(crop_of 160 870 1600 140)
edge=$(to_screen 700 690)
centre=$(to_screen 960 690)

ink=$(bright_pixels "$out/before.png" "$title")
[ "$ink" -gt 2000 ] && note "title: $ink text pixels" || fail "the Korean title has only $ink text pixels"
colour=$(rgb_at "$out/before.png" $edge)
near_colour "$colour" 255 140 26 12 && note "button: rgb $colour" || fail "the button is rgb $colour, not orange"

silent_bytes=$(stat -c %s "$audio" 2>/dev/null || echo 0)
sound_before=$(head -c "$silent_bytes" "$audio" 2>/dev/null | tr -d '\000' | wc -c)
[ "$sound_before" -eq 0 ] || fail "$sound_before bytes of sound were mixed before the click"

xdotool mousemove --sync $centre click 1
wait_for_log "WindowTestProbe: clicked 1 time." 50 || fail "the click did not reach the button"

convert "$out/before.png" -crop "$status" +repage "$out/status-before.png"
status_changed() { # takes a screenshot; the count of status pixels that differ from before the click
    import -window root "$out/after.png"
    convert "$out/after.png" -crop "$status" +repage "$out/status-after.png"
    compare -metric AE "$out/status-before.png" "$out/status-after.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
sound_bytes() { tr -d '\000' <"$audio" | wc -c; }
# The frame after the click, and the chime mixed by the disk driver (it writes in real time):
# looked for until they are there, for at most ten seconds on a busy machine.
for ((i = 0; i < 50; i++)); do
    changed=$(status_changed)
    sound=$(sound_bytes)
    [ "${changed:-0}" -gt 500 ] 2>/dev/null && [ "$sound" -gt 10000 ] && break
    sleep 0.2
done

[ "${changed:-0}" -gt 500 ] 2>/dev/null && note "status text: $changed pixels changed" ||
    fail "the status text did not change after the click ($changed pixels differ)"
ink=$(bright_pixels "$out/after.png" "$status")
[ "$ink" -gt 1000 ] || fail "the new status text has only $ink text pixels"
colour=$(rgb_at "$out/after.png" $edge)
near_colour "$colour" 255 140 26 12 || fail "after the click the button is rgb $colour, not its normal orange"
[ "$sound" -gt 10000 ] && note "audio: $sound non-silent bytes mixed after the click" ||
    fail "only $sound non-silent bytes of audio were mixed"

kill -TERM "$pid"
wait "$pid"
status_code=$?
trap - EXIT
[ "$status_code" -eq 0 ] || fail "the game exited with $status_code after a quit request"
grep -E "^\[(error|warning)\]" "$log" >&2 && fail "the game logged warnings or errors"

if [ "$failures" -gt 0 ]; then
    echo "window_test: $failures check(s) failed; screenshots and log in $out" >&2
    exit 1
fi
note "passed; screenshots in $out"
