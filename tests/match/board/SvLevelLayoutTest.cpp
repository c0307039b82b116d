// Building a board: the grid's layout and centring, the blocks' kinds, sprites and draw order,
// the move guarantee with its retry bounds, and boards that cannot be built.
#include <algorithm>
#include <functional>
#include <set>

#include "platform/input/Collider2D.h"
#include "tests/match/board/BoardFixture.h"

namespace Kavro::Sorvane::Tests {
namespace {

using SvLevelLayoutTest = BoardFixture;

// An uneven 6 x 5 grid is used so that swapping width and height would show in the positions, the
// indexes and the draw order.
TEST_F(SvLevelLayoutTest, TheGridIsCentredBelowTheMiddleWithOneCellPerIndex) {
    info->Width = 6;
    info->Height = 5;
    const std::size_t rootsBefore = engine.Roots().size();
    level->Init();

    // Cells of 2.3 units with 0.1 between them: a pitch of 2.4, centred, then one unit down.
    ASSERT_EQ(level->BackgroundBlocks().size(), 30u);
    const float pitch = 2.4f;
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 6; ++column) {
            const int i = Cell(column, row);
            SCOPED_TRACE(i);
            Node* cell = level->BackgroundBlocks()[i].Get();
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->Name(), "BG " + std::to_string(i));
            EXPECT_EQ(cell->Parent(), bgRoot);
            // Subtracting half of the span between the outer cells centres the grid: (6 - 1) / 2 =
            // 2.5 pitches across and (5 - 1) / 2 = 2 down. Columns run from x = -6 to 6, and rows
            // from y = 3.8 down to -5.8, the last unit down included.
            EXPECT_NEAR(cell->GetTransform().Position().x, pitch * column - pitch * 2.5f, 1e-4);
            EXPECT_NEAR(cell->GetTransform().Position().y, -pitch * row + pitch * 2.0f - 1.0f, 1e-4);
            EXPECT_EQ(cell->GetComponent<SpriteRenderer>()->sortingOrder, 2);

            SvBlock* block = At(i);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->GetNode().Parent(), mainRoot);
            EXPECT_EQ(block->Index(), i);
            EXPECT_EQ(block->Score(), 10);
            // Row 0 gets 8 and row 4 gets 4, so even the lowest row draws over the background
            // cells at 2.
            EXPECT_EQ(block->SpriteDisplay->sortingOrder, 5 - row + 3) << "higher rows draw over lower ones";
            const Vector3 p = block->GetTransform().Position();
            EXPECT_NEAR(p.x, cell->GetTransform().Position().x, 1e-4);
            EXPECT_NEAR(p.y, cell->GetTransform().Position().y, 1e-4);
        }
    }
    EXPECT_NEAR(level->BlockInterval().x, pitch, 1e-4);
    EXPECT_NEAR(level->BlockInterval().y, pitch, 1e-4);
    EXPECT_EQ(level->MinDestroyBlockCount(), 2);
    // The step comes before the count so that nodes whose destruction waits for the end of the
    // frame are gone as well.
    backend.Step();
    EXPECT_EQ(engine.Roots().size(), rootsBefore) << "measuring the templates leaves no node behind";
}

