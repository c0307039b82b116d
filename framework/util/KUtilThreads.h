// The toolbox's blocking waits and thread helpers: waiting for an operation that completes
// later, running a stepped routine to its end at once, the calling thread's id, the launch
// address's stage number, and plain lines on standard output.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/util/KFormat.h"
#include "platform/core/Routine.h"
#include "platform/core/Task.h"
#include "platform/math/Vector.h"

namespace Kavro::KUtil {

// Blocks the calling thread until `done` or `Pred` (when given) is true, checking both and
// sleeping `sleepTimeout` milliseconds between checks (with neither, it returns at once).
// Nothing else runs meanwhile, so a caller on the main thread must not wait for work that
// the main thread still has to do.
void WaitSync(const std::function<bool()>& done, const std::function<bool()>& Pred = {},
              int sleepTimeout = 10);

namespace internal {
void ReportEmptyWait();
}

// Blocks until the task has completed or `Pred` (when given) is true; only the completion is
// polled, so continuations that wait for the main thread do not hold the wait up. An empty
// task counts as never completing; with no predicate either, it is an error line and no wait.
template <class T>
void WaitSync(const Task<T>& op, const std::function<bool()>& Pred = {}, int sleepTimeout = 10) {
    if (!op.Valid()) {
        if (!Pred) {
            internal::ReportEmptyWait();
            return;
        }
        WaitSync(std::function<bool()>(), Pred, sleepTimeout);
        return;
    }
    WaitSync(std::function<bool()>([&op] { return op.IsCompleted(); }), Pred, sleepTimeout);
}

// Runs a stepped routine to its end on the calling thread: a step that yields nothing goes
// on; a nested routine is run to its end first; anything else ends that routine's run (a
// game-time wait writes an information line that it was skipped). Errors thrown inside the
// routine pass to the caller.
void WaitRoutine(Routine func);

// The id of the calling thread.
int CurrentThreadID();

// No stage number is taken from the launch address: always 0.
int GetStageInUrl();

// The formatted text as one line on standard output.
void WriteLine(std::string_view text);
template <class... Args>
void WriteLog(std::string_view log, Args&&... args) {
    WriteLine(KFormat(log, std::forward<Args>(args)...));
}
// "text(x, y, z)" with one decimal per axis, on standard output.
void Log(std::string_view text, Vector3 savePosition);

} // namespace Kavro::KUtil
