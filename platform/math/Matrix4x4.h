// Column-vector 4x4 matrix: m[row][col], points transform as M * (x, y, z, 1).
#pragma once

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    // Direction only: the translation is ignored.
    Vector3 MultiplyVector(Vector3 v) const;
    // General inverse; a singular matrix (zero scale) gives the identity.
    Matrix4x4 Inverse() const;
};

} // namespace Kavro
