// Head-up displays on the headless backend: the manager's canvases, making HUDs from templates
// (and refusing the bad cases), placement over moving targets in screen and world space, the
// distance fade, a destroyed target, and one picture of labels over world objects.
#include <gtest/gtest.h>

#include "framework/core/KEventHandler.h"
#include "framework/core/KEvents.h"
#include "framework/presentation/KHeadUpDisplay.h"
#include "framework/presentation/KHeadUpDisplayCanvas.h"
#include "framework/presentation/KHeadUpDisplayManager.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/framework/presentation/PresentationProbes.h"
#include "tests/platform/backend/GoldenImage.h"

using namespace Kavro;
using namespace Kavro::Tests;

namespace {

// The camera sees 10 world units of height: 108 reference pixels per unit, the origin at the
// screen's centre (960, 540).
constexpr float kPixelsPerUnit = 1080.0f / 10.0f;

// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Builds a scene with one camera and one canvas and takes the manager from it. Tests either make
// HUDs in code with Hud(), ready at once, or load them from templates with Make(), whose task has
// its result after Settle().
class KHeadUpDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend::InstallSystems(engine);
        // The resource roots are global state, which is why TearDown clears them again.
        Resources::SetRoots({PresentationFixtures()});
        camera = engine.CreateNode("Main Camera")->AddComponent<Camera>();
        // Ten units in front of the z = 0 plane, so targets on that plane give screen points with
        // a z of 10.
        camera->GetTransform().SetPosition({0, 0, -10});
        canvas = engine.CreateNode("Canvas")->AddComponent<Canvas>();
        // Asked for only after the canvas exists, because the manager hosts its HUD canvases on
        // the canvas it finds.
        manager = KHeadUpDisplayManager::Instance();
    }
    void TearDown() override { Resources::SetRoots({}); }

    Node* Target(const char* name, Vector3 at) {
        Node* n = engine.CreateNode(name);
        n->GetTransform().SetPosition(at);
        return n;
    }
    // A HUD made in code: a labelled panel on a canvas of the manager.
    KHeadUpDisplay* Hud(eHudType type, Node* target, float offset = 0) {
        Node* n = engine.CreateNode("Hud");
        n->AddComponent<RectTransform>()->SetSizeDelta({60, 30});
        n->AddComponent<Image>()->color = {0.9f, 0.3f, 0.3f, 1};
        auto* hud = n->AddComponent<KHeadUpDisplay>();
        hud->_offsetYPos = offset;
        KHeadUpDisplayCanvas* c = manager->GetHudCanvas(type);
        // Initialize comes before AddHud, so the HUD already knows its canvas and target when it
        // joins the list. The null parent leaves the choice of parent to the HUD.
        hud->Initialize(c, &target->GetTransform(), nullptr);
        c->AddHud(hud);
        return hud;
    }
    // Starts loading and returns at once; the test can still change the scene, for instance
    // destroy the target, before Settle() lets the load finish.
    Task<KHeadUpDisplay*> Make(eHudType type, const char* name, Node* target) {
        return manager->MakeHud(type, name, target ? &target->GetTransform() : nullptr, nullptr);
    }
    // Waits for the file reads first and then runs frames, so that what depends on the loaded data
    // gets its turn on the main thread.
    void Settle() {
        Resources::WaitForPendingReads();
        backend.StepFrames(2);
    }

    Engine engine;
    // Holds a reference to the engine, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    HeadlessBackend backend{engine};
    LogCapture log;
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    KHeadUpDisplayManager* manager = nullptr;
};

TEST_F(KHeadUpDisplayTest, TheManagerHostsAScreenAndAWorldCanvasOnTheCanvasItFound) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->DefaultCanvas(), canvas);
    EXPECT_EQ(manager->DamageFontCanvas(), canvas);
    ASSERT_EQ(manager->HudCanvas().size(), 2u);
    KHeadUpDisplayCanvas* screen = manager->GetHudCanvas(0);
    KHeadUpDisplayCanvas* world = manager->GetHudCanvas(1);
    EXPECT_EQ(manager->DefaultHudCanvas(), screen);
    EXPECT_EQ(screen->HudType(), eHudType::Overlay2D);
    EXPECT_EQ(world->HudType(), eHudType::World3D);
    EXPECT_EQ(manager->GetHudCanvas(eHudType::World3D), world);
    // None, the null canvas and the index 2, one past the end, are ordinary misses: they give
    // nullptr or false rather than a failure.
    EXPECT_EQ(manager->GetHudCanvas(eHudType::None), nullptr);
    EXPECT_EQ(manager->GetHudCanvas(2), nullptr);
    // The HUD canvases are components on the found canvas's own node, not child nodes.
    EXPECT_EQ(&world->GetNode(), &canvas->GetNode());
    EXPECT_EQ(world->GetCamera(), camera);
    EXPECT_FALSE(manager->AddHudCanvas(nullptr));
}

