/*
 * The member is checked before the object, so a missing getter gives an empty result even when the
 * object is null.
 */
#include "framework/util/TypeExtensions.h"

#include <stdexcept>

namespace Kavro {

std::any TypeExtensions::GetValue(const FieldInfo* member, const void* value) {
    if (member == nullptr || !member->get) return {};
    if (value == nullptr)
        throw std::invalid_argument("TypeExtensions.GetValue: no object to read '" + member->name + "' from");
    return member->get(value);
}

} // namespace Kavro
