/*
 * Maps a progress to an eased value and provides the blends that go with it. GetEaseCurveValue
 * clamps the progress once, derives a scaled copy, and picks a closed formula by curve type; the
 * bounce curves share one piecewise helper. LerpAngle is separate from the curves and rests on two
 * angle helpers that work in degrees. Nothing is kept between calls.
 */
#include "framework/util/KUtilEase.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"

namespace Kavro {

// Pairs each name with its enumerator for the type registry, so a curve added to the enum needs a
// line here too.
KAVRO_REGISTER_TYPE(eEaseCurveType, "Kavro.eEaseCurveType")
    .EnumMember("EaseInSine", eEaseCurveType::EaseInSine)
    .EnumMember("EaseOutSine", eEaseCurveType::EaseOutSine)
    .EnumMember("EaseInOutSine", eEaseCurveType::EaseInOutSine)
    .EnumMember("EaseInQuad", eEaseCurveType::EaseInQuad)
    .EnumMember("EaseOutQuad", eEaseCurveType::EaseOutQuad)
    .EnumMember("EaseInOutQuad", eEaseCurveType::EaseInOutQuad)
    .EnumMember("EaseInCubic", eEaseCurveType::EaseInCubic)
    .EnumMember("EaseOutCubic", eEaseCurveType::EaseOutCubic)
    .EnumMember("EaseInOutCubic", eEaseCurveType::EaseInOutCubic)
    .EnumMember("EaseInQuart", eEaseCurveType::EaseInQuart)
    .EnumMember("EaseOutQuart", eEaseCurveType::EaseOutQuart)
    .EnumMember("EaseInOutQuart", eEaseCurveType::EaseInOutQuart)
    .EnumMember("EaseInQuint", eEaseCurveType::EaseInQuint)
    .EnumMember("EaseOutQuint", eEaseCurveType::EaseOutQuint)
    .EnumMember("EaseInOutQuint", eEaseCurveType::EaseInOutQuint)
    .EnumMember("EaseInExpo", eEaseCurveType::EaseInExpo)
    .EnumMember("EaseOutExpo", eEaseCurveType::EaseOutExpo)
    .EnumMember("EaseInOutExpo", eEaseCurveType::EaseInOutExpo)
    .EnumMember("EaseInCirc", eEaseCurveType::EaseInCirc)
    .EnumMember("EaseOutCirc", eEaseCurveType::EaseOutCirc)
    .EnumMember("EaseInOutCirc", eEaseCurveType::EaseInOutCirc)
    .EnumMember("EaseInBack", eEaseCurveType::EaseInBack)
    .EnumMember("EaseOutBack", eEaseCurveType::EaseOutBack)
    .EnumMember("EaseInOutBack", eEaseCurveType::EaseInOutBack)
    .EnumMember("EaseInElastic", eEaseCurveType::EaseInElastic)
    .EnumMember("EaseOutElastic", eEaseCurveType::EaseOutElastic)
    .EnumMember("EaseInOutElastic", eEaseCurveType::EaseInOutElastic)
    .EnumMember("EaseInBounce", eEaseCurveType::EaseInBounce)
    .EnumMember("EaseOutBounce", eEaseCurveType::EaseOutBounce)
    .EnumMember("EaseInOutBounce", eEaseCurveType::EaseInOutBounce)
    .EnumMember("Max", eEaseCurveType::Max);

namespace KUtil {
namespace {

constexpr float n1 = 7.5625f;    // bounce
constexpr float d1 = 2.75f;      // bounce
constexpr float c1 = 1.70158f;   // back overshoot
constexpr float c2 = 2.5949094f; // c1 * 1.525, in-out back
constexpr float c3 = 2.70158f;   // c1 + 1
constexpr float c4 = 2.0943952f; // 2 pi / 3, elastic period
constexpr float c5 = 1.3962635f; // 2 pi / 4.5, in-out elastic period

float PowF(float v, float e) {
    return std::pow(v, e);
}

// The bounce step; the branch follows s itself, not s * x.
float Bounce(float s, float x = 1.0f, float y = 0.0f) {
    // Four parabolic arcs that touch 1 where they join. The first reaches 7.5625 * (1 / 2.75)^2 =
    // 1 at s = 0.364, the second dips to 0.75 at s = 0.545, and the last ends on 0.015625 +
    // 0.984375 = 1. x scales only the parabola, not the arc's base height.
    if (s < 1.0f / d1) return n1 * x * PowF(s, 2.0f) + y;
    if (s < 2.0f / d1) {
        float r = s - 1.5f / d1;
        return n1 * x * PowF(r, 2.0f) + y + 0.75f;
    }
    if (s < 2.5f / d1) {
        float r = s - 2.25f / d1;
        return n1 * x * PowF(r, 2.0f) + y + 0.9375f;
    }
    float r = s - 2.625f / d1;
    return n1 * x * PowF(r, 2.0f) + y + 0.984375f;
}

// Signed shortest difference from a to b in degrees, in -180..180.
float DeltaAngle(float a, float b) {
    // The floor brings any difference into one positive turn before it is folded. From 350 to 10
    // the difference is -340, which becomes 20; from 10 to 350 it is 340, which becomes -20. An
    // exact half turn stays +180.
    float diff = b - a;
    float d = std::clamp(diff - std::floor(diff / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float BlendAngle(float a, float b, float s) {
    return a + DeltaAngle(a, b) * std::clamp(s, 0.0f, 1.0f);
}

} // namespace

float GetEaseCurveValue(eEaseCurveType curveType, float fRate, float XCustom, float YCustom) {
    // Only t is certain to lie in 0..1. With X = 2 the scaled u runs to 2, so formulas in u can
    // pass their usual end while those in t cannot.
    const float t = std::clamp(fRate, 0.0f, 1.0f);
    const float X = XCustom;
    const float Y = YCustom;
    const float u = t * X;

    // The default label shares the first case, so Max or a stray number cast to the enum still
    // yields a value.
    switch (curveType) {
    case eEaseCurveType::EaseInSine:
    default:
        return Y + 1.0f - std::cos(u * HALF_PI);
    case eEaseCurveType::EaseOutSine:
        return std::sin(u * HALF_PI) + Y;
    case eEaseCurveType::EaseInOutSine:
        return Y - (std::cos(PI * u) - 1.0f) / 2.0f;

    case eEaseCurveType::EaseInQuad:
        return X * PowF(t, 2.0f) + Y;
    case eEaseCurveType::EaseOutQuad:
        return Y + 1.0f - PowF(1.0f - u, 2.0f);
    case eEaseCurveType::EaseInOutQuad:
        // The in-out curves choose their half by t, not u, so X does not move the switch point.
        // The leading factors 2, 4, 8 and 16 of the power curves make both halves meet at 0.5 when
        // X is 1: here 2 * 0.25 on the left and 1 - 1 / 2 on the right.
        return t < 0.5f ? 2.0f * X * PowF(t, 2.0f) + Y : 1.0f - PowF(2.0f - 2.0f * u, 2.0f) / 2.0f + Y;

    case eEaseCurveType::EaseInCubic:
        return X * PowF(t, 3.0f) + Y;
    case eEaseCurveType::EaseOutCubic:
        return Y + 1.0f - PowF(1.0f - u, 3.0f);
    case eEaseCurveType::EaseInOutCubic:
        return t < 0.5f ? 4.0f * X * PowF(t, 3.0f) + Y : 1.0f - PowF(2.0f - 2.0f * u, 3.0f) / 2.0f + Y;

    case eEaseCurveType::EaseInQuart:
        return X * PowF(t, 4.0f) + Y;
    case eEaseCurveType::EaseOutQuart:
        return Y + 1.0f - PowF(1.0f - u, 4.0f);
    case eEaseCurveType::EaseInOutQuart:
        return t < 0.5f ? 8.0f * X * PowF(t, 4.0f) + Y : 1.0f - PowF(2.0f - 2.0f * u, 4.0f) / 2.0f + Y;

    case eEaseCurveType::EaseInQuint:
        return X * PowF(t, 5.0f) + Y;
    case eEaseCurveType::EaseOutQuint:
        return Y + 1.0f - PowF(1.0f - u, 5.0f);
    case eEaseCurveType::EaseInOutQuint:
        return t < 0.5f ? 16.0f * X * PowF(t, 5.0f) + Y : 1.0f - PowF(2.0f - 2.0f * u, 5.0f) / 2.0f + Y;

    // The expo and elastic curves pin their ends exactly, without the offset.
    case eEaseCurveType::EaseInExpo:
        // The exponential alone would start at 2^-10, about 0.001, instead of 0; the test on t
        // removes that small jump. EaseOutExpo has the same gap at its other end.
        return t == 0.0f ? 0.0f : std::exp2(10.0f * u - 10.0f) + Y;
    case eEaseCurveType::EaseOutExpo:
        return t == 1.0f ? 1.0f : Y + 1.0f - std::exp2(-10.0f * u);
    case eEaseCurveType::EaseInOutExpo:
        if (t == 0.0f) return 0.0f;
        if (t == 1.0f) return 1.0f;
        return t < 0.5f ? std::exp2(20.0f * u - 10.0f) / 2.0f + Y
                        : (2.0f - std::exp2(10.0f - 20.0f * u)) / 2.0f + Y;

    case eEaseCurveType::EaseInCirc:
        // The square root is real only while u stays within -1..1, which holds for X in that
        // range.
        return Y + 1.0f - std::sqrt(1.0f - PowF(u, 2.0f));
    case eEaseCurveType::EaseOutCirc:
        return std::sqrt(1.0f - PowF(u - 1.0f, 2.0f)) + Y;
    case eEaseCurveType::EaseInOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - PowF(2.0f * u, 2.0f))) / 2.0f + Y
                        : (std::sqrt(1.0f - PowF(2.0f - 2.0f * u, 2.0f)) + 1.0f) / 2.0f + Y;

    case eEaseCurveType::EaseInBack:
        // Leaves the 0..1 range on purpose of the formula: at t = 0.5 and X = 1 it is 0.338 -
        // 0.425, about -0.088. It still ends on 1 because c3 - c1 is 1. Callers must accept values
        // outside the range.
        return c3 * X * PowF(t, 3.0f) - c1 * X * PowF(t, 2.0f) + Y;
    case eEaseCurveType::EaseOutBack:
        return Y + 1.0f + c3 * PowF(u - 1.0f, 3.0f) + c1 * PowF(u - 1.0f, 2.0f);
    case eEaseCurveType::EaseInOutBack:
        return t < 0.5f
                   ? PowF(2.0f * u, 2.0f) * ((c2 + 1.0f) * 2.0f * u - c2) / 2.0f + Y
                   : (PowF(2.0f * u - 2.0f, 2.0f) * ((c2 + 1.0f) * (2.0f * u - 2.0f) + c2) + 2.0f) / 2.0f + Y;

    case eEaseCurveType::EaseInElastic:
        if (t == 0.0f) return 0.0f;
        if (t == 1.0f) return 1.0f;
        // The phase shift 10.75 puts the sine at -1 when u is 1, so the formula arrives at 1 by
        // itself; at u = 0 a small remainder is left, which the pinned start hides.
        return Y - std::exp2(10.0f * u - 10.0f) * std::sin((10.0f * u - 10.75f) * c4);
    case eEaseCurveType::EaseOutElastic:
        if (t == 0.0f) return 0.0f;
        if (t == 1.0f) return 1.0f;
        return std::exp2(-10.0f * u) * std::sin((10.0f * u - 0.75f) * c4) + Y + 1.0f;
    case eEaseCurveType::EaseInOutElastic:
        if (t == 0.0f) return 0.0f;
        if (t == 1.0f) return 1.0f;
        // At t = 0.5 and X = 1 both sines are -1, giving 0.5 from either half.
        return t < 0.5f
                   ? Y - std::exp2(20.0f * u - 10.0f) * std::sin((20.0f * u - 11.125f) * c5) / 2.0f
                   : std::exp2(10.0f - 20.0f * u) * std::sin((20.0f * u - 11.125f) * c5) / 2.0f + Y + 1.0f;

    case eEaseCurveType::EaseInBounce:
        // The in-bounce is the out-bounce run backwards and turned upside down. Here X scales the
        // progress, whereas EaseOutBounce passes t unscaled and lets X stretch the arcs.
        return Y + 1.0f - Bounce(1.0f - u);
    case eEaseCurveType::EaseOutBounce:
        return Bounce(t, X, Y);
    case eEaseCurveType::EaseInOutBounce:
        return t < 0.5f ? (1.0f - Bounce(1.0f - 2.0f * u)) / 2.0f + Y
                        : (1.0f + Bounce(2.0f * u - 1.0f)) / 2.0f + Y;
    }
}

float GetEaseCurveInverseValue(eEaseCurveType curveType, float fRate, float XCustom, float YCustom) {
    return 1.0f - GetEaseCurveValue(curveType, fRate, XCustom, YCustom);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

float InverseLerp(float a, float b, float value) {
    // Guards the division for exact equality only; ends that merely lie close together still give
    // large results.
    if (a == b) return 0.0f;
    return (value - a) / (b - a);
}

float Sin01(float t) {
    return std::sin(t) * 0.5f + 0.5f;
}

float SmoothLerp2(float t) {
    // The shift makes the sine run from -1 at t = 0 through 0 at t = 0.5 to 1 at t = 1. Beyond
    // that it falls again, back to 0 at t = 2, since t is not clamped.
    return std::sin(t * PI - HALF_PI) * 0.5f + 0.5f;
}

float SmoothLerp(float t) {
    return std::clamp(std::sin(90.0f * t), 0.0f, 1.0f);
}

float LerpAngle(float current_angle, float target_angle, float rotation_speed, float delta_time) {
    const float delta = DeltaAngle(current_angle, target_angle);
    // Has to come first: a zero difference would otherwise take the negative branch and turn away
    // by part of the 45-degree lead.
    if (delta == 0.0f) return current_angle;

    float lead;
    if (delta > 0.0f) {
        lead = delta + 45.0f;
        // Folding keeps the lead within half a turn and on the same side. A difference of 150
        // leads to 195, which BlendAngle would read as -165 and turn the wrong way; folded it is
        // 165.
        if (lead > 180.0f) lead = 360.0f - lead;
    } else {
        lead = delta - 45.0f;
        if (lead < -180.0f) lead = -360.0f - lead;
    }

    const float next = BlendAngle(current_angle, current_angle + lead, rotation_speed * delta_time);
    const float after = DeltaAngle(next, target_angle);
    // A change of sign means the step went past. From 0 to 90 the lead is 135: a fraction of 0.5
    // gives 67.5 and is kept, while 0.8 gives 108, leaves -18, and so lands on 90.
    if ((delta > 0.0f && after < 0.0f) || (delta < 0.0f && after > 0.0f)) return current_angle + delta;
    return next;
}

} // namespace KUtil
} // namespace Kavro
