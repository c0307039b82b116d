// Hints, regeneration (at once, after a delay of engine time while game time stands still, and
// after a pop that leaves no move), and the random block and bomb making of the abnormal states.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/match/board/BoardFixture.h"

namespace Kavro::Sorvane::Tests {
namespace {

using SvLevelHintRegenerateTest = BoardFixture;

// The only group of three is the B B B in the middle; R R is a pair.
const std::vector<std::string> kBoard = {
    "RRGB",
    "GBBG",
    "BGBR",
    "YOYO",
};

TEST_F(SvLevelHintRegenerateTest, AHintShowsAGroupThatWouldPopUntilItIsReset) {
    info->MinDestroyCount = 3;
    level->Init();
    Paint(kBoard);
    const std::vector<SvBlock*> group = {At(Cell(1, 1)), At(Cell(2, 1)), At(Cell(2, 2))};

    level->ShowHintBlock();
    ASSERT_TRUE(level->IsShowHint());
    std::vector<SvBlock*> hinted = level->HintBlocks();
    std::sort(hinted.begin(), hinted.end());
    std::vector<SvBlock*> expected = group;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hinted, expected);
    for (SvBlock* block : group)
        EXPECT_EQ(TriggerOf(block), "Hint");
    EXPECT_EQ(TriggerOf(At(0)), "") << "the pair is too small to be hinted";

    // Shown already: a second call changes nothing.
    At(Cell(1, 1))->SetTrigger("Wrong");
    level->ShowHintBlock();
    EXPECT_EQ(TriggerOf(At(Cell(1, 1))), "Wrong");

    level->ResetHintBlock();
    EXPECT_FALSE(level->IsShowHint());
    EXPECT_TRUE(level->HintBlocks().empty());
    for (SvBlock* block : group)
        EXPECT_EQ(TriggerOf(block), "Reset");
    At(0)->SetTrigger("Wrong");
    level->ResetHintBlock();
    EXPECT_EQ(TriggerOf(At(0)), "Wrong") << "nothing to reset twice";

    // With groups of four there is nothing to hint.
    info->MinDestroyCount = 4;
    level->ShowHintBlock();
    EXPECT_FALSE(level->IsShowHint());
    EXPECT_TRUE(level->HintBlocks().empty());
}

TEST_F(SvLevelHintRegenerateTest, RegeneratingAtOnceReusesEveryBlockAndMovesItBackToItsCell) {
    level->Init();
    const std::vector<SvBlock*> before = level->Blocks();
    // A block knocked off its cell, as a fall in progress would leave it.
    At(5)->GetTransform().SetPosition({40, 40, 0});

    level->RegenerateBlocks(0);
    EXPECT_EQ(level->Blocks(), before) << "the same blocks, re-initialised in place";
    EXPECT_TRUE(level->IsValidBlocks());
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1.0f);
    for (int i = 0; i < 16; ++i) {
        SvBlock* block = At(i);
        EXPECT_NEAR(block->GetTransform().Position().x, CellPosition(i).x, 1e-4);
        EXPECT_NEAR(block->GetTransform().Position().y, CellPosition(i).y, 1e-4);
        EXPECT_EQ(block->Index(), i);
        const auto& kinds = level->FruitTypes();
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), block->FruitType()), kinds.end());
    }
}

TEST_F(SvLevelHintRegenerateTest, ADelayedRegenerationStopsGameTimeForTheDelayOfEngineTime) {
    level->Init();
    Paint(kBoard);
    const std::vector<SvBlock*> before = level->Blocks();

    level->RegenerateBlocks(2);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0.0f);

    // Game time stands still, but the delay runs on the engine's clock.
    Run(1.9f);
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0.0f);
    EXPECT_EQ(Picture(), "RRGB/GBBG/BGBR/YOYO") << "not rebuilt before the delay is over";

    Run(0.15f);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1.0f);
    EXPECT_EQ(level->Blocks(), before);
    EXPECT_TRUE(level->IsValidBlocks());
}

TEST_F(SvLevelHintRegenerateTest, APopThatLeavesNoMovePausesThePlayAndRebuildsTheBoard) {
    // Refills are all stones: after the pair pops only stones and a lone green remain.
    info->Width = 2;
    info->Height = 2;
    info->UseFruitCount = 1;
    info->StoneCount = 1;
    info->StoneSpawnRate = 100;
    level->Init();
    Paint({"RR", "#G"});

    level->DestroyBlock(At(0));
    Run(0.15f);
    EXPECT_EQ(Picture(), "##/#G");
    EXPECT_FALSE(level->IsValidBlocks());
    EXPECT_FALSE(popup->ActiveSelf()) << "the popup waits a second after the fall";
    Run(1.0f);
    EXPECT_TRUE(popup->ActiveSelf()) << "1.1 s after the tap";
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 0.0f);
    Run(1.9f);
    EXPECT_TRUE(popup->ActiveSelf());
    Run(0.15f);
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_FLOAT_EQ(SvScene_MainGame::TimeScale, 1.0f);
    EXPECT_TRUE(level->IsValidBlocks()) << "one stone and three fruit of the one kind";
    ExpectIndexesMatchCells();
}

TEST_F(SvLevelHintRegenerateTest, ARandomBlockComesFromAFilledCellAndBecomesABombInPlace) {
    level->Init();
    Paint(kBoard);
    const std::vector<eBombType> types = {eBombType::Shape, eBombType::Horizontal, eBombType::Vertical};
    for (eBombType type : types) {
        SCOPED_TRACE(static_cast<int>(type));
        SvBlock* block = At(Cell(3, 3));
        level->ChangeBlockTypeToBomb(block, type);
        EXPECT_TRUE(block->IsBombBlock());
        EXPECT_EQ(block->BombType(), type);
        EXPECT_EQ(block->StoneType(), eStoneType::None);
        const auto& kinds = level->FruitTypes();
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), block->FruitType()), kinds.end())
            << "the hidden kind is one of the board's";
        EXPECT_EQ(block->SpriteDisplay->sprite, bombSprites[static_cast<int>(type)]);
        EXPECT_EQ(TriggerOf(block), "Bomb");
        EXPECT_EQ(block->Index(), Cell(3, 3));
        EXPECT_EQ(At(Cell(3, 3)), block);
    }
    // A stone can become a bomb too.
    Paint({"#RGB", "GBBG", "BGBR", "YOYO"});
    level->ChangeBlockTypeToBomb(At(0), eBombType::Shape);
    EXPECT_TRUE(At(0)->IsBombBlock());
    EXPECT_EQ(At(0)->StoneType(), eStoneType::None);

    level->DestroyBlock(At(Cell(1, 1))); // three cells empty until the fall
    const std::vector<SvBlock*> blocks = level->Blocks();
    const std::set<SvBlock*> onBoard(blocks.begin(), blocks.end());
    for (int draw = 0; draw < 200; ++draw) {
        SvBlock* block = level->FindRandomBlock();
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(onBoard.count(block));
    }
}

} // namespace
} // namespace Kavro::Sorvane::Tests
