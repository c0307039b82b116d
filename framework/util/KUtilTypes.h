// The toolbox's run-time type operations over the one type registry: lookups by name, type
// relations, new property values, and copies of objects (CloneProcedure) and into objects
// (DataCopy). The registry is the program's one loaded module, named "Kavro"; type names are
// the registered full names ("Kavro.KScheduler"), optionally followed by "," and the module.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace Kavro::KUtil {

// The full name of the one loaded module.
inline constexpr std::string_view kModuleName = "Kavro";

// The type registered under the full name; an empty name writes "[ERROR] type_name is null."
// and gives none. When the direct lookup fails, FindType is tried.
const TypeInfo* GetType(std::string_view type_name);
const TypeInfo* StringToType(std::string_view type_name);
// Every loaded module in load order, for a type of that full name.
const TypeInfo* FindType(std::string_view typeName);
// The direct lookup, then FindType.
const TypeInfo* OldGetType(std::string_view typeName);
// The first type of any loaded module whose short name (without namespace) matches.
const TypeInfo* FindTypeByName(std::string_view typeName);
// The direct lookup, then FindTypeByName.
const TypeInfo* NameToType(std::string_view typeName);
// Cached: the cache, the direct lookup, then the name qualified by each loaded module.
const TypeInfo* GetGlobalType(std::string_view name);
// The type named namespace + "." + the type's short name.
const TypeInfo* MakeGenericTypeName(const TypeInfo* type);
// The type's full name ("" for none).
std::string TypeToString(const TypeInfo* type);

// The element type of a list or fixed array; none for other kinds (a map's key-value pairs
// have no run-time description).
const TypeDesc* GetCollectionType(const TypeDesc* type);

namespace internal {
template <class T>
struct OneTypeArgument : std::false_type {};
template <template <class> class Tmpl, class A>
struct OneTypeArgument<Tmpl<A>> : std::true_type {
    using Argument = A;
};
template <class T>
struct IsText : std::false_type {};
template <class C, class Tr, class A>
struct IsText<std::basic_string<C, Tr, A>> : std::true_type {};
template <class C>
concept Sequence = requires(const C& c) {
    typename C::value_type;
    c.begin();
    c.end();
};
} // namespace internal

// The element type of a collection type: a list's or array's element, the one type argument
// of a single-argument template, or the elements of another sequence (a map's key-value
// pairs); none for anything else, texts included.
template <class C>
const TypeDesc* GetCollectionType() {
    if constexpr (Kavro::detail::IsVector<C>::value)
        return &DescribeType<typename Kavro::detail::IsVector<C>::Element>();
    else if constexpr (Kavro::detail::IsStdArray<C>::value)
        return &DescribeType<typename Kavro::detail::IsStdArray<C>::Element>();
    else if constexpr (std::is_array_v<C>)
        return &DescribeType<std::remove_cv_t<std::remove_extent_t<C>>>();
    else if constexpr (internal::IsText<C>::value)
        return nullptr;
    else if constexpr (internal::OneTypeArgument<C>::value)
        return &DescribeType<typename internal::OneTypeArgument<C>::Argument>();
    else if constexpr (internal::Sequence<C>)
        return &DescribeType<std::remove_cv_t<typename C::value_type>>();
    else
        return nullptr;
}

// The registered type of a value's actual (most derived, for polymorphic classes) type.
template <class O>
const TypeInfo* TypeOfValue(const O& obj) {
    return TypeRegistry::Find(typeid(obj));
}

// The object's registered type equals `parent_type` or derives from it.
template <class O>
bool IsSubclassOf(const O& obj, const TypeInfo* parent_type) {
    const TypeInfo* type = TypeOfValue(obj);
    return type && type->IsSubclassOf(parent_type);
}
// The object's type is T or derives from it.
template <class T, class O>
bool IsSubclassOf(const O& obj) {
    if constexpr (std::is_same_v<T, O> || std::is_base_of_v<T, O>)
        return true;
    else if constexpr (std::is_polymorphic_v<O> && std::is_class_v<T>)
        return dynamic_cast<const T*>(&obj) != nullptr;
    else
        return false;
}

// Either type can be assigned from the other (one is the other or derives from it).
bool IsSameType(const TypeInfo* t1, const TypeInfo* t2);
// IsSameType of the actual types of two objects.
template <class A, class B>
requires(!std::is_pointer_v<A> && !std::is_pointer_v<B> &&
         !std::is_same_v<B, bool>) bool IsSameType(const A& obj1, const B& obj2) {
    if (typeid(obj1) == typeid(obj2)) return true;
    return IsSameType(TypeOfValue(obj1), TypeOfValue(obj2));
}
// With `exactType`: the object's actual type is T. Otherwise IsSameType of T and that type.
template <class T, class O>
bool IsSameType(const O& obj, bool exactType) {
    if (typeid(obj) == typeid(T)) return true;
    if (exactType) return false;
    if constexpr (std::is_base_of_v<T, O>)
        return true;
    else if constexpr (std::is_polymorphic_v<O> && std::is_class_v<T>)
        if (dynamic_cast<const T*>(&obj) != nullptr) return true;
    return IsSameType(TypeRegistry::Find<T>(), TypeOfValue(obj));
}

