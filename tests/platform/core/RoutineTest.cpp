// Stepped routines: waits, nesting, ownership by the component.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

using namespace Kavro;

namespace {

// Coroutines that record their progress are started on a Host component and advanced by a
// HeadlessBackend with frames of 0.1 seconds. A routine runs up to its first yield inside
// StartRoutine, and later parts run during backend steps once the yielded wait is over. The
// component owns its routines: deactivating or destroying its node ends them, and so does stopping
// them by id or all together.
struct Host : Component {};

// The list is held by reference across the yield, so it must outlive the routine.
Routine Inner(std::vector<int>& out) {
    out.push_back(10);
    co_yield NextFrame{};
    out.push_back(11);
}

// Yielding another routine makes this one wait until that one has ended. No frame is lost at
// either end: 2 and 10 share a step, and so do 11 and 3.
Routine Outer(std::vector<int>& out) {
    out.push_back(1);
    co_yield NextFrame{};
    out.push_back(2);
    co_yield Inner(out);
    out.push_back(3);
}

Routine AfterSeconds(float s, int& fired) {
    co_yield WaitForSeconds{s};
    ++fired;
}

Routine AfterRealSeconds(float s, int& fired) {
    co_yield WaitForSecondsRealtime{s};
    ++fired;
}

class RoutineTest : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend backend{engine, 0.1f};
    // Uses engine in its initialiser, so it must stay declared after it.
    Host* host = engine.CreateNode("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RunsToFirstYieldAtOnceThenOneStepPerFrameWithNesting) {
    std::vector<int> out;
    host->StartRoutine(Outer(out));
    EXPECT_EQ(out, (std::vector<int>{1}));
    backend.Step();
    EXPECT_EQ(out, (std::vector<int>{1, 2, 10})) << "a nested routine starts in the same step";
    backend.Step();
    EXPECT_EQ(out, (std::vector<int>{1, 2, 10, 11, 3})) << "the parent goes on as soon as the child ends";
    EXPECT_EQ(host->RunningRoutineCount(), 0);
}

TEST_F(RoutineTest, WaitForSecondsUsesScaledTimeAndRealtimeDoesNot) {
    int scaled = 0, real = 0;
    host->StartRoutine(AfterSeconds(0.5f, scaled));
    host->StartRoutine(AfterRealSeconds(0.5f, real));
    // 4 * 0.1 = 0.4 seconds, just short of both waits.
    backend.StepFrames(4);
    EXPECT_EQ(scaled, 0);
    engine.SetTimeScale(0);
    // The real wait needs one more of these frames, while the scaled one stays at 0.4 throughout.
    backend.StepFrames(10);
    EXPECT_EQ(scaled, 0) << "time scale 0 stops scaled time";
    EXPECT_EQ(real, 1);
    engine.SetTimeScale(1);
    backend.Step();
    EXPECT_EQ(scaled, 1);
}

TEST_F(RoutineTest, EndsWhenTheNodeIsDeactivatedOrDestroyed) {
    int fired = 0;
    host->StartRoutine(AfterSeconds(0.2f, fired));
    host->GetNode().SetActive(false);
    EXPECT_EQ(host->RunningRoutineCount(), 0);
    host->GetNode().SetActive(true);
    // 0.5 seconds, well past the 0.2 the routine was waiting for.
    backend.StepFrames(5);
    EXPECT_EQ(fired, 0) << "re-enabling does not revive a routine";

    host->StartRoutine(AfterSeconds(0.2f, fired));
    engine.Destroy(&host->GetNode());
    backend.StepFrames(5);
    EXPECT_EQ(fired, 0);
}

TEST_F(RoutineTest, StopRoutineAndInactiveStartAreHarmless) {
    int fired = 0;
    RoutineId id = host->StartRoutine(AfterSeconds(0.2f, fired));
    EXPECT_NE(id, 0u);
    host->StopRoutine(id);
    // An id that has already been stopped is ignored.
    host->StopRoutine(id);
    backend.StepFrames(5);
    EXPECT_EQ(fired, 0);
    host->SetEnabled(false);
    // Id 0 means that nothing was started, here because the component is disabled.
    EXPECT_EQ(host->StartRoutine(AfterSeconds(0.1f, fired)), 0u);
}

// Yields first so that the error is raised during a backend step and not inside StartRoutine.
Routine Throws() {
    co_yield NextFrame{};
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnErrorInsideARoutineIsLoggedAndEndsOnlyThatRoutine) {
    LogCapture log;
    int fired = 0;
    host->StartRoutine(Throws());
    // Due in the second frame, after the other routine has thrown in the first, so it shows that
    // the rest keep running.
    host->StartRoutine(AfterSeconds(0.15f, fired));
    backend.StepFrames(3);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(fired, 1);
}

// The stop comes before the first yield, so it happens while StartRoutine is still running this
// body. The body may go on to its next yield but is not resumed after it.
Routine StopsItself(Component* owner) {
    owner->StopAllRoutines();
    co_yield NextFrame{};
    ADD_FAILURE() << "a stopped routine must not go on";
}

TEST_F(RoutineTest, ARoutineMayStopItselfWhileRunning) {
    host->StartRoutine(StopsItself(host));
    backend.StepFrames(2);
    EXPECT_EQ(host->RunningRoutineCount(), 0);
}

} // namespace
