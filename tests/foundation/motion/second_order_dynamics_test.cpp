/*
 * Tests a second-order spring filter, first on its own and then through the components that move
 * scene objects with it. The filter takes a frequency f, a damping z and a response r, turns them
 * into k1, k2 and k3, and each Update moves its position y and velocity yd towards a target.
 */
#include "foundation/motion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/game_test.h"

namespace {

TEST(SecondOrderDynamics, ConstantsAndAPureSpringStep) {
  SecondOrderDynamics d(1.0f, 0.5f, 2.0f, Vector3{0, 0, 0});
  const float pi = 3.1415927f;
  // With f 1, z 0.5 and r 2: k1 = z / (pi * f), k2 = 1 / (2 * pi * f)^2 and k3 = r * z / (2 * pi *
  // f).
  EXPECT_FLOAT_EQ(d.k1, 0.5f / pi);
  EXPECT_FLOAT_EQ(d.k2, 1.0f / (4 * pi * pi));
  EXPECT_FLOAT_EQ(d.k3, 2.0f * 0.5f / (2 * pi));
  // A target standing still at the previous target: no velocity term.
  SecondOrderDynamics s(1.0f, 0.5f, 2.0f, Vector3{1, 0, 0});
  s.xp = {1, 0, 0};
  Vector3 y = s.Update(0.01f, {1, 0, 0});
  EXPECT_EQ(y, (Vector3{1, 0, 0}));
  // Position is moved off the target by hand while yd is still 0, so only the spring term acts:
  // 0.01 * 1 / 0.0253 is about 0.39.
  s.y = {0, 0, 0};
  s.Update(0.01f, {1, 0, 0});
  EXPECT_NEAR(s.yd.x, 0.01f / s.k2, 1e-3f);  // yd = T * (x - y) / k2
}

TEST(SecondOrderDynamics, SettlesOnTheTargetAndStaysBoundedForLargeSteps) {
  struct Case {
    float f, z, r, T;
  };
  // The last two cases take steps longer than the spring's own period: 0.5 s against 0.2 s, and 1
  // s against 0.1 s. A plain integration step would grow without bound there.
  const Case cases[] = {{0.25f, 0.25f, 0.2f, 1.0f / 60}, {2.0f, 1.0f, 0.0f, 1.0f / 60}, {5.0f, 0.5f, 2.0f, 0.5f},
                        {10.0f, 0.1f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    SecondOrderDynamics d(c.f, c.z, c.r, Vector3{});
    float maxAbs = 0;
    Vector3 y;
    for (int i = 0; i < 20000; ++i) {
      y = d.Update(c.T, {3, -2, 1});
      maxAbs = std::max(maxAbs, std::fabs(y.x));
    }
    EXPECT_NEAR(y.x, 3, 1e-3f) << "f " << c.f << " T " << c.T;
    EXPECT_NEAR(y.y, -2, 1e-3f);
    EXPECT_LT(maxAbs, 3 * 3) << "no growing oscillation, f " << c.f << " T " << c.T;
  }
}

TEST(SecondOrderDynamics, UndampedKeepsOscillating) {
  SecondOrderDynamics d(1.0f, 0.0f, 0.0f, Vector3{});
  float lateMax = 0;
  for (int i = 0; i < 6000; ++i) {
    Vector3 y = d.Update(0.001f, {1, 0, 0});
    // With z 0 nothing damps the swing, which runs between 0 and 2 around the target 1. Steps
    // after 5000 cover the last second, one whole period at f 1.
    if (i > 5000) lateMax = std::max(lateMax, y.x);
  }
  EXPECT_GT(lateMax, 1.8f);  // still swings to about twice the target after 5 s
}

class SpringFollowerTest : public GameTest {
 protected:
  void SetUp() override {
    // The flag keeps registration to once per process, however many tests use this fixture.
    static bool registered = false;
    if (!registered) {
      RegisterFoundationMotionTypes(Registry());
      registered = true;
    }
    GameTest::SetUp();
  }
};

TEST_F(SpringFollowerTest, FollowerComesToRestOnItsTarget) {
  LoadScene(R"({ "objects": [
      { "id": "target", "transform": { "position": [10, 4, 0] } },
      { "id": "other", "transform": { "position": [-6, 0, 0] } },
      { "id": "follower", "transform": { "position": [0, 0, 0] }, "components": [
          { "type": "SecondOrderDynamicsObject", "fields": { "f": 1, "z": 0.7, "r": 0.5, "_Follow": "@target" } } ] },
      { "id": "flat", "transform": { "position": [0, 0, 5] }, "components": [
          { "type": "SecondOrderDynamicsObject2D", "fields": { "f": 1, "z": 1, "_Follow": "@target",
              "_Offset": [1, -1], "_Axis": "XY" } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  StepSeconds(10);
  // Exactly on the target, not beyond it (see the note in Step).
  Vector3 p = Find("follower")->GetTransform().Position();
  EXPECT_NEAR(p.x, 10, 1e-3f);
  EXPECT_NEAR(p.y, 4, 1e-3f);
  Step();
  Vector3 q = Find("flat")->GetTransform().Position();
  // The goal is the target plus the offset: (10 + 1, 4 - 1) = (11, 3).
  EXPECT_NEAR(q.x, 11, 1e-3f);
  EXPECT_NEAR(q.y, 3, 1e-3f);
  EXPECT_EQ(q.z, 0);  // pinned after every step

  // A new target pulls from where the follower is, without a reset.
  auto* follower = FindComponent<SecondOrderDynamicsObject>("follower");
  follower->SetFollow(Find("other"));
  Step();
  Vector3 after = Find("follower")->GetTransform().Position();
  // One frame later it has only begun to move towards -6; a reset onto the new target would show
  // as a jump.
  EXPECT_NEAR(after.x, 10, 0.1f);
  EXPECT_LT(after.x, 10);
  StepSeconds(10);
  EXPECT_NEAR(Find("follower")->GetTransform().Position().x, -6, 1e-3f);
}

}  // namespace
