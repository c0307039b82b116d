/*
 * Registers the easing names and computes the curves. EaseValue settles the ends of the range
 * first and then picks a formula, so the formulas see only progress strictly between 0 and 1. Most
 * families are one "in" shape: "out" runs it backwards and upside down, and "in-out" joins two
 * half-size copies at the middle.
 */
#include "platform/tween/Ease.h"

#include <cmath>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

// A new curve needs an entry here and a case in EaseValue; without the case it would behave as
// linear.
KAVRO_REGISTER_TYPE(Ease, "Kavro.Ease")
    .EnumMember("Linear", Ease::Linear)
    .EnumMember("InSine", Ease::InSine)
    .EnumMember("OutSine", Ease::OutSine)
    .EnumMember("InOutSine", Ease::InOutSine)
    .EnumMember("InQuad", Ease::InQuad)
    .EnumMember("OutQuad", Ease::OutQuad)
    .EnumMember("InOutQuad", Ease::InOutQuad)
    .EnumMember("InCubic", Ease::InCubic)
    .EnumMember("OutCubic", Ease::OutCubic)
    .EnumMember("InOutCubic", Ease::InOutCubic)
    .EnumMember("InQuart", Ease::InQuart)
    .EnumMember("OutQuart", Ease::OutQuart)
    .EnumMember("InOutQuart", Ease::InOutQuart)
    .EnumMember("InQuint", Ease::InQuint)
    .EnumMember("OutQuint", Ease::OutQuint)
    .EnumMember("InOutQuint", Ease::InOutQuint)
    .EnumMember("InExpo", Ease::InExpo)
    .EnumMember("OutExpo", Ease::OutExpo)
    .EnumMember("InOutExpo", Ease::InOutExpo)
    .EnumMember("InCirc", Ease::InCirc)
    .EnumMember("OutCirc", Ease::OutCirc)
    .EnumMember("InOutCirc", Ease::InOutCirc)
    .EnumMember("InBack", Ease::InBack)
    .EnumMember("OutBack", Ease::OutBack)
    .EnumMember("InOutBack", Ease::InOutBack)
    .EnumMember("InElastic", Ease::InElastic)
    .EnumMember("OutElastic", Ease::OutElastic)
    .EnumMember("InOutElastic", Ease::InOutElastic)
    .EnumMember("InBounce", Ease::InBounce)
    .EnumMember("OutBounce", Ease::OutBounce)
    .EnumMember("InOutBounce", Ease::InOutBounce);

namespace {

constexpr float kPi = 3.14159265358979f;
// Overshoot of the back curves (about 10 % past the end).
constexpr float kBack = 1.70158f;
// The in-out form halves the curve's height, which would halve the overshoot too. The larger
// factor, about 2.595, brings it back to about 10 %.
constexpr float kBackInOut = kBack * 1.525f;

float Power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i)
        r *= t;
    return r;
}

// An "in" curve of power n, mirrored for "out" and joined at the middle for "in-out".
float InPow(float t, int n) {
    return Power(t, n);
}
// At t = 0.5 with n = 2 this gives 1 - 0.25 = 0.75, where the "in" curve gives 0.25.
float OutPow(float t, int n) {
    return 1 - Power(1 - t, n);
}
float InOutPow(float t, int n) {
    return t < 0.5f ? Power(2 * t, n) / 2 : 1 - Power(2 - 2 * t, n) / 2;
}

float OutBounce(float t) {
    // Four parabolic hops of falling height.
    constexpr float k = 7.5625f, d = 2.75f;
    // k is d squared, so this hop reaches exactly 1 at t = 1 / d. Each later hop is shifted to its
    // lowest point and raised so that it starts and ends at 1: the second adds 7.5625 * (0.5 /
    // 2.75)² = 0.25 to its 0.75. Changing one constant alone would make the curve jump.
    if (t < 1 / d) return k * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

// At t = 1 the power is 1 and the sine is -1, so the result is -1. That is why the "in" curve
// negates it and the "out" curve adds it to 1.
float Elastic(float t) {
    // A decaying sine with a period of 0.3 of the tween.
    constexpr float period = 2 * kPi / 3;
    return std::pow(2.0f, 10 * t - 10) * std::sin((10 * t - 10.75f) * period);
}

} // namespace

float EaseValue(Ease ease, float t) {
    // The early returns make the ends exact, which some formulas are not: InExpo would give 2^-10,
    // about 0.001, at t = 0. They also keep the square roots of the circular curves from going
    // negative.
    if (!(t > 0)) return 0; // also NaN
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
        return std::sin(t * kPi / 2);
    case Ease::InOutSine:
        return (1 - std::cos(t * kPi)) / 2;
    case Ease::InQuad:
        return InPow(t, 2);
    case Ease::OutQuad:
        return OutPow(t, 2);
    case Ease::InOutQuad:
        return InOutPow(t, 2);
    case Ease::InCubic:
        return InPow(t, 3);
    case Ease::OutCubic:
        return OutPow(t, 3);
    case Ease::InOutCubic:
        return InOutPow(t, 3);
    case Ease::InQuart:
        return InPow(t, 4);
    case Ease::OutQuart:
        return OutPow(t, 4);
    case Ease::InOutQuart:
        return InOutPow(t, 4);
    case Ease::InQuint:
        return InPow(t, 5);
    case Ease::OutQuint:
        return OutPow(t, 5);
    case Ease::InOutQuint:
        return InOutPow(t, 5);
    case Ease::InExpo:
        return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
        return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
        return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
        return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                        : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
    case Ease::InBack:
        // Negative until t reaches kBack / (kBack + 1), about 0.63, with its lowest value of about
        // -0.1 near t = 0.42.
        return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
        // u runs from -1 to 0, which mirrors the "in" curve, so the result rises to about 1.1 near
        // t = 0.58 before settling.
        float u = t - 1;
        return 1 + u * u * ((kBack + 1) * u + kBack);
    }
    case Ease::InOutBack: {
        if (t < 0.5f) {
            float u = 2 * t;
            return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
        }
        float u = 2 * t - 2;
        return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
    }
    case Ease::InElastic:
        return -Elastic(t);
    case Ease::OutElastic:
        return 1 + Elastic(1 - t);
    case Ease::InOutElastic:
        // At the middle both halves give 0.5, because Elastic(1) is -1.
        return t < 0.5f ? -Elastic(2 * t) / 2 : 1 + Elastic(2 - 2 * t) / 2;
    case Ease::InBounce:
        return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        // Both halves meet at 0.5, as OutBounce(0) is 0. The first plays the bounce backwards, the
        // second forwards.
        return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value outside the listed members, such as a cast integer; progress then
    // passes through unchanged.
    return t;
}

} // namespace Kavro
