/*
 * Plays a match's score as motion: a repeating scheduler event calls updateScore, which eases one
 * number from PrevScore to Score and then drives the gauge, the stars and the trailing bar from
 * it. The score event carries no value; OnUpdateScore just restarts the clocks, so the match must
 * have stored both scores before raising it. OnStart finds the match and the level and creates the
 * repeating event, OnEnable resets the display, and OnDisable and OnDestroy stop the event.
 */
#include "match/SvScoreGroup.h"

#include <algorithm>
#include <string>

#include "app/SvBase.h"
#include "data/SvNetDataCenter.h"
#include "framework/core/KEventHandler.h"
#include "framework/core/KScheduler.h"
#include "framework/util/KLogger.h"
#include "framework/util/KUtilEase.h"
#include "match/SvScene_MainGame.h"
#include "match/effects/SvEffectManager.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(SvScoreGroup, "Kavro.Sorvane.SvScoreGroup");

Color SvScoreGroup::s_starDefaultColor{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
Color SvScoreGroup::s_starTargetColor{1.0f, 1.0f, 1.0f, 1.0f};

namespace {

constexpr float kStarColorSeconds = 1.0f;
// The trailing bar waits this long (game seconds) before it starts to catch up.
constexpr float kTrackingWait = 0.5f;
// Half of UpdateInterval: at TimeScale 1 the bar's curve advances 1/60 per tick of 1/30 s, half as
// fast as the count-up.
constexpr float kTrackingStep = 1.0f / 60.0f;

float Lerp(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return from + (to - from) * t;
}

float OutCirc(float rate) {
    return KUtil::GetEaseCurveValue(eEaseCurveType::EaseOutCirc, rate, 1, 0);
}

} // namespace

void SvScoreGroup::Reflect(TypeBuilder<SvScoreGroup>& type) {
    type.Base<SvBaseObject>()
        .Field("ScoreText", &SvScoreGroup::ScoreText)
        .Field("GaugeMain", &SvScoreGroup::GaugeMain)
        .Field("GaugeTracking", &SvScoreGroup::GaugeTracking)
        .Field("StarImages", &SvScoreGroup::StarImages);
}

void SvScoreGroup::OnStart() {
    mainGame_ = Handle<SvScene_MainGame>(SvScene_MainGame::FromRoot());
    // Every level has the same gauge and star scores, so the level of the first match serves
    // every later one.
    _levelInfo = SvNetDataCenter::GetCurrentLevelInfo();
    if (!_levelInfo)
        KLogger::WriteWarning(
            "SvScoreGroup::OnStart - there is no level; the gauge and the stars stay empty");
    // The repeating event holds a handle instead of `this`, so a tick that comes after the group
    // is gone finds nothing and does nothing.
    Handle<SvScoreGroup> self(this);
    _scoreSE = KScheduler::Instance()->Repeat(UpdateInterval, [self] {
        if (SvScoreGroup* group = self.Get()) group->updateScore();
    });
}

void SvScoreGroup::OnEnable() {
    _goalScore = 0;
    _lerpDelay = 0;
    _isTracking = false;
    _trackingItv = 0;
    _trackingDelay = 0;
    if (Image* main = GaugeMain.Get()) main->SetFillAmount(0);
    if (Image* tracking = GaugeTracking.Get()) tracking->SetFillAmount(0);
    _starIdx = 0;
    for (const Handle<Image>& star : StarImages)
        if (Image* image = star.Get()) image->SetColor(s_starDefaultColor);
    // _scoreSE is empty until OnStart has created it; on a later enable the stopped event is set
    // going again.
    if (_scoreSE) _scoreSE->Repeat();
    KEventHandler::RegisterEvent(SvBase::OnUpdateScore, KAnyHandler(this, &SvScoreGroup::OnUpdateScore));
}

void SvScoreGroup::OnDisable() {
    if (_scoreSE) _scoreSE->Stop();
    KEventHandler::UnregisterEvent(SvBase::OnUpdateScore, KAnyHandler(this, &SvScoreGroup::OnUpdateScore));
}

void SvScoreGroup::OnDestroy() {
    // The scheduler outlives the display: the repeating update leaves it for good.
    if (_scoreSE) _scoreSE->Stop();
    _scoreSE.reset();
}

void SvScoreGroup::OnUpdateScore() {
    _lerpDelay = 0;
    _isTracking = true;
    _trackingItv = 0;
    _trackingDelay = 0;
}

void SvScoreGroup::updateScore() {
    const SvScene_MainGame* match = mainGame_.Get();
    if (!match) {
        if (!warnedNoMatch_)
            KLogger::WriteWarning("SvScoreGroup - there is no match; the score display stands still");
        // The flag is not cleared again, so 30 ticks a second leave a single line in the log.
        warnedNoMatch_ = true;
        return;
    }
    const SvScene_MainGame::NStageInfo& stage = match->StageInfo;

    if (Text* text = ScoreText.Get()) text->SetText(std::to_string(_goalScore));
    // Position on the count-up curve: 1/30 more per tick at TimeScale 1, so the curve's end at 1
    // is reached after about 30 ticks. With PrevScore 100, Score 130 and an eased value of 0.25,
    // the next line gives 107.5, cut to 107.
    _lerpDelay += SvScene_MainGame::TimeScale * UpdateInterval;
    _goalScore = static_cast<int>(
        Lerp(static_cast<float>(stage.PrevScore), static_cast<float>(stage.Score), OutCirc(_lerpDelay)));
    if (Image* main = GaugeMain.Get(); main && _levelInfo && _levelInfo->MaxGaugeScore > 0)
        main->SetFillAmount(std::min(static_cast<float>(_goalScore) / _levelInfo->MaxGaugeScore, 1.0f));

    updateStars();
    updateTracking();
}

void SvScoreGroup::updateStars() {
    // One star at most lights per tick; a jump over two thresholds lights them on successive
    // ticks. The index test stands before the array read because _starIdx is 3 once the last star
    // is lit.
    if (!_levelInfo || _starIdx > StarCount - 1 || _goalScore < _levelInfo->StarGoalScores[_starIdx]) return;
    if (Image* star = StarImages[_starIdx].Get()) {
        Tweens::ChangeColor(star, s_starTargetColor, kStarColorSeconds);
        if (SvEffectManager* effects = SvEffectManager::Instance()) {
            if (SvEffectBase* effect = effects->Add(effects->Templates.StarGoal, nullptr))
                effect->GetTransform().SetPosition(star->GetTransform().Position());
        }
    }
    ++_starIdx;
}

void SvScoreGroup::updateTracking() {
    if (!_isTracking) return;
    // OnUpdateScore sets this wait back to 0, so pops less than half a second apart keep the bar
    // waiting.
    if (_trackingItv <= kTrackingWait) {
        _trackingItv += SvScene_MainGame::TimeScale * UpdateInterval;
        return;
    }
    Image* main = GaugeMain.Get();
    Image* tracking = GaugeTracking.Get();
    if (!main || !tracking) return;
    _trackingDelay += SvScene_MainGame::TimeScale * kTrackingStep;
    // The start point is the bar's own current fill, not the fill it had when the wait ended, so
    // each tick takes a growing share of the gap that is left.
    tracking->SetFillAmount(Lerp(tracking->FillAmount(), main->FillAmount(), OutCirc(_trackingDelay)));
    if (main->FillAmount() <= tracking->FillAmount()) {
        _isTracking = false;
        _trackingItv = 0;
        _trackingDelay = 0;
        tracking->SetFillAmount(main->FillAmount());
    }
}

} // namespace Kavro::Sorvane
