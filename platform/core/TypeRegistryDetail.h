// Inside the type registry: how a C++ type's TypeDesc is made (MakeDesc) and how type-erased
// arguments reach a registered method (AnyArgument, InvokeWith). Included by TypeRegistry.h
// after the declarations it fills in; include TypeRegistry.h, not this.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

namespace detail {

// These traits let MakeDesc recognise a template and name its parts. The general form says false
// and the specialisation matches the exact template, so a class derived from std::vector does not
// count as a list.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {
    using Element = T;
    static constexpr std::size_t Length = N;
};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {
    using Key = K;
    using Value = V;
};
// Uses the same member names as the std::map case, so one branch in MakeDesc serves both kinds.
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {
    using Key = K;
    using Value = V;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Element = T;
};

// Declared ahead because the two functions call each other: describing a vector of int needs the
// description of int.
template <class T>
TypeDesc MakeDesc();

} // namespace detail

template <class T>
const TypeDesc& DescribeType() {
    // The address never changes, so other descriptions and FieldInfo can hold plain pointers to
    // it. Describing a class does not descend into its fields, so a class holding a vector of
    // itself does not re-enter this initialiser.
    static const TypeDesc desc = detail::MakeDesc<T>();
    return desc;
}

namespace detail {

template <class T>
TypeDesc MakeDesc() {
    TypeDesc d;
    d.cpp = typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        d.makeDefault = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
    // The order of the branches matters. Vectors, maps, shared pointers and handles are classes
    // too, so the plain class case has to come last or it would claim them.
    if constexpr (ScalarKindOf<T>() != ValueKind::Unknown)
        d.kind = ScalarKindOf<T>();
    else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        d.kind = ValueKind::Enum;
        d.target = typeid(T);
        d.enumGet = [](const void* v) {
            // For a 64-bit unsigned enumeration, the largest value reads as -1, and enumSet turns
            // -1 back into it.
            return static_cast<std::int64_t>(static_cast<U>(*static_cast<const T*>(v)));
        };
        d.enumSet = [](void* v, std::int64_t n) {
            // A 64-bit unsigned enumeration keeps its bit pattern in the signed number.
            if constexpr (sizeof(U) < sizeof(std::int64_t) || std::is_signed_v<U>) {
                // With an 8-bit unsigned underlying type, 255 is stored while 256 and -1 are
                // refused. The sign is tested before the cast to unsigned, which would turn -1
                // into a huge number.
                if constexpr (std::is_signed_v<U>) {
                    if (n < static_cast<std::int64_t>(std::numeric_limits<U>::min()) ||
                        n > static_cast<std::int64_t>(std::numeric_limits<U>::max()))
                        return false;
                } else if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<U>::max()) {
                    return false;
                }
            }
            *static_cast<T*>(v) = static_cast<T>(static_cast<U>(n));
            return true;
        };
    } else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>>) {
        using E = std::remove_cv_t<std::remove_pointer_t<T>>;
        d.kind = ValueKind::Pointer;
        // The pointed-to class must be complete at this point, since typeid and is_base_of_v need
        // its definition.
        d.target = typeid(E);
        if constexpr (std::is_base_of_v<Object, E>)
            d.referenceAssign = [](void* slot, Object* object) {
                E* typed = dynamic_cast<E*>(object);
                // dynamic_cast gives null both for a null object and for one of the wrong class.
                // Only the second is an error, and it leaves the slot as it was.
                if (object && !typed) return false;
                *static_cast<T*>(slot) = typed;
                return true;
            };
    } else if constexpr (IsShared<T>::value) {
        using E = typename IsShared<T>::Element;
        d.kind = ValueKind::SharedPointer;
        d.target = typeid(E);
        d.sharedObject = [](const void* p) -> std::shared_ptr<const void> {
            const T& sp = *static_cast<const T*>(p);
            if (!sp) return nullptr;
            // A pointer to a second base points into the middle of its object. Casting to void
            // finds the start, so pointers to one object through different bases compare equal.
            if constexpr (std::is_polymorphic_v<E>)
                return {sp, dynamic_cast<const void*>(sp.get())};
            else
                return sp;
        };
        d.sharedDynamicType = [](const void* p) -> std::type_index {
            const E* e = static_cast<const T*>(p)->get();
            if (!e) return typeid(void);
            if constexpr (std::is_polymorphic_v<E>)
                return typeid(*e);
            else
                return typeid(E);
        };
        d.sharedAssign = [](void* p, std::shared_ptr<void> owner, void* pointee) {
            // static_cast from void does not adjust the address, so a derived object's address
            // must first go through TypeInfo::Upcast.
            if (pointee)
                *static_cast<T*>(p) = T(std::move(owner), static_cast<E*>(pointee));
            else
                static_cast<T*>(p)->reset();
        };
    } else if constexpr (IsHandle<T>::value) {
        using E = typename IsHandle<T>::Element;
        d.kind = ValueKind::Handle;
        d.target = typeid(E);
        d.referenceAssign = [](void* slot, Object* object) {
            E* typed = dynamic_cast<E*>(object);
            if (object && !typed) return false;
            *static_cast<T*>(slot) = Handle<E>(typed);
            return true;
        };
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Element;
        d.kind = ValueKind::List;
        d.element = &DescribeType<E>();
        d.size = [](const void* c) { return static_cast<const T*>(c)->size(); };
        d.resize = [](void* c, std::size_t n) { static_cast<T*>(c)->resize(n); };
        if constexpr (!std::is_same_v<E, bool>) {
            // There is no range check: i must be below size. The pointer is good only until a
            // resize moves the elements.
            d.at = [](void* c, std::size_t i) -> void* { return &(*static_cast<T*>(c))[i]; };
        } else {
            d.getBit = [](const void* c, std::size_t i) -> bool { return (*static_cast<const T*>(c))[i]; };
            d.setBit = [](void* c, std::size_t i, bool v) { (*static_cast<T*>(c))[i] = v; };
        }
    } else if constexpr (IsStdArray<T>::value) {
        d.kind = ValueKind::Array;
        d.element = &DescribeType<typename IsStdArray<T>::Element>();
        // resize stays null for arrays, so code filling one has to fit its input to this length.
        d.fixedLength = IsStdArray<T>::Length;
        d.size = [](const void*) { return IsStdArray<T>::Length; };
        d.at = [](void* c, std::size_t i) -> void* { return &(*static_cast<T*>(c))[i]; };
    } else if constexpr (IsMap<T>::value) {
        using K = typename IsMap<T>::Key;
        d.kind = ValueKind::Map;
        d.key = &DescribeType<K>();
        d.element = &DescribeType<typename IsMap<T>::Value>();
        d.mapSize = [](const void* m) { return static_cast<const T*>(m)->size(); };
        d.mapClear = [](void* m) { static_cast<T*>(m)->clear(); };
        // visit runs inside the loop over the map, so it must not add or remove entries.
        d.mapForEach = [](const void* m, const std::function<void(const void*, const void*)>& visit) {
            for (const auto& [k, v] : *static_cast<const T*>(m))
                visit(&k, &v);
        };
        if constexpr (std::is_copy_constructible_v<K> &&
                      std::is_default_constructible_v<typename IsMap<T>::Value>)
            d.mapEmplace = [](void* m, const void* key) -> void* {
                // try_emplace leaves a present key's value alone, and the null result reports the
                // duplicate. A returned slot stays valid while further entries are inserted, since
                // both map kinds keep their elements in place.
                auto [it, inserted] = static_cast<T*>(m)->try_emplace(*static_cast<const K*>(key));
                return inserted ? &it->second : nullptr;
            };
    } else if constexpr (std::is_class_v<T>) {
        d.kind = ValueKind::Class;
        d.target = typeid(T);
    }
    // A type that matched no branch leaves with kind Unknown, though makeDefault may still be set.
    return d;
}

