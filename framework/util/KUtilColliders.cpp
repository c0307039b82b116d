/*
 * Works out capsule and collider measurements in world space. The capsule overload scales height,
 * radius and centre by the node's world scale, then leaves rotation and position to the plain
 * overload.
 */
#include "framework/util/KUtilColliders.h"

#include <algorithm>

#include "framework/util/KUtilGeometry.h"
#include "platform/core/Transform.h"
#include "platform/input/Collider3D.h"

namespace Kavro::KUtil {

namespace {
float Axis(Vector3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
// Any direction other than 1 or 2 counts as x, matching the default in CapsuleColliderDirection;
// the two must agree, or the scale would come from a different axis than the caps.
int AxisIndex(const CapsuleCollider& c) {
    return c.direction == 1 || c.direction == 2 ? c.direction : 0;
}
} // namespace

void CapsuleColliderEndCaps(float height, float radius, Vector3 centre, Vector3 axisDirection,
                            Vector3 position, Quaternion rotation, Vector3& firstCap, Vector3& secondCap) {
    // With height 2, radius 0.5 and the up axis, the caps lie at -0.5 and +0.5 from the centre. If
    // the height is below twice the radius, the second step turns negative and the caps change
    // sides.
    firstCap = position + rotation * (centre + axisDirection * (radius - height / 2));
    secondCap = firstCap + rotation * axisDirection * (height - 2 * radius);
}

void CapsuleColliderEndCaps(const CapsuleCollider& capsule, Vector3& firstCap, Vector3& secondCap) {
    const Transform& tm = capsule.GetTransform();
    CapsuleColliderEndCaps(capsule.height * CapsuleColliderHeightMultiplier(capsule),
                           capsule.radius * ColliderRadiusMultiplier(capsule),
                           Times(capsule.center, tm.LossyScale()), CapsuleColliderDirection(capsule),
                           tm.Position(), tm.Rotation(), firstCap, secondCap);
}

Vector3 CapsuleColliderDirection(const CapsuleCollider& capsule) {
    switch (capsule.direction) {
    case 1:
        return Vector3::Up();
    case 2:
        return Vector3::Forward();
    default:
        return Vector3::Right();
    }
}

float CapsuleColliderHeightMultiplier(const CapsuleCollider& capsule) {
    return Axis(capsule.GetTransform().LossyScale(), AxisIndex(capsule));
}

float ColliderRadiusMultiplier(const Collider& collider) {
    Vector3 s = collider.GetTransform().LossyScale();
    auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider);
    if (!capsule) return std::max({s.x, s.y, s.z});
    int axis = AxisIndex(*capsule);
    // Starts far below real scales so that a negative one can still win. For scale (2, 3, 4) and
    // direction 1, the radius factor is 4 and the height factor 3.
    float best = -1e30f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) best = std::max(best, Axis(s, i));
    return best;
}

bool IsUnderCollider(const Transform& transform, const Collider& collider, Vector3 point) {
    Vector3 centre = collider.GetTransform().TransformPoint(collider.center);
    Vector3 local = transform.InverseTransformDirection(point - centre);
    // Measured from the collider's centre, not its lowest point; the small margin lets a point
    // level with the centre count as under.
    return local.y <= 0.001f;
}

} // namespace Kavro::KUtil
