#include "platform/resources/Asset.h"

#include "platform/core/TypeRegistry.h"

namespace Kavro {

// Asset types register with Base<Asset>() so that a field holding a base asset type can be
// filled from any loader of a derived one.
KAVRO_REGISTER_TYPE(Asset, "Kavro.Asset");

} // namespace Kavro
