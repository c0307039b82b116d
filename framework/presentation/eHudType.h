// Where a head-up display lives: drawn in screen space over everything, or placed in the world.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eHudType : std::int32_t { Overlay2D = 0, World3D = 1, Max = 2, None = 3 };

} // namespace Kavro
