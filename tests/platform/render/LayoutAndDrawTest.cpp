// Layout maths, camera conversions, draw order and frame change detection.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/input/Collider2D.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace Kavro;

namespace {

// Layout is float arithmetic, so each axis is compared within a tolerance.
void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// Gives each test a new engine with a render system and one canvas. The expected numbers rest on a
// 1920 x 1080 screen, whose centre is (960, 540).
class RenderTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers below run in declaration order and all build on
    // the engine. `render` is a borrowed pointer, since AddSystem takes over the unique_ptr.
    Engine engine;
    RenderSystem* render = engine.AddSystem(std::make_unique<RenderSystem>());
    Node* canvasNode = engine.CreateNode("Canvas");
    Canvas* canvas = canvasNode->AddComponent<Canvas>();

    RectTransform* UiNode(const char* name, Node* parent) {
        Node* n = engine.CreateNode(name, parent);
        return n->AddComponent<RectTransform>();
    }
    // Makes an opaque white texture, four bytes of 255 per pixel. At 100 pixels per unit, a sprite
    // 100 pixels wide is 1 world unit wide.
    std::shared_ptr<Sprite> MakeSprite(int w, int h) {
        auto tex = std::make_shared<Texture>(w, h, std::vector<std::uint8_t>(w * h * 4, 255));
        return std::make_shared<Sprite>(tex, 100.0f);
    }
};

TEST_F(RenderTest, AnchorsPivotAndAnchoredPositionPlaceRectangles) {
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, size, anchored;
        Vector2 worldBottomLeft, worldTopRight;
    };
    // The size is added to the span between the anchors, and the pivot is placed at the anchor
    // point plus the offset. In the second row the anchor is (0, 1080), so the pivot lands on (20,
    // 1060) and the box reaches down to 964 and right to 320. In the third the width is 1920 - 80
    // = 1840, centred on 960, which gives 40 to 1880.
    const Case cases[] = {
        // centred 200 x 100 box
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {860, 490}, {1060, 590}},
        // top-left corner, pivot top-left, 20 px in
        {{0, 1}, {0, 1}, {0, 1}, {300, 96}, {20, -20}, {20, 964}, {320, 1060}},
        // stretched across the width with 40 px margins, 120 high at the bottom
        {{0, 0}, {1, 0}, {0.5f, 0}, {-80, 120}, {0, 0}, {40, 0}, {1880, 120}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = UiNode("box", canvasNode);
        rt->Configure(c.anchorMin, c.anchorMax, c.pivot, c.size, c.anchored);
        auto corners = rt->WorldCorners();
        // Corner 0 is the bottom left and corner 2 the top right.
        ExpectNear({corners[0].x, corners[0].y}, c.worldBottomLeft);
        ExpectNear({corners[2].x, corners[2].y}, c.worldTopRight);
        ExpectNear(rt->AnchoredPosition(), c.anchored);
        engine.DestroyImmediate(&rt->GetNode());
    }
}

