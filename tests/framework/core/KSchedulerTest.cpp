/*
 * Drives the scheduler with hand-made frames and checks when events and updatables run, in which
 * order and with what leftover time. A step first takes out events whose removal is pending, then
 * walks the active events from the newest to the oldest, and then runs the updatables in the same
 * backward order. Pausing or cancelling only marks an event for removal, so what happens before,
 * during or after a step gives different results. The fixture has already taken one step of zero
 * length, which frame counts include but elapsed times do not.
 */
#include "framework/core/KScheduler.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

constexpr const char* kRepeatWarning = "[Warning] Repeat Delay is Zero. Function Call Just Once.";

// Runs a callback in its own per-frame update, to act before or after the scheduler's step.
class UpdateHook : public Component {
public:
    // May be empty, in which case the update does nothing; tests clear it to stop the hook.
    std::function<void()> onUpdate;

protected:
    void OnUpdate() override {
        if (onUpdate) onUpdate();
    }
};

// Gives updatables a target object and method that can be compared, so that a newly built handler
// can find an equal one already added.
struct Ticker {
    std::vector<std::string>* calls;
    std::string name;
    void Tick() { calls->push_back(name); }
};

// A started scheduler on a fresh engine; steps of 0.25 s are exact in binary.
class KSchedulerTest : public ::testing::Test {
protected:
    // The scheduler is requested before the first step, so that it is already in place when that
    // frame runs.
    KSchedulerTest() : scheduler(KScheduler::Instance()) { engine.Step(0); }

    std::int64_t Frame() const { return engine.GetTime().frameCount; }
    // The text is copied into the returned function, so temporaries may be passed. The fixture
    // itself is captured by pointer and must outlive the event.
    std::function<void()> Record(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
    void Steps(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }

    // Has to be declared before scheduler, because Instance throws when no engine exists and
    // members are initialised in this order.
    Engine engine;
    KScheduler* scheduler;
    std::vector<std::string> calls;
};

TEST(KSchedulerInstanceTest, CreatesOneSchedulerNodeKeptAcrossScenesPerEngine) {
    // Without an engine there is no place for the scheduler's node, and the request fails loudly
    // instead of returning null.
    EXPECT_THROW(KScheduler::Instance(), std::logic_error);
    KScheduler* first = nullptr;
    {
        Engine engine;
        first = KScheduler::Instance();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(KScheduler::Instance(), first);
        EXPECT_EQ(first->GetNode().Name(), "KScheduler");
        EXPECT_TRUE(first->GetNode().IsKeptAcrossScenes());
        EXPECT_EQ(engine.FindObjectsOfType<KScheduler>().size(), 1u);
        EXPECT_FLOAT_EQ(first->TimeScale(), 1.0f);
        // Unloading the scene must spare the scheduler's node; the same pointer after a step shows
        // that no replacement was made.
        engine.UnloadSceneNodes();
        engine.Step(0.1f);
        EXPECT_EQ(KScheduler::Instance(), first);
    }
    {
        // A scheduler already in the scene is the one used.
        Engine engine;
        Node* scene = engine.CreateNode("Scene");
        // The scheduler sits on a child node here, so being kept across scenes must also work for
        // one that was not created at the root.
        Node* holder = engine.CreateNode("Holder", scene);
        KScheduler* placed = holder->AddComponent<KScheduler>();
        EXPECT_EQ(KScheduler::Instance(), placed);
        EXPECT_EQ(engine.FindObjectsOfType<KScheduler>().size(), 1u);
        // Using a scheduler found in the scene also marks it as kept, just like one that Instance
        // creates itself.
        EXPECT_TRUE(placed->GetNode().IsKeptAcrossScenes());
    }
    const TypeInfo* type = TypeRegistry::FindByFullName("Kavro.KScheduler");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsSubclassOf(TypeRegistry::Find<Component>()));
}

