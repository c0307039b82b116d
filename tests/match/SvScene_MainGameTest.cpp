// The match scene: the match start, the per-frame loop (game time, countdown, hints, picking,
// end of match), combos opening quizzes, the popups' buttons with their time scale, and the way
// back to the lobby. Played on the real board, quiz board and lobby in a headless shell.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/MethodBinding.h"
#include "platform/scene/NodeTemplate.h"
#include "tests/match/MatchTestShell.h"

namespace Kavro::Sorvane::Tests {
namespace {

class SvScene_MainGameTest : public MatchTestShell {
protected:
    void SetUp() override {
        MatchTestShell::SetUp();
        KEventHandler::RegisterEvent(SvBase::OnClickButton,
                                     KAnyHandler(this, &SvScene_MainGameTest::OnClick));
        KEventHandler::RegisterEvent(SvBase::OnChangeTimeScale,
                                     KAnyHandler(this, &SvScene_MainGameTest::OnTimeScale));
    }
    void TearDown() override {
        // The handlers point at this fixture object, which gtest destroys after the test, so they
        // have to go before then. They are dropped by event name, with no handler passed.
        KEventHandler::UnregisterEvent(SvBase::OnClickButton);
        KEventHandler::UnregisterEvent(SvBase::OnChangeTimeScale);
        MatchTestShell::TearDown();
    }

    void OnClick(std::string label) { clicks.push_back(std::move(label)); }
    void OnTimeScale(float scale) { timeScales.push_back(scale); }

    // An unset handle reads as hidden. ActiveSelf looks at the node's own switch, so a popup under
    // an inactive parent can still count as shown.
    bool Shown(const Handle<Node>& node) const { return node && node->ActiveSelf(); }
    // Lets a quiz slide in, answers it right and waits until the board has slid away.
    void AnswerQuiz() {
        // The board accepts an answer after sliding in, and 1.2 seconds covers that. A failed
        // ASSERT in here leaves this helper but not the calling test.
        backend.RunSeconds(1.2f);
        ASSERT_TRUE(quiz->IsSelect());
        quiz->OnClick_Answer(quiz->AnswerIdx());
        ASSERT_TRUE(backend.RunUntil([&] { return !quiz->Active(); }, 200));
    }