TEST_F(KHeadUpDisplayTest, AMadeHudFollowsItsMovingTargetAsAScreenPoint) {
    // With the template's offset of 0.5 the anchor is (2, 1.5): x = 960 + 2 * 108 = 1176 and y =
    // 540 + 1.5 * 108 = 702.
    Node* target = Target("Fox", {2, 1, 0});
    Task<KHeadUpDisplay*> made = Make(eHudType::Overlay2D, "Prefabs/HUD/NameTag", target);
    Settle();
    ASSERT_TRUE(made.IsCompleted());
    KHeadUpDisplay* hud = made.Result();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->HudCanvas(), manager->DefaultHudCanvas());
    EXPECT_EQ(hud->HudType(), eHudType::Overlay2D);
    EXPECT_EQ(hud->TargetTM(), &target->GetTransform());
    EXPECT_EQ(hud->GetNode().Parent(), &canvas->GetNode()) << "no parent given: under the canvas";
    EXPECT_EQ(manager->DefaultHudCanvas()->GetHud(0), hud);
    // 0.5 above the target (the template's offset).
    ExpectNear(hud->GetTransform().Position(), {960 + 2 * kPixelsPerUnit, 540 + 1.5f * kPixelsPerUnit, 10});

    target->GetTransform().SetPosition({-3, -2, 0});
    // A scale set from outside doesn't last: following the target puts it back to one in the same
    // frame.
    hud->GetTransform().SetLocalScale({3, 3, 3});
    backend.Step();
    ExpectNear(hud->GetTransform().Position(), {960 - 3 * kPixelsPerUnit, 540 - 1.5f * kPixelsPerUnit, 10});
    EXPECT_EQ(hud->GetTransform().LocalScale(), Vector3::One());

    // Behind the camera: off screen.
    target->GetTransform().SetPosition({1, 0, -12});
    backend.Step();
    // The camera stands at z = -10 looking towards +z, so the target at -12 is two units behind
    // it. The HUD is parked far to the left instead of being placed at a projected point.
    EXPECT_EQ(hud->GetTransform().Position().x, -10000);
}

TEST_F(KHeadUpDisplayTest, AWorldHudStandsOverItsTargetTurnedAsItsBillboardSays) {
    // Tilted and turned, so that the two billboard types give different rotations: the default
    // takes over the camera's whole rotation, RotationY only its 35 degrees about the vertical
    // axis.
    camera->GetTransform().SetRotation(Quaternion::Euler(20, 35, 0));
    Node* target = Target("Bear", {4, -1, 3});
    KHeadUpDisplay* look = Hud(eHudType::World3D, target, 2);
    KHeadUpDisplay* yaw = Hud(eHudType::World3D, target, 2);
    yaw->_billboardType = eHudBillboardType::RotationY;
    backend.Step();
    // The offset is added along world y despite the tilted camera: -1 + 2 = 1.
    ExpectNear(look->GetTransform().Position(), {4, 1, 3});
    EXPECT_NEAR(Quaternion::Angle(look->GetTransform().Rotation(), Quaternion::Euler(20, 35, 0)), 0, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(yaw->GetTransform().Rotation(), Quaternion::Euler(0, 35, 0)), 0, 0.05f);

    target->GetTransform().SetPosition({-1, 0, 0});
    backend.Step();
    ExpectNear(yaw->GetTransform().Position(), {-1, 2, 0});
}

