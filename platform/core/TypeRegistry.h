// The one run-time type registry: class names and bases, factories, fields with their
// types and get/set, methods by name, enumeration members. Scene loading, serialisation,
// sheet reading, JSON, calls by name and event signatures all read it.
//
// A class registers itself once, beside its definition, in its .cpp file:
//     KAVRO_REGISTER_TYPE(KEventTimer, "Kavro.KEventTimer")
//         .Base<Component>()
//         .Field("Duration", &KEventTimer::Duration)
//         .Method("Play", &KEventTimer::Play);
// Private members are reachable from a static `Reflect(TypeBuilder<T>&)` of the class,
// which Register calls when it exists.
//
// Read first: TypeDesc (how any C++ type looks to generic code), FieldInfo and MethodInfo
// (members), TypeInfo (a registered class or enumeration), TypeRegistry (lookups), then
// TypeBuilder and EnumBuilder (registration). How descriptions and calls are made inside is in
// TypeRegistryDetail.h; the value kinds and their C++ types are in ValueKinds.h.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/ValueKinds.h"
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {

class TypeInfo;

// How a C++ type looks to generic code. One instance per type, made on first use.
struct TypeDesc {
    ValueKind kind = ValueKind::Unknown;
    std::type_index cpp = typeid(void);
    // For Class, Enum, Pointer, SharedPointer, Handle: the registered type involved.
    std::type_index target = typeid(void);
    const TypeDesc* element = nullptr; // List, Array, Map value
    const TypeDesc* key = nullptr;     // Map key
    std::size_t fixedLength = 0;       // Array
    // Container access for List and Array (null for other kinds).
    std::size_t (*size)(const void* container) = nullptr;
    void (*resize)(void* container, std::size_t n) = nullptr;
    void* (*at)(void* container, std::size_t i) = nullptr;

    // Generic operations for code that walks values without knowing their C++ types (the
    // object serialisers, clearing tables). Null where they do not apply.

    // A new default value of the type; null when it is not default-constructible.
    std::shared_ptr<void> (*makeDefault)() = nullptr;
    // std::vector<bool> has no addressable elements: its elements go through these instead of `at`.
    bool (*getBit)(const void* list, std::size_t i) = nullptr;
    void (*setBit)(void* list, std::size_t i, bool value) = nullptr;
    // Map access. ForEach visits the entries in the map's own order; Emplace inserts a copy of
    // `key` with a default value and returns the value's slot, or null when the key is present.
    std::size_t (*mapSize)(const void* map) = nullptr;
    void (*mapClear)(void* map) = nullptr;
    void (*mapForEach)(const void* map,
                       const std::function<void(const void* key, const void* value)>& visit) = nullptr;
    void* (*mapEmplace)(void* map, const void* key) = nullptr;
    // Enumerations as their underlying integer; Set returns false (and changes nothing) when
    // the number does not fit the underlying type.
    std::int64_t (*enumGet)(const void* value) = nullptr;
    bool (*enumSet)(void* value, std::int64_t number) = nullptr;
    // SharedPointer access. Object gives a pointer sharing ownership with `ptr` that points at
    // the complete (most derived) object, null when empty; DynamicType its class (typeid of the
    // pointee for polymorphic classes, the element type otherwise; typeid(void) when empty).
    // Assign makes the pointer share ownership with `owner` while pointing at `pointee`, an
    // address of the element type (the aliasing constructor); a null `pointee` empties it.
    std::shared_ptr<const void> (*sharedObject)(const void* ptr) = nullptr;
    std::type_index (*sharedDynamicType)(const void* ptr) = nullptr;
    void (*sharedAssign)(void* ptr, std::shared_ptr<void> owner, void* pointee) = nullptr;

    // Pointer and Handle to engine objects: points the slot at `object` (null empties it).
    // Null when the target class is not an engine object, or when `object` is not one of it.
    bool (*referenceAssign)(void* slot, Object* object) = nullptr;

    // The registered class or enumeration behind this type, if any.
    const TypeInfo* Target() const;
};

struct FieldInfo {
    std::string name;
    const TypeDesc* type = nullptr;
    // Static fields are kept apart from the instance fields (TypeInfo::OwnStaticFields); their
    // access ignores the object. Members count as public unless registered as non-public.
    bool isStatic = false;
    bool isPublic = true;
    // Direct access to the member inside an object; null for properties.
    std::function<void*(void* object)> address;
    std::function<std::any(const void* object)> get;
    std::function<void(void* object, const std::any& value)> set; // null for read-only properties
};

struct MethodInfo {
    std::string name;
    std::vector<std::type_index> parameters;
    // The parameters' names, in order, when the registration gave them (else empty).
    std::vector<std::string> parameterNames;
    std::type_index result = typeid(void);
    // Static methods are kept apart (TypeInfo::OwnStaticMethods); their invoke ignores the object.
    bool isStatic = false;
    bool isPublic = true;
    // Throws std::invalid_argument when the arguments do not fit.
    std::function<std::any(void* object, std::span<std::any> args)> invoke;
};

struct EnumMember {
    std::string name;
    std::int64_t value;
};

class TypeInfo {
public:
    const std::string& FullName() const { return fullName_; }
    // The name without its namespace ("KScheduler" for "Kavro.KScheduler").
    const std::string& Name() const { return name_; }
    std::type_index CppType() const { return cpp_; }
    bool IsEnum() const { return isEnum_; }
    bool IsAbstract() const { return !create_; }

    const TypeInfo* Base() const;
    // True for the type itself and for every type derived from `other`.
    bool IsSubclassOf(const TypeInfo* other) const;
    // Converts a pointer to this type into a pointer to `target` (a base); null when unrelated.
    void* Upcast(void* object, const TypeInfo* target) const;

    // A new default-constructed instance; the caller owns it (see Destroy). Null when abstract.
    void* Create() const { return create_ ? create_() : nullptr; }
    void Destroy(void* object) const {
        if (destroy_) destroy_(object);
    }

    // Own fields only, in registration order.
    const std::vector<FieldInfo>& OwnFields() const { return fields_; }
    // Fields of the bases first, then own fields.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view name) const;
    // Own methods only, in registration order.
    const std::vector<MethodInfo>& OwnMethods() const { return methods_; }
    // Every method of that name on this type and its bases (most derived first).
    std::vector<const MethodInfo*> FindMethods(std::string_view name) const;
    // Static members of this type alone, in registration order. Generic code that walks an
    // object's fields (serialisers, scenes, clones) never sees them.
    const std::vector<FieldInfo>& OwnStaticFields() const { return staticFields_; }
    const std::vector<MethodInfo>& OwnStaticMethods() const { return staticMethods_; }

    // Marks attached to the type at registration (what attributes are to other languages).
    template <class A>
    const A* GetAttribute() const {
        for (const std::any& a : attributes_)
            if (const A* p = std::any_cast<A>(&a)) return p;
        return nullptr;
    }
    template <class A>
    bool HasAttribute() const {
        return GetAttribute<A>() != nullptr;
    }

    const std::vector<EnumMember>& EnumMembers() const { return enumMembers_; }
    const EnumMember* FindEnumMember(std::string_view name) const;
    const EnumMember* FindEnumMember(std::int64_t value) const;

private:
    template <class T>
    friend class TypeBuilder;
    template <class T>
    friend class EnumBuilder;
    friend class TypeRegistry;

    std::string fullName_, name_;
    std::type_index cpp_ = typeid(void);
    bool isEnum_ = false;
    std::type_index baseCpp_ = typeid(void);
    void* (*upcastToBase_)(void*) = nullptr;
    std::function<void*()> create_;
    void (*destroy_)(void*) = nullptr;
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
    std::vector<FieldInfo> staticFields_;
    std::vector<MethodInfo> staticMethods_;
    std::vector<EnumMember> enumMembers_;
    std::vector<std::any> attributes_;
};

template <class T>
class TypeBuilder;
template <class T>
class EnumBuilder;

class TypeRegistry {
public:
    // A TypeBuilder for classes, an EnumBuilder for enumerations.
    template <class T>
    static auto Register(std::string fullName);

    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Find() {
        return Find(typeid(T));
    }
    static const TypeInfo* FindByFullName(std::string_view fullName);
    // First type, in registration order, whose short name matches.
    static const TypeInfo* FindByShortName(std::string_view name);
    // The registered type of an object's actual (most derived) class.
    static const TypeInfo* TypeOf(const Object& object) { return Find(typeid(object)); }
    static std::vector<const TypeInfo*> All();
    // A readable name of a C++ type for messages: its registered full name, else its demangled
    // C++ name (the compiler's own name when it does not demangle).
    static std::string ReadableName(std::type_index type);

private:
    template <class T>
    friend class TypeBuilder;
    static TypeInfo& Add(std::string fullName, std::type_index cpp);
};

// Registration handle kept in a static; converting the builder ends the chain.
struct TypeRegistration {
    const TypeInfo* info = nullptr;
};

// The description of the C++ type T, made on first use and kept for the program's life.
template <class T>
const TypeDesc& DescribeType();

} // namespace Kavro

