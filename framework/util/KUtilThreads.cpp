/*
 * Blocks the calling thread until a condition holds, runs a routine to its end in one call, and
 * writes text to standard output or the log. WaitRoutine drives nested routines by hand: the top
 * of its stack is stepped, and the one beneath resumes when the top is removed.
 */
#include "framework/util/KUtilThreads.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "framework/util/KLogger.h"
#include "platform/core/SynchronizationContext.h"

namespace Kavro::KUtil {

void WaitSync(const std::function<bool()>& done, const std::function<bool()>& Pred, int sleepTimeout) {
    // With neither function given, the loop below could never end.
    if (!done && !Pred) return;
    auto finished = [&] { return (done && done()) || (Pred && Pred()); };
    // The test comes before the first sleep, so work already done returns at once. Pred is not
    // called in a round where done already gave true.
    while (!finished()) {
        if (sleepTimeout > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepTimeout));
        else
            std::this_thread::yield();
    }
}

namespace internal {
void ReportEmptyWait() {
    KLogger::WriteError(
        "KUtil.WaitSync: the operation is empty and no predicate is given; nothing to wait for.");
}
} // namespace internal

void WaitRoutine(Routine func) {
    // Nested routines are kept on a stack of their own so that deep nesting cannot exhaust
    // the thread's stack.
    std::vector<std::shared_ptr<Routine>> stack;
    stack.push_back(std::make_shared<Routine>(std::move(func)));
    while (!stack.empty()) {
        // This copy keeps the routine alive after pop_back and while push_back moves the stack's
        // storage.
        std::shared_ptr<Routine> current = stack.back();
        if (!current || !current->Step()) {
            stack.pop_back();
            continue;
        }
        RoutineInstruction& step = current->Current();
        if (std::holds_alternative<std::monostate>(step)) continue;
        if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&step)) {
            // The outer routine stays underneath and is stepped again once the nested one is
            // removed; an empty nested pointer is passed over.
            if (*nested) stack.push_back(*nested);
            continue;
        }
        if (std::holds_alternative<WaitForSeconds>(step))
            KLogger::Write("KUtil.WaitRoutine: skipped a game-time wait (WaitForSeconds); use a real-time "
                           "wait (WaitForSecondsRealtime) in routines run at once.");
        stack.pop_back(); // anything else ends this routine's run
    }
}

int CurrentThreadID() {
    return CurrentThreadId();
}

int GetStageInUrl() {
    return 0;
}

void WriteLine(std::string_view text) {
    std::string line(text);
    // Text and line end go out in one write, and the flush makes the line appear without waiting
    // for the buffer to fill.
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void Log(std::string_view text, Vector3 savePosition) {
    WriteLog("{0}({1:0.0}, {2:0.0}, {3:0.0})", text, savePosition.x, savePosition.y, savePosition.z);
}

} // namespace Kavro::KUtil