TEST_F(KSchedulerTest, ScheduleZeroRunsInThisFramesStepOnlyWhenRequestedBeforeIt) {
    // Nodes enabled before the scheduler's update before it, those after it update after it.
    engine.DestroyImmediate(&scheduler->GetNode());
    Node* early = engine.CreateNode("Early");
    auto* before = early->AddComponent<UpdateHook>();
    // Created anew between the two hooks, because the update order follows the order in which
    // nodes were enabled. The fixture's scheduler would have come before both.
    scheduler = KScheduler::Instance();
    Node* late = engine.CreateNode("Late");
    auto* after = late->AddComponent<UpdateHook>();
    engine.Step(0.25f);

    // Frames between the request and the call.
    std::map<std::string, std::int64_t> fired;
    // Each request stores the frame it was made in and reports the difference when it fires.
    // emplace keeps the first result under a name, so a later firing could not overwrite it.
    auto request = [&](std::string what) {
        std::int64_t frame = Frame();
        scheduler->Schedule(0, [&fired, what, this, frame] { fired.emplace(what, Frame() - frame); });
    };
    before->onUpdate = [&] { request("component before the scheduler"); };
    after->onUpdate = [&] { request("component after the scheduler"); };
    engine.MainThread().Post([&] { request("posted work"); });
    // This outer event fires inside the scheduler's walk and only then makes its request. The new
    // event joins behind the walk's current position, so it waits for the next step.
    scheduler->Schedule(0, [&] { request("callback of an event"); });
    engine.Step(0.25f);
    // The hooks must ask only once; the two extra steps then give late requests the time to fire.
    before->onUpdate = after->onUpdate = nullptr;
    engine.Step(0.25f);
    engine.Step(0.25f);

    const std::map<std::string, std::int64_t> expected = {
        {"component before the scheduler", 0},
        {"posted work", 0},
        {"component after the scheduler", 1},
        {"callback of an event", 1},
    };
    EXPECT_EQ(fired, expected);
}

TEST_F(KSchedulerTest, EventsDueInTheSameStepFireMostRecentlyJoinedFirst) {
    scheduler->Schedule(0.5f, Record("first"));
    scheduler->Schedule(0.5f, Record("second"));
    // Joined between the others but due after one step, which shows that the due time decides
    // first and the joining order only settles ties.
    scheduler->Schedule(0.25f, Record("third, due earlier"));
    scheduler->Schedule(0.5f, Record("fourth"));
    engine.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"third, due earlier"}));
    calls.clear();
    engine.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"fourth", "second", "first"}));
}

TEST_F(KSchedulerTest, ALongFrameFiresARepeatingEventSeveralTimesAndCarriesTheRest) {
    int count = 0;
    auto repeating = scheduler->Repeat(0.5f, [&] { ++count; });
    ASSERT_NE(repeating, nullptr);
    // 1.2 s holds two periods of 0.5 and leaves 0.2. The next 0.3 s fills that up to a third
    // period, so no time is lost between frames.
    engine.Step(1.2f);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(repeating->CurrentTime(), 0.2f, 1e-5f);
    EXPECT_TRUE(repeating->IsPlay());
    engine.Step(0.3f);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(repeating->CurrentTime(), 0.0f, 1e-5f);
}

TEST_F(KSchedulerTest, RepeatWithoutADelayWarnsCallsOnceAtOnceAndReturnsNone) {
    // Negative delays take the same path as zero, since neither gives a usable period.
    for (float delay : {0.0f, -1.0f}) {
        LogCapture log;
        std::vector<std::string> got;
        // The extra arguments are handed over with the callback and must also reach it on this
        // immediate call, giving x7.
        auto result = scheduler->Repeat(
            delay, [&](int n, const std::string& s) { got.push_back(s + std::to_string(n)); }, 7,
            std::string("x"));
        EXPECT_EQ(result, nullptr) << delay;
        EXPECT_EQ(got, (std::vector<std::string>{"x7"})) << delay;
        ASSERT_EQ(log.Entries().size(), 1u) << delay;
        EXPECT_EQ(log.Count(LogLevel::Warning, kRepeatWarning), 1) << delay;
        EXPECT_TRUE(scheduler->ActiveEvents().empty());
        Steps(4);
        // Four more steps must add no call, as the event never joined the active list.
        EXPECT_EQ(got.size(), 1u) << delay;
    }
}

