// Tween timing, easing, completion order, deaths with targets, delays, kills, sequences,
// the value kinds the game tweens, and the position shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/tween/Ease.h"
#include "platform/tween/ITypeable.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace Kavro;

namespace {

// A text stand-in: counts characters and remembers how many are shown.
class FakeText : public Component, public ITypeable {
public:
    int characters = 10;
    // -1 means that no count has been set yet, which differs from 0, where all characters are
    // hidden.
    int visible = -1;
    int CharacterCount() const override { return characters; }
    void SetVisibleCharacters(int count) override { visible = count; }
};

// Member order matters: the backend and the node are both built from engine, so engine must be
// declared first, and it is then also destroyed last. A step is 0.05 s unless a test changes it,
// so 20 frames make one second.
class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend backend{engine, 0.05f};
    Node* node = engine.CreateNode("target");

    TweenSystem& Runner() { return TweenSystem::Of(engine); }
};

// The order is part of the test: Linear at index 0, then ten families of In, Out, InOut. A new
// family has to be added as such a triple, and the size of 31 and the family count of 10 below
// must change with it.
constexpr Ease kAllEases[] = {
    Ease::Linear,      Ease::InSine,    Ease::OutSine,    Ease::InOutSine,    Ease::InQuad,   Ease::OutQuad,
    Ease::InOutQuad,   Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic,   Ease::InQuart,  Ease::OutQuart,
    Ease::InOutQuart,  Ease::InQuint,   Ease::OutQuint,   Ease::InOutQuint,   Ease::InExpo,   Ease::OutExpo,
    Ease::InOutExpo,   Ease::InCirc,    Ease::OutCirc,    Ease::InOutCirc,    Ease::InBack,   Ease::OutBack,
    Ease::InOutBack,   Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, Ease::InBounce, Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(EaseTest, CurvesStartAndEndExactlyAndMirrorTheirInForm) {
    for (Ease e : kAllEases) {
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << static_cast<int>(e);
        // Times outside 0..1 are clamped to the nearer end, and NaN below counts as the start, so
        // a bad time can't put a NaN into a position or colour.
        EXPECT_EQ(EaseValue(e, -3.0f), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(EaseValue(e, 7.0f), 1.0f) << static_cast<int>(e);
        EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f) << static_cast<int>(e);
    }
    // Each family is laid out In, Out, InOut after Linear: Out mirrors In, InOut joins both halves.
    static_assert(std::size(kAllEases) == 31);
    for (int family = 0; family < 10; ++family) {
        // Family 0 takes indices 1, 2 and 3 (the sine curves) and family 9 takes 28, 29 and 30
        // (the bounce curves), which is the end of the table.
        Ease in = kAllEases[1 + family * 3], out = kAllEases[2 + family * 3],
             inOut = kAllEases[3 + family * 3];
        for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
            // For the quad family at 0.3: Out gives 0.51, and 1 - In(0.7) is 1 - 0.49, also 0.51.
            EXPECT_NEAR(EaseValue(out, t), 1 - EaseValue(in, 1 - t), 1e-4f) << family << " at " << t;
            // The in-out back curve pulls back harder than its in form, by design.
            if (in != Ease::InBack) {
                // The first half of InOut is the In curve at half size in both directions: for
                // quad at t = 0.3, InOut(0.15) is 0.045, half of In(0.3) = 0.09.
                EXPECT_NEAR(EaseValue(inOut, t / 2), EaseValue(in, t) / 2, 1e-4f) << family << " at " << t;
            }
        }
        // The back family is included here: its stronger pull changes the path, but the two halves
        // still meet in the middle.
        EXPECT_NEAR(EaseValue(inOut, 0.5f), 0.5f, 1e-4f) << family;
    }
    // Known points of the curves the game names.
    EXPECT_FLOAT_EQ(EaseValue(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InCirc, 0.5f), 1 - std::sqrt(0.75f));
    EXPECT_FLOAT_EQ(EaseValue(Ease::OutCirc, 0.5f), std::sqrt(0.75f));
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);                  // pulls back first
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);                 // overshoots
    EXPECT_NEAR(EaseValue(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-5f); // first landing
    // Scene data can name every curve.
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.Ease");
    // ASSERT, not EXPECT, because the lines after it dereference type. Comparing the sizes then
    // catches a curve that was added to the enum registration but not to the table above, or the
    // other way round.
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->EnumMembers().size(), std::size(kAllEases));
    EXPECT_EQ(type->FindEnumMember("InCirc")->value, static_cast<int>(Ease::InCirc));
}

