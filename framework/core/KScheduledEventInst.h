// The concrete scheduled events: a callback of 0 to 7 arguments and the argument values captured
// when the event was made, passed unchanged at every firing.
#pragma once

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/core/KScheduledEvent.h"

namespace Kavro {

template <class... Args>
class KScheduledEventInst final : public KScheduledEvent {
    static_assert(sizeof...(Args) <= 7, "a scheduled event carries at most seven arguments");
    static_assert((std::is_same_v<Args, std::decay_t<Args>> && ...), "arguments are stored by value");

public:
    using Callback = std::function<void(Args...)>;

    // Plays nothing: made paused, one-shot, at play speed 1.
    KScheduledEventInst(KScheduler* owner, float delay, Callback callback, Args... args)
        : KScheduledEvent(owner, delay), Action(std::move(callback)), _args(std::move(args)...) {}
    // Owned by KScheduler::Instance().
    KScheduledEventInst(float delay, Callback callback, Args... args)
        : KScheduledEvent(delay), Action(std::move(callback)), _args(std::move(args)...) {}
    KScheduledEventInst() requires(sizeof...(Args) == 0) : KScheduledEvent(0.0f) {}

    Callback Action;

    const auto& Arg1() const requires(sizeof...(Args) >= 1) { return std::get<0>(_args); }
    const auto& Arg2() const requires(sizeof...(Args) >= 2) { return std::get<1>(_args); }
    const auto& Arg3() const requires(sizeof...(Args) >= 3) { return std::get<2>(_args); }
    const auto& Arg4() const requires(sizeof...(Args) >= 4) { return std::get<3>(_args); }
    const auto& Arg5() const requires(sizeof...(Args) >= 5) { return std::get<4>(_args); }
    const auto& Arg6() const requires(sizeof...(Args) >= 6) { return std::get<5>(_args); }
    const auto& Arg7() const requires(sizeof...(Args) >= 7) { return std::get<6>(_args); }

    void Execute() override {
        if (!Action) return;
        // A copy of the callback, which may replace Action while it runs.
        Callback action = Action;
        std::apply(action, _args);
    }

private:
    std::tuple<Args...> _args;
};

} // namespace Kavro