TEST_F(RenderTest, ResizingAParentKeepsChildrenAnchored) {
    RectTransform* panel = UiNode("panel", canvasNode);
    panel->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
    RectTransform* corner = UiNode("corner", &panel->GetNode());
    corner->Configure({1, 1}, {1, 1}, {1, 1}, {50, 50}, {-10, -10});
    RectTransform* fill = UiNode("fill", &panel->GetNode());
    fill->Configure({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // A corner-anchored node inside the stretched child keeps its place in that child as well.
    RectTransform* inner = UiNode("inner", &fill->GetNode());
    inner->Configure({1, 0}, {1, 0}, {1, 0}, {30, 30}, {-5, 5});

    // The panel now spans 660 to 1260 across and 440 to 640 up. Children must follow its new edges
    // while their anchored positions stay as configured.
    panel->SetSizeDelta({600, 200});
    ExpectNear(corner->AnchoredPosition(), {-10, -10});
    ExpectNear(inner->AnchoredPosition(), {-5, 5});
    auto in = inner->WorldCorners();
    // Corner 3 is the bottom right: (1260 - 5, 440 + 5) = (1255, 445).
    ExpectNear({in[3].x, in[3].y}, {960 + 300 - 5, 540 - 100 + 5});
    auto c = corner->WorldCorners();
    ExpectNear({c[2].x, c[2].y}, {960 + 300 - 10, 540 + 100 - 10});
    // Anchors from 0 to 1 with a zero size delta make the child exactly as large as its parent.
    EXPECT_FLOAT_EQ(fill->Size().x, 600);
    EXPECT_FLOAT_EQ(fill->Size().y, 200);
}

TEST_F(RenderTest, CameraConvertsBetweenWorldScreenAndViewport) {
    Node* camNode = engine.CreateNode("Camera");
    Camera* cam = camNode->AddComponent<Camera>();
    // Half the visible height: 10 units fill 1080 pixels, so one unit is 108 pixels.
    cam->orthographicSize = 5;
    camNode->GetTransform().SetPosition({1, 2, -10});
    EXPECT_EQ(Camera::Main(), cam);
    Vector3 vp = cam->WorldToViewportPoint({1, 2, 0});
    ExpectNear({vp.x, vp.y}, {0.5f, 0.5f});
    // y = 7 is 5 units above the camera, which is the top edge of the screen.
    Vector3 top = cam->WorldToScreenPoint({1, 7, 0});
    ExpectNear({top.x, top.y}, {960, 1080});
    Vector3 back = cam->ScreenToWorldPoint({0, 0, 0});
    // Screen (0, 0) is the bottom left. Half the width is 5 * 16 / 9, about 8.89 units, so x is
    // about -7.89, and y is 2 - 5 = -3.
    ExpectNear({back.x, back.y}, {1 - 5 * 16.0f / 9.0f, -3});
}

TEST_F(RenderTest, WorldBySortingOrderThenCanvasesBySortingOrderThenSiblings) {
    Node* camNode = engine.CreateNode("Camera");
    camNode->AddComponent<Camera>();
    auto sprite = MakeSprite(100, 100);
    // Created out of sorting order, so drawing in creation order would fail the test.
    for (auto [name, order] : {std::pair{"high", 5}, std::pair{"low", 2}, std::pair{"mid", 3}}) {
        auto* sr = engine.CreateNode(name)->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->sortingOrder = order;
    }
    Node* front = engine.CreateNode("FrontCanvas");
    // This canvas gets its image before the other canvas has any, yet it must be drawn last
    // because of its higher sorting order.
    front->AddComponent<Canvas>()->sortingOrder = 10;
    UiNode("front-image", front)->GetNode().AddComponent<Image>();
    UiNode("a", canvasNode)->GetNode().AddComponent<Image>();
    RectTransform* b = UiNode("b", canvasNode);
    b->GetNode().AddComponent<Image>();
    UiNode("b-child", &b->GetNode())->GetNode().AddComponent<Image>();
    UiNode("hidden", canvasNode)->GetNode().AddComponent<Image>();
    // An inactive node must produce no draw command at all.
    engine.FindNode("hidden")->SetActive(false);

    // The frame's commands are built during the step, so reading them earlier would miss these
    // nodes.
    engine.Step(0.016f);
    std::vector<std::string> order;
    for (const auto& c : render->Frame().commands)
        order.push_back(c.NodeName());
    EXPECT_EQ(order, (std::vector<std::string>{"low", "mid", "high", "a", "b", "b-child", "front-image"}));
}

TEST_F(RenderTest, SpriteQuadFollowsNodeAndCamera) {
    engine.CreateNode("Camera")->AddComponent<Camera>()->orthographicSize = 5.4f; // 100 px per unit
    auto* sr = engine.CreateNode("block")->AddComponent<SpriteRenderer>();
    sr->sprite = MakeSprite(100, 50);
    sr->GetTransform().SetPosition({1, 0, 0});
    // 100 pixels at 100 pixels per unit.
    EXPECT_FLOAT_EQ(sr->BoundsSize().x, 1.0f);
    engine.Step(0.016f);
    const auto& v = render->Frame().commands.at(0).vertices;
    // The node at x = 1 is drawn around 960 + 100 = 1060, so a 100 pixel wide quad runs from 1010
    // to 1110. Draw coordinates grow downwards, which puts the top edge at 540 - 25.
    ExpectNear(v[0].position, {960 + 50, 540 - 25}); // top-left in draw coordinates
    ExpectNear(v[2].position, {960 + 150, 540 + 25});
}

TEST_F(RenderTest, FilledImagesAndAlphaGroups) {
    RectTransform* bar = UiNode("bar", canvasNode);
    bar->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 20}, {0, 0});
    auto* img = bar->GetNode().AddComponent<Image>();
    img->type = Image::Type::Filled;
    img->SetFillAmount(0.25f);
    bar->GetNode().AddComponent<CanvasGroup>()->alpha = 0.5f;
    engine.Step(0.016f);
    const auto& v = render->Frame().commands.at(0).vertices;
    // A quarter of the 200 pixel width.
    EXPECT_NEAR(v[1].position.x - v[0].position.x, 50, 1e-3);
    // The group's alpha is multiplied into the vertex colour.
    EXPECT_NEAR(v[0].color.a, 0.5f, 1e-6);
    img->SetFillAmount(0);
    engine.Step(0.016f);
    // With nothing filled, the image is left out instead of drawn as an empty quad.
    EXPECT_TRUE(render->Frame().commands.empty());
    img->fillMethod = Image::FillMethod::Radial360;
    img->SetFillAmount(0.5f);
    engine.Step(0.016f);
    // A plain quad takes two triangles, or 6 indices; a half-filled radial shape needs more.
    EXPECT_GT(render->Frame().commands.at(0).indices.size(), 6u);
}

