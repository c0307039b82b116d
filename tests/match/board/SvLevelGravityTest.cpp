// Falling and refilling after a pop: where blocks land and start, their indexes and draw
// order, stones falling and being refilled at the level's rate, and a board torn down while
// its fall is still pending.
#include <set>
#include <string>
#include <vector>

#include "tests/match/board/BoardFixture.h"

namespace Kavro::Sorvane::Tests {
namespace {

using SvLevelGravityTest = BoardFixture;

TEST_F(SvLevelGravityTest, BlocksFallToTheLowestFreeCellAndNewOnesStartStackedAboveTheTop) {
    level->Init();
    // Column 1: G, a stone, then the pair R R that is tapped.
    Paint({
        "RGBY",
        "G#YR",
        "BROG",
        "YRGB",
    });
    SvBlock* green = At(Cell(1, 0));
    SvBlock* stone = At(Cell(1, 1));
    level->DestroyBlock(At(Cell(1, 3)));
    level->applyGravity();

    EXPECT_EQ(At(Cell(1, 3)), stone) << "stones fall like fruit";
    EXPECT_EQ(At(Cell(1, 2)), green);
    EXPECT_EQ(stone->Index(), Cell(1, 3));
    EXPECT_EQ(green->Index(), Cell(1, 2));
    ExpectIndexesMatchCells();

    const float pitch = level->BlockInterval().y;
    const float top = CellPosition(0).y;
    struct Expected {
        int row;
        float startY;
    };
    // Two cells emptied in the column: the new block for row 0 starts 2.5 pitches above the
    // top row, the one for row 1 1.5 pitches above it.
    for (const Expected& e : {Expected{0, top + 2.5f * pitch}, Expected{1, top + 1.5f * pitch}}) {
        SCOPED_TRACE(e.row);
        SvBlock* fresh = At(Cell(1, e.row));
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, green);
        EXPECT_TRUE(fresh->IsFruitBlock()) << "no stones while the spawn rate is 0";
        EXPECT_NEAR(fresh->GetTransform().Position().y, e.startY, 1e-4);
        EXPECT_NEAR(fresh->GetTransform().Position().x, CellPosition(Cell(1, e.row)).x, 1e-4);
    }
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(At(Cell(1, row))->SpriteDisplay->sortingOrder, 4 + 3 - row) << "row " << row;

    // The falls take 0.35 s; then every block of the column stands on its cell.
    Run(0.4f);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        SvBlock* block = At(Cell(1, row));
        EXPECT_NEAR(block->GetTransform().Position().y, CellPosition(Cell(1, row)).y, 1e-4);
        EXPECT_EQ(TriggerOf(block), "Falling");
    }
    EXPECT_EQ(TriggerOf(At(Cell(0, 0))), "") << "blocks that did not move get no trigger";
    ExpectIndexesMatchCells();
}

TEST_F(SvLevelGravityTest, RefilledCellsBecomeStonesAtTheLevelsRateOnlyWhenTheLevelHasStones) {
    struct Case {
        const char* what;
        int stoneCount, spawnRate;
        double minShare, maxShare;
    };
    const std::vector<Case> cases = {
        {"no stones in the level", 0, 100, 0.0, 0.0},
        {"three in a hundred", 3, 3, 0.01, 0.06},
        {"every refill", 3, 100, 1.0, 1.0},
    };
    info->Width = 6;
    info->Height = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info->StoneCount = c.stoneCount;
        info->StoneSpawnRate = c.spawnRate;
        level->DestroyAll();
        backend.Step();
        level->Init();

        int refilled = 0, stones = 0;
        for (int round = 0; round < 400; ++round) {
            level->regenerateBlocks();
            const std::vector<SvBlock*> before = level->Blocks();
            const std::set<SvBlock*> old(before.begin(), before.end());
            // A vertical bomb empties its column of everything but stones.
            SvBlock* bomb = At(Cell(round % 6, 0));
            if (bomb->IsStoneBlock()) continue;
            bomb->ChangeToBomb(eBombType::Vertical, eFruitType::Red);
            level->DestroyBlock(bomb);
            level->applyGravity();
            for (SvBlock* block : level->Blocks()) {
                ASSERT_NE(block, nullptr);
                if (old.count(block)) continue;
                ++refilled;
                if (block->IsStoneBlock()) {
                    ++stones;
                    EXPECT_EQ(block->StoneType(), eStoneType::Default);
                    EXPECT_EQ(block->FruitType(), eFruitType::None);
                }
            }
        }
        ASSERT_GT(refilled, 1000);
        const double share = static_cast<double>(stones) / refilled;
        EXPECT_GE(share, c.minShare) << stones << " of " << refilled;
        EXPECT_LE(share, c.maxShare) << stones << " of " << refilled;
        ExpectIndexesMatchCells();
    }
}

TEST_F(SvLevelGravityTest, IndexesFollowTheCellsThroughManyPopsAndFalls) {
    info->Width = 6;
    info->Height = 5;
    info->StoneCount = 3;
    info->StoneSpawnRate = 10;
    level->Init();
    int pops = 0;
    for (int round = 0; round < 60; ++round) {
        // Tap the first cell whose group pops, then let it fall.
        for (int i = 0; i < 30; ++i) {
            std::vector<SvBlock*> group;
            level->FindNeighborBlocks(At(i), group);
            if (At(i) && !At(i)->IsStoneBlock() && group.size() >= 2) {
                level->DestroyBlock(At(i));
                ++pops;
                break;
            }
        }
        Run(0.15f);
        ExpectIndexesMatchCells();
        for (SvBlock* block : level->Blocks())
            ASSERT_NE(block, nullptr) << "round " << round;
    }
    EXPECT_GT(pops, 30);
}

TEST_F(SvLevelGravityTest, TearingTheBoardDownDropsItsPendingFallAndRemovesEveryNode) {
    level->Init();
    Paint({
        "RRGB",
        "GBYG",
        "BGBR",
        "YOYO",
    });
    level->DestroyBlock(At(0));
    level->DestroyAll();
    EXPECT_TRUE(level->Blocks().empty());
    EXPECT_TRUE(level->BackgroundBlocks().empty());
    Run(0.3f);
    EXPECT_EQ(mainRoot->ChildCount(), 0u) << "no refill reaches the board that is gone";
    EXPECT_EQ(bgRoot->ChildCount(), 0u);

    level->Init();
    EXPECT_EQ(mainRoot->ChildCount(), 16u) << "the next match builds a whole new board";
    EXPECT_TRUE(level->IsValidBlocks());
}

} // namespace
} // namespace Kavro::Sorvane::Tests
