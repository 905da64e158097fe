// The fade overlay: linear, one fade at a time, the running mark cleared before
// the callback, and no endless fade for a time of 0 or less.
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "sceneflow/sceneflow.h"
#include "support/game_test.h"

namespace {

class BlackscreenTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterRenderTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterSceneflowTypes(Registry());
    GameTest::SetUp();
    LoadScene(R"({"objects": [{"id": "o", "name": "Overlay", "components": [
      {"type": "CanvasGroup", "fields": {"_alpha": 0}},
      {"type": "Blackscreen", "fields": {"_image": "@o/CanvasGroup"}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    screen = FindComponent<Blackscreen>("Overlay");
    group = FindComponent<CanvasGroup>("Overlay");
    material = GetContent().CreateAsset<Material>("mono");
    screen->_monochromaticMaterial = material;
  }
  Blackscreen* screen = nullptr;
  CanvasGroup* group = nullptr;
  Material* material = nullptr;
};

TEST_F(BlackscreenTest, FadesLinearlyOnBothAndCallsBackOnceAfterItsMarkIsCleared) {
  int calls = 0;
  bool fadingInCallback = true;
  screen->Fade(0, 1, 0.5f, [&] {
    ++calls;
    fadingInCallback = screen->IsFading();
  });
  EXPECT_EQ(group->Alpha(), 0);
  EXPECT_TRUE(screen->IsFading());
  Step(15);  // 0.25 s: halfway, on the canvas group and "_CanvasAlpha" alike
  EXPECT_NEAR(group->Alpha(), 0.5f, 1e-5);
  EXPECT_NEAR(material->GetFloat("_CanvasAlpha", -1), 0.5f, 1e-5);
  Step(14);
  EXPECT_EQ(calls, 0);
  Step(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(fadingInCallback) << "the callback may start the next fade";
  EXPECT_EQ(group->Alpha(), 1);
  EXPECT_EQ(material->GetFloat("_CanvasAlpha", -1), 1);
  Step(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(BlackscreenTest, AFadeDuringAFadeIsIgnoredAndItsCallbackNeverCalled) {
  int first = 0, second = 0;
  screen->Fade(1, 0, 0.25f, [&] { ++first; });
  Step(5);
  screen->Fade(0, 1, 0.1f, [&] { ++second; });
  Step(60);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(group->Alpha(), 0) << "the running fade went on to its own target";
}

TEST_F(BlackscreenTest, ATimeOfZeroOrLessEndsAtTheFirstStepWithTheTarget) {
  for (float time : {0.0f, -2.0f}) {
    SCOPED_TRACE(time);
    int calls = 0;
    screen->Fade(0, 0.8f, time, [&] { ++calls; });
    EXPECT_EQ(group->Alpha(), 0);
    Step();
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.8f);
    EXPECT_FALSE(screen->IsFading());
  }
  // Also in a frame without time (the game paused): no division by zero, no endless fade.
  Time::SetTimeScale(0);
  int calls = 0;
  screen->Fade(0.8f, 0.2f, 0, [&] { ++calls; });
  Step();
  Time::SetTimeScale(1);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(group->Alpha(), 0.2f);
}

}  // namespace
