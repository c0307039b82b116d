// When the entity base class drops an entity's event registration by itself.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eEntityEventAutoRemove : std::int32_t {
    None = 0,    // stays until removed by hand
    Disable = 1, // removed when the registering entity is disabled
    Destroy = 2, // removed when the registering entity is destroyed
};

} // namespace Kavro