namespace internal {
// The field or property named `name` declared by the first of `type` and its bases that
// declares one; null when none does.
const FieldInfo* DeclaredProperty(const TypeInfo* type, std::string_view name);
// Sets every field of `sourceType` (bases first) whose value in `source` is not none on
// `target`, whose type is `sourceType` or derives from it. The values are copied as they
// are: objects they refer to are shared.
void CopyFields(const TypeInfo* targetType, void* target, const TypeInfo* sourceType, const void* source);
// A new default-constructed object of `type` with the fields of `source` (an object of the
// same type) set as CopyFields does; null when the type is abstract. Owned by the caller.
void* CloneRegistered(const TypeInfo* type, const void* source);
// Pointer to the whole object (the most derived one for polymorphic classes).
template <class T>
void* WholeObject(const T& obj) {
    if constexpr (std::is_polymorphic_v<T>)
        return const_cast<void*>(dynamic_cast<const void*>(&obj));
    else
        return const_cast<void*>(static_cast<const void*>(&obj));
}
template <class T>
concept HasClone = requires(const T& t) {
    t.Clone();
};
template <class T>
concept ClonesToValue = requires(const T& t) {
    { t.Clone() } -> std::convertible_to<T>;
};
template <class T>
struct IsUnique : std::false_type {};
template <class T, class D>
struct IsUnique<std::unique_ptr<T, D>> : std::true_type {};
template <class T>
concept PlainValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || IsText<T>::value;
void ReportNotRegistered(const char* operation, const std::type_info& type);
[[noreturn]] void ThrowCloneType(const std::type_info& wanted, const std::type_info& made);
} // namespace internal

// A new default-constructed value of the type of the property `property_name`, declared by
// `type` or the first of its bases that declares it; none when no level declares it, when
// that type is abstract, or when it is not a registered class (the registry has factories
// for registered classes only; CreatePropertyInstance<P> also makes plain values).
std::shared_ptr<void> CreatePropertyInstance(const TypeInfo* type, std::string_view property_name);

template <class P>
std::shared_ptr<P> CreatePropertyInstance(const TypeInfo* type, std::string_view property_name) {
    const FieldInfo* field = internal::DeclaredProperty(type, property_name);
    if (!field || !field->type) return nullptr;
    const TypeInfo* made = field->type->Target();
    const TypeInfo* wanted = TypeRegistry::Find<P>();
    if (made && !made->IsEnum() && wanted && made->IsSubclassOf(wanted)) {
        void* object = made->Create();
        if (!object) return nullptr;
        return std::shared_ptr<P>(static_cast<P*>(made->Upcast(object, wanted)),
                                  [made, object](P*) { made->Destroy(object); });
    }
    if constexpr (std::is_default_constructible_v<P> && !std::is_abstract_v<P>)
        if (field->type->cpp == typeid(P)) return std::make_shared<P>();
    return nullptr;
}

template <class T>
T CloneProcedure(const T& obj);

namespace internal {

template <class U>
std::shared_ptr<U> CloneShared(const std::shared_ptr<U>& obj) {
    if (!obj) return nullptr;
    if constexpr (HasClone<U>) {
        // An object that clones itself: its own copy, which must be a U.
        auto made = obj->Clone();
        using Made = decltype(made);
        if constexpr (Kavro::detail::IsShared<Made>::value || IsUnique<Made>::value) {
            using Element = typename Made::element_type;
            std::shared_ptr<Element> shared(std::move(made));
            if (!shared) return nullptr;
            if constexpr (std::is_convertible_v<Element*, U*>) {
                return shared;
            } else if constexpr (std::is_polymorphic_v<Element>) {
                if (auto typed = std::dynamic_pointer_cast<U>(shared)) return typed;
                ThrowCloneType(typeid(U), typeid(*shared));
            } else {
                ThrowCloneType(typeid(U), typeid(Element));
            }
        } else if constexpr (std::is_convertible_v<Made, U>) {
            return std::make_shared<U>(std::move(made));
        } else {
            static_assert(sizeof(U) == 0, "Clone() gives something CloneProcedure cannot hand back");
        }
    } else {
        const TypeInfo* actual = TypeOfValue(*obj);
        if (actual && !actual->IsEnum()) {
            void* whole = WholeObject(*obj);
            void* made = CloneRegistered(actual, whole);
            if (!made) return nullptr;
            U* typed = nullptr;
            if (actual->CppType() == typeid(U))
                typed = static_cast<U*>(made);
            else if (const TypeInfo* wanted = TypeRegistry::Find<U>())
                typed = static_cast<U*>(actual->Upcast(made, wanted));
            if (!typed) {
                actual->Destroy(made);
                return nullptr;
            }
            return std::shared_ptr<U>(typed, [actual, made](U*) { actual->Destroy(made); });
        }
        // Unregistered: a copy of the value, but never a slice of a more derived object.
        if constexpr (std::is_copy_constructible_v<U> && !std::is_abstract_v<U>)
            if (typeid(*obj) == typeid(U)) return std::make_shared<U>(CloneProcedure<U>(*obj));
        return nullptr;
    }
}

} // namespace internal

