// Animation controllers: triggers start clips, one-shot clips return to idle, looping clips
// wrap, speed scales clip time (0 freezes), and clips authored through the type registry play.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"

using namespace Kavro;

namespace {

// Rotation about z in -180..180, as the clips author it.
float RotationZ(const Node& n) {
    // The clips use signed angles while LocalEulerAngles can report the same turn as a positive
    // one. A pose of -10 read back as 350 becomes 350 - 360 = -10, so it compares directly with
    // the authored key.
    float z = n.GetTransform().LocalEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

// Members are built in declaration order: the engine must precede the backend and the node that
// use it, and the block must precede its two components. Each backend step advances 0.05 s, the
// unit behind every frame count below.
class AnimatorTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend backend{engine, 0.05f};
    Node* block = engine.CreateNode("Block");
    SpriteRenderer* sprite = block->AddComponent<SpriteRenderer>();
    Animator* animator = block->AddComponent<Animator>();

    void SetUp() override {
        AnimationClip idle;
        idle.name = "Idle";
        idle.loop = true;
        idle.scaleKeys = {{0, {1, 1, 1}}};
        // A single key at time 0 holds a constant pose. Having both a scale and a rotation key
        // lets the idle clip undo what the other two clips leave on the block.
        idle.rotationKeys = {{0, 0}};
        // Sorted by time, the rotation runs 0, 10, -10, 0 at 0, 0.1, 0.2 and 0.3 s, so the last
        // key sets the clip's length. It does not loop.
        AnimationClip wrong;
        wrong.name = "Wrong";
        // Authored out of order on purpose: keys are sorted when the clip starts.
        wrong.rotationKeys = {{0.2f, -10}, {0, 0}, {0.1f, 10}, {0.3f, 0}};
        AnimationClip hint;
        hint.name = "Hint";
        hint.loop = true;
        // Scale rises to 1.2 at 0.5 s and is back at 1 at 1.0 s, so the loop wraps without a jump.
        // Z is 1 in all three keys.
        hint.scaleKeys = {{0, {1, 1, 1}}, {0.5f, {1.2f, 1.2f, 1}}, {1.0f, {1, 1, 1}}};
        animator->clips = {idle, wrong, hint};
        // Each pair is a trigger and the clip it starts. The two names may differ: "Reset" starts
        // "Idle".
        animator->triggers = {{"Wrong", "Wrong"}, {"Hint", "Hint"}, {"Reset", "Idle"}};
        animator->idleClip = "Idle";
        backend.Step(); // first frame: the idle clip starts
    }
};

TEST_F(AnimatorTest, AOneShotClipPlaysThenTheControllerReturnsToIdle) {
    ASSERT_EQ(animator->CurrentClip(), "Idle");
    animator->SetTrigger("Wrong");
    EXPECT_EQ(animator->CurrentClip(), "Wrong");
    EXPECT_FALSE(animator->IsIdle());
    // Pairs of frame number and angle. Frame 1 is 0.05 s, half-way from 0 to 10, so 5; frame 3 is
    // 0.15 s, half-way from 10 to -10, so 0; frame 5 is half-way from -10 to 0, so -5.
    const std::pair<int, float> expected[] = {{1, 5}, {2, 10}, {3, 0}, {4, -10}, {5, -5}};
    int frame = 0;
    for (auto [at, z] : expected) {
        // Frame numbers count from the trigger, so only the difference from the previous entry is
        // stepped.
        backend.StepFrames(at - frame);
        frame = at;
        EXPECT_NEAR(RotationZ(*block), z, 1e-3f) << "frame " << at;
        EXPECT_EQ(animator->CurrentClip(), "Wrong");
    }
    backend.Step(); // 0.3 s: the clip has ended
    EXPECT_EQ(animator->CurrentClip(), "Idle");
    EXPECT_TRUE(animator->IsIdle());
    EXPECT_NEAR(RotationZ(*block), 0, 1e-3f);
}

TEST_F(AnimatorTest, SpeedScalesClipTimeAndZeroFreezesThePose) {
    animator->SetTrigger("Wrong");
    backend.StepFrames(2); // 0.1 s
    animator->speed = 0;
    // Twenty frames are 1 s of engine time, well beyond the 0.3 s clip. Had clip time moved at
    // all, the controller would have gone back to idle.
    backend.StepFrames(20);
    EXPECT_EQ(animator->CurrentClip(), "Wrong");
    EXPECT_NEAR(animator->ClipTime(), 0.1f, 1e-5f);
    EXPECT_NEAR(RotationZ(*block), 10, 1e-3f);
    // A trigger still switches clips while frozen; the new clip shows its first pose and waits.
    animator->SetTrigger("Hint");
    backend.StepFrames(5);
    EXPECT_EQ(animator->CurrentClip(), "Hint");
    // Exact comparison holds because starting a clip resets its time to 0 and a speed of 0 adds
    // nothing to it.
    EXPECT_EQ(animator->ClipTime(), 0.0f);
    animator->speed = 2;
    backend.StepFrames(5); // 0.25 s of engine time, 0.5 s of clip time
    EXPECT_NEAR(animator->ClipTime(), 0.5f, 1e-5f);
    EXPECT_NEAR(block->GetTransform().LocalScale().x, 1.2f, 1e-4f);
}

TEST_F(AnimatorTest, LoopingClipsWrapUntilTheNextTrigger) {
    animator->SetTrigger("Hint");
    backend.StepFrames(25); // 1.25 s: a quarter into the second loop
    EXPECT_EQ(animator->CurrentClip(), "Hint");
    // 1.25 s wraps to 0.25 s, half-way to the 1.2 key at 0.5 s, which gives a scale of 1.1.
    EXPECT_NEAR(animator->ClipTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(block->GetTransform().LocalScale().x, 1.1f, 1e-4f);
    EXPECT_EQ(block->GetTransform().LocalScale().z, 1.0f);
    animator->SetTrigger("Reset");
    // No frame is stepped between the trigger and these checks: SetTrigger itself switches the
    // clip and applies its first pose.
    EXPECT_EQ(animator->CurrentClip(), "Idle");
    EXPECT_EQ(block->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(AnimatorTest, WhatMovesAsksForTheFramesItNeeds) {
    // Infinity is the request for every frame, while 0 means that nothing needs a new one.
    constexpr double kEvery = std::numeric_limits<double>::infinity();
    // Index 2 is "Hint" by the order of the clip list in SetUp, so reordering that list would put
    // the rate on another clip.
    animator->clips[2].frameRate = 30; // the hint's slow pulse
    EXPECT_EQ(engine.RequestedFrameRate(), 0) << "the idle pose does not move";
    animator->SetTrigger("Hint");
    backend.Step();
    EXPECT_EQ(engine.RequestedFrameRate(), 30);
    // The tween lasts four frames of 0.05 s. While it runs, its request outranks the hint's 30;
    // afterwards the looping hint is the only one left asking.
    Tweens::MoveLocal(engine.CreateNode("Other"), {1, 0, 0}, 0.2f);
    backend.Step();
    EXPECT_EQ(engine.RequestedFrameRate(), kEvery) << "a tween beside the hint moves every frame";
    backend.StepFrames(5); // the tween is over
    EXPECT_EQ(engine.RequestedFrameRate(), 30);
    animator->SetTrigger("Wrong");
    backend.Step();
    EXPECT_EQ(engine.RequestedFrameRate(), kEvery) << "a clip without a rate asks for every frame";
    backend.StepFrames(10); // the one-shot clip is over: idle again
    EXPECT_EQ(engine.RequestedFrameRate(), 0);
    animator->SetTrigger("Hint");
    // The hint still has its rate of 30 here, so the 0 expected below comes from the speed alone.
    animator->speed = 0;
    backend.Step();
    EXPECT_EQ(engine.RequestedFrameRate(), 0) << "a frozen pose does not move";
}

TEST_F(AnimatorTest, AlphaAndTintReachASpriteOrAUserInterfaceGraphic) {
    AnimationClip fade;
    fade.name = "Fade";
    fade.alphaKeys = {{0, 1}, {0.2f, 0}};
    // Half-way, the tint's own alpha would be 0.75 and the alpha keys give 0.5, so the alpha check
    // below tells the two sources apart. Red is 1 in both keys and must stay exactly 1.
    fade.tintKeys = {{0, {1, 1, 1, 1}}, {0.2f, {1, 0, 0, 0.5f}}}; // the tint's own alpha is not used
    struct Case {
        const char* name;
        // Attaches the graphic and returns the address of its colour, so one set of checks serves
        // both component types. The pointer is valid only as long as that component lives.
        std::function<Color*(Node*)> attach;
    };
    const Case cases[] = {
        {"sprite", [](Node* n) { return &n->AddComponent<SpriteRenderer>()->color; }},
        {"image", [](Node* n) { return &n->AddComponent<Image>()->color; }},
    };
    for (const Case& c : cases) {
        Node* n = engine.CreateNode(c.name);
        Color* color = c.attach(n);
        auto* a = n->AddComponent<Animator>();
        a->clips = {fade};
        a->Play("Fade");
        backend.StepFrames(2); // half-way
        EXPECT_NEAR(color->a, 0.5f, 1e-5f) << c.name;
        EXPECT_NEAR(color->g, 0.5f, 1e-5f) << c.name;
        EXPECT_EQ(color->r, 1.0f) << c.name;
        backend.StepFrames(2);
        EXPECT_EQ(color->a, 0.0f) << c.name;
        EXPECT_EQ(color->g, 0.0f) << c.name;
        EXPECT_EQ(a->CurrentClip(), "") << c.name; // no idle clip: it stands on the last pose
    }
}

TEST_F(AnimatorTest, ATriggerNothingAnswersIsLoggedAndChangesNothing) {
    // The capture is in place before the triggers fire, so that it holds their warnings.
    LogCapture log;
    animator->SetTrigger("Wrong");
    backend.StepFrames(2);
    animator->SetTrigger("Bomb");
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "Animator.SetTrigger: no clip answers the trigger \"Bomb\" on \"Block\"."),
              1);
    // This trigger is known but its clip is not, a different case from "Bomb", which has no entry
    // at all.
    animator->triggers.push_back({"Falling", "Drop"});
    animator->SetTrigger("Falling");
    EXPECT_TRUE(log.Contains("names the missing clip \"Drop\""));
    EXPECT_EQ(animator->CurrentClip(), "Wrong");
    // Still the 0.1 s reached before the two failed triggers: neither restarted the running clip.
    EXPECT_NEAR(animator->ClipTime(), 0.1f, 1e-5f);
}

TEST(AnimatorRegistryTest, ClipsAuthoredThroughTheRegistryPlayOnTrigger) {
    Engine engine;
    HeadlessBackend backend{engine, 0.05f};
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.Animator");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : type->AllFields())
        names.push_back(f->name);
    // Comparing vectors checks the order of the fields as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"speed", "clips", "triggers", "idleClip"}));

    const TypeInfo* clipType = TypeRegistry::FindByFullName("Kavro.AnimationClip");
    ASSERT_NE(clipType, nullptr);
    names.clear();
    for (const FieldInfo* f : clipType->AllFields())
        names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"name", "loop", "target", "scaleKeys", "rotationKeys",
                                               "alphaKeys", "tintKeys", "frameRate"}));

    // What a scene loader does: make the component by type, fill its fields generically, call by name.
    Node* n = engine.CreateNode("Block");
    // The clip below targets "Face", so its scale must land on this child and leave the parent at
    // 1.
    Node* child = engine.CreateNode("Face", n);
    Component* component = n->AddComponent(type);
    ASSERT_NE(dynamic_cast<Animator*>(component), nullptr);
    // The field accessors take an untyped pointer to the object itself. Casting to Animator first
    // yields that address, which a pointer to the base class need not hold.
    void* c = dynamic_cast<Animator*>(component);
    const FieldInfo* clips = type->FindField("clips");
    ASSERT_EQ(clips->type->kind, ValueKind::List);
    ASSERT_EQ(clips->type->element->Target(), clipType);
    void* list = clips->address(c);
    // The element must exist before at() can hand out its address. The clip is then filled in
    // place, inside the animator's own list, so resizing the list again could leave the pointer
    // dangling.
    clips->type->resize(list, 1);
    auto* clip = static_cast<AnimationClip*>(clips->type->at(list, 0));
    // std::any keeps the exact type it is given, and a bare literal would be stored as a const
    // char pointer, hence the explicit std::string.
    clipType->FindField("name")->set(clip, std::any(std::string("Bomb")));
    clipType->FindField("target")->set(clip, std::any(std::string("Face")));
    clipType->FindField("scaleKeys")
        ->set(clip, std::any(std::vector<AnimationVectorKey>{{0, {1, 1, 1}}, {0.2f, {2, 2, 1}}}));
    type->FindField("triggers")->set(c, std::any(std::vector<AnimatorTrigger>{{"Bomb", "Bomb"}}));
    std::any args[] = {std::string("Bomb")};
    type->FindMethods("SetTrigger").front()->invoke(c, args);
    backend.StepFrames(2);
    // Two frames are 0.1 s, half-way from 1 to 2 on the way to the key at 0.2 s.
    EXPECT_NEAR(child->GetTransform().LocalScale().x, 1.5f, 1e-5f);
    EXPECT_EQ(n->GetTransform().LocalScale().x, 1.0f);
}

} // namespace
