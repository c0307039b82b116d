// The score display of a match: the number counting up to the new score along an out-circular
// curve, the score gauge with a trailing bar behind it, and three stars that light at the
// level's thresholds. It updates 30 times a second on the scheduler; the count-up and the bar
// advance with the match time scale, so they stand still while the match is paused.
#pragma once

#include <array>
#include <memory>

#include "app/SvBaseObject.h"
#include "framework/core/KScheduledEvent.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Color.h"

namespace Kavro {
class Image;
class Text;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvNetData_LevelInfo;
class SvScene_MainGame;

class SvScoreGroup : public SvBaseObject {
public:
    static constexpr int StarCount = 3;
    static constexpr float UpdateInterval = 1.0f / 30.0f;

    Handle<Text> ScoreText;
    Handle<Image> GaugeMain;
    // A bar behind the main gauge that catches up with it after each pop.
    Handle<Image> GaugeTracking;
    std::array<Handle<Image>, StarCount> StarImages{};

    static Color s_starDefaultColor;
    static Color s_starTargetColor;

    // Handler of "OnUpdateScore": restarts the count-up and the trailing bar.
    void OnUpdateScore();

    int GoalScore() const { return _goalScore; }
    float LerpDelay() const { return _lerpDelay; }
    int StarIdx() const { return _starIdx; }
    bool IsTracking() const { return _isTracking; }
    const std::shared_ptr<KScheduledEvent>& ScoreSE() const { return _scoreSE; }

    static void Reflect(TypeBuilder<SvScoreGroup>& type);

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // One step of the display, every UpdateInterval seconds of engine time.
    void updateScore();
    void updateStars();
    void updateTracking();

    std::shared_ptr<KScheduledEvent> _scoreSE;
    int _goalScore = 0;
    float _lerpDelay = 0;
    int _starIdx = 0;
    bool _isTracking = false;
    float _trackingItv = 0;
    float _trackingDelay = 0;

    // The match and the level read at the first start.
    Handle<SvScene_MainGame> mainGame_;
    std::shared_ptr<SvNetData_LevelInfo> _levelInfo;
    bool warnedNoMatch_ = false;
};

} // namespace Kavro::Sorvane
