#!/bin/bash
# The real game in a real window under Xvfb, played as a pupil against the reference game server:
# the guest login, the lobby and its sound panel, grade 3, main stage 1, sub stage 1, a few taps on
# the board, the window's close button answered "아니요", quizzes, the whole 180-second match (in
# real time), the result popup, back to the lobby and "게임 종료" answered "예".
# Each screen is waited for by a probe colour and for the screen to hold still, screenshotted and
# checked loosely (it differs from the screen before, Korean text is drawn, the board is full of
# fruit, the result panel is there); the music is checked through SDL's disk audio driver, the
# requests through the server's log, and the game must end by itself with status 0; the captured
# sound must stay below full scale. The board is known exactly from the game's board report
# (SORVANE_WINDOW_TEST_BOARD, tests/window/probe/BoardReport.cpp): each tap goes to a group that
# pops, only while the board is at rest, and its outcome is waited for in the report. Needs
# xvfb-run, xdotool, ImageMagick and sox; no display. Takes about three and a half minutes.
#
#   game_window_test.sh <sorvane executable> <sorvane-game-server executable> \
#       <the build's assets folder> <output folder>
#
# The game talks to 127.0.0.1:18642, the address local builds are made with, so the server must
# get that port. Screenshots, the game's log, its last board report (board.txt) and the
# server's log stay in the output folder.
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
    rm -f "$out"/*.png "$out"/audio.raw "$out"/sorvane.log "$out"/game-server.* "$out"/board.txt*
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
# The game reports the screen and the board to this file whenever they change.
board_report="$out/board.txt"
export SORVANE_WINDOW_TEST_BOARD="$board_report"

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
fading() { [ "$(report_value fade)" = 1 ]; }
# Waits up to $1 seconds for the board report to meet the awk condition $2, written over v[key]
# (the rest of each line after its key); the report that met it stays in $work/report. Status 1
# when it never does or the game ends.
wait_report() {
    local deadline=$((SECONDS + $1))
    while :; do
        if cp "$board_report" "$work/report" 2>/dev/null &&
            awk '{ k = $1; $1 = ""; v[k] = substr($0, 2) } END { exit !('"$2"') }' "$work/report"; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.05
    done
}
report_value() { # key -> its value in the board report now
    cp "$board_report" "$work/report" 2>/dev/null
    value "$1"
}
value() { awk -v k="$1" '$1 == k { $1 = ""; print substr($0, 2); exit }' "$work/report" 2>/dev/null; }
# Waits up to $1 seconds for the screen to hold still (two screenshots in a row differ in fewer
# than 0.3 % of the screen's pixels) with no fade under way; the last screenshot stays as $2.
# Status 1 when it never holds still.
screen_still() {
    local deadline=$((SECONDS + $1)) changed least=$((WIDTH * HEIGHT / 300))
    import -window root "$2"
    while :; do
        import -window root "$work/still.png"
        changed=$(changed_pixels "$2" "$work/still.png")
        mv "$work/still.png" "$2"
        [ "${changed:-$least}" -lt "$least" ] 2>/dev/null && ! fading && return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
        kill -0 "$pid" 2>/dev/null || return 1
    done
}
# Waits up to $3 seconds for the screen "look[$2]" and keeps it, once it holds still, as $1.png;
# gives up when it never shows, since every later step needs it.
await_screen() {
    local name=$1 probe=$2 deadline=$((SECONDS + $3))
    while [ "$SECONDS" -lt "$deadline" ]; do
        import -window root "$work/probe.png"
        if probe_matches "$work/probe.png" "$probe"; then
            # A fade, a slide or a count-up may still be under way: the picture kept is taken
            # once the screen holds still.
            screen_still 10 "$out/$name.png" || note "$name: the screen did not hold still; the last picture is kept"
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
# Waits up to $2 seconds for the game's scene $1 with its fade-in over.
await_scene() {
    wait_report "$2" "v[\"scene\"] == \"$1\" && v[\"fade\"] == \"0\"" ||
        give_up "the $1 never came up with its fade over (board report: $(tr '\n' ' ' <"$board_report"))"
}
audio_bytes() { stat -c %s "$audio" 2>/dev/null || echo 0; }

# Taps a group that pops, once the board is at rest (up to 30 s for it: a board without a group
# is rebuilt within a few seconds): the lowest, the largest of those, so that what stands above
# it falls and the board visibly changes. Sets tapped_at (where, reference pixels), tap_settled and
# tap_combo (the report before the tap). Status 1, with a failed check, when the board never
# comes to rest.
tap_group() {
    if ! wait_report 30 'v["rest"] == "1" && v["group"] != ""'; then
        fail "the board did not come to rest with a group to tap (board report: $(tr '\n' ' ' <"$board_report"))"
        return 1
    fi
    tap_settled=$(value settled)
    tap_combo=$(value combo)
    tapped_at=$(awk '$1 == "group" && ($3 > row || ($3 == row && $4 > size)) { row = $3; size = $4; at = $5 " " $6 }
        END { print at }' row=-1 size=0 "$work/report")
    tap_screen $(to_screen $tapped_at)
}
# Clicks screen point x y. "mousemove --sync" waits for the pointer to move, which it does not
# when it is there already (the last tap's place): then it only clicks.
tap_screen() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    if [ "$X" = "$1" ] && [ "$Y" = "$2" ]; then
        xdotool click 1
    else
        xdotool mousemove --sync "$1" "$2" click 1
    fi
}
# Waits for the last tap's outcome: it scored (the combo grew by one) and the board came to rest
# again, or its combo opened the quiz. Status 1, with a failed check, otherwise.
await_tap() {
    if ! wait_report 30 "v[\"combo\"] + 0 != $tap_combo && (v[\"settled\"] + 0 > $tap_settled || v[\"quiz\"] == \"1\")"; then
        fail "the tap at ($tapped_at) had no outcome (board report: $(tr '\n' ' ' <"$board_report"))"
        return 1
    fi
    [ "$(value combo)" -eq $((tap_combo + 1)) ] && return 0
    fail "the tap at ($tapped_at) did not score: the combo went from $tap_combo to $(value combo)"
    return 1
}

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
await_scene match 20 # the lobby fades out, the match fades in
await_screen match-start match_start 20
press start
match_audio_from=$(audio_bytes)
wait_report 10 'v["rest"] == "1"' || give_up "the board did not come to rest after \"시작!\" (board report: $(tr '\n' ' ' <"$board_report"))"
import -window root "$out/board.png"
shots+=(board)

# Four groups are tapped (a fifth scoring tap in a row would open a quiz); each one scores and
# changes the score text within its count-up.
score=$(crop_of $score_rect)
# The second scoring tap in a row shows its combo text ("2 콤보" on a navy panel, drawn on the
# window manager's PostCanvas over the tapped cell) for about a second: pictures are taken from
# the tap on until the panel shows, and the first that shows it is kept as combo.png.
navy_pixels() { # picture crop -> pixels near the combo panel's navy over the board
    convert "$1" -crop "$2" +repage -fuzz 14% -transparent "rgb(88,100,136)" -alpha extract -negate \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
combo_crop_at() { # reference x y of the tapped block -> the crop where its combo text shows
    crop_of $(($1 - 140)) $(($2 - 48)) 280 96
}
crop_pixels() { echo "$1" | awk -Fx '{split($2, h, "+"); print $1 * h[1]}'; }
scored=0
for ((t = 1; t <= 4; t++)); do
    # The picture before the tap shows the board at rest (tap_group then taps at once).
    wait_report 30 'v["rest"] == "1" && v["group"] != ""' && import -window root "$work/before-tap.png"
    tap_group || break
    if [ "$t" -eq 2 ]; then
        cp "$work/before-tap.png" "$work/before-combo.png"
        combo_crop=$(combo_crop_at $tapped_at)
        combo_before=$(navy_pixels "$work/before-combo.png" "$combo_crop")
        combo_least=$((combo_before + $(crop_pixels "$combo_crop") / 4))
        for ((i = 0; i < 20; i++)); do
            import -window root "$out/combo.png"
            [ "$(navy_pixels "$out/combo.png" "$combo_crop")" -gt "$combo_least" ] && break
        done
    fi
    await_tap || break
    scored=$((scored + 1))
    note "tap $t at ($tapped_at): scored after $((SECONDS - started)) s"
    for ((i = 0; i < 25; i++)); do
        import -window root "$work/after-tap.png"
        [ "$(changed_pixels "$work/before-tap.png" "$work/after-tap.png" "$score")" -gt 50 ] && break
        sleep 0.2
    done
    [ "$i" -lt 25 ] || fail "tap $t at ($tapped_at) scored, but the score text did not change"
done
import -window root "$out/match.png"
shots+=(match)
match_audio_to=$(audio_bytes)
note "board: $scored of 4 taps on groups scored"

# The window's close button during the match asks first; "아니요" goes on playing: the message
# box closes and the board comes to rest again under a running game.
"$X11_CLOSE_REQUEST" "$game_window" || fail "the close request could not be sent"
await_screen quit-question-match quit_question 10
press quit_no
wait_report 10 'v["windows"] == "0" && v["rest"] == "1"' ||
    fail "the match did not go on after 아니요 (board report: $(tr '\n' ' ' <"$board_report"))"
kill -0 "$pid" 2>/dev/null || give_up "the game ended although the question was answered 아니요"

# ---- the quiz marks and a bonus badge ---------------------------------------------------------
# With the window test's quiz table first among the resources ($SORVANE_WINDOW_TEST_QUIZ: grade 3,
# main stage 1, O-and-X questions whose answer is O), groups are tapped until the fifth scoring
# tap in a row brings the quiz board down. The first quiz is answered X: quiz-wrong.png shows
# the wrong mark on the red X answer and the right answer framed. The second is answered O
# (quiz-right.png: the right mark). Both must come. Later ones are answered O too until a
# character's bonus shows its badge beside the score or the clock (bonus-badge.png); the bomb
# character brings none, so quizzes go on while the match has time for them.
colour_pixels() { # picture crop colour fuzz -> pixels near that colour
    convert "$1" -crop "$2" +repage -fuzz "$4" -transparent "$3" -alpha extract -negate \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
very_dark_pixels() { # picture crop -> pixels darker than 18 % grey
    convert "$1" -crop "$2" +repage -colorspace gray -negate -threshold 82% -format "%[fx:int(mean*w*h+0.5)]" info:
}
# Taps groups until the quiz opens (status 1, with a failed check, when it does not within ten
# scoring taps), then waits for its board to have slid fully down and kept as quiz-open.png.
tap_until_quiz() {
    local t
    for ((t = 0; t < 10; t++)); do
        tap_group && await_tap || return 1
        quiz_taps=$((t + 1))
        [ "$(value quiz)" = 1 ] && break
    done
    [ "$(value quiz)" = 1 ] || { fail "no quiz opened after $t scoring taps"; return 1; }
    wait_report 10 'v["answerable"] == "1"' || { fail "the quiz board did not come fully down"; return 1; }
    # The O answer's ring is where it belongs only at the very end of the slide.
    wait_screen quiz_answers 10 || { fail "the quiz is down but its board does not show on the screen"; return 1; }
    screen_still 10 "$work/quiz-open.png" || note "the quiz board did not hold still; the last picture is kept"
}
wait_quiz_gone() { # up to 15 s for the quiz to end and its board to have slid away
    wait_report 15 'v["quiz"] == "0"' && wait_screen_gone quiz 5
}
wait_screen_gone() { # look, seconds: waits for the screen "look[$1]" to be gone
    local deadline=$((SECONDS + $2))
    while :; do
        import -window root "$work/gone-probe.png"
        probe_matches "$work/gone-probe.png" "$1" || return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
badge_shown() { # picture -> the badge's rectangle ("x y w h") when one shows
    local rect
    for rect in "$score_badge_rect" "$timer_badge_rect"; do
        local crop navy px
        crop=$(crop_of $rect)
        navy=$(colour_pixels "$1" "$crop" "rgb(46,63,110)" 12%)
        px=$(crop_pixels "$crop")
        [ "$navy" -gt $((px / 3)) ] && { echo "$rect"; return 0; }
    done
    return 1
}
if [ -z "${SORVANE_WINDOW_TEST_QUIZ:-}" ]; then
    note "quiz: no window test quiz table (SORVANE_WINDOW_TEST_QUIZ); the quiz marks and badges are not looked at"
else
    o_crop=$(crop_of 635 505 250 250)
    x_crop=$(crop_of 1035 505 250 250)
    badge_at=""
    for ((round = 1; round <= 8; round++)); do
        [ -n "$badge_at" ] && break
        # The first two rounds must come; later ones (a badge depends on the random character,
        # and the badges themselves are checked frame by frame in the match's unit tests) only
        # while the match has time for a round.
        if [ "$round" -gt 2 ] && [ "$(report_value time)" -lt 25 ]; then
            note "quiz $round: $(value time) s of the match left; no more rounds"
            break
        fi
        tap_until_quiz || { fail "quiz $round: the quiz board never came down"; break; }
        note "quiz $round: on screen after $((SECONDS - started)) s, $quiz_taps scoring taps after the last"
        if [ "$round" -eq 1 ]; then
            rim_before=$(very_dark_pixels "$work/quiz-open.png" "$x_crop")
            green_before=$(colour_pixels "$work/quiz-open.png" "$o_crop" "rgb(47,179,68)" 12%)
            press answer_x
            # The wrong mark on X and the frame around O show until the board slides away.
            for ((i = 0; i < 20; i++)); do
                import -window root "$out/quiz-wrong.png"
                rim=$(very_dark_pixels "$out/quiz-wrong.png" "$x_crop")
                green=$(colour_pixels "$out/quiz-wrong.png" "$o_crop" "rgb(47,179,68)" 12%)
                [ $((rim - rim_before)) -gt 400 ] && [ $((green - green_before)) -gt 400 ] && break
                sleep 0.1
            done
            shots+=(quiz-wrong)
            note "quiz $round answered X: $rim dark rim pixels on the X answer ($rim_before before), $green green frame pixels around O ($green_before before)"
            [ $((rim - rim_before)) -gt 400 ] || fail "quiz-wrong.png: the wrong mark does not show on the red X answer"
            [ $((green - green_before)) -gt 400 ] || fail "quiz-wrong.png: the right answer O is not framed"
        else
            red_before=$(colour_pixels "$work/quiz-open.png" "$o_crop" "rgb(227,45,42)" 14%)
            press answer_o
            # The right mark fills for 0.75 s.
            for ((i = 0; i < 30; i++)); do
                import -window root "$work/quiz-right.png"
                red=$(colour_pixels "$work/quiz-right.png" "$o_crop" "rgb(227,45,42)" 14%)
                [ $((red - red_before)) -gt 400 ] && break
                sleep 0.1
            done
            [ -f "$out/quiz-right.png" ] || cp "$work/quiz-right.png" "$out/quiz-right.png"
            note "quiz $round answered O: $red red mark pixels on O ($red_before before)"
            [ $((red - red_before)) -gt 400 ] || fail "quiz-right.png: no right mark on O"
            # A character comes, talks and leaves; then its bonus runs: a badge shows, or (the
            # bomb character) a block of the board becomes a bomb.
            bombs=$(report_value bombs)
            wait_report 20 'v["talk"] == "0" && v["quiz"] == "0"' ||
                fail "quiz $round: the quiz board and the character did not leave after the right answer"
            for ((i = 0; i < 30; i++)); do
                import -window root "$work/badge-probe.png"
                badge_at=$(badge_shown "$work/badge-probe.png") && break
                [ "$(report_value bombs)" -gt "${bombs:-0}" ] && break
                sleep 0.1
            done
            if [ -n "$badge_at" ]; then
                # The badge's text is drawn a moment after its panel.
                for ((i = 0; i < 20; i++)); do
                    import -window root "$out/bonus-badge.png"
                    ink=$(bright_pixels "$out/bonus-badge.png" "$(crop_of $badge_at)")
                    [ "$ink" -gt 300 ] && break
                    sleep 0.1
                done
                note "bonus badge at ($badge_at) after quiz $round: $ink text pixels"
                [ "$ink" -gt 300 ] || fail "bonus-badge.png: the badge at ($badge_at) shows no text"
            elif [ "$(report_value bombs)" -gt "${bombs:-0}" ]; then
                note "quiz $round: the character brought a bomb to the board, no badge"
            else
                fail "quiz $round: the character left, but neither a badge nor a bomb came"
            fi
        fi
        wait_quiz_gone || { fail "quiz $round: the quiz board did not slide away"; break; }
        note "quiz $round: gone after $((SECONDS - started)) s"
    done
    [ -f "$out/quiz-wrong.png" ] || fail "no quiz was answered X"
    [ -f "$out/quiz-right.png" ] || fail "no quiz was answered right"
    [ -n "$badge_at" ] || note "no bonus badge showed in these rounds (the characters drawn brought none)"
    [ -f "$out/quiz-right.png" ] && shots+=(quiz-right)
    [ -n "$badge_at" ] && shots+=(bonus-badge)
fi

# The match runs its 180 seconds on the engine's clock; slow frames may stretch it.
await_screen result result 300
match_audio_end=$(audio_bytes)
press result_exit
await_scene lobby 20 # the match fades out, the lobby fades in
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

# The combo panel: navy (Sprites/UI/Panel_Dark at 80 %) where the second tapped block was a
# moment before.
if [ -f "$out/combo.png" ]; then
    before=$(navy_pixels "$work/before-combo.png" "$combo_crop")
    after=$(navy_pixels "$out/combo.png" "$combo_crop")
    combo_px=$(crop_pixels "$combo_crop")
    note "combo: $after navy pixels over the tapped cell ($before before the tap, of $combo_px)"
    [ $((after - before)) -gt $((combo_px / 4)) ] || fail "combo.png shows no combo panel over the tapped cell ($before -> $after navy pixels)"
else
    fail "combo: the second tap was not made; no combo text to look at"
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
