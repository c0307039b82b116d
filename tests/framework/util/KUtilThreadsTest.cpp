/*
 * Exercises waits that block the calling thread: on a task, on a predicate, or on a routine driven
 * to its end without the engine stepping. The routines defined between the tests write into a
 * trace vector owned by the test, which then compares the order of the entries. Where a worker
 * thread is involved, it is joined before the test ends. The last tests cover thread ids and the
 * exact text written to standard output.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilThreads.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SynchronizationContext.h"

namespace Kavro {
namespace {

TEST(KUtilThreads, WaitSyncReturnsOnceTheTaskCompletes) {
    Engine engine;
    TaskSource<int> source;
    Task<int> task = source.GetTask();
    bool continued = false;
    // Registered before the task completes. The continuation runs inside engine.Step on this
    // thread, so a plain bool is enough.
    task.ContinueWith([&](Task<int>) { continued = true; });
    // Completed on a worker; the continuation waits for the main thread, the wait does not.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        source.SetResult(7);
    });
    KUtil::WaitSync(task, {}, 1);
    worker.join();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 7);
    // No frame has been stepped since the result was set, so the wait itself must not have run the
    // continuation.
    EXPECT_FALSE(continued);
    engine.Step(0.016f);
    EXPECT_TRUE(continued);
}

TEST(KUtilThreads, WaitSyncReturnsWhenThePredicateHolds) {
    // Its result is never set, so only the predicate can end the wait.
    TaskSource<void> never;
    std::atomic<int> polls{0};
    KUtil::WaitSync(
        never.GetTask(), [&] { return ++polls >= 3; }, 0);
    // Exactly three: the predicate is not asked again once it has returned true.
    EXPECT_EQ(polls.load(), 3);

    std::atomic<bool> flag{false};
    std::thread worker([&] { flag = true; });
    KUtil::WaitSync([&] { return flag.load(); }, {}, 1);
    worker.join();
    EXPECT_TRUE(flag.load());
}

TEST(KUtilThreads, WaitSyncOfAnEmptyTask) {
    LogCapture capture;
    // With neither a task nor a predicate the call logs one line and returns instead of blocking
    // for good.
    KUtil::WaitSync(Task<int>(), {}, 1); // nothing could ever end it
    EXPECT_EQ(capture.Entries().size(), 1u);
    EXPECT_TRUE(capture.Contains("KUtil.WaitSync"));

    int polls = 0;
    // Given a predicate, an empty task is no obstacle: the wait ends when the second poll returns
    // true.
    KUtil::WaitSync(
        Task<int>(), [&] { return ++polls == 2; }, 0);
    EXPECT_EQ(polls, 2);
}

Routine Counting(std::vector<std::string>& trace, const std::string& name, int steps) {
    for (int i = 0; i < steps; ++i) {
        trace.push_back(name + std::to_string(i));
        co_yield std::monostate{};
    }
    trace.push_back(name + " end");
}

Routine Outer(std::vector<std::string>& trace) {
    trace.push_back("outer start");
    // Counting takes the name by reference. The temporary string made here lives until this whole
    // expression ends, which is when Outer resumes, after the inner routine has finished.
    co_yield Counting(trace, "inner", 2);
    trace.push_back("outer after inner");
    co_yield std::monostate{};
    trace.push_back("outer end");
}

TEST(KUtilThreads, WaitRoutineRunsNestedRoutinesToTheirEnd) {
    std::vector<std::string> trace;
    KUtil::WaitRoutine(Outer(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"outer start", "inner0", "inner1", "inner end",
                                               "outer after inner", "outer end"}));
}

Routine WaitsGameTime(std::vector<std::string>& trace) {
    trace.push_back("before");
    // WaitRoutine stops the routine here, so "after" is never traced.
    co_yield WaitForSeconds{1.0f};
    trace.push_back("after");
}

Routine WaitsAFrame(std::vector<std::string>& trace) {
    trace.push_back("before");
    co_yield NextFrame{};
    trace.push_back("after");
}

Routine NestsAGameTimeWait(std::vector<std::string>& trace) {
    co_yield WaitsGameTime(trace);
    trace.push_back("outer goes on");
}

TEST(KUtilThreads, WaitRoutineEndsAtAnyOtherInstruction) {
    LogCapture capture;
    std::vector<std::string> trace;
    KUtil::WaitRoutine(WaitsGameTime(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
    auto entries = capture.Entries();
    // One Info line is written; it names the instruction met and the real-time one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Info);
    EXPECT_TRUE(capture.Contains("WaitForSeconds"));
    EXPECT_TRUE(capture.Contains("WaitForSecondsRealtime"));

    capture.Clear();
    trace.clear();
    KUtil::WaitRoutine(WaitsAFrame(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
    EXPECT_TRUE(capture.Entries().empty()); // only the game-time wait is worth a line

    // The nested routine's run ends; the routine around it goes on.
    trace.clear();
    KUtil::WaitRoutine(NestsAGameTimeWait(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "outer goes on"}));
}

Routine Throws() {
    co_yield std::monostate{};
    throw std::runtime_error("inside");
}

// Each level yields the next, so Deep(20000) nests 20001 routines. A driver that used a stack
// frame of its own for every level could run out of stack.
Routine Deep(int depth) {
    if (depth > 0) co_yield Deep(depth - 1);
}

TEST(KUtilThreads, WaitRoutineErrorsAndDepth) {
    // The exception is raised after the first yield and must still reach the caller.
    EXPECT_THROW(KUtil::WaitRoutine(Throws()), std::runtime_error);
    EXPECT_NO_THROW(KUtil::WaitRoutine(Routine()));
    EXPECT_NO_THROW(KUtil::WaitRoutine(Deep(20000)));
}

TEST(KUtilThreads, ThreadIdsAndStage) {
    int mine = KUtil::CurrentThreadID();
    EXPECT_EQ(mine, CurrentThreadId());
    int other = 0;
    // Joined before the id is read, so a plain int will do.
    std::thread([&] { other = KUtil::CurrentThreadID(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_EQ(KUtil::GetStageInUrl(), 0);
}

TEST(KUtilThreads, LinesOnStandardOutput) {
    ::testing::internal::CaptureStdout();
    KUtil::WriteLog("{0} has {1} points", "Mina", 120);
    // Vectors print with one decimal, rounded: 1.26 becomes 1.3 and 3.96 becomes 4.0. The label is
    // followed directly by the bracket.
    KUtil::Log("spawn", Vector3{1.26f, -2, 3.96f});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Mina has 120 points\nspawn(1.3, -2.0, 4.0)\n");
}

} // namespace
} // namespace Kavro
