// An event handler of any signature: wraps a KHandler<...>, keeping its parameter types and its
// identity. This is what the event hub stores, and what callers that do not know the signature
// (such as the entity base class) pass around.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "framework/core/KHandler.h"
#include "framework/core/KParameterType.h"

namespace Kavro {

namespace detail {
template <class F>
struct CallableSignature : CallableSignature<decltype(&F::operator())> {};
template <class R, class C, class... A>
struct CallableSignature<R (C::*)(A...) const> {
    using Handler = KHandler<A...>;
};
template <class R, class C, class... A>
struct CallableSignature<R (C::*)(A...)> {
    using Handler = KHandler<A...>;
};
template <class T>
struct IsKHandler : std::false_type {};
template <class... A>
struct IsKHandler<KHandler<A...>> : std::true_type {};
} // namespace detail

class KAnyHandler {
public:
    // The most arguments an event carries.
    static constexpr std::size_t MaxArguments = 6;

    template <class... Args>
    KAnyHandler(const KHandler<Args...>& handler)
        : signature_(&SignatureOf<std::decay_t<Args>...>()), _id(handler.Id()),
          _invoke(MakeInvoker<Args...>(handler.GetFunction(), std::index_sequence_for<Args...>{})) {
        static_assert(sizeof...(Args) <= MaxArguments, "events carry at most six arguments");
        static_assert(((!std::is_same_v<std::decay_t<Args>, const char*> &&
                        !std::is_same_v<std::decay_t<Args>, std::string_view>)&&...),
                      "event handlers take texts as std::string");
    }

    template <class O, class T, class... Args>
    requires std::is_base_of_v<T, O> KAnyHandler(O* object, void (T::*method)(Args...))
        : KAnyHandler(KHandler<Args...>(object, method)) {}

    template <class O, class T, class... Args>
    requires std::is_base_of_v<T, O> KAnyHandler(const O* object, void (T::*method)(Args...) const)
        : KAnyHandler(KHandler<Args...>(object, method)) {}

    template <class... Args>
    KAnyHandler(void (*function)(Args...)) : KAnyHandler(KHandler<Args...>(function)) {}

    // A lambda or function object with one call signature (a fresh identity).
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, KAnyHandler> && !detail::IsKHandler<std::decay_t<F>>::value &&
             requires { &std::decay_t<F>::operator(); }) KAnyHandler(F&& callable)
        : KAnyHandler(
              typename detail::CallableSignature<std::decay_t<F>>::Handler(std::forward<F>(callable))) {}

    const KSignature& Signature() const { return *signature_; }
    const KHandlerId& Id() const { return _id; }

    // `slots` holds one entry per parameter, as KParameterType::SlotOf lays them out.
    void Invoke(void* const* slots) const { _invoke(slots); }

    friend bool operator==(const KAnyHandler& a, const KAnyHandler& b) { return a._id == b._id; }

private:
    template <class... Args, std::size_t... I>
    static std::function<void(void* const*)> MakeInvoker(const std::function<void(Args...)>& f,
                                                         std::index_sequence<I...>) {
        return [f](void* const* slots) { f(KParameterType::FromSlot<std::decay_t<Args>>(slots[I])...); };
    }

    const KSignature* signature_;
    KHandlerId _id;
    std::function<void(void* const*)> _invoke;
};

} // namespace Kavro
