// One block: what Init takes from its description, which blocks pair up, and a pop with its
// effect and the node's short afterlife.
#include <memory>
#include <string>
#include <vector>

#include "match/effects/SvEffectBase.h"
#include "match/effects/SvEffectManager.h"
#include "tests/match/board/BoardFixture.h"

namespace Kavro::Sorvane::Tests {
namespace {

// Each test instantiates blocks from the level's own block template, so it works on a node with
// its renderer and transform. NewBlock turns a description built by Data into an initialised
// block; the tests then change, pair or pop it and read the result back. MakeEffects has to run
// before a pop whose effect is to be checked, and only one test calls it. The two pop tests
// advance time with Run and watch the node through a Handle, which tells a hidden node from a
// destroyed one.
class SvBlockTest : public BoardFixture {
protected:
    SvBlock* NewBlock(const SvBlockData& data) {
        Node* node = level->Setting.BlockMainTemplate->Instantiate(engine, mainRoot);
        SvBlock* block = node->GetComponent<SvBlock>();
        block->Init(data);
        return block;
    }
    // Kinds left out stay None, so a call names just the kinds its test depends on. Index, score,
    // position and sorting order keep the defaults of SvBlockData unless the test sets them
    // afterwards.
    static SvBlockData Data(eBlockType type, eFruitType fruit = eFruitType::None,
                            eBombType bomb = eBombType::None, eStoneType stone = eStoneType::None) {
        SvBlockData data;
        data.BlockType = type;
        data.FruitType = fruit;
        data.BombType = bomb;
        data.StoneType = stone;
        return data;
    }

    // An effect manager with a pop effect for every fruit kind, each under its own root.
    SvEffectManager* MakeEffects() {
        Node* node = engine.CreateNode("Effects");
        auto* effects = node->AddComponent<SvEffectManager>();
        for (int i = 0; i < SvEffectManager::FruitKindCount; ++i) {
            // The array index is the numeric value of the fruit kind, so the pop test can cast
            // eFruitType::Purple to int and find that kind's root.
            effects->ObjectRoot.DestroyRoots[i] =
                Handle<Node>(engine.CreateNode("Root" + std::to_string(i), node));
            // The JSON is cut in two around the number: for i = 1 the pieces join to the name
            // "Pop1", whose closing quote comes from the second literal.
            effects->Templates.DestroyBlocks[i] = NodeTemplate::FromJson(
                R"({"name": "Pop)" + std::to_string(i) +
                    R"(", "components": [{"type": "Kavro.Sorvane.SvEffectBase", "fields": {"Duration": 1}}]})",
                "Pop.template");
        }
        return effects;
    }
};