TEST_F(RenderTest, PreservedAspectKeepsAMirroredImageUpright) {
    // A 2:1 picture in a square: drawn 100 x 50 about the centre, and with the node mirrored
    // sideways it is mirrored, not turned upside down.
    for (float scaleX : {1.0f, -1.0f}) {
        RectTransform* box = UiNode("box", canvasNode);
        box->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
        box->GetTransform().SetLocalScale({scaleX, 1, 1});
        auto* img = box->GetNode().AddComponent<Image>();
        img->sprite = MakeSprite(200, 100);
        img->preserveAspect = true;
        engine.Step(0.016f);
        const auto& v = render->Frame().commands.at(0).vertices;
        // The distance is signed: 100 normally and -100 when mirrored, as the left and right
        // vertices change places.
        EXPECT_NEAR(v[1].position.x - v[0].position.x, 100 * scaleX, 1e-3) << scaleX;
        // Stays positive for both scales; a negative value would mean the picture is upside down.
        EXPECT_NEAR(v[3].position.y - v[0].position.y, 50, 1e-3) << scaleX;
        // Removes the box before the next scale, so that commands.at(0) belongs to the new one.
        engine.DestroyImmediate(&box->GetNode());
    }
}

TEST_F(RenderTest, UnchangedFramesAreReportedSoDrawingCanBeSkipped) {
    RectTransform* box = UiNode("box", canvasNode);
    box->GetNode().AddComponent<Image>();
    engine.Step(0.016f);
    // The first frame has no earlier one to match, so it counts as changed.
    EXPECT_TRUE(render->FrameChanged());
    engine.Step(0.016f);
    EXPECT_FALSE(render->FrameChanged());
    box->SetAnchoredPosition({5, 0});
    engine.Step(0.016f);
    EXPECT_TRUE(render->FrameChanged());
    ASSERT_EQ(render->HitTargets().size(), 1u);
    // Hit areas follow the move: the box is now centred on (965, 540), and (900, 540) lies outside
    // it.
    EXPECT_TRUE(render->HitTargets()[0].Contains({965, 540}));
    EXPECT_FALSE(render->HitTargets()[0].Contains({900, 540}));
}

TEST(InputTest, OnePointerOnePressPerTouchAndLatchedPerFrame) {
    Engine engine;
    Input* input = engine.AddSystem(std::make_unique<Input>());
    // A touch that also arrives as a mouse press counts once.
    input->Push({InputEvent::Type::PointerDown, {10, 20}});
    input->Push({InputEvent::Type::PointerDown, {10, 20}});
    // Pushed events take effect at the next step, which sets the state for that whole frame.
    engine.Step(0.016f);
    EXPECT_TRUE(input->PointerPressed());
    EXPECT_TRUE(input->PointerHeld());
    engine.Step(0.016f);
    EXPECT_FALSE(input->PointerPressed()) << "pressed lasts one frame";
    EXPECT_TRUE(input->PointerHeld());
    // A quick tap inside one frame is both pressed and released.
    input->Push({InputEvent::Type::PointerUp, {10, 20}});
    input->Push({InputEvent::Type::PointerDown, {30, 40}});
    input->Push({InputEvent::Type::PointerUp, {30, 40}});
    engine.Step(0.016f);
    // The first release ends the earlier touch and the tap adds its own press and release, so both
    // flags are set in one frame. Held follows the last event, and so does the position.
    EXPECT_TRUE(input->PointerReleased());
    EXPECT_TRUE(input->PointerPressed());
    EXPECT_FALSE(input->PointerHeld());
    EXPECT_EQ(input->PointerPosition(), Vector2(30, 40));
}

// The box covers -1 to 1 on both axes and the circle reaches 0.5 around (1, 0), so they overlap
// near x = 0.9. The zero direction makes each ray a test of a single point.
TEST(Physics2DTest, PicksTheTopmostColliderUnderAPoint) {
    Engine engine;
    Node* a = engine.CreateNode("a");
    a->AddComponent<BoxCollider2D>()->size = {2, 2};
    Node* b = engine.CreateNode("b");
    b->GetTransform().SetPosition({1, 0, 0});
    b->AddComponent<CircleCollider2D>()->radius = 0.5f;
    // About 0.82 from the circle's centre, so this point lies in the box alone.
    EXPECT_EQ(&Physics2D::Raycast(engine, {0.2f, 0.2f}, {0, 0}).collider->GetNode(), a);
    EXPECT_EQ(&Physics2D::Raycast(engine, {0.9f, 0}, {0, 0}).collider->GetNode(), b);
    EXPECT_FALSE(Physics2D::Raycast(engine, {5, 5}, {0, 0}));
    // The same point now finds the box, because the collider of an inactive node is passed over.
    b->SetActive(false);
    EXPECT_EQ(&Physics2D::Raycast(engine, {0.9f, 0}, {0, 0}).collider->GetNode(), a);
}

} // namespace
