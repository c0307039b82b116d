/*
 * Matches an event argument to a handler parameter by exact type, null, same class, then
 * registered base, and compares whole signatures.
 */
#include "framework/core/KParameterType.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

bool KParameterType::Accepts(const KParameterType& arg, void* slot, void*& passed) const {
    if (type == arg.type) {
        passed = slot;
        return true;
    }
    if (!IsObjectPointer()) return false;
    if (arg.type == typeid(std::nullptr_t)) {
        passed = nullptr;
        return true;
    }
    // Const may be added but not dropped: a `const T*` argument is refused by a `T*` parameter,
    // the reverse passes.
    if (!arg.IsObjectPointer() || (arg.pointeeConst && !pointeeConst)) return false;
    if (arg.pointee == pointee) {
        passed = slot;
        return true;
    }
    // Derivation is what the registry knows; an unregistered class reaches only its own handlers.
    const TypeInfo* argInfo = TypeRegistry::Find(arg.pointee);
    const TypeInfo* paramInfo = TypeRegistry::Find(pointee);
    if (!argInfo || !paramInfo || !argInfo->IsSubclassOf(paramInfo)) return false;
    // A typed null has no object to adjust; accepted here, it is not mistaken for a failed Upcast
    // below.
    if (!slot) {
        passed = nullptr;
        return true;
    }
    passed = argInfo->Upcast(slot, paramInfo);
    return passed != nullptr;
}

bool SameSignature(const KSignature& a, const KSignature& b) {
    if (&a == &b) return true;
    if (a.size() != b.size()) return false;
    // Stricter than Accepts: a derived pointer does not match its base here.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type) return false;
    return true;
}

} // namespace Kavro
