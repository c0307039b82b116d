/*
 * Holds what one cell's block is and shows it. Init turns a description into kinds, sprite,
 * position and order, both for a new node and for one that is reused; ChangeToBomb alters the
 * kinds of a living block, and DestroyBlock hides the node and has it destroyed later. The block
 * does not know the board: whoever moves or pops it must keep its index and the board's cell list
 * in step. IsSameBlockType is the pairing rule that the board's group search is built on.
 */
#include "match/board/SvBlock.h"

#include <array>
#include <memory>
#include <utility>

#include "framework/core/KScheduler.h"
#include "match/effects/SvEffectManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

namespace Kavro::Sorvane {

KAVRO_REGISTER_TYPE(eBlockType, "Kavro.Sorvane.eBlockType")
    .EnumMember("None", eBlockType::None)
    .EnumMember("Fruit", eBlockType::Fruit)
    .EnumMember("Stone", eBlockType::Stone)
    .EnumMember("Bomb", eBlockType::Bomb)
    .EnumMember("Max", eBlockType::Max);
KAVRO_REGISTER_TYPE(eFruitType, "Kavro.Sorvane.eFruitType")
    .EnumMember("None", eFruitType::None)
    .EnumMember("Blue", eFruitType::Blue)
    .EnumMember("Green", eFruitType::Green)
    .EnumMember("Orange", eFruitType::Orange)
    .EnumMember("Purple", eFruitType::Purple)
    .EnumMember("Red", eFruitType::Red)
    .EnumMember("Yellow", eFruitType::Yellow)
    .EnumMember("Max", eFruitType::Max);
KAVRO_REGISTER_TYPE(eBombType, "Kavro.Sorvane.eBombType")
    .EnumMember("None", eBombType::None)
    .EnumMember("Shape", eBombType::Shape)
    .EnumMember("Horizontal", eBombType::Horizontal)
    .EnumMember("Vertical", eBombType::Vertical)
    .EnumMember("Max", eBombType::Max);
KAVRO_REGISTER_TYPE(eStoneType, "Kavro.Sorvane.eStoneType")
    .EnumMember("None", eStoneType::None)
    .EnumMember("Default", eStoneType::Default)
    .EnumMember("Max", eStoneType::Max);

KAVRO_REGISTER_TYPE(SvBlock::NSetting, "Kavro.Sorvane.SvBlock.NSetting")
    .Field("AnimController", &SvBlock::NSetting::AnimController);
KAVRO_REGISTER_TYPE(SvBlock, "Kavro.Sorvane.SvBlock");

void SvBlock::Reflect(TypeBuilder<SvBlock>& type) {
    type.Base<SvBaseObject>()
        .Field("Setting", &SvBlock::Setting)
        .Field("_blockType", &SvBlock::_blockType)
        .Field("_fruitShape", &SvBlock::_fruitShape)
        .Field("_bombType", &SvBlock::_bombType)
        .Field("_stoneType", &SvBlock::_stoneType)
        .Field("_score", &SvBlock::_score)
        .Field("SpriteDisplay", &SvBlock::SpriteDisplay)
        .Property("Index", &SvBlock::Index, &SvBlock::SetIndex)
        .Method("DestroyBlock", &SvBlock::DestroyBlock);
}

namespace {

constexpr float kDestroyDelay = 0.5f;

// Bounds-checked lookup by enum value: None (-1) and Max fall outside the array and give no sprite
// instead of a bad read.
template <std::size_t N>
std::shared_ptr<const Sprite> SpriteAt(const std::array<std::shared_ptr<const Sprite>, N>& sprites,
                                       int kind) {
    return kind >= 0 && kind < static_cast<int>(N) ? sprites[static_cast<std::size_t>(kind)] : nullptr;
}

} // namespace

void SvBlock::OnCreate() {
    findParts();
}

// Fills unset references and leaves set ones alone, so it can be called again at no harm. Init,
// setSprite and SetTrigger call it too and so do not depend on OnCreate having run first.
void SvBlock::findParts() {
    // Templates may leave the references unset: the parts on the block's own node are meant.
    if (!SpriteDisplay) SpriteDisplay = Handle<SpriteRenderer>(GetNode().GetComponent<SpriteRenderer>());
    if (!Setting.AnimController)
        Setting.AnimController = Handle<Animator>(GetNode().GetComponent<Animator>());
}

// A null sprite is assigned as well, so a kind without a picture clears the one shown before.
void SvBlock::setSprite(std::shared_ptr<const Sprite> sprite) {
    findParts();
    if (SpriteRenderer* display = SpriteDisplay.Get()) display->sprite = std::move(sprite);
}

void SvBlock::Init(const SvBlockData& blockData) {
    // Cleared first because the board re-initialises blocks in place: a former bomb that becomes a
    // stone must not keep its bomb kind or its hidden fruit, which FindBombBlocks would still
    // match.
    _fruitShape = eFruitType::None;
    _bombType = eBombType::None;
    _stoneType = eStoneType::None;
    _blockType = blockData.BlockType;

    SvRoot::NResourceSetting* resources = Resources();
    switch (_blockType) {
    case eBlockType::Bomb:
        _bombType = blockData.BombType;
        setSprite(resources ? SpriteAt(resources->BombSpirtes, static_cast<int>(_bombType)) : nullptr);
        break;
    case eBlockType::Stone:
        _stoneType = blockData.StoneType;
        setSprite(resources ? SpriteAt(resources->StoneSprites, static_cast<int>(_stoneType)) : nullptr);
        break;
    case eBlockType::Fruit:
        _fruitShape = blockData.FruitType;
        setSprite(resources ? SpriteAt(resources->FruitSprites, static_cast<int>(_fruitShape)) : nullptr);
        break;
    default:
        break;
    }

    // Sets the position once and stops no tween; a fall still running on this node would pull it
    // away again, so the board ends that fall before it calls Init.
    GetTransform().SetPosition(blockData.Position);
    findParts();
    if (SpriteRenderer* display = SpriteDisplay.Get()) display->sortingOrder = blockData.SortingOrder;
    index_ = blockData.Index;
    _score = blockData.Score;
}

// Index, position, score and sorting order stay as they are, so the bomb keeps its cell. The
// hidden fruit goes into _fruitShape, where a Shape bomb's search compares it with the other
// blocks; IsFruitBlock is false from here on because it tests the block kind.
void SvBlock::ChangeToBomb(eBombType bombType, eFruitType hiddenFruit) {
    _blockType = eBlockType::Bomb;
    _bombType = bombType;
    _stoneType = eStoneType::None;
    _fruitShape = hiddenFruit;
    SvRoot::NResourceSetting* resources = Resources();
    setSprite(resources ? SpriteAt(resources->BombSpirtes, static_cast<int>(bombType)) : nullptr);
    SetTrigger("Bomb");
}

// Does not touch the board's list. SvLevel::DestroyBlock empties the cell before calling this, so
// that gravity sees a hole while the hidden node still exists.
bool SvBlock::DestroyBlock() {
    if (IsFruitBlock()) {
        const int fruit = static_cast<int>(_fruitShape);
        SvEffectManager* effects = SvEffectManager::Instance();
        // The range test keeps a fruit block of kind None (-1) from indexing the effect arrays;
        // such a block goes without an effect.
        if (effects && fruit >= 0 && fruit < SvEffectManager::FruitKindCount) {
            const auto kind = static_cast<std::size_t>(fruit);
            if (SvEffectBase* effect = effects->Add(effects->Templates.DestroyBlocks[kind],
                                                    effects->ObjectRoot.DestroyRoots[kind].Get()))
                effect->GetTransform().SetPosition(GetTransform().Position());
        }
    }

    Node& node = GetNode();
    node.SetActive(false);
    // Hidden now, gone a little later: the pop may still be reacting to this frame's tap.
    Handle<Node> target(&node);
    // The node is held by handle because clearing the board may destroy it within the half second;
    // the callback then does nothing.
    KScheduler::Instance()->Schedule(kDestroyDelay, [target] {
        if (Node* n = target.Get()) n->GetEngine().Destroy(n);
    });
    return true;
}

// Bombs and blocks of kind None reach the default case and match nothing, not even themselves, so
// a group search that starts from one finds no members.
bool SvBlock::IsSameBlockType(const SvBlock* src, const SvBlock* dst) {
    if (!src || !dst) return false;
    if (src->_blockType != dst->_blockType) return false;
    switch (src->_blockType) {
    case eBlockType::Stone:
        return src->_stoneType == dst->_stoneType;
    case eBlockType::Fruit:
        return src->_fruitShape == dst->_fruitShape;
    default:
        return false;
    }
}

void SvBlock::SetTrigger(const char* trigger) {
    findParts();
    if (Animator* anim = Setting.AnimController.Get()) anim->SetTrigger(trigger);
}

} // namespace Kavro::Sorvane
