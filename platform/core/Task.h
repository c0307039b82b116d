// Operations that complete later. A Task<T> is either a coroutine (co_return / co_await) or
// the far side of a TaskSource<T> that some other code completes, possibly on a worker thread.
// Whoever awaits a task continues on the engine's main thread. A task that fails while
// nobody observes its result writes the failure to the log when the last reference goes.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kavro {

// The message of a failed task's error (what() of a std::exception); none for an error of
// another type, or for no error.
std::optional<std::string> ErrorText(const std::exception_ptr& error);

namespace detail {
// Runs `work` on the main thread: at once when already there, else posted to its queue.
// Dropped (with a log line) when no engine is running.
void RunOnMainThread(std::function<void()> work);
void ReportUnobservedFailure(const std::exception_ptr& error);

template <class T>
struct TaskState : std::enable_shared_from_this<TaskState<T>> {
    std::mutex mutex;
    bool completed = false;
    bool observed = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::vector<std::function<void()>> continuations;

    ~TaskState() {
        if (error && !observed) ReportUnobservedFailure(error);
    }

    template <class... V>
    void Complete(std::exception_ptr e, V&&... v) {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            if (completed) throw std::logic_error("A task can complete only once.");
            completed = true;
            error = e;
            if (!e) {
                if constexpr (std::is_void_v<T>)
                    value.emplace(true);
                else
                    value.emplace(std::forward<V>(v)...);
            }
            run.swap(continuations);
        }
        for (auto& c : run)
            RunOnMainThread(KeptAlive(std::move(c)));
    }

    // Runs `c` on the main thread once the task is complete (at once if it already is).
    void OnComplete(std::function<void()> c) {
        {
            std::lock_guard lock(mutex);
            if (!completed) {
                continuations.push_back(std::move(c));
                return;
            }
        }
        RunOnMainThread(KeptAlive(std::move(c)));
    }

    // A continuation holds its task only weakly while it waits (a strong hold would keep a task
    // that never completes alive through its own continuation list); from completion until it
    // has run, it keeps the task alive itself.
    std::function<void()> KeptAlive(std::function<void()> c) {
        return [keep = this->shared_from_this(), c = std::move(c)]() { c(); };
    }
};
} // namespace detail

template <class T = void>
class Task;

template <class T = void>
class TaskSource {
public:
    TaskSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const;
    template <class... V>
    void SetResult(V&&... v) {
        state_->Complete(nullptr, std::forward<V>(v)...);
    }
    void SetException(std::exception_ptr error) { state_->Complete(error); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <class T>
class Task {
public:
    using State = detail::TaskState<T>;

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->Complete(std::current_exception()); }
    };
    struct PromiseValue : PromiseBase {
        template <class V>
        void return_value(V&& v) {
            this->state->Complete(nullptr, std::forward<V>(v));
        }
    };
    struct PromiseVoid : PromiseBase {
        void return_void() { this->state->Complete(nullptr); }
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, PromiseVoid, PromiseValue>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    static Task FromException(std::exception_ptr e) {
        TaskSource<T> source;
        source.SetException(e);
        return source.GetTask();
    }

    bool Valid() const { return static_cast<bool>(state_); }
    bool IsCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed;
    }
    bool IsFaulted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed && state_->error;
    }
    // The result of a completed task; rethrows its failure. Reading it observes the task.
    decltype(auto) Result() const {
        std::lock_guard lock(state_->mutex);
        if (!state_->completed) throw std::logic_error("The task has not completed yet.");
        state_->observed = true;
        if (state_->error) std::rethrow_exception(state_->error);
        if constexpr (!std::is_void_v<T>) return *state_->value;
    }
    // The failure of a completed task, or null. Reading it observes the task.
    std::exception_ptr Error() const {
        std::lock_guard lock(state_->mutex);
        state_->observed = true;
        return state_->error;
    }
    // Calls `callback` on the main thread with this task once it completes. The callback
    // takes over the result, so the task counts as observed. A task that never completes does
    // not keep itself alive through its callback: the callback goes with the task's last holder.
    void ContinueWith(std::function<void(Task)> callback) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->observed = true;
        }
        std::weak_ptr<State> weak = state_;
        state_->OnComplete([weak, cb = std::move(callback)]() { cb(Task(weak.lock())); });
    }

    // Awaiting from another task coroutine: the awaiting side continues on the main thread.
    bool await_ready() const { return IsCompleted(); }
    void await_suspend(std::coroutine_handle<> h) const {
        {
            std::lock_guard lock(state_->mutex);
            state_->observed = true;
        }
        state_->OnComplete([h]() mutable { h.resume(); });
    }
    decltype(auto) await_resume() const { return Result(); }

private:
    std::shared_ptr<State> state_;
};

template <class T>
Task<T> TaskSource<T>::GetTask() const {
    return Task<T>(state_);
}

} // namespace Kavro
