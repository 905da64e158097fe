#include "sceneflow/ui_motion.h"

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "support/game_test.h"

namespace {

class UiMotionTest : public GameTest {
 protected:
  void SetUp() override {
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

TEST_F(UiMotionTest, ShowGrowsWithOvershootAndCallsBackAtTheEnd) {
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

TEST_F(UiMotionTest, ShowOnAShownElementCompletesAtOnce) {
  auto* t = LoadBubble(1);
  bool called = false;
  t->Show(0, [&] { called = true; });
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_FALSE(called);  // the immediate path has no callback
  EXPECT_EQ(Scale(), 1);
}

TEST_F(UiMotionTest, ShowDuringHideIsIgnoredAndHideDuringShowStartsFromFullSize) {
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

TEST_F(UiMotionTest, HideOnAnInactiveObjectDoesNothing) {
  auto* t = LoadBubble(1, false);
  t->Hide();
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_EQ(Scale(), 1);
}

TEST_F(UiMotionTest, DelayCountsRealTime) {
  auto* t = LoadBubble(0);
  Time::SetTimeScale(0);
  t->Show(0.5f);
  Step(40);  // 0.67 s of real time with the game paused
  Time::SetTimeScale(1);
  Step(32);  // the delay is over: only the 0.5 s animation remains
  EXPECT_FALSE(t->IsAnimating());
  EXPECT_EQ(Scale(), 1);
}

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
  for (const char* s : {"step1", "step2", "step3"}) FindComponent<MoveTransformData>(s)->_gameEvent = ev;
  SceneObject* listenerObject = SceneObject::Create("listener");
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
  while (jump->IsJumping() && frames < 300) {
    Step();
    ++frames;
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
  UiSystem ui(UiConfig{{800, 600}, 0});
  ui.UpdateLayout();
  auto* page = FindComponent<CustomVerticalLayout>("page");
  EXPECT_FLOAT_EQ(page->PreferredHeight(), 30 + 5 + 40 + 100 + 10);
  auto* headline = FindComponent<RectTransform>("headline");
  auto* text = FindComponent<RectTransform>("text");
  EXPECT_EQ(headline->Size(), (Vector2{270, 40}));
  EXPECT_EQ(text->Size(), (Vector2{270, 100}));
  // The page spans y 50..550 on the screen; children start 30 below its top.
  EXPECT_EQ(headline->GetWorldCorners()[1], (Vector3{270, 520, 0}));
  EXPECT_EQ(text->GetWorldCorners()[1], (Vector3{270, 470, 0}));
}

}  // namespace