// The tween lasts 0.4 s, which is 8 frames of 0.05 s, stepped as 4, 3 and 1 to look at the
// half-way point, the frame before the end and the end itself.
TEST_F(TweenTest, ValueAtHalfTimeFollowsTheEasingAndCompletesOnTheFrameThatReachesTheEnd) {
    struct Case {
        Ease ease;
        float half; // eased fraction at half time
    };
    const Case cases[] = {{Ease::Linear, 0.5f},
                          {Ease::InQuad, 0.25f},
                          {Ease::OutQuad, 0.75f},
                          {Ease::InCirc, 1 - std::sqrt(0.75f)},
                          {Ease::OutCirc, std::sqrt(0.75f)}};
    for (const Case& c : cases) {
        // Puts y back to 0, as the previous case left it at 10. The x of 3 is there to show that a
        // tween of y leaves the other axes alone.
        node->GetTransform().SetPosition({3, 0, 1});
        int calls = 0;
        auto t = Tweens::MoveWorldY(node, 10, 0.4f);
        t->SetEase(c.ease).OnComplete([&] { ++calls; });
        backend.StepFrames(4); // 0.2 s
        EXPECT_NEAR(node->GetTransform().Position().y, 10 * c.half, 1e-4f) << static_cast<int>(c.ease);
        EXPECT_FLOAT_EQ(node->GetTransform().Position().x, 3); // only y moves
        backend.StepFrames(3);                                 // 0.35 s
        EXPECT_TRUE(t->IsActive());
        EXPECT_EQ(calls, 0);
        backend.Step(); // 0.4 s
        EXPECT_TRUE(t->IsComplete());
        // Compared exactly, while the half-way value has a tolerance: the last frame must land on
        // the end value itself and leave no rounding error behind.
        EXPECT_EQ(node->GetTransform().Position().y, 10.0f);
        EXPECT_EQ(calls, 1);
        // Further frames must not repeat the callback, and the runner must have dropped the
        // finished tween before the next case starts.
        backend.StepFrames(3);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(Runner().RunningCount(), 0);
    }

    // The board's fall: 0.35 s in steps of 1/60 s ends on frame 21, in spite of float rounding.
    backend.SetFrameSeconds(1.0f / 60.0f);
    node->GetTransform().SetPosition({0, 4, 0});
    bool fell = false;
    Tweens::MoveWorldY(node, -2, 0.35f)->SetEase(Ease::InQuad).OnComplete([&] { fell = true; });
    // 0.35 s times 60 is 21 frames. After 20 of them the eased fraction is (20/21) squared, about
    // 0.907, so y is near -1.44 and still above -2.
    backend.StepFrames(20);
    EXPECT_FALSE(fell);
    EXPECT_GT(node->GetTransform().Position().y, -2.0f);
    backend.Step();
    EXPECT_TRUE(fell);
    EXPECT_EQ(node->GetTransform().Position().y, -2.0f);
}

