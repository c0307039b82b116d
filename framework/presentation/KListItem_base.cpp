/*
 * Registers the list item base type with KObject as its base.
 */
#include "framework/presentation/KListItem_base.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

KAVRO_REGISTER_TYPE(KListItem_base, "Kavro.KListItem_base").Base<KObject>();

} // namespace Kavro