// Fitted to a play area, the whole board is scaled: cells and blocks sit a scaled pitch apart
// around the same centre, are drawn larger, and a tap on a drawn block still finds it.
TEST_F(SvLevelLayoutTest, AFittedBoardIsScaledAroundItsCentreAndStillPicked) {
    info->Width = 6;
    info->Height = 6;
    level->FitAreaMin = {-15, -12};
    level->FitAreaMax = {15, 12};
    // With 0 here the board still grows to about 1.54 times its size, so 0 sets no upper limit.
    level->MaxBoardScale = 0;
    level->Init();
    // Half extent 2.4 * 2.5 + 1.15 = 7.15; the bottom edge may go 11 units below the centre.
    const float scale = 11.0f / 7.15f;
    EXPECT_NEAR(level->BoardScale(), scale, 1e-4);
    EXPECT_NEAR(bgRoot->GetTransform().LocalScale().x, scale, 1e-4);
    EXPECT_NEAR(mainRoot->GetTransform().LocalScale().y, scale, 1e-4);
    const float pitch = 2.4f * scale;
    EXPECT_NEAR(level->BlockInterval().x, pitch, 1e-3);
    // Two opposite corners and one inner cell are enough to catch a wrong pitch as well as a wrong
    // centre.
    for (int i : {Cell(0, 0), Cell(5, 5), Cell(2, 3)}) {
        SCOPED_TRACE(i);
        const int column = i % 6, row = i / 6;
        SvBlock* block = At(i);
        ASSERT_NE(block, nullptr);
        const Vector3 p = block->GetTransform().Position();
        EXPECT_NEAR(p.x, pitch * column - pitch * 2.5f, 1e-3);
        // The one unit down is not scaled. Row 5 lies at about -10.23, and its scaled half cell of
        // 1.77 reaches exactly the area's bottom at -12.
        EXPECT_NEAR(p.y, -pitch * row + pitch * 2.5f - 1.0f, 1e-3);
        // A point inside the drawn block but outside its unscaled size still hits it.
        const Vector2 nearEdge{p.x + 1.1f * scale, p.y};
        RaycastHit2D hit = Physics2D::OverlapPoint(engine, nearEdge);
        ASSERT_TRUE(hit.collider);
        EXPECT_EQ(hit.collider->GetNode().GetComponent<SvBlock>(), block);
    }

    // A board without an area keeps the templates' size.
    level->FitAreaMin = {};
    level->FitAreaMax = {};
    // The roots outlive the board, so the scale set by the fitted build would stay on them unless
    // the next Init put it back to 1.
    level->DestroyAll();
    level->Init();
    EXPECT_FLOAT_EQ(level->BoardScale(), 1.0f);
    EXPECT_FLOAT_EQ(bgRoot->GetTransform().LocalScale().x, 1.0f);
    EXPECT_NEAR(level->BlockInterval().x, 2.4f, 1e-4);
}

TEST_F(SvLevelLayoutTest, BlocksUseTheBoardsFruitKindsAndTheLevelsStonesWithTheirSprites) {
    info->Width = 8;
    info->Height = 6;
    info->UseFruitCount = 4;
    info->StoneCount = 5;
    level->Init();

    const std::vector<eFruitType>& kinds = level->FruitTypes();
    ASSERT_EQ(kinds.size(), 4u);
    // A set drops duplicates, so four entries prove that no kind was drawn twice.
    EXPECT_EQ(std::set<eFruitType>(kinds.begin(), kinds.end()).size(), 4u) << "four different kinds";
    int stones = 0;
    for (SvBlock* block : level->Blocks()) {
        ASSERT_NE(block, nullptr);
        if (block->IsStoneBlock()) {
            ++stones;
            EXPECT_EQ(block->StoneType(), eStoneType::Default);
            EXPECT_EQ(block->FruitType(), eFruitType::None);
            EXPECT_EQ(block->SpriteDisplay->sprite, stoneSprite);
        } else {
            ASSERT_TRUE(block->IsFruitBlock());
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), block->FruitType()), kinds.end());
            EXPECT_EQ(block->SpriteDisplay->sprite, fruitSprites[static_cast<int>(block->FruitType())]);
        }
    }
    // The stone count is exact, not a share: of the 48 cells 5 are stones and 43 are fruit.
    EXPECT_EQ(stones, 5);
    EXPECT_TRUE(level->IsValidBlocks()) << "a built board always has a move";
}