// Checks two rules for tweens that end in the same frame: callbacks are sorted by the exact moment
// each tween ended, with ties in order of creation, and they run only after the values of all
// those tweens have been written.
TEST_F(TweenTest, CallbacksOfOneFrameRunEarliestEndFirstWithEveryValueAlreadyAtItsEnd) {
    backend.SetFrameSeconds(0.1f);
    struct Probe {
        const char* name;
        float duration;
        float delay;
        float value = 0;
    };
    // All end inside the third frame (0.2 .. 0.3 s): B at 0.22, D at 0.22 (made later), C at
    // 0.25 (0.05 of delay), A at 0.29.
    std::vector<Probe> probes = {{"A", 0.29f, 0}, {"B", 0.22f, 0}, {"C", 0.20f, 0.05f}, {"D", 0.22f, 0}};
    std::vector<std::string> order;
    bool allAtEndAtEveryCallback = true;
    for (Probe& p : probes) {
        // The setter keeps a reference to an element of probes, so the vector must not grow or
        // shrink while the tweens run. The nullptr means the tween has no target object to live
        // and die with.
        Tweens::Value(nullptr, 0, 1, p.duration, [&p](float v) { p.value = v; })
            ->SetDelay(p.delay)
            .OnComplete([&, name = p.name] {
                order.push_back(name);
                // B's callback runs first, yet A, which ends 0.07 s later within the frame, must
                // already read 1. A runner that updated and called back one tween at a time would
                // fail here.
                for (const Probe& q : probes)
                    allAtEndAtEveryCallback &= q.value == 1.0f;
            });
    }
    backend.StepFrames(2);
    EXPECT_TRUE(order.empty());
    backend.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"B", "D", "C", "A"}));
    EXPECT_TRUE(allAtEndAtEveryCallback);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
    struct Case {
        const char* name;
        // Builds a tween on a fresh target and returns what to destroy.
        std::function<std::pair<std::shared_ptr<Tween>, Object*>(Node*)> make;
    };
    const Case cases[] = {
        {"node",
         [](Node* n) {
             return std::pair{Tweens::MoveLocal(n, {5, 5, 0}, 1.0f), static_cast<Object*>(n)};
         }},
        {"component",
         [](Node* n) {
             Image* image = n->AddComponent<Image>();
             return std::pair{Tweens::FadeAlpha(image, 0, 1.0f), static_cast<Object*>(image)};
         }},
        {"sequence of the node",
         [](Node* n) {
             auto seq = Tweens::Sequence();
             // The sequence has no target of its own. It dies because the tweens joined to it
             // point at the destroyed node.
             seq->Join(Tweens::MoveWorldY(n, 3, 1.0f)).Join(Tweens::MoveLocal(n, {1, 1, 1}, 0.5f));
             return std::pair{std::shared_ptr<Tween>(seq), static_cast<Object*>(n)};
         }},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh node, since the case before may have destroyed its own.
        Node* target = engine.CreateNode("doomed");
        auto [tween, victim] = c.make(target);
        int calls = 0;
        tween->OnComplete([&] { ++calls; });
        // 0.2 s is well inside even the shortest tween here (0.5 s), so the target is destroyed in
        // mid-flight. The test still holds the shared pointer, so the tween can be asked for its
        // state afterwards.
        backend.StepFrames(4);
        engine.Destroy(victim);
        backend.StepFrames(40); // well past the end
        EXPECT_EQ(calls, 0) << c.name;
        EXPECT_TRUE(tween->IsKilled()) << c.name;
        EXPECT_EQ(Runner().RunningCount(), 0) << c.name;
    }
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenTheTweenStartsMoving) {
    Image* image = node->AddComponent<Image>();
    auto t = Tweens::FadeAlpha(image, 0, 0.2f);
    // The delay comes on top of the duration: 0.2 s of waiting and 0.2 s of fading end at 0.4 s,
    // on frame 8.
    t->SetEase(Ease::Linear).SetDelay(0.2f);
    backend.StepFrames(2);
    EXPECT_EQ(image->Alpha(), 1.0f);
    image->SetAlpha(0.5f); // changed during the delay: the fade starts from here
    backend.StepFrames(2); // 0.2 s: the delay is over
    EXPECT_NEAR(image->Alpha(), 0.5f, 1e-5f);
    backend.StepFrames(2); // half-way
    // Half-way from 0.5 to 0 is 0.25. Had the start been read when the tween was made, it would be
    // half-way from 1, which is 0.5.
    EXPECT_NEAR(image->Alpha(), 0.25f, 1e-5f);
    backend.StepFrames(1);
    EXPECT_TRUE(t->IsActive());
    backend.Step(); // 0.4 s
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(image->Alpha(), 0.0f);
}

