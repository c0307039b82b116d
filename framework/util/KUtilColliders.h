// The toolbox's collider arithmetic: the two end-cap centres of a capsule, its axis, and how the
// node's world scale stretches its height and radius; whether a point lies under a collider.
#pragma once

#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

namespace Kavro {
class CapsuleCollider;
class Collider;
class Transform;
} // namespace Kavro

namespace Kavro::KUtil {

// First cap = position + rotation x (centre + axis x (radius - height / 2)); second cap = first
// cap + rotation x axis x (height - 2 x radius).
void CapsuleColliderEndCaps(float height, float radius, Vector3 centre, Vector3 axisDirection,
                            Vector3 position, Quaternion rotation, Vector3& firstCap, Vector3& secondCap);
// The same for a capsule on a node, its centre, height and radius scaled by the node's world scale.
void CapsuleColliderEndCaps(const CapsuleCollider& capsule, Vector3& firstCap, Vector3& secondCap);
// The capsule's axis: up for 1, forward for 2, right otherwise.
Vector3 CapsuleColliderDirection(const CapsuleCollider& capsule);
// The node's world scale along the capsule's axis.
float CapsuleColliderHeightMultiplier(const CapsuleCollider& capsule);
// The largest world scale of the two other axes (of all three for a collider that is no capsule).
float ColliderRadiusMultiplier(const Collider& collider);
// Whether the point, taken from the collider's world centre into the node's axes, has y <= 0.001.
bool IsUnderCollider(const Transform& transform, const Collider& collider, Vector3 point);

} // namespace Kavro::KUtil
