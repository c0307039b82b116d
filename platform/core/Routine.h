// Stepped routines: C++20 coroutines that a component runs over several frames.
//
//     Routine Blink(Node* n) {
//         n->SetActive(false);
//         co_yield WaitForSeconds{0.5f};   // scaled time
//         n->SetActive(true);
//         co_yield NextFrame{};
//         co_yield OtherRoutine();         // runs the nested routine to its end first
//     }
//     component->StartRoutine(Blink(node));
//
// A routine belongs to the component that started it and ends (its frame destroyed, nothing
// more runs) when that component is disabled, its node deactivated, or either destroyed.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

namespace Kavro {

class Routine;

struct NextFrame {};
struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct WaitUntil {
    std::function<bool()> condition;
};

// What a routine hands back at each step. `std::monostate` (co_yield {}) waits one frame.
using RoutineInstruction = std::variant<std::monostate, NextFrame, WaitForSeconds, WaitForSecondsRealtime,
                                        WaitUntil, std::shared_ptr<Routine>>;

class Routine {
public:
    struct promise_type {
        RoutineInstruction current;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        template <class I>
        requires std::is_constructible_v<RoutineInstruction, I> std::suspend_always
        yield_value(I instruction) {
            current = RoutineInstruction(std::move(instruction));
            return {};
        }
        std::suspend_always yield_value(Routine nested) {
            current = std::make_shared<Routine>(std::move(nested));
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    // Runs to the next co_yield. Returns false when the routine has ended. An error thrown
    // inside the routine is rethrown here.
    bool Step();
    // The instruction of the last co_yield.
    RoutineInstruction& Current() { return handle_.promise().current; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }
    std::coroutine_handle<promise_type> handle_;
};

} // namespace Kavro
