/*
 * Each Lerp blends from the stored start value rather than its last result, so SetTarget must zero
 * the time.
 */
#include "framework/util/LerpHelper.h"

#include <algorithm>

namespace Kavro {

void LerpHelper::SetTarget(float startValue, float target) {
    _prevValue = startValue;
    _target = target;
    _time = 0.0f;
}

float LerpHelper::Lerp(float dt) {
    _time = std::clamp(_time + dt, 0.0f, 1.0f);
    _value = _prevValue + (_target - _prevValue) * _time;
    return _value;
}

} // namespace Kavro
