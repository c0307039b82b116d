// Helpers of the networking tests: the platform's (stepping the engine, a closed port, a gate for
// server handlers) and waiting for a task's result.
#pragma once

#include <chrono>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "tests/platform/net/NetTestHelpers.h"

namespace Kavro::Testing {

using namespace std::chrono_literals;

// The task's result once the engine has run it to completion (rethrows its failure).
template <class T>
decltype(auto) Await(Engine& engine, const Task<T>& task) {
    if (!StepUntil(engine, [&] { return task.IsCompleted(); }))
        throw std::runtime_error("The task did not complete.");
    return task.Result();
}

} // namespace Kavro::Testing
