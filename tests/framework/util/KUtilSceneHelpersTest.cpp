// The toolbox's operations over the scene: finding descendants by name, the cached component
// lookup, layers, particles and the camera search; capsule arithmetic under scale; animation
// times; screen picking by layer and reach and the ground plane; layout boxes and coordinate
// conversions; quads, boxes and their corners. Expected values are worked out by hand.
#include <gtest/gtest.h>

#include "framework/util/KUtil.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/input/Collider2D.h"
#include "platform/input/Collider3D.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Kavro {
namespace {

// Checks one component at a time, so a failure shows which axis is off. The default tolerance
// leaves room for the rounding that rotations and scaled sums bring in; results that must be exact
// are compared with EXPECT_EQ instead.
void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Carries no data, so the tests tell one from another only by its address.
class Marker : public Component {};

// gtest builds a new fixture for each test, so nodes and captured log lines do not carry over from
// one test to the next. The log is declared last and is therefore destroyed before the engine.
class KUtilSceneHelpersTest : public ::testing::Test {
protected:
    Engine engine;
    LogCapture log;
};

TEST_F(KUtilSceneHelpersTest, DescendantsByNameDepthFirstEachChildBeforeItsSubtree) {
    Node* root = engine.CreateNode("Root");
    Node* a = engine.CreateNode("A", root);
    Node* deep = engine.CreateNode("Leaf", a);
    Node* b = engine.CreateNode("Leaf", root); // a child, after A's subtree in order
    Node* c = engine.CreateNode("Leaf", b);
    b->AddComponent<Marker>();
    c->AddComponent<Marker>();
    // The tree is Root over A and b, with deep under A and c under b; deep, b and c are all named
    // "Leaf". Depth first reaches deep before b, while a search level by level would return b.
    EXPECT_EQ(KUtil::FindChild(root, "Leaf"), deep);
    EXPECT_EQ(KUtil::FindChild(nullptr, "Leaf"), nullptr);
    EXPECT_EQ(KUtil::FindChildren(root, "Leaf"), (std::vector<Node*>{deep, b, c}));
    // The singular lookup settles on the first node of that name and stops there, even if it lacks
    // the component. The plural one below visits every match and leaves out deep, which has no
    // Marker.
    EXPECT_EQ(KUtil::FindChildComponent<Marker>(root, "Leaf"), nullptr) << "the first Leaf has none";
    EXPECT_EQ(KUtil::FindChildrenComponents<Marker>(root, "Leaf"),
              (std::vector<Marker*>{b->GetComponent<Marker>(), c->GetComponent<Marker>()}));

    Node* made = KUtil::CreateNode("Made", a);
    EXPECT_EQ(made->Parent(), a);
    // Moved off the origin first, so that the zero local position after SetParent proves the call
    // resets it. Keeping either the local or the world position would leave (3, 3, 3), as all the
    // parents stand at the origin.
    made->GetTransform().SetPosition({3, 3, 3});
    KUtil::SetParent(made, b);
    EXPECT_EQ(made->Parent(), b);
    EXPECT_EQ(made->GetTransform().LocalPosition(), Vector3::Zero());

    // Copies nothing; moves the destination's children under the source.
    KUtil::CopyAllComponents(a, b, true);
    // c began under b, the destination, and ends under a, the source. b still has its single
    // Marker, so no component was added to it or taken from it.
    EXPECT_EQ(c->Parent(), a);
    EXPECT_EQ(b->GetComponents<Marker>().size(), 1u);
}

TEST_F(KUtilSceneHelpersTest, ComponentLookupsAreCachedNoneIncluded) {
    Node* n = engine.CreateNode("N");
    Node* child = engine.CreateNode("Child", n);
    // This lookup has to come before AddComponent: it is what stores the "none" that the next
    // lookup returns.
    EXPECT_EQ(KUtil::GetComponent<Marker>(n), nullptr);
    auto* added = n->AddComponent<Marker>();
    EXPECT_EQ(KUtil::GetComponent<Marker>(n), nullptr) << "a cached none stays none";
    // With true the search goes on to the parents: the child has no Marker yet, so the one on n is
    // found.
    EXPECT_EQ(KUtil::GetComponent<Marker>(child, true), added);
    auto* own = child->AddComponent<Marker>();
    EXPECT_EQ(KUtil::GetComponent<Marker>(child, true), added) << "cached";
    // The lookup with parents and the one without are remembered apart. The first still answers
    // with n's Marker, while this one is asked for the first time and finds the child's own.
    EXPECT_EQ(KUtil::GetComponent<Marker>(child), own);
    engine.DestroyImmediate(own);
    EXPECT_EQ(KUtil::GetComponent<Marker>(child), nullptr) << "a destroyed component is looked up afresh";
}

TEST_F(KUtilSceneHelpersTest, LayersParticlesAndTheCameraSearch) {
    Node* root = engine.CreateNode("Root");
    Node* kid = engine.CreateNode("Kid", root);
    ASSERT_TRUE(Layers::SetLayerName(9, "Fruit"));
    KUtil::SetLayer(root, "Fruit");
    // The child is checked rather than the root, to show that the layer is set on the whole
    // subtree.
    EXPECT_EQ(kid->Layer(), 9);
    KUtil::MoveToLayer(root, 2);
    EXPECT_EQ(kid->Layer(), 2);
    // An unknown name changes nothing: the root stays on layer 2 from the call before, and the log
    // names the missing layer.
    KUtil::SetLayer(root, "NoSuchLayer");
    EXPECT_EQ(root->Layer(), 2);
    EXPECT_TRUE(log.Contains("KUtil.SetLayer: there is no layer \"NoSuchLayer\"."));
    // 33 mod 32 is 1, and bit 1 is the one set in 0b10. Layer 2 would need 0b100, so the next
    // check fails to match.
    EXPECT_TRUE(KUtil::InLayerMask(0b10, 33)) << "layer mod 32";
    EXPECT_FALSE(KUtil::InLayerMask(0b10, 2));

    Node* fx = engine.CreateNode("Fx");
    auto* burst = engine.CreateNode("Burst", fx)->AddComponent<ParticleSystem>();
    // Switched off so that activating the node cannot start the system by itself; if it plays,
    // SetParticlesActive started it.
    burst->playOnAwake = false;
    fx->SetActive(false);
    KUtil::SetParticlesActive(fx, true);
    EXPECT_TRUE(fx->ActiveSelf());
    EXPECT_TRUE(burst->IsPlaying());
    KUtil::SetParticlesActive(fx, false);
    // Turning the particles off pauses the system.
    EXPECT_TRUE(burst->IsPaused());

    // No camera is created in this test, so the search comes back empty and writes its warning
    // exactly once.
    EXPECT_EQ(KUtil::FindCamera(root), nullptr);
    EXPECT_EQ(
        log.Count(
            LogLevel::Warning,
            "No camera exists with the CameraMonitor component. Has this component been added to a camera?"),
        1);
}

TEST_F(KUtilSceneHelpersTest, CapsuleCapsAndRadiiFollowTheNodesScale) {
    Node* n = engine.CreateNode("Body");
    n->GetTransform().SetPosition({10, 0, 0});
    // The y scale differs from x and z, so the test can tell the factor along the capsule's axis
    // from the one across it.
    n->GetTransform().SetLocalScale({2, 3, 2});
    auto* capsule = n->AddComponent<CapsuleCollider>();
    // Direction 1 is the y axis, so the height takes the y scale, 3, and the radius takes the
    // larger of x and z, 2.
    capsule->height = 4, capsule->radius = 1, capsule->center = {0, 1, 0}, capsule->direction = 1;
    // height 4 x 3 = 12, radius 1 x 2 = 2, centre (0, 3, 0):
    // first cap (10, 0, 0) + (0, 3, 0) + up x (2 - 6); second 12 - 4 higher.
    Vector3 first, second;
    KUtil::CapsuleColliderEndCaps(*capsule, first, second);
    ExpectNear(first, {10, -1, 0});
    ExpectNear(second, {10, 7, 0});
    EXPECT_FLOAT_EQ(KUtil::CapsuleColliderHeightMultiplier(*capsule), 3);
    EXPECT_FLOAT_EQ(KUtil::ColliderRadiusMultiplier(*capsule), 2);
    capsule->direction = 2;
    EXPECT_EQ(KUtil::CapsuleColliderDirection(*capsule), Vector3::Forward());
    // A direction outside 0 to 2 falls back to the x axis, and the radius multiplier follows the
    // same fallback: the larger of 3 and 2.
    capsule->direction = 7;
    EXPECT_EQ(KUtil::CapsuleColliderDirection(*capsule), Vector3::Right());
    EXPECT_FLOAT_EQ(KUtil::ColliderRadiusMultiplier(*capsule), 3) << "x is the axis: the larger of y and z";

    auto* sphere = engine.CreateNode("Ball")->AddComponent<SphereCollider>();
    sphere->GetTransform().SetLocalScale({1, 5, 2});
    // A sphere has no axis, so the largest of the three scales, 5, applies to its radius.
    EXPECT_FLOAT_EQ(KUtil::ColliderRadiusMultiplier(*sphere), 5);
    sphere->center = {0, 1, 0}; // world centre (0, 5, 0)
    // A point level with the world centre still counts as under the collider; one 0.1 higher does
    // not.
    EXPECT_TRUE(KUtil::IsUnderCollider(sphere->GetTransform(), *sphere, {3, 5, 0}));
    EXPECT_FALSE(KUtil::IsUnderCollider(sphere->GetTransform(), *sphere, {0, 5.1f, 0}));

    Vector3 a, b;
    // This overload takes plain numbers instead of a collider. The caps lie 2 / 2 - 0.5 = 0.5 from
    // the centre along the axis. The first is on the down side, which the turn makes the right,
    // hence x = 1 + 0.5; the second is at 1 - 0.5.
    KUtil::CapsuleColliderEndCaps(2, 0.5f, {0, 0, 0}, {0, 1, 0}, {1, 1, 1}, Quaternion::Euler(0, 0, 90), a,
                                  b);
    // The axis turned a quarter about z: up becomes left.
    ExpectNear(a, {1.5f, 1, 1});
    ExpectNear(b, {0.5f, 1, 1});
}

TEST_F(KUtilSceneHelpersTest, AnimationTimesAsSharesOfTheClip) {
    auto* anim = engine.CreateNode("Fox")->AddComponent<Animator>();
    AnimationClip spin;
    spin.name = "Spin";
    // Each key is a time and an angle, so the clip is 2 long and turns 180 degrees. A share of
    // 0.25 is time 0.5 and 45 degrees.
    spin.rotationKeys = {{0, 0}, {2, 180}};
    anim->clips = {spin};
    KUtil::SetAnimationTime(anim, "Spin", 0.25f);
    EXPECT_EQ(KUtil::GetCurrentAnimationName(anim), "Spin");
    EXPECT_FLOAT_EQ(KUtil::GetAnimationDuration(anim), 2);
    EXPECT_FLOAT_EQ(KUtil::GetAnimationNormalTime(anim), 0.25f);
    EXPECT_FLOAT_EQ(KUtil::GetAnimationTime(anim), 0.5f);
    EXPECT_NEAR(anim->GetTransform().LocalEulerAngles().z, 45, 1e-3f) << "the pose a quarter in";
    // Without a name the clip already playing is moved: 0.75 x 2 = 1.5.
    KUtil::SetAnimationTime(anim, 0.75f);
    EXPECT_FLOAT_EQ(KUtil::GetAnimationTime(anim), 1.5f);
    // A null animator is accepted and reads as no name and time zero.
    EXPECT_EQ(KUtil::GetCurrentAnimationName(nullptr), "");
    EXPECT_FLOAT_EQ(KUtil::GetAnimationTime(nullptr), 0);
}

TEST_F(KUtilSceneHelpersTest, PickingThroughTheScreenByLayerAndReach) {
    HeadlessBackend::InstallSystems(engine);
    Camera* camera = engine.CreateNode("Camera")->AddComponent<Camera>();
    // Ten units in front of the plane z = 0, which gives the hit distance of 10 below.
    camera->GetTransform().SetPosition({0, 0, -10});
    Layers::SetLayerName(4, "Crates");
    Node* near = engine.CreateNode("Near");
    near->SetLayer(4);
    near->GetTransform().SetPosition({1, 1, 0});
    near->AddComponent<BoxCollider2D>()->size = {2, 2};
    Node* far = engine.CreateNode("Far");
    // Same x and y as the near node, so one ray meets both and only the layer and the distance
    // tell them apart. It lies 20010 from the camera: inside a reach of 99999, beyond one of 9999.
    far->GetTransform().SetPosition({1, 1, 20000});
    far->AddComponent<CircleCollider2D>()->radius = 1;
    // (1, 1) in the world: 108 pixels a unit from the centre.
    const Vector3 onThem{960 + 108, 540 + 108, 0};

    RaycastHit hit;
    // Only the near node is on layer 4, so the name leaves the far one out.
    ASSERT_TRUE(KUtil::RaycastScreen(camera, onThem, hit, "Crates"));
    EXPECT_EQ(&hit.collider->GetNode(), near);
    EXPECT_NEAR(hit.distance, 10, 1e-4f);
    ExpectNear(hit.point, {1, 1, 0});
    auto all = KUtil::RaycastAllScreen(camera, onThem);
    ASSERT_EQ(all.size(), 2u) << "99999 units reach the far one";
    EXPECT_EQ(&all[1].collider->GetNode(), far);
    // The mask -1 has every bit set, so it is the reach and not the layer that drops the far node.
    EXPECT_EQ(KUtil::RaycastScreenAll(onThem, -1).size(), 1u) << "9999 units do not";
    // Neither collider is on layer 3. The hit still holds the earlier result at this point, and
    // the miss must clear it so that a caller does not read a stale one.
    EXPECT_FALSE(KUtil::RaycastScreen(onThem, hit, 1 << 3));
    EXPECT_FALSE(hit);
    EXPECT_FALSE(KUtil::RaycastScreen({10, 10, 0}, hit, std::string()));
    // The point is over both colliders, yet an unknown layer name makes the pick miss and is
    // logged.
    EXPECT_FALSE(KUtil::RaycastScreen(onThem, hit, std::string("Nowhere")));
    EXPECT_TRUE(log.Contains("there is no layer \"Nowhere\""));

    // Filled with nines so that the zero after the failed call shows the output was reset. The
    // camera looks along z, parallel to the ground at y = 0, so the ray never meets it.
    Vector3 ground{9, 9, 9};
    EXPECT_FALSE(KUtil::RaycastGround(camera, onThem, ground)) << "looking along the ground";
    EXPECT_EQ(ground, Vector3::Zero());
    camera->GetTransform().SetPosition({3, 10, 4});
    camera->GetTransform().SetRotation(Quaternion::Euler(90, 0, 0)); // looking down
    // The middle of the screen looks straight down from (3, 10, 4), so x and z are kept and y
    // becomes 0.
    ASSERT_TRUE(KUtil::RaycastGround(camera, {960, 540, 0}, ground));
    ExpectNear(ground, {3, 0, 4});
}

TEST_F(KUtilSceneHelpersTest, LayoutBoxesAndCoordinates) {
    HeadlessBackend::InstallSystems(engine);
    Camera* camera = engine.CreateNode("Camera")->AddComponent<Camera>();
    camera->GetTransform().SetPosition({0, 0, -10});
    Node* canvasNode = engine.CreateNode("Canvas");
    Canvas* canvas = canvasNode->AddComponent<Canvas>();
    // A new layout node is stretched over its parent: the anchors run from corner to corner and
    // the size is the canvas's 1920 x 1080.
    RectTransform* box = KUtil::CreateUINode("Box", KUtil::GetRectTransform(canvasNode));
    EXPECT_EQ(box->AnchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(box->AnchorMax(), (Vector2{1, 1}));
    EXPECT_EQ(box->Size(), (Vector2{1920, 1080}));
    // Anchored and pivoted at the middle and offset by (100, 50), the box is centred on (960 +
    // 100, 540 + 50) = (1060, 590). The scale of 2 set next doubles 400 x 200 on the screen.
    box->Configure({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {100, 50});
    box->GetTransform().SetLocalScale({2, 2, 1});
    RectF screen = KUtil::GetScreenRect(box);
    EXPECT_FLOAT_EQ(screen.x, 1060);
    // Here y is counted down from the top of the screen, while the box's own position counts up
    // from the bottom.
    EXPECT_FLOAT_EQ(screen.y, 1080 - 590);
    EXPECT_FLOAT_EQ(screen.width, 800);
    EXPECT_FLOAT_EQ(screen.height, 400);

    // The box is centred on (1060, 590), 800 x 400 on the screen: 200 pixels right is 100 local.
    Vector2 local;
    EXPECT_TRUE(KUtil::ScreenPointToLocalPointInRectangle(box, {1260, 590}, local));
    EXPECT_EQ(local, (Vector2{100, 0}));
    // The box begins at x = 1060 - 400 = 660, so this point is outside; the call then also zeroes
    // the output.
    EXPECT_FALSE(KUtil::ScreenPointToLocalPointInRectangle(box, {100, 100}, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
    Vector2 onCanvas;
    ASSERT_TRUE(KUtil::WorldToCanvasPosition(canvas, {1, -1, 0}, onCanvas));
    // Measured from the middle of the canvas at 108 pixels a unit, with y pointing up.
    EXPECT_EQ(onCanvas, (Vector2{108, -108}));
    // The pointer goes to the box's lower right corner, half of 800 right and half of 400 down
    // from its centre. Unit positions run from (0, 0) at the lower left, so (1, 0) is expected
    // once the frame has been stepped.
    Input::Of(engine)->Push({InputEvent::Type::PointerMove, {1060 + 400, 590 - 200}, {}, {}, 0, 0});
    engine.Step(0.016f);
    Vector2 unit = KUtil::GetCanvasMouseUnitPos(canvas, box);
    EXPECT_NEAR(unit.x, 1, 1e-4f);
    EXPECT_NEAR(unit.y, 0, 1e-4f);

    // Clears the offset and the scale of 2 left from above as well as stretching the box.
    KUtil::Stretch(box);
    EXPECT_EQ(box->AnchoredPosition(), (Vector2{0, 0}));
    EXPECT_EQ(box->GetTransform().LocalScale(), Vector3::One());

    Button* button = KUtil::CreateButton(box, nullptr, "확인");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetNode().Parent(), &box->GetNode());
    EXPECT_EQ(button->GetNode().GetComponent<RectTransform>()->Size(), (Vector2{160, 30}));
    // The caption sits on a child node named "Text", which other code has to look up by that name.
    EXPECT_EQ(button->GetNode().Find("Text")->GetComponent<Text>()->text, "확인");
    InputField* field = KUtil::CreateInputField(box, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field->textComponent.Get(), nullptr);
    // Creating a field does not give it the focus.
    EXPECT_FALSE(KUtil::IsAnyInputFieldFocus());
    Node* panel = KUtil::CreatePanel(box, nullptr);
    EXPECT_EQ(panel->GetComponent<RectTransform>()->Size(), box->Size());
    // A missing sprite is logged, but the renderer is still added and returned.
    EXPECT_NE(KUtil::AddSpriteRenderer(panel, "Sprites/NoSuchSprite"), nullptr);
    EXPECT_TRUE(log.Contains("there is no sprite \"Sprites/NoSuchSprite\""));
}

TEST_F(KUtilSceneHelpersTest, QuadsBoxesAndCorners) {
    // Corners lie at half the width and height, in columns: bottom then top on the left, then the
    // same on the right. The two triangles share the edge between vertices 1 and 2 and wind the
    // same way, which must hold if the order is ever changed.
    auto mesh = KUtil::CreateQuadMesh(4, 2);
    EXPECT_EQ(mesh->vertices, (std::vector<Vector3>{{-2, -1, 0}, {-2, 1, 0}, {2, -1, 0}, {2, 1, 0}}));
    EXPECT_EQ(mesh->uv, (std::vector<Vector2>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(mesh->normals, (std::vector<Vector3>(4, {0, 0, 1})));
    EXPECT_EQ(mesh->bounds.extents, (Vector3{2, 1, 0}));

    Node* quad = KUtil::CreateQuad("Quad", 2, 2);
    // The quad now covers x from 3 to 5, so the minimum of 0 below can only come from the origin.
    quad->GetTransform().SetPosition({4, 0, 0});
    Node* model = engine.CreateNode("Model");
    quad->SetParent(model);
    Bounds box = KUtil::FindBoundingBox(model);
    ExpectNear(box.Min(), {0, -1, 0}); // begun from an empty box at the origin
    ExpectNear(box.Max(), {5, 1, 0});
    EXPECT_EQ(KUtil::MakeBoundingBoxLine(model)->Name(), "BoundingBox");

    // Built from a centre and a full size, so the extents are (1, 2, 3) and the box runs from (0,
    // -2, -3) to (2, 2, 3).
    Bounds b({1, 0, 0}, {2, 4, 6});
    auto corners = KUtil::GetCorners(b);
    EXPECT_EQ(corners[0], (Vector3{0, -2, -3}));
    // The index works as bits: bit 0 picks the far z, bit 1 the far y, and 7 is the maximum on
    // every axis.
    EXPECT_EQ(corners[1], (Vector3{0, -2, 3}));
    EXPECT_EQ(corners[2], (Vector3{0, 2, -3}));
    EXPECT_EQ(corners[7], (Vector3{2, 2, 3}));
    // With false the corners are relative to the centre, so its x of 1 is not added.
    EXPECT_EQ(KUtil::GetCorners(b, false)[0], (Vector3{-1, -2, -3}));

    // A quarter turn of yaw carries x to -z and z to x.
    Transform& tm = engine.CreateNode("Turned")->GetTransform();
    tm.SetPosition({5, 0, 0});
    tm.SetRotation(Quaternion::Euler(0, 90, 0));
    Bounds carried = KUtil::TransformBounds(tm, b);
    // The centre (1, 0, 0) turns into (0, 0, -1) and moves by 5 in x; the x and z extents change
    // places.
    ExpectNear(carried.center, {5, 0, -1});
    ExpectNear(carried.extents, {3, 2, 1});
    // A quarter turn leaves the box aligned with the axes, so the way back restores it exactly. At
    // a slanted angle an enclosing box would be larger than the original.
    Bounds back = KUtil::InverseTransformBounds(tm, carried);
    ExpectNear(back.center, b.center);
    ExpectNear(back.extents, b.extents);

    Node* label = KUtil::MakeTextMesh("사과", {1, 2, 0}, Color::White());
    EXPECT_EQ(label->Name(), "Text Mesh");
    EXPECT_EQ(label->GetTransform().Position(), (Vector3{1, 2, 0}));
    EXPECT_EQ(label->GetComponent<TextMesh>()->text, "사과");
}

} // namespace
} // namespace Kavro