// How DescribeType and the builders below do their work; not part of the API.
#include "platform/core/TypeRegistryDetail.h"

namespace Kavro {

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        info_.baseCpp_ = typeid(B);
        info_.upcastToBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    template <class M>
    TypeBuilder& Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescribeType<M>();
        f.address = [member](void* o) -> void* { return &(static_cast<T*>(o)->*member); };
        f.get = [member](const void* o) -> std::any {
            if constexpr (std::is_copy_constructible_v<M>)
                return std::any(static_cast<const T*>(o)->*member);
            else
                return {};
        };
        f.set = [member](void* o, const std::any& v) {
            if constexpr (std::is_copy_assignable_v<M>) {
                if (auto* p = std::any_cast<M>(&v))
                    static_cast<T*>(o)->*member = *p;
                else
                    throw std::invalid_argument("value does not fit the field");
            }
        };
        info_.fields_.push_back(std::move(f));
        last_ = LastMember::Field;
        return *this;
    }

    // A static data member of the class (kept apart from its instance fields).
    template <class M>
    TypeBuilder& StaticField(std::string name, M* address) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescribeType<M>();
        f.isStatic = true;
        f.address = [address](void*) -> void* { return address; };
        f.get = [address](const void*) -> std::any {
            if constexpr (std::is_copy_constructible_v<M>)
                return std::any(*address);
            else
                return {};
        };
        f.set = [address](void*, const std::any& v) {
            if constexpr (std::is_copy_assignable_v<M>) {
                if (auto* p = std::any_cast<M>(&v))
                    *address = *p;
                else
                    throw std::invalid_argument("value does not fit the field");
            }
        };
        info_.staticFields_.push_back(std::move(f));
        last_ = LastMember::StaticField;
        return *this;
    }

    // A field reached through accessors; `setter` may be nullptr for read-only values.
    template <class V>
    TypeBuilder& Property(std::string name, V (T::*getter)() const, void (T::*setter)(V) = nullptr) {
        using D = std::decay_t<V>;
        FieldInfo f;
        f.name = std::move(name);
        f.type = &DescribeType<D>();
        f.get = [getter](const void* o) -> std::any {
            return std::any(D((static_cast<const T*>(o)->*getter)()));
        };
        if (setter)
            f.set = [setter](void* o, const std::any& v) {
                if (auto* p = std::any_cast<D>(&v))
                    (static_cast<T*>(o)->*setter)(*p);
                else
                    throw std::invalid_argument("value does not fit the property");
            };
        info_.fields_.push_back(std::move(f));
        last_ = LastMember::Field;
        return *this;
    }

    template <class R, class... Args>
    TypeBuilder& Method(std::string name, R (T::*method)(Args...)) {
        return AddMethod<R, Args...>(std::move(name), method);
    }
    template <class R, class... Args>
    TypeBuilder& Method(std::string name, R (T::*method)(Args...) const) {
        return AddMethod<R, Args...>(std::move(name), method);
    }

    // A static member function of the class.
    template <class R, class... Args>
    TypeBuilder& StaticMethod(std::string name, R (*function)(Args...)) {
        MethodInfo m;
        m.name = std::move(name);
        m.parameters = {std::type_index(typeid(std::decay_t<Args>))...};
        m.result = typeid(R);
        m.isStatic = true;
        m.invoke = [function](void*, std::span<std::any> args) -> std::any {
            if (args.size() != sizeof...(Args)) throw std::invalid_argument("wrong number of arguments");
            return detail::InvokeStaticWith<R, Args...>(function, args, std::index_sequence_for<Args...>{});
        };
        info_.staticMethods_.push_back(std::move(m));
        last_ = LastMember::StaticMethod;
        return *this;
    }

    // Names the parameters of the method registered last, in order (one name per parameter).
    TypeBuilder& ParameterNames(std::vector<std::string> names) {
        MethodInfo* m = LastMethod();
        if (!m || names.size() != m->parameters.size())
            throw std::logic_error("TypeBuilder::ParameterNames: " + info_.fullName_ +
                                   ": the names do not fit the method registered last");
        m->parameterNames = std::move(names);
        return *this;
    }

    // Marks the member registered last as non-public (private or protected in the class).
    TypeBuilder& NonPublic() {
        switch (last_) {
        case LastMember::Field:
            info_.fields_.back().isPublic = false;
            break;
        case LastMember::StaticField:
            info_.staticFields_.back().isPublic = false;
            break;
        case LastMember::Method:
        case LastMember::StaticMethod:
            LastMethod()->isPublic = false;
            break;
        case LastMember::None:
            throw std::logic_error("TypeBuilder::NonPublic: " + info_.fullName_ +
                                   ": no member registered yet");
        }
        return *this;
    }

    template <class A>
    TypeBuilder& Attribute(A value) {
        info_.attributes_.emplace_back(std::move(value));
        return *this;
    }

    operator TypeRegistration() const { return {&info_}; }
    TypeInfo& Info() { return info_; }