TEST_F(KSchedulerTest, PauseKeepsTheElapsedTimeAndStopRewinds) {
    int fired = 0;
    auto e = scheduler->Schedule(1.0f, [&] { ++fired; });
    engine.Step(0.5f);
    EXPECT_FLOAT_EQ(e->RemainingTime(), 0.5f);

    e->Pause();
    EXPECT_TRUE(e->IsPause());
    // A paused event reports no remaining time, although its elapsed 0.5 s is kept. Code that
    // needs the progress has to read CurrentTime instead.
    EXPECT_FLOAT_EQ(e->RemainingTime(), 0.0f);
    // Two seconds pass, more than the whole duration, without moving the paused event.
    Steps(8);
    EXPECT_FLOAT_EQ(e->CurrentTime(), 0.5f);
    e->Resume();
    engine.Step(0.25f);
    EXPECT_EQ(fired, 0);
    engine.Step(0.25f);
    EXPECT_EQ(fired, 1);

    // A one-shot event that has fired is paused at time 0, so it can be played again from the
    // start.
    e->Play();
    engine.Step(0.5f);
    e->Stop();
    EXPECT_FLOAT_EQ(e->CurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(e->RemainingTime(), 0.0f);
    e->Play();
    // Had Stop kept the 0.5 s from before, this step would bring the event to 1.25 s and fire it.
    // From 0 it only reaches 0.75.
    engine.Step(0.75f);
    EXPECT_EQ(fired, 1);
    engine.Step(0.25f);
    EXPECT_EQ(fired, 2);
}

TEST_F(KSchedulerTest, PlaySpeedScalesTheEventsOwnTime) {
    struct Case {
        float speed;
        int stepsToFire; // of 0.25 s; 0: never within 16
    };
    // At speed 2 each step of 0.25 s counts as 0.5, so 1 s is reached in two steps; at 0.5 it
    // takes eight. At 0 the event stays playing but makes no progress.
    for (const Case c : {Case{2.0f, 2}, Case{1.0f, 4}, Case{0.5f, 8}, Case{0.0f, 0}}) {
        int firedAt = 0, step = 0;
        auto e = scheduler->Schedule(1.0f, [&] { firedAt = step; });
        e->SetPlaySpeed(c.speed);
        // The callback notes the value of step while the engine is stepping. The loop adds one
        // more before it tests firedAt, so step itself is one too high afterwards.
        for (step = 1; step <= 16 && firedAt == 0; ++step) {
            engine.Step(0.25f);
            if (step == 1) {
                EXPECT_FLOAT_EQ(e->DeltaTime(), 0.25f * c.speed);
            }
        }
        EXPECT_EQ(firedAt, c.stepsToFire) << "speed " << c.speed;
        EXPECT_EQ(e->IsPlay(), c.stepsToFire == 0) << "speed " << c.speed;
        // The event at speed 0 is still active here, and its callback refers to variables of this
        // round that are about to end.
        KScheduler::Cancel(e);
    }
}

TEST_F(KSchedulerTest, AOneShotEventPlayedByItsOwnCallbackFiresAgainOneDurationLater) {
    std::vector<std::int64_t> frames;
    // Declared apart from its assignment because the callback captures it by reference and needs
    // it to be set by the time it fires.
    std::shared_ptr<KScheduledEvent> e;
    e = scheduler->Schedule(0.5f, [&] {
        frames.push_back(Frame());
        // A one-shot event is paused and rewound before its callback runs. That order lets the
        // callback start it again: Play called on an event that still read as running would change
        // nothing.
        EXPECT_TRUE(e->IsPause());
        EXPECT_FLOAT_EQ(e->CurrentTime(), 0.0f);
        if (frames.size() < 3) e->Play();
    });
    Steps(10);
    // Avoids reading the first entry of an empty list, so that a missing call shows up as a failed
    // comparison.
    const std::int64_t start = frames.empty() ? 0 : frames[0];
    EXPECT_EQ(frames, (std::vector<std::int64_t>{start, start + 2, start + 4}));
    EXPECT_EQ(start, 3); // the fixture's frame 1 plus two steps of 0.25
    EXPECT_FALSE(e->IsPlay());
}

TEST_F(KSchedulerTest, CancelClearsTheReferenceAndDropsTheEventAtTheNextStep) {
    int fired = 0;
    auto e = scheduler->Repeat(0.25f, [&] { ++fired; });
    // Cancel clears only the pointer it is given; this second owner keeps the event alive for the
    // checks below.
    std::shared_ptr<KScheduledEvent> other = e;
    KScheduler::Cancel(e);
    EXPECT_EQ(e, nullptr);
    Steps(4);
    EXPECT_EQ(fired, 0);
    // Still reads as running, so running it again changes nothing.
    EXPECT_TRUE(other->IsPlay());
    // Cancel takes the event off the list without changing its playing state, so both calls see an
    // event that runs already and do not put it back.
    other->Play();
    other->Resume();
    Steps(4);
    EXPECT_EQ(fired, 0);
    // Stop clears the playing state, after which Repeat can really start the event and join it
    // again. Two steps of 0.25 s then give two firings.
    other->Stop();
    other->Repeat();
    Steps(2);
    EXPECT_EQ(fired, 2);

    std::shared_ptr<KScheduledEvent> none;
    // Cancelling an empty pointer is allowed and does nothing, so callers need no check of their
    // own.
    KScheduler::Cancel(none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(KSchedulerTest, StopThenPlayRightAfterACancelKeepsTheEventRunning) {
    int fired = 0;
    auto e = scheduler->Schedule(0.5f, [&] { ++fired; });
    std::shared_ptr<KScheduledEvent> other = e;
    KScheduler::Cancel(e);
    // Before the step that would take it out.
    other->Stop();
    // The removal from Cancel is still pending here, and starting the event withdraws it. Without
    // that, the next step would drop an event that was just started.
    other->Play();
    Steps(2);
    EXPECT_EQ(fired, 1);
}

TEST_F(KSchedulerTest, AnEventCancelledDuringAStepBeforeTheWalkReachesItStillFires) {
    auto older = scheduler->Schedule(0.25f, Record("older"));
    std::shared_ptr<KScheduledEvent> copy = older;
    // Joined later and therefore walked first, so its callback runs while the older event is still
    // waiting in the same step.
    scheduler->Schedule(0.25f, [&] {
        calls.push_back("newer");
        // Clears copy only. Pending removals are handled at the start of a step, so this one comes
        // too late to stop the older event from firing now.
        KScheduler::Cancel(copy);
    });
    engine.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"newer", "older"}));
}

