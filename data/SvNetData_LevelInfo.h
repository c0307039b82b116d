// The board rules of a stage: board size and placement, fruit kinds, group size, stones,
// scoring and the star and gauge thresholds.
#pragma once

#include <array>
#include <cstdint>

#include "data/SvNetData.h"
#include "platform/math/Vector.h"

namespace Kavro::Sorvane {

class SvNetData_LevelInfo : public SvNetData {
public:
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // World-space shift added to every cell after the board is centred.
    Vector2 Offset;
    // How many of the six fruit kinds a board uses.
    std::int32_t UseFruitCount = 0;
    // Smallest group that pops when tapped.
    std::int32_t MinDestroyCount = 0;
    // Stones laid when a board is built; 0 also keeps stones out of refills.
    std::int32_t StoneCount = 0;
    // Chance in percent that a refilled cell becomes a stone.
    std::int32_t StoneSpawnRate = 0;
    std::int32_t DestroyScore = 0;
    // Scores at which the first, second and third star light.
    std::array<std::int32_t, 3> StarGoalScores{};
    // Score at which the score gauge is full.
    std::int32_t MaxGaugeScore = 0;

    std::shared_ptr<KNetData> Clone() const override;
};

} // namespace Kavro::Sorvane
