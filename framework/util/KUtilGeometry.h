// The toolbox's vector and angle arithmetic: moving spheres, distances over the ground plane,
// directions, distances to lines, placements from a position and a rotation, angles in
// degrees brought into range and stepped towards a target.
#pragma once

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Ray.h"
#include "platform/math/Vector.h"

namespace Kavro {
class Transform;
}

namespace Kavro::KUtil {

// Two moving spheres (velocity, position, radius each): true when they touch now (t = 0) or
// will while closing, with t the time of first contact; t is left alone otherwise.
bool SphereCollisionDetect(Vector3 v1, Vector3 p1, float r1, Vector3 v2, Vector3 p2, float r2, float& t);

float DistanceXZ(Vector3 a, Vector3 b);
float DistanceXZSquare(Vector3 a, Vector3 b);
float Distance2d(Vector2 a, Vector2 b);

// p2 - p1, of length 1 when `normalize`.
Vector3 MakeDirection(Vector3 p1, Vector3 p2, bool normalize = true);
// The same with y = 0.
Vector3 MakeDirectionXZ(Vector3 p1, Vector3 p2, bool normalize = true);
Vector3 MakeDirectionXZ(Vector3 p, bool normalize = true);

// |ray direction x (point - ray origin)|: the distance for a unit direction.
float DistanceToLine(const Ray& ray, Vector3 point);
// The smaller of the point's projections from either end towards the other end.
float DistanceToLine(Vector3 p1, Vector3 p2, Vector3 point);
// Whether the point lies ahead of the view's forward axis.
bool InFront(const Transform& view, Vector3 pos);

Vector3 TransformPoint(Vector3 worldPosition, Quaternion rotation, Vector3 localPosition);
Vector3 InverseTransformPoint(Vector3 worldPosition, Quaternion rotation, Vector3 position);
Vector3 TransformDirection(Vector3 direction, Quaternion rotation);
Vector3 InverseTransformDirection(Vector3 direction, Quaternion rotation);
Quaternion TransformQuaternion(Quaternion worldRotation, Quaternion rotation);
Quaternion InverseTransformQuaternion(Quaternion worldRotation, Quaternion rotation);
// The rotation looking along the matrix's column 2 with column 1 up; its column 3.
Quaternion QuaternionFromMatrix(const Matrix4x4& matrix);
Vector3 PositionFromMatrix(const Matrix4x4& matrix);
bool IsUniform(Vector3 scale);

// The forward axis turned by the Euler angles (pitch, yaw, 0) or (0, yaw, 0).
Vector3 AngleToDirection(float yaw, float pitch);
Vector3 AngleToDirection(float yaw);
// Of the normalised vector: its heading from the forward axis over the ground, 0..360
// clockwise seen from above (0 when it points straight up or down), and acos(y).
Vector2 VectorToEuler(Vector3 position);
// The z Euler angle of the rotation that turns the up axis into to - from.
float Angle360(Vector3 from, Vector3 to);
float Angle(Vector3 from, Vector3 to);
// Between the right axis and the vector.
float Angle(Vector3 unitDit);
// The shortest rotation turning `from` into `to`.
Quaternion FromToRotation(Vector3 from, Vector3 to);

// Once +360 below -360, once -360 above 360.
float RestrictAngle(float angle);
// Once +360 below -180, once -360 above 180.
float RestrictInnerAngle(float angle);
float ClampAngle(float angle, float min, float max);
// `angle` kept within firstAmount..secondAmount degrees of currentAngle, across the 180 seam.
float RestrictAngleBetween(float currentAngle, float angle, float firstAmount, float secondAmount);

// Component-wise product.
Vector3 Times(Vector3 self, Vector3 other);
// The value moved towards the target by speed x deltaTime, never past it.
float IncrementValueTowardTarget(float currentValue, float speed, float deltaTime, float targetValue);
// The vector rescaled so its length steps towards targetLength by the rule above.
Vector3 IncrementVectorLengthTowardTargetLength(Vector3 currentVector, float speed, float deltaTime,
                                                float targetLength);

} // namespace Kavro::KUtil
