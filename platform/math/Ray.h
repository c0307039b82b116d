// A half line: an origin and a direction (of any length; picking uses unit directions).
#pragma once

#include "platform/math/Vector.h"

namespace Kavro {

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace Kavro