TEST_F(KSchedulerTest, PausedEventsLeaveTheActiveListAtTheNextStepAndRejoinAtTheEnd) {
    auto a = scheduler->Repeat(10.0f, [] {});
    auto b = scheduler->Repeat(10.0f, [] {});
    auto c = scheduler->Repeat(10.0f, [] {});
    using List = std::vector<KScheduler::EventPtr>;
    EXPECT_EQ(scheduler->ActiveEvents(), (List{a, b, c}));

    // Paused and run again before the step: keeps its place.
    a->Pause();
    a->Resume();
    EXPECT_TRUE(scheduler->RemoveEvents().empty());
    // Between the pause and the next step the event stands in both lists. Changing the active list
    // only at a step keeps positions stable for a pause that is taken back.
    b->Pause();
    EXPECT_EQ(scheduler->RemoveEvents(), (List{b}));
    EXPECT_EQ(scheduler->ActiveEvents(), (List{a, b, c}));
    engine.Step(0.25f);
    EXPECT_EQ(scheduler->ActiveEvents(), (List{a, c}));
    EXPECT_TRUE(scheduler->RemoveEvents().empty());
    // The paused event gained no time while its neighbour gained 0.25, so it was taken out before
    // the walk.
    EXPECT_FLOAT_EQ(b->CurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(a->CurrentTime(), 0.25f);

    // Having really left the list, the event joins at the end and would now be walked first, where
    // it used to be in the middle.
    b->Resume();
    EXPECT_EQ(scheduler->ActiveEvents(), (List{a, c, b}));
}

TEST_F(KSchedulerTest, ArgumentsAreCapturedOnceAndPassedUnchangedAtEveryFiring) {
    std::vector<std::string> got;
    std::string text = "kept";
    // The parameters are taken by value and changed on purpose: the second firing must still get
    // the stored values.
    auto e = scheduler->Repeat(
        0.25f,
        [&](std::string s, int n) {
            got.push_back(s + std::to_string(n));
            s = "changed";
            n = 0;
        },
        text, 3);
    text = "later";
    Steps(2);
    EXPECT_EQ(got, (std::vector<std::string>{"kept3", "kept3"}));

    // Built directly instead of through the scheduler, which leaves the event paused and off the
    // active list until it is started.
    auto seven = std::make_shared<KScheduledEventInst<int, int, int, int, int, int, std::string>>(
        scheduler, 0.0f,
        [&](int a, int b, int c, int d, int e2, int f, std::string g) {
            got.push_back(std::to_string(a + b + c + d + e2 + f) + g);
        },
        1, 2, 3, 4, 5, 6, "seven");
    EXPECT_EQ(seven->Arg1(), 1);
    EXPECT_EQ(seven->Arg6(), 6);
    EXPECT_EQ(seven->Arg7(), "seven");
    EXPECT_TRUE(seven->IsPause());
    // The one active event is the repeating one from above.
    EXPECT_TRUE(scheduler->ActiveEvents().size() == 1u); // made, not started
    // Finish calls the callback even though the event was never played; 21 is the sum of the six
    // numbers.
    seven->Finish();
    EXPECT_EQ(got.back(), "21seven");

    // Has neither a scheduler nor a callback, so running it must cope with both being absent.
    KScheduledEventInst<> empty;
    empty.Execute(); // no callback: nothing happens
    EXPECT_TRUE(empty.IsPause());
}

TEST_F(KSchedulerTest, FinishFiresAtOnceAndLeavesTheEventStopped) {
    int fired = 0;
    auto e = scheduler->Repeat(1.0f, [&] { ++fired; });
    engine.Step(0.5f);
    // Half of the second has passed, and the call comes now instead of at the end. Although the
    // event repeats, it does not go on afterwards.
    e->Finish();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(e->IsPause());
    EXPECT_FLOAT_EQ(e->CurrentTime(), 0.0f);
    Steps(8);
    EXPECT_EQ(fired, 1);
}

TEST_F(KSchedulerTest, ResetAndSetTimeChangeOnlyTheEventsOwnState) {
    int fired = 0;
    auto e = scheduler->Repeat(1.0f, [&] { ++fired; });
    e->SetPlaySpeed(3);
    // Times beyond the duration are cut to it, here 5 to 1. Setting the time does not fire the
    // event by itself.
    e->SetTime(5.0f);
    EXPECT_FLOAT_EQ(e->CurrentTime(), 1.0f);
    e->SetTime(0.5f);
    EXPECT_FLOAT_EQ(e->CurrentTime(), 0.5f);

    // Besides the new duration this undoes the speed of 3 and the repeating, and leaves the event
    // paused.
    e->Reset(2.0f);
    EXPECT_TRUE(e->IsPause());
    EXPECT_FLOAT_EQ(e->Duration(), 2.0f);
    EXPECT_FLOAT_EQ(e->CurrentTime(), 0.0f);
    EXPECT_FLOAT_EQ(e->TimeScale(), 1.0f);
    // The lists are not touched: no removal is pending, and playing keeps its place.
    EXPECT_TRUE(scheduler->RemoveEvents().empty());
    // Reset paused the event without asking for its removal, so it still has its place. Play must
    // not add it a second time, or it would be advanced twice per step.
    e->Play();
    EXPECT_EQ(scheduler->ActiveEvents().size(), 1u);
    // Seven steps make 1.75 of 2 s. With the old speed of 3 the event would have fired in the
    // third step, at 2.25.
    Steps(7);
    EXPECT_EQ(fired, 0);
    engine.Step(0.25f);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(e->IsPause()); // Reset made it one-shot
}

TEST_F(KSchedulerTest, ARepeatingEventWithoutADurationFiresOncePerStep) {
    int fired = 0;
    auto e = scheduler->Repeat(1.0f, [&] { ++fired; });
    // With no duration there is no period to take off the elapsed time, so dividing a frame into
    // periods would not end. One call per step is the rule instead, for a frame of 5 s as well as
    // for one of 0 s.
    e->SetDuration(0);
    engine.Step(5.0f);
    engine.Step(0.0f);
    EXPECT_EQ(fired, 2);
}

TEST_F(KSchedulerTest, ACallbackInALongFrameMayPauseTheEventOrDropItsDuration) {
    struct Case {
        const char* what;
        std::function<void(KScheduledEvent&)> change;
        int firedInTheLongFrame;
    };
    // Each change acts on a frame of 2 s with periods of 0.5, which gives four calls if left
    // alone. With the longer duration, 1.5 s are left after the first call and make just one more
    // period, hence two. A rewind throws the rest of the frame away, hence one.
    const std::vector<Case> cases = {
        {"nothing", [](KScheduledEvent&) {}, 4},
        {"pause", [](KScheduledEvent& e) { e.Pause(); }, 1},
        {"duration 0", [](KScheduledEvent& e) { e.SetDuration(0); }, 1},
        {"longer duration", [](KScheduledEvent& e) { e.SetDuration(1.5f); }, 2},
        {"rewind", [](KScheduledEvent& e) { e.ResetTime(); }, 1},
    };
    for (const Case& c : cases) {
        int fired = 0;
        // Set after the event exists, so that the callback can reach its own event without owning
        // it.
        KScheduledEvent* raw = nullptr;
        auto e = scheduler->Repeat(0.5f, [&] {
            ++fired;
            c.change(*raw);
        });
        raw = e.get();
        engine.Step(2.0f);
        EXPECT_EQ(fired, c.firedInTheLongFrame) << c.what;
        KScheduler::Cancel(e);
        // Takes the cancelled event out before its callback's variables end. The one with duration
        // 0 would otherwise fire again in the next case.
        engine.Step(0);
    }
}

TEST_F(KSchedulerTest, ACallbackErrorLeavesTheStepAndTheRestUnadvanced) {
    auto older = scheduler->Repeat(10.0f, [] {});
    // Joined last and walked first, so the error strikes before the older event has been advanced.
    scheduler->Schedule(0.25f, [] { throw std::runtime_error("callback failed"); });
    int updates = 0;
    scheduler->AddUpdatable([&] { ++updates; });
    EXPECT_THROW(engine.Step(0.25f), std::runtime_error);
    EXPECT_FLOAT_EQ(older->CurrentTime(), 0.0f);
    // Updatables come after the events in a step, so an error in an event keeps them from running
    // as well.
    EXPECT_EQ(updates, 0);
    // Does not throw again, because the one-shot event was already paused when its callback
    // failed. The older event gets this step's time only; what it missed is not made up.
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(older->CurrentTime(), 0.25f);
    EXPECT_EQ(updates, 1);
}

TEST_F(KSchedulerTest, TheEnginesScaledTimeDrivesTheStepAndTheSchedulersOwnScaleDoesNot) {
    int fired = 0;
    scheduler->Schedule(0.5f, [&] { ++fired; });
    engine.SetTimeScale(0);
    Steps(4);
    EXPECT_FLOAT_EQ(scheduler->DeltaTime(), 0.0f);
    EXPECT_EQ(fired, 0);
    engine.SetTimeScale(2);
    // This value is stored and can be read back, but does not slow the events: 0.25 s at the
    // engine's scale of 2 still gives the 0.5 s needed.
    scheduler->SetTimeScale(0);
    engine.Step(0.25f);
    EXPECT_FLOAT_EQ(scheduler->DeltaTime(), 0.5f);
    EXPECT_FLOAT_EQ(scheduler->TimeScale(), 0.0f);
    EXPECT_EQ(fired, 1);
}

TEST_F(KSchedulerTest, UpdatablesRunEveryStepFromTheLastAddedToTheFirst) {
    Ticker a{&calls, "a"}, b{&calls, "b"};
    scheduler->AddUpdatable({&a, &Ticker::Tick});
    scheduler->AddUpdatable({&b, &Ticker::Tick});
    scheduler->AddUpdatable({&a, &Ticker::Tick});
    bool added = false;
    scheduler->AddUpdatable([&] {
        calls.push_back("adder");
        // Added while the updatables are being walked backwards, so it lies behind the walk and
        // first runs in the next step.
        if (!added) scheduler->AddUpdatable(Record("added during the step"));
        added = true;
    });
    engine.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "a", "b", "a"}));

    calls.clear();
    // Handlers are equal when object and method match. After removing one of the two for a and the
    // only one for b, the list holds one a, the adder and the late addition.
    scheduler->CancelUpdatable(KHandler<>(&a, &Ticker::Tick)); // a fresh handler: one of the two goes
    scheduler->CancelUpdatable(KHandler<>(&b, &Ticker::Tick));
    EXPECT_EQ(calls.size(), 0u);
    engine.Step(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"added during the step", "adder", "a"}));
}

