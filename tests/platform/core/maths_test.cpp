/*
 * Checks the maths helpers, the default curve and the clock's tick conversion against known
 * values, ranges and tolerances. The tests use no fixture and share no state, so each can be read
 * and changed alone.
 */
#include <cmath>

#include "platform/core/core.h"
#include "support/game_test.h"

TEST(MathsTest, RoundHalfToEvenTable) {
  struct Case { float in, out; };
  // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, while 2.4999 is no tie. EXPECT_EQ
  // treats -0 and 0 as equal, so the sign of zero isn't checked.
  for (Case c : {Case{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, -0.0f}, {-1.5f, -2}, {2.4999f, 2}, {3.5f, 4}})
    EXPECT_EQ(Maths::RoundHalfToEven(c.in), c.out) << c.in;
}

TEST(MathsTest, ApproximatelyIsRelative) {
  EXPECT_TRUE(Maths::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Maths::Approximately(1.0f, 1.001f));
  // A gap of 0.5 passes at a million, where it is 5e-7 of the value, while 0.001 fails at 1.
  EXPECT_TRUE(Maths::Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_TRUE(Maths::Approximately(0.0f, 0.0f));
}

TEST(MathsTest, EulerRoundTripsAndRotatesCounterClockwise) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  Vector3 e = q.EulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  Vector3 r = Quaternion::Euler(0, 0, 90) * Vector3{1, 0, 0};
  EXPECT_NEAR(r.x, 0, 1e-6);
  EXPECT_NEAR(r.y, 1, 1e-6);
}

TEST(MathsTest, QuaternionLerpBlendsTheShortWayAndOnlyTheUnclampedOneOvershoots) {
  Quaternion a = Quaternion::Euler(0, 0, 10), b = Quaternion::Euler(0, 0, 50);
  // Its dot product with a is negative, so a blend that didn't switch sign would take the long way
  // round and miss 30.
  Quaternion flipped{-b.x, -b.y, -b.z, -b.w};  // the same rotation from the other hemisphere
  struct Case { const char* name; Quaternion to; float t, clampedZ, unclampedZ; };
  const Case cases[] = {
      {"start", b, 0, 10, 10},         {"middle", b, 0.5f, 30, 30},  {"end", b, 1, 50, 50},
      {"past the end", b, 1.5f, 50, 68.85f}, {"before the start", b, -0.5f, 10, 351.15f},
      {"other hemisphere", flipped, 0.5f, 30, 30},
  };
  // At t = 1.5 the half angles 5 and 25 blend to sine 0.590 and cosine 0.861, a half angle of 34.4
  // and so 68.85 degrees; the clamped form stays at 50.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quaternion l = Quaternion::Lerp(a, c.to, c.t), u = Quaternion::LerpUnclamped(a, c.to, c.t);
    EXPECT_NEAR(l.x * l.x + l.y * l.y + l.z * l.z + l.w * l.w, 1, 1e-5);
    EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z + u.w * u.w, 1, 1e-5);
    // A normalised blend is not uniform in angle: past the ends it falls short of 70 and 350 degrees.
    EXPECT_NEAR(l.EulerAngles().z, c.clampedZ, 0.05);
    EXPECT_NEAR(u.EulerAngles().z, c.unclampedZ, 0.05);
  }
}

TEST(MathsTest, SmoothDampConvergesWithoutOvershoot) {
  float v = 0, x = 0;
  float maxSeen = 0;
  for (int i = 0; i < 600; ++i) {
    x = Maths::SmoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
    // Keeps the highest value of the whole run, since a brief overshoot would be gone by the end.
    // The 600 steps make 10 seconds, long against the smoothing time of 0.3.
    maxSeen = std::max(maxSeen, x);
  }
  EXPECT_NEAR(x, 10, 1e-3);
  EXPECT_LE(maxSeen, 10.0f);
}

TEST(MathsTest, PerlinNoiseIsSmoothAndInRange) {
  float prev = Maths::PerlinNoise(0.1f, 0.2f);
  for (int i = 1; i < 1000; ++i) {
    float n = Maths::PerlinNoise(0.1f + i * 0.01f, 0.2f);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 1);
    EXPECT_LT(std::fabs(n - prev), 0.05f);
    prev = n;
  }
  // Gradient noise is zero at whole-number points, which is the middle of the 0 to 1 range.
  EXPECT_FLOAT_EQ(Maths::PerlinNoise(3, 7), 0.5f);
}

TEST(MathsTest, DefaultCurveEasesInAndOut) {
  Curve c = Curve::EaseInOut();
  EXPECT_FLOAT_EQ(c.Evaluate(0), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(1), 1);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
  EXPECT_LT(c.Evaluate(0.1f), 0.1f);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 1);
}

TEST(MathsTest, UtcTicksCountFromYearOne) {
  // A tick is 100 ns: 719162 days lie between year 1 and 1970, at 864000000000 ticks a day.
  EXPECT_EQ(Time::TicksFromUnixSeconds(0), 621355968000000000);
  // 545 days after the start of 1970 is the middle of 1971, so no local time zone can shift the
  // year.
  LocalDateTime d = Time::LocalFromUtcTicks(Time::TicksFromUnixSeconds(86400.0 * (365 + 180)));
  EXPECT_EQ(d.year, 1971);
}
