// A tap on the board: which groups pop and which are refused, the score and its event, the
// sounds, the combo and its text, and what the bombs clear.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/KEventHandler.h"
#include "platform/ui/Text.h"
#include "tests/match/board/BoardFixture.h"

namespace Kavro::Sorvane::Tests {
namespace {

// Taps small painted boards through SvLevel::DestroyBlock and checks both the immediate result and
// the delayed fall. A test calls Rebuild, sets the StageInfo fields it cares about, taps a block,
// then reads the picture, triggers, recorded sounds and score at once. Only Run lets time pass, so
// cells that popped stay empty until a test calls it. Score events arrive through a handler that
// raises one file-level counter, which SetUp and Rebuild put back to zero.
int s_scoreEvents = 0;
// A free function with a file-level counter, so SetUp and TearDown can build a handler for the
// same target when they register and unregister it.
void CountScoreEvent() {
    ++s_scoreEvents;
}

// Groups on this board: R R at the top left, B B B in the middle, Y Y Y at the bottom; every
// other fruit stands alone.
const std::vector<std::string> kBoard = {
    "RRGB",
    "GBBG",
    "BGBR",
    "YYYO",
};

// Adds score event counting to the board fixture, plus a way to start over with a new board inside
// one test, which the table-driven tests need for each case.
class SvLevelTapTest : public BoardFixture {
protected:
    // The base fixture is set up first and torn down last, so the handler is registered only while
    // the board exists.
    void SetUp() override {
        BoardFixture::SetUp();
        s_scoreEvents = 0;
        KEventHandler::RegisterEvent(SvBase::OnUpdateScore, KAnyHandler(&CountScoreEvent));
    }
    void TearDown() override {
        // The handler is taken off here because the counter it raises outlives the fixture; left
        // registered, it would be added again by the next test and count one pop twice.
        KEventHandler::UnregisterEvent(SvBase::OnUpdateScore, KAnyHandler(&CountScoreEvent));
        BoardFixture::TearDown();
    }

    // A fresh board painted with `rows`; whatever the last board still had pending is dropped.
    void Rebuild(const std::vector<std::string>& rows = kBoard) {
        // The old board goes first and the engine gets one step before Init builds the next, so
        // blocks of two boards are not mixed.
        level->DestroyAll();
        backend.Step();
        level->Init();
        Paint(rows);
        // Cleared last, after Init and Paint, so that later checks see only what the tap itself
        // caused. StageInfo is not touched here: a case that depends on combo or score must set it
        // after this call.
        device->ClearEvents();
        s_scoreEvents = 0;
    }

