// Easing curves of the tween runner: each maps a tween's progress 0..1 to the eased fraction
// of the way from its start value to its end value (back and elastic curves overshoot).
#pragma once

namespace Kavro {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased fraction at progress `t`; `t` is clamped to 0..1 and the ends map exactly to 0 and 1.
float EaseValue(Ease ease, float t);

} // namespace Kavro
