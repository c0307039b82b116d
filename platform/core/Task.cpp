// Where tasks meet the engine: continuations on the main thread, the log line of a failure
// nobody observed, and the text of a task's error.
#include "platform/core/Task.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Kavro {
namespace detail {

void RunOnMainThread(std::function<void()> work) {
    Engine* engine = Engine::Current();
    if (!engine) {
        Log::Warning("A task completed while no engine was running; its continuation was dropped.");
        return;
    }
    if (engine->IsMainThread())
        work();
    else
        engine->MainThread().Post(std::move(work));
}

void ReportUnobservedFailure(const std::exception_ptr& error) {
    if (std::optional<std::string> text = ErrorText(error))
        Log::Error("An operation that nobody waited for failed: " + *text);
    else
        Log::Error("An operation that nobody waited for failed with an unknown error.");
}

} // namespace detail

std::optional<std::string> ErrorText(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Kavro
