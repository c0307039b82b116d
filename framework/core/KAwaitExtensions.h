// Connects WaitForMainThread to the waiting protocol: GetAwaiter for code that drives the
// protocol itself, operator co_await for Task coroutines.
#pragma once

#include "framework/core/KMainThreadAwaiter.h"
#include "framework/core/WaitForMainThread.h"

namespace Kavro {

struct KAwaitExtensions {
    KAwaitExtensions() = delete;
    static KMainThreadAwaiter GetAwaiter(WaitForMainThread instruction) {
        return KMainThreadAwaiter(instruction);
    }
};

inline KMainThreadAwaiter operator co_await(WaitForMainThread instruction) {
    return KAwaitExtensions::GetAwaiter(instruction);
}

} // namespace Kavro
