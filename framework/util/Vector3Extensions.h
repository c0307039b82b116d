// Vector helpers: turning a point about one axis, Euler angles to a rotation, lengths, the
// cross product, and the pitch and yaw that point the forward axis along a direction.
#pragma once

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {

class Vector3Extensions {
public:
    // p turned about that axis by the angle in degrees (the engine's rotation sense).
    static Vector3 RotateX(Vector3 p, float rotX);
    static Vector3 RotateY(Vector3 p, float rotY);
    static Vector3 RotateZ(Vector3 p, float rotZ);

    // The rotation with the Euler angles (p.x, p.y, p.z) in degrees.
    static Quaternion ToQuaternion(Vector3 p) { return Quaternion::Euler(p.x, p.y, p.z); }

    static float Distance(Vector3 p, Vector3 p2) { return Vector3::Distance(p, p2); }
    static float GetLens(Vector3 v) { return v.Length(); }

    // The cross product a x b.
    static Vector3 Pow(Vector3 a, Vector3 b) { return Vector3::Cross(a, b); }

    // For a unit direction v, the angles in radians such that turning the forward axis by
    // outRotationX about the x axis and then by outRotationY about the y axis points it along v.
    static void GetRotationAngle(Vector3 v, float& outRotationX, float& outRotationY);
};

} // namespace Kavro
