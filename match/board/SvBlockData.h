// What a block is to become: the description handed to SvBlock::Init when a block is created
// or re-initialised in place.
#pragma once

#include "match/board/SvBlockEnums.h"
#include "platform/math/Vector.h"

namespace Kavro::Sorvane {

struct SvBlockData {
    eBlockType BlockType = eBlockType::None;
    eFruitType FruitType = eFruitType::None;
    eBombType BombType = eBombType::None;
    eStoneType StoneType = eStoneType::None;
    // World position of the block's node.
    Vector3 Position;
    // Draw order of the block's sprite.
    int SortingOrder = 0;
    // Cell index: column + row x width.
    int Index = -1;
    int Score = 10;
};

} // namespace Kavro::Sorvane
