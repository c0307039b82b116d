#include "framework/core/KMainThreadAwaiter.h"

#include "framework/core/KScheduler.h"
#include "platform/core/SynchronizationContext.h"

namespace Kavro {

void KMainThreadAwaiter::OnCompleted(std::function<void()> continuation) {
    std::shared_ptr<State> state = _state;
    state->_continuation = std::move(continuation);
    std::function<void()> callback = [state] {
        state->_done.store(true, std::memory_order_release);
        // Released once it has run: it may hold what holds this state.
        std::function<void()> run = std::move(state->_continuation);
        state->_continuation = nullptr;
        if (run) run();
    };
    const float delay = Input.Delay();
    // Nothing of this awaiter is touched once the callback is handed over: the continuation may
    // already run (and end the awaiter's owner) on the main thread.
    if (delay <= 0) {
        KScheduler::RunOnEngineScheduler(std::move(callback));
    } else {
        // The scheduler's lists belong to the main thread, so the event is made there.
        KScheduler::RunOnEngineScheduler(
            [delay, callback = std::move(callback)] { KScheduler::Instance()->Schedule(delay, callback); });
    }
}

bool KMainThreadAwaiter::await_suspend(std::coroutine_handle<> handle) {
    std::shared_ptr<State> keep = _state;
    // The state owns the continuation below, so a plain pointer to it cannot dangle there.
    State* state = keep.get();
    state->suspendingThread = CurrentThreadId();
    state->suspending = true;
    OnCompleted([state, handle]() mutable {
        // Completed inside OnCompleted on the awaiting thread: the coroutine is not suspended yet,
        // so it just goes on when await_suspend returns.
        if (CurrentThreadId() == state->suspendingThread && state->suspending) {
            state->completedWhileSuspending = true;
            return;
        }
        handle.resume();
    });
    state->suspending = false;
    return !state->completedWhileSuspending;
}

} // namespace Kavro
