// An axis-aligned box: a centre and half sizes (extents).
#pragma once

#include <algorithm>

#include "platform/math/Vector.h"

namespace Kavro {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // From a centre and a full size.
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 Size() const { return extents * 2; }
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max) {
        center = (min + max) * 0.5f;
        extents = (max - min) * 0.5f;
    }
    // Grows to take in the point.
    void Encapsulate(Vector3 p) {
        Vector3 lo = Min(), hi = Max();
        SetMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                  {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.Min());
        Encapsulate(b.Max());
    }
    bool Contains(Vector3 p) const {
        Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    bool operator==(const Bounds&) const = default;
};

} // namespace Kavro
