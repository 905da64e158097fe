#include "foundation/foundation.h"
#include "foundation/motion.h"

#include <gtest/gtest.h>

#include "support/game_test.h"

namespace {

class Listener : public Component, public IEasingListener {
 public:
  std::vector<bool> calls;
  void OnEasingFinished(bool isActive) override { calls.push_back(isActive); }
};

class EasingOnEnableTest : public GameTest {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      RegisterFoundationTypes(Registry());
      RegisterFoundationMotionTypes(Registry());
      registered = true;
    }
    GameTest::SetUp();
  }
  // One object "pop" with an EasingOnEnable (fields as JSON) and a listener added in code
  // before the scene starts running.
  EasingOnEnable* Load(const std::string& fields, const std::string& extra = "") {
    LoadScene(R"({ "objects": [ { "id": "pop", "transform": { "scale": [2, 3, 1] }, "components": [
        { "type": "EasingOnEnable", "fields": { )" + fields + R"( } } ] })" + extra + "] }");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    return FindComponent<EasingOnEnable>("pop");
  }
  float ScaleX() { return Find("pop")->GetTransform().LocalScale().x; }
};

TEST_F(EasingOnEnableTest, HiddenAtStartThenEasesInWithOvershoot) {
  auto* e = Load("");
  SceneObject* pop = Find("pop");
  Step();
  EXPECT_FALSE(pop->ActiveSelf());  // hidden at its first frame
  EXPECT_EQ(pop->GetTransform().LocalScale(), Vector3::One());
  int finished = 0;
  bool last = false;
  auto sub = e->OnEasingFinished.Subscribe([&](bool in) { ++finished; last = in; });

  pop->SetActive(true);
  EXPECT_TRUE(e->IsEasing());
  EXPECT_FLOAT_EQ(ScaleX(), 0.001f);
  float peak = 0;
  int frames = 0;
  while (e->IsEasing() && frames < 200) {
    Step();
    ++frames;
    peak = std::max(peak, ScaleX());
  }
  // 0.6 s of easing after up to 0.3 s of delay, at 60 frames per second.
  EXPECT_GE(frames, 36);
  EXPECT_LE(frames, 56);
  EXPECT_GT(peak, 1.05f);  // easeOutBack overshoots
  EXPECT_EQ(pop->GetTransform().LocalScale(), Vector3::One());
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(last);
}

TEST_F(EasingOnEnableTest, DisableWaitsForTheEaseInButForceDisableDoesNot) {
  auto* e = Load(R"("_randomOffset": 0, "_startsDisabled": false)");
  auto* listener = Find("pop")->AddComponent<Listener>();
  Step();
  ASSERT_TRUE(e->IsEasing());
  e->Disable();  // ignored while easing in
  Step(50);
  EXPECT_TRUE(Find("pop")->ActiveSelf());
  EXPECT_FALSE(e->IsEasing());

  Find("pop")->SetActive(false);
  Find("pop")->SetActive(true);
  Step(2);
  e->ForceDisable();  // stops the ease-in and eases out at once
  EXPECT_FLOAT_EQ(ScaleX(), 1.0f);
  Step(50);
  EXPECT_FALSE(Find("pop")->ActiveSelf());
  EXPECT_FLOAT_EQ(ScaleX(), 0.001f);
  // The listener was added after creation, so only direct subscribers hear; the
  // object's listeners are collected when it is created.
  EXPECT_TRUE(listener->calls.empty());
}

