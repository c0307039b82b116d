// The stage buttons of the lobby: clickable unless locked, the first stars lit with the root's
// sprites, a sub stage shown from its catalogue record (and left alone without one), and both
// configured from a scene file.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SvRoot.h"
#include "data/SvNetData_StageInfo.h"
#include "framework/data/KDataInfoManager.h"
#include "lobby/SvMainStageInfo.h"
#include "lobby/SvSubStageInfo.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Sprite.h"
#include "platform/scene/SceneFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Kavro::Sorvane::Tests {
namespace {

// Each test gets its own engine and sprites. A test calls MakeRoot if the widget should find star
// sprites, then MakeWidget, then InitInfo, and reads the outcome from the button's interactable
// flag and from Stars. MakeRoot can also run after a widget exists, because the widget does not
// need the root until InitInfo.
class SvStageInfoWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessBackend::InstallSystems(engine); }
    // The manager is a singleton that outlives the fixture, so it is reset here to keep one test's
    // state from reaching the next.
    void TearDown() override { KDataInfoManager::ResetInstance(); }

    void MakeRoot() {
        Node* node = engine.CreateNode("Root");
        // The node stays inactive until both sprites are assigned, so the root never becomes
        // active with its star sprites still unset.
        node->SetActive(false);
        auto* root = node->AddComponent<SvRoot>();
        root->ResourceSetting.StarOnSprite = starOn;
        root->ResourceSetting.StarOffSprite = starOff;
        node->SetActive(true);
    }

    // W must have a Button handle and an iterable StarImages. The button sits on the widget's own
    // node and the stars on child nodes that share one name, so tests reach them through the
    // handles and not by name.
    template <class W>
    W* MakeWidget() {
        Node* node = engine.CreateNode("Stage");
        auto* widget = node->AddComponent<W>();
        widget->Button = Handle<Kavro::Button>(node->AddComponent<Kavro::Button>());
        for (auto& star : widget->StarImages)
            star = Handle<Image>(engine.CreateNode("Star", node)->AddComponent<Image>());
        return widget;
    }

    // "+" for a lit star, "-" for an unlit one, "?" for any other sprite.
    std::string Stars(const SvMainStageInfo& widget) const {
        // Sprites are compared by pointer, and each star handle is dereferenced unchecked, so the
        // widget must have all its stars set.
        std::string out;
        for (const auto& star : widget.StarImages)
            out += star->sprite == starOn ? '+' : star->sprite == starOff ? '-' : '?';
        return out;
    }

    Engine engine;
    // All three sprites are default-built and differ only in their address, which is enough for
    // the pointer comparison in Stars.
    std::shared_ptr<const Sprite> starOn = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> starOff = std::make_shared<Sprite>();
    std::shared_ptr<const Sprite> other = std::make_shared<Sprite>();
};

// One input pair and the result expected from it, shared by the main and sub stage tests.
struct StarCase {
    bool isLock;
    int starCount;
    bool interactable;
    const char* stars;
};
// The lock and the stars are independent: a locked stage with 2 stars still shows "++-". Counts
// outside the range are tolerated: 7 lights all three stars and -1 lights none.
const std::vector<StarCase> kStarCases = {
    {false, 0, true, "---"}, {false, 1, true, "+--"}, {true, 2, false, "++-"},  {false, 3, true, "+++"},
    {true, 0, false, "---"}, {false, 7, true, "+++"}, {false, -1, true, "---"},
};

TEST_F(SvStageInfoWidgetTest, AMainStageShowsItsLockAndItsFirstStarsLit) {
    MakeRoot();
    auto* widget = MakeWidget<SvMainStageInfo>();
    // One widget serves all rows, so the step from 3 stars to 0 also checks that lit stars are
    // switched off again.
    for (const StarCase& c : kStarCases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.isLock << ", stars " << c.starCount);
        widget->InitInfo(c.isLock, c.starCount);
        EXPECT_EQ(widget->Button->interactable, c.interactable);
        EXPECT_EQ(Stars(*widget), c.stars);
    }
}

TEST_F(SvStageInfoWidgetTest, ASubStageShowsItsRecord) {
    MakeRoot();
    auto* widget = MakeWidget<SvSubStageInfo>();
    for (const StarCase& c : kStarCases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.isLock << ", stars " << c.starCount);
        auto record = std::make_shared<SvNetData_StageInfo>();
        record->IsLock = c.isLock;
        record->StarCount = c.starCount;
        widget->InitInfo(record);
        EXPECT_EQ(widget->Button->interactable, c.interactable);
        EXPECT_EQ(Stars(*widget), c.stars);
    }
}

