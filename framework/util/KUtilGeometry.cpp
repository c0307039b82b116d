/*
 * Computes sphere contact times, distances, directions, rotations and angle limits from values
 * passed in, keeping no state. Angles are in degrees. The direction and point helpers come in
 * pairs that undo each other for the same position and rotation. The angle limiters build on the
 * two single-turn wrap functions, and the vector stepping builds on the scalar one, so a change to
 * either base reaches its callers.
 */
#include "framework/util/KUtilGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace Kavro::KUtil {

namespace {
constexpr float kRadToDeg = 57.29578f;
}

bool SphereCollisionDetect(Vector3 v1, Vector3 p1, float r1, Vector3 v2, Vector3 p2, float r2, float& t) {
    // Works relative to the second sphere, treated as a still sphere of radius r1 + r2 met by a
    // moving point: solve |p + v * t| = r.
    Vector3 p = p1 - p2;
    Vector3 v = v1 - v2;
    float r = r1 + r2;
    float a = p.SqrLength() - r * r;
    if (a < 0) {
        t = 0;
        return true;
    }
    float vv = v.SqrLength();
    // Almost no relative motion: the gap will not close, and the division by vv below would be
    // unstable.
    if (vv < 0.00001f) return false;
    float vp = Vector3::Dot(v, p);
    // Not negative means the distance is growing or at its minimum, so no later contact is
    // possible.
    if (vp >= 0) return false;
    float d = vp * vp - vv * a;
    if (d < 0) return false;
    // The smaller root is the first contact. With p = (10,0,0), v = (-2,0,0) and r = 2: a = 96, vv
    // = 4, vp = -20, d = 16, so t = (20 - 4) / 4 = 4.
    t = (-vp - std::sqrt(d)) / vv;
    return true;
}

float DistanceXZ(Vector3 a, Vector3 b) {
    return std::sqrt(DistanceXZSquare(a, b));
}

