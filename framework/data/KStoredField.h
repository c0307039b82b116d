// The fields the object serialisers (binary, JSON, XML) store for a class: every registered
// field with an address (accessor-only properties are not stored), bases first, each class's
// fields in registration order, each with the class that declares it (a field's address needs
// a pointer to that class), and how a stored value's place is named in messages.
#pragma once

#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

struct KStoredField {
    const FieldInfo* field = nullptr;
    const TypeInfo* owner = nullptr;

    // The field inside `object`, a complete object of the registered class `type`.
    void* In(const TypeInfo* type, void* object) const { return field->address(type->Upcast(object, owner)); }
    const void* In(const TypeInfo* type, const void* object) const {
        return field->address(type->Upcast(const_cast<void*>(object), owner));
    }
};

inline std::vector<KStoredField> KStoredFields(const TypeInfo* type) {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = type; t; t = t->Base())
        chain.push_back(t);
    std::vector<KStoredField> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->OwnFields())
            if (f.address) out.push_back({&f, *it});
    return out;
}

// Components live in the engine's node tree: no serialiser stores or creates them.
inline bool IsEngineComponent(const TypeInfo* type) {
    const TypeInfo* component = TypeRegistry::FindByFullName("Kavro.Component");
    return component && type && type->IsSubclassOf(component);
}

// Where a stored value sits, for the serialisers' messages: "field 'Name' of class 'Kavro.X'",
// or "the root object" when there is no field.
inline std::string KDescribeStoredPlace(const TypeInfo* owner, const FieldInfo* field) {
    if (!field) return "the root object";
    return "field '" + field->name + "' of class '" + (owner ? owner->FullName() : std::string("?")) + "'";
}

} // namespace Kavro
