// The board of a match: lays out the grid of the current level, fills it with fruit and stones
// so that a move exists, pops the tapped group and scores it, lets blocks fall and refills from
// above, shows hints after idle time, makes bombs on request and rebuilds a board without moves.
// Cell index = column + row x Width; row 0 is the top row.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/SvBaseObject.h"
#include "match/board/SvBlock.h"
#include "match/board/SvBlockData.h"
#include "match/board/SvBlockEnums.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Vector.h"

namespace Kavro {
class NodeTemplate;
class Tween;
} // namespace Kavro

namespace Kavro::Sorvane {

class SvNetData_LevelInfo;
class SvScene_MainGame;

class SvLevel : public SvBaseObject {
public:
    struct NSetting {
        // Parent of the background cells.
        Handle<Node> BlockBGRoot;
        // Parent of the blocks.
        Handle<Node> BlockMainRoot;
        // A background cell: a node with a sprite.
        std::shared_ptr<NodeTemplate> BlockBGTemplate;
        // A block: a node with an SvBlock, a sprite and a collider.
        std::shared_ptr<NodeTemplate> BlockMainTemplate;
    };

    NSetting Setting;
    // Gap between cells in world units.
    Vector2 Spacing;
    // The play area the board may fill, in world units (between the score and the button
    // panels). A small board is drawn larger, a large one smaller, so that cells are as big as
    // the screen allows; with an empty area the board keeps the templates' own size.
    Vector2 FitAreaMin;
    Vector2 FitAreaMax;
    // The most a board is enlarged (0: no limit).
    float MaxBoardScale = 0;

    // The scale that fits a board with these half extents (outer cell edges, at the templates'
    // own size) around `offset` inside [areaMin, areaMax], at most `maxScale` (0: no limit);
    // 1 when the area is empty or does not hold the offset.
    static float FitScale(Vector2 halfExtent, Vector2 offset, Vector2 areaMin, Vector2 areaMax,
                          float maxScale);
    // The scale the current board was laid out at.
    float BoardScale() const { return boardScale_; }

    // The smallest group that pops: the level's MinDestroyCount.
    int MinDestroyBlockCount() const;

    // Builds the board of the current level: the grid, then its blocks.
    void Init();
    // Destroys every background cell and block node, last child first.
    void DestroyAll();

    void createBackgroundBlocks();
    void createBlocks();
    SvBlock* createBlock(const SvBlockData& blockData);
    // Rebuilds at once with `delay` <= 0; otherwise shows the regenerate popup and stops game
    // time for `delay` seconds of engine time first.
    void RegenerateBlocks(float delay);
    void regenerateBlocks();

    // A tap on `block`: pops its group (or what the bomb clears), or refuses a group that is too
    // small.
    void DestroyBlock(SvBlock* block);
    // A tap on a stone, which never pops: the stone shakes ("Wrong") and knocks softly, so the
    // pupil sees why nothing happened. The combo is left as it is.
    void RefuseStoneTap(SvBlock* stone);
    static constexpr const char* StoneTapSound = "StoneBlock";
    static constexpr float StoneTapVolume = 0.5f;
    void applyGravity();

    void FindNeighborBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const;
    // What a tapped bomb clears: a Shape bomb every block of its hidden fruit kind, other bombs
    // hiding it included; a Horizontal bomb its row and a Vertical bomb its column, without
    // stones and without setting off the areas of other bombs in the line.
    void FindBombBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const;
    void FindShapeBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const;
    void FindHorizontalBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const;
    void FindVerticaBlocks(SvBlock* block, std::vector<SvBlock*>& findBlocks) const;
    // A group of at least MinDestroyCount fruit exists.
    bool IsValidBlocks() const;

    void ShowHintBlock();
    void ResetHintBlock();
    bool IsShowHint() const { return _showHint; }

    void ChangeBlockTypeToBomb(SvBlock* block, eBombType bombType);
    // A block from a random cell (up to 101 draws), or none.
    SvBlock* FindRandomBlock() const;

    void showComboText(Vector2 pos);

    // The grid: entry i is the block in cell i, or none.
    std::vector<SvBlock*> Blocks() const;
    const std::vector<Handle<Node>>& BackgroundBlocks() const { return _bgBlocks; }
    const std::vector<eFruitType>& FruitTypes() const { return _fruitTypes; }
    const std::shared_ptr<SvNetData_LevelInfo>& LevelInfo() const { return _levelInfo; }
    Vector2 BlockInterval() const { return _blockItv; }
    std::vector<SvBlock*> HintBlocks() const;

    static void Reflect(TypeBuilder<SvLevel>& type);

private:
    int width() const;
    int height() const;
    int cellCount() const;
    SvBlock* blockAt(int index) const;
    // World position of a cell's background node.
    Vector3 cellPosition(int index) const;
    // Both per-cell lists hold one entry per cell of the level.
    bool gridReady() const;
    eFruitType randomFruitType() const;
    // StoneCount stones, then fruit for the remaining cells.
    std::vector<eBlockType> makeKindList() const;
    void pickFruitTypes();
    // The block for cell `index`, taking its kind from the front of `kinds`.
    SvBlockData makeBlockData(int index, std::vector<eBlockType>& kinds) const;
    // One pass of a regeneration: new kinds for every cell, blocks kept where they are.
    void rebuildInPlace();
    void moveToCell(SvBlock* block, float y);
    void killMove(SvBlock* block);

    bool _showHint = false;
    std::vector<Handle<SvBlock>> _blocks;
    std::vector<Handle<Node>> _bgBlocks;
    std::vector<Handle<SvBlock>> _hintBlocks;
    Vector2 _backBlockSize;
    float boardScale_ = 1;
    Vector2 _mainBlockSize;
    Vector2 _blockItv;
    std::shared_ptr<SvNetData_LevelInfo> _levelInfo;
    std::vector<eFruitType> _fruitTypes;
    // Bumped when a board is built or torn down; timed steps of an older board do nothing.
    int generation_ = 0;
    // The running fall of each block, by instance id.
    std::unordered_map<std::uint64_t, std::weak_ptr<Tween>> moveTweens_;
};

} // namespace Kavro::Sorvane