TEST_F(KSchedulerTest, CancellingAnUpdatableThatWasNeverAddedDoesNothing) {
    Ticker a{&calls, "a"}, b{&calls, "b"};
    scheduler->AddUpdatable({&a, &Ticker::Tick});
    scheduler->CancelUpdatable({&b, &Ticker::Tick});
    // A fresh lambda equals nothing that was added, so an updatable made from one cannot be
    // cancelled by writing the same lambda again.
    scheduler->CancelUpdatable([] {});
    Steps(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
}

TEST_F(KSchedulerTest, EventsSurviveTheirScheduler) {
    int fired = 0;
    auto e = scheduler->Schedule(0.25f, [&] { ++fired; });
    engine.DestroyImmediate(&scheduler->GetNode());
    // The scheduler is gone, so starting and pausing must not reach for its lists. Finish still
    // works because the callback belongs to the event.
    e->Pause();
    e->Play();
    e->Finish();
    EXPECT_EQ(fired, 1);
    // The next use makes a fresh scheduler.
    KScheduler* fresh = KScheduler::Instance();
    EXPECT_NE(fresh, nullptr);
    // Events of the destroyed scheduler do not move over to the new one, even while someone still
    // holds them.
    EXPECT_TRUE(fresh->ActiveEvents().empty());
}

TEST_F(KSchedulerTest, MainThreadCommandsRunAtOnceOnTheMainThreadAndArePostedFromOthers) {
    std::vector<std::string> order;
    scheduler->AddMainThreadCommand([&] { order.push_back("main"); });
    KScheduler::RunOnEngineScheduler([&] { order.push_back("main, static"); });
    EXPECT_EQ(order, (std::vector<std::string>{"main", "main, static"}));

    int ranOn = 0;
    // The worker only posts the command. After the join ranOn is still 0, and the next step runs
    // it on the main thread.
    std::thread worker([&] { KScheduler::RunOnEngineScheduler([&] { ranOn = CurrentThreadId(); }); });
    worker.join();
    EXPECT_EQ(ranOn, 0);
    engine.Step(0.25f);
    EXPECT_EQ(ranOn, engine.MainThreadId());
}

TEST(KSchedulerNoEngineTest, CommandsWithoutAnEngineAreDroppedWithAWarning) {
    { Engine gone; }
    // Starts after the engine has ended, so only messages from the call below are counted.
    LogCapture log;
    bool ran = false;
    KScheduler::RunOnEngineScheduler([&] { ran = true; });
    // The command is neither run on the spot nor kept for a later engine, so callers cannot count
    // on it running.
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "KScheduler.RunOnEngineScheduler: no engine is running; the command was dropped."),
              1);
}

} // namespace
} // namespace Kavro
