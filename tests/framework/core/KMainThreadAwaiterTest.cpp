/*
 * Checks how work gets from any thread onto the engine's main thread, first through a bare awaiter
 * and then through co_await in a Task coroutine. The fixture owns a running engine, and the tests
 * call Step by hand, so posted or delayed continuations move on only when a test steps. Three
 * paths are compared: at once when already on the main thread with no delay, at the next step when
 * coming from a worker, and after enough scheduler time when a delay is given.
 */
#include "framework/core/KMainThreadAwaiter.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/KAwaitExtensions.h"
#include "framework/core/KEngineContextUtil.h"
#include "framework/core/KScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"

namespace Kavro {
namespace {

class KMainThreadAwaiterTest : public ::testing::Test {
protected:
    // The engine member is built before this body runs. Stepping by 0 gives one frame without
    // adding any time to later delays.
    KMainThreadAwaiterTest() { engine.Step(0); }
    Engine engine;
};

TEST_F(KMainThreadAwaiterTest, TheEngineContextIsTheRunningEnginesMainThreadQueue) {
    EXPECT_EQ(KEngineContextUtil::EngineThreadId(), engine.MainThreadId());
    EXPECT_EQ(KEngineContextUtil::EngineSynchronizationContext(), &engine.MainThread());
    SynchronizationContext* seenByWorker = &engine.MainThread();
    int workerThread = 0;
    std::thread worker([&] {
        seenByWorker = KEngineContextUtil::EngineSynchronizationContext();
        workerThread = CurrentThreadId();
    });
    worker.join();
    EXPECT_EQ(seenByWorker, &engine.MainThread());
    EXPECT_NE(workerThread, KEngineContextUtil::EngineThreadId());
}

TEST(KEngineContextUtilTest, AStoppedEnginesContextIsNeverHandedOut) {
    { Engine gone; }
    EXPECT_EQ(KEngineContextUtil::EngineSynchronizationContext(), nullptr);
    Engine fresh;
    EXPECT_EQ(KEngineContextUtil::EngineSynchronizationContext(), &fresh.MainThread());
}

TEST_F(KMainThreadAwaiterTest, WithoutADelayOnTheMainThreadTheContinuationRunsInsideOnCompleted) {
    // A negative delay must behave as no delay, so both values share the same checks.
    for (float delay : {0.0f, -1.0f}) {
        KMainThreadAwaiter awaiter = KAwaitExtensions::GetAwaiter(WaitForMainThread(delay));
        EXPECT_FLOAT_EQ(awaiter.Input.Delay(), delay);
        EXPECT_FALSE(awaiter.IsCompleted());
        std::vector<std::string> order;
        awaiter.OnCompleted([&] {
            // IsCompleted is read inside the continuation because the awaiter must already count
            // as completed when it calls back.
            order.push_back(awaiter.IsCompleted() ? "continuation, completed"
                                                  : "continuation, not completed");
        });
        order.push_back("after OnCompleted");
        EXPECT_EQ(order, (std::vector<std::string>{"continuation, completed", "after OnCompleted"})) << delay;
        awaiter.GetResult();
    }
}

TEST_F(KMainThreadAwaiterTest, FromAWorkerThreadTheContinuationRunsAtTheMainThreadsNextTurn) {
    for (float delay : {0.0f, -0.5f}) {
        int ranOn = 0;
        bool completedInside = false;
        KMainThreadAwaiter awaiter(WaitForMainThread{delay});
        std::thread worker([&] {
            awaiter.OnCompleted([&] {
                ranOn = CurrentThreadId();
                completedInside = awaiter.IsCompleted();
            });
        });
        // Joining before the reads avoids a data race on the plain variables. It also shows that
        // the continuation was only queued: ranOn still has its start value 0.
        worker.join();
        EXPECT_EQ(ranOn, 0) << delay;
        EXPECT_FALSE(awaiter.IsCompleted()) << delay;
        engine.Step(0);
        EXPECT_EQ(ranOn, engine.MainThreadId()) << delay;
        EXPECT_TRUE(completedInside) << delay;
    }
}

TEST_F(KMainThreadAwaiterTest, WithADelayTheContinuationWaitsForSchedulerTime) {
    bool ran = false;
    KMainThreadAwaiter awaiter(KScheduler::Instance()->Wait(0.5f));
    awaiter.OnCompleted([&] { ran = true; });
    // 0.25 of 0.5 s has passed here, so the continuation must still wait; the second step reaches
    // 0.5 exactly.
    engine.Step(0.25f); // the scheduler's first step
    EXPECT_FALSE(ran);
    engine.Step(0.25f);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(awaiter.IsCompleted());
}

// Records on which thread each stage of the coroutine ran.
Task<> HopToMainThread(WaitForMainThread wait, std::vector<int>& threads) {
    threads.push_back(CurrentThreadId());
    co_await wait;
    threads.push_back(CurrentThreadId());
}

TEST_F(KMainThreadAwaiterTest, ATaskCoroutineAwaitsAWaitObject) {
    KScheduler* scheduler = KScheduler::Instance();
    const int main = engine.MainThreadId();

    std::vector<int> immediate;
    // With no delay on the main thread the coroutine never suspends for a later frame, so the task
    // is done when the call returns.
    Task<> now = HopToMainThread(scheduler->WaitMainThread(), immediate);
    EXPECT_TRUE(now.IsCompleted());
    EXPECT_EQ(immediate, (std::vector<int>{main, main}));

    std::vector<int> delayed;
    Task<> later = HopToMainThread(scheduler->Wait(0.5f), delayed);
    engine.Step(0.25f);
    EXPECT_FALSE(later.IsCompleted());
    engine.Step(0.25f);
    EXPECT_TRUE(later.IsCompleted());
    EXPECT_EQ(delayed, (std::vector<int>{main, main}));

    std::vector<int> fromWorker;
    Task<> hop;
    int workerId = 0;
    std::thread worker([&] {
        workerId = CurrentThreadId();
        // A coroutine body starts on its caller's thread, so the first entry is the worker's id
        // and the one after co_await is the main thread's.
        hop = HopToMainThread(WaitForMainThread(), fromWorker);
    });
    worker.join();
    EXPECT_FALSE(hop.IsCompleted());
    engine.Step(0);
    // Fatal on failure, because fromWorker would hold only one entry if the coroutine had not
    // resumed.
    ASSERT_TRUE(hop.IsCompleted());
    EXPECT_EQ(fromWorker, (std::vector<int>{workerId, main}));
}

} // namespace
} // namespace Kavro
