// Names and classes of the value kinds (see ValueKinds.h).
#include "platform/core/ValueKinds.h"

namespace Kavro {

const char* ValueKindName(ValueKind kind) {
    // There is no default label, so compilers that check enum switches can point out a kind added
    // without a name. The return after the switch serves values outside the enumeration.
    switch (kind) {
    case ValueKind::Unknown:
        return "Unknown";
    case ValueKind::Bool:
        return "Bool";
    case ValueKind::Int8:
        return "Int8";
    case ValueKind::UInt8:
        return "UInt8";
    case ValueKind::Int16:
        return "Int16";
    case ValueKind::UInt16:
        return "UInt16";
    case ValueKind::Int32:
        return "Int32";
    case ValueKind::UInt32:
        return "UInt32";
    case ValueKind::Int64:
        return "Int64";
    case ValueKind::UInt64:
        return "UInt64";
    case ValueKind::Float:
        return "Float";
    case ValueKind::Double:
        return "Double";
    case ValueKind::String:
        return "String";
    case ValueKind::Enum:
        return "Enum";
    case ValueKind::Vector2:
        return "Vector2";
    case ValueKind::Vector3:
        return "Vector3";
    case ValueKind::Quaternion:
        return "Quaternion";
    case ValueKind::Class:
        return "Class";
    case ValueKind::Pointer:
        return "Pointer";
    case ValueKind::SharedPointer:
        return "SharedPointer";
    case ValueKind::Handle:
        return "Handle";
    case ValueKind::List:
        return "List";
    case ValueKind::Array:
        return "Array";
    case ValueKind::Map:
        return "Map";
    }
    return "Unknown";
}

bool IsScalarKind(ValueKind kind) {
    // The generic lambda answers true for whichever tag it gets, so the scalar kinds are exactly
    // those VisitScalarKind lists, and a kind added there counts here without a change.
    return VisitScalarKind(
        kind, [](auto) { return true; }, [] { return false; });
}

bool IsIntegerKind(ValueKind kind) {
    return VisitScalarKind(
        kind,
        [](auto tag) {
            using T = typename decltype(tag)::Type;
            // std::is_integral_v holds for bool as well, so Bool has to be ruled out by name;
            // String and the vector types fail the first test.
            return std::is_integral_v<T> && !std::is_same_v<T, bool>;
        },
        [] { return false; });
}

bool IsSignedIntegerKind(ValueKind kind) {
    return VisitScalarKind(
        kind,
        [](auto tag) {
            using T = typename decltype(tag)::Type;
            // std::is_signed_v is true for float and double, hence the integral test. It is false
            // for bool, which needs no exclusion here: Int16 gives true, UInt16 and Bool false.
            return std::is_integral_v<T> && std::is_signed_v<T>;
        },
        [] { return false; });
}

} // namespace Kavro
