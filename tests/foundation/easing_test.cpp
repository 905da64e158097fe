/*
 * Checks the easing functions by single known values, by properties the curves share, and against
 * a table of reference values. The first test calls the functions by name; the other two reach
 * them through GetEasingFunction with an integer cast to Easing::Ease. Their loops rely on the
 * enumeration running from 0 to 32 without gaps, and the table relies on its order as well.
 */
#include <cmath>
#include <iterator>

#include "foundation/easing.h"
#include "support/game_test.h"

TEST(EasingTest, KnownValues) {
  // The curve is evaluated while the table is built, so got already holds the result and the loop
  // only compares.
  struct Case {
    const char* name;
    float got, want;
  };
  // linear clamps its time, so 1.5 gives the end value 10, while easeInQuad does not: 10 * 1.5 *
  // 1.5 = 22.5. clerp takes the shorter way round a circle of 360 degrees and does not wrap its
  // result: from 350 to 10 is 20 degrees forward, halfway 360; from 10 to 350 is 20 degrees back,
  // halfway 0.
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
  // The loop allows 1e-5; these two ends must be hit exactly, so a result that is only rounded
  // close fails here.
  EXPECT_EQ(Easing::easeOutElastic(0, 1, 1), 1.0f);  // exact
  EXPECT_EQ(Easing::easeInElastic(0, 1, 0), 0.0f);
}

TEST(EasingTest, BackOvershootsAndEveryCurveRunsFromStartToEnd) {
  // Both extremes start at 0, so peak passes 1 only by a real overshoot and dip goes negative only
  // by a real swing behind the start. In the table below easeOutBack is at 5.263 on its way from 2
  // to 5, or 1.088 of the range, so the limit of 1.05 leaves room.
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
    // Over a range of 3 the expo offset is 3 / 1024, about 0.003, which 0.01 admits and 1e-4 would
    // not.
    EXPECT_NEAR(f(2, 5, 1), 5, expo ? 0.01 : 1e-4) << Easing::Name(static_cast<Easing::Ease>(e));
    if (e != 1) {
      EXPECT_NEAR(f(2, 5, 0), 2, expo ? 0.01 : 1e-4) << Easing::Name(static_cast<Easing::Ease>(e));
    }
  }
  // One step past either end of the enumeration must give an empty function.
  EXPECT_FALSE(Easing::GetEasingFunction(static_cast<Easing::Ease>(33)));
  EXPECT_FALSE(Easing::GetEasingFunction(static_cast<Easing::Ease>(-1)));
}

