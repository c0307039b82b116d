#include "framework/util/Vector3Extensions.h"

#include <algorithm>
#include <cmath>

namespace Kavro {

Vector3 Vector3Extensions::RotateX(Vector3 p, float rotX) {
    return Quaternion::AngleAxis(rotX, Vector3::Right()) * p;
}
Vector3 Vector3Extensions::RotateY(Vector3 p, float rotY) {
    return Quaternion::AngleAxis(rotY, Vector3::Up()) * p;
}
Vector3 Vector3Extensions::RotateZ(Vector3 p, float rotZ) {
    return Quaternion::AngleAxis(rotZ, Vector3::Forward()) * p;
}

void Vector3Extensions::GetRotationAngle(Vector3 v, float& outRotationX, float& outRotationY) {
    outRotationY = std::atan2(v.x, v.z);
    // Undo the yaw: the forward component of v turned back by outRotationY is the cosine of the
    // pitch. (Turning by +outRotationY instead would double the yaw and give a wrong pitch for
    // every direction off the y-z plane.)
    float forward = v.z * std::cos(outRotationY) + v.x * std::sin(outRotationY);
    outRotationX = std::acos(std::clamp(forward, -1.0f, 1.0f));
    // A positive turn about x tips the forward axis down, so an upward direction needs a negative one.
    if (v.y > 0.0f) outRotationX = -outRotationX;
}

} // namespace Kavro
