// One block of the board, on a node made from the board's block template: its kinds, its sprite
// and its animation triggers ("Wrong", "Bomb", "Falling", "Hint", "Reset").
#pragma once

#include <memory>

#include "app/SvBaseObject.h"
#include "match/board/SvBlockData.h"
#include "match/board/SvBlockEnums.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
class Animator;
class Sprite;
class SpriteRenderer;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvBlock : public SvBaseObject {
public:
    struct NSetting {
        Handle<Animator> AnimController;
    };

    NSetting Setting;
    // Shows the block's sprite; the sprite on the block's node when the template sets none.
    Handle<SpriteRenderer> SpriteDisplay;

    eBlockType BlockType() const { return _blockType; }
    // A fruit's kind; for a bomb, the hidden fruit kind it clears.
    eFruitType FruitType() const { return _fruitShape; }
    eBombType BombType() const { return _bombType; }
    eStoneType StoneType() const { return _stoneType; }
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    int Score() const { return _score; }

    bool IsFruitBlock() const { return _blockType == eBlockType::Fruit; }
    bool IsStoneBlock() const { return _blockType == eBlockType::Stone; }
    bool IsBombBlock() const { return _blockType == eBlockType::Bomb; }

    // Takes the kinds, sprite, position, sorting order, index and score of `blockData`.
    void Init(const SvBlockData& blockData);
    // Turns this block into a bomb of `bombType` hiding `hiddenFruit` (used by the board).
    void ChangeToBomb(eBombType bombType, eFruitType hiddenFruit);
    // Pops the block: a fruit leaves its pop effect; the node is hidden at once and destroyed
    // 0.5 s later. Always true.
    bool DestroyBlock();
    bool IsSameFruitType(eFruitType fruitType) const { return _fruitShape == fruitType; }
    // Two blocks that form a group: both present, same block kind, and the same stone or fruit
    // kind. Bombs never pair.
    static bool IsSameBlockType(const SvBlock* src, const SvBlock* dst);

    // Sets a trigger of the animation controller when there is one.
    void SetTrigger(const char* trigger);

    static void Reflect(TypeBuilder<SvBlock>& type);

protected:
    void OnCreate() override;

private:
    // Fills unset references with the sprite and animation controller on the block's node.
    void findParts();
    void setSprite(std::shared_ptr<const Sprite> sprite);

    eBlockType _blockType = eBlockType::None;
    eFruitType _fruitShape = eFruitType::None;
    eBombType _bombType = eBombType::None;
    eStoneType _stoneType = eStoneType::None;
    int _score = 0;
    int index_ = -1;
};

} // namespace Kavro::Sorvane
