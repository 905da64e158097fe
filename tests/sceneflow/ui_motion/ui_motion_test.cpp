/*
 * Checks three UI components in scenes built from JSON: a mover that works through a queue of
 * steps, a button that hops, and a layout that stacks its children. The mover and the button are
 * driven frame by frame, and their positions are read between steps. The layout test runs no
 * frames and instead creates a UiSystem and asks it for one layout pass. Expected values follow
 * from the numbers in each scene, so a change to a scene's fields needs a matching change in the
 * checks.
 */
#include "sceneflow/ui_motion.h"

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "support/game_test.h"

namespace {

class UiMotionTest : public GameTest {
 protected:
  void SetUp() override {
    // The flag is static, so only the first test of the process registers the types, and later
    // tests rely on the registry keeping them.
    static bool registered = false;
    if (!registered) {
      RegisterFoundationTypes(Registry());
      RegisterUiTypes(Registry());
      RegisterSceneflowUiTypes(Registry());
      registered = true;
    }
    GameTest::SetUp();
  }
  void TearDown() override {
    // The time scale is static state, so it is put back to 1 to keep a changed value from slowing
    // or speeding the next test.
    Time::SetTimeScale(1);
    GameTest::TearDown();
  }
};

// The steps last 0.5 s, 0.25 s of pause and 1 s. After 0.6 s only the first is done, with x and y
// at (2, 1) and z kept at 3. By 2.6 s all 1.75 s have passed, and the relative step has moved x
// from 2 to 1.
TEST_F(UiMotionTest, MoveTransformPlaysItsQueueAndRaisesEachStepsEvent) {
  LoadScene(R"({ "objects": [
      { "id": "mover", "transform": { "position": [0, 0, 3] }, "components": [
          { "type": "MoveTransform", "fields": { "Queue": [ "@step1/MoveTransformData", "@step2/MoveTransformData" ] } } ] },
      { "id": "step1", "components": [ { "type": "MoveTransformData", "fields": {
          "_moveData": { "space": "absolute", "targetPosition": [2, 1], "time": 0.5 } } } ] },
      { "id": "step2", "components": [ { "type": "MoveTransformData", "fields": {
          "_mode": "pause", "_pauseData": { "time": 0.25 } } } ] },
      { "id": "step3", "components": [ { "type": "MoveTransformData", "fields": {
          "_moveData": { "space": "relative", "targetPosition": [-1, 0], "time": 0 } } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* ev = GetContent().CreateAsset<GameEvent>("step-done");
  // All three steps share one event, so the listener's count is the number of finished steps, the
  // pause included.
  for (const char* s : {"step1", "step2", "step3"}) FindComponent<MoveTransformData>(s)->_gameEvent = ev;
  SceneObject* listenerObject = SceneObject::Create("listener");
  // Kept inactive while it is wired, so the listener already has its event when it becomes
  // enabled.
  listenerObject->SetActive(false);
  auto* listener = listenerObject->AddComponent<GameEventListener>();
  listener->Event = ev;
  int raised = 0;
  auto sub = listener->Response.AddListener([&] { ++raised; });
  listenerObject->SetActive(true);

  auto* mover = FindComponent<MoveTransform>("mover");
  Step();  // the first frame starts the queue
  EXPECT_FALSE(Find("step1")->ActiveSelf());  // a step's object is switched off when it runs
  EXPECT_TRUE(mover->IsMoving());
  mover->StartMoving(FindComponent<MoveTransformData>("step3"));  // queued behind the rest
  StepSeconds(0.6f);
  EXPECT_EQ(Find("mover")->GetTransform().LocalPosition(), (Vector3{2, 1, 3}));
  EXPECT_EQ(raised, 1);
  StepSeconds(2.0f);
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(Find("mover")->GetTransform().LocalPosition(), (Vector3{1, 1, 3}));
  EXPECT_FLOAT_EQ(FindComponent<MoveTransformData>("step3")->_moveData.time, 1);  // 0 became 1
  EXPECT_FALSE(mover->IsMoving());
}

TEST_F(UiMotionTest, JumpingButtonHopsTwiceAndLandsWhereItStarted) {
  LoadScene(R"({ "objects": [
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "button", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_anchoredPosition": [10, 20] } }, { "type": "JumpingButton" } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  auto* jump = FindComponent<JumpingButton>("button");
  auto* rt = FindComponent<RectTransform>("button");
  jump->Jump();
  jump->Jump();  // ignored while hopping
  float peak = 0;
  int frames = 0;
  // The limit of 300 frames, 5 s at 60 per second, ends the loop if the hop never finishes, and
  // the duration check then fails instead of the test hanging.
  while (jump->IsJumping() && frames < 300) {
    Step();
    ++frames;
    // Height is measured from the button's resting y of 20, not from the canvas.
    peak = std::max(peak, rt->AnchoredPosition().y - 20);
  }
  EXPECT_GE(peak, 152.0f);  // easeInOutBack overshoots the first hop's height
  EXPECT_LT(peak, 152.0f * 1.2f);
  // 0.5 + 0.25 s, 0.2 s pause, 0.333 + 0.167 s.
  EXPECT_NEAR(frames * (1.0f / 60), 1.45f, 0.1f);
  EXPECT_EQ(rt->AnchoredPosition(), (Vector2{10, 20}));
}

TEST_F(UiMotionTest, CustomVerticalLayoutStacksFromTheTop) {
  LoadScene(R"({ "objects": [
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "page", "parent": "canvas", "components": [
          { "type": "RectTransform", "fields": { "_sizeDelta": [300, 500] } },
          { "type": "CustomVerticalLayout", "fields": { "spacing": 10,
              "_padding": { "_left": 20, "_right": 10, "_top": 30, "_bottom": 5 } } } ] },
      { "id": "headline", "parent": "page", "components": [ { "type": "RectTransform" },
          { "type": "LayoutElement", "fields": { "_preferredHeight": 40 } } ] },
      { "id": "text", "parent": "page", "components": [ { "type": "RectTransform" },
          { "type": "LayoutElement", "fields": { "_preferredHeight": 100 } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // Layout runs only when UpdateLayout is called here, and sizes and corners must be read after
  // it.
  UiSystem ui(UiConfig{{800, 600}, 0});
  ui.UpdateLayout();
  auto* page = FindComponent<CustomVerticalLayout>("page");
  // Top and bottom padding, both preferred heights and a single gap of 10 give 185. Spacing counts
  // between children, not after the last one.
  EXPECT_FLOAT_EQ(page->PreferredHeight(), 30 + 5 + 40 + 100 + 10);
  auto* headline = FindComponent<RectTransform>("headline");
  auto* text = FindComponent<RectTransform>("text");
  // Width is the page's 300 less the side paddings of 20 and 10. Heights stay at the preferred 40
  // and 100, although the page has room to spare.
  EXPECT_EQ(headline->Size(), (Vector2{270, 40}));
  EXPECT_EQ(text->Size(), (Vector2{270, 100}));
  // The page spans y 50..550 on the screen; children start 30 below its top.
  EXPECT_EQ(headline->GetWorldCorners()[1], (Vector3{270, 520, 0}));
  EXPECT_EQ(text->GetWorldCorners()[1], (Vector3{270, 470, 0}));
}

}  // namespace
