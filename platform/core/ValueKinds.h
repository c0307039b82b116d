// The kinds of value the type registry tells apart, and the one place that maps the scalar
// kinds to their C++ types. Code that reads or writes values by kind (the binary formatter,
// the JSON and XML forms, scene fields, sheet cells, reflection names) switches through
// VisitScalarKind instead of listing the kinds itself; each keeps its own rules about which
// kinds it accepts and what it says about the others.
//
// "Scalar" here means a kind whose values all have one C++ type and no parts the registry
// describes: Bool, the eight integer kinds, Float, Double, String, Vector2, Vector3 and
// Quaternion. Enum is not scalar (every enumeration is a type of its own; reach its number
// through TypeDesc::enumGet / enumSet), nor are Class, the references and the containers.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {

enum class ValueKind {
    Unknown,
    Bool,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    String,
    Enum,
    Vector2,
    Vector3,
    Quaternion,
    Class,         // a value of a registered class held inline
    Pointer,       // a raw pointer to a registered class
    SharedPointer, // std::shared_ptr to a registered class
    Handle,        // Handle<T> to an engine object
    List,          // std::vector
    Array,         // std::array (fixed length)
    Map,           // std::map / std::unordered_map
};

// The kind's name as written in the enumeration ("Bool", "UInt16", "Quaternion", "Map").
const char* ValueKindName(ValueKind kind);

bool IsScalarKind(ValueKind kind);
// Int8 to UInt64.
bool IsIntegerKind(ValueKind kind);
// Int8, Int16, Int32 and Int64.
bool IsSignedIntegerKind(ValueKind kind);

// Names the C++ type of a scalar kind inside a visitor: `typename decltype(tag)::Type`.
template <class T>
struct ScalarTag {
    using Type = T;
};

// The scalar kind of a C++ type; Unknown for every other type (enumerations included).
template <class T>
constexpr ValueKind ScalarKindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_same_v<T, std::int8_t>)
        return ValueKind::Int8;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return ValueKind::UInt8;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return ValueKind::Int16;
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return ValueKind::UInt16;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return ValueKind::Int32;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return ValueKind::UInt32;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return ValueKind::Int64;
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return ValueKind::UInt64;
    else if constexpr (std::is_same_v<T, float>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<T, double>)
        return ValueKind::Double;
    else if constexpr (std::is_same_v<T, std::string>)
        return ValueKind::String;
    else if constexpr (std::is_same_v<T, Vector2>)
        return ValueKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>)
        return ValueKind::Vector3;
    else if constexpr (std::is_same_v<T, Quaternion>)
        return ValueKind::Quaternion;
    else
        return ValueKind::Unknown;
}

// Vector2, Vector3 and Quaternion: the scalar types that are not numbers, truth values or texts.
template <class T>
inline constexpr bool IsEngineVectorType =
    std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> || std::is_same_v<T, Quaternion>;

// Calls `onScalar(ScalarTag<T>{})` with T the C++ type of a scalar kind, or `otherwise()` for
// any other kind. Both return the same type, which this returns.
template <class OnScalar, class Otherwise>
decltype(auto) VisitScalarKind(ValueKind kind, OnScalar&& onScalar, Otherwise&& otherwise) {
    switch (kind) {
    case ValueKind::Bool:
        return onScalar(ScalarTag<bool>{});
    case ValueKind::Int8:
        return onScalar(ScalarTag<std::int8_t>{});
    case ValueKind::UInt8:
        return onScalar(ScalarTag<std::uint8_t>{});
    case ValueKind::Int16:
        return onScalar(ScalarTag<std::int16_t>{});
    case ValueKind::UInt16:
        return onScalar(ScalarTag<std::uint16_t>{});
    case ValueKind::Int32:
        return onScalar(ScalarTag<std::int32_t>{});
    case ValueKind::UInt32:
        return onScalar(ScalarTag<std::uint32_t>{});
    case ValueKind::Int64:
        return onScalar(ScalarTag<std::int64_t>{});
    case ValueKind::UInt64:
        return onScalar(ScalarTag<std::uint64_t>{});
    case ValueKind::Float:
        return onScalar(ScalarTag<float>{});
    case ValueKind::Double:
        return onScalar(ScalarTag<double>{});
    case ValueKind::String:
        return onScalar(ScalarTag<std::string>{});
    case ValueKind::Vector2:
        return onScalar(ScalarTag<Vector2>{});
    case ValueKind::Vector3:
        return onScalar(ScalarTag<Vector3>{});
    case ValueKind::Quaternion:
        return onScalar(ScalarTag<Quaternion>{});
    default:
        return otherwise();
    }
}

} // namespace Kavro
