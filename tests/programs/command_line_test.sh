#!/bin/bash
# The game's command line is answered before any window opens: "--help" prints the usage and
# ends with status 0, an unknown option or a second scene prints it to the error stream and ends
# with status 2. The game runs with the X11 video driver and no display, where opening a window
# would fail (status 1, "no video display" in its log), so a window that was tried shows.
#
#   command_line_test.sh <sorvane executable>
set -u
bin=$1
failures=0
fail() { echo "command_line_test: FAIL: $*" >&2; failures=$((failures + 1)); }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# args | expected status | the stream that must hold the usage
cases=(
    "--help|0|out"
    "-h|0|out"
    "Scenes/Application --help|0|out"
    "--fullscreen|2|err"
    "-x|2|err"
    "--demo|2|err"
    "one.scene two.scene|2|err"
)
for c in "${cases[@]}"; do
    IFS='|' read -r args want stream <<<"$c"
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 20 "$bin" $args >"$out" 2>"$err"
    got=$?
    [ "$got" -eq "$want" ] || fail "sorvane $args ended with status $got, not $want"
    usage_in=$out other=$err
    [ "$stream" = err ] && usage_in=$err other=$out
    grep -q "^Usage: sorvane" "$usage_in" || fail "sorvane $args printed no usage to std$stream"
    grep -q "SORVANE_RENDERER" "$usage_in" || fail "sorvane $args: the usage names no renderer setting"
    if grep -qi "video display\|window open" "$out" "$err"; then fail "sorvane $args tried to open a window"; fi
    [ "$stream" = err ] && ! grep -q "unknown option\|one scene" "$err" && fail "sorvane $args: no reason given"
done
[ "$failures" -eq 0 ] && echo "command_line_test: passed"
exit $((failures > 0))
