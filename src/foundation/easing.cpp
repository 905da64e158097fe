// Penner's curves, in single precision as the game computes them.
#include "foundation/easing.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979323846f;
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Pow2(float x) { return std::pow(2.0f, x); }
constexpr float kBack = 1.70158f;
// The in-out curve halves its swing with d / 2, so it needs a larger constant: about 2.595 keeps
// the overshoot near 10% of the distance, as 1.70158 does for the one-sided curves.
constexpr float kBackInOut = 1.70158f * 1.525f;
constexpr float kElasticPeriod = 0.3f;
// A quarter period of shift makes Wave(0) = sin(-pi/2) = -1. The elastic curves rely on it:
// easeInElastic reaches its end at u = 0, and the halves of easeInOutElastic meet at half the
// distance.
constexpr float kElasticShift = kElasticPeriod / 4.0f;
float Wave(float x) { return std::sin((x - kElasticShift) * (2.0f * kPi) / kElasticPeriod); }
}  // namespace

float Easing::linear(float s, float e, float v) { return s + (e - s) * Clamp01(v); }

// Takes the shorter way round for angles within 0..360. From 350 to 10 the difference is -340, so
// it adds (360 - 350) + 10 = 20 degrees and ends at 370; from 10 to 350 it ends at -10. The result
// is not wrapped back into the range.
float Easing::clerp(float s, float e, float v) {
  const float min = 0.0f, max = 360.0f, half = std::fabs((max - min) * 0.5f);
  if (e - s < -half) return s + ((max - s) + e) * v;
  if (e - s > half) return s - ((max - e) + s) * v;
  return s + (e - s) * v;
}

float Easing::spring(float s, float e, float v) {
  // The clamp also protects the power below: above 1 its base 1 - u would be negative, and the
  // fractional exponent would give NaN.
  float u = Clamp01(v);
  float k = (std::sin(u * kPi * (0.2f + 2.5f * u * u * u)) * std::pow(1.0f - u, 2.2f) + u) * (1.0f + 1.2f * (1.0f - u));
  return s + (e - s) * k;
}

float Easing::easeInQuad(float s, float e, float t) { return (e - s) * t * t + s; }
float Easing::easeOutQuad(float s, float e, float t) { return -(e - s) * t * (t - 2) + s; }
float Easing::easeInOutQuad(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * t2 * t2 + s;
  float u = t2 - 1;
  return -d / 2 * (u * (u - 2) - 1) + s;
}

float Easing::easeInCubic(float s, float e, float t) { return (e - s) * t * t * t + s; }
float Easing::easeOutCubic(float s, float e, float t) {
  float u = t - 1;
  return (e - s) * (u * u * u + 1) + s;
}
float Easing::easeInOutCubic(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * t2 * t2 * t2 + s;
  float u = t2 - 2;
  return d / 2 * (u * u * u + 2) + s;
}

float Easing::easeInQuart(float s, float e, float t) { return (e - s) * t * t * t * t + s; }
float Easing::easeOutQuart(float s, float e, float t) {
  float u = t - 1;
  return -(e - s) * (u * u * u * u - 1) + s;
}
float Easing::easeInOutQuart(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * t2 * t2 * t2 * t2 + s;
  float u = t2 - 2;
  return -d / 2 * (u * u * u * u - 2) + s;
}

float Easing::easeInQuint(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }
float Easing::easeOutQuint(float s, float e, float t) {
  float u = t - 1;
  return (e - s) * (u * u * u * u * u + 1) + s;
}
float Easing::easeInOutQuint(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * t2 * t2 * t2 * t2 * t2 + s;
  float u = t2 - 2;
  return d / 2 * (u * u * u * u * u + 2) + s;
}

float Easing::easeInSine(float s, float e, float t) {
  float d = e - s;
  return -d * std::cos(t * (kPi / 2)) + d + s;
}
float Easing::easeOutSine(float s, float e, float t) { return (e - s) * std::sin(t * (kPi / 2)) + s; }
float Easing::easeInOutSine(float s, float e, float t) { return -(e - s) / 2 * (std::cos(kPi * t) - 1) + s; }

// Starts at 2^-10, about 0.001 of the distance, rather than exactly at s; easeOutExpo stops short
// of e by the same amount.
float Easing::easeInExpo(float s, float e, float t) { return (e - s) * Pow2(10 * (t - 1)) + s; }
float Easing::easeOutExpo(float s, float e, float t) { return (e - s) * (-Pow2(-10 * t) + 1) + s; }
float Easing::easeInOutExpo(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * Pow2(10 * (t2 - 1)) + s;
  return d / 2 * (-Pow2(-10 * (t2 - 1)) + 2) + s;
}

// Defined for t from -1 to 1; outside, the root of a negative number gives NaN. easeOutCirc shifts
// that range to 0..2.
float Easing::easeInCirc(float s, float e, float t) { return -(e - s) * (std::sqrt(1 - t * t) - 1) + s; }
float Easing::easeOutCirc(float s, float e, float t) {
  float u = t - 1;
  return (e - s) * std::sqrt(1 - u * u) + s;
}
float Easing::easeInOutCirc(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return -d / 2 * (std::sqrt(1 - t2 * t2) - 1) + s;
  float u = t2 - 2;
  return d / 2 * (std::sqrt(1 - u * u) + 1) + s;
}

