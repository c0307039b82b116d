// An object of any registered class, as the serialisers hand it back: ownership of the
// complete object plus its registered type. `As<T>` views it as one of its bases.
#pragma once

#include <memory>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

struct KObjectRef {
    // Owns and points at the complete (most derived) object; null for none.
    std::shared_ptr<void> object;
    const TypeInfo* type = nullptr;

    explicit operator bool() const { return object != nullptr; }

    // The object as a T when its class is T or derives from it; null otherwise.
    template <class T>
    std::shared_ptr<T> As() const {
        if (!object || !type) return nullptr;
        const TypeInfo* want = TypeRegistry::Find<T>();
        if (!want || !type->IsSubclassOf(want)) return nullptr;
        return std::shared_ptr<T>(object, static_cast<T*>(type->Upcast(object.get(), want)));
    }
};

} // namespace Kavro
