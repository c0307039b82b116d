// The toolbox's vector and angle arithmetic as a table of cases. Every expected value was worked
// out by hand from the geometry (noted beside the less obvious ones), not by running the code.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilGeometry.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

namespace Kavro {
namespace {

using namespace KUtil;

// The call under test sits in a callable, so it runs inside the loop, where a failure can be
// reported with the case's name, and not while the table is built.
struct FloatCase {
    const char* name;
    std::function<float()> got;
    float expected;
};

// Same layout as FloatCase, kept apart because a vector has to be compared component by component.
struct VectorCase {
    const char* name;
    std::function<Vector3()> got;
    Vector3 expected;
};

TEST(KUtilGeometry, ScalarResults) {
    // Worked through for the one-line rows: RestrictAngle adds or subtracts 360 at most once, so
    // 725 gives 365 and -360 is left alone. ClampAngle(400, 0, 30) restricts 400 to 40 first and
    // then clamps to 30. RestrictAngleBetween(0, 350, -30, 30) brings 350 to -10, which is already
    // within the limits. IncrementValueTowardTarget moves by the product of its middle arguments,
    // 2 * 0.5 = 1, and 9.5 stops at the target 10 where a full step would give 10.5.
    const std::vector<FloatCase> cases = {
        {"DistanceXZ ignores y",
         [] {
             // The offsets are 3 in x and 4 in z, giving 5; counting the 12 in y as well would
             // give 13.
             return DistanceXZ({1, 5, 1}, {4, -7, 5});
         },
         5},
        {"DistanceXZSquare",
         [] {
             return DistanceXZSquare({1, 5, 1}, {4, -7, 5});
         },
         25},
        {"Distance2d",
         [] {
             return Distance2d({1, 1}, {4, 5});
         },
         5},
        // |(1,0,0) x (5,3,4)| = |(0,-4,3)|
        {"DistanceToLine from a ray",
         [] {
             // The length of the cross product is the distance only because the ray's direction
             // has length one. The point's x of 5 lies along the ray and adds nothing.
             return DistanceToLine(Ray{{0, 0, 0}, {1, 0, 0}}, {5, 3, 4});
         },
         5},
        // projections 3 (from the first end) and 7 (from the second): the smaller
        {"DistanceToLine between two points",
         [] {
             // This overload is expected to return a length along the line; the perpendicular
             // distance of this point would be 4.
             return DistanceToLine({0, 0, 0}, {10, 0, 0}, {3, 4, 0});
         },
         3},
        {"VectorToEuler heading straight ahead",
         [] {
             return VectorToEuler({0, 0, 5}).x;
         },
         0},
        {"VectorToEuler heading right",
         [] {
             // The length 3 must not matter: heading is measured clockwise from +z seen from
             // above, so +x is 90.
             return VectorToEuler({3, 0, 0}).x;
         },
         90},
        {"VectorToEuler heading back-left is 360 - 135",
         [] {
             // The unsigned angle to +z is 135; a negative x puts it on the far side of the
             // circle.
             return VectorToEuler({-1, 0, -1}).x;
         },
         225},
        {"VectorToEuler heading straight up is 0",
         [] {
             // With no horizontal part there is no heading to measure, and 0 is the agreed answer.
             return VectorToEuler({0, 2, 0}).x;
         },
         0},
        {"VectorToEuler acos(y) up",
         [] {
             return VectorToEuler({0, 2, 0}).y;
         },
         0},
        {"VectorToEuler acos(y) down",
         [] {
             // The y result is the angle from straight up, not an elevation: up is 0, level is 90,
             // down is 180.
             return VectorToEuler({0, -1, 0}).y;
         },
         180},
        {"VectorToEuler acos(y) at 45 degrees",
         [] {
             // The vector has to be normalised first: y becomes 0.7071, whose acos is 45, while
             // the raw y of 1 would give 0.
             return VectorToEuler({1, 1, 0}).y;
         },
         45},
        {"Angle360 up to up",
         [] {
             return Angle360({2, 2, 0}, {2, 3, 0});
         },
         0},
        {"Angle360 up to left is a quarter turn",
         [] {
             // The angle belongs to the step from the first point to the second and grows
             // counterclockwise from up, so left comes at 90 and right at 270.
             return Angle360({0, 0, 0}, {-1, 0, 0});
         },
         90},
        {"Angle360 up to right is three quarters",
         [] {
             return Angle360({1, 1, 0}, {2, 1, 0});
         },
         270},
        {"Angle of two axes",
         [] {
             return Angle({1, 0, 0}, {0, 1, 0});
         },
         90},
        {"Angle of opposites",
         [] {
             // The second vector has length 3, so a version that forgot to divide by the lengths
             // would take the acos of -3.
             return Angle({1, 0, 0}, {-3, 0, 0});
         },
         180},
        {"Angle from the right axis",
         [] {
             // With one argument the other side is (1, 0, 0): the dot product is 0.5, and
             // acos(0.5) is 60.
             return Angle(Vector3{0.5f, 0.8660254f, 0});
         },
         60},
        {"RestrictAngle below -360", [] { return RestrictAngle(-400); }, -40},
        {"RestrictAngle above 360", [] { return RestrictAngle(400); }, 40},
        {"RestrictAngle at -360 stays", [] { return RestrictAngle(-360); }, -360},
        {"RestrictAngle only once", [] { return RestrictAngle(725); }, 365},
        {"RestrictInnerAngle below -180", [] { return RestrictInnerAngle(-190); }, 170},
        {"RestrictInnerAngle above 180", [] { return RestrictInnerAngle(190); }, -170},
        {"RestrictInnerAngle at 180 stays", [] { return RestrictInnerAngle(180); }, 180},
        {"ClampAngle restricts, then clamps", [] { return ClampAngle(400, 0, 30); }, 30},
        {"ClampAngle inside", [] { return ClampAngle(-370, -20, 20); }, -10},
        {"ClampAngle below", [] { return ClampAngle(10, 20, 30); }, 20},
        // low 140, high 200 (brought to -160, then +360); -170 lies below -160: +360 = 190
        {"RestrictAngleBetween across the seam", [] { return RestrictAngleBetween(170, -170, -30, 30); },
         190},
        {"RestrictAngleBetween clamps to high", [] { return RestrictAngleBetween(0, 50, -30, 30); }, 30},
        {"RestrictAngleBetween wraps down", [] { return RestrictAngleBetween(0, 350, -30, 30); }, -10},
        {"RestrictAngleBetween wraps up", [] { return RestrictAngleBetween(0, -350, -30, 30); }, 10},
        {"IncrementValueTowardTarget up", [] { return IncrementValueTowardTarget(0, 2, 0.5f, 10); }, 1},
        {"IncrementValueTowardTarget down", [] { return IncrementValueTowardTarget(10, 4, 0.5f, 0); }, 8},
        {"IncrementValueTowardTarget negative target",
         [] { return IncrementValueTowardTarget(0, 2, 0.5f, -10); }, -1},
        {"IncrementValueTowardTarget never past it",
         [] { return IncrementValueTowardTarget(9.5f, 2, 0.5f, 10); }, 10},
        {"IncrementValueTowardTarget at the target", [] { return IncrementValueTowardTarget(3, 2, 1, 3); },
         3},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const FloatCase& c : cases)
        EXPECT_NEAR(c.got(), c.expected, 1e-3f) << c.name;
}

TEST(KUtilGeometry, VectorResults) {
    // Sine and cosine of 45 degrees, the square root of one half.
    const float h = 0.70710678f;
    const std::vector<VectorCase> cases = {
        {"MakeDirection normalised",
         [] {
             return MakeDirection({1, 1, 1}, {1, 1, 4});
         },
         {0, 0, 1}},
        {"MakeDirection raw",
         [] {
             return MakeDirection({1, 1, 1}, {1, 1, 4}, false);
         },
         {0, 0, 3}},
        {"MakeDirectionXZ normalised",
         [] {
             // The y difference of 7 has to go before normalising: (3, 0, 4) / 5 is (0.6, 0, 0.8).
             // Dropping it afterwards would leave a vector shorter than one.
             return MakeDirectionXZ({0, 0, 0}, {3, 7, 4});
         },
         {0.6f, 0, 0.8f}},
        {"MakeDirectionXZ raw",
         [] {
             return MakeDirectionXZ({1, 0, 1}, {4, 7, 5}, false);
         },
         {3, 0, 4}},
        {"MakeDirectionXZ of a vertical vector",
         [] {
             // Nothing is left once y is dropped, and the result must be zero instead of a
             // division by a zero length.
             return MakeDirectionXZ(Vector3{0, 2, 0});
         },
         {0, 0, 0}},
        // a quarter turn of yaw takes the forward axis to the right axis
        {"TransformPoint",
         [] {
             // Rotation comes first, then the position: (0, 0, 1) turns to (1, 0, 0), and adding
             // (1, 2, 3) gives (2, 2, 3).
             return TransformPoint({1, 2, 3}, Quaternion::Euler(0, 90, 0), {0, 0, 1});
         },
         {2, 2, 3}},
        {"InverseTransformPoint",
         [] {
             // The reverse order undoes it: subtracting the position leaves (1, 0, 0), which the
             // inverse rotation takes back to (0, 0, 1).
             return InverseTransformPoint({1, 2, 3}, Quaternion::Euler(0, 90, 0), {2, 2, 3});
         },
         {0, 0, 1}},
        {"TransformDirection",
         [] {
             return TransformDirection({0, 0, 1}, Quaternion::Euler(0, 90, 0));
         },
         {1, 0, 0}},
        {"InverseTransformDirection",
         [] {
             return InverseTransformDirection({1, 0, 0}, Quaternion::Euler(0, 90, 0));
         },
         {0, 0, 1}},
        {"AngleToDirection by yaw", [] { return AngleToDirection(90); }, {1, 0, 0}},
        {"AngleToDirection pitch down", [] { return AngleToDirection(0, 90); }, {0, -1, 0}},
        // pitch 45 tips forward to (0, -h, h), then yaw 90 carries z to x
        {"AngleToDirection yaw and pitch", [] { return AngleToDirection(90, 45); }, {h, -h, 0}},
        {"Times",
         [] {
             return Times({1, 2, 3}, {4, 5, -6});
         },
         {4, 10, -18}},
        // length 5 steps to 6 along the same direction
        {"IncrementVectorLength grows",
         [] {
             return IncrementVectorLengthTowardTargetLength({3, 4, 0}, 1, 1, 10);
         },
         {3.6f, 4.8f, 0}},
        {"IncrementVectorLength stops at the target",
         [] {
             // A full step of 10 would overshoot, so the length goes from 5 straight to 2 with the
             // direction kept: 3 * 2/5 = 1.2 and 4 * 2/5 = 1.6. The target may lie below the
             // current length.
             return IncrementVectorLengthTowardTargetLength({3, 4, 0}, 10, 1, 2);
         },
         {1.2f, 1.6f, 0}},
        {"IncrementVectorLength already there",
         [] {
             return IncrementVectorLengthTowardTargetLength({3, 4, 0}, 1, 1, 5);
         },
         {3, 4, 0}},
        // a matrix built by hand: columns right (0,0,-1), up (0,1,0), forward (1,0,0), position (4,5,6)
        {"PositionFromMatrix",
         [] {
             Matrix4x4 m;
             // Indices are row, then column, so the position is the fourth column.
             m.m[0][3] = 4, m.m[1][3] = 5, m.m[2][3] = 6;
             return PositionFromMatrix(m);
         },
         {4, 5, 6}},
    };
    for (const VectorCase& c : cases) {
        Vector3 got = c.got();
        // Components are checked one at a time, so a failure shows which axis is off.
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-4f) << c.name;
    }
}

TEST(KUtilGeometry, RotationsAndTests) {
    // Rotations are compared by the angle between them, because q and -q are the same rotation
    // with different components. Both turns are about the y axis, 90 + 45 = 135, so this check
    // does not depend on the order of the factors.
    EXPECT_NEAR(
        Quaternion::Angle(TransformQuaternion(Quaternion::Euler(0, 90, 0), Quaternion::Euler(0, 45, 0)),
                          Quaternion::Euler(0, 135, 0)),
        0, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(
                    InverseTransformQuaternion(Quaternion::Euler(0, 90, 0), Quaternion::Euler(0, 135, 0)),
                    Quaternion::Euler(0, 45, 0)),
                0, 0.05f);
    Matrix4x4 m;
    // Read down the columns: right is (0, 0, -1) and forward is (1, 0, 0), which is what a yaw of
    // 90 does to the axes.
    const float rows[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}; // columns right, up, forward
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    EXPECT_NEAR(Quaternion::Angle(QuaternionFromMatrix(m), Quaternion::Euler(0, 90, 0)), 0, 0.05f);

    EXPECT_TRUE(IsUniform({2, 2, 2}));
    // The tolerance lies between the two differences tried: one millionth still counts as uniform,
    // one thousandth does not.
    EXPECT_TRUE(IsUniform({1, 1.000001f, 1}));
    EXPECT_FALSE(IsUniform({2, 2, 2.001f}));

    Engine engine;
    Transform& view = engine.CreateNode("View")->GetTransform();
    EXPECT_TRUE(InFront(view, {0, 0, 5}));
    // Height plays no part for an unturned view: a z of -1 is behind it, whatever the y.
    EXPECT_FALSE(InFront(view, {0, 3, -1}));
    view.SetRotation(Quaternion::Euler(0, 90, 0));
    // After the yaw, forward is +x, so the point that was in front before now lies exactly to the
    // side.
    EXPECT_TRUE(InFront(view, {2, 0, 0}));
    EXPECT_FALSE(InFront(view, {0, 0, 5})) << "level with the view is not in front";
}

TEST(KUtilGeometry, MovingSpheres) {
    // `hits` is the expected return value and `t` the expected time of first contact, with -1
    // standing for no contact.
    struct Case {
        const char* name;
        Vector3 v1, p1;
        float r1;
        Vector3 v2, p2;
        float r2;
        bool hits;
        float t;
    };
    // The first row overlaps from the start, centres 1 apart against radii adding up to 2, so
    // contact is at time 0. In the last row the centres never come closer than 5, more than the
    // radii's sum of 1.
    const std::vector<Case> cases = {
        {"already touching", {}, {0, 0, 0}, 1, {}, {1, 0, 0}, 1, true, 0},
        // a gap of 9 between the surfaces closes at 2 units a second
        {"head on", {1, 0, 0}, {0, 0, 0}, 0.5f, {-1, 0, 0}, {10, 0, 0}, 0.5f, true, 4.5f},
        {"moving apart", {-1, 0, 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, {10, 0, 0}, 0.5f, false, -1},
        {"standing still", {}, {0, 0, 0}, 0.5f, {}, {10, 0, 0}, 0.5f, false, -1},
        {"passing 5 apart", {1, 0, 0}, {0, 0, 0}, 0.5f, {}, {10, 5, 0}, 0.5f, false, -1},
    };
    for (const Case& c : cases) {
        // Starting at -1 lets a miss either leave t alone or set it to -1; a hit has to write it.
        float t = -1;
        EXPECT_EQ(SphereCollisionDetect(c.v1, c.p1, c.r1, c.v2, c.p2, c.r2, t), c.hits) << c.name;
        EXPECT_NEAR(t, c.t, 1e-4f) << c.name;
    }
}

} // namespace
} // namespace Kavro
