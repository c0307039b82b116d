// Easing curves and small interpolation helpers of the framework's static toolbox: thirty named
// curves over a 0..1 progress, linear and angular blends. Pure single-precision arithmetic, no
// allocation and no state, so any thread may call them.
#pragma once

#include <cstdint>

namespace Kavro {

enum class eEaseCurveType : std::int32_t {
    EaseInSine = 0,
    EaseOutSine = 1,
    EaseInOutSine = 2,
    EaseInQuad = 3,
    EaseOutQuad = 4,
    EaseInOutQuad = 5,
    EaseInCubic = 6,
    EaseOutCubic = 7,
    EaseInOutCubic = 8,
    EaseInQuart = 9,
    EaseOutQuart = 10,
    EaseInOutQuart = 11,
    EaseInQuint = 12,
    EaseOutQuint = 13,
    EaseInOutQuint = 14,
    EaseInExpo = 15,
    EaseOutExpo = 16,
    EaseInOutExpo = 17,
    EaseInCirc = 18,
    EaseOutCirc = 19,
    EaseInOutCirc = 20,
    EaseInBack = 21,
    EaseOutBack = 22,
    EaseInOutBack = 23,
    EaseInElastic = 24,
    EaseOutElastic = 25,
    EaseInOutElastic = 26,
    EaseInBounce = 27,
    EaseOutBounce = 28,
    EaseInOutBounce = 29,
    Max = 30, // the number of curves, not a curve
};

namespace KUtil {

inline constexpr float PI = 3.1415927f;
inline constexpr float HALF_PI = 1.5707964f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float QUARTER_PI = 0.7853982f;
inline constexpr float OVER_SIX_PI = 0.5235988f; // pi / 6

// The curve's value at progress `fRate` (clamped to 0..1). `XCustom` scales the progress inside
// most curves (the result of the in-power curves, the first half of the in-out power curves, the
// in-back curve and the bounce step), `YCustom` offsets the result except at the exact endpoints
// that the expo and elastic curves pin to 0 and 1. With (1, 0) every curve runs from 0 to 1.
// A type outside the thirty curves is evaluated as EaseInSine.
float GetEaseCurveValue(eEaseCurveType curveType, float fRate, float XCustom, float YCustom);
// 1 - GetEaseCurveValue(...): the same curve running from 1 down to 0.
float GetEaseCurveInverseValue(eEaseCurveType curveType, float fRate, float XCustom, float YCustom);

// a + (b - a) * t; t is not clamped, so values outside 0..1 extrapolate.
float Lerp(float a, float b, float t);
// Where `value` lies between a and b (not clamped); 0 when a equals b.
float InverseLerp(float a, float b, float value);
// sin(t) mapped to 0..1 (t in radians).
float Sin01(float t);
// An S-shaped rise from 0 at t = 0 to 1 at t = 1.
float SmoothLerp2(float t);
// sin(90 * t) clamped to 0..1; the sine is taken in radians.
float SmoothLerp(float t);
// The next heading, in degrees, turning from `current_angle` towards `target_angle` the short way.
// A step covers the fraction rotation_speed * delta_time (clamped to 0..1) of the remaining
// difference plus a 45-degree lead, so the turn does not crawl near its end; a step that would
// pass the target lands on it instead (as current_angle + difference, not normalised to 0..360).
float LerpAngle(float current_angle, float target_angle, float rotation_speed, float delta_time);

} // namespace KUtil
} // namespace Kavro