TEST_F(TweenTest, KillStopsWhereItIsAndCompleteJumpsToTheEndAndCallsBackOnce) {
    int killedCalls = 0, completedCalls = 0;
    Node* other = engine.CreateNode("other");
    auto killed = Tweens::MoveLocal(node, {10, 0, 0}, 1.0f);
    killed->SetEase(Ease::Linear).OnComplete([&] { ++killedCalls; });
    auto completed = Tweens::MoveLocal(other, {0, 8, 0}, 1.0f);
    completed->OnComplete([&] { ++completedCalls; });
    backend.StepFrames(5);
    killed->Kill();
    // Complete works at once: the value and the callback count are checked before another frame is
    // stepped.
    completed->Complete();
    EXPECT_EQ(completedCalls, 1);
    EXPECT_EQ(other->GetTransform().LocalPosition().y, 8.0f);
    float where = node->GetTransform().LocalPosition().x;
    // Five frames are 0.25 s of a linear one-second move over 10 units, which gives 2.5.
    EXPECT_NEAR(where, 2.5f, 1e-4f);
    backend.StepFrames(30);
    EXPECT_EQ(node->GetTransform().LocalPosition().x, where);
    EXPECT_EQ(killedCalls, 0);
    EXPECT_EQ(completedCalls, 1);
    EXPECT_TRUE(killed->IsKilled());
    completed->Kill(); // finished already: nothing changes
    EXPECT_TRUE(completed->IsComplete());
}

TEST_F(TweenTest, JoinedTweensRunTogetherAndAppendedOnesOneAfterAnother) {
    // Join: both start at once; the sequence ends with the longer one.
    {
        // The lambdas write to these locals by reference, so both tweens and the sequence have to
        // finish before the block ends. The steps below run up to 0.4 s for that reason as well.
        float a = 0, b = 0;
        std::vector<std::string> order;
        auto shorter = Tweens::Value(nullptr, 0, 1, 0.2f, [&](float v) { a = v; });
        auto longer = Tweens::Value(nullptr, 0, 1, 0.4f, [&](float v) { b = v; });
        shorter->SetEase(Ease::Linear).OnComplete([&] { order.push_back("a"); });
        longer->SetEase(Ease::Linear).OnComplete([&] { order.push_back("b"); });
        auto seq = Tweens::Sequence();
        seq->Join(shorter).Join(longer);
        seq->OnComplete([&] { order.push_back("sequence"); });
        EXPECT_FLOAT_EQ(seq->Duration(), 0.4f);
        backend.StepFrames(2); // 0.1 s
        EXPECT_NEAR(a, 0.5f, 1e-5f);
        EXPECT_NEAR(b, 0.25f, 1e-5f);
        backend.StepFrames(5); // 0.35 s
        EXPECT_EQ(order, std::vector<std::string>{"a"});
        backend.Step(); // 0.4 s
        // Both the longer tween and the sequence end at 0.4 s. The child's callback comes first,
        // so a sequence callback can rely on its children having reported.
        EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "sequence"}));
    }
    // Append: the second starts where the first ended, inside the same frame (0.15 s frames).
    {
        backend.SetFrameSeconds(0.15f);
        // b starts at -1, since a tween that had already begun would have written 0 or more. That
        // makes "not started" visible below.
        float a = 0, b = -1;
        std::vector<std::string> order;
        auto first = Tweens::Value(nullptr, 0, 1, 0.2f, [&](float v) { a = v; });
        auto second = Tweens::Value(nullptr, 0, 1, 0.2f, [&](float v) { b = v; });
        first->SetEase(Ease::Linear).OnComplete([&] { order.push_back("first"); });
        second->SetEase(Ease::Linear).OnComplete([&] { order.push_back("second"); });
        auto seq = Tweens::Sequence();
        seq->Append(first).Append(second).OnComplete([&] { order.push_back("sequence"); });
        EXPECT_FLOAT_EQ(seq->Duration(), 0.4f);
        backend.Step(); // 0.15 s
        EXPECT_NEAR(a, 0.75f, 1e-5f);
        EXPECT_EQ(b, -1.0f); // not started
        backend.Step();      // 0.3 s: first ended at 0.2, second has run 0.1
        EXPECT_EQ(a, 1.0f);
        // The second tween gets the 0.1 s left over after the first ended at 0.2 s, so it is
        // half-way through. If it waited for the next frame to start, b would lag behind and the
        // sequence would end later than its Duration of 0.4 s.
        EXPECT_NEAR(b, 0.5f, 1e-4f);
        EXPECT_EQ(order, std::vector<std::string>{"first"});
        backend.Step(); // 0.45 s
        EXPECT_EQ(b, 1.0f);
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "sequence"}));
        EXPECT_EQ(Runner().RunningCount(), 0);
    }
}