private:
    template <class R, class... Args, class M>
    TypeBuilder& AddMethod(std::string name, M method) {
        MethodInfo m;
        m.name = std::move(name);
        m.parameters = {std::type_index(typeid(std::decay_t<Args>))...};
        m.result = typeid(R);
        m.invoke = [method](void* o, std::span<std::any> args) -> std::any {
            if (args.size() != sizeof...(Args)) throw std::invalid_argument("wrong number of arguments");
            return detail::InvokeWith<R, Args...>(static_cast<T*>(o), method, args,
                                                  std::index_sequence_for<Args...>{});
        };
        info_.methods_.push_back(std::move(m));
        last_ = LastMember::Method;
        return *this;
    }

    MethodInfo* LastMethod() {
        if (last_ == LastMember::Method) return &info_.methods_.back();
        if (last_ == LastMember::StaticMethod) return &info_.staticMethods_.back();
        return nullptr;
    }

    enum class LastMember { None, Field, StaticField, Method, StaticMethod };

    TypeInfo& info_;
    LastMember last_ = LastMember::None;
};

// Registers the members of an enumeration, in declaration order.
template <class T>
class EnumBuilder {
public:
    explicit EnumBuilder(TypeInfo& info) : info_(info) {}
    EnumBuilder& EnumMember(std::string name, T value) {
        info_.enumMembers_.push_back({std::move(name), static_cast<std::int64_t>(value)});
        return *this;
    }
    operator TypeRegistration() const { return {&info_}; }

private:
    TypeInfo& info_;
};

template <class T>
auto TypeRegistry::Register(std::string fullName) {
    TypeInfo& info = Add(std::move(fullName), typeid(T));
    if constexpr (std::is_enum_v<T>) {
        info.isEnum_ = true;
        return EnumBuilder<T>(info);
    } else {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.create_ = []() -> void* { return new T(); };
        info.destroy_ = [](void* p) { delete static_cast<T*>(p); };
        TypeBuilder<T> builder(info);
        if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
        return builder;
    }
}

#define KAVRO_CONCAT_INNER(a, b) a##b
#define KAVRO_CONCAT(a, b) KAVRO_CONCAT_INNER(a, b)
#define KAVRO_REGISTER_TYPE(T, fullName)                                                                     \
    [[maybe_unused]] static const ::Kavro::TypeRegistration KAVRO_CONCAT(kavroTypeRegistration_, __LINE__) = \
        ::Kavro::TypeRegistry::Register<T>(fullName)

} // namespace Kavro
