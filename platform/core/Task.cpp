/*
 * Delivers task continuations to the engine's main thread and logs failures that no one observed.
 * Completing a task on the main thread runs its continuations inside that call; from another
 * thread they wait in the queue.
 */
#include "platform/core/Task.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Kavro::detail {

void RunOnMainThread(std::function<void()> work) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Warning("A task completed while no engine was running; its continuation was dropped.");
        return;
    }
    if (engine->IsMainThread()) work();
    else engine->MainThread().Post(std::move(work));
}

void ReportUnobservedFailure(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to reach the message held in an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("An operation that nobody waited for failed: ") + e.what());
    } catch (...) {
        Log::Error("An operation that nobody waited for failed with an unknown error.");
    }
}

} // namespace Kavro::detail