    // Counts the dots in the picture; the slashes between rows do not matter.
    // "RR.B/YB.Y/BGRB/YBRG" gives 2.
    int EmptyCells() const {
        const std::string picture = Picture();
        return static_cast<int>(std::count(picture.begin(), picture.end(), '.'));
    }
};

TEST_F(SvLevelTapTest, AGroupPopsFromTheMinimumSizeAndASmallerOneIsRefused) {
    struct Case {
        const char* what;
        int minCount;
        int column, row;
        int popped; // 0: refused
    };
    // The group sizes come from kBoard: the G at (2,0) has no G beside it, the R at (0,0) has one
    // partner, and the B at (1,1) joins (2,1) and (2,2) for three. That same group of three pops
    // with a minimum of 3 and is refused with 4.
    const std::vector<Case> cases = {
        {"a lone fruit with groups of 2", 2, 2, 0, 0}, {"a pair with groups of 2", 2, 0, 0, 2},
        {"exactly the minimum of 3", 3, 1, 1, 3},      {"one fewer than the minimum of 4", 4, 2, 2, 0},
        {"a pair with groups of 3", 3, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info->MinDestroyCount = c.minCount;
        Rebuild();
        // Starting at 3 tells the outcomes apart: a refusal drops the combo to 0 while the maximum
        // stays 3, and a pop raises it to 4.
        match->StageInfo.Combo = 3;
        match->StageInfo.MaxCombo = 3;
        match->StageInfo.Score = 0;
        const std::string before = Picture();
        SvBlock* tapped = At(Cell(c.column, c.row));

        level->DestroyBlock(tapped);

        if (c.popped == 0) {
            EXPECT_EQ(Picture(), before) << "a refused tap leaves the board alone";
            EXPECT_EQ(TriggerOf(tapped), "Wrong");
            EXPECT_EQ(PlaysOf("WrongBlock"), std::vector<float>{0.9f});
            EXPECT_TRUE(PlaysOf("DestroyBlock").empty());
            EXPECT_EQ(match->StageInfo.Combo, 0);
            EXPECT_EQ(match->StageInfo.MaxCombo, 3) << "the best combo is kept";
            EXPECT_EQ(s_scoreEvents, 0);
            EXPECT_EQ(match->StageInfo.Score, 0);
            Run(0.2f);
            EXPECT_EQ(Picture(), before) << "nothing falls after a refused tap";
        } else {
            EXPECT_EQ(EmptyCells(), c.popped);
            EXPECT_FALSE(tapped->GetNode().ActiveSelf()) << "popped blocks are hidden at once";
            EXPECT_EQ(PlaysOf("DestroyBlock"), std::vector<float>{0.9f});
            EXPECT_TRUE(PlaysOf("WrongBlock").empty());
            EXPECT_EQ(match->StageInfo.Combo, 4);
            EXPECT_EQ(s_scoreEvents, 1);
            // Each block is worth 100 at the rate the match starts with, so a pair gives 200 and a
            // group of three 300.
            EXPECT_EQ(match->StageInfo.Score, 100 * c.popped);
            Run(0.15f);
            EXPECT_EQ(EmptyCells(), 0) << "0.1 s later the blocks fall and the board is refilled";
            ExpectIndexesMatchCells();
        }
    }
}

TEST_F(SvLevelTapTest, ATapOnAStoneShakesItWithASoftKnockAndLeavesTheComboAndTheBoard) {
    Rebuild({"R#GB", "GBBG", "BGBR", "YYYO"});
    match->StageInfo.Combo = 3;
    const std::string before = Picture();
    SvBlock* stone = At(Cell(1, 0));
    ASSERT_TRUE(stone->IsStoneBlock());

    // Stones have their own refusal call; DestroyBlock does nothing at all for a stone, as
    // StonesNeverPopButMatchEachOther shows.
    level->RefuseStoneTap(stone);
    EXPECT_EQ(TriggerOf(stone), "Wrong") << "the stone shakes";
    EXPECT_EQ(PlaysOf(SvLevel::StoneTapSound), std::vector<float>{SvLevel::StoneTapVolume});
    EXPECT_LT(SvLevel::StoneTapVolume, 0.9f) << "softer than a refused fruit's bonk";
    EXPECT_TRUE(PlaysOf("WrongBlock").empty());
    EXPECT_EQ(match->StageInfo.Combo, 3) << "a stone does not break the combo";
    // Well past the 0.1 s after which a pop would make blocks fall, so a wrongly started fall
    // would show in the picture.
    Run(0.5f);
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(s_scoreEvents, 0);

    device->ClearEvents();
    level->RefuseStoneTap(At(Cell(0, 0)));
    EXPECT_TRUE(PlaysOf(SvLevel::StoneTapSound).empty()) << "a fruit is not refused as a stone";
}

TEST_F(SvLevelTapTest, TheScoreIsTheSumOfThePoppedBlocksTimesTheRateTruncated) {
    struct Case {
        const char* what;
        float rate;
        int column, row;
        int startScore, expectedScore;
    };
    // A plus of five R in the middle-left; a pair of G at the bottom right.
    const std::vector<std::string> board = {
        "BRYB",
        "RRRY",
        "YRBG",
        "BYOG",
    };
    // The rate is applied to the points of the tap, not to the score already held: 5 x 100 x 1.5 =
    // 750 on top of 40 gives 790. In the last case 2 x 100 x 1.333 = 266.6 is cut to 266, where
    // rounding would give 267.
    const std::vector<Case> cases = {
        {"five at 100 with rate 1.5", 1.5f, 1, 1, 40, 40 + 750},
        {"two at 100 with rate 1", 1.0f, 3, 3, 0, 200},
        {"two at 100 with rate 1.333", 1.333f, 3, 2, 7, 7 + 266},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild(board);
        match->StageInfo.Score = c.startScore;
        // An impossible value, so the check below fails if the tap does not store the previous
        // score.
        match->StageInfo.PrevScore = -1;
        match->StageInfo.ScoreRate = c.rate;

        level->DestroyBlock(At(Cell(c.column, c.row)));

        EXPECT_EQ(match->StageInfo.PrevScore, c.startScore) << "the score before the tap";
        EXPECT_EQ(match->StageInfo.Score, c.expectedScore);
        EXPECT_EQ(s_scoreEvents, 1);
    }
}

TEST_F(SvLevelTapTest, WithoutAMatchATapStillPopsAndPostsTheScoreEvent) {
    Rebuild();
    // Removed only after Rebuild, so the board is complete and just the tap has to cope without a
    // match.
    root->Manager.MainGame = nullptr;
    level->DestroyBlock(At(Cell(0, 0)));
    EXPECT_EQ(EmptyCells(), 2);
    EXPECT_EQ(s_scoreEvents, 1);
    EXPECT_EQ(comboRoot->ChildCount(), 0u);
    // The G at (2,0) stands alone, so this covers the refused path without a match as well. The
    // fall of the first pop is still pending and must run afterwards.
    level->DestroyBlock(At(Cell(2, 0)));
    EXPECT_EQ(TriggerOf(At(Cell(2, 0))), "Wrong");
    Run(0.15f);
    EXPECT_EQ(EmptyCells(), 0);
}

TEST_F(SvLevelTapTest, TheComboTextAppearsFromTheSecondComboOverTheTappedBlockAndGoes) {
    Rebuild();
    level->DestroyBlock(At(Cell(0, 0)));
    EXPECT_EQ(match->StageInfo.Combo, 1);
    EXPECT_EQ(comboRoot->ChildCount(), 0u) << "no text for the first pop";

    // Read before the tap, because the cell is empty once its block has popped.
    const Vector3 tapped = At(Cell(1, 1))->GetTransform().Position();
    level->DestroyBlock(At(Cell(1, 1)));
    EXPECT_EQ(match->StageInfo.Combo, 2);
    ASSERT_EQ(comboRoot->ChildCount(), 1u);
    Node* combo = comboRoot->Child(0);
    EXPECT_EQ(combo->GetComponent<Text>()->GetText(), "2 콤보");

    // The tapped block's viewport point, spread over the 1920 x 1080 canvas around its centre.
    const Vector3 vp = root->EngineCamera->WorldToViewportPoint({tapped.x, tapped.y, 0});
    const Vector2 anchored = combo->GetComponent<RectTransform>()->AnchoredPosition();
    // The viewport runs from 0 to 1 and the anchored position is measured from the canvas centre:
    // 0.5 maps to 0, and 0.25 to 480 - 960 = -480.
    EXPECT_NEAR(anchored.x, vp.x * 1920 - 960, 1e-2);
    EXPECT_NEAR(anchored.y, vp.y * 1080 - 540, 1e-2);
    EXPECT_NE(anchored.x, 0.0f);

    const float startY = combo->GetTransform().Position().y;
    // The text has risen 0.2 units after half a second; the second run brings the total to 1.05 s,
    // by which time its node must be removed.
    Run(0.5f);
    EXPECT_NEAR(combo->GetTransform().Position().y, startY + 0.2f, 1e-3);
    Run(0.55f);
    EXPECT_EQ(comboRoot->ChildCount(), 0u) << "the text is gone once it has faded";
}

TEST_F(SvLevelTapTest, AShapeBombPopsEveryBlockOfItsHiddenKindAndAloneIsRefused) {
    // The bomb at the bottom right hides red; the bottom-left Y becomes a second bomb hiding
    // red and the next Y a bomb hiding blue.
    Rebuild();
    SvBlock* bomb = At(Cell(3, 3));
    bomb->ChangeToBomb(eBombType::Shape, eFruitType::Red);
    At(Cell(0, 3))->ChangeToBomb(eBombType::Shape, eFruitType::Red);
    At(Cell(1, 3))->ChangeToBomb(eBombType::Shape, eFruitType::Blue);

    std::vector<SvBlock*> found;
    level->FindBombBlocks(bomb, found);
    // The red cells follow row by row: (0,0), (1,0), (3,2), then the bomb at (0,3) that hides red.
    // The tapped bomb leads the list and is not repeated at its own index.
    const std::vector<SvBlock*> expected = {bomb, At(Cell(0, 0)), At(Cell(1, 0)), At(Cell(3, 2)),
                                            At(Cell(0, 3))};
    EXPECT_EQ(found, expected) << "the bomb, then its kind in index order, other bombs included";

    level->DestroyBlock(bomb);
    // Five cells are empty, which gives the 500 points below. The star left in the bottom row is
    // the bomb hiding blue.
    EXPECT_EQ(Picture(), "..GB/GBBG/BGB./.*Y.");
    EXPECT_EQ(PlaysOf("Bomb"), std::vector<float>{0.9f});
    EXPECT_TRUE(PlaysOf("DestroyBlock").empty());
    EXPECT_EQ(match->StageInfo.Score, 500);

    // No purple on the board: the bomb stands alone.
    Rebuild();
    SvBlock* lone = At(Cell(3, 3));
    // With no other block of its kind the group is the bomb itself, below the minimum size, so it
    // is refused like a lone fruit.
    lone->ChangeToBomb(eBombType::Shape, eFruitType::Purple);
    level->DestroyBlock(lone);
    EXPECT_EQ(Picture(), "RRGB/GBBG/BGBR/YYY*");
    EXPECT_EQ(TriggerOf(lone), "Wrong");
    EXPECT_EQ(PlaysOf("WrongBlock"), std::vector<float>{0.9f});
}

TEST_F(SvLevelTapTest, LineBombsClearTheirRowOrColumnExceptStonesWithoutChaining) {
    const std::vector<std::string> board = {
        "RGB#",
        "G#RB",
        "BRGY",
        "YBRG",
    };
    struct Case {
        const char* what;
        eBombType type;
        int column, row;
        const char* after;
    };
    const std::vector<Case> cases = {
        // Row 1 holds a vertical bomb at its left: it pops with the row but its column stays.
        {"horizontal", eBombType::Horizontal, 2, 1, "RGB#/.#../BRGY/YBRG"},
        // Column 1 holds a horizontal bomb at the bottom: it pops, its row stays.
        {"vertical", eBombType::Vertical, 1, 0, "R.B#/G#RB/B.GY/Y.RG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rebuild(board);
        if (c.type == eBombType::Horizontal)
            At(Cell(0, 1))->ChangeToBomb(eBombType::Vertical, eFruitType::Red);
        else
            At(Cell(1, 3))->ChangeToBomb(eBombType::Horizontal, eFruitType::Red);
        SvBlock* bomb = At(Cell(c.column, c.row));
        // Green is hidden on purpose: greens outside the cleared line stay in both expected
        // pictures, so a line bomb ignores its hidden kind.
        bomb->ChangeToBomb(c.type, eFruitType::Green);

        level->DestroyBlock(bomb);
        EXPECT_EQ(Picture(), c.after);
        EXPECT_EQ(PlaysOf("Bomb"), std::vector<float>{0.9f});
    }
}

TEST_F(SvLevelTapTest, StonesNeverPopButMatchEachOther) {
    Rebuild({
        "##GB",
        "RBGY",
        "BGRB",
        "YBRG",
    });
    std::vector<SvBlock*> found;
    level->FindNeighborBlocks(At(0), found);
    // The search reports the pair although two would be enough to pop, so the refusal has to come
    // from the tap and not from the search.
    EXPECT_EQ(found.size(), 2u) << "two stones side by side are a group";

    level->DestroyBlock(At(0));
    EXPECT_EQ(Picture(), "##GB/RBGY/BGRB/YBRG") << "a tap on a stone does nothing";
    EXPECT_TRUE(device->EventsOf(RecordingAudioDevice::EventKind::Play).empty());
    EXPECT_EQ(s_scoreEvents, 0);
}

TEST_F(SvLevelTapTest, ATapBetweenAPopAndItsFallSeesTheEmptiedCells) {
    Rebuild({
        "RRGB",
        "YBGY",
        "BGRB",
        "YBRG",
    });
    // No time runs in this test, so the G pair's cells stay empty and nothing is refilled between
    // the taps.
    level->DestroyBlock(At(Cell(2, 0)));
    EXPECT_EQ(Picture(), "RR.B/YB.Y/BGRB/YBRG");
    // The B at the top right had only emptied cells and a Y next to it.
    level->DestroyBlock(At(Cell(3, 0)));
    EXPECT_EQ(TriggerOf(At(Cell(3, 0))), "Wrong");
    // A popped block still hidden on the board is no longer part of it.
    SvBlock* popped = nullptr;
    // The popped block can't be reached through its cell any more, but its node is still a hidden
    // child of the board root until the fall.
    for (Node* child : mainRoot->Children())
        if (!child->ActiveSelf()) popped = child->GetComponent<SvBlock>();
    ASSERT_NE(popped, nullptr);
    log.Clear();
    level->DestroyBlock(popped);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "SvLevel::DestroyBlock - the block is not on the board; the tap is ignored"),
              1);
    EXPECT_EQ(Picture(), "RR.B/YB.Y/BGRB/YBRG");
}

} // namespace
} // namespace Kavro::Sorvane::Tests
