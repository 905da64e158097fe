#pragma once
// The camera rig's scene (a real player binding on the shipped action asset, the
// camera handler) with the interface system on a 1280 x 720 screen, for the
// selection, the marker, the slider's edit mode and UI mode.

#include <string>

#include "../../input/camera/camera_fixture.h"
#include "characters/characters.h"
#include "foundation/motion.h"
#include "platform/navigation/navigation.h"
#include "sceneflow/sceneflow.h"

class SelectionTest : public CameraTest {
 protected:
  void SetUp() override {
    RegisterFoundationMotionTypes(Registry());
    RegisterNavigationTypes(Registry());
    RegisterPhysicsTypes(Registry());
    RegisterAnimationTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    RegisterCharacterTypes(Registry());
    RegisterSceneflowTypes(Registry());
    CameraTest::SetUp();
    UiConfig ui;
    ui.screenSize = {1280, 720};
    ui_ = std::make_unique<UiSystem>(ui);
    GetEngine().AddSystem(ui_.get());
    SetDevice(InputDeviceCategory::GamepadGeneric);
  }
  void TearDown() override {
    GetEngine().RemoveSystem(ui_.get());
    ui_.reset();
    CameraTest::TearDown();
    SetDevice(InputDeviceCategory::Unknown);
  }
  // What the device handler does when another kind of device acts.
  static void SetDevice(InputDeviceCategory c) {
    InputDeviceHandler::CurrentCategory = c;
    InputDeviceHandler::OnInputDeviceChanged.Raise(c);
  }
  // An overlay canvas "ui" holding `children` (objects with "parent": "ui").
  static std::string Overlay(const std::string& children) {
    return R"(, {"id": "ui", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
              {"id": "events", "components": [{"type": "EventSystem"}]})" + children;
  }
  // A control under the overlay canvas at `at` (pixels from the screen's centre), 200 x 50.
  static std::string Control(const std::string& id, const std::string& type, Vector2 at,
                             const std::string& fields = "{}", const std::string& extra = "") {
    return R"(, {"id": ")" + id + R"(", "parent": "ui", "components": [
      {"type": "RectTransform", "fields": {"_anchoredPosition": [)" + std::to_string(at.x) + "," +
           std::to_string(at.y) + R"(], "_sizeDelta": [200, 50]}},
      {"type": "Image"}, {"type": ")" + type + R"(", "fields": )" + fields + "}" + extra + "]}";
  }
  EventSystem* Events() { return EventSystem::Current(); }
  SceneObject* Selected() { return Events()->CurrentSelectedGameObject(); }

  std::unique_ptr<UiSystem> ui_;
};