    // Counts entries of exactly this level whose text contains the fragment. Returning a number
    // rather than a yes or no lets tests demand that an error is logged once and not repeated.
    static int CountContaining(const LogCapture& log, LogLevel level, const std::string& fragment) {
        int n = 0;
        for (const LogEntry& e : log.Entries())
            if (e.level == level && e.text.find(fragment) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> clicks;
    std::vector<float> timeScales;
};

// ---- match start ----

TEST_F(SvScene_MainGameTest, StartingAMatchStopsGameTimeBuildsTheBoardAndShowsTheStartPopup) {
    // Leftovers of an earlier match and a slowed engine.
    match->StageInfo.Score = 999;
    // 3 seconds left and a doubled score rate differ from the fresh values 180 and 1, so a field
    // that is not reset shows up below.
    match->StageInfo.Time = 3;
    match->StageInfo.ScoreRate = 2;
    // Static, so a countdown frozen in one match would carry over into the next unless the match
    // start sets it back to 1.
    SvScene_MainGame::TimerTimeScale = 0;
    engine.SetTimeScale(0.5f);
    // The fade starts opaque so that the fade-in has something to clear. With the node already
    // inactive, the last check would pass without a fade.
    fade->GetNode().SetActive(true);
    fade->SetAlpha(1);
    AddQuizzes(2);

    StartMatch();

    EXPECT_EQ(sound->PrevBgmName(), SvBase::InGameBGMName);
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimerTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0.0f);
    // Guards the next line, because back() on an empty vector is undefined.
    ASSERT_FALSE(timeScales.empty());
    EXPECT_FLOAT_EQ(timeScales.back(), 0.0f) << "the stop is announced";
    EXPECT_FALSE(match->IsGameStart());
    EXPECT_EQ(KScene::Current(), match);
    EXPECT_FALSE(lobby->GetNode().ActiveSelf());

    // The match's state from scratch.
    EXPECT_FLOAT_EQ(match->StageInfo.Time, 180.0f);
    EXPECT_EQ(match->StageInfo.Score, 0);
    EXPECT_FLOAT_EQ(match->StageInfo.ScoreRate, 1.0f);

    // Front layer and start popup shown, every other popup hidden.
    EXPECT_TRUE(Shown(match->Setting.PostMainGame));
    EXPECT_TRUE(Shown(match->Setting.Popup_Start));
    // Pointers to the handles avoid copying them into the list. The result popup is checked
    // through its own component instead.
    for (const Handle<Node>* hidden : {&match->Setting.Popup_RegenerateBlock, &match->Setting.Popup_Help,
                                       &match->Setting.Popup_Pause, &match->Setting.Popup_ComingSoon})
        EXPECT_FALSE(Shown(*hidden));
    EXPECT_FALSE(result->GetNode().ActiveSelf());

    // The board and the quiz pool of the chosen stage; the rule text names the group size.
    EXPECT_EQ(BlockCount(), kBoardSide * kBoardSide);
    EXPECT_EQ(quiz->TempQuizDatas().size(), 2u);
    EXPECT_EQ(
        match->Setting.PopupStart_Text->GetText(),
        "<color=red>동일 색상의 블럭</color>이 <color=blue>2개</color> 이상 붙어있으면\n클릭 시 터집니다.");

    // The screen fades in.
    backend.RunSeconds(1.1f);
    // The node is switched off when the fade ends, so an inactive node stands for a finished fade.
    // The run of 1.1 seconds leaves a little slack.
    EXPECT_FALSE(fade->GetNode().ActiveSelf());
}

TEST_F(SvScene_MainGameTest, TheGradeIsClampedToTheGradesThatPlay) {
    struct Case {
        eGrade chosen;
        eGrade played;
    };
    // Es1 and Es2 are raised to Es3, the lowest grade played here, while Es3, Es5 and Es6 stay as
    // chosen.
    const std::vector<Case> cases = {
        {eGrade::Es1, eGrade::Es3}, {eGrade::Es2, eGrade::Es3}, {eGrade::Es3, eGrade::Es3},
        {eGrade::Es5, eGrade::Es5}, {eGrade::Es6, eGrade::Es6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.chosen));
        // Going back to the lobby gives each pass a fresh match start. The call's result is not
        // read here; the ASSERT on the current scene catches a failed change.
        sceneManager->ChangeScene("SvScene_Lobby");
        ASSERT_EQ(KScene::Current(), lobby);
        // The match start writes the played grade back into this static, so the choice has to be
        // made again in every pass.
        SvNetDataCenter::Grade = c.chosen;
        SvNetDataCenter::MainStage = kMainStage;
        SvNetDataCenter::SubStage = kSubStage;
        StartMatch();
        EXPECT_EQ(SvNetDataCenter::Grade, c.played);
        EXPECT_GT(BlockCount(), 0) << "the board of the clamped grade's level";
    }
}

TEST_F(SvScene_MainGameTest, BeforeTheStartPopupIsConfirmedTimeStandsAndTapsAndButtonsDoNothing) {
    // StartMatch without a confirm keeps the start popup open, which is the state under test. The
    // 3 seconds that follow would take the countdown to 177 if game time ran.
    StartMatch();
    backend.RunSeconds(3);
    EXPECT_FLOAT_EQ(match->StageInfo.Time, 180.0f);
    EXPECT_FLOAT_EQ(match->StageInfo.HintDelay, 0.0f);

    TapBlock(5);
    EXPECT_EQ(BlockCount(), kBoardSide * kBoardSide);
    EXPECT_EQ(match->StageInfo.Score, 0);
    EXPECT_EQ(match->GetCombo(), 0);

    // The click event goes out before the handler decides whether it may open its popup, so the
    // labels arrive even though nothing opens.
    match->OnClick_Help();
    match->OnClick_Pause();
    EXPECT_FALSE(Shown(match->Setting.Popup_Help));
    EXPECT_FALSE(Shown(match->Setting.Popup_Pause));
    EXPECT_FALSE(blur->GetNode().ActiveSelf());
    EXPECT_EQ(clicks, (std::vector<std::string>{"Help", "Pause"})) << "the click sound still plays";

    // Confirmed: the start popup goes and game time runs.
    timeScales.clear();
    match->OnClick_OK();
    EXPECT_TRUE(match->IsGameStart());
    EXPECT_FALSE(Shown(match->Setting.Popup_Start));
    // Comparing the whole vector also proves that confirming announces the new scale exactly once.
    EXPECT_EQ(timeScales, std::vector<float>{1.0f});
    // Ten frames of 0.1 seconds take one second off the countdown: 180 - 1 = 179. The tolerance
    // absorbs float rounding from the repeated subtraction.
    backend.StepFrames(10);
    EXPECT_NEAR(match->StageInfo.Time, 179.0f, 1e-3);
    EXPECT_NEAR(SvScene_MainGame::DeltaTime, 0.1f, 1e-6);
}

// ---- picking ----

TEST_F(SvScene_MainGameTest, ATapOnABlockPopsItsGroupAndATapOnNothingOrAStoneDoesNothing) {
    StartAndConfirm();
    backend.StepFrames(2);

    // Nothing under the pointer.
    TapWorld({-20, 20, 0});
    EXPECT_EQ(match->StageInfo.Score, 0);

    // A stone is never handed to the board to pop: it only shakes (the combo stays).
    SvBlock* stone = level->Blocks()[0];
    SvBlockData data;
    data.BlockType = eBlockType::Stone;
    data.StoneType = eStoneType::Default;
    data.Position = stone->GetTransform().Position();
    data.Index = 0;
    stone->Init(data);
    // Starting from 3 tells three outcomes apart: a reset would give 0, a counted tap 4, and an
    // ignored one leaves 3. The fruit tap further down then continues to 4.
    match->StageInfo.Combo = 3;
    TapBlock(0);
    EXPECT_EQ(level->Blocks()[0], stone);
    EXPECT_EQ(match->GetCombo(), 3);
    EXPECT_EQ(match->StageInfo.Score, 0);

    // One fruit kind: the tapped block's group is every fruit on the board.
    TapBlock(5);
    // The stone takes one cell, and the other fruits score 10 points apiece at a rate of 1. On a
    // board of side 4, for example, that is 15 * 10 = 150.
    EXPECT_EQ(match->StageInfo.Score, (kBoardSide * kBoardSide - 1) * 10);
    EXPECT_EQ(match->GetCombo(), 4);
    EXPECT_FLOAT_EQ(match->StageInfo.HintDelay, 0.1f) << "the tap frame reset it; one frame since";
}

TEST_F(SvScene_MainGameTest, NoTapReachesTheBoardWhileAPopupOrTheTalkFrameIsShown) {
    StartAndConfirm();
    backend.StepFrames(2);
    struct Case {
        const char* what;
        Node* node;
    };
    // The nodes are collected after the match has started, and the start popup is among them
    // although it was already confirmed. It is simply switched on again.
    const std::vector<Case> cases = {
        {"start popup", match->Setting.Popup_Start.Get()},
        {"coming soon popup", match->Setting.Popup_ComingSoon.Get()},
        {"help popup", match->Setting.Popup_Help.Get()},
        {"pause popup", match->Setting.Popup_Pause.Get()},
        {"regenerate popup", match->Setting.Popup_RegenerateBlock.Get()},
        {"talk frame", &talk->Setting.TextFrameImage->GetNode()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Switching the node on directly leaves the time scale at 1, so a blocked tap can be put
        // down to the popup's visibility and not to stopped time.
        c.node->SetActive(true);
        // Asked directly as well, because an unchanged score alone could also come from a tap that
        // missed.
        EXPECT_FALSE(match->canPicking());
        TapBlock(5);
        EXPECT_EQ(match->StageInfo.Score, 0);
        c.node->SetActive(false);
        // Shows that hiding the node is enough to allow picking again, and that the next case
        // starts without a leftover block.
        EXPECT_TRUE(match->canPicking());
    }
}

// ---- combos and quizzes ----

TEST_F(SvScene_MainGameTest, EveryFifthComboOpensAQuizUnlessOneIsShown) {
    // Two quizzes are opened in this test and the second must differ from the first, so the pool
    // needs more than one.
    AddQuizzes(3);
    StartAndConfirm();

    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(match->AddCombo(), i);
    EXPECT_FALSE(quiz->Active());
    // 5, 10 and 15 are the combos that can open a quiz; the counts between them leave the quiz
    // board closed.
    match->AddCombo();
    ASSERT_TRUE(quiz->Active()) << "the 5th";
    const auto first = quiz->QuizData();

    // The 10th comes while the first quiz is still shown: no new quiz.
    for (int i = 6; i <= 10; ++i)
        match->AddCombo();
    EXPECT_EQ(quiz->QuizData(), first);

    AnswerQuiz();
    // The quiz skipped at the 10th combo is dropped, not postponed: with the board free again, 11
    // to 14 still open nothing and the next one waits for 15.
    for (int i = 11; i <= 14; ++i)
        match->AddCombo();
    EXPECT_FALSE(quiz->Active());
    match->AddCombo();
    EXPECT_TRUE(quiz->Active()) << "the 15th";
    EXPECT_NE(quiz->QuizData(), first);
    EXPECT_EQ(match->StageInfo.MaxCombo, 15);
}

TEST_F(SvScene_MainGameTest, FiveSuccessfulTapsOpenAQuizAndARefusedTapResetsTheComboButNotTheMaximum) {
    AddQuizzes(1);
    StartAndConfirm();
    backend.StepFrames(2);
    for (int i = 1; i <= 5; ++i) {
        // With one fruit kind each tap clears the whole board, so cell 5 must be refilled before
        // it can be tapped again. The three frames at the end of the loop allow for that.
        TapBlock(5);
        EXPECT_EQ(match->GetCombo(), i);
        backend.StepFrames(3); // falls and refill
    }
    EXPECT_TRUE(quiz->Active());

    // While the quiz is shown nothing is picked and no hint shows, but the time runs.
    const int score = match->StageInfo.Score;
    const float time = match->StageInfo.Time;
    TapBlock(5);
    EXPECT_EQ(match->StageInfo.Score, score);
    backend.RunSeconds(1);
    // More than one second must be gone because the tap itself also steps frames. From 170, for
    // example, the time has to be below 169.
    EXPECT_LT(match->StageInfo.Time, time - 1.0f);
    // The quiz must be closed first. While it is shown the tap would not reach the board, and the
    // combo would stay at 5 instead of being reset.
    AnswerQuiz();

    // The board reads the minimum at the time of the tap, so raising it in the middle of a match
    // takes effect at once. No group here reaches 100, so the tap is refused.
    levelInfo->MinDestroyCount = 100;
    TapBlock(5);
    EXPECT_EQ(match->GetCombo(), 0);
    EXPECT_EQ(match->StageInfo.MaxCombo, 5);
}

// The fifth combo opens the quiz board over the board: the combo texts still rising go, and the
// fifth has none, so no combo text covers the question (they are drawn above every window).
TEST_F(SvScene_MainGameTest, ComboTextsGiveWayToTheQuizBoard) {
    match->Setting.ComboTemplate = NodeTemplate::FromJson(
        R"({"name": "Combo", "components": [{"type": "Kavro.Text"}]})", "combo template");
    // The combo texts are created as children of this node, so its child count tells how many are
    // still up.
    Node* combos = match->Setting.ComboRoot.Get();
    ASSERT_NE(combos, nullptr);
    AddQuizzes(1);
    StartAndConfirm();
    backend.StepFrames(2);
    // Four taps stay one short of the quiz, so their texts have no reason yet to give way.
    for (int i = 1; i <= 4; ++i) {
        TapBlock(5);
        backend.StepFrames(3);
    }
    // Earlier texts may have finished rising by now, so at least one is asked for and not four.
    EXPECT_GE(combos->ChildCount(), 1u) << "the fourth combo's text is up";
    TapBlock(5);
    ASSERT_TRUE(quiz->Active());
    // One more frame lets the removed text nodes actually leave their parent before they are
    // counted.
    backend.Step();
    EXPECT_EQ(combos->ChildCount(), 0u);
}

// ---- hints and the two clocks ----

TEST_F(SvScene_MainGameTest, TenSecondsOfIdleGameTimeShowAHintAndATapResetsBoth) {
    StartAndConfirm();
    // 95 frames make 9.5 idle seconds, just under the limit of ten. Seven more reach 10.2, so the
    // hint appears and the idle time starts again from about 0.
    backend.StepFrames(95);
    EXPECT_FALSE(level->IsShowHint());
    backend.StepFrames(7);
    EXPECT_TRUE(level->IsShowHint());
    EXPECT_LT(match->StageInfo.HintDelay, 0.5f) << "the idle time starts over";

    TapBlock(5);
    EXPECT_FALSE(level->IsShowHint());
    // The tap's frame puts the delay back to 0 and one frame follows, which gives about 0.1.
    EXPECT_LT(match->StageInfo.HintDelay, 0.2f);

    // Paused, idle time does not count.
    SvScene_MainGame::SetTimeScale(0);
    const float idle = match->StageInfo.HintDelay;
    // Longer than the ten seconds that bring up a hint, so a delay that kept counting would also
    // show on the board.
    backend.RunSeconds(12);
    EXPECT_FLOAT_EQ(match->StageInfo.HintDelay, idle);
    EXPECT_FALSE(level->IsShowHint());
}

TEST_F(SvScene_MainGameTest, AFrozenCountdownStopsOnlyTheTimer) {
    StartAndConfirm();
    backend.StepFrames(10);
    const float time = match->StageInfo.Time;
    const float idle = match->StageInfo.HintDelay;

    // TimeScale stays at 1 here, so whatever depends on DeltaTime carries on while TimerDeltaTime
    // drops to 0.
    SvScene_MainGame::TimerTimeScale = 0;
    backend.StepFrames(20);
    EXPECT_FLOAT_EQ(match->StageInfo.Time, time);
    EXPECT_NEAR(match->StageInfo.HintDelay, idle + 2.0f, 1e-3) << "hints still run";
    EXPECT_NEAR(SvScene_MainGame::DeltaTime, 0.1f, 1e-6) << "so do the abnormal durations";
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimerDeltaTime, 0.0f);

    SvScene_MainGame::TimerTimeScale = 1;
    // The countdown goes on from where it stopped. The 2 frozen seconds are not caught up: ten
    // frames take off just 1 second.
    backend.StepFrames(10);
    EXPECT_NEAR(match->StageInfo.Time, time - 1.0f, 1e-3);
}

// ---- end of match ----

TEST_F(SvScene_MainGameTest, WhenTheTimeRunsOutTheResultOpensAndNothingElseHappens) {
    struct Case {
        const char* what;
        bool duringQuiz;
    };
    for (const Case& c : std::vector<Case>{{"while playing", false}, {"during a quiz", true}}) {
        SCOPED_TRACE(c.what);
        AddQuizzes(1);
        StartAndConfirm();
        backend.StepFrames(2);
        if (c.duringQuiz) {
            // Setting the combo to 4 makes the next AddCombo the fifth, which opens the quiz
            // without any taps.
            match->StageInfo.Combo = 4;
            match->AddCombo();
            ASSERT_TRUE(quiz->Active());
        }
        // Two frames leave 0.25 - 0.2 = 0.05, so the match still runs. The third would reach
        // -0.05; the time is held at 0 and the result opens in that same frame.
        match->StageInfo.Time = 0.25f;
        backend.StepFrames(2);
        EXPECT_FALSE(result->GetNode().ActiveSelf());
        backend.Step();
        EXPECT_TRUE(result->GetNode().ActiveSelf());
        EXPECT_FLOAT_EQ(match->StageInfo.Time, 0.0f);

        // From now on the frame only keeps the time at 0.
        const float idle = match->StageInfo.HintDelay;
        const int score = match->StageInfo.Score;
        TapBlock(5);
        backend.StepFrames(5);
        EXPECT_FLOAT_EQ(match->StageInfo.Time, 0.0f);
        EXPECT_FLOAT_EQ(match->StageInfo.HintDelay, idle);
        EXPECT_EQ(match->StageInfo.Score, score);
        EXPECT_TRUE(result->GetNode().ActiveSelf());
        // The next pass starts a new match from the lobby, so a failed change ends the test here
        // instead of confusing the second case.
        ASSERT_TRUE(sceneManager->ChangeScene("SvScene_Lobby").Result());
    }
}

// ---- buttons ----

TEST_F(SvScene_MainGameTest, HelpPauseAndComingSoonStopAndResumeAsTheirButtonsSay) {
    StartAndConfirm();
    Node* front = match->Setting.PostMainGame.Get();
    Node* pause = match->Setting.Popup_Pause.Get();
    // Read before a button is pressed, as the fixed point against which the blur's place in the
    // layer is checked.
    const int pauseIndex = pause->SiblingIndex();
    clicks.clear();

    // One button press and the state expected after it. The steps share one match and build on
    // each other's result, so moving or removing one changes what the following steps should
    // expect.
    struct Step {
        const char* what;
        std::function<void()> press;
        const char* label; // nullptr: no click
        float timeScale;
        bool help, pause, comingSoon, blur;
    };
    // For OnClick_Continue, index 1 closes help, 2 closes pause and 3 closes coming soon. Indexes
    // 0 and 4 match no popup, so they send the click and leave popups and time as they are.
    const std::vector<Step> steps = {
        {"help", [&] { match->OnClick_Help(); }, "Help", 0, true, false, false, false},
        {"help again: ignored",
         [&] {
             // 0.5 is a marker that is neither the stopped nor the running value. If the ignored
             // press still set the scale to 0 or 1, the check would notice.
             SvScene_MainGame::TimeScale = 0.5f;
             match->OnClick_Help();
         },
         "Help", 0.5f, true, false, false, false},
        {"continue help", [&] { match->OnClick_Continue(1); }, "Continue", 1, false, false, false, false},
        {"continue help again: not shown",
         [&] {
             SvScene_MainGame::TimeScale = 0.5f;
             match->OnClick_Continue(1);
         },
         "Continue", 0.5f, false, false, false, false},
        {"pause", [&] { match->OnClick_Pause(); }, "Pause", 0, false, true, false, true},
        {"an unknown continue index", [&] { match->OnClick_Continue(4); }, "Continue", 0, false, true, false,
         true},
        {"continue index 0", [&] { match->OnClick_Continue(0); }, "Continue", 0, false, true, false, true},
        {"continue pause", [&] { match->OnClick_Continue(2); }, "Continue", 1, false, false, false, false},
        {"open coming soon: no click, no stop", [&] { match->OnClick_OpenComingSoon(); }, nullptr, 1, false,
         false, true, false},
        {"close coming soon", [&] { match->OnClick_CloseComingSoon(); }, nullptr, 1, false, false, false,
         false},
        {"continue coming soon",
         [&] {
             // Opening this popup does not stop time, so the scale is changed by hand to show that
             // index 3 puts it back to 1.
             match->OnClick_OpenComingSoon();
             SvScene_MainGame::TimeScale = 0.5f;
             match->OnClick_Continue(3);
         },
         "Continue", 1, false, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        clicks.clear();
        s.press();
        // The label must be tested before use, since building a std::string from a null pointer is
        // undefined.
        if (s.label)
            EXPECT_EQ(clicks, std::vector<std::string>{s.label});
        else
            EXPECT_TRUE(clicks.empty());
        EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, s.timeScale);
        EXPECT_EQ(Shown(match->Setting.Popup_Help), s.help);
        EXPECT_EQ(Shown(match->Setting.Popup_Pause), s.pause);
        EXPECT_EQ(Shown(match->Setting.Popup_ComingSoon), s.comingSoon);
        EXPECT_EQ(blur->GetNode().ActiveSelf(), s.blur);
        if (s.blur) {
            // Just behind the pause popup, in the front layer.
            EXPECT_EQ(blur->GetNode().Parent(), front);
            EXPECT_EQ(blur->GetNode().SiblingIndex(), pauseIndex - 1);
            EXPECT_FLOAT_EQ(blur->GetFloat("_Radius"), 5.0f);
        }
    }
}

// Pausing sets the match's TimeScale to 0 and leaves the engine's scale alone. Tweens and
// scheduled calls follow engine time, so they finish during a pause.
TEST_F(SvScene_MainGameTest, PausedGameTimeStopsTheMatchWhileTweensAndTheSchedulerGoOn) {
    StartAndConfirm();
    match->OnClick_Pause();
    const float time = match->StageInfo.Time;
    int fired = 0;
    // Due after 0.5 seconds, well within the 1.1 second run. The callback refers to a local, which
    // is fine because it has fired before the test returns.
    KScheduler::Instance()->Schedule(0.5f, [&] { ++fired; });
    fade->GetNode().SetActive(true);
    fade->SetAlpha(1);
    root->FadeIn();
    backend.RunSeconds(1.1f);
    EXPECT_FLOAT_EQ(match->StageInfo.Time, time);
    EXPECT_FLOAT_EQ(SvScene_MainGame::DeltaTime, 0.0f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(fade->GetNode().ActiveSelf()) << "the fade tween ran to its end";
}

TEST_F(SvScene_MainGameTest, BackHomeFadesOutThenOpensTheLobbysSubStagePopupAndTearsTheMatchDown) {
    for (const char* button : {"BackHome", "Exit"}) {
        SCOPED_TRACE(button);
        StartAndConfirm();
        // An open pause popup gives the teardown something to hide, and stopped game time shows
        // that the way home does not depend on it.
        match->OnClick_Pause();
        // The halved engine speed slows the fade and lets the last check see that leaving the
        // match restores the scale to 1.
        engine.SetTimeScale(0.5f);
        clicks.clear();
        if (std::string(button) == "BackHome")
            match->OnClick_BackHome();
        else
            match->OnClick_Exit();
        // Exit reports the same label as the home button, so listeners cannot tell the two apart.
        EXPECT_EQ(clicks, std::vector<std::string>{"BackHome"});

        backend.RunSeconds(1.0f); // engine time runs at half speed now
        // One second at half speed advances the fade by 0.5 seconds, which is not enough to finish
        // it. The scene changes after the fade-out, not at the click.
        EXPECT_EQ(KScene::Current(), match) << "still fading out";
        ASSERT_TRUE(backend.RunUntil([&] { return KScene::Current() == lobby; }, 20));
        EXPECT_TRUE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::SubStageSelect));
        EXPECT_FALSE(lobby->Setting.IsShown(SvScene_Lobby::ePopupType::Lobby));

        // The match is gone: board, front layer and popups, and the engine's time runs normally.
        EXPECT_FALSE(match->GetNode().ActiveSelf());
        EXPECT_TRUE(level->Blocks().empty());
        // The block list is empty at once, but the nodes leave their roots at the end of a frame,
        // so the child counts need one more step.
        backend.Step();
        EXPECT_EQ(level->Setting.BlockMainRoot->ChildCount(), 0u);
        EXPECT_EQ(level->Setting.BlockBGRoot->ChildCount(), 0u);
        EXPECT_FALSE(Shown(match->Setting.PostMainGame));
        EXPECT_FALSE(Shown(match->Setting.Popup_Pause));
        EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1.0f);
    }
}

