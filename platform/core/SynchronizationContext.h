// A queue of posted work that one thread runs at its next turn. The engine's main thread
// has one (MainThreadQueue); any thread may post to it.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace Kavro {

class SynchronizationContext {
public:
    virtual ~SynchronizationContext() = default;
    virtual void Post(std::function<void()> work) = 0;

    // The context of the calling thread, or null when the thread has none.
    static SynchronizationContext* Current();
    static void SetCurrent(SynchronizationContext* context);
};

class MainThreadQueue final : public SynchronizationContext {
public:
    void Post(std::function<void()> work) override;
    // Runs everything posted so far (work posted while draining waits for the next turn).
    // Returns how many callbacks ran.
    int Drain();
    bool Empty() const;
    // Called (on the posting thread) when work arrives at an empty queue, so that a main loop
    // waiting for events wakes up for it; null: nothing is called.
    void SetWakeUp(std::function<void()> wakeUp);

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::function<void()> wakeUp_;
};

// A small id per thread, stable for the thread's life (the main thread's is stored by the engine).
int CurrentThreadId();

} // namespace Kavro
