# Shell functions shared by the window tests: messages, waiting for the game's log, the game's
# window and its letterbox, and loose checks of screenshots (colours, text pixels, changes).
# Sourced, not run. The sourcing script sets test_name (for messages), and, before using what
# needs them, log and pid (the game's log and process) and X, Y, WIDTH, HEIGHT (the window,
# set by find_game_window). It counts failed checks in failures.

failures=0
fail() { echo "$test_name: FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "$test_name: $*"; }

# Fails (status 1) naming the first of the given commands that is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$test_name: $tool is missing" >&2; return 1; }
    done
}

# Waits up to $2 tenths of a second for the log line $1; gives up early when the game has ended.
wait_for_log() {
    local i
    for ((i = 0; i < $2; i++)); do
        grep -qF "$1" "$log" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Finds the game's window and sets X, Y, WIDTH and HEIGHT; status 1 when there is none.
find_game_window() {
    local wid
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Sorvane$' | head -1)
    [ -n "$wid" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$wid")" # X, Y, WIDTH, HEIGHT
    note "window $wid at $X,$Y, $WIDTH x $HEIGHT"
}

# Reference pixels (1920 x 1080, top-left origin) to screen pixels, through the letterbox.
to_screen() {
    awk -v x="$1" -v y="$2" -v wx="$X" -v wy="$Y" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
        s = w / 1920; if (h / 1080 < s) s = h / 1080;
        printf "%d %d", wx + (w - 1920 * s) / 2 + x * s, wy + (h - 1080 * s) / 2 + y * s }'
}
# A reference rectangle (x y w h) as an ImageMagick crop geometry on screen.
crop_of() {
    local a b
    a=$(to_screen "$1" "$2")
    b=$(to_screen $(($1 + $3)) $(($2 + $4)))
    set -- $a $b
    echo "$(($3 - $1))x$(($4 - $2))+$1+$2"
}
rgb_at() { # picture x y (screen pixels) -> "r g b"
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
near_colour() { # "r g b" expected-r expected-g expected-b tolerance
    set -- $1 "$2" "$3" "$4" "$5"
    local d1=$(($1 - $4)) d2=$(($2 - $5)) d3=$(($3 - $6))
    [ ${d1#-} -le "$7" ] && [ ${d2#-} -le "$7" ] && [ ${d3#-} -le "$7" ]
}
bright_pixels() { # picture crop -> pixels brighter than 70 % grey
    convert "$1" -crop "$2" +repage -colorspace gray -threshold 70% -format "%[fx:int(mean*w*h+0.5)]" info:
}
dark_pixels() { # picture crop -> pixels darker than 40 % grey (dark text on a light panel)
    convert "$1" -crop "$2" +repage -colorspace gray -negate -threshold 60% -format "%[fx:int(mean*w*h+0.5)]" info:
}
saturated_pixels() { # picture crop -> pixels of strong colour (HSB saturation above 40 %)
    convert "$1" -crop "$2" +repage -colorspace HSB -channel G -separate +channel -threshold 40% \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
changed_pixels() { # picture picture [crop] -> pixels that differ by more than 8 % between them
    compare -metric AE -fuzz 8% ${3:+-extract "$3"} "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}

# Gives the game a data folder of its own ($1, made empty): nothing a run remembers (the window's
# place among it) reaches the next run or the user's own. With $2 ("W H"), the window opens as
# if it had last been that size at the top left, as a window (figures stay comparable with
# runs before the window was fitted to the screen).
fresh_data_home() {
    rm -rf "$1"
    mkdir -p "$1/Sorvane"
    export XDG_DATA_HOME="$1"
    if [ -n "${2:-}" ]; then
        set -- "$1" $2
        printf '{"x": 0, "y": 0, "width": %d, "height": %d, "fullscreen": false}\n' "$2" "$3" >"$1/Sorvane/window.json"
    fi
}
