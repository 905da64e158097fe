#pragma once
// The camera rig in a running engine: the handler on the camera with its four
// states, the input hub fed by the synthetic device, a headless renderer (for
// visibility), a frog and a stand-in for the scene-flow service's current level.
//
// The camera sees 10 units of height on a 1280 x 720 screen: 72 pixels a unit,
// 17.78 units across.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "input/camera/camera.h"
#include "input/input.h"
#include "input/input_hub.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/game_test.h"

// The scene-flow service as the camera sees it.
class CurrentLevelStandIn : public Component, public ICurrentLevel {
 public:
  std::string identifier = "level01";
  std::string CurrentLevelIdentifier() const override { return identifier; }
};

// Records the frame of every call of its operation (a configured callback's target).
class FrameRecorder : public Component {
 public:
  std::vector<int64_t> frames;
  void Hit() { frames.push_back(Time::FrameCount()); }
  template <class B>
  static void Describe(B& t) {
    t.Operation("Hit", &FrameRecorder::Hit);
  }
};

// The rig with the states, a frog with a sprite, the hub; `extra` objects are appended.
inline std::string CameraScene(const std::string& extra = "") {
  return R"({"objects": [
    {"id": "input", "name": "Input", "components": [
      {"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},
      {"type": "InputHandler", "fields": {"_playerInput": "@input/PlayerInput",
                                           "_inputData": "asset:input/input_data.json"}}]},
    {"id": "rig", "name": "Rig", "tag": "MainCamera", "transform": {"position": [0, 0, -2]}, "components": [
      {"type": "Camera"},
      {"type": "CameraStateHandler", "fields": {"_state": "@waiting/CameraState_Waiting", "_camera": "@rig/Camera",
        "_followTransform": "@follow/CameraState_FollowTransform", "_waiting": "@waiting/CameraState_Waiting",
        "_forceFraming": "@framing/CameraState_ForceFraming"}},
      {"type": "RegisterCameraStateHandler"}]},
    {"id": "follow", "name": "Follow", "parent": "rig", "active": false, "components": [
      {"type": "CameraState_FollowTransform", "fields": {"_MoveCamera": "@drag"}},
      {"type": "CameraState_AddOn_Input"}]},
    {"id": "drag", "name": "Drag", "parent": "rig", "active": false, "components": [
      {"type": "CameraState_MoveCamera", "fields": {"_Waiting": "@waiting", "_inputData": "asset:input/input_data.json"}}]},
    {"id": "waiting", "name": "Waiting", "parent": "rig", "components": [
      {"type": "CameraState_Waiting", "fields": {"_FollowTransform": "@follow", "_MoveCamera": "@drag"}},
      {"type": "CameraState_AddOn_Input"}]},
    {"id": "framing", "name": "Framing", "parent": "rig", "active": false, "components": [
      {"type": "CameraState_ForceFraming", "fields": {"_Waiting": "@waiting"}}]},
    {"id": "frog", "name": "Frog", "components": [
      {"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#0"}}]},
    {"id": "level", "name": "Level", "components": [{"type": "CurrentLevelStandIn"}]})" +
         extra + "]}";
}

class CameraTest : public GameTest {
 protected:
  std::unique_ptr<InputEngineSystem> input;
  std::unique_ptr<RenderSystem> render;
  CameraStateHandler* handler = nullptr;
  CurrentLevelStandIn* level = nullptr;
  InputData* data = nullptr;
  Transform* rig = nullptr;
  Transform* frog = nullptr;

  void SetUp() override {
    contentRoot_ = "content";
    RegisterFoundationTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterInputTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterCameraTypes(Registry());
    Registry().Add<CurrentLevelStandIn>("CurrentLevelStandIn");
    Registry().Add<FrameRecorder>("FrameRecorder");
    GameTest::SetUp();
    input = std::make_unique<InputEngineSystem>(GetEngine());
    RenderConfig rc;
    rc.headless = true;
    render = std::make_unique<RenderSystem>(rc);
    GetEngine().AddSystem(render.get());
  }
  void TearDown() override {
    GetEngine().RemoveSystem(render.get());
    render.reset();
    input.reset();
    GameTest::TearDown();
  }

  // Loads the scene, registers the current level ("level01" unless told) and runs
  // the first frame, in which the handler restarts on a scene without a player.
  void LoadRig(const std::string& identifier = "level01", const std::string& extra = "") {
    LoadScene(CameraScene(extra));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    handler = FindComponent<CameraStateHandler>("Rig");
    level = FindComponent<CurrentLevelStandIn>("Level");
    ASSERT_NE(handler, nullptr);
    level->identifier = identifier;
    Referencer::Instance()->Register<ICurrentLevel>(level);
    data = FindComponent<InputHandler>("Input")->_inputData.Get();
    rig = &Find("Rig")->GetTransform();
    frog = &Find("Frog")->GetTransform();
    Step();
  }
  SyntheticInput& Device() { return input->Synthetic(); }
  Camera* Cam() { return FindComponent<Camera>("Rig"); }
  template <class S>
  S* State(const char* object) {
    return FindComponent<S>(object);
  }
  // The name of the object of the handler's current state ("" when none).
  std::string Current() {
    CameraState* s = handler->GetCurrentState();
    return s ? s->Owner().Name() : "";
  }
  // Starts a level on the frog and runs one frame.
  void StartOnFrog(Vector3 at = {0, 0, 0}) {
    frog->SetPosition(at);
    handler->StartNewScene(frog);
    Step();
  }
};

// Vector comparison within a tolerance, naming the axis that is off.
#define EXPECT_VEC_NEAR(a, b, tol)          \
  do {                                      \
    Vector3 a_ = (a), b_ = (b);             \
    EXPECT_NEAR(a_.x, b_.x, tol) << "x";    \
    EXPECT_NEAR(a_.y, b_.y, tol) << "y";    \
    EXPECT_NEAR(a_.z, b_.z, tol) << "z";    \
  } while (0)
