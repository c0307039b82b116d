// A typed callback with an identity: bound to a method of an object, to a free function, or to
// any callable. Handlers built from the same object and method (or the same function) are equal,
// so a caller can unregister with a freshly built one.
#pragma once

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "framework/core/KHandlerId.h"

namespace Kavro {

template <class... Args>
class KHandler {
    // One execution hands the same argument values to every handler of a list, so a handler
    // may not take them by mutable reference or take them over.
    static_assert(((!std::is_rvalue_reference_v<Args> &&
                    !(std::is_lvalue_reference_v<Args> && !std::is_const_v<std::remove_reference_t<Args>>)) &&
                   ...),
                  "handler parameters are values or const references");

public:
    using Function = std::function<void(Args...)>;

    template <class O, class T>
    requires std::is_base_of_v<T, O> KHandler(O* object, void (T::*method)(Args...))
        : KHandler(static_cast<T*>(object), method, 0) {}

    template <class O, class T>
    requires std::is_base_of_v<T, O> KHandler(const O* object, void (T::*method)(Args...) const)
        : KHandler(static_cast<const T*>(object), method, 0) {}

    KHandler(void (*function)(Args...)) {
        if (!function) throw std::invalid_argument("KHandler: the function is null.");
        _id = KHandlerId::ForFunction(function);
        function_ = function;
    }

    // Any other callable: every construction is a new identity; copies stay equal.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, KHandler> && !std::is_pointer_v<std::decay_t<F>> &&
             std::is_invocable_v<std::decay_t<F>&, Args...>) KHandler(F&& callable)
        : function_(std::forward<F>(callable)), _id(KHandlerId::Fresh()) {
        if (!function_) throw std::invalid_argument("KHandler: the callable is empty.");
    }

    void operator()(Args... args) const { function_(std::forward<Args>(args)...); }

    const Function& GetFunction() const { return function_; }
    const KHandlerId& Id() const { return _id; }

    friend bool operator==(const KHandler& a, const KHandler& b) { return a._id == b._id; }

private:
    template <class T, class M>
    KHandler(T* object, M method, int) {
        if (!object) throw std::invalid_argument("KHandler: the target object is null.");
        _id = KHandlerId::ForMember(object, method);
        function_ = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
    }

    Function function_;
    KHandlerId _id;
};

} // namespace Kavro