TEST_F(SvScene_MainGameTest, LeavingForALobbyThatCannotOpenLogsItAndClearsTheScreenAgain) {
    // The match's home button and the result popup's exit share one way out and one failure policy.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::function<void()> leave;
        std::string expectedError;
    };
    // Order matters: the last case removes the lobby from the scene manager and nothing puts it
    // back, whereas the missing manager of the first two is restored after each pass.
    const std::vector<Case> cases = {
        {"home button, no scene manager", [&] { root->Manager.SceneManager = {}; },
         [&] { match->OnClick_BackHome(); },
         "SvScene_MainGame::OnClick_BackHome - there is no scene manager"},
        {"result exit, no scene manager", [&] { root->Manager.SceneManager = {}; },
         [&] { result->OnClick_Exit(); }, "SvPopup_Result::OnClick_Exit - there is no scene manager"},
        {"home button, no lobby scene", [&] { sceneManager->RemoveScene(lobby); },
         [&] { match->OnClick_BackHome(); }, "NULL scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        backend.Step(); // a removed scene is gone at the end of the frame
        KScene* before = KScene::Current();
        // Created after the break and anew in each pass, so the count covers nothing but the
        // errors logged while leaving.
        LogCapture log;
        c.leave();
        backend.RunSeconds(0.5f);
        EXPECT_TRUE(fade->GetNode().ActiveSelf()) << "fading out";
        // Enough for the rest of the fade-out, the failed scene change and the fade back in.
        backend.RunSeconds(2.5f);
        EXPECT_EQ(CountContaining(log, LogLevel::Error, c.expectedError), 1);
        EXPECT_FALSE(fade->GetNode().ActiveSelf()) << "the screen is clear again";
        EXPECT_EQ(KScene::Current(), before);
        // Gives the root its manager again. For the last case this is the handle it already had.
        root->Manager.SceneManager = Handle<KSceneManager>(sceneManager);
    }
}