// Every curve inside its range, where each branch of the in-out forms is taken
// at least once. The expected values do not come from the code under test: they
// were worked out from Penner's equations (written out again, in double precision
// and partly in mirrored form) by tools/easing_table.py, whose output is pasted here.
TEST(EasingTest, EveryCurveInsideItsRangeMatchesAnIndependentReference) {
  // want[i] belongs to times[i]. For example easeInOutQuad at 0.3 is 2 + 3 * 2 * 0.09 = 2.54, and
  // at 0.7, on its second branch, 2 + 3 * (1 - 2 * 0.09) = 4.46.
  struct Row {
    const char* name;
    float want[5];
  };
  const float times[5] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
  // start 2, end 5; t = 0.1, 0.3, 0.5, 0.7, 0.9
  const Row rows[] = {
      {"linear", {2.3000000f, 2.9000000f, 3.5000000f, 4.1000000f, 4.7000000f}},
      {"clerp", {2.3000000f, 2.9000000f, 3.5000000f, 4.1000000f, 4.7000000f}},
      {"spring", {2.9386299f, 4.2842597f, 5.1530474f, 5.0662399f, 5.0126544f}},
      {"easeInQuad", {2.0300000f, 2.2700000f, 2.7500000f, 3.4700000f, 4.4300000f}},
      {"easeOutQuad", {2.5700000f, 3.5300000f, 4.2500000f, 4.7300000f, 4.9700000f}},
      {"easeInOutQuad", {2.0600000f, 2.5400000f, 3.5000000f, 4.4600000f, 4.9400000f}},
      {"easeInCubic", {2.0030000f, 2.0810000f, 2.3750000f, 3.0290000f, 4.1870000f}},
      {"easeOutCubic", {2.8130000f, 3.9710000f, 4.6250000f, 4.9190000f, 4.9970000f}},
      {"easeInOutCubic", {2.0120000f, 2.3240000f, 3.5000000f, 4.6760000f, 4.9880000f}},
      {"easeInQuart", {2.0003000f, 2.0243000f, 2.1875000f, 2.7203000f, 3.9683000f}},
      {"easeOutQuart", {3.0317000f, 4.2797000f, 4.8125000f, 4.9757000f, 4.9997000f}},
      {"easeInOutQuart", {2.0024000f, 2.1944000f, 3.5000000f, 4.8056000f, 4.9976000f}},
      {"easeInQuint", {2.0000300f, 2.0072900f, 2.0937500f, 2.5042100f, 3.7714700f}},
      {"easeOutQuint", {3.2285300f, 4.4957900f, 4.9062500f, 4.9927100f, 4.9999700f}},
      {"easeInOutQuint", {2.0004800f, 2.1166400f, 3.5000000f, 4.8833600f, 4.9995200f}},
      {"easeInSine", {2.0369350f, 2.3269804f, 2.8786797f, 3.6380285f, 4.5306966f}},
      {"easeOutSine", {2.4693034f, 3.3619715f, 4.1213203f, 4.6730196f, 4.9630650f}},
      {"easeInOutSine", {2.0734152f, 2.6183221f, 3.5000000f, 4.3816779f, 4.9265848f}},
      {"easeInExpo", {2.0058594f, 2.0234375f, 2.0937500f, 2.3750000f, 3.5000000f}},
      {"easeOutExpo", {3.5000000f, 4.6250000f, 4.9062500f, 4.9765625f, 4.9941406f}},
      {"easeInOutExpo", {2.0058594f, 2.0937500f, 3.5000000f, 4.9062500f, 4.9941406f}},
      {"easeInCirc", {2.0150377f, 2.1381824f, 2.4019238f, 2.8575715f, 3.6923303f}},
      {"easeOutCirc", {3.3076697f, 4.1424285f, 4.5980762f, 4.8618176f, 4.9849623f}},
      {"easeInOutCirc", {2.0303062f, 2.3000000f, 3.5000000f, 4.7000000f, 4.9696938f}},
      {"easeInBounce", {2.0356250f, 2.2081250f, 2.7031250f, 2.9581250f, 4.7731250f}},
      {"easeOutBounce", {2.2268750f, 4.0418750f, 4.2968750f, 4.7918750f, 4.9643750f}},
      {"easeInOutBounce", {2.0900000f, 2.1350000f, 3.5000000f, 4.8650000f, 4.9100000f}},
      {"easeInBack", {1.9570573f, 1.7594014f, 1.7369075f, 2.2786032f, 3.7735161f}},
      {"easeOutBack", {3.2264839f, 4.7213968f, 5.2630925f, 5.2405986f, 5.0429427f}},
      {"easeInOutBack", {1.8874443f, 1.7634995f, 3.5000000f, 5.2365005f, 5.1125557f}},
      {"easeInElastic", {2.0058594f, 1.9882812f, 1.9531250f, 2.3750000f, 1.2500000f}},
      {"easeOutElastic", {5.7500000f, 4.6250000f, 5.0468750f, 5.0117188f, 4.9941406f}},
      {"easeInOutElastic", {1.9970703f, 1.9531250f, 3.5000000f, 5.0468750f, 5.0029297f}},
  };
  // The loop reads rows up to index 32, so a wrong row count has to end the test before that.
  ASSERT_EQ(std::size(rows), 33u);
  for (int e = 0; e < 33; ++e) {
    const Row& row = rows[e];
    SCOPED_TRACE(row.name);
    // Rows and curves are paired by position alone; this stops at the first one out of order
    // instead of comparing a curve with another's numbers.
    ASSERT_STREQ(Easing::Name(static_cast<Easing::Ease>(e)), row.name) << "rows follow the enumeration";
    auto curve = Easing::GetEasingFunction(static_cast<Easing::Ease>(e));
    ASSERT_TRUE(curve);
    // Single-precision arithmetic against a double-precision reference.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(curve(2, 5, times[i]), row.want[i], 2e-5) << "t = " << times[i];
  }
}
