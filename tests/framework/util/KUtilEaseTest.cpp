/*
 * Checks the easing curves, the interpolation functions and the two small helpers LerpHelper and
 * TimerHelper. References holds each curve's equation in double precision, and the curves are
 * compared with it at scale 1 and offset 0. Further tests then cover what the plain equations do
 * not say: clamping, unknown types, pinned ends and the effect of a custom scale and offset. The
 * same table supplies the names for the enum registration test. LerpHelper and TimerHelper keep
 * state between calls, so the order of the calls in their tests matters.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/util/KUtilEase.h"
#include "framework/util/LerpHelper.h"
#include "framework/util/TimerHelper.h"
#include "platform/core/TypeRegistry.h"

namespace Kavro {
namespace {

using E = eEaseCurveType;
constexpr double pi = std::numbers::pi;

// The defaults, scale 1 and offset 0, give the plain curve from 0 to 1.
float Ease(E type, float t, float x = 1.0f, float y = 0.0f) {
    return KUtil::GetEaseCurveValue(type, t, x, y);
}

// The common published forms of the easing equations, written out independently, in double.
double RefOutBounce(double x) {
    // The curve is four parabolas of the same steepness. Since 2.75 squared is 7.5625, the first
    // one reaches exactly 1 at x = 1 / 2.75.
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    // The second parabola is centred on 1.5 / 2.75 and is lowest there at 0.75. At its edges, 0.5
    // / 2.75 away, it adds 0.25 and meets its neighbours at 1. The next two work alike: 0.0625 +
    // 0.9375 and 0.015625 + 0.984375.
    if (x < 2 / d1) {
        x -= 1.5 / d1;
        return n1 * x * x + 0.75;
    }
    if (x < 2.5 / d1) {
        x -= 2.25 / d1;
        return n1 * x * x + 0.9375;
    }
    x -= 2.625 / d1;
    return n1 * x * x + 0.984375;
}

// The name serves as a failure label and also has to equal the registered enum member name, which
// CurveTypeIsRegisteredWithItsMembers looks up.
struct Reference {
    E type;
    const char* name;
    std::function<double(double)> f;
};

std::vector<Reference> References() {
    // c1 sets how far the back curves overshoot, and c2 is the larger amount for the in-out form.
    // c4 and c5 set the period of the elastic waves: with 10 x in the sine, c4 gives one wave per
    // 0.3 of progress. The lambdas that use them capture by value, because the functions outlive
    // these locals.
    const double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5;
    return {
        {E::EaseInSine, "EaseInSine", [](double x) { return 1 - std::cos(x * pi / 2); }},
        {E::EaseOutSine, "EaseOutSine", [](double x) { return std::sin(x * pi / 2); }},
        {E::EaseInOutSine, "EaseInOutSine", [](double x) { return -(std::cos(pi * x) - 1) / 2; }},
        {E::EaseInQuad, "EaseInQuad", [](double x) { return x * x; }},
        {E::EaseOutQuad, "EaseOutQuad", [](double x) { return 1 - (1 - x) * (1 - x); }},
        {E::EaseInOutQuad, "EaseInOutQuad",
         [](double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }},
        {E::EaseInCubic, "EaseInCubic", [](double x) { return x * x * x; }},
        {E::EaseOutCubic, "EaseOutCubic", [](double x) { return 1 - std::pow(1 - x, 3); }},
        {E::EaseInOutCubic, "EaseInOutCubic",
         [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
        {E::EaseInQuart, "EaseInQuart", [](double x) { return x * x * x * x; }},
        {E::EaseOutQuart, "EaseOutQuart", [](double x) { return 1 - std::pow(1 - x, 4); }},
        {E::EaseInOutQuart, "EaseInOutQuart",
         [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
        {E::EaseInQuint, "EaseInQuint", [](double x) { return std::pow(x, 5); }},
        {E::EaseOutQuint, "EaseOutQuint", [](double x) { return 1 - std::pow(1 - x, 5); }},
        {E::EaseInOutQuint, "EaseInOutQuint",
         [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
        {E::EaseInExpo, "EaseInExpo", [](double x) { return x == 0 ? 0 : std::pow(2, 10 * x - 10); }},
        {E::EaseOutExpo, "EaseOutExpo", [](double x) { return x == 1 ? 1 : 1 - std::pow(2, -10 * x); }},
        {E::EaseInOutExpo, "EaseInOutExpo",
         [](double x) {
             // The ends need their own answer: the formula gives 2^-10 / 2, about 0.0005, at 0
             // instead of 0.
             if (x == 0 || x == 1) return x;
             return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2;
         }},
        {E::EaseInCirc, "EaseInCirc", [](double x) { return 1 - std::sqrt(1 - x * x); }},
        {E::EaseOutCirc, "EaseOutCirc", [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
        {E::EaseInOutCirc, "EaseInOutCirc",
         [](double x) {
             // Each half runs over half the time and half the height, and both give 0.5 at the
             // middle, so the halves join without a jump.
             return x < 0.5 ? (1 - std::sqrt(1 - std::pow(2 * x, 2))) / 2
                            : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
         }},
        {E::EaseInBack, "EaseInBack", [=](double x) { return c3 * x * x * x - c1 * x * x; }},
        {E::EaseOutBack, "EaseOutBack",
         [=](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
        {E::EaseInOutBack, "EaseInOutBack",
         [=](double x) {
             return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                            : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
         }},
        {E::EaseInElastic, "EaseInElastic",
         [=](double x) {
             // At 0 the formula leaves about -0.0005 rather than 0, so the ends are returned
             // directly.
             if (x == 0 || x == 1) return x;
             return -std::pow(2, 10 * x - 10) * std::sin((x * 10 - 10.75) * c4);
         }},
        {E::EaseOutElastic, "EaseOutElastic",
         [=](double x) {
             // Here it is the far end that is off: at 1 the wave still adds about 0.0005.
             if (x == 0 || x == 1) return x;
             return std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
         }},
        {E::EaseInOutElastic, "EaseInOutElastic",
         [=](double x) {
             if (x == 0 || x == 1) return x;
             // At 0.5 the sine argument is -1.125 * c5, a quarter turn back, so the sine is -1 and
             // both branches give 0.5.
             return x < 0.5 ? -(std::pow(2, 20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                            : (std::pow(2, -20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
         }},
        {E::EaseInBounce, "EaseInBounce", [](double x) { return 1 - RefOutBounce(1 - x); }},
        {E::EaseOutBounce, "EaseOutBounce", [](double x) { return RefOutBounce(x); }},
        {E::EaseInOutBounce, "EaseInOutBounce",
         [](double x) {
             return x < 0.5 ? (1 - RefOutBounce(1 - 2 * x)) / 2 : (1 + RefOutBounce(2 * x - 1)) / 2;
         }},
    };
}

TEST(KUtilEase, EveryCurveMatchesItsPublishedEquation) {
    // The points fall in all four pieces of the bounce, whose borders lie near 0.364, 0.727 and
    // 0.909, and include 0.5, where the in-out curves change formula.
    const std::vector<float> points = {0.0f,  0.05f, 0.2f, 0.3f, 0.37f, 0.45f, 0.5f,
                                       0.55f, 0.63f, 0.7f, 0.8f, 0.95f, 1.0f};
    const auto references = References();
    // Max follows the last curve, so this fails when a curve is added to the enum without a
    // reference equation.
    ASSERT_EQ(references.size(), static_cast<std::size_t>(E::Max));
    for (const Reference& ref : references) {
        for (float t : points) {
            SCOPED_TRACE(std::string(ref.name) + " at " + std::to_string(t));
            EXPECT_NEAR(Ease(ref.type, t), ref.f(t), 1e-5);
        }
        // With (1, 0) each curve runs from 0 to 1.
        EXPECT_NEAR(Ease(ref.type, 0.0f), 0.0f, 1e-6) << ref.name;
        EXPECT_NEAR(Ease(ref.type, 1.0f), 1.0f, 1e-6) << ref.name;
        // The inverse value is one minus the curve, a run from 1 down to 0. It does not find the
        // progress that belongs to a value.
        EXPECT_FLOAT_EQ(KUtil::GetEaseCurveInverseValue(ref.type, 0.3f, 1, 0), 1.0f - Ease(ref.type, 0.3f))
            << ref.name;
    }
}

TEST(KUtilEase, ProgressOutsideZeroToOneIsClamped) {
    struct Shape {
        float x, y;
    };
    // The second shape shows that the progress is clamped before scale and offset are applied. The
    // comparison is exact, as both sides should evaluate the same clamped progress.
    for (const Shape shape : {Shape{1, 0}, Shape{0.8f, 0.3f}})
        for (int c = 0; c < static_cast<int>(E::Max); ++c) {
            const auto type = static_cast<E>(c);
            SCOPED_TRACE("curve " + std::to_string(c));
            EXPECT_EQ(Ease(type, -0.5f, shape.x, shape.y), Ease(type, 0.0f, shape.x, shape.y));
            EXPECT_EQ(Ease(type, -1e9f, shape.x, shape.y), Ease(type, 0.0f, shape.x, shape.y));
            EXPECT_EQ(Ease(type, 1.7f, shape.x, shape.y), Ease(type, 1.0f, shape.x, shape.y));
        }
    // Without the clamp this would be the square root of 1 - 1.5 * 1.5 = -1.25, which is not a
    // number.
    EXPECT_EQ(Ease(E::EaseOutCirc, 2.5f), 1.0f);
    EXPECT_EQ(KUtil::GetEaseCurveInverseValue(E::EaseOutCirc, 2.5f, 1, 0), 0.0f);
}

TEST(KUtilEase, OutCircleDeceleratesToItsEnd) {
    EXPECT_FLOAT_EQ(Ease(E::EaseOutCirc, 0.5f), std::sqrt(0.75f));
    EXPECT_NEAR(Ease(E::EaseOutCirc, 0.5f), 0.866, 1e-3);
    EXPECT_EQ(Ease(E::EaseOutCirc, 0.0f), 0.0f);
    EXPECT_EQ(Ease(E::EaseOutCirc, 1.0f), 1.0f);
}

TEST(KUtilEase, UnknownCurveTypesEvaluateAsInSine) {
    // Max itself is not a curve and counts as unknown, as do a negative value and values above it.
    for (E type : {E::Max, static_cast<E>(-1), static_cast<E>(31), static_cast<E>(1000)})
        for (float t : {0.0f, 0.25f, 0.6f, 1.0f}) {
            EXPECT_EQ(Ease(type, t), Ease(E::EaseInSine, t)) << static_cast<int>(type) << " at " << t;
            EXPECT_EQ(Ease(type, t, 0.5f, 2.0f), Ease(E::EaseInSine, t, 0.5f, 2.0f));
        }
}

TEST(KUtilEase, ExpoAndElasticEndsArePinnedWithoutTheOffset) {
    struct Case {
        E type;
        float t;
        float expected;
    };
    // With an offset of 5 an unpinned curve would end at 5 or 6. The last two rows are outside the
    // range, so they also show that clamping comes before the check for an end.
    const std::vector<Case> cases = {
        {E::EaseInExpo, 0, 0},       {E::EaseOutExpo, 1, 1},    {E::EaseInOutExpo, 0, 0},
        {E::EaseInOutExpo, 1, 1},    {E::EaseInElastic, 0, 0},  {E::EaseInElastic, 1, 1},
        {E::EaseOutElastic, 0, 0},   {E::EaseOutElastic, 1, 1}, {E::EaseInOutElastic, 0, 0},
        {E::EaseInOutElastic, 1, 1}, {E::EaseInExpo, -3, 0},    {E::EaseOutElastic, 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ease(c.type, c.t, 1.0f, 5.0f), c.expected) << static_cast<int>(c.type) << " at " << c.t;
    // Between the ends the offset applies.
    EXPECT_FLOAT_EQ(Ease(E::EaseInExpo, 0.5f, 1.0f, 5.0f), 5.03125f);
    // 2 to the power -5 is 0.03125, so the curve is at 1 - 0.03125 and the offset adds 5.
    EXPECT_FLOAT_EQ(Ease(E::EaseOutExpo, 0.5f, 1.0f, 5.0f), 6.0f - 0.03125f);
    // A curve without pinned ends carries the offset to its ends.
    EXPECT_FLOAT_EQ(Ease(E::EaseOutQuad, 1.0f, 1.0f, 5.0f), 6.0f);
}

TEST(KUtilEase, CustomScaleAndOffsetShapeTheCurves) {
    const double n1 = 7.5625, d1 = 2.75, c4 = 2 * pi / 3;
    struct Case {
        E type;
        float t, x, y;
        double expected;
    };
    // EaseInOutQuad appears twice because the scale acts differently in its halves. Before the
    // middle it multiplies the result, 2 * 0.5 * 0.0625 = 0.0625 plus the offset; after it, it
    // multiplies the progress, 0.75 * 0.5 = 0.375, giving 1 - 1.25 * 1.25 / 2 = 0.21875. For the
    // out-bounce the piece is chosen from the unscaled 0.8, which falls in the third parabola, not
    // from 1.6.
    const std::vector<Case> cases = {
        // X scales the result of the in-power curves...
        {E::EaseInQuad, 0.5f, 2, 1, 2 * 0.25 + 1},
        {E::EaseInCubic, 0.5f, 3, 0, 3 * 0.125},
        {E::EaseInOutQuad, 0.25f, 0.5f, 0.1f, 2 * 0.5 * 0.0625 + 0.1},
        {E::EaseInBack, 1.0f, 2, 0, 2.0},
        // ...and the progress elsewhere.
        {E::EaseOutQuad, 0.25f, 2, 0.5f, 0.5 + 1 - 0.25},
        {E::EaseInOutQuad, 0.75f, 0.5f, 0, 1 - std::pow(2 - 0.75, 2) / 2},
        {E::EaseInSine, 0.5f, 2, 0, 1 - std::cos(pi / 2)},
        {E::EaseOutElastic, 0.5f, 1, 1, std::pow(2, -5) * std::sin(4.25 * c4) + 2},
        // The bounce step takes X as a scale of its parabola and Y as an offset, branching on t.
        {E::EaseOutBounce, 0.2f, 2, 0.5f, n1 * 2 * 0.04 + 0.5},
        {E::EaseOutBounce, 0.8f, 2, 0.5f, n1 * 2 * std::pow(0.8 - 2.25 / d1, 2) + 0.5 + 0.9375},
        // The in-bounce uses the plain step on 1 - u.
        {E::EaseInBounce, 0.25f, 2, 0.5f, 0.5 + 1 - (n1 * std::pow(0.5 - 1.5 / d1, 2) + 0.75)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ease(c.type, c.t, c.x, c.y), c.expected, 1e-5)
            << static_cast<int>(c.type) << " at " << c.t << " with (" << c.x << ", " << c.y << ")";
}

TEST(KUtilEase, BackCurvesOvershootAndSettleExactlyOnOne) {
    float minimum = 1.0f, minimumAt = 0.0f, maximum = 0.0f;
    // A fine scan finds the dip and the peak without relying on the formula for where they are.
    for (int i = 0; i <= 1000; ++i) {
        const float t = i / 1000.0f;
        if (float v = Ease(E::EaseInBack, t); v < minimum) {
            minimum = v;
            minimumAt = t;
        }
        maximum = std::max(maximum, Ease(E::EaseOutBack, t));
    }
    EXPECT_NEAR(minimum, -0.1f, 5e-4f);
    // The slope of c3 x^3 - c1 x^2 is zero at 2 c1 / (3 c3) = 3.40316 / 8.10474, about 0.42, where
    // the value is about -0.1.
    EXPECT_NEAR(minimumAt, 0.42f, 0.02f);
    EXPECT_LT(Ease(E::EaseInBack, 0.1f), 0.0f);
    EXPECT_EQ(Ease(E::EaseInBack, 1.0f), 1.0f);

    EXPECT_GT(maximum, 1.05f);
    EXPECT_EQ(Ease(E::EaseOutBack, 1.0f), 1.0f);
}

TEST(KUtilEase, OutBounceLandsOnItsSteps) {
    // These are the centres of the second and third parabolas. The squared term is zero there,
    // which leaves just the height of the step.
    EXPECT_EQ(Ease(E::EaseOutBounce, 1.5f / 2.75f), 0.75f);
    EXPECT_EQ(Ease(E::EaseOutBounce, 2.25f / 2.75f), 0.9375f);
    EXPECT_FLOAT_EQ(Ease(E::EaseOutBounce, 1.0f), 1.0f);
}

TEST(KUtilEase, PowerCurvesUseTheirOwnPowers) {
    // Halving makes the power visible: 0.5 to the 3rd, 4th and 5th is 0.125, 0.0625 and 0.03125,
    // so a wrong exponent is off by at least a factor of two.
    EXPECT_FLOAT_EQ(Ease(E::EaseInCubic, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(Ease(E::EaseInQuart, 0.5f), 0.0625f);
    EXPECT_FLOAT_EQ(Ease(E::EaseOutQuart, 0.5f), 0.9375f);
    EXPECT_FLOAT_EQ(Ease(E::EaseInOutQuart, 0.25f), 8 * 0.00390625f);
    EXPECT_FLOAT_EQ(Ease(E::EaseInOutQuart, 0.75f), 1 - 0.0625f / 2);
    EXPECT_FLOAT_EQ(Ease(E::EaseInQuint, 0.5f), 0.03125f);
}

TEST(KUtilEase, ConstantsAreConsistent) {
    EXPECT_EQ(KUtil::PI, static_cast<float>(pi));
    EXPECT_EQ(KUtil::HALF_PI, KUtil::PI / 2);
    EXPECT_EQ(KUtil::TWO_PI, KUtil::PI * 2);
    EXPECT_EQ(KUtil::QUARTER_PI, KUtil::PI / 4);
    // Despite its name this is pi divided by 6.
    EXPECT_FLOAT_EQ(KUtil::OVER_SIX_PI, KUtil::PI / 6);
}

TEST(KUtilEase, CurveTypeIsRegisteredWithItsMembers) {
    const TypeInfo* info = TypeRegistry::FindByFullName("Kavro.eEaseCurveType");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsEnum());
    // Lookup by name and lookup by type must lead to the same TypeInfo object, not to two equal
    // ones.
    EXPECT_EQ(info, TypeRegistry::Find<eEaseCurveType>());
    for (const Reference& ref : References()) {
        const EnumMember* member = info->FindEnumMember(ref.name);
        ASSERT_NE(member, nullptr) << ref.name;
        EXPECT_EQ(member->value, static_cast<std::int64_t>(ref.type)) << ref.name;
    }
    // Max is registered as a member too, so code that lists the members gets one entry that is not
    // a curve.
    ASSERT_NE(info->FindEnumMember(30), nullptr);
    EXPECT_EQ(info->FindEnumMember(30)->name, "Max");
}

TEST(KUtilInterpolation, LinearAndSineBlends) {
    // Lerp and InverseLerp do not clamp: a factor of 1.5 runs past the end, and a value outside
    // the range gives a factor below 0 or above 1.
    EXPECT_EQ(KUtil::Lerp(0, 10, 1.5f), 15.0f);
    EXPECT_EQ(KUtil::Lerp(2, 4, -0.5f), 1.0f);
    EXPECT_EQ(KUtil::Lerp(2, 4, 0.25f), 2.5f);
    // A range of zero width would divide by zero; the result is 0 for any value, even for one
    // equal to both ends.
    for (float x : {-100.0f, 3.0f, 7.5f})
        EXPECT_EQ(KUtil::InverseLerp(3, 3, x), 0.0f) << x;
    EXPECT_EQ(KUtil::InverseLerp(2, 4, 5), 1.5f);
    EXPECT_EQ(KUtil::InverseLerp(2, 4, 1), -0.5f);

    struct Case {
        const char* name;
        float (*f)(float);
        float t;
        double expected;
    };
    // SmoothLerp2 follows half a cosine wave, so 0.25 gives 0.5 - 0.5 * cos(45 degrees), about
    // 0.146. SmoothLerp peaks already at pi / 180, about 0.017, and is not 1 at the end: the sine
    // of 90 radians is about 0.894.
    const std::vector<Case> cases = {
        {"Sin01", KUtil::Sin01, 0, 0.5},
        {"Sin01", KUtil::Sin01, static_cast<float>(pi / 2), 1},
        {"Sin01", KUtil::Sin01, static_cast<float>(-pi / 2), 0},
        {"SmoothLerp2", KUtil::SmoothLerp2, 0, 0},
        {"SmoothLerp2", KUtil::SmoothLerp2, 0.25f, 0.5 - 0.5 * std::sqrt(0.5)},
        {"SmoothLerp2", KUtil::SmoothLerp2, 0.5f, 0.5},
        {"SmoothLerp2", KUtil::SmoothLerp2, 1, 1},
        // The sine of 90 t in radians, clamped to 0..1.
        {"SmoothLerp", KUtil::SmoothLerp, 0, 0},
        {"SmoothLerp", KUtil::SmoothLerp, 0.01f, std::sin(0.9)},
        {"SmoothLerp", KUtil::SmoothLerp, static_cast<float>(pi / 180), 1},
        {"SmoothLerp", KUtil::SmoothLerp, 0.05f, 0}, // sin(4.5) < 0
        {"SmoothLerp", KUtil::SmoothLerp, 1, std::sin(90.0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.f(c.t), c.expected, 1e-5) << c.name << "(" << c.t << ")";
}

TEST(KUtilInterpolation, LerpAngleSteps) {
    struct Case {
        float current, target, speed, dt;
        float expected;
    };
    // The step is made from the shortest difference plus 45 degrees in the same direction, times
    // speed x dt. From 0 to 170 that is 215, folded to 360 - 215 = 145, and half of it is 72.5.
    // The result is not wrapped back into 0 to 360, so a turn from 350 to 10 ends at 370.
    const std::vector<Case> cases = {
        {350, 10, 1, 0.1f, 356.5f}, // delta +20 across 0: 20 + 45 lead, a tenth of it
        {350, 10, 1, 0.2f, 363.0f}, // still short of the target
        {350, 10, 1, 0.5f, 370.0f}, // would pass it: lands on current + delta
        {10, 350, 1, 0.1f, 3.5f},   // delta -20: -65 lead
        {30, 390, 1, 1, 30.0f},     // no difference at all
        {0, 170, 1, 0.5f, 72.5f},   // lead 215 folds back to 145
        {0, -170, 1, 0.5f, -72.5f}, // lead -215 folds back to -145
        {0, 100, 10, 1, 100.0f},    // speed x dt is clamped to 1, and the step passes the target
        {0, 100, 1, 0, 0.0f},       // no time, no turn
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KUtil::LerpAngle(c.current, c.target, c.speed, c.dt), c.expected, 1e-4)
            << c.current << " -> " << c.target << " by " << c.speed << " x " << c.dt;
}

TEST(KUtilInterpolation, LerpAngleTurnsTheShortWayAndSettles) {
    float angle = 350;
    int steps = 0;
    for (; steps < 100; ++steps) {
        const float next = KUtil::LerpAngle(angle, 10, 1, 0.1f);
        // The angle grows past 360, so it is brought into 0 to 360 before the check. The second
        // fmod after adding 360 makes this work for negative angles too.
        const float wrapped = std::fmod(std::fmod(next, 360.0f) + 360.0f, 360.0f);
        EXPECT_TRUE(wrapped >= 350.0f || wrapped <= 10.0f + 1e-3f) << next;
        // Exact equality is reached because the extra 45 degrees carry the last step past the
        // target, where it lands on it. The angles run 356.5, 362.35, 367.615 and 370, and the
        // next call finds no difference and changes nothing.
        if (next == angle) break;
        angle = next;
    }
    EXPECT_LT(steps, 100);
    EXPECT_FLOAT_EQ(angle, 370.0f);
}

TEST(LerpHelper, RunsLinearlyOverOneUnitOfTime) {
    LerpHelper helper;
    EXPECT_EQ(helper.Value(), 0.0f);
    helper.SetTarget(10, 20);
    EXPECT_EQ(helper.Value(), 0.0f); // set target leaves the value alone
    EXPECT_EQ(helper._target, 20.0f);
    EXPECT_EQ(helper.Lerp(0.25f), 12.5f);
    // The amount is far above 1, but progress stops at the end, so the value stays on the target
    // instead of running past it.
    EXPECT_EQ(helper.Lerp(5), 20.0f);
    EXPECT_EQ(helper.Lerp(1), 20.0f);
    EXPECT_EQ(helper.Value(), 20.0f);

    // A new transition starts from its own start value, not from the last result.
    helper.SetTarget(0, 4);
    EXPECT_EQ(helper.Value(), 20.0f);
    // Half of the way from 0 to 4. SetTarget must therefore also discard the finished progress, or
    // the new transition would already be at its end.
    EXPECT_EQ(helper.Lerp(0.5f), 2.0f);
    EXPECT_EQ(helper.Lerp(-3), 0.0f); // progress never drops below 0
}

TEST(TimerHelper, FiresWhenStrictlyPastTheIntervalAndCarriesTheRest) {
    TimerHelper timer(1);
    // Reaching the interval exactly does not fire; the accumulated time has to be greater.
    EXPECT_FALSE(timer.Update(1));
    EXPECT_TRUE(timer.Update(0.5f));  // 1.5 accumulated, 0.5 carried
    EXPECT_FALSE(timer.Update(0.5f)); // exactly 1 again: not past it
    EXPECT_TRUE(timer.Update(0.001f));

    TimerHelper fresh(1);
    // Just 0.2 is carried and the other whole intervals are dropped. With 2.2 left over, the next
    // call would fire, but 0.2 + 0.75 = 0.95 does not; another 0.1 makes 1.05 and does.
    EXPECT_TRUE(fresh.Update(3.2f)); // once, however many intervals
    EXPECT_FALSE(fresh.Update(0.75f));
    EXPECT_TRUE(fresh.Update(0.1f)); // about 0.2 was carried

    TimerHelper idle(2);
    EXPECT_FALSE(idle.Update(0));
}

TEST(TimerHelper, ZeroIntervalKeepsFiring) {
    // Any positive time is past an interval of 0. The carried rest needs care here, because a
    // remainder of a division by 0 is not a number, and a comparison with that would never fire
    // again.
    TimerHelper timer(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(timer.Update(0.1f)) << i;
    // No time has been added and nothing was carried over, so 0 is not past 0.
    EXPECT_FALSE(timer.Update(0));
}

} // namespace
} // namespace Kavro