TEST_F(SvStageInfoWidgetTest, ASubStageWithoutARecordIsLeftUnchanged) {
    MakeRoot();
    auto* widget = MakeWidget<SvSubStageInfo>();
    // Puts the widget in a known state first: locked, with stars "++-".
    widget->InitInfo(true, 2);
    // The third star gets a foreign sprite, so any rewrite of the stars would turn its "?" into
    // "+" or "-".
    widget->StarImages[2]->sprite = other;
    // The typed empty pointer selects the record overload.
    widget->InitInfo(std::shared_ptr<SvNetData_StageInfo>());
    EXPECT_FALSE(widget->Button->interactable);
    EXPECT_EQ(Stars(*widget), "++?");
}

TEST_F(SvStageInfoWidgetTest, WithoutARootOnlyTheLockIsShownAndMissingPartsAreSkipped) {
    auto* widget = MakeWidget<SvMainStageInfo>();
    for (auto& star : widget->StarImages)
        star->sprite = other;
    // With sprites available, a count of 3 would give "+++"; without a root the stars keep the
    // sprite they had.
    widget->InitInfo(true, 3);
    EXPECT_FALSE(widget->Button->interactable);
    EXPECT_EQ(Stars(*widget), "???");

    MakeRoot();
    // This widget has no button and only its middle star, borrowed from the first widget. A count
    // of 2 covers indexes 0 and 1, so the borrowed star lights only if the empty slot before it is
    // passed over without ending the loop.
    auto* bare = engine.CreateNode("Bare")->AddComponent<SvMainStageInfo>();
    bare->StarImages[1] = widget->StarImages[1];
    bare->InitInfo(false, 2);
    EXPECT_EQ(widget->StarImages[1]->sprite, starOn);
}

TEST_F(SvStageInfoWidgetTest, BothWidgetsTakeTheirButtonAndStarsFromAScene) {
    MakeRoot();
    // Star paths start at the root's name, which keeps the two sets of S0 to S2 apart.
    const char* text = R"({"roots": [
      {"name": "Main", "components": [
        {"type": "Kavro.Button"},
        {"type": "Kavro.Sorvane.SvMainStageInfo", "fields": {"Button": {"node": "Main"},
          "StarImages": [{"node": "Main/S0"}, {"node": "Main/S1"}, {"node": "Main/S2"}]}}],
       "children": [{"name": "S0", "components": [{"type": "Kavro.Image"}]},
                    {"name": "S1", "components": [{"type": "Kavro.Image"}]},
                    {"name": "S2", "components": [{"type": "Kavro.Image"}]}]},
      {"name": "Sub", "components": [
        {"type": "Kavro.Button"},
        {"type": "Kavro.Sorvane.SvSubStageInfo", "fields": {"Button": {"node": "Sub"},
          "StarImages": [{"node": "Sub/S0"}, {"node": "Sub/S1"}, {"node": "Sub/S2"}]}}],
       "children": [{"name": "S0", "components": [{"type": "Kavro.Image"}]},
                    {"name": "S1", "components": [{"type": "Kavro.Image"}]},
                    {"name": "S2", "components": [{"type": "Kavro.Image"}]}]}]})";
    std::shared_ptr<SceneFile> scene = SceneFile::FromJson(text, "StageWidgets.scene");
    ASSERT_NE(scene, nullptr);
    std::vector<Node*> roots = scene->Instantiate(engine);
    // Roots are read by position below, Main at 0 and Sub at 1, so the count must hold before
    // indexing.
    ASSERT_EQ(roots.size(), 2u);

    auto* main = roots[0]->GetComponent<SvMainStageInfo>();
    auto* sub = roots[1]->GetComponent<SvSubStageInfo>();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(sub, nullptr);
    // The handles must point at the components of the instantiated nodes themselves.
    EXPECT_EQ(main->Button.Get(), roots[0]->GetComponent<Kavro::Button>());
    EXPECT_EQ(sub->StarImages[2].Get(), roots[1]->Find("S2")->GetComponent<Image>());
    main->InitInfo(true, 1);
    auto record = std::make_shared<SvNetData_StageInfo>();
    // IsLock is left at its default, which the interactable check below expects to mean unlocked.
    record->StarCount = 2;
    sub->InitInfo(record);
    EXPECT_FALSE(main->Button->interactable);
    EXPECT_EQ(Stars(*main), "+--");
    EXPECT_TRUE(sub->Button->interactable);
    EXPECT_EQ(Stars(*sub), "++-");
}

} // namespace
} // namespace Kavro::Sorvane::Tests