// Reads an argument for a parameter of type P out of a type-erased value.
template <class P>
std::decay_t<P>* AnyArgument(std::any& value) {
    using D = std::decay_t<P>;
    // The match is on the exact type: an int held in the std::any does not fit a float parameter.
    if (auto* p = std::any_cast<D>(&value)) return p;
    if constexpr (std::is_enum_v<D>) {
        // Data (scene files, bindings) gives enumeration arguments as numbers.
        if (auto* n = std::any_cast<std::int64_t>(&value)) {
            // The converted value replaces the number in the caller's std::any, so the returned
            // pointer refers to storage that outlives this call.
            value = static_cast<D>(*n);
            return std::any_cast<D>(&value);
        }
    }
    if constexpr (std::is_same_v<D, std::string>) {
        // Text literals arrive as pointers; convert them once in place.
        if (auto* s = std::any_cast<const char*>(&value)) {
            // The string is built before the assignment destroys the pointer that s refers to.
            value = std::string(*s);
            return std::any_cast<D>(&value);
        }
    }
    return nullptr;
}

// args[I] is not range-checked, so the argument count has to be compared first, as TypeBuilder's
// invoke lambdas do.
template <class R, class... Args, class F, std::size_t... I>
std::any InvokeStaticWith(F function, [[maybe_unused]] std::span<std::any> args, std::index_sequence<I...>) {
    // All arguments are resolved before the call, so a misfit in the last one means the function
    // never runs, though earlier ones may already be converted in place.
    std::tuple<std::decay_t<Args>*...> ptrs{AnyArgument<Args>(args[I])...};
    if (((std::get<I>(ptrs) == nullptr) || ...))
        throw std::invalid_argument("arguments do not fit the method");
    if constexpr (std::is_void_v<R>) {
        // The arguments are passed as lvalues inside args, so a function taking int& changes the
        // caller's std::any.
        function(*std::get<I>(ptrs)...);
        return {};
    } else {
        return std::any(function(*std::get<I>(ptrs)...));
    }
}

// self must be the address of a T. AddMethod casts it from void unadjusted, so for a method
// registered on a base, the object first needs TypeInfo::Upcast to that base.
template <class R, class... Args, class T, class M, std::size_t... I>
std::any InvokeWith(T* self, M method, [[maybe_unused]] std::span<std::any> args, std::index_sequence<I...>) {
    std::tuple<std::decay_t<Args>*...> ptrs{AnyArgument<Args>(args[I])...};
    // With no parameters the fold is false, so the call goes ahead.
    if (((std::get<I>(ptrs) == nullptr) || ...))
        throw std::invalid_argument("arguments do not fit the method");
    if constexpr (std::is_void_v<R>) {
        (self->*method)(*std::get<I>(ptrs)...);
        return {};
    } else {
        // std::any stores a decayed copy, so a method returning a reference hands back a copy of
        // the object.
        return std::any((self->*method)(*std::get<I>(ptrs)...));
    }
}

} // namespace detail

} // namespace Kavro