TEST_F(TweenTest, KillingASequenceKillsItsTweensAndTweensBelongToOneSequenceOnly) {
    LogCapture log;
    float v = 0;
    // One counter serves both the inner tween and the sequence, so a single check for 0 shows that
    // neither called back after the kill.
    int calls = 0;
    auto inner = Tweens::Value(nullptr, 0, 1, 0.5f, [&](float x) { v = x; });
    inner->OnComplete([&] { ++calls; });
    auto seq = Tweens::Sequence();
    seq->Join(inner).OnComplete([&] { ++calls; });
    // The refusal leaves the first membership in place: killing seq further down still kills
    // inner.
    Tweens::Sequence()->Join(inner); // refused
    EXPECT_TRUE(log.Contains("TweenSequence.Join: the tween already belongs to a sequence."));
    backend.StepFrames(2);
    seq->Kill();
    float where = v;
    // One second, twice the tween's length, so a tween that had survived the kill would have moved
    // on and completed by now.
    backend.StepFrames(20);
    EXPECT_EQ(v, where);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(inner->IsKilled());
}

TEST_F(TweenTest, EachTargetKindMovesItsOwnValue) {
    Node* canvasNode = engine.CreateNode("Canvas");
    canvasNode->AddComponent<Canvas>();
    Node* ui = engine.CreateNode("ui", canvasNode);
    auto* rect = ui->AddComponent<RectTransform>();
    // The cases share these objects and run in order, each starting from what the one before left.
    // Anchored x goes from -100 to 300, so a quarter of the way is 0; y stays at 40 until the
    // "anchored" case takes it to 0, passing 30 at a quarter. Reordering or inserting cases can
    // change the expected numbers.
    rect->SetAnchoredPosition({-100, 40});
    auto* image = ui->AddComponent<Image>();
    image->SetFillAmount(0);
    auto* group = ui->AddComponent<CanvasGroup>();
    auto* text = ui->AddComponent<FakeText>();

    struct Case {
        const char* name;
        // A function, not a finished tween, so that each tween is made only when its case runs.
        // Made up front, they would all run together and several would write to the same value.
        std::function<std::shared_ptr<Tween>()> make;
        std::function<float()> read;
        float atQuarter, atEnd;
    };
    const std::vector<Case> cases = {
        {"fill", [&] { return Tweens::Fill(image, 1, 0.8f); }, [&] { return image->FillAmount(); }, 0.25f, 1},
        {"image alpha", [&] { return Tweens::FadeAlpha(image, 0.2f, 0.8f); }, [&] { return image->Alpha(); },
         0.8f, 0.2f},
        {"group alpha", [&] { return Tweens::FadeAlpha(group, 0, 0.8f); }, [&] { return group->alpha; },
         0.75f, 0},
        {"colour",
         [&] {
             return Tweens::ChangeColor(image, {1, 0, 0.2f, 1}, 0.8f);
         },
         [&] { return image->color.g; }, 0.75f, 0},
        {"anchored x", [&] { return Tweens::MoveAnchoredX(rect, 300, 0.8f); },
         [&] { return rect->AnchoredPosition().x; }, 0, 300},
        {"anchored y stays", [&] { return Tweens::MoveAnchoredX(rect, 0, 0.8f); },
         [&] { return rect->AnchoredPosition().y; }, 40, 40},
        {"anchored",
         [&] {
             return Tweens::MoveAnchored(rect, {0, 0}, 0.8f);
         },
         [&] { return rect->AnchoredPosition().y; }, 30, 0},
        {"typing",
         [&] {
             // A value that TypeOut wouldn't produce for 10 characters, so reading 0 right
             // afterwards proves that it hid the text itself. A quarter of 10 characters is 2.5,
             // and the expected 2 shows that a character appears only once it is fully reached.
             text->visible = 99;
             auto t = Tweens::TypeOut(text, 0.8f);
             EXPECT_EQ(text->visible, 0); // hidden before the first step
             return t;
         },
         [&] { return static_cast<float>(text->visible); }, 2, 10},
    };
    for (const Case& c : cases) {
        auto t = c.make();
        // Linear makes the value at a quarter of the time a quarter of the way. It is set before
        // the first step, so no frame runs with the default curve.
        t->SetEase(Ease::Linear);
        backend.StepFrames(4); // a quarter of 0.8 s
        EXPECT_NEAR(c.read(), c.atQuarter, 1e-4f) << c.name;
        backend.StepFrames(12);
        EXPECT_TRUE(t->IsComplete()) << c.name;
        EXPECT_NEAR(c.read(), c.atEnd, 1e-6f) << c.name;
    }
}

