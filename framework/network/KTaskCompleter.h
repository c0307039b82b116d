// Completes one task, exactly once, from continuations of other tasks. When every holder lets go
// without completing it (the operation it waited for was dropped with a stopped engine), it
// completes the task with its fallback value (or a cancellation error), so that whoever waits on
// it hears an answer instead of waiting forever.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/core/Task.h"

namespace Kavro::Network {

template <class T>
class KTaskCompleter {
public:
    // Completes with `fallback` when abandoned.
    static std::shared_ptr<KTaskCompleter> Make(T fallback) {
        return std::shared_ptr<KTaskCompleter>(new KTaskCompleter(std::optional<T>(std::move(fallback))));
    }
    // Fails with a cancellation error when abandoned.
    static std::shared_ptr<KTaskCompleter> MakeFailing() {
        return std::shared_ptr<KTaskCompleter>(new KTaskCompleter(std::nullopt));
    }

    ~KTaskCompleter() {
        if (done_.exchange(true)) return;
        if (fallback_)
            source_.SetResult(std::move(*fallback_));
        else
            source_.SetException(std::make_exception_ptr(std::runtime_error("The operation was cancelled.")));
    }
    KTaskCompleter(const KTaskCompleter&) = delete;
    KTaskCompleter& operator=(const KTaskCompleter&) = delete;

    Task<T> GetTask() const { return source_.GetTask(); }
    template <class V>
    void SetResult(V&& value) {
        if (!done_.exchange(true)) source_.SetResult(std::forward<V>(value));
    }
    void SetException(std::exception_ptr error) {
        if (!done_.exchange(true)) source_.SetException(std::move(error));
    }

private:
    explicit KTaskCompleter(std::optional<T> fallback) : fallback_(std::move(fallback)) {}

    TaskSource<T> source_;
    std::optional<T> fallback_;
    std::atomic<bool> done_{false};
};

} // namespace Kavro::Network
