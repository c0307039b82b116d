// The score and timer displays: the number counting up along an out-circular curve in about a
// second of game time, the gauge and its trailing bar, the stars lighting one per update, the
// reset on enable, and the remaining time as minutes and seconds.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvBase.h"
#include "framework/core/KEventHandler.h"
#include "framework/util/KUtilEase.h"
#include "tests/match/MatchTestShell.h"

namespace Kavro::Sorvane::Tests {
namespace {

// Drives the score and timer displays through a running match and checks what they show. SetUp
// makes one backend frame equal one display update, so frame counts in the tests are update
// counts, and 30 of them make the one-second climb of the number. Score plays the board's part: it
// writes the previous and new score into the match's StageInfo, then fires the event, and the
// display climbs between the two over the following steps. The fixed star goals 100, 200 and 1000
// and the gauge top of 400 are what the expected stars and fills are worked out from.
class SvScoreGroupTest : public MatchTestShell {
protected:
    void SetUp() override {
        MatchTestShell::SetUp();
        // One display update per frame.
        backend.SetFrameSeconds(SvScoreGroup::UpdateInterval);
        ASSERT_NE(levelInfo, nullptr);
        levelInfo->StarGoalScores = {100, 200, 1000};
        levelInfo->MaxGaugeScore = 400;
        StartAndConfirm();
        backend.StepFrames(2);
        ASSERT_NE(scoreGroup->ScoreSE(), nullptr);
    }

