// The blur panel's commands, and font metrics without an installed engine.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/BlurPanel.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui/UiTestScene.h"

using namespace Kavro;
using namespace Kavro::UiTest;

namespace {

class BlurPanelTest : public UiScene {};

TEST_F(BlurPanelTest, BlursItsRectangleThenTintsIt) {
    Node* n = UiNode("UIBlurImage", nullptr, {1920, 1080});
    BlurPanel* blur = n->AddComponent<BlurPanel>();
    blur->SetFloat("_Radius", 5);
    Step();
    auto cmds = render->Frame().ByNode("UIBlurImage");
    ASSERT_EQ(cmds.size(), 1u); // a clear colour adds no quad
    EXPECT_EQ(cmds[0]->kind, DrawCommand::Kind::Blur);
    EXPECT_EQ(cmds[0]->area, (RectF{0, 0, 1920, 1080}));
    EXPECT_FLOAT_EQ(cmds[0]->radius, 5);

    blur->color = {0, 0, 0, 0.3f};
    blur->SetRadius(8);
    Step();
    cmds = render->Frame().ByNode("UIBlurImage");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_FLOAT_EQ(cmds[0]->radius, 8);
    EXPECT_EQ(cmds[1]->kind, DrawCommand::Kind::Triangles);
    EXPECT_FLOAT_EQ(cmds[1]->vertices[0].color.a, 0.3f);

    // Radius 0 blurs nothing; an unknown property is reported and changes nothing.
    LogCapture log;
    blur->SetFloat("_Strength", 3);
    EXPECT_TRUE(log.Contains("_Strength"));
    blur->SetRadius(0);
    Step();
    cmds = render->Frame().ByNode("UIBlurImage");
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0]->kind, DrawCommand::Kind::Triangles);

    // It catches the pointer, so a popup's background blocks what lies under it.
    Step();
    EXPECT_EQ(ui->Raycast(engine, kCentre), blur);

    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.BlurPanel");
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->FindField("_Radius"), nullptr);
}

TEST(FontEngineTest, WithoutAnEngineTextIsMeasuredByEstimate) {
    auto previous = FontEngine::Install(nullptr);
    EXPECT_EQ(FontEngine::Installed(), nullptr);
    FontEngine& f = FontEngine::Current();
    EXPECT_FLOAT_EQ(f.Advance(kDefaultFont, 40, "가a "), 40 + 20 + 12);
    EXPECT_GT(f.LineHeight(kDefaultFont, 40), 40);
    {
        Engine engine;
        Node* n = engine.CreateNode("Label");
        n->AddComponent<RectTransform>()->SetSizeDelta({100, 100});
        Text* t = n->AddComponent<Text>();
        t->text = "가나다";
        t->fontSize = 40;
        EXPECT_EQ(t->GetLayout().lines.size(), 2u); // 120 px of text in 100
    }
    FontEngine::Install(previous);
}

} // namespace
