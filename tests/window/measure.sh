#!/bin/bash
# Measures the game's window beside an empty SDL2 window: first paint, peak resident memory in
# the lobby and in a match, CPU of an idle lobby and of a match left alone until the board's
# hint plays; for the software renderer (the default) and for SORVANE_RENDERER=accelerated
# (OpenGL, in software on a machine without a GPU).
# Each run starts each program twice with a home folder of its own: first with that folder
# empty (a first start after installing), then again with what the first start left there (a
# second start, caches kept). First paint is timed from outside, by the first-pixel program: from
# just before the program is started to the first pixel of its window reaching the X server
# (the program's own "first frame presented" log line is kept beside it, as log_first_paint).
# Each start gets a fresh Xvfb (1920 x 1080); the table gives the medians of the runs and each
# figure's ratio to (or, for memory, difference from) the empty window with the same renderer.
# Prints figures only; nothing is asserted. Run by hand or through the build's measure_window
# target; it takes some minutes. The machine may be busy: compare within one run, pin with -c.
#
#   measure.sh [-n runs (5)] [-s seconds of each CPU span (10: the kernel counts CPU time in hundredths of a second)] [-r renderers ("software accelerated")] \
#       [-c CPU list for taskset (none)] [-p port of the game server (18642)] <sorvane> <sorvane-game-server> \
#       <the build's assets folder> <empty-window program> <first-pixel program> [output folder]
#
# The game talks to the game server on 127.0.0.1:18642, as the window test does, so every game
# run holds the window test's lock (/tmp/sorvane-window-test.lock) and needs that port free
# (it waits for it). A build configured with another SORVANE_LOCAL_SERVER_URL port is measured
# with -p and that port, without the lock, beside window tests that run meanwhile.
# The output folder keeps each run's figures (runs.txt) and the game's logs.
set -u
runs=5
span=10
renderers="software accelerated"
cpus=""
server_port=18642
while getopts "n:s:r:c:p:" opt; do
    case $opt in
    n) runs=$OPTARG ;;
    s) span=$OPTARG ;;
    r) renderers=$OPTARG ;;
    c) cpus=$OPTARG ;;
    p) server_port=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 5 ]; then
    echo "usage: $0 [-n runs] [-s seconds] [-r renderers] [-c cpus] [-p port] <sorvane> <sorvane-game-server> <build assets folder> <empty-window> <first-pixel> [output folder]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
test_name=measure
source "$here/window_lib.sh"
source "$here/game_screens.sh"
lock=/tmp/sorvane-window-test.lock

