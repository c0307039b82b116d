// One parameter (or argument) type of an event: the decayed C++ type, and for pointers to classes
// the class pointed to, so that an argument of a derived class can reach a handler of its base.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Kavro {

struct KParameterType {
    std::type_index type = typeid(void);
    // The class a pointer parameter points to (cv removed); void for every other type.
    std::type_index pointee = typeid(void);
    bool pointeeConst = false;

    bool IsObjectPointer() const { return pointee != typeid(void); }

    // Whether an argument of type `arg` whose value is held in `slot` may be passed to a parameter
    // of this type; `passed` receives what the handler gets (the adjusted object pointer for a
    // base class). Value types must match exactly.
    bool Accepts(const KParameterType& arg, void* slot, void*& passed) const;

    template <class D>
    static const KParameterType& Of() {
        static_assert(std::is_same_v<D, std::decay_t<D>>);
        static const KParameterType t = Make<D>();
        return t;
    }

    // Where an argument of this kind is handed over: the object address itself for pointers to
    // classes, the address of the value for everything else.
    template <class V>
    static void* SlotOf(const V& value) {
        using D = std::decay_t<V>;
        if constexpr (std::is_null_pointer_v<D>)
            return nullptr;
        else if constexpr (IsObjectPointerType<D>)
            return const_cast<void*>(static_cast<const void*>(value));
        else
            return const_cast<void*>(static_cast<const void*>(std::addressof(value)));
    }

    // A handler's view of what a slot holds.
    template <class D>
    static decltype(auto) FromSlot(void* slot) {
        if constexpr (IsObjectPointerType<D>)
            return static_cast<D>(slot);
        else
            return static_cast<const D&>(*static_cast<D*>(slot));
    }

    template <class D>
    static constexpr bool IsObjectPointerType =
        std::is_pointer_v<D>&& std::is_class_v<std::remove_pointer_t<D>>;

private:
    template <class D>
    static KParameterType Make() {
        KParameterType t;
        t.type = typeid(D);
        if constexpr (IsObjectPointerType<D>) {
            using P = std::remove_pointer_t<D>;
            t.pointee = typeid(std::remove_cv_t<P>);
            t.pointeeConst = std::is_const_v<P>;
        }
        return t;
    }
};

// The parameter list of one callback signature (one shared instance per signature).
using KSignature = std::vector<KParameterType>;

template <class... D>
const KSignature& SignatureOf() {
    static const KSignature s{KParameterType::Of<D>()...};
    return s;
}

bool SameSignature(const KSignature& a, const KSignature& b);

// Texts reach events as std::string whether given as a literal, a pointer or a view.
template <class A>
using KNormalizedArg = std::conditional_t<std::is_same_v<std::decay_t<A>, const char*> ||
                                              std::is_same_v<std::decay_t<A>, char*> ||
                                              std::is_same_v<std::decay_t<A>, std::string_view>,
                                          std::string, std::decay_t<A>>;

template <class A>
decltype(auto) NormalizeArg(A&& value) {
    if constexpr (std::is_same_v<KNormalizedArg<A>, std::decay_t<A>>)
        return std::forward<A>(value);
    else
        return std::string(value);
}

} // namespace Kavro