float DistanceXZSquare(Vector3 a, Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float Distance2d(Vector2 a, Vector2 b) {
    return (a - b).Length();
}

Vector3 MakeDirection(Vector3 p1, Vector3 p2, bool normalize) {
    Vector3 d = p2 - p1;
    return normalize ? d.Normalized() : d;
}

Vector3 MakeDirectionXZ(Vector3 p1, Vector3 p2, bool normalize) {
    return MakeDirectionXZ(p2 - p1, normalize);
}

Vector3 MakeDirectionXZ(Vector3 p, bool normalize) {
    // Flattened before normalising, so the result has length 1 over the ground.
    p.y = 0;
    return normalize ? p.Normalized() : p;
}

float DistanceToLine(const Ray& ray, Vector3 point) {
    return Vector3::Cross(ray.direction, point - ray.origin).Length();
}

float DistanceToLine(Vector3 p1, Vector3 p2, Vector3 point) {
    // Measures along the line, not away from it. From (0,0,0) to (10,0,0), the point (3,5,0)
    // projects to 3 and 7, giving 3. The result is negative once the point lies beyond either end.
    float fromFirst = Vector3::Dot(point - p1, (p2 - p1).Normalized());
    float fromSecond = Vector3::Dot(point - p2, (p1 - p2).Normalized());
    return std::min(fromFirst, fromSecond);
}

bool InFront(const Transform& view, Vector3 pos) {
    return Vector3::Dot(pos - view.Position(), view.Forward()) > 0;
}

Vector3 TransformPoint(Vector3 worldPosition, Quaternion rotation, Vector3 localPosition) {
    return worldPosition + rotation * localPosition;
}

Vector3 InverseTransformPoint(Vector3 worldPosition, Quaternion rotation, Vector3 position) {
    // Reverses TransformPoint: the offset is removed first, then the rotation.
    return Quaternion::Inverse(rotation) * (position - worldPosition);
}

Vector3 TransformDirection(Vector3 direction, Quaternion rotation) {
    return rotation * direction;
}

Vector3 InverseTransformDirection(Vector3 direction, Quaternion rotation) {
    return Quaternion::Inverse(rotation) * direction;
}

Quaternion TransformQuaternion(Quaternion worldRotation, Quaternion rotation) {
    return worldRotation * rotation;
}

Quaternion InverseTransformQuaternion(Quaternion worldRotation, Quaternion rotation) {
    return Quaternion::Inverse(worldRotation) * rotation;
}

Quaternion QuaternionFromMatrix(const Matrix4x4& m) {
    Vector3 forward{m.m[0][2], m.m[1][2], m.m[2][2]};
    Vector3 up{m.m[0][1], m.m[1][1], m.m[2][1]};
    return Quaternion::LookRotation(forward, up);
}

Vector3 PositionFromMatrix(const Matrix4x4& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

bool IsUniform(Vector3 scale) {
    return std::fabs(scale.x - scale.y) < 0.00001f && std::fabs(scale.y - scale.z) < 0.00001f;
}

Vector3 AngleToDirection(float yaw, float pitch) {
    return Quaternion::Euler(pitch, yaw, 0) * Vector3::Forward();
}

Vector3 AngleToDirection(float yaw) {
    return Quaternion::Euler(0, yaw, 0) * Vector3::Forward();
}

Vector2 VectorToEuler(Vector3 position) {
    Vector3 n = position.Normalized();
    Vector2 ground{n.x, n.z};
    float heading = 0;
    if (ground.Length() > 1e-5f) {
        // Vector3::Angle is unsigned, so the left half is mirrored: (-1,0,0) measures 90 and
        // becomes 270.
        heading = Vector3::Angle({ground.x, ground.y, 0}, {0, 1, 0});
        if (n.x < 0) heading = 360 - heading;
    }
    // Rounding can push n.y slightly past 1, where acos gives not-a-number; hence the clamp.
    return {heading, std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRadToDeg};
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    if (a.SqrLength() == 0 || b.SqrLength() == 0) return Quaternion::Identity();
    float c = std::clamp(Vector3::Dot(a, b), -1.0f, 1.0f);
    if (c < -0.999999f) {
        // Opposite: half a turn about any axis at right angles to `from`.
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        // The right axis is parallel to `from`, so their cross product vanishes and the up axis
        // takes over.
        if (axis.SqrLength() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return Quaternion::AngleAxis(180, axis.Normalized());
    }
    Vector3 axis = Vector3::Cross(a, b);
    // The cross product has length sin(x) and w is 1 + cos(x); dividing out their common factor
    // 2cos(x/2) leaves the half-angle quaternion. At 90 degrees both are 1 and normalise to
    // 0.7071. For opposite vectors all four parts approach zero, which is why that case is handled
    // above.
    Quaternion q{axis.x, axis.y, axis.z, 1 + c};
    return q.Normalized();
}

float Angle360(Vector3 from, Vector3 to) {
    return FromToRotation(Vector3::Up(), to - from).EulerAngles().z;
}

float Angle(Vector3 from, Vector3 to) {
    return Vector3::Angle(from, to);
}

float Angle(Vector3 unitDit) {
    return Vector3::Angle(Vector3::Right(), unitDit);
}

float RestrictAngle(float angle) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return angle;
}

float RestrictInnerAngle(float angle) {
    if (angle < -180) angle += 360;
    if (angle > 180) angle -= 360;
    return angle;
}

float ClampAngle(float angle, float min, float max) {
    return std::clamp(RestrictAngle(angle), min, max);
}

float RestrictAngleBetween(float currentAngle, float angle, float firstAmount, float secondAmount) {
    float low = RestrictInnerAngle(currentAngle + firstAmount);
    float high = RestrictInnerAngle(currentAngle + secondAmount);
    // Unwraps a range that crosses the seam. For 170 with -30 and +30, low is 140 and high wraps
    // to -160, then becomes 200. An angle of -170 is below 200 - 360, so it turns into 190 and is
    // accepted. The result can therefore exceed 180.
    if (high < low) high += 360;
    if (angle < high - 360)
        angle += 360;
    else if (angle > low + 360)
        angle -= 360;
    // Written out rather than std::clamp, which needs low <= high.
    return angle < low ? low : (angle > high ? high : angle);
}

Vector3 Times(Vector3 self, Vector3 other) {
    return {self.x * other.x, self.y * other.y, self.z * other.z};
}

float IncrementValueTowardTarget(float currentValue, float speed, float deltaTime, float targetValue) {
    if (currentValue == targetValue) return targetValue;
    float step = speed * deltaTime;
    float gap = targetValue - currentValue;
    // Landing exactly on the target prevents overshoot: from 5 to 6 with a step of 2 gives 6.
    if (step >= std::fabs(gap)) return targetValue;
    return currentValue + (gap > 0 ? step : -step);
}

Vector3 IncrementVectorLengthTowardTargetLength(Vector3 currentVector, float speed, float deltaTime,
                                                float targetLength) {
    float length = currentVector.Length();
    if (length == targetLength) return currentVector;
    float next = IncrementValueTowardTarget(length, speed, deltaTime, targetLength);
    return currentVector.Normalized() * next;
}

} // namespace Kavro::KUtil