// A copy of `obj`: an empty pointer gives an empty pointer; numbers, enumerations and texts
// are returned as they are; lists, arrays and maps are rebuilt with copies of their elements
// (map keys are kept as they are, in the source's order); an object with its own Clone() is
// copied by it (a clone that is not a T is a std::logic_error); any other registered class
// becomes a new default-constructed object of its actual type whose fields are set to the
// source's values where those are not none (objects they refer to are shared). Objects of
// unregistered classes are copied by their copy constructor (through pointers only when the
// pointer's type is their actual type; otherwise the result is empty).
template <class T>
T CloneProcedure(const T& obj) {
    if constexpr (Kavro::detail::IsShared<T>::value) {
        return internal::CloneShared(obj);
    } else if constexpr (internal::PlainValue<T>) {
        return obj;
    } else if constexpr (Kavro::detail::IsVector<T>::value) {
        using E = typename Kavro::detail::IsVector<T>::Element;
        T out;
        out.reserve(obj.size());
        for (const auto& element : obj)
            out.push_back(CloneProcedure<E>(element));
        return out;
    } else if constexpr (Kavro::detail::IsStdArray<T>::value) {
        using E = typename Kavro::detail::IsStdArray<T>::Element;
        T out{};
        for (std::size_t i = 0; i < obj.size(); ++i)
            out[i] = CloneProcedure<E>(obj[i]);
        return out;
    } else if constexpr (Kavro::detail::IsMap<T>::value) {
        using V = typename Kavro::detail::IsMap<T>::Value;
        T out;
        for (const auto& [key, value] : obj)
            out.emplace(key, CloneProcedure<V>(value));
        return out;
    } else if constexpr (internal::ClonesToValue<T>) {
        return obj.Clone();
    } else {
        static_assert(std::is_copy_constructible_v<T>, "CloneProcedure needs a copyable value");
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            if (const TypeInfo* info = TypeRegistry::Find<T>(); info && !info->IsEnum()) {
                T out{};
                internal::CopyFields(info, &out, info, &obj);
                return out;
            }
        }
        return obj;
    }
}

// Copies `obj` into an existing object. Nothing happens when the target is a number, an
// enumeration or a text, or when `obj` is an empty pointer. A list or array target gets a
// copy (CloneProcedure) of each element of `obj` at the same index (std::out_of_range when
// `obj` is longer). A registered class gets every field of `obj`'s type whose value is not
// none, when that type is the target's type or one of its bases; objects the fields refer to
// are shared. Unregistered classes are left alone, with a warning.
template <class T, class U>
void DataCopy(T& copiedObject, const U& obj) {
    if constexpr (internal::PlainValue<T>) {
        return;
    } else if constexpr (Kavro::detail::IsShared<U>::value) {
        if (obj) DataCopy(copiedObject, *obj);
    } else if constexpr (Kavro::detail::IsShared<T>::value) {
        if (copiedObject) DataCopy(*copiedObject, obj);
    } else if constexpr (Kavro::detail::IsVector<T>::value || Kavro::detail::IsStdArray<T>::value) {
        using E = typename T::value_type;
        if (obj.size() > copiedObject.size())
            throw std::out_of_range("KUtil.DataCopy: the source has more elements than the target.");
        for (std::size_t i = 0; i < obj.size(); ++i)
            copiedObject[i] = CloneProcedure<E>(obj[i]);
    } else {
        const TypeInfo* targetType = TypeOfValue(copiedObject);
        const TypeInfo* sourceType = TypeOfValue(obj);
        if (!targetType || !sourceType) {
            internal::ReportNotRegistered("DataCopy", targetType ? typeid(obj) : typeid(copiedObject));
            return;
        }
        if (targetType->IsEnum() || !targetType->IsSubclassOf(sourceType)) return;
        internal::CopyFields(targetType, internal::WholeObject(copiedObject), sourceType,
                             internal::WholeObject(obj));
    }
}

} // namespace Kavro::KUtil
