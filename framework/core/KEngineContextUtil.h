// Which thread is the engine's main thread and what its synchronization context (its queue of
// posted work) is. Captured on the main thread when each engine starts.
#pragma once

#include <atomic>

#include "platform/core/SynchronizationContext.h"

namespace Kavro {

class KEngineContextUtil {
public:
    KEngineContextUtil() = delete;

    // The main thread's id (CurrentThreadId()); 0 until an engine has started.
    static int EngineThreadId() { return s_engineThreadId.load(std::memory_order_acquire); }
    // The main thread's context, or null while no engine is running (a stopped engine's queue
    // is gone, so its context is never handed out).
    static SynchronizationContext* EngineSynchronizationContext();

private:
    friend struct KEngineContextUtilInstaller;
    // Called by the engine's start-up hook, on the main thread.
    static void Install();

    static std::atomic<int> s_engineThreadId;
    static std::atomic<SynchronizationContext*> s_engineSynchronizationContext;
};

} // namespace Kavro
