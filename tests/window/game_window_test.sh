#!/bin/bash
# The real game in a real window under Xvfb, played as a pupil against the reference game server:
# the guest login, the lobby and its sound panel, grade 3, main stage 1, sub stage 1, a few taps on
# the board, the window's close button answered "아니요", the whole 180-second match (in real
# time), the result popup, back to the lobby and "게임 종료" answered "예".
# Each screen is waited for by a probe colour, screenshotted and checked loosely (it differs from
# the screen before, Korean text is drawn, the board is full of fruit, the result panel is
# there); the music is checked through SDL's disk audio driver, the requests through the
# server's log, and the game must end by itself with status 0; the captured sound must stay below
# full scale. Needs xvfb-run, xdotool, ImageMagick and sox; no display. Takes about three and a
# half minutes.
#
#   game_window_test.sh <sorvane executable> <sorvane-game-server executable> \
#       <the build's assets folder> <output folder>
#
# The game talks to 127.0.0.1:18642, the address local builds are made with, so the server must
# get that port. Screenshots, the game's log and the server's log stay in the output folder.
# SORVANE_RENDERER picks the renderer (default here: software). X11_CLOSE_REQUEST names the program
# that presses the window's close button (tests/support/X11CloseRequest.cpp; ctest sets it).
set -u

# Regions looked at (reference x y w h) and the result panel's colour.
lobby_title_rect="460 240 1000 110"     # SvScene_Lobby: Canvas/PostLobby/TitleBanner/Title ("과일 낱말 퍼즐")
result_title_rect="510 194 900 100"     # Popup_Result/ResultRoot0/Panel/Title ("참 잘했어요!")
score_rect="28 90 280 92"               # SvScene_MainGame: HUDCanvas/ScoreGroup/ScoreText
result_panel_points=("700 510" "1250 510") # inside Popup_Result/ResultRoot0/Panel, clear of its texts
result_panel_colour="255 253 246"       # Sprites/UI/Panel's fill (#FFFDF6)
# The first main stage is a 6 x 6 board (Prefabs/Match/BlockBG: 96 px cells with the spacing at
# the templates' size), fitted to the play area: drawn 1.6 times as large (153.6 px a cell),
# centred one world unit (40 px) below the centre of the screen.
board_rect="502 122 915 915"
cell() { echo "$((960 + 768 * (2 * $1 - 5) / 10)) $((580 + 768 * (2 * $2 - 5) / 10))"; } # column row (0-based, from the top left)
# Cells tapped, in this order, until four taps have scored (a fifth in a row would open a quiz).
taps=("0 0" "2 1" "4 2" "1 3" "3 4" "5 5" "5 0" "2 2" "0 5" "4 4" "1 1" "3 3")
server_port=18642

