// Enumerations of the characters and their states: what a state does, which character comes,
// and where characters stand.
#pragma once

#include <cstdint>

namespace Kavro::Sorvane {

enum class eAbnormalType : std::int32_t { None = 0, Score = 1, Timer = 2, Bomb = 3 };

// Index into the talk manager's character templates.
enum class eCharacter : std::int32_t { C1 = 0, C2 = 1, C3 = 2, Max = 3 };

// Index into the talk manager's stage roots.
enum class eDirection : std::int32_t { Left = 0, Middle = 1, Right = 2, Max = 3 };

} // namespace Kavro::Sorvane
