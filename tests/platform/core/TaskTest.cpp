// Operations that complete later: continuations on the main thread, failures logged when unobserved.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Task.h"

using namespace Kavro;

namespace {

// Checks tasks completed through a TaskSource, and how their results and failures reach whoever
// waits. AddLater and FailAfter suspend at co_await until the source is set, then finish their own
// Task with a sum or an exception. A source set on the main thread resumes the waiting coroutine
// at once, while one set on a worker leaves its callback queued until the engine's next step.
Task<int> AddLater(Task<int> a, int b) {
    int v = co_await a;
    co_return v + b;
}

// The exception does not escape to the caller or to SetResult(); it is kept in the returned Task,
// which then reads as faulted.
Task<> FailAfter(Task<int> a) {
    co_await a;
    throw std::runtime_error("disk is gone");
}

TEST(TaskTest, AwaitingCompletesWhenTheSourceIsSet) {
    Engine engine;
    TaskSource<int> source;
    Task<int> sum = AddLater(source.GetTask(), 2);
    EXPECT_FALSE(sum.IsCompleted());
    source.SetResult(40);
    ASSERT_TRUE(sum.IsCompleted());
    EXPECT_EQ(sum.Result(), 42);
}

TEST(TaskTest, CompletionOnAWorkerThreadContinuesOnTheMainThread) {
    Engine engine;
    TaskSource<int> source;
    int continuedOn = -1;
    int value = 0;
    source.GetTask().ContinueWith([&](Task<int> t) {
        continuedOn = CurrentThreadId();
        value = t.Result();
    });
    std::thread worker([&] { source.SetResult(7); });
    // Joining first means the result is surely set, so the check for -1 shows that the callback is
    // waiting, not that the worker is late.
    worker.join();
    EXPECT_EQ(continuedOn, -1) << "nothing runs until the main thread's next turn";
    engine.Step(0.016f);
    EXPECT_EQ(continuedOn, engine.MainThreadId());
    EXPECT_EQ(value, 7);
}

TEST(TaskTest, ACallbackLivesExactlyAsLongAsItsTaskNeedsIt) {
    Engine engine;
    // Never completed: the callback (and what it holds) goes with the last holder of the task.
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    {
        TaskSource<int> source;
        source.GetTask().ContinueWith([held](Task<int>) {});
        // Leaves the callback's copy as the only owner, so watch expires exactly when the callback
        // is destroyed.
        held.reset();
    }
    EXPECT_TRUE(watch.expired());

    // Completed on a worker while every holder lets go before the main thread's turn: the
    // callback still runs, with the result.
    int value = 0;
    {
        TaskSource<int> source;
        source.GetTask().ContinueWith([&](Task<int> t) { value = t.Result(); });
        std::thread worker([&] { source.SetResult(9); });
        worker.join();
    }
    engine.Step(0.016f);
    EXPECT_EQ(value, 9);
}

TEST(TaskTest, AFailureNobodyWaitsForIsLogged) {
    Engine engine;
    // Declared outside the block, because the failure is logged only when the last holder of the
    // task goes at the closing brace.
    LogCapture log;
    {
        TaskSource<int> source;
        Task<> failing = FailAfter(source.GetTask());
        source.SetResult(1);
        EXPECT_TRUE(failing.IsFaulted());
    }
    EXPECT_TRUE(log.Contains("An operation that nobody waited for failed: disk is gone"));
}

TEST(TaskTest, AnObservedFailureIsNotLoggedAgain) {
    Engine engine;
    LogCapture log;
    {
        Task<int> t = Task<int>::FromException(std::make_exception_ptr(std::runtime_error("bad")));
        // Result() rethrows the stored exception, and that counts as observing it.
        EXPECT_THROW(t.Result(), std::runtime_error);
    }
    EXPECT_FALSE(log.Contains("nobody waited"));
}

TEST(TaskTest, AnErrorsTextIsTheWhatOfAStandardExceptionAndNoneOtherwise) {
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::runtime_error("disk is gone"))), "disk is gone");
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::runtime_error(""))), "");
    // A thrown int has no what(), so there is no text at all, which differs from the empty text of
    // the case above.
    EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(ErrorText(nullptr), std::nullopt);
}

TEST(TaskTest, CompletingTwiceIsAnError) {
    Engine engine;
    TaskSource<> source;
    source.SetResult();
    EXPECT_THROW(source.SetResult(), std::logic_error);
}

TEST(MainThreadQueueTest, PostsFromManyThreadsAllRunOnceInTheNextFrame) {
    Engine engine;
    std::atomic<int> posted{0};
    // A plain int is enough, since the posted callbacks run only on the thread that steps the
    // engine; posted is atomic because four threads raise it. 4 * 250 gives 1000.
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                engine.MainThread().Post([&] { ++ran; });
                ++posted;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ran, 0);
    engine.Step(0.016f);
    EXPECT_EQ(ran, 1000);
    EXPECT_EQ(SynchronizationContext::Current(), &engine.MainThread());
}

} // namespace
