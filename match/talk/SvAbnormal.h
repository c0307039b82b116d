// A timed bonus a character hands over: a score multiplier, a frozen countdown or a new bomb.
// Its values are set on the character's template. It travels by shared pointer (the argument of
// "OnActiveAbnormal"); the abnormal manager keeps the records it holds alive until they expire.
#pragma once

#include <array>

#include "match/talk/SvTalkEnums.h"

namespace Kavro::Sorvane {

class SvAbnormal {
public:
    eAbnormalType abnormalType = eAbnormalType::None;
    // Seconds of game time left.
    float Duration = 0;
    // How many times this kind was received while active, up to MaxStackCount.
    int CurrentStackCount = 1;
    int MaxStackCount = 1;
    // Param[0]: the score factor, or the bomb kind. The rest are unused.
    std::array<float, 5> Param{};
};

} // namespace Kavro::Sorvane
