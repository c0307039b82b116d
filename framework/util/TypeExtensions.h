// Reflection shortcuts over the type registry: a member's value on an object, a member's
// declared type, and the marks (attributes) attached to a registered type.
#pragma once

#include <any>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

class TypeExtensions {
public:
    // The value of a field or property on `value`, an object of the member's registered type;
    // none for no member or a member without a getter. A null object is an error
    // (std::invalid_argument): the member belongs to an instance.
    static std::any GetValue(const FieldInfo* member, const void* value);

    // The field's or property's declared type; null for no member.
    static const TypeDesc* GetMemberType(const FieldInfo* member) { return member ? member->type : nullptr; }

    template <class A>
    static bool HasAttribute(const TypeInfo* type) {
        return GetAttribute<A>(type) != nullptr;
    }

    // The first attribute of kind A on the type; null when it has none (or for no type).
    template <class A>
    static const A* GetAttribute(const TypeInfo* type) {
        return type ? type->GetAttribute<A>() : nullptr;
    }
};

} // namespace Kavro