# ---- one run, inside its own Xvfb: prints "name value" lines -----------------------------------
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU of process $1 over $2 seconds, in per cent of one core.
cpu_percent() {
    local c0 c1 t0 t1
    c0=$(cpu_ticks "$1"); t0=$(date +%s.%N)
    sleep "$2"
    c1=$(cpu_ticks "$1"); t1=$(date +%s.%N)
    awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }'
}
peak_rss_mb() { awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
log_first_paint_ms() { sed -n 's/.*first frame presented.* \([0-9-]*\) ms after the process started.*/\1/p' "$log" | head -1; }
# Stops the program (the first-pixel program passes the signal on) and waits for it.
stop() {
    kill -TERM "$1" 2>/dev/null
    for ((i = 0; i < 50; i++)); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
# Starts "$@" under the first-pixel program with its output in $log; sets probe (the
# first-pixel program, to stop) and pid (the program itself).
launch() {
    : >"$work/pixel.txt"
    "$probe_bin" "$work/pixel.txt" "$@" >"$log" 2>&1 &
    probe=$!
    pid=""
    for ((i = 0; i < 100; i++)); do
        pid=$(sed -n 's/^pid //p' "$work/pixel.txt")
        [ -n "$pid" ] && return 0
        sleep 0.05
    done
    echo "$test_name: $1 did not start" >&2
    exit 1
}
# The first pixel's time, once the first-pixel program has seen it (it gives up after a minute).
first_pixel_ms() {
    local value
    for ((i = 0; i < 700; i++)); do
        value=$(sed -n 's/^first_pixel_ms //p' "$work/pixel.txt")
        [ -n "$value" ] && break
        sleep 0.1
    done
    echo "${value:--}"
}

one_empty() {
    log="$work/empty.log"
    launch "$empty_bin"
    echo "first_paint_$MEASURE_START $(first_pixel_ms)"
    wait_for_log "first frame presented" 200 || { cat "$log" >&2; exit 1; }
    echo "log_first_paint_$MEASURE_START $(log_first_paint_ms)"
    if [ "$MEASURE_START" = first ]; then
        stop "$probe"
        return
    fi
    sleep 2
    echo "cpu_lobby $(cpu_percent "$pid" "$span")"
    echo "rss_lobby $(peak_rss_mb "$pid")"
    echo "rss_match $(peak_rss_mb "$pid")"
    echo "threads $(ls "/proc/$pid/task" | wc -l)"
    stop "$probe"
}

# Whether something listens on the game server's port (another window test's server).
port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null; }

one_game() {
    # The window test does not hold the lock: wait until its server has gone (a few minutes at most).
    for ((i = 0; i < 600; i++)); do port_busy || break; sleep 0.5; done
    "$server_bin" serve --port "$server_port" --db "$work/game-server.db" >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    for ((i = 0; i < 100; i++)); do grep -q '^listening on' "$work/server.out" && break; sleep 0.1; done
    grep -q '^listening on' "$work/server.out" || { echo "$test_name: the game server did not start" >&2; exit 1; }
    export SORVANE_ASSETS="$build_assets:$source_root/assets" SDL_AUDIODRIVER=dummy
    fresh_data_home "$work/data" "1280 720"
    log="$work/game.log"
    launch "$bin"
    echo "first_paint_$MEASURE_START $(first_pixel_ms)"
    wait_for_log "first frame presented" 300 || { cat "$log" >&2; exit 1; }
    echo "log_first_paint_$MEASURE_START $(log_first_paint_ms)"
    find_game_window >/dev/null || { echo "$test_name: no game window" >&2; exit 1; }
    wait_screen login 30 || { echo "$test_name: no login screen" >&2; exit 1; }
    press guest
    wait_screen lobby 15 || { echo "$test_name: no lobby" >&2; exit 1; }
    sleep 2
    if [ "$MEASURE_START" = first ]; then
        # A first start reaches the lobby, as a pupil's would, and leaves its caches behind.
        echo "rss_lobby_first $(peak_rss_mb "$pid")"
        stop "$probe"
        cp "$log" "$out/game-$MEASURE_RENDERER-$MEASURE_RUN-first.log"
        stop "$server_pid"
        return
    fi
    echo "rss_lobby $(peak_rss_mb "$pid")"
    echo "cpu_lobby $(cpu_percent "$pid" "$span")"
    local step
    for step in "game_start grade" "grade3 menu" "main_stages main_stage" "stage1 sub_stage"; do
        set -- $step
        press "$1"
        wait_screen "$2" 10 || { echo "$test_name: no $2 screen" >&2; exit 1; }
    done
    press sub_stage1
    sleep 2.2
    wait_screen match_start 20 || { echo "$test_name: no match" >&2; exit 1; }
    press start
    # The board's hint starts after ten seconds without a tap and plays until the next one.
    sleep 11
    echo "cpu_match $(cpu_percent "$pid" "$span")"
    echo "rss_match $(peak_rss_mb "$pid")"
    echo "threads $(ls "/proc/$pid/task" | wc -l)"
    stop "$probe"
    cp "$log" "$out/game-$MEASURE_RENDERER-$MEASURE_RUN.log"
    stop "$server_pid"
}

if [ -n "${MEASURE_ONE:-}" ]; then
    bin=$1 server_bin=$2 build_assets=$3 empty_bin=$4 probe_bin=$5 out=$6 server_port=$MEASURE_PORT
    work=$(mktemp -d "${TMPDIR:-/tmp}/measure.XXXXXX")
    pid="" probe="" server_pid=""
    trap '[ -n "$probe" ] && kill -KILL "$probe" 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
    export SDL_VIDEODRIVER=x11
    export SORVANE_RENDERER=$MEASURE_RENDERER
    # The start's own home folder: empty for a first start, as the first start left it for a second.
    export HOME=$MEASURE_HOME
    unset XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME
    "one_$MEASURE_ONE"
    exit 0
fi

# ---- the runs and the table --------------------------------------------------------------------
require_tools xvfb-run xdotool import convert flock || exit 1
[ -z "$cpus" ] || require_tools taskset || exit 1
bin=$(realpath "$1") server_bin=$(realpath "$2") build_assets=$(realpath "$3") empty_bin=$(realpath "$4")
probe_bin=$(realpath "$5")
out=$(realpath -m "${6:-measure-window}")
mkdir -p "$out"
: >"$out/runs.txt"
# Each run measures the empty window and then the game, so that both see the same load.
for renderer in $renderers; do
    for ((run = 1; run <= runs; run++)); do
        for program in empty game; do
            echo "$test_name: $program, $renderer renderer, run $run of $runs" >&2
            locked=()
            [ "$program" = game ] && [ "$server_port" = 18642 ] && locked=(flock "$lock")
            pinned=()
            [ -n "$cpus" ] && pinned=(taskset -c "$cpus")
            home=$(mktemp -d "${TMPDIR:-/tmp}/measure-home.XXXXXX")
            for start in first second; do
                figures=$(MEASURE_PORT=$server_port MEASURE_ONE=$program MEASURE_RENDERER=$renderer MEASURE_RUN=$run MEASURE_START=$start \
                    MEASURE_HOME=$home "${locked[@]}" "${pinned[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" \
                    "$0" "$bin" "$server_bin" "$build_assets" "$empty_bin" "$probe_bin" "$out")
                echo "$figures" | sed "s/^/$renderer $program $run /" >>"$out/runs.txt"
            done
            rm -rf "$home"
        done
    done
done

median() { # renderer program figure
    local values
    values=$(awk -v r="$1" -v p="$2" -v f="$3" '$1 == r && $2 == p && $4 == f { print $5 }' "$out/runs.txt" | sort -g)
    [ -n "$values" ] || { echo "-"; return; }
    echo "$values" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f x", a / b }'; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else printf "%+.0f MB", a - b }'; }
{
    printf "| %s (medians of %d runs) | game | empty window | game against it | game against the empty accelerated window |\n" "figure" "$runs"
    echo "|---|---|---|---|---|"
    for renderer in $renderers; do
        for f in first_paint_first first_paint_second log_first_paint_first log_first_paint_second \
            rss_lobby_first rss_lobby rss_match cpu_lobby cpu_match threads; do
            g=$(median $renderer game $f)
            e=$(median $renderer empty $f)
            a=$(median accelerated empty $f)
            [ "$f" = cpu_match ] && e=$(median $renderer empty cpu_lobby) a=$(median accelerated empty cpu_lobby)
            [ "$f" = rss_lobby_first ] && e=$(median $renderer empty rss_lobby) a=$(median accelerated empty rss_lobby)
            # The game's own log line, against the empty window's first pixel.
            case $f in log_first_paint_*) e=$(median $renderer empty ${f#log_}) a=$(median accelerated empty ${f#log_}) ;; esac
            case $f in
            first_paint_first) name="first pixel, first start (empty home), ms" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            first_paint_second) name="first pixel, second start (caches kept), ms" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            log_first_paint_first) name="first start: its log's first frame, ms (against the first pixel)" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            log_first_paint_second) name="second start: its log's first frame, ms (against the first pixel)" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            rss_lobby_first) name="first start: peak RSS in the lobby, MB" cmp=$(plus "$g" "$e") acc=$(plus "$g" "$a") ;;
            rss_lobby) name="second start: peak RSS in the lobby, MB" cmp=$(plus "$g" "$e") acc=$(plus "$g" "$a") ;;
            rss_match) name="second start: peak RSS in a match, MB" cmp=$(plus "$g" "$e") acc=$(plus "$g" "$a") ;;
            cpu_lobby) name="idle lobby CPU, % of a core (empty: its 60 fps loop)" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            cpu_match) name="match with the hint playing, % of a core" cmp=$(ratio "$g" "$e") acc=$(ratio "$g" "$a") ;;
            threads) name="threads" cmp="" acc="" ;;
            esac
            echo "| $renderer: $name | $g | $e | $cmp | $acc |"
        done
    done
} | tee "$out/table.md"
