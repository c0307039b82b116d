// Members by name over the type registry: cached method lookup and calls by name, member
// lists, field and property access by name, and a field-by-field binary form that writes a
// record's primitive members, sorted by name, with the binary writer's own encodings.
//
// Members of a registered class are its registered fields (with an address), its properties
// (registered through accessors) and its methods, instance members and, registered apart, static
// ones. A member counts as public unless its registration marks it non-public. Used from the main
// thread: the caches are not locked.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/data/KCallerPlace.h"
#include "platform/core/TypeRegistry.h"
#include "platform/io/BinaryReader.h"
#include "platform/io/BinaryWriter.h"

namespace Kavro {

// One member of a registered class, with the class that declares it.
struct KMemberInfo {
    enum class Kind { Field, Property, Method };
    Kind kind = Kind::Field;
    const TypeInfo* owner = nullptr;
    const FieldInfo* field = nullptr;   // Field and Property
    const MethodInfo* method = nullptr; // Method

    const std::string& Name() const { return method ? method->name : field->name; }
    bool IsField() const { return kind == Kind::Field; }
    bool IsProperty() const { return kind == Kind::Property; }
    bool IsMethod() const { return kind == Kind::Method; }
};

// Which members the field-by-field forms take.
enum class KMemberScope {
    DeclaredOnly, // the type's own members (the default)
    WithBases,    // its own and its bases' members
};

// An object seen through its registered (most derived) class.
struct KObjectView {
    const TypeInfo* type = nullptr;
    void* object = nullptr;
    explicit operator bool() const { return type && object; }
};

class KReflection {
public:
    KReflection() = delete;

    using ReadMethod = std::function<std::any(BinaryReader&)>;
    using WriteMethod = std::function<void(BinaryWriter&, const std::any&)>;

    // The binary reader's read operation per primitive type: bool, the eight integer widths,
    // float, double and std::string (the reader has no character or decimal reads).
    static const std::unordered_map<std::type_index, ReadMethod>& ReadMethods();
    // The writer's write operation per type: the same twelve and byte arrays (std::vector<std::uint8_t>).
    static const std::unordered_map<std::type_index, WriteMethod>& WriteMethods();
    static bool HasReadMethod(std::type_index type) { return ReadMethods().count(type) != 0; }
    static bool HasWriteMethod(std::type_index type) { return WriteMethods().count(type) != 0; }
    // The value read by the reader's operation for `type`; empty when there is none.
    static std::any Read(BinaryReader& reader, std::type_index type);
    // Writes `value` (holding a `type`) and returns true; false when `type` has no operation.
    static bool Write(BinaryWriter& writer, std::type_index type, const std::any& value);

    // The method of `tp` (or of a base) named `fun_name`, from the cache or looked up and
    // cached; null when there is none (a miss is not cached). A name shared by methods with
    // different parameters (overloads) is a std::logic_error; a derived class's method of the
    // same parameters hides its base's.
    static const MethodInfo* FindMethod(const TypeInfo* tp, std::string_view fun_name);
    // Calls the named method on `obj`; empty when there is no such method (or it returns
    // nothing). Arguments that do not fit are a std::invalid_argument.
    static std::any InvokeMethod(KObjectView obj, std::string_view methodName,
                                 std::span<std::any> argus = {});
    template <class T>
    static std::any InvokeMethod(T& obj, std::string_view methodName, std::vector<std::any> argus = {}) {
        return InvokeMethod(View(&obj), methodName, std::span<std::any>(argus));
    }
    static bool HasMethod(KObjectView obj, std::string_view methodName) {
        return obj.type && FindMethod(obj.type, methodName) != nullptr;
    }
    template <class T>
    static bool HasMethod(const T& obj, std::string_view methodName) {
        return HasMethod(View(&obj), methodName);
    }
    // The static method of `type` itself named `method_name`, or whether there is one; not
    // cached. A name shared by static methods of different parameters is a std::logic_error.
    static const MethodInfo* FindStaticMethod(const TypeInfo* type, std::string_view method_name);
    static bool HasStaticMethod(const TypeInfo* type, std::string_view method_name) {
        return FindStaticMethod(type, method_name) != nullptr;
    }
    // The name of the method's parameter `index`; "" when the method is null, `index` is beyond
    // its parameters, or its registration gave no names.
    static std::string GetParamName(const MethodInfo* method, std::size_t index);
    // The caller of the method that asks. C++ has no call stack to look two frames up, so the
    // method that asks takes the place it was called from as a defaulted argument and hands it on:
    //     void Step(KCallerPlace caller = KCallerPlace::current()) {
    //         std::string who = KReflection::GetCurrentMethodName(caller);
    //     }
    // The name is the bare method name ("OnUpdate"); the method is the registered method (instance
    // or static) of that name of the class the place names, null when it is not registered.
    static std::string GetCurrentMethodName(const KCallerPlace& caller);
    static const MethodInfo* GetCurrentMethod(const KCallerPlace& caller);
    // The parameter types in order; none when the method is not found.
    static std::optional<std::vector<std::type_index>> GetMethodParameterTypes(const TypeInfo* tp,
                                                                               std::string_view fun_name);
    static std::optional<std::vector<std::type_index>> GetMethodParameterTypes(const MethodInfo* mi);