// Four parabolas of the same steepness, 7.5625 = 2.75 * 2.75, each meeting the next at the full
// distance. The added constants are the low points of the rebounds: at t = 0.5 the second piece
// has u of about -0.045 and gives 0.0156 + 0.75, about 0.766 of the distance.
float Easing::easeOutBounce(float s, float e, float t) {
  float d = e - s;
  if (t < (1 / 2.75f)) return d * (7.5625f * t * t) + s;
  if (t < (2 / 2.75f)) {
    float u = t - (1.5f / 2.75f);
    return d * (7.5625f * u * u + .75f) + s;
  }
  if (static_cast<double>(t) < (2.5 / 2.75)) {
    float u = t - (2.25f / 2.75f);
    return d * (7.5625f * u * u + .9375f) + s;
  }
  float u = t - (2.625f / 2.75f);
  return d * (7.5625f * u * u + .984375f) + s;
}
float Easing::easeInBounce(float s, float e, float t) {
  float d = e - s;
  // The ease-out run backwards and upside down. It is called with start 0 so that s is added once,
  // here.
  return d - easeOutBounce(0, d, 1 - t) + s;
}
float Easing::easeInOutBounce(float s, float e, float t) {
  float d = e - s;
  if (t < 0.5f) return easeInBounce(0, d, t * 2) * 0.5f + s;
  return easeOutBounce(0, d, t * 2 - 1) * 0.5f + d * 0.5f + s;
}

// Negative until t passes 1.70158 / 2.70158, about 0.63, so the value first moves away from e, by
// at most a tenth of the distance.
float Easing::easeInBack(float s, float e, float t) { return (e - s) * t * t * ((kBack + 1) * t - kBack) + s; }
float Easing::easeOutBack(float s, float e, float t) {
  float u = t - 1;
  return (e - s) * (u * u * ((kBack + 1) * u + kBack) + 1) + s;
}
float Easing::easeInOutBack(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t2 < 1) return d / 2 * (t2 * t2 * ((kBackInOut + 1) * t2 - kBackInOut)) + s;
  float u = t2 - 2;
  return d / 2 * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) + s;
}

float Easing::easeInElastic(float s, float e, float t) {
  float d = e - s;
  // Without these exits an end would be slightly off: at t = 0 the formula gives about -0.0005 of
  // the distance, since 2^-10 is not zero.
  if (t == 0) return s;
  if (t == 1) return s + d;
  float u = t - 1;
  return -(d * Pow2(10 * u) * Wave(u)) + s;
}
float Easing::easeOutElastic(float s, float e, float t) {
  float d = e - s;
  if (t == 0) return s;
  if (t == 1) return s + d;
  return d * Pow2(-10 * t) * Wave(t) + d + s;
}
float Easing::easeInOutElastic(float s, float e, float t) {
  float d = e - s, t2 = t * 2;
  if (t == 0) return s;
  if (t2 == 2) return s + d;
  float u = t2 - 1;
  if (t2 < 1) return -0.5f * (d * Pow2(10 * u) * Wave(u)) + s;
  return d * Pow2(-10 * u) * Wave(u) * 0.5f + d + s;
}

namespace {
using Curve3 = float (*)(float, float, float);
// Indexed by the number of the Ease value, so the order must be that of the enumeration. The
// assertion below catches a wrong count, not two swapped entries.
const Curve3 kCurves[] = {
    Easing::linear, Easing::clerp, Easing::spring, Easing::easeInQuad, Easing::easeOutQuad,
    Easing::easeInOutQuad, Easing::easeInCubic, Easing::easeOutCubic, Easing::easeInOutCubic,
    Easing::easeInQuart, Easing::easeOutQuart, Easing::easeInOutQuart, Easing::easeInQuint,
    Easing::easeOutQuint, Easing::easeInOutQuint, Easing::easeInSine, Easing::easeOutSine,
    Easing::easeInOutSine, Easing::easeInExpo, Easing::easeOutExpo, Easing::easeInOutExpo,
    Easing::easeInCirc, Easing::easeOutCirc, Easing::easeInOutCirc, Easing::easeInBounce,
    Easing::easeOutBounce, Easing::easeInOutBounce, Easing::easeInBack, Easing::easeOutBack,
    Easing::easeInOutBack, Easing::easeInElastic, Easing::easeOutElastic, Easing::easeInOutElastic};
constexpr int kCount = static_cast<int>(sizeof(kCurves) / sizeof(kCurves[0]));
static_assert(kCount == 33);
}  // namespace

Easing::Function Easing::GetEasingFunction(Ease easingFunction) {
  int i = static_cast<int>(easingFunction);
  // Rejects numbers outside the table before indexing. Callers must test the result before calling
  // it, as EasingOnEnable::Initialize does.
  if (i < 0 || i >= kCount) return nullptr;
  return Function(kCurves[i]);
}

const char* Easing::Name(Ease e) {
  int i = static_cast<int>(e);
  if (i < 0 || i >= kCount) return "";
  return EnumNames<Easing::Ease>::names[i].first;
}
