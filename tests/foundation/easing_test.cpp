#include <cmath>

#include "foundation/easing.h"
#include "support/game_test.h"

TEST(EasingTest, KnownValues) {
  struct Case {
    const char* name;
    float got, want;
  };
  std::vector<Case> cases = {
      {"linear past 1", Easing::linear(0, 10, 1.5f), 10},
      {"linear below 0", Easing::linear(0, 10, -1), 0},
      {"easeInQuad unclamped", Easing::easeInQuad(0, 10, 1.5f), 22.5f},
      {"easeInQuad half", Easing::easeInQuad(0, 1, 0.5f), 0.25f},
      {"easeOutQuad half", Easing::easeOutQuad(0, 1, 0.5f), 0.75f},
      {"easeInOutQuad half", Easing::easeInOutQuad(0, 1, 0.5f), 0.5f},
      {"clerp through the seam", Easing::clerp(350, 10, 0.5f), 360},
      {"clerp the other way", Easing::clerp(10, 350, 0.5f), 0},
      {"clerp half circle", Easing::clerp(0, 180, 0.5f), 90},
      {"easeInExpo at 0", Easing::easeInExpo(0, 1, 0), std::pow(2.0f, -10.0f)},
      {"easeOutExpo at 1", Easing::easeOutExpo(0, 1, 1), 1 - std::pow(2.0f, -10.0f)},
      {"easeOutElastic at 1", Easing::easeOutElastic(0, 1, 1), 1},
      {"easeInElastic at 0", Easing::easeInElastic(0, 1, 0), 0},
      {"easeOutBounce at 1", Easing::easeOutBounce(0, 1, 1), 1},
      {"easeInOutSine half", Easing::easeInOutSine(2, 4, 0.5f), 3},
      {"easeOutCubic half", Easing::easeOutCubic(0, 1, 0.5f), 0.875f},
      {"spring end", Easing::spring(0, 1, 1), 1},
  };
  for (auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-5) << c.name;
  EXPECT_EQ(Easing::easeOutElastic(0, 1, 1), 1.0f);  // exact
  EXPECT_EQ(Easing::easeInElastic(0, 1, 0), 0.0f);
}

TEST(EasingTest, BackOvershootsAndEveryCurveRunsFromStartToEnd) {
  float peak = 0, dip = 0;
  for (int i = 0; i <= 100; ++i) {
    peak = std::max(peak, Easing::easeOutBack(0, 1, i / 100.0f));
    dip = std::min(dip, Easing::easeInBack(0, 1, i / 100.0f));
  }
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(dip, -0.05f);
  for (int e = 0; e <= 32; ++e) {
    auto f = Easing::GetEasingFunction(static_cast<Easing::Ease>(e));
    ASSERT_TRUE(f) << e;
    // Expo curves start and end 2^-10 off by design; everything else is exact.
    bool expo = e >= 18 && e <= 20;
    EXPECT_NEAR(f(2, 5, 1), 5, expo ? 0.01 : 1e-4) << Easing::Name(static_cast<Easing::Ease>(e));
    if (e != 1) {
      EXPECT_NEAR(f(2, 5, 0), 2, expo ? 0.01 : 1e-4) << Easing::Name(static_cast<Easing::Ease>(e));
    }
  }
  EXPECT_FALSE(Easing::GetEasingFunction(static_cast<Easing::Ease>(33)));
  EXPECT_FALSE(Easing::GetEasingFunction(static_cast<Easing::Ease>(-1)));
}