TEST_F(SvBlockTest, InitTakesTheKindOfItsTypeOnlyWithItsSpriteAndPlacement) {
    struct Case {
        const char* what;
        SvBlockData data;
        eFruitType fruit;
        eBombType bomb;
        eStoneType stone;
        std::shared_ptr<const Sprite> sprite;
    };
    // The first three rows also carry kinds that do not belong to their block type. The fruit row
    // passes a vertical bomb and a default stone, yet only Green may survive Init. The last row
    // keeps its out-of-range kind but must end with no sprite instead of reading past the sprite
    // list.
    const std::vector<Case> cases = {
        {"fruit", Data(eBlockType::Fruit, eFruitType::Green, eBombType::Vertical, eStoneType::Default),
         eFruitType::Green, eBombType::None, eStoneType::None, fruitSprites[1]},
        {"stone", Data(eBlockType::Stone, eFruitType::Red, eBombType::Shape, eStoneType::Default),
         eFruitType::None, eBombType::None, eStoneType::Default, stoneSprite},
        {"bomb", Data(eBlockType::Bomb, eFruitType::Red, eBombType::Vertical, eStoneType::Default),
         eFruitType::None, eBombType::Vertical, eStoneType::None, bombSprites[2]},
        {"a fruit kind beyond the sprites", Data(eBlockType::Fruit, eFruitType::Max), eFruitType::Max,
         eBombType::None, eStoneType::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SvBlockData data = c.data;
        data.Position = {1.5f, -2.0f, 0.25f};
        data.SortingOrder = 9;
        data.Index = 7;
        data.Score = 25;
        // A block that was something else keeps nothing of it.
        SvBlock* block = NewBlock(Data(eBlockType::Fruit, eFruitType::Blue));
        // A bomb holds a bomb kind and a hidden fruit kind at once, so the stone row passes only
        // if the second Init clears both.
        block->ChangeToBomb(eBombType::Shape, eFruitType::Yellow);
        block->Init(data);

        EXPECT_EQ(block->BlockType(), data.BlockType);
        EXPECT_EQ(block->FruitType(), c.fruit);
        EXPECT_EQ(block->BombType(), c.bomb);
        EXPECT_EQ(block->StoneType(), c.stone);
        EXPECT_EQ(block->SpriteDisplay->sprite, c.sprite);
        EXPECT_EQ(block->SpriteDisplay->sortingOrder, 9);
        EXPECT_EQ(block->GetTransform().Position(), data.Position);
        EXPECT_EQ(block->Index(), 7);
        EXPECT_EQ(block->Score(), 25);
    }

    // Another block type leaves the sprite as it was.
    SvBlock* block =
        NewBlock(Data(eBlockType::Stone, eFruitType::None, eBombType::None, eStoneType::Default));
    // The type None has no sprite to choose, so the stone sprite set by the first Init must still
    // be there after the second.
    block->Init(Data(eBlockType::None));
    EXPECT_EQ(block->BlockType(), eBlockType::None);
    EXPECT_EQ(block->SpriteDisplay->sprite, stoneSprite);
}

TEST_F(SvBlockTest, ANewBlockHasNoKindAndNoIndex) {
    // The template is instantiated directly because NewBlock would call Init and overwrite the
    // initial values checked here.
    Node* node = level->Setting.BlockMainTemplate->Instantiate(engine, mainRoot);
    const SvBlock* block = node->GetComponent<SvBlock>();
    EXPECT_EQ(block->Index(), -1);
    EXPECT_EQ(block->BlockType(), eBlockType::None);
    EXPECT_EQ(block->FruitType(), eFruitType::None);
    EXPECT_EQ(block->BombType(), eBombType::None);
    EXPECT_EQ(block->StoneType(), eStoneType::None);
    EXPECT_EQ(block->SpriteDisplay.Get(), node->GetComponent<SpriteRenderer>()) << "the node's own sprite";
}

TEST_F(SvBlockTest, OnlyTwoPresentFruitsOfOneKindOrTwoStonesOfOneKindPair) {
    SvBlock* red = NewBlock(Data(eBlockType::Fruit, eFruitType::Red));
    SvBlock* red2 = NewBlock(Data(eBlockType::Fruit, eFruitType::Red));
    SvBlock* blue = NewBlock(Data(eBlockType::Fruit, eFruitType::Blue));
    SvBlock* stone =
        NewBlock(Data(eBlockType::Stone, eFruitType::None, eBombType::None, eStoneType::Default));
    SvBlock* stone2 =
        NewBlock(Data(eBlockType::Stone, eFruitType::None, eBombType::None, eStoneType::Default));
    SvBlock* bomb = NewBlock(Data(eBlockType::Fruit, eFruitType::Red));
    // Both bombs hide red, the same kind as the plain reds. Their fruit kinds therefore match, and
    // only the block type can make the pairing fail.
    bomb->ChangeToBomb(eBombType::Shape, eFruitType::Red);
    SvBlock* bomb2 = NewBlock(Data(eBlockType::Fruit, eFruitType::Red));
    bomb2->ChangeToBomb(eBombType::Shape, eFruitType::Red);

    struct Case {
        const char* what;
        const SvBlock *src, *dst;
        bool same;
    };
    const std::vector<Case> cases = {
        {"two reds", red, red2, true},
        {"red and blue", red, blue, false},
        {"two stones", stone, stone2, true},
        {"a stone and a fruit", stone, red, false},
        {"two bombs hiding red", bomb, bomb2, false},
        {"a bomb hiding red and a red", bomb, red, false},
        {"none and a red", nullptr, red, false},
        {"a red and none", red, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SvBlock::IsSameBlockType(c.src, c.dst), c.same);
    }
    // The hidden kind has to be readable on its own, although IsSameBlockType refuses the same
    // bomb as a partner for a red.
    EXPECT_TRUE(bomb->IsSameFruitType(eFruitType::Red)) << "a bomb answers for its hidden kind";
}

TEST_F(SvBlockTest, APoppedFruitLeavesItsEffectWhereItStoodAndIsGoneHalfASecondLater) {
    SvEffectManager* effects = MakeEffects();
    struct Case {
        const char* what;
        SvBlockData data;
        bool makeBomb;
        bool effect;
    };
    const std::vector<Case> cases = {
        {"fruit", Data(eBlockType::Fruit, eFruitType::Purple), false, true},
        {"stone", Data(eBlockType::Stone, eFruitType::None, eBombType::None, eStoneType::Default), false,
         false},
        {"bomb hiding orange", Data(eBlockType::Fruit, eFruitType::Orange), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SvBlockData data = c.data;
        data.Position = {2.0f, -1.0f, 0.0f};
        SvBlock* block = NewBlock(data);
        if (c.makeBomb) block->ChangeToBomb(eBombType::Shape, eFruitType::Orange);
        // The handle turns false once the node is destroyed, so it can be tested after the wait,
        // when the raw block pointer must no longer be used.
        Handle<Node> node(&block->GetNode());
        // The count is compared with this baseline, not with zero: an effect lasts 1 s and a case
        // runs for 0.55 s, so the fruit's effect can still be active when the stone is popped.
        const std::size_t before = effects->ActiveEffects().size();

        EXPECT_TRUE(block->DestroyBlock());
        EXPECT_FALSE(node->ActiveSelf()) << "hidden at once";
        if (c.effect) {
            // Purple can be fixed here because the one case that expects an effect pops a purple
            // fruit. Exactly one child also shows that a single pop makes a single effect.
            Node* effectRoot = effects->ObjectRoot.DestroyRoots[static_cast<int>(eFruitType::Purple)].Get();
            ASSERT_EQ(effectRoot->ChildCount(), 1u);
            const Vector3 p = effectRoot->Child(0)->GetTransform().Position();
            EXPECT_NEAR(p.x, 2.0f, 1e-4);
            EXPECT_NEAR(p.y, -1.0f, 1e-4);
        } else {
            EXPECT_EQ(effects->ActiveEffects().size(), before) << "no effect for stones and bombs";
        }
        // The two waits bracket the limit: 0.45 s is short of half a second, and 0.45 + 0.1 = 0.55
        // s is past it.
        Run(0.45f);
        EXPECT_TRUE(node) << "still there just before half a second";
        Run(0.1f);
        EXPECT_FALSE(node) << "destroyed half a second after the pop";
    }
}

// MakeEffects is not called here. Hiding the node and destroying it later must not depend on an
// effect being shown, so one wait of 0.6 s, past the half second, is enough.
TEST_F(SvBlockTest, WithoutAnEffectManagerAFruitStillPops) {
    SvBlock* block = NewBlock(Data(eBlockType::Fruit, eFruitType::Red));
    Handle<Node> node(&block->GetNode());
    EXPECT_TRUE(block->DestroyBlock());
    EXPECT_FALSE(node->ActiveSelf());
    Run(0.6f);
    EXPECT_FALSE(node);
}

} // namespace
} // namespace Kavro::Sorvane::Tests
