// UI mode for an interface group in the world: entering switches the binding to
// "UI", selects the first control, frames the group and stops the dead-zone
// follow; "Cancel" or ExitGroup goes back; the stand point's intent enters at once
// and leaves when another order replaces it.
#include <gtest/gtest.h>

#include "selection_fixture.h"

namespace {

class UIModeTest : public SelectionTest {
 protected:
  void Load(const std::string& extra = "") {
    LoadRig("level01", Overlay(Control("first", "Button", {0, 0}) + Control("other", "Button", {0, 200}) + R"(,
      {"id": "mode", "components": [{"type": "UIModeHandler"}]},
      {"id": "focus", "transform": {"position": [4, 1, 0]}, "components": [{"type": "FramingAction"}]})" + extra));
    deadzone = Find("Rig")->AddComponent<CameraState_AddOn_DeadzoneFollow>();
    mode = FindComponent<UIModeHandler>("mode");
    cancel = binding()->FindAction("UI/Cancel");
    ASSERT_NE(cancel, nullptr);
    Step();
  }
  PlayerInput* binding() { return FindComponent<PlayerInput>("Input"); }
  std::string Map() {
    InputActionMap* m = binding()->CurrentActionMap();
    return m ? m->Name() : "";
  }
  Selectable* First() { return FindComponent<Button>("first"); }
  FramingAction* Focus() { return FindComponent<FramingAction>("focus"); }

  UIModeHandler* mode = nullptr;
  CameraState_AddOn_DeadzoneFollow* deadzone = nullptr;
  InputAction* cancel = nullptr;
};

TEST_F(UIModeTest, EnteringTwiceChangesNothingAndCancelRestoresTheGame) {
  Load();
  size_t listeners = cancel->OnPerformed.Count();
  ASSERT_EQ(Map(), "InGame");

  mode->EnterGroup(First(), Focus());
  EXPECT_TRUE(mode->IsUIMode());
  EXPECT_EQ(Map(), "UI");
  EXPECT_EQ(Selected(), Find("first"));
  EXPECT_FALSE(deadzone->Enabled());
  EXPECT_EQ(Current(), "Framing") << "the camera frames the group";
  EXPECT_EQ(cancel->OnPerformed.Count(), listeners + 1);

  mode->EnterGroup(FindComponent<Button>("other"), Focus());
  EXPECT_EQ(cancel->OnPerformed.Count(), listeners + 1) << "subscribed once";
  EXPECT_EQ(Selected(), Find("first")) << "the second call changes nothing";

  // The UI map's "Cancel" (escape), not the in-game one.
  Device().Key("escape", true);
  Step();
  Device().Key("escape", false);
  Step();
  EXPECT_FALSE(mode->IsUIMode());
  EXPECT_EQ(Map(), "InGame");
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_TRUE(deadzone->Enabled());
  EXPECT_EQ(cancel->OnPerformed.Count(), listeners);

  // Outside UI mode, leaving changes nothing.
  binding()->SwitchCurrentActionMap("UI");
  mode->ExitGroup();
  EXPECT_EQ(Map(), "UI");
}

TEST_F(UIModeTest, WithoutTheCameraServiceEnteringIsLoggedAndDoesNothing) {
  Load();
  Object::Destroy(Find("Rig"));
  Step();
  mode->EnterGroup(First(), Focus());
  EXPECT_FALSE(mode->IsUIMode());
  EXPECT_EQ(Map(), "InGame");
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Missing reference for type CameraStateHandler"), 1);
}

TEST_F(UIModeTest, DeactivatingTheHandlerLeavesUIMode) {
  Load();
  mode->EnterGroup(First(), Focus());
  mode->Owner().SetActive(false);
  EXPECT_EQ(Map(), "InGame");
  EXPECT_TRUE(deadzone->Enabled());
}

// The frog walks to the stand point; the group is entered at once; tapping
// elsewhere (a new walking order) cancels the intent and leaves the group.
TEST_F(UIModeTest, TappingElsewhereLeavesTheGroup) {
  NavigationSystem nav;
  GetEngine().AddSystem(&nav);
  NavMeshDataInstance ground = NavMesh::AddNavMeshData(std::vector<NavPolygon>{
      NavPolygon{{{-6, -4}, {-6, 4}, {6, 4}, {6, -4}}, NavArea::Walkable}});
  Load(R"(, {"id": "stand", "transform": {"position": [3, 0, 0]}},
    {"id": "kiosk", "components": [{"type": "UIGroupIntentSource", "fields": {"_modeHandler": "@mode/UIModeHandler",
      "_firstSelectable": "@first/Button", "_cameraFocusPoint": "@focus/FramingAction", "_standPoint": "@stand"}}]},
    {"id": "walker", "transform": {"position": [-3, 0, 0]}, "components": [
      {"type": "NavAgent", "fields": {"_speed": 4}}, {"type": "Animator"}, {"type": "SpriteRenderer"},
      {"type": "CharacterMovement", "fields": {"_animator": "@walker/Animator", "_sprite": "@walker/SpriteRenderer"}},
      {"type": "CharacterEventHandler", "fields": {"_characterMovement": "@walker/CharacterMovement"}}]})");
  auto* frog = FindComponent<CharacterEventHandler>("walker");
  frog->SetIntent(FindComponent<UIGroupIntentSource>("kiosk")->GetIntent());
  EXPECT_TRUE(mode->IsUIMode()) << "entered without waiting for the arrival";
  EXPECT_EQ(Selected(), Find("first"));
  StepSeconds(2.5f);
  EXPECT_NEAR(Find("walker")->GetTransform().Position().x, 3, 0.05f);
  EXPECT_TRUE(mode->IsUIMode()) << "the arrival leaves the group entered";
  EXPECT_NE(frog->GetIntent(), nullptr);

  frog->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{-2, 0, 0}));
  EXPECT_FALSE(mode->IsUIMode());
  EXPECT_EQ(Map(), "InGame");
  EXPECT_EQ(Selected(), nullptr);
  NavMesh::RemoveNavMeshData(ground);
  GetEngine().RemoveSystem(&nav);
}

}  // namespace