    // Member lists of a type: fields, properties, or all three kinds (fields, properties,
    // methods), bases' members included, bases first.
    static std::vector<KMemberInfo> FindAllFields(const TypeInfo* type);
    static std::vector<KMemberInfo> FindAllProperties(const TypeInfo* type);
    static std::vector<KMemberInfo> FindAllMembers(const TypeInfo* type);
    static std::vector<KMemberInfo> FindAllMembers(const TypeInfo* type, bool fields, bool properties,
                                                   bool methods);
    // The non-public members of a type: its own and its bases' non-public instance members
    // (bases first), then the type's own non-public static fields and methods. Public members
    // are not included.
    static std::vector<KMemberInfo> FindAllStaticMembers(const TypeInfo* type);
    static std::vector<KMemberInfo> FindAllStaticMembers(const TypeInfo* type, bool fields, bool properties,
                                                         bool methods);
    template <class T>
    static std::vector<KMemberInfo> FindAllStaticMembers(const T& target) {
        return FindAllStaticMembers(View(&target).type);
    }
    template <class T>
    static std::vector<KMemberInfo> FindAllStaticMembers(const T& target, bool fields, bool properties,
                                                         bool methods) {
        return FindAllStaticMembers(View(&target).type, fields, properties, methods);
    }
    template <class T>
    static std::vector<KMemberInfo> FindAllFields(const T& target) {
        return FindAllFields(View(&target).type);
    }
    template <class T>
    static std::vector<KMemberInfo> FindAllProperties(const T& target) {
        return FindAllProperties(View(&target).type);
    }
    template <class T>
    static std::vector<KMemberInfo> FindAllMembers(const T& target) {
        return FindAllMembers(View(&target).type);
    }
    template <class T>
    static std::vector<KMemberInfo> FindAllMembers(const T& target, bool fields, bool properties,
                                                   bool methods) {
        return FindAllMembers(View(&target).type, fields, properties, methods);
    }

    // The named field's (or property's) value; `default_value` when the target is null or has
    // no such member.
    static std::any GetFieldValue2(KObjectView target, std::string_view fieldName,
                                   std::any default_value = {});
    static std::any GetPropertyValue2(KObjectView target, std::string_view prop_name,
                                      std::any default_value = {});
    template <class T>
    static std::any GetFieldValue2(const T* target, std::string_view fieldName, std::any default_value = {}) {
        return GetFieldValue2(View(target), fieldName, std::move(default_value));
    }
    template <class T>
    static std::any GetPropertyValue2(const T* target, std::string_view prop_name,
                                      std::any default_value = {}) {
        return GetPropertyValue2(View(target), prop_name, std::move(default_value));
    }
    // The same as a V: `default_value` when there is no value; a value of another type is a
    // std::invalid_argument.
    template <class V, class T>
    static V GetFieldValue(const T* target, std::string_view fieldName, V default_value = V{}) {
        return As<V>(GetFieldValue2(View(target), fieldName), std::move(default_value), fieldName);
    }
    template <class V, class T>
    static V GetPropertyValue(const T* target, std::string_view prop_name, V default_value = V{}) {
        return As<V>(GetPropertyValue2(View(target), prop_name), std::move(default_value), prop_name);
    }
    // Sets the named member when it exists (nothing otherwise); a value of another type than
    // the member's is a std::invalid_argument. Read-only properties are left alone.
    static void SetFieldValue(KObjectView target, std::string_view fieldName, const std::any& value);
    static void SetPropertyValue(KObjectView target, std::string_view prop_name, const std::any& value);
    template <class T>
    static void SetFieldValue(T* target, std::string_view fieldName, const std::any& value) {
        SetFieldValue(View(target), fieldName, value);
    }
    template <class T>
    static void SetPropertyValue(T* target, std::string_view prop_name, const std::any& value) {
        SetPropertyValue(View(target), prop_name, value);
    }