// ---- without a board or quiz board ----

TEST_F(SvScene_MainGameTest, AMatchWithoutBoardOrQuizBoardLogsItOnceAndRuns) {
    // The capture has to exist before the component is added, because both errors are logged while
    // it comes up.
    LogCapture log;
    Node* node = engine.CreateNode("BareMatch");
    auto* bare = node->AddComponent<SvScene_MainGame>();
    EXPECT_EQ(CountContaining(log, LogLevel::Error, "there is no board;"), 1);
    EXPECT_EQ(CountContaining(log, LogLevel::Error, "there is no quiz board"), 1);
    bare->OnClick_OK();
    // The fifth combo would normally open a quiz. Here it must just count on, without a quiz board
    // to call.
    for (int i = 0; i < 5; ++i)
        bare->AddCombo();
    Input::Of(engine)->Push(Pointer(InputEvent::Type::PointerDown, {960, 540}));
    // 120 frames are 12 seconds: 180 - 12 = 168. That passes the ten idle seconds for a hint too,
    // so the press, the hint and the countdown all run without a board.
    backend.StepFrames(120);
    EXPECT_NEAR(bare->StageInfo.Time, 168.0f, 1e-2);
    EXPECT_EQ(CountContaining(log, LogLevel::Error, "there is no board;"), 1);
    EXPECT_EQ(bare->GetCombo(), 5);
}

