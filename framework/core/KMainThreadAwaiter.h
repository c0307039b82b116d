// The completer of one wait on a WaitForMainThread: accepts the continuation and runs it on the
// main thread once the wait is over. It also speaks the C++ awaiter protocol, so a Task
// coroutine can co_await a WaitForMainThread.
#pragma once

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

#include "framework/core/WaitForMainThread.h"

namespace Kavro {

class KMainThreadAwaiter {
public:
    explicit KMainThreadAwaiter(WaitForMainThread input) : Input(input), _state(std::make_shared<State>()) {}

    WaitForMainThread Input;

    bool IsCompleted() const { return _state->_done.load(std::memory_order_acquire); }
    void GetResult() const {}
    // Runs `continuation` on the main thread when the wait is over: at once when called there with
    // no delay, else posted there (no delay) or scheduled after `Input.Delay()` seconds.
    // May be called from any thread.
    void OnCompleted(std::function<void()> continuation);

    bool await_ready() const { return IsCompleted(); }
    // False (go on without suspending) when the wait completed inside OnCompleted on this thread.
    bool await_suspend(std::coroutine_handle<> handle);
    void await_resume() const { GetResult(); }

private:
    // Shared with the pending callback, which may outlive this awaiter.
    struct State {
        std::atomic<bool> _done{false};
        std::function<void()> _continuation;
        int suspendingThread = 0;
        bool suspending = false;
        bool completedWhileSuspending = false;
    };
    std::shared_ptr<State> _state;
};

} // namespace Kavro
