// Element-wise builders of rotation and translation matrices. Their translation sits in row 3
// (m[3][0..2]), unlike Matrix4x4's own operations, which keep it in column 3; Rotation fills
// the upper 3 x 3 block with the usual axis-angle matrix. Angles in radians; m[R][C] is row R,
// column C.
#pragma once

#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Matrix4x4Extensions {
public:
    // p becomes the rotation by `angle` about the axis vecDir (normalised here).
    static void Rotation(Matrix4x4& p, Vector3 vecDir, float angle);
    // p becomes the identity with the translation loc in row 3.
    static void Translation(Matrix4x4& p, Vector3 loc);
    // The translation in row 3.
    static Vector3 GetLoc(const Matrix4x4& p) { return {p.m[3][0], p.m[3][1], p.m[3][2]}; }
    // Writes the four rotation elements of the x axis; every other element is left as it was.
    static void XRotation(Matrix4x4& p, float theta);
    // p becomes the rotation about the y axis (starting from the identity).
    static void YRotation(Matrix4x4& p, float theta);
    // Writes the four rotation elements of the z axis; every other element is left as it was.
    static void ZRotation(Matrix4x4& p, float theta);
};

} // namespace Kavro
