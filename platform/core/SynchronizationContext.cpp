/*
 * Keeps a current-context pointer for each thread and a mutex-guarded queue that is filled by Post
 * and emptied by Drain. Callbacks run outside the lock, so they can post again without
 * deadlocking.
 */
#include "platform/core/SynchronizationContext.h"

#include <atomic>

namespace Kavro {
namespace {
thread_local SynchronizationContext* t_current = nullptr;
std::atomic<int> g_nextThreadId{1};
} // namespace

SynchronizationContext* SynchronizationContext::Current() {
    return t_current;
}
void SynchronizationContext::SetCurrent(SynchronizationContext* context) {
    t_current = context;
}

void MainThreadQueue::Post(std::function<void()> work) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        // Only a post that finds the queue empty copies the wake-up; later ones rely on that call
        // until Drain takes the batch.
        if (pending_.empty()) wakeUp = wakeUp_;
        pending_.push_back(std::move(work));
    }
    if (wakeUp) wakeUp();
}

void MainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

int MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
    }
    for (auto& work : batch)
        work();
    return static_cast<int>(batch.size());
}

bool MainThreadQueue::Empty() const {
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

int CurrentThreadId() {
    thread_local int id = g_nextThreadId++;
    return id;
}

} // namespace Kavro
