/*
 * Each builder writes straight into the caller's p. Rotation, Translation and YRotation reset it
 * to the identity first, while XRotation and ZRotation build on what p already holds, so p must be
 * initialised before those two.
 */
#include "framework/util/Matrix4x4Extensions.h"

#include <cmath>

namespace Kavro {

void Matrix4x4Extensions::Rotation(Matrix4x4& p, Vector3 vecDir, float angle) {
    // The formula below holds only for an axis of unit length; a longer one would scale as well as
    // turn.
    const Vector3 a = vecDir.Normalized();
    const float x = a.x, y = a.y, z = a.z;
    // A quarter turn about z gives c = 0, s = 1, t = 1, hence m[0][1] = -1, m[1][0] = 1 and
    // m[2][2] = 0 + 1 = 1.
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;

    // Start from the identity: every element outside the 3 x 3 block is 0 except m[3][3] = 1.
    p = Matrix4x4::Identity();
    p.m[0][0] = c + t * x * x;
    p.m[0][1] = t * x * y - s * z;
    p.m[0][2] = t * x * z + s * y;
    p.m[1][0] = t * x * y + s * z;
    p.m[1][1] = c + t * y * y;
    p.m[1][2] = t * y * z - s * x;
    p.m[2][0] = t * x * z - s * y;
    p.m[2][1] = t * y * z + s * x;
    p.m[2][2] = c + t * z * z;
}

void Matrix4x4Extensions::Translation(Matrix4x4& p, Vector3 loc) {
    p = Matrix4x4::Identity();
    p.m[3][0] = loc.x;
    p.m[3][1] = loc.y;
    p.m[3][2] = loc.z;
}

void Matrix4x4Extensions::XRotation(Matrix4x4& p, float theta) {
    const float c = std::cos(theta), s = std::sin(theta);
    p.m[1][1] = c;
    p.m[1][2] = s;
    p.m[2][1] = -s;
    p.m[2][2] = c;
}

void Matrix4x4Extensions::YRotation(Matrix4x4& p, float theta) {
    const float c = std::cos(theta), s = std::sin(theta);
    p = Matrix4x4::Identity();
    p.m[0][0] = c;
    p.m[0][2] = -s;
    p.m[2][0] = s;
    p.m[2][2] = c;
}

void Matrix4x4Extensions::ZRotation(Matrix4x4& p, float theta) {
    const float c = std::cos(theta), s = std::sin(theta);
    p.m[0][0] = c;
    p.m[0][1] = s;
    p.m[1][0] = -s;
    p.m[1][1] = c;
}

} // namespace Kavro
