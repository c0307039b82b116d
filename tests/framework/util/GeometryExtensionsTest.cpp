/*
 * Checks the vector and matrix helpers against hand-worked numbers and against the engine's own
 * Quaternion. Vector results go through ExpectNear, while matrices are compared element by element
 * after the helper has written into a matrix prepared by Filled, so stale content shows up as a
 * mismatch. Units differ between the two groups: the vector rotations take degrees, whereas
 * GetRotationAngle returns radians and the matrix functions take them.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/Matrix4x4Extensions.h"
#include "framework/util/Vector3Extensions.h"

namespace Kavro {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRadToDeg = 180.0f / kPi;

// The tolerance applies to each component on its own, not to the distance between the two vectors.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives a matrix with known old content, so a test can tell whether a helper overwrites an element
// or leaves it alone.
Matrix4x4 Filled(float value) {
    Matrix4x4 m;
    for (auto& row : m.m)
        for (float& e : row)
            e = value;
    return m;
}

TEST(Vector3Extensions, RotationsAboutOneAxis) {
    ExpectNear(Vector3Extensions::RotateY({0, 0, 1}, 90), {1, 0, 0});
    ExpectNear(Vector3Extensions::RotateX({0, 0, 1}, 90), {0, -1, 0});
    ExpectNear(Vector3Extensions::RotateZ({1, 0, 0}, 90), {0, 1, 0});
    ExpectNear(Vector3Extensions::RotateY({0, 5, 0}, 33), {0, 5, 0}); // the axis itself stays
    ExpectNear(Vector3Extensions::RotateX({1, 2, 3}, 360), {1, 2, 3}, 1e-4f);

    const Vector3 p{1, 2, 3};
    // Three different non-zero angles also settle the order in which the axes are combined, which
    // a turn about one axis cannot show.
    ExpectNear(Vector3Extensions::ToQuaternion({30, 40, 50}) * p, Quaternion::Euler(30, 40, 50) * p);
    ExpectNear(Vector3Extensions::ToQuaternion({0, 40, 0}) * p, Vector3Extensions::RotateY(p, 40));
}

TEST(Vector3Extensions, LengthsAndCrossProduct) {
    EXPECT_FLOAT_EQ(Vector3Extensions::Distance({1, 1, 1}, {4, 5, 1}), 5);
    EXPECT_FLOAT_EQ(Vector3Extensions::GetLens({1, 2, 2}), 3);
    // Pow is the cross product here, not a power: the last case is (2*6 - 3*5, 3*4 - 1*6, 1*5 -
    // 2*4) = (-3, 6, -3).
    EXPECT_EQ(Vector3Extensions::Pow({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_EQ(Vector3Extensions::Pow({1, 2, 3}, {4, 5, 6}), (Vector3{-3, 6, -3}));
}

TEST(Vector3Extensions, RotationAnglesPointTheForwardAxisAlongTheDirection) {
    // The directions must have length 1, because the rotated forward axis is compared with them
    // directly. Straight up and down are the edge cases: x and z are both 0, so the yaw is
    // atan2(0, 0) = 0 and the pitch alone does the work.
    const std::vector<Vector3> directions = {
        {0, 0, 1},
        {1, 0, 0},
        {-1, 0, 0},
        {0, 0, -1},
        {0, 1, 0},
        {0, -1, 0},
        {0.6f, 0, 0.8f},
        {-0.48f, 0.6f, -0.64f},
        Vector3{0.3f, -0.5f, 0.2f}.Normalized(),
        Vector3{-2, 1, 3}.Normalized(),
    };
    for (Vector3 v : directions) {
        SCOPED_TRACE(std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z));
        float rx = 0, ry = 0;
        Vector3Extensions::GetRotationAngle(v, rx, ry);
        EXPECT_FLOAT_EQ(ry, std::atan2(v.x, v.z));
        // Looking up needs a negative pitch, since a positive turn about X takes forward towards
        // -Y, as the RotateX case above shows.
        if (v.y > 0) {
            EXPECT_LE(rx, 0.0f);
        }
        ExpectNear(Quaternion::Euler(rx * kRadToDeg, ry * kRadToDeg, 0) * Vector3::Forward(), v, 1e-4f);
    }
}

TEST(Matrix4x4Extensions, RotationIsTheAxisAngleMatrix) {
    Matrix4x4 m = Filled(7);
    Matrix4x4Extensions::Rotation(m, {0, 0, 2}, kPi / 2); // the axis is normalised
    const float expected[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << "m" << r << c;

    // Any axis: the axis is left where it is, and the trace is 1 + 2 cos(angle).
    const Vector3 axis = Vector3{1, -2, 2} / 3.0f;
    const float angle = 0.7f;
    Matrix4x4Extensions::Rotation(m, axis * 5.0f, angle);
    ExpectNear(m.MultiplyVector(axis), axis);
    EXPECT_NEAR(m.m[0][0] + m.m[1][1] + m.m[2][2], 1 + 2 * std::cos(angle), 1e-5f);
    // The dot product of (1, -2, 2) and (2, 2, 1) is 2 - 4 + 2 = 0, and both vectors have length 1
    // after the division by 3. The dot product of the vector and its rotated copy is therefore the
    // cosine of the angle.
    const Vector3 across{2.0f / 3, 2.0f / 3, 1.0f / 3}; // perpendicular to the axis
    EXPECT_NEAR(Vector3::Dot(m.MultiplyVector(across), across), std::cos(angle), 1e-5f);
}

TEST(Matrix4x4Extensions, TranslationLivesInRowThree) {
    Matrix4x4 m = Filled(7);
    Matrix4x4Extensions::Translation(m, {1, 2, 3});
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[r][c], expected[r][c]) << "m" << r << c;
    EXPECT_EQ(Matrix4x4Extensions::GetLoc(m), (Vector3{1, 2, 3}));
}

TEST(Matrix4x4Extensions, AxisRotations) {
    const float theta = 0.4f, c = std::cos(theta), s = std::sin(theta);

    // X and Z write their four elements only.
    Matrix4x4 x = Filled(9);
    Matrix4x4Extensions::XRotation(x, theta);
    const float xExpected[4][4] = {{9, 9, 9, 9}, {9, c, s, 9}, {9, -s, c, 9}, {9, 9, 9, 9}};
    Matrix4x4 z = Filled(9);
    Matrix4x4Extensions::ZRotation(z, theta);
    // The sines sit transposed to those of Rotation: a quarter turn about Z has -1 at m[0][1]
    // there, but +s here. Mixing the two kinds of matrix without a transpose would turn the wrong
    // way.
    const float zExpected[4][4] = {{c, s, 9, 9}, {-s, c, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    // Y starts from the identity.
    Matrix4x4 y = Filled(9);
    Matrix4x4Extensions::YRotation(y, theta);
    const float yExpected[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};

    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(x.m[r][col], xExpected[r][col]) << "x m" << r << col;
            EXPECT_EQ(y.m[r][col], yExpected[r][col]) << "y m" << r << col;
            EXPECT_EQ(z.m[r][col], zExpected[r][col]) << "z m" << r << col;
        }
}

} // namespace
} // namespace Kavro
