/*
 * Captures the thread and synchronization context an engine starts on, through a hook added during
 * static initialization, and hands the context out only while it still belongs to the current
 * engine.
 */
#include "framework/core/KEngineContextUtil.h"

#include "platform/core/Engine.h"

namespace Kavro {

std::atomic<int> KEngineContextUtil::s_engineThreadId{0};
std::atomic<SynchronizationContext*> KEngineContextUtil::s_engineSynchronizationContext{nullptr};

SynchronizationContext* KEngineContextUtil::EngineSynchronizationContext() {
    SynchronizationContext* context = s_engineSynchronizationContext.load(std::memory_order_acquire);
    Engine* engine = Engine::Current();
    // The stored pointer may outlive its engine, so it is only compared by address with the
    // current engine's context and not dereferenced.
    if (!context || !engine || &engine->MainThread() != context) return nullptr;
    return context;
}

void KEngineContextUtil::Install() {
    s_engineSynchronizationContext.store(SynchronizationContext::Current(), std::memory_order_release);
    s_engineThreadId.store(CurrentThreadId(), std::memory_order_release);
}

// Registers Install with every engine that starts, before any worker can post.
struct KEngineContextUtilInstaller {
    KEngineContextUtilInstaller() {
        Engine::AddStartupHook([](Engine&) { KEngineContextUtil::Install(); });
    }
};

namespace {
const KEngineContextUtilInstaller s_installer;
} // namespace

} // namespace Kavro
