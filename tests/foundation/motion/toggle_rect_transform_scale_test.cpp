#include "foundation/motion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/foundation.h"
#include "support/game_test.h"

namespace {

class ToggleRectTransformScaleTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    GameTest::SetUp();
  }
  void TearDown() override {
    Time::SetTimeScale(1);
    GameTest::TearDown();
  }
  // A bubble whose interface object is itself, scale authored as given.
  ToggleRectTransformScale* LoadBubble(float scale, bool active = true) {
    LoadScene(R"({ "objects": [ { "id": "bubble", "active": )" + std::string(active ? "true" : "false") +
              R"(, "transform": { "scale": )" + std::to_string(scale) + R"( }, "components": [
        { "type": "RectTransform" },
        { "type": "ToggleRectTransformScale", "fields": { "_interfaceObject": "@bubble",
            "_rectTransform": "@bubble/RectTransform" } } ] } ] })");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    return FindComponent<ToggleRectTransformScale>("bubble");
  }
  float Scale() { return Find("bubble")->GetTransform().LocalScale().x; }
};

TEST_F(ToggleRectTransformScaleTest, ShowGrowsWithOvershootAndCallsBackAtTheEnd) {
  auto* t = LoadBubble(0);
  bool called = false;
  t->Show(0, [&] { called = true; });
  float peak = 0;
  int frames = 0;
  while (t->IsAnimating() && frames < 100) {
    Step();
    ++frames;
    peak = std::max(peak, Scale());
  }
  EXPECT_NEAR(frames, 30, 1);  // 0.5 s at 60 frames per second
  EXPECT_GT(peak, 1.05f);      // easeOutBack
  EXPECT_EQ(Find("bubble")->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
  EXPECT_TRUE(called);
}

TEST_F(ToggleRectTransformScaleTest, ShowOnAShownElementCompletesAtOnce) {
  auto* t = LoadBubble(1);
  bool called = false;
  t->Show(0, [&] { called = true; });
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_FALSE(called);  // the immediate path has no callback
  EXPECT_EQ(Scale(), 1);
}

TEST_F(ToggleRectTransformScaleTest, ShowDuringHideIsIgnoredAndHideDuringShowStartsFromFullSize) {
  auto* t = LoadBubble(1);
  t->Hide();
  Step(5);
  ASSERT_TRUE(t->IsAnimating());
  t->Show();  // ignored while any animation runs
  Step(40);
  EXPECT_EQ(Scale(), 0);
  EXPECT_FALSE(Find("bubble")->ActiveSelf());  // hidden ends with the object off

  t->Show();
  EXPECT_TRUE(Find("bubble")->ActiveSelf());
  Step(3);
  float during = Scale();
  EXPECT_LT(during, 0.9f);
  t->Hide();
  EXPECT_GE(Scale(), 1.0f);  // the hide starts from full size (and swells first)
  Step(40);
  EXPECT_EQ(Scale(), 0);
}

TEST_F(ToggleRectTransformScaleTest, HideOnAnInactiveObjectDoesNothing) {
  auto* t = LoadBubble(1, false);
  t->Hide();
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_EQ(Scale(), 1);
}

TEST_F(ToggleRectTransformScaleTest, DelayCountsRealTime) {
  auto* t = LoadBubble(0);
  Time::SetTimeScale(0);
  t->Show(0.5f);
  Step(40);  // 0.67 s of real time with the game paused
  Time::SetTimeScale(1);
  Step(32);  // the delay is over: only the 0.5 s animation remains
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_EQ(Scale(), 1);
}

}  // namespace
