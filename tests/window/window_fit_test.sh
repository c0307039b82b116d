#!/bin/bash
# The real game's window on screens of other sizes, each an Xvfb screen of its own: on a
# 1024 x 768 screen (smaller than 1280 x 720) it opens full screen with the 16:9 picture
# letterboxed, F11 makes it the largest 16:9 window and Alt+Enter full screen again; on a
# 2560 x 1440 screen it opens as the largest 16:9 window, and a window moved and resized there
# opens again where it was left. Screenshots of the login screen on each (fitted-*.png) and of
# the states between stay in the output folder; the window carries the game's icon. Needs
# xvfb-run, xdotool, xprop and ImageMagick.
#
#   window_fit_test.sh <sorvane executable> <the build's assets folder> <output folder>
set -u

if [ $# -ne 3 ]; then
    echo "usage: $0 <sorvane executable> <build assets folder> <output folder>" >&2
    exit 2
fi
bin=$(realpath "$1")
build_assets=$(realpath "$2")
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
test_name=window_fit_test
source "$here/window_lib.sh"
source "$here/game_screens.sh"

if [ -z "${FIT_SCREEN:-}" ]; then
    require_tools xvfb-run xdotool xprop import convert || exit 1
    [ -x "$bin" ] || { echo "$test_name: $bin is not an executable" >&2; exit 1; }
    mkdir -p "$out"
    rm -f "$out"/*.png "$out"/*.log
    status=0
    for screen in 1024x768 2560x1440; do
        FIT_SCREEN=$screen xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$@" || status=1
    done
    exit $status
fi

out=$(realpath "$out")
screen_w=${FIT_SCREEN%x*} screen_h=${FIT_SCREEN#*x}
test_name="window_fit_test ($FIT_SCREEN)"
work=$(mktemp -d "${TMPDIR:-/tmp}/window-fit-test.XXXXXX")
pid=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export SORVANE_ASSETS="$build_assets:$source_root/assets"
export SORVANE_RENDERER="${SORVANE_RENDERER:-software}"
fresh_data_home "$work/data"
placement="$work/data/Sorvane/window.json"

run=0
start_game() {
    run=$((run + 1))
    log="$out/sorvane-$FIT_SCREEN-$run.log"
    "$bin" >"$log" 2>&1 &
    pid=$!
    wait_for_log "first frame presented" 300 || { fail "the game never presented a frame"; cat "$log" >&2; exit 1; }
    note "$(grep -F "the window opens" "$log" | sed 's/^\[info\] //')"
    find_game_window || { fail "no window named Sorvane"; exit 1; }
    wid=$(xdotool search --onlyvisible --name '^Sorvane$' | head -1)
}
stop_game() {
    kill -TERM "$pid"
    wait "$pid"
    local code=$?
    pid=""
    [ "$code" -eq 0 ] || fail "the game exited with $code after a quit request"
}
# Waits up to 5 s for the window to have the geometry "x y w h".
expect_geometry() {
    local i
    for ((i = 0; i < 50; i++)); do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        [ "$X $Y $WIDTH $HEIGHT" = "$1" ] && { note "window at $X,$Y, $WIDTH x $HEIGHT ($2)"; return 0; }
        sleep 0.1
    done
    fail "$2: the window is at $X,$Y, $WIDTH x $HEIGHT, not at ${1// /, }"
    return 1
}
# The login screen fills the letterboxed 16:9 area and the bars stay black.
check_login() { # name
    local name=$1 s bars
    wait_screen login 30 || { fail "$name: no login screen"; return 1; }
    sleep 0.3
    import -window root "$out/$name.png"
    probe_matches "$out/$name.png" login || fail "$name: the login screen's button is not where the letterbox puts it"
    s=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { s = w / 1920; if (h / 1080 < s) s = h / 1080; print s }')
    bars=$(awk -v w="$WIDTH" -v h="$HEIGHT" -v s="$s" 'BEGIN { printf "%d %d", (w - 1920 * s) / 2, (h - 1080 * s) / 2 }')
    set -- $bars
    if [ "$2" -ge 4 ]; then
        near_colour "$(rgb_at "$out/$name.png" $((X + WIDTH / 2)) $((Y + $2 / 2)))" 0 0 0 4 || fail "$name: the bar above is not black"
        near_colour "$(rgb_at "$out/$name.png" $((X + WIDTH / 2)) $((Y + HEIGHT - $2 / 2)))" 0 0 0 4 || fail "$name: the bar below is not black"
    fi
    note "$name: the login screen letterboxed at scale $s (bars $1 and $2 pixels wide)"
}
key() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --clearmodifiers "$1"
}

start_game
# The game's icon (Sprites/UI/AppIcon, drawn 128 x 128) is the window's.
icon=$(xprop -id "$wid" _NET_WM_ICON 2>/dev/null | head -c 200)
case "$icon" in
*"Icon (128 x 128)"*) note "the window has the game's 128 x 128 icon" ;;
*) fail "the window has no 128 x 128 icon: ${icon:-no _NET_WM_ICON}" ;;
esac
if [ "$FIT_SCREEN" = 1024x768 ]; then
    # Smaller than 1280 x 720: full screen, the picture 1024 x 576 between bars.
    expect_geometry "0 0 1024 768" "a small screen: full screen"
    grep -qF "full screen" "$log" || fail "the log does not say the window opened full screen"
    check_login "fitted-1024x768"
    key F11
    wait_for_log "SdlBackend: windowed, 1024 x 576." 50 || fail "F11 did not leave full screen"
    expect_geometry "0 96 1024 576" "F11: the largest 16:9 window"
    check_login "windowed-1024x768"
    key alt+Return
    wait_for_log "SdlBackend: full screen." 50 || fail "Alt+Enter did not go full screen"
    expect_geometry "0 0 1024 768" "Alt+Enter: full screen again"
    stop_game
else
    # Larger: the largest 16:9 window inside the screen (all of it, here), as a window.
    expect_geometry "0 0 2560 1440" "a large screen: the largest 16:9 window"
    grep -qF "full screen" "$log" && fail "the window opened full screen on a large screen"
    check_login "fitted-2560x1440"
    xdotool windowsize --sync "$wid" 1600 900
    xdotool windowmove --sync "$wid" 300 200
    expect_geometry "300 200 1600 900" "moved and resized"
    sleep 0.5
    stop_game
    grep -q '"width": 1600' "$placement" && grep -q '"x": 300' "$placement" ||
        fail "the window's last place was not kept: $(tr -d '\n' <"$placement" 2>/dev/null)"
    start_game
    grep -qF "where it was last" "$log" || fail "the second start did not restore the window"
    expect_geometry "300 200 1600 900" "opened where it was left"
    check_login "remembered-2560x1440"
    stop_game
fi
grep -E "^\[(error|warning)\]" "$out"/sorvane-"$FIT_SCREEN"-*.log >&2 && fail "the game logged warnings or errors"

if [ "$failures" -gt 0 ]; then
    echo "$test_name: $failures check(s) failed; screenshots and logs in $out" >&2
    exit 1
fi
note "passed; screenshots in $out"