    // The board's part of a pop: the new score, then "OnUpdateScore".
    void Score(int prev, int score) {
        // Both scores must be stored before the event fires, since the event carries no values of
        // its own.
        match->StageInfo.PrevScore = prev;
        match->StageInfo.Score = score;
        KEventHandler::ExecuteEvent(SvBase::OnUpdateScore);
    }
    std::string Shown() const { return scoreGroup->ScoreText->GetText(); }
    float MainFill() const { return scoreGroup->GaugeMain->FillAmount(); }
    float TrackingFill() const { return scoreGroup->GaugeTracking->FillAmount(); }
    Color StarColor(int i) const { return scoreGroup->StarImages[static_cast<std::size_t>(i)]->GetColor(); }
};

TEST_F(SvScoreGroupTest, TheNumberCountsUpAlongAnOutCircularCurveInOneSecondOfGameTime) {
    Score(100, 400);
    int previous = scoreGroup->GoalScore();
    for (int k = 1; k <= 30; ++k) {
        SCOPED_TRACE(k);
        backend.Step();
        // The out-circular curve rises fast and then flattens: at k = 15 it is sqrt(1 - 0.5 *
        // 0.5), about 0.866, so the number is already near 359 of 400 halfway through. The
        // tolerance of 1 absorbs rounding in the cast to int.
        const float e = KUtil::GetEaseCurveValue(eEaseCurveType::EaseOutCirc, k / 30.0f, 1, 0);
        EXPECT_NEAR(scoreGroup->GoalScore(), static_cast<int>(100 + 300 * e), 1);
        // The text lags the number by one update, so it is compared with the value saved on the
        // previous pass. That is also why one more step is needed after the loop before "400"
        // shows.
        EXPECT_EQ(Shown(), std::to_string(previous)) << "the text shows the previous update's value";
        EXPECT_FLOAT_EQ(MainFill(), scoreGroup->GoalScore() / 400.0f);
        previous = scoreGroup->GoalScore();
    }
    EXPECT_EQ(scoreGroup->GoalScore(), 400);
    backend.Step();
    EXPECT_EQ(Shown(), "400");
    EXPECT_FLOAT_EQ(MainFill(), 1.0f);

    // Beyond the gauge's top the fill stays full.
    Score(400, 900);
    // Thirty updates finish the climb and one more lets the text catch up. 900 / 400 would be
    // 2.25, so the fill has to be clamped to 1.
    backend.StepFrames(31);
    EXPECT_EQ(scoreGroup->GoalScore(), 900);
    EXPECT_FLOAT_EQ(MainFill(), 1.0f);
}

TEST_F(SvScoreGroupTest, WhileTheMatchIsPausedTheNumberAndTheBarStandStill) {
    Score(0, 300);
    backend.StepFrames(5);
    const int goal = scoreGroup->GoalScore();
    const float delay = scoreGroup->LerpDelay();
    // Without this guard a number that had never started would also pass as standing still.
    ASSERT_GT(goal, 0);
    SvScene_MainGame::SetTimeScale(0);
    // Forty frames would be enough to finish both the climb and the bar's wait if the pause did
    // not hold them.
    backend.StepFrames(40);
    EXPECT_EQ(scoreGroup->GoalScore(), goal);
    EXPECT_FLOAT_EQ(scoreGroup->LerpDelay(), delay);
    EXPECT_FLOAT_EQ(TrackingFill(), 0.0f);
    EXPECT_TRUE(scoreGroup->IsTracking());

    SvScene_MainGame::SetTimeScale(1);
    backend.StepFrames(40);
    EXPECT_EQ(scoreGroup->GoalScore(), 300);
}

TEST_F(SvScoreGroupTest, StarsLightOnePerUpdateEvenWhenOneUpdatePassesTwoThresholds) {
    // The effect's key may not exist before a star is lit, and at() throws on a missing key, so
    // count() is asked first.
    const std::size_t effectsBefore =
        effects->ActiveEffects().count("StarGoal") ? effects->ActiveEffects().at("StarGoal").size() : 0u;
    EXPECT_EQ(effectsBefore, 0u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StarColor(i), SvScoreGroup::s_starDefaultColor);

    // The shown number jumps straight past the first two thresholds.
    Score(250, 250);
    backend.Step();
    EXPECT_EQ(scoreGroup->GoalScore(), 250);
    EXPECT_EQ(scoreGroup->StarIdx(), 1);
    backend.Step();
    EXPECT_EQ(scoreGroup->StarIdx(), 2) << "the second star one update later";
    backend.StepFrames(10);
    EXPECT_EQ(scoreGroup->StarIdx(), 2) << "the third threshold is not reached";

    // Each lit star turns white over one second and gets the star effect at its place.
    backend.StepFrames(25);
    EXPECT_EQ(StarColor(0), SvScoreGroup::s_starTargetColor);
    EXPECT_EQ(StarColor(1), SvScoreGroup::s_starTargetColor);
    EXPECT_EQ(StarColor(2), SvScoreGroup::s_starDefaultColor);
    const auto& stars = effects->ActiveEffects().at("StarGoal");
    ASSERT_EQ(stars.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(stars[static_cast<std::size_t>(i)]);
        const Vector3 at = stars[static_cast<std::size_t>(i)]->GetTransform().Position();
        const Vector3 star = scoreGroup->StarImages[static_cast<std::size_t>(i)]->GetTransform().Position();
        EXPECT_FLOAT_EQ(at.x, star.x);
        EXPECT_FLOAT_EQ(at.y, star.y);
    }

    // No fourth star, however high the score.
    Score(250, 5000);
    // The climb to 5000 passes the last goal, 1000, and StarIdx must stop at 3, the number of
    // goals.
    backend.StepFrames(40);
    EXPECT_EQ(scoreGroup->StarIdx(), 3);
}

TEST_F(SvScoreGroupTest, TheTrailingBarWaitsHalfASecondThenCatchesUpWithTheGauge) {
    Score(0, 200);
    // Ten updates are a third of a second, inside the half-second wait. The eight after them reach
    // 0.6 seconds, when the trailing bar has moved but still lies behind the gauge.
    backend.StepFrames(10);
    EXPECT_FLOAT_EQ(TrackingFill(), 0.0f) << "waiting";
    EXPECT_TRUE(scoreGroup->IsTracking());
    backend.StepFrames(8);
    EXPECT_GT(TrackingFill(), 0.0f);
    EXPECT_LT(TrackingFill(), MainFill());
    ASSERT_TRUE(backend.RunUntil([&] { return !scoreGroup->IsTracking(); }, 200));
    EXPECT_FLOAT_EQ(TrackingFill(), MainFill());
    EXPECT_NEAR(MainFill(), 0.5f, 1e-6);
}

TEST_F(SvScoreGroupTest, ADisabledDisplayStandsStillAndStartsFromZeroWhenEnabledAgain) {
    Score(0, 300);
    backend.StepFrames(40);
    ASSERT_EQ(scoreGroup->GoalScore(), 300);
    ASSERT_EQ(scoreGroup->StarIdx(), 2);

    Node& node = scoreGroup->GetNode();
    node.SetActive(false);
    Score(300, 350); // not heard
    backend.StepFrames(40);
    EXPECT_EQ(Shown(), "300");
    EXPECT_EQ(scoreGroup->GoalScore(), 300);

    // The stored score is zeroed before enabling so that it agrees with the zeros expected below.
    // No frame is stepped in between, so the reset has to happen during SetActive itself.
    match->StageInfo.PrevScore = 0;
    match->StageInfo.Score = 0;
    node.SetActive(true);
    EXPECT_EQ(scoreGroup->GoalScore(), 0);
    EXPECT_EQ(scoreGroup->StarIdx(), 0);
    EXPECT_FALSE(scoreGroup->IsTracking());
    EXPECT_FLOAT_EQ(MainFill(), 0.0f);
    EXPECT_FLOAT_EQ(TrackingFill(), 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StarColor(i), SvScoreGroup::s_starDefaultColor);

    // The updates run again, and the event is heard again (once).
    Score(0, 120);
    backend.StepFrames(40);
    EXPECT_EQ(Shown(), "120");
    EXPECT_EQ(scoreGroup->StarIdx(), 1);
}

// ---- the timer ----

TEST_F(SvScoreGroupTest, TheTimerShowsMinutesAndTwoDigitSeconds) {
    // With the time scale at zero the match does not count the time down, so the value written in
    // each case is the one displayed.
    SvScene_MainGame::SetTimeScale(0);
    struct Case {
        float time;
        const char* text;
    };
    // Fractions are cut off, not rounded: 9.5 gives 9 seconds and 0.5 gives 0. Seconds are padded
    // to two digits, minutes are not.
    const std::vector<Case> cases = {
        {180.0f, "3 : 00"}, {130.2f, "2 : 10"}, {65.5f, "1 : 05"}, {60.0f, "1 : 00"},
        {10.0f, "0 : 10"},  {9.5f, "0 : 09"},   {1.0f, "0 : 01"},  {0.5f, "0 : 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        match->StageInfo.Time = c.time;
        backend.Step();
        EXPECT_EQ(timerGroup->TimerText->GetText(), c.text);
        EXPECT_EQ(SvTimerGroup::FormatTime(c.time), c.text);
    }
    // Once the time is up the last text stays.
    match->StageInfo.Time = 0;
    backend.Step();
    EXPECT_EQ(timerGroup->TimerText->GetText(), "0 : 00");
    // The text was already "0 : 00" from the 0.5 case, so it cannot tell whether the timer still
    // writes. A marker text does: it would be overwritten by a further update.
    timerGroup->TimerText->SetText("kept");
    backend.Step();
    EXPECT_EQ(timerGroup->TimerText->GetText(), "kept");
}

} // namespace
} // namespace Kavro::Sorvane::Tests
