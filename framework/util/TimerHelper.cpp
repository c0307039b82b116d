#include "framework/util/TimerHelper.h"

#include <cmath>

namespace Kavro {

bool TimerHelper::Update(float dt) {
    _time += dt;
    if (_time > _interval) {
        // A zero interval has no remainder to carry (the floating remainder would be NaN and stop
        // the timer for good); it fires on every update that moves time forward.
        _time = _interval != 0.0f ? std::fmod(_time, _interval) : 0.0f;
        return true;
    }
    return false;
}

} // namespace Kavro
