// The kinds a board cell's block can have. Values are fixed: they index the root's sprite
// arrays and the effect templates, and a fruit kind doubles as the hidden kind of a bomb.
#pragma once

#include <cstdint>

namespace Kavro::Sorvane {

enum class eBlockType : std::int32_t { None = -1, Fruit = 0, Stone = 1, Bomb = 2, Max = 3 };

enum class eFruitType : std::int32_t {
    None = -1,
    Blue = 0,
    Green = 1,
    Orange = 2,
    Purple = 3,
    Red = 4,
    Yellow = 5,
    Max = 6
};

enum class eBombType : std::int32_t { None = -1, Shape = 0, Horizontal = 1, Vertical = 2, Max = 3 };

enum class eStoneType : std::int32_t { None = -1, Default = 0, Max = 1 };

} // namespace Kavro::Sorvane
