# The real game's screens as the window scripts see them: where to press (reference pixels of
# the buttons in the node templates under assets/Prefabs) and how to know a screen is up (a
# probe pixel, its colour and a tolerance). Sourced after window_lib.sh, not run.

# Where to press: reference pixels (1920 x 1080, top-left origin), the centres of the
# buttons in the node templates under assets/Prefabs.
declare -A at=(
    [guest]="1210 860"       # Shell/LogInPanel: Form/GuestButton ("손님으로 하기")
    [game_start]="960 740"   # Lobby/SvScene_Lobby: Canvas/PostLobby/GameStart ("게임 시작")
    [game_finish]="210 100"  # Lobby/SvScene_Lobby: Canvas/PostLobby/GameFinish ("게임 종료")
    [grade3]="465 630"       # Lobby/SvScene_Lobby: Canvas/Popups/Popup_GradeSelect/Panel/Grade3 ("3학년")
    [main_stages]="960 480"  # Lobby/SvScene_Lobby: Canvas/Popups/Popup_Lobby/Panel/MainStage ("놀이 단계 고르기")
    [stage1]="510 410"       # Lobby/SvScene_Lobby: Canvas/Popups/Popup_MainStageSelect/Panel/Stage1 ("1단계")
    [sub_stage1]="320 620"   # Lobby/SvScene_Lobby: Canvas/Popups/Popup_SubStageSelect/Panel/SubStage1 ("1판")
    [start]="960 761"        # Match/SvScene_MainGame: PostMainGame/Popup_Start/Panel/StartButton ("시작!")
    [result_exit]="960 969"  # Match/SvScene_MainGame: PostMainGame/Popup_Result/Buttons/ExitButton ("로비로")
    [sound]="190 980"        # Lobby/SvScene_Lobby: Canvas/PostLobby/SoundButton ("소리")
    [sound_close]="960 840"  # Shell/SoundPanel: Overlay/Panel/Close ("닫기")
    [quit_yes]="745 735"     # KWindow_MessageBox: Panel/Buttons/Yes ("예")
    [quit_no]="1175 735"     # KWindow_MessageBox: Panel/Buttons/No ("아니요")
)
# How a script knows a screen is up: a reference pixel, its colour (r g b) and a tolerance. Each
# point lies where the screen before shows another colour.
declare -A look=(
    [login]="1210 890 79 142 238 40"       # LogInPanel: Form/GuestButton, blue
    [lobby]="800 770 255 170 57 30"        # SvScene_Lobby: Canvas/PostLobby/GameStart, orange
    [grade]="465 700 255 169 55 30"        # SvScene_Lobby: Popup_GradeSelect/Panel/Grade3, orange
    [menu]="1350 450 255 181 73 30"        # SvScene_Lobby: Popup_Lobby/Panel/MainStage, orange
    [main_stage]="330 450 255 172 60 30"   # SvScene_Lobby: Popup_MainStageSelect/Panel/Stage1, orange
    [sub_stage]="200 560 255 180 72 30"    # SvScene_Lobby: Popup_SubStageSelect/Panel/SubStage1, orange
    [match_start]="960 800 87 189 56 30"   # SvScene_MainGame: Popup_Start/Panel/StartButton, green
    [result]="960 1000 92 194 60 30"       # SvScene_MainGame: Popup_Result/Buttons/ExitButton, green
    [sound_panel]="660 400 79 142 238 40"  # Shell/SoundPanel: Overlay/Panel/Music, blue
    [quit_question]="745 770 92 194 60 30" # KWindow_MessageBox: Panel/Buttons/Yes, green
)

press() { # a name of the table "at"
    local where
    where=$(to_screen ${at[$1]})
    xdotool mousemove --sync $where click 1
}
probe_matches() { # picture, a name of the table "look"
    set -- "$1" ${look[$2]}
    near_colour "$(rgb_at "$1" $(to_screen "$2" "$3"))" "$4" "$5" "$6" "$7"
}
# Waits up to $2 seconds for the screen "look[$1]" (screenshots in $work); status 1 when it never
# shows or the game ends.
wait_screen() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        import -window root "$work/probe.png"
        probe_matches "$work/probe.png" "$1" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}

# The quiz board of a match (an O-and-X quiz), and where the head-up display's bonus badges go.
at[answer_o]="760 630"                 # Match: QuizCanvas/QuestionRoot/Answers_OX/Answer_O
at[answer_x]="1160 630"                # Match: QuizCanvas/QuestionRoot/Answers_OX/Answer_X
look[quiz]="500 262 226 174 116 45"    # Match: QuizCanvas/QuestionRoot (Sprites/Quiz/Board), its wooden frame
look[quiz_answers]="682 630 62 133 237 40" # Match: .../Answers_OX/Answer_O, the left of its blue ring (board fully down)
score_badge_rect="13 334 310 84"       # Match: HUDCanvas/ScoreBonusBadge
timer_badge_rect="13 654 310 84"       # Match: HUDCanvas/TimerBonusBadge