    // Field-by-field binary forms over the type's members sorted by name (SortMembersList).
    // WriteAllFields does nothing for a null object and fails (std::invalid_argument, "Failed to
    // find write method for type " and the type) at a field the writer cannot write;
    // ReadAllFields fails for a null target (std::invalid_argument "target") and skips fields
    // that the reader cannot read. The property forms skip properties without an operation
    // (reading still consumes the value of a property that cannot be set).
    static void WriteAllFields(BinaryWriter& writer, KObjectView ob,
                               KMemberScope scope = KMemberScope::DeclaredOnly);
    static void ReadAllFields(BinaryReader& reader, KObjectView target,
                              KMemberScope scope = KMemberScope::DeclaredOnly);
    static void WriteAllProperties(BinaryWriter& writer, KObjectView ob,
                                   KMemberScope scope = KMemberScope::DeclaredOnly);
    static void ReadAllProperties(BinaryReader& reader, KObjectView target,
                                  KMemberScope scope = KMemberScope::DeclaredOnly);
    template <class T>
    static void WriteAllFields(BinaryWriter& writer, const T* ob,
                               KMemberScope scope = KMemberScope::DeclaredOnly) {
        WriteAllFields(writer, View(ob), scope);
    }
    template <class T>
    static void ReadAllFields(BinaryReader& reader, T* target,
                              KMemberScope scope = KMemberScope::DeclaredOnly) {
        ReadAllFields(reader, View(target), scope);
    }
    template <class T>
    static void WriteAllProperties(BinaryWriter& writer, const T* ob,
                                   KMemberScope scope = KMemberScope::DeclaredOnly) {
        WriteAllProperties(writer, View(ob), scope);
    }
    template <class T>
    static void ReadAllProperties(BinaryReader& reader, T* target,
                                  KMemberScope scope = KMemberScope::DeclaredOnly) {
        ReadAllProperties(reader, View(target), scope);
    }

    // Shell sort by name, ascending, in the culture-invariant order (ICU's root collation):
    // punctuation before digits before letters ("a_1" before "a1"), letters without regard to
    // case first, lower case before upper case when names differ only in case.
    static void SortMembersList(std::vector<KMemberInfo>& list);
    // The gaps the sort uses for `count` members: 1, 4, 13, 40, ... (each 3 x previous + 1),
    // from the largest whose successor exceeds `count` down to 1.
    static std::vector<std::size_t> SortGaps(std::size_t count);
    // Negative, zero or positive, as `a` sorts before, with or after `b`.
    static int CompareMemberNames(std::string_view a, std::string_view b);

    // `target` seen through its most derived registered class (null parts when unregistered).
    template <class T>
    static KObjectView View(T* target) {
        if (!target) return {};
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_polymorphic_v<U>)
            return {TypeRegistry::Find(typeid(*target)),
                    const_cast<void*>(dynamic_cast<const void*>(target))};
        else
            return {TypeRegistry::Find<U>(), const_cast<U*>(target)};
    }

    // A readable name of a described type, as the failure messages give it.
    static std::string TypeName(const TypeDesc& type);

private:
    template <class V>
    static V As(const std::any& value, V default_value, std::string_view name) {
        if (!value.has_value()) return default_value;
        if (const V* v = std::any_cast<V>(&value)) return *v;
        throw std::invalid_argument("KReflection: member '" + std::string(name) +
                                    "' is not of the type asked for");
    }
};

} // namespace Kavro