TEST_F(EasingOnEnableTest, ListenersAndToggle) {
  // The listener is authored on the object, so it is collected at creation.
  static bool registered = false;
  if (!registered) {
    Registry().Add<Listener>("TestEasingListener");
    registered = true;
  }
  LoadScene(R"({ "objects": [ { "id": "pop", "components": [
      { "type": "EasingOnEnable", "fields": { "_randomOffset": 0 } }, { "type": "TestEasingListener" } ] } ] })");
  auto* e = FindComponent<EasingOnEnable>("pop");
  auto* listener = FindComponent<Listener>("pop");
  Step();
  EXPECT_FALSE(Find("pop")->ActiveSelf());
  EXPECT_TRUE(listener->calls.empty());  // hiding at start raises nothing

  e->Toggle();  // inactive: activates, which eases in
  EXPECT_TRUE(Find("pop")->ActiveSelf());
  EXPECT_FLOAT_EQ(ScaleX(), 0.001f);  // no delay: the first step is in the frame of the request
  Step(40);
  e->Toggle();  // active: eases out, then deactivates
  Step(40);
  EXPECT_FALSE(Find("pop")->ActiveSelf());
  EXPECT_EQ(listener->calls, (std::vector<bool>{true, false}));

  // Deactivation from outside during an easing stops it silently.
  e->Toggle();
  Step(5);
  Find("pop")->SetActive(false);
  EXPECT_FALSE(e->IsEasing());
  EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(EasingOnEnableTest, EventAfterEasingFiresForItsDirection) {
  LoadScene(R"({ "objects": [
      { "id": "pop", "components": [ { "type": "EasingOnEnable", "fields": { "_randomOffset": 0 } } ] },
      { "id": "after", "components": [ { "type": "EventAfterEasing", "fields": {
          "_easingOnEnable": "@pop/EasingOnEnable", "_fireAfterEnable": false, "_disableAfterwards": false,
          "_event": [ { "target": "@pop/EasingOnEnable", "method": "Toggle" } ] } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* e = FindComponent<EasingOnEnable>("pop");
  Step();
  e->Toggle();
  Step(40);
  EXPECT_TRUE(Find("after")->ActiveSelf());  // an ease-in does not fire it
  e->Toggle();
  Step(40);
  // After the ease-out it fired (toggling the object back on) and switched itself off.
  EXPECT_FALSE(Find("after")->ActiveSelf());
  EXPECT_TRUE(Find("pop")->ActiveSelf());
}

TEST_F(EasingOnEnableTest, AgentsStayOffUntilGrownThenLandOnTheMesh) {
  RegisterNavigationTypes(Registry());
  RegisterAnimationTypes(Registry());
  NavigationSystem nav;
  GetEngine().AddSystem(&nav);
  NavMesh::AddNavMeshData({NavPolygon{{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, NavArea::Walkable}});
  LoadScene(R"({ "objects": [
      { "id": "near", "transform": { "position": [4.05, 2, 0] }, "components": [ { "type": "NavAgent" },
          { "type": "EasingOnEnableForAgents", "fields": { "_randomOffset": 0, "_startsDisabled": false,
              "_agent": "@near/NavAgent" } } ] },
      { "id": "far", "transform": { "position": [5, 2, 0] }, "components": [ { "type": "NavAgent" },
          { "type": "Animator" }, { "type": "AnimatorEasingListener", "fields": { "_animator": "@far/Animator" } },
          { "type": "NavMeshAgentEasingListener", "fields": { "_agent": "@far/NavAgent" } },
          { "type": "EasingOnEnable", "fields": { "_randomOffset": 0, "_startsDisabled": false } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* nearAgent = FindComponent<NavAgent>("near");
  auto* farAgent = FindComponent<NavAgent>("far");
  EXPECT_FALSE(nearAgent->Enabled());
  EXPECT_FALSE(farAgent->Enabled());
  EXPECT_FALSE(FindComponent<Animator>("far")->Enabled());
  Step(45);
  EXPECT_TRUE(nearAgent->Enabled());
  EXPECT_TRUE(farAgent->Enabled());
  EXPECT_TRUE(FindComponent<Animator>("far")->Enabled());
  EXPECT_NEAR(Find("near")->GetTransform().Position().x, 4.0f, 0.01f);  // warped onto the mesh
  EXPECT_FLOAT_EQ(Find("far")->GetTransform().Position().x, 5.0f);  // too far: only switched on
  GetEngine().RemoveSystem(&nav);
}

}  // namespace