TEST_F(TweenTest, ANullTargetIsLoggedAndGivesADeadTween) {
    LogCapture log;
    auto t = Tweens::Fill(nullptr, 1, 0.75f);
    // The factory returns a real object even for a null target, so callers can chain settings
    // without a check. The callback is accepted but must not run.
    t->SetEase(Ease::InQuad).OnComplete([] { ADD_FAILURE() << "a dead tween called back"; });
    EXPECT_TRUE(t->IsKilled());
    EXPECT_EQ(log.Count(LogLevel::Error, "Tweens.Fill: the target is null."), 1);
    // One second, beyond the 0.75 s the tween would have lasted.
    backend.StepFrames(20);
    EXPECT_EQ(Runner().RunningCount(), 0);
}

TEST_F(TweenTest, TheEngineTimeScaleSlowsTweens) {
    engine.SetTimeScale(0.5f);
    float v = 0;
    Tweens::Value(nullptr, 0, 1, 0.2f, [&](float x) { v = x; })->SetEase(Ease::Linear);
    backend.StepFrames(4); // 0.2 s of real time, 0.1 s of engine time
    EXPECT_NEAR(v, 0.5f, 1e-5f);
}

TEST_F(TweenTest, ShakeSwingsWithinItsStrengthFadesOutAndEndsWhereItStarted) {
    // Short frames give about 120 samples over the 0.2 s shake, enough to see its swings and to
    // compare its first and last quarters.
    backend.SetFrameSeconds(1.0f / 600.0f);
    const Vector3 start{200, 300, 0};
    // Reseeding and resetting the position make each run depend on its arguments alone, which the
    // comparisons of whole paths below rely on.
    auto run = [&](std::uint64_t seed, bool fadeOut, bool snapping) {
        engine.Random().SetSeed(seed);
        node->GetTransform().SetLocalPosition(start);
        std::vector<Vector3> path;
        bool done = false;
        Tweens::ShakePosition(node, 0.2f, 15, 30, 90, snapping, fadeOut)->OnComplete([&] { done = true; });
        // The limit of 1000 steps keeps a shake that doesn't finish from hanging the test; the
        // check of done after the loop then reports it.
        while (!done && path.size() < 1000) {
            backend.Step();
            path.push_back(node->GetTransform().LocalPosition());
        }
        EXPECT_TRUE(done);
        return path;
    };
    auto path = run(7, true, false);
    EXPECT_EQ(path.back(), start);
    float maxEarly = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        Vector3 d = path[i] - start;
        EXPECT_EQ(d.z, 0.0f);
        float reach = std::hypot(d.x, d.y);
        EXPECT_LE(reach, 15.0f + 1e-3f);
        if (i < path.size() / 4) maxEarly = std::max(maxEarly, reach);
        if (i > path.size() * 3 / 4) {
            EXPECT_LE(reach, 15.0f * 0.3f); // faded to under a third
        }
    }
    // Without a lower limit, a shake that didn't move at all would pass the checks above.
    EXPECT_GT(maxEarly, 10.0f);
    EXPECT_EQ(run(7, true, false), path); // the same seed shakes the same way
    EXPECT_NE(run(8, true, false), path);
    // Without fading the swings stay wide to the end, and still come back.
    auto wide = run(7, false, false);
    EXPECT_EQ(wide.back(), start);
    float lateWide = 0;
    // Stops one short of the end because the last sample is already back at the start. With fading
    // off, the last quarter still has to swing beyond 10, where the faded run had to stay within
    // 4.5.
    for (std::size_t i = wide.size() * 3 / 4; i + 1 < wide.size(); ++i)
        lateWide = std::max(lateWide, std::hypot(wide[i].x - start.x, wide[i].y - start.y));
    EXPECT_GT(lateWide, 10.0f);
    // Snapping keeps whole units.
    for (const Vector3& p : run(7, true, true)) {
        // The start position is in whole units, so with snapping on each sample on x and y has to
        // equal its own rounded value exactly.
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
    }
}

} // namespace