// The expected values fit a ramp two units long that starts at _fadeDistance: alpha = (distance -
// 5) / 2, held between 0 and 1. So 6 units give 0.5, 4 give 0, and about 10.4 give 1.
TEST_F(KHeadUpDisplayTest, HudsFadeWithTheirDistanceFromTheCameraAndComeBack) {
    KHeadUpDisplayCanvas* screen = manager->DefaultHudCanvas();
    screen->_fadeDistance = 5;
    Node* target = Target("Rabbit", {0, 0, -4}); // 6 units from the camera
    KHeadUpDisplay* hud = Hud(eHudType::Overlay2D, target);
    backend.Step();
    // Hud() adds no CanvasGroup itself, so it is looked up only after a frame has run with the
    // fade switched on.
    auto* group = hud->GetNode().GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_TRUE(hud->GetNode().ActiveSelf());

    target->GetTransform().SetPosition({0, 0, -6}); // 4 units
    backend.Step();
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // At alpha 0 the node is switched off as well, so the code that moves and fades HUDs can't
    // depend on their nodes being active.
    EXPECT_FALSE(hud->GetNode().ActiveSelf());

    // Hidden, it still follows: far enough away it shows again, fully.
    target->GetTransform().SetPosition({3, 0, 0}); // sqrt(9 + 100) units
    backend.Step();
    EXPECT_FLOAT_EQ(group->alpha, 1);
    EXPECT_TRUE(hud->GetNode().ActiveSelf());
    ExpectNear(hud->GetTransform().Position(), {960 + 3 * kPixelsPerUnit, 540, 10});

    screen->_fadeDistance = 0; // off: alpha is left alone
    // At this distance the fade would write 1, so a surviving 0.25 shows that it wrote nothing.
    group->alpha = 0.25f;
    backend.Step();
    EXPECT_FLOAT_EQ(group->alpha, 0.25f);
}

TEST_F(KHeadUpDisplayTest, InitialisingAHudRaisesItsEntityEventUnderTheGivenParent) {
    Node* parent = engine.CreateNode("Panel", &canvas->GetNode());
    Node* n = engine.CreateNode("Tag");
    auto* hud = n->AddComponent<KHeadUpDisplay>();
    int raised = 0;
    // Registered for this one HUD and before Initialize, since the event is raised during that
    // call.
    KEventHandler::RegisterEvent(hud, KEvents::OnHeadUpDisplayInitialized, KAnyHandler([&] { ++raised; }));
    hud->Initialize(manager->DefaultHudCanvas(), &Target("T", {})->GetTransform(), &parent->GetTransform());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(n->Parent(), parent);
    // The handler holds a reference to the local counter and must not stay registered after the
    // test returns.
    KEventHandler::UnregisterEvent(hud, KEvents::OnHeadUpDisplayInitialized);
}

TEST_F(KHeadUpDisplayTest, RemovingAndClearingDestroyTheHudNodes) {
    KHeadUpDisplayCanvas* screen = manager->DefaultHudCanvas();
    Node* target = Target("T", {});
    KHeadUpDisplay* a = Hud(eHudType::Overlay2D, target);
    KHeadUpDisplay* b = Hud(eHudType::Overlay2D, target);
    KHeadUpDisplay* c = Hud(eHudType::Overlay2D, target);
    // Handles turn false once their node is destroyed, so they can be tested afterwards, when the
    // raw pointers a, b and c may no longer be used.
    Handle<Node> aNode(&a->GetNode()), bNode(&b->GetNode()), cNode(&c->GetNode());
    EXPECT_EQ(screen->AddHud(nullptr), nullptr);
    EXPECT_FALSE(screen->RemoveHud(nullptr));
    EXPECT_EQ(screen->GetHud(3), nullptr);

    // Destroying the component directly, without RemoveHud, must also take its node away and close
    // the gap in the canvas's list: b moves up to index 0.
    a->Destroy();
    backend.Step();
    EXPECT_FALSE(aNode);
    EXPECT_EQ(screen->HudCount(), 2);
    EXPECT_EQ(screen->GetHud(0), b);

    screen->ClearHud();
    // Destruction is checked only after a frame has run, here as well as for the single HUD above.
    backend.Step();
    EXPECT_FALSE(bNode);
    EXPECT_FALSE(cNode);
    EXPECT_EQ(screen->HudCount(), 0);
}

