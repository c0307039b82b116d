// How a world head-up display turns towards the camera.
#pragma once

#include <cstdint>

namespace Kavro {

// CameraLook: the camera's full rotation; RotationY: only the camera's yaw, about the up axis.
enum class eHudBillboardType : std::int32_t { CameraLook = 0, RotationY = 1, Max = 2 };

} // namespace Kavro
