/*
 * Turns a start, an end and a progress value into an eased number. The curves are stateless static
 * functions with one signature, so each fits a Function and can be exchanged for another at run
 * time. Code selects a curve through GetEasingFunction, and the EnumNames table ties the
 * enumerators to their text names. The enumeration, that table and the function table in
 * easing.cpp share one order, so a new curve has to go into all three at the same position.
 */
#pragma once
// The 33 easing curves: float(start, end, value), value usually the progress 0..1.
// Only linear and spring clamp the value; all others extrapolate.

#include <functional>

#include "platform/content/content.h"

class Easing {
 public:
  // Content may hold these numbers, so renumbering would change the curve such content gets; a
  // curve added at the end leaves them alone.
  enum class Ease {
    linear = 0, clerp, spring, easeInQuad, easeOutQuad, easeInOutQuad, easeInCubic, easeOutCubic,
    easeInOutCubic, easeInQuart, easeOutQuart, easeInOutQuart, easeInQuint, easeOutQuint, easeInOutQuint,
    easeInSine, easeOutSine, easeInOutSine, easeInExpo, easeOutExpo, easeInOutExpo, easeInCirc, easeOutCirc,
    easeInOutCirc, easeInBounce, easeOutBounce, easeInOutBounce, easeInBack, easeOutBack, easeInOutBack,
    easeInElastic, easeOutElastic, easeInOutElastic
  };
  using Function = std::function<float(float, float, float)>;

  // The curve of that name, or an empty function for a value outside the enumeration.
  static Function GetEasingFunction(Ease easingFunction);
  // The name of a curve ("easeOutBack"), empty outside the enumeration.
  static const char* Name(Ease e);

  static float linear(float start, float end, float value);
  static float clerp(float start, float end, float value);  // degrees on a 0..360 circle
  // Passes the end before settling on it: from 0 to 1, a value of 0.6 gives about 1.08.
  static float spring(float start, float end, float value);
  // In the power curves a higher power starts more slowly: from 0 to 1, half way gives 0.25 for
  // easeInQuad, 0.125 for cubic, 0.0625 for quart and 0.03125 for quint.
  static float easeInQuad(float start, float end, float value);
  static float easeOutQuad(float start, float end, float value);
  static float easeInOutQuad(float start, float end, float value);
  static float easeInCubic(float start, float end, float value);
  static float easeOutCubic(float start, float end, float value);
  static float easeInOutCubic(float start, float end, float value);
  static float easeInQuart(float start, float end, float value);
  static float easeOutQuart(float start, float end, float value);
  static float easeInOutQuart(float start, float end, float value);
  static float easeInQuint(float start, float end, float value);
  static float easeOutQuint(float start, float end, float value);
  static float easeInOutQuint(float start, float end, float value);
  static float easeInSine(float start, float end, float value);
  static float easeOutSine(float start, float end, float value);
  static float easeInOutSine(float start, float end, float value);
  static float easeInExpo(float start, float end, float value);
  static float easeOutExpo(float start, float end, float value);
  static float easeInOutExpo(float start, float end, float value);
  static float easeInCirc(float start, float end, float value);
  static float easeOutCirc(float start, float end, float value);
  static float easeInOutCirc(float start, float end, float value);
  // For progress within 0..1 the bounce curves stay between start and end, unlike the back and
  // elastic ones.
  static float easeInBounce(float start, float end, float value);
  static float easeOutBounce(float start, float end, float value);
  static float easeInOutBounce(float start, float end, float value);
  static float easeInBack(float start, float end, float value);
  static float easeOutBack(float start, float end, float value);
  static float easeInOutBack(float start, float end, float value);
  // Swings beyond the range, so the eased quantity must tolerate it: from 0 to 1, a value of 0.85
  // gives about -0.35.
  static float easeInElastic(float start, float end, float value);
  static float easeOutElastic(float start, float end, float value);
  static float easeInOutElastic(float start, float end, float value);
};

// Content may name a curve by its name or its number.
template <>
struct EnumNames<Easing::Ease> {
  static constexpr bool defined = true;
  // Easing::Name reads this by position, so the row at index i must be the one whose number is i.
  static constexpr std::pair<const char*, int> names[] = {
      {"linear", 0}, {"clerp", 1}, {"spring", 2}, {"easeInQuad", 3}, {"easeOutQuad", 4}, {"easeInOutQuad", 5},
      {"easeInCubic", 6}, {"easeOutCubic", 7}, {"easeInOutCubic", 8}, {"easeInQuart", 9}, {"easeOutQuart", 10},
      {"easeInOutQuart", 11}, {"easeInQuint", 12}, {"easeOutQuint", 13}, {"easeInOutQuint", 14},
      {"easeInSine", 15}, {"easeOutSine", 16}, {"easeInOutSine", 17}, {"easeInExpo", 18}, {"easeOutExpo", 19},
      {"easeInOutExpo", 20}, {"easeInCirc", 21}, {"easeOutCirc", 22}, {"easeInOutCirc", 23},
      {"easeInBounce", 24}, {"easeOutBounce", 25}, {"easeInOutBounce", 26}, {"easeInBack", 27},
      {"easeOutBack", 28}, {"easeInOutBack", 29}, {"easeInElastic", 30}, {"easeOutElastic", 31},
      {"easeInOutElastic", 32}};
};