TEST_F(KHeadUpDisplayTest, AHudWhoseTargetWasDestroyedStaysWhereItWasWithOneLogLine) {
    Node* target = Target("Gone", {1, 1, 0});
    KHeadUpDisplay* hud = Hud(eHudType::Overlay2D, target);
    backend.Step();
    Vector3 before = hud->GetTransform().Position();
    engine.Destroy(target);
    backend.StepFrames(3);
    EXPECT_EQ(hud->TargetTM(), nullptr);
    EXPECT_EQ(hud->GetTransform().Position(), before);
    // Three frames ran without the target, yet the warning is logged once, not once per frame.
    EXPECT_EQ(
        log.Count(LogLevel::Warning,
                  "KHeadUpDisplay: the target of \"Hud\" was destroyed; the display stays where it was."),
        1);
}

// Four separate reasons for a refusal: no such template, a template without a HUD component, a
// type without a canvas, and a target lost during loading. Each task still completes, with
// nullptr, so callers must check the result.
TEST_F(KHeadUpDisplayTest, MakingAHudThatCannotBeMadeCompletesWithNone) {
    Node* target = Target("T", {});
    Task<KHeadUpDisplay*> missing = Make(eHudType::Overlay2D, "Prefabs/HUD/Nope", target);
    Task<KHeadUpDisplay*> notAHud = Make(eHudType::Overlay2D, "Prefabs/Crate", target);
    Task<KHeadUpDisplay*> noCanvas = Make(eHudType::Max, "Prefabs/HUD/NameTag", target);
    Node* doomed = Target("Doomed", {});
    Task<KHeadUpDisplay*> lostTarget = Make(eHudType::World3D, "Prefabs/HUD/NameTag", doomed);
    // Destroyed at once, before Settle() lets the load finish, so the target was valid when asked
    // for and gone when needed.
    engine.DestroyImmediate(doomed);
    Settle();
    for (auto* task : {&missing, &notAHud, &noCanvas, &lostTarget}) {
        ASSERT_TRUE(task->IsCompleted());
        EXPECT_EQ(task->Result(), nullptr);
    }
    EXPECT_TRUE(log.Contains("no HUD template \"Prefabs/HUD/Nope\""));
    EXPECT_TRUE(log.Contains("\"Prefabs/Crate\" has no KHeadUpDisplay"));
    EXPECT_TRUE(log.Contains("there is no HUD canvas of that type"));
    EXPECT_TRUE(log.Contains("its target was destroyed while it loaded"));
    EXPECT_NE(engine.FindNode("Crate"), nullptr) << "a node without a HUD is left in the scene";
    EXPECT_EQ(engine.FindNode("NameTag"), nullptr) << "refused HUDs are not left half-built";
    EXPECT_EQ(manager->GetHudCanvas(eHudType::World3D)->HudCount(), 0);
}

// 16 x 16 pixels at 16 pixels per unit, so a block one world unit on each side.
std::shared_ptr<Sprite> SolidSprite(Color32 c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 16 * 16; ++i)
        px.insert(px.end(), {c.r, c.g, c.b, c.a});
    return std::make_shared<Sprite>(std::make_shared<Texture>(16, 16, std::move(px)), 16.0f);
}

// Three blocks in the world, each with a label above it; the far one fully shown, the middle one
// half faded, the near one hidden.
TEST_F(KHeadUpDisplayTest, LabelsOverWorldObjectsLookAsCommitted) {
    // The middle label's anchor is (0, 1.9, 0), the camera at (0, 0, -10): sqrt(3.61 + 100) =
    // 10.18 units, and (10.18 - 9) / 2 gives the alpha of 0.59.
    manager->DefaultHudCanvas()->_fadeDistance = 9;
    // Label anchors 14, 10.2 and 7.9 units from the camera: alpha 1, 0.59 and 0.
    const Vector3 spots[] = {{-5, -1, 3}, {0, 1, 0}, {5, 0, -4}};
    const Color32 colours[] = {{70, 160, 220}, {90, 200, 120}, {230, 150, 60}};
    for (int i = 0; i < 3; ++i) {
        Node* block = Target("Block", spots[i]);
        block->AddComponent<SpriteRenderer>()->sprite = SolidSprite(colours[i]);
        Hud(eHudType::Overlay2D, block, 0.9f);
    }
    backend.StepFrames(2);
    // A sixth of the 1920 x 1080 reference screen each way, which leaves 18 pixels per world unit.
    // A change to block positions, colours, label size or fade distance needs a new committed
    // picture.
    GoldenImage::Expect("hud_labels", backend.RasterizePixels(320, 180), 320, 180);
}

} // namespace