// ---- registration ----

TEST_F(SvScene_MainGameTest, TheSceneFieldsAndButtonsAreRegisteredForTheSceneFiles) {
    const TypeInfo* setting = TypeRegistry::Find<SvScene_MainGame::NSetting>();
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->FullName(), "Kavro.Sorvane.SvScene_MainGame.NSetting");
    std::vector<std::string> names;
    // The names are compared in order, so renaming, adding or moving a field makes this fail.
    // Scene data refers to the fields by these names, so it has to change along with them.
    for (const FieldInfo& f : setting->OwnFields())
        names.push_back(f.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"PostMainGame", "ComboRoot", "ComboTemplate", "Popup_RegenerateBlock",
                                        "Popup_Result", "Popup_Help", "Popup_Pause", "Popup_Start",
                                        "PopupStart_Text", "Popup_ComingSoon"}));
    const TypeInfo* scene = TypeRegistry::Find<SvScene_MainGame>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->FullName(), "Kavro.Sorvane.SvScene_MainGame");

    // Bound by name as the scene's buttons bind them, with the continue index as argument.
    StartAndConfirm();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_TRUE((MethodBinding{Handle<Component>(match), "OnClick_Pause", {}}.Invoke()));
    EXPECT_TRUE(Shown(match->Setting.Popup_Pause));
    EXPECT_TRUE((MethodBinding{Handle<Component>(match), "OnClick_Continue", {2}}.Invoke()));
    EXPECT_FALSE(Shown(match->Setting.Popup_Pause));
    // These methods are looked up but not called, so the check covers their registration and not
    // their effect.
    for (const char* method : {"OnClick_OK", "OnClick_Help", "OnClick_Exit", "OnClick_BackHome",
                               "OnClick_OpenComingSoon", "OnClick_CloseComingSoon"})
        EXPECT_FALSE(scene->FindMethods(method).empty()) << method;
}

} // namespace
} // namespace Kavro::Sorvane::Tests