TEST_F(SvLevelLayoutTest, ABoardThatCanNeverHaveAMoveIsRetriedWithinItsBoundsThenPlayed) {
    // Four cells and groups of five: no rebuild can help.
    info->Width = 2;
    info->Height = 2;
    info->MinDestroyCount = 5;
    level->Init();

    // The retries have to end, or Init would never return on such a board. Each of the 100
    // regenerations logs its own failure, then createBlocks logs once and keeps the last board.
    EXPECT_EQ(log.Count(LogLevel::Error, "SvLevel::regenerateBlocks - is not valid blocks!!"), 100)
        << "one per regeneration the build asks for";
    EXPECT_EQ(log.Count(LogLevel::Error, "SvLevel::createBlocks - is not valid blocks!!"), 1);
    EXPECT_FALSE(level->IsValidBlocks());
    EXPECT_EQ(mainRoot->ChildCount(), 4u) << "regeneration reuses the blocks in place";
    for (SvBlock* block : level->Blocks())
        EXPECT_NE(block, nullptr);
}

TEST_F(SvLevelLayoutTest, WithoutALevelOrTemplatesTheBoardStaysEmptyAndEveryOperationIsSafe) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> restore;
        const char* logged;
    };
    // These copies let the restore functions put the templates back. The lambdas capture them by
    // reference, so they must live as long as the cases.
    auto bgTemplate = level->Setting.BlockBGTemplate;
    auto blockTemplate = level->Setting.BlockMainTemplate;
    const std::vector<Case> cases = {
        {"no stage chosen", [] { SvNetDataCenter::MainStage = eMainStage::None; },
         [] { SvNetDataCenter::MainStage = eMainStage::Stage1; },
         "SvLevel::Init - there is no level for the chosen stage; the board stays empty"},
        {"a board without cells", [this] { info->Width = 0; }, [this] { info->Width = 4; },
         "SvLevel::Init - the level's board of 0 x 4 cells cannot be laid out"},
        {"no background template", [this] { level->Setting.BlockBGTemplate = nullptr; },
         [&, this] { level->Setting.BlockBGTemplate = bgTemplate; },
         "SvLevel::createBackgroundBlocks - there is no background cell template"},
        {"no block template", [this] { level->Setting.BlockMainTemplate = nullptr; },
         [&, this] { level->Setting.BlockMainTemplate = blockTemplate; },
         "SvLevel::createBlocks - there is no block template; the board stays empty"},
        {"a block template without a block",
         [this] {
             // This template is valid and can be instantiated, but its nodes carry no SvBlock. It
             // therefore gets past a check for a missing template and has to be caught separately.
             level->Setting.BlockMainTemplate = NodeTemplate::FromJson(kCellTemplate, "Cell.template");
         },
         [&, this] { level->Setting.BlockMainTemplate = blockTemplate; },
         "SvLevel::createBlocks - the block template carries no SvBlock; the board stays empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Clearing after arrange and before Init makes the expected count of 1 belong to this case
        // alone.
        log.Clear();
        level->Init();
        EXPECT_EQ(log.Count(LogLevel::Error, c.logged), 1);
        EXPECT_EQ(mainRoot->ChildCount(), 0u);
        EXPECT_FALSE(level->IsValidBlocks());
        // Each public operation runs once on the empty board, with null where it takes a block.
        // None may crash, add a block or put anything into the result list.
        level->applyGravity();
        level->ShowHintBlock();
        EXPECT_FALSE(level->IsShowHint());
        level->ResetHintBlock();
        level->RegenerateBlocks(0);
        EXPECT_EQ(level->FindRandomBlock(), nullptr);
        std::vector<SvBlock*> found;
        level->FindNeighborBlocks(nullptr, found);
        level->FindBombBlocks(nullptr, found);
        level->DestroyBlock(nullptr);
        level->ChangeBlockTypeToBomb(nullptr, eBombType::Shape);
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(mainRoot->ChildCount(), 0u);
        // A failed build may still have laid out background cells, for example when only the block
        // template is missing. They are removed before the next case starts.
        level->DestroyAll();
        backend.Step();
        // The loop uses EXPECT and not ASSERT, since an ASSERT would leave the test before this
        // call and keep the broken setting, which for MainStage is static.
        c.restore();
    }
    // This last build works only if every restore took effect and no failed Init left state behind
    // that blocks a later one.
    level->Init();
    EXPECT_TRUE(level->IsValidBlocks()) << "the same board builds once the level is whole again";
}

} // namespace
} // namespace Kavro::Sorvane::Tests