if [ $# -ne 4 ]; then
    echo "usage: $0 <sorvane executable> <sorvane-game-server executable> <build assets folder> <output folder>" >&2
    exit 2
fi
bin=$(realpath "$1")
server_bin=$(realpath "$2")
build_assets=$(realpath "$3")
out=$4
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
test_name=game_window_test
source "$here/window_lib.sh"
source "$here/game_screens.sh"

if [ -z "${WINDOW_TEST_IN_X:-}" ]; then
    require_tools xvfb-run xdotool import convert compare sox || exit 1
    [ -x "${X11_CLOSE_REQUEST:-}" ] ||
        { echo "$test_name: X11_CLOSE_REQUEST names no program to press the window's close button" >&2; exit 1; }
    [ -x "$bin" ] || { echo "$test_name: $bin is not an executable" >&2; exit 1; }
    [ -x "$server_bin" ] || { echo "$test_name: $server_bin is not an executable" >&2; exit 1; }
    [ -f "$build_assets/Resources/DataInfo/QuizTable.bytes" ] ||
        { echo "$test_name: $build_assets holds no built quiz data file" >&2; exit 1; }
    mkdir -p "$out"
    rm -f "$out"/*.png "$out"/audio.raw "$out"/sorvane.log "$out"/game-server.*
    WINDOW_TEST_IN_X=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

started=$SECONDS
out=$(realpath "$out")
log="$out/sorvane.log"
audio="$out/audio.raw"
server_log="$out/game-server.log"
work=$(mktemp -d "${TMPDIR:-/tmp}/game-window-test.XXXXXX")
pid=""
server_pid=""
cleanup() {
    [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# ---- the server -------------------------------------------------------------------------------
# The server would share a port in use rather than refuse it, so the port is tried first.
if (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null; then
    echo "$test_name: FAIL: something already listens on 127.0.0.1:$server_port (a game server started" \
        "by scripts/play.sh?); the game only talks to that port, so this test needs it free." >&2
    exit 1
fi
"$server_bin" serve --port "$server_port" --db "$work/game-server.db" >"$out/game-server.out" 2>"$server_log" &
server_pid=$!
for ((i = 0; i < 100; i++)); do
    grep -q '^listening on' "$out/game-server.out" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^listening on' "$out/game-server.out"; then
    echo "$test_name: FAIL: the game server did not start on port $server_port; its log:" >&2
    cat "$server_log" >&2
    exit 1
fi
note "$(head -1 "$out/game-server.out")"

# ---- the game ---------------------------------------------------------------------------------
# A real X window even where the test environment asks SDL for its dummy video driver.
export SDL_VIDEODRIVER=x11
# Sanitizer builds: system libraries' own leaks are not the game's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
# The built quiz data file first, then the packed resources of the source tree.
# The window test's quiz table, when given, before the built one.
export SORVANE_ASSETS="${SORVANE_WINDOW_TEST_QUIZ:+$SORVANE_WINDOW_TEST_QUIZ:}$build_assets:$source_root/assets"
fresh_data_home "$work/data"
export SORVANE_RENDERER="${SORVANE_RENDERER:-software}"
export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$audio"
# What the game keeps on the device (sound settings, unsent records) starts empty, in $work.
export XDG_DATA_HOME="$work/data"

: >"$log"
"$bin" >"$log" 2>&1 &
pid=$!

if ! wait_for_log "first frame presented" 300; then
    echo "$test_name: FAIL: the game never presented a frame; its log:" >&2
    cat "$log" >&2
    exit 1
fi
note "$(grep -F "window open" "$log" | sed 's/^\[info\] //')"
note "$(grep -F "first frame presented" "$log" | sed 's/^\[info\] //')"
# A step the rest depends on failed: what the game logged may say why.
give_up() {
    fail "$*"
    grep -E "^\[(error|warning)\]" "$log" | sed "s/^/$test_name: game log: /" >&2
    exit 1
}
find_game_window || give_up "no window named Sorvane"
game_window=$(xdotool search --onlyvisible --name '^Sorvane$' | head -1)

# ---- playing ----------------------------------------------------------------------------------
shots=()
# Waits up to $3 seconds for the screen "look[$2]" and keeps it as $1.png; gives up when it
# never shows, since every later step needs it.
await_screen() {
    local name=$1 probe=$2 deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        import -window root "$work/probe.png"
        if probe_matches "$work/probe.png" "$probe"; then
            # A fade or a count-up may still be under way: the picture kept is taken once it is over.
            sleep 0.5
            import -window root "$out/$name.png"
            if probe_matches "$out/$name.png" "$probe"; then
                shots+=("$name")
                note "$name: on screen after $((SECONDS - started)) s"
                return 0
            fi
        fi
        kill -0 "$pid" 2>/dev/null || give_up "the game ended while waiting for $name"
        sleep 0.2
    done
    cp "$work/probe.png" "$out/$name.png"
    set -- ${look[$probe]}
    give_up "$name never showed: reference pixel ($1, $2) is rgb $(rgb_at "$out/$name.png" $(to_screen "$1" "$2")),"\
        "not ($3 $4 $5); the last screen is $out/$name.png"
}
audio_bytes() { stat -c %s "$audio" 2>/dev/null || echo 0; }

await_screen login login 30
press guest
await_screen lobby lobby 15
# The sound button opens the sound panel over the lobby; "닫기" closes it again.
press sound
await_screen sound-panel sound_panel 10
press sound_close
await_screen lobby-sound-closed lobby 10
press game_start
await_screen grade-popup grade 10
press grade3
await_screen menu-popup menu 10
press main_stages
await_screen main-stage-popup main_stage 10
press stage1
await_screen sub-stage-popup sub_stage 10
press sub_stage1
sleep 2.2 # the lobby fades out, the match fades in
await_screen match-start match_start 20
press start
match_audio_from=$(audio_bytes)
sleep 0.5
import -window root "$out/board.png"
shots+=(board)

# Taps until four have scored; a tap that scores changes the score text within its count-up.
score=$(crop_of $score_rect)
scored=0
tapped=0
import -window root "$work/before-tap.png"
# The second scoring tap in a row shows its combo text ("2 콤보" on a navy panel, drawn on the
# window manager's PostCanvas over the tapped cell) for about a second: a picture 0.3 s after
# each tap is kept as combo.png for the first tap that scored after one that scored.
last_scored=0
combo_at=""
for tap in "${taps[@]}"; do
    [ "$scored" -ge 4 ] && break
    xdotool mousemove --sync $(to_screen $(cell $tap)) click 1
    tapped=$((tapped + 1))
    sleep 0.3
    import -window root "$work/early.png"
    sleep 0.9
    import -window root "$work/after-tap.png"
    if [ "$(changed_pixels "$work/before-tap.png" "$work/after-tap.png" "$score")" -gt 50 ]; then
        scored=$((scored + 1))
        if [ "$last_scored" = 1 ] && [ -z "$combo_at" ]; then
            cp "$work/early.png" "$out/combo.png"
            cp "$work/before-tap.png" "$work/before-combo.png"
            combo_at=$tap
        fi
        last_scored=1
    else
        last_scored=0
    fi
    mv "$work/after-tap.png" "$work/before-tap.png"
done
import -window root "$out/match.png"
shots+=(match)
match_audio_to=$(audio_bytes)
note "board: $scored of $tapped taps scored"
[ "$scored" -ge 1 ] || fail "none of $tapped taps on the board scored"

# The window's close button during the match asks first; "아니요" goes on playing.
"$X11_CLOSE_REQUEST" "$game_window" || fail "the close request could not be sent"
await_screen quit-question-match quit_question 10
press quit_no
sleep 0.5
kill -0 "$pid" 2>/dev/null || give_up "the game ended although the question was answered 아니요"

# ---- the quiz marks and a bonus badge ---------------------------------------------------------
# With the window test's quiz table first among the resources ($SORVANE_WINDOW_TEST_QUIZ: grade 3,
# main stage 1, O-and-X questions whose answer is O), fruit pairs read off the screen are tapped
# until the fifth scoring tap in a row brings the quiz board down. The first quiz is answered X:
# quiz-wrong.png shows the wrong mark on the red X answer and the right answer framed. Later
# ones are answered O (quiz-right.png) until a character's bonus shows its badge beside the
# score or the clock (bonus-badge.png); the bomb character brings none, so quizzes go on (up to
# seven right answers, as many as the match's time allows).
colour_pixels() { # picture crop colour fuzz -> pixels near that colour
    convert "$1" -crop "$2" +repage -fuzz "$4" -transparent "$3" -alpha extract -negate \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
very_dark_pixels() { # picture crop -> pixels darker than 18 % grey
    convert "$1" -crop "$2" +repage -colorspace gray -negate -threshold 82% -format "%[fx:int(mean*w*h+0.5)]" info:
}
board_colours() { # picture -> "r g b" of the 36 cells (row by row), a little below each centre
    local picture=$1 fmt="" c r
    for ((r = 0; r < 6; r++)); do
        for ((c = 0; c < 6; c++)); do
            set -- $(cell $c $r)
            set -- $(to_screen "$1" $(($2 + 8)))
            fmt+="%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]\n"
        done
    done
    convert "$picture" -format "$fmt" info:
}
pick_pair() { # board colours on stdin -> "column row" of a fruit with a neighbour of its colour
    awk '{ r[NR - 1] = $1; g[NR - 1] = $2; b[NR - 1] = $3 }
        function sat(i,   mx, mn) { mx = r[i]; if (g[i] > mx) mx = g[i]; if (b[i] > mx) mx = b[i]
                                   mn = r[i]; if (g[i] < mn) mn = g[i]; if (b[i] < mn) mn = b[i]
                                   return mx > 0 && (mx - mn) / mx > 0.4 }
        function near(i, j) { return sat(i) && sat(j) && (r[i] - r[j])^2 < 900 && (g[i] - g[j])^2 < 900 && (b[i] - b[j])^2 < 900 }
        END { for (i = 0; i < 36; i++) { c = i % 6; if ((c < 5 && near(i, i + 1)) || (i < 30 && near(i, i + 6))) { print c, int(i / 6); exit } }
              print 2, 2 }'
}
settled_board() { # waits up to 4 s for the board's colours to hold still; prints them
    local last now i
    import -window root "$work/settle.png"
    last=$(board_colours "$work/settle.png")
    for ((i = 0; i < 20; i++)); do
        sleep 0.2
        import -window root "$work/settle.png"
        now=$(board_colours "$work/settle.png")
        [ "$now" = "$last" ] && break
        last=$now
    done
    echo "$now"
}
# Taps scoring pairs until the quiz board is down (status 1 after 40 taps without one).
tap_until_quiz() {
    local t i
    for ((t = 0; t < 40; t++)); do
        xdotool mousemove --sync $(to_screen $(cell $(settled_board | pick_pair))) click 1
        for ((i = 0; i < 6; i++)); do
            sleep 0.25
            import -window root "$work/quiz-probe.png"
            if probe_matches "$work/quiz-probe.png" quiz; then
                # The board slides down for a second; the O answer's ring is where it belongs
                # only at the very end of the slide.
                wait_screen quiz_answers 5 || return 1
                sleep 0.5
                return 0
            fi
        done
        # The match is over: no more quizzes.
        probe_matches "$work/quiz-probe.png" result && return 1
        kill -0 "$pid" 2>/dev/null || return 1
    done
    return 1
}
wait_quiz_gone() { # up to 10 s for the board to have slid away
    local i
    for ((i = 0; i < 50; i++)); do
        import -window root "$work/quiz-probe.png"
        probe_matches "$work/quiz-probe.png" quiz || { sleep 1.2; return 0; }
        sleep 0.2
    done
    return 1
}
badge_shown() { # picture -> the badge's rectangle ("x y w h") when one shows
    local rect
    for rect in "$score_badge_rect" "$timer_badge_rect"; do
        local crop navy px
        crop=$(crop_of $rect)
        navy=$(colour_pixels "$1" "$crop" "rgb(46,63,110)" 12%)
        px=$(echo "$crop" | awk -Fx '{split($2, h, "+"); print $1 * h[1]}')
        [ "$navy" -gt $((px / 3)) ] && { echo "$rect"; return 0; }
    done
    return 1
}
if [ -z "${SORVANE_WINDOW_TEST_QUIZ:-}" ]; then
    note "quiz: no window test quiz table (SORVANE_WINDOW_TEST_QUIZ); the quiz marks and badges are not looked at"
else
    o_crop=$(crop_of 635 505 250 250)
    x_crop=$(crop_of 1035 505 250 250)
    answered_wrong="" badge_at=""
    for ((round = 1; round <= 8; round++)); do
        [ -n "$badge_at" ] && break
        # Reaching a quiz depends on reading the board off the screen between refills, which a
        # busy machine can defeat (the headless scenario tests open quizzes exactly); once a quiz
        # is on screen, its marks are checked strictly.
        if ! tap_until_quiz; then
            note "quiz $round: the quiz board did not come down within the taps; no more rounds"
            break
        fi
        import -window root "$work/quiz-open.png"
        if [ -z "$answered_wrong" ]; then
            press answer_x
            sleep 0.6
            import -window root "$out/quiz-wrong.png"
            shots+=(quiz-wrong)
            answered_wrong=1
            rim_before=$(very_dark_pixels "$work/quiz-open.png" "$x_crop")
            rim=$(very_dark_pixels "$out/quiz-wrong.png" "$x_crop")
            green_before=$(colour_pixels "$work/quiz-open.png" "$o_crop" "rgb(47,179,68)" 12%)
            green=$(colour_pixels "$out/quiz-wrong.png" "$o_crop" "rgb(47,179,68)" 12%)
            note "quiz $round answered X: $rim dark rim pixels on the X answer ($rim_before before), $green green frame pixels around O ($green_before before)"
            [ $((rim - rim_before)) -gt 400 ] || fail "quiz-wrong.png: the wrong mark does not show on the red X answer"
            [ $((green - green_before)) -gt 400 ] || fail "quiz-wrong.png: the right answer O is not framed"
        else
            press answer_o
            sleep 0.9 # the right mark fills for 0.75 s
            import -window root "$out/quiz-right.png"
            red_before=$(colour_pixels "$work/quiz-open.png" "$o_crop" "rgb(227,45,42)" 14%)
            red=$(colour_pixels "$out/quiz-right.png" "$o_crop" "rgb(227,45,42)" 14%)
            note "quiz $round answered O: $red red mark pixels on O ($red_before before)"
            [ $((red - red_before)) -gt 400 ] || fail "quiz-right.png: no right mark on O"
            # A character comes, talks and leaves (about five seconds); then its bonus runs.
            for ((i = 0; i < 60; i++)); do
                sleep 0.2
                import -window root "$work/badge-probe.png"
                badge_at=$(badge_shown "$work/badge-probe.png") && break
            done
            if [ -n "$badge_at" ]; then
                sleep 0.3
                import -window root "$out/bonus-badge.png"
                ink=$(bright_pixels "$out/bonus-badge.png" "$(crop_of $badge_at)")
                note "bonus badge at ($badge_at) after quiz $round: $ink text pixels"
                [ "$ink" -gt 300 ] || fail "bonus-badge.png: the badge at ($badge_at) shows no text"
            else
                note "quiz $round: the character brought no badge (the bomb)"
            fi
        fi
        wait_quiz_gone || { fail "quiz $round: the quiz board did not slide away"; break; }
    done
    [ -n "$answered_wrong" ] && [ ! -f "$out/quiz-right.png" ] && note "no quiz was answered right in these rounds"
    [ -n "$badge_at" ] || note "no bonus badge showed in these rounds (the characters drawn brought none)"
    [ -f "$out/quiz-right.png" ] && shots+=(quiz-right)
    [ -n "$badge_at" ] && shots+=(bonus-badge)
fi

# The match runs its 180 seconds on the engine's clock; slow frames may stretch it.
await_screen result result 300
match_audio_end=$(audio_bytes)
press result_exit
sleep 2.2 # the match fades out, the lobby fades in
await_screen lobby-again lobby 15

# ---- leaving ----------------------------------------------------------------------------------
count_requests() { grep -c " POST /api/$1 " "$server_log"; }
over_before_quit=$(count_requests game/over)
press game_finish
# "정말 끝낼까요?": "예" ends the game.
await_screen quit-question quit_question 10
press quit_yes
status_code=""
for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "the game was still running 10 s after \"게임 종료\""
else
    wait "$pid"
    status_code=$?
    note "the game ended $((i / 10)).$((i % 10)) s after \"게임 종료\", status $status_code"
    [ "$status_code" -eq 0 ] || fail "the game exited with $status_code after \"게임 종료\""
fi
pid=""
kill -TERM "$server_pid" 2>/dev/null
wait "$server_pid"
server_pid=""

# ---- checks -----------------------------------------------------------------------------------
area=$((WIDTH * HEIGHT))
board=$(crop_of $board_rect)
board_px=$((${board%%x*} * $(echo "$board" | cut -dx -f2 | cut -d+ -f1)))
# Every screen differs from the one before it; the board only in its own region.
for ((k = 1; k < ${#shots[@]}; k++)); do
    a=${shots[k - 1]} b=${shots[k]}
    case "$b" in
    match) changed=$(changed_pixels "$out/$a.png" "$out/$b.png" "$board") least=$((board_px / 20)) ;;
    *) changed=$(changed_pixels "$out/$a.png" "$out/$b.png") least=$((area / 100)) ;;
    esac
    [ "${changed:-0}" -gt "$least" ] 2>/dev/null || fail "$b.png differs from $a.png in only $changed pixels"
done
# The lobby is back as it was.
changed=$(changed_pixels "$out/lobby.png" "$out/lobby-again.png")
[ "${changed:-$area}" -lt $((area / 50)) ] 2>/dev/null && note "lobby again: $changed pixels differ from the first" ||
    fail "the lobby after the match differs from the first in $changed pixels"

for shot in lobby lobby-again; do
    ink=$(dark_pixels "$out/$shot.png" "$(crop_of $lobby_title_rect)")
    [ "$ink" -gt 2000 ] && note "$shot: $ink title text pixels" || fail "the lobby's Korean title has only $ink text pixels in $shot.png"
done

# The combo panel: navy (Sprites/UI/Panel_Dark at 80 %) where the tapped cell was a moment before.
navy_pixels() { # picture crop -> pixels near the combo panel's navy over the board
    convert "$1" -crop "$2" +repage -fuzz 14% -transparent "rgb(88,100,136)" -alpha extract -negate \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
if [ -n "$combo_at" ]; then
    set -- $(cell $combo_at)
    combo_crop=$(crop_of $(($1 - 140)) $(($2 - 48)) 280 96)
    before=$(navy_pixels "$work/before-combo.png" "$combo_crop")
    after=$(navy_pixels "$out/combo.png" "$combo_crop")
    combo_px=$(echo "$combo_crop" | awk -Fx '{split($2, h, "+"); print $1 * h[1]}')
    note "combo: $after navy pixels over the tapped cell ($before before the tap, of $combo_px)"
    [ $((after - before)) -gt $((combo_px / 4)) ] || fail "combo.png shows no combo panel over the tapped cell ($before -> $after navy pixels)"
else
    # The board is random: rarely, no two of the taps in a row score.
    note "combo: no two taps in a row scored this time; no combo text to look at"
fi

board_area=$(saturated_pixels "$out/board.png" "$board")
fruit=$(saturated_pixels "$out/match.png" "$board")
note "board: $fruit strongly coloured pixels after the taps, $board_area before"
[ "$fruit" -gt $((board_px / 5)) ] || fail "the board region of match.png has only $fruit fruit pixels"

for point in "${result_panel_points[@]}"; do
    colour=$(rgb_at "$out/result.png" $(to_screen $point))
    near_colour "$colour" $result_panel_colour 12 || fail "the result panel at ($point) is rgb $colour, not $result_panel_colour"
done
ink=$(dark_pixels "$out/result.png" "$(crop_of $result_title_rect)")
[ "$ink" -gt 1000 ] && note "result: $ink title text pixels" || fail "the result's title has only $ink text pixels"

# Music through the match: samples are non-silent while the board is tapped and to the end.
nonsilent() { tail -c +$(($1 + 1)) "$audio" | head -c $(($2 - $1)) | tr -d '\000' | wc -c; }
for span in "$match_audio_from $match_audio_to taps" "$match_audio_to $match_audio_end rest of the match"; do
    set -- $span
    bytes=$(($2 - $1))
    sound=$(nonsilent "$1" "$2")
    if [ "$bytes" -gt 0 ] && [ $((sound * 2)) -gt "$bytes" ]; then
        note "audio (${*:3}): $sound of $bytes bytes non-silent"
    else
        fail "audio (${*:3}): only $sound of $bytes bytes are non-silent"
    fi
done

# Overlapping sounds (music, pops, combos, the quiz) never reach full scale: the mix has headroom
# and a limiter. The disk driver writes 16-bit stereo at 44.1 kHz.
levels=$(sox -t raw -r 44100 -e signed-integer -b 16 -c 2 "$audio" -n stat 2>&1 |
    awk '/^Maximum amplitude/ {max = $3} /^Minimum amplitude/ {min = $3} END {print max, min}')
set -- $levels
if [ -n "${1:-}" ] && awk -v max="$1" -v min="$2" 'BEGIN { exit !(max < 0.999 && min > -0.999) }'; then
    note "audio: peaks at $1 and $2 of full scale"
else
    fail "audio: the mix reached full scale (peaks ${1:-?} and ${2:-?}): overlapping sounds clip"
fi

# What a guest sends: one login, one user info, the heartbeat and the goodbye; no progress.
if grep -E " (GET|POST|PUT|DELETE) " "$server_log" | grep -v " code=1 " >&2; then
    fail "the server answered the requests above with an error"
fi
logins=$(count_requests game/login)
infos=$(count_requests game/userInfo)
overs=$(count_requests game/over)
saves=$(count_requests game/prog/save)
note "server: $logins game/login, $infos game/userInfo, $overs game/over ($((overs - over_before_quit)) after \"게임 종료\"), $saves game/prog/save"
[ "$logins" -eq 1 ] || fail "the server saw $logins game/login requests, not 1"
[ "$infos" -eq 1 ] || fail "the server saw $infos game/userInfo requests, not 1"
[ "$over_before_quit" -ge 1 ] || fail "the server saw no heartbeat (game/over) during play"
[ "$overs" -gt "$over_before_quit" ] || fail "the server saw no game/over after \"게임 종료\""
[ "$saves" -eq 0 ] || fail "the server saw $saves game/prog/save requests from a guest"

if grep -F "[error]" "$log" >&2; then
    fail "the game logged the errors above"
fi
grep -F "[warning]" "$log" | sed "s/^/$test_name: game log: /"

if [ "$failures" -gt 0 ]; then
    echo "$test_name: $failures check(s) failed after $((SECONDS - started)) s; screenshots and logs in $out" >&2
    exit 1
fi
rm -f "$audio" # some 35 MB; kept only when a check failed
note "passed in $((SECONDS - started)) s; screenshots in $out"
