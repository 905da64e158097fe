// Bad camera content is reported at load, naming file, object, type and field.

#include "camera_fixture.h"

namespace {

// Each row puts a single component on a lone object, loads that scene from text and compares the
// error and warning totals and the wording of the log. The log is cleared before each load and the
// scene is unloaded afterwards, so the rows stay independent. No rig is loaded: the fixture
// supplies just the registered types and the running engine.
class CameraContentTest : public CameraTest {};

TEST_F(CameraContentTest, BadCameraContentTable) {
  struct Case {
    const char* name;
    std::string component;  // one component of a lone object "x"
    // Exact totals, not minimums: the sequence row expects 2 errors from one field, because its
    // entry lacks an action and has a negative delay, although the message names just the first.
    int errors, warnings;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a handler without its states", R"({"type": "CameraStateHandler"})", 3, 1,
       "camera.json: object 'x': CameraStateHandler: field '_forceFraming': is not set"},
      {"a negative wait", R"({"type": "CameraState_Waiting", "fields": {"_FollowTransform": "@x", "_MoveCamera": "@x",
         "_timer": -1}})", 1, 0, "CameraState_Waiting: field '_timer': is negative"},
      {"a negative smoothing time", R"({"type": "CameraState_FollowTransform", "fields": {"_MoveCamera": "@x",
         "_smoothTime": -0.25}})", 1, 0, "CameraState_FollowTransform: field '_smoothTime': is negative"},
      {"a drag without a limit", R"({"type": "CameraState_MoveCamera", "fields": {"_Waiting": "@x",
         "_inputData": "asset:input/input_data.json", "_maxOffset": 0}})", 1, 0,
       "CameraState_MoveCamera: field '_maxOffset': is not above 0"},
      {"a negative hold", R"({"type": "FramingAction", "fields": {"_framingInfo": {"timer": -1}}})", 1, 0,
       "FramingAction: field '_framingInfo': timer is negative"},
      {"a sequence entry without an action and a negative delay",
       R"({"type": "MultiFramingAction", "fields": {"_actions": [{"DelayAfterwards": -1}]}})", 2, 0,
       "MultiFramingAction: field '_actions': entry 0 has no FramingAction"},
      {"inverted zoom clamps", R"({"type": "CameraZoom", "fields": {"_nearClamp": 6}})", 1, 0,
       "CameraZoom: field '_farClamp': is nearer than _nearClamp"},
      {"a dead zone past the view's edge warns", R"({"type": "CameraState_AddOn_DeadzoneFollow",
         "fields": {"_deadZone": [0.8, 0.35, 0.3, 0.3]}})", 0, 1,
       "CameraState_AddOn_DeadzoneFollow: field '_deadZone': reaches outside the view"},
      {"a pointer spring without a frequency", R"({"type": "SecondOrderDynamicsCameraTarget",
         "fields": {"_InputData": "asset:input/input_data.json"}})", 1, 0,
       "SecondOrderDynamicsCameraTarget: field 'f': is not above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs().Clear();
    int errors = 0;
    // The id "x" lets a row point its required references at "@x", the object itself. They
    // resolve, so the field under test is the one that gets reported.
    std::string scene = R"({"objects": [{"id": "x", "active": false, "components": [)" + c.component + "]}]}";
    // Bad content still yields a scene, so a null check can't detect it; the count comes back
    // through the last argument. The name "camera.json" is what messages give as the file.
    Scene* s = GetContent().LoadSceneText(scene, "camera.json", -1, &errors);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(errors, c.errors) << Logs().Text();
    EXPECT_EQ(Logs().Warnings(), c.warnings) << Logs().Text();
    // Just the first row spells out file and object. The others start at the component type, so
    // this has to match part of a log line.
    EXPECT_EQ(Logs().Count(c.message), 1) << Logs().Text();
    GetEngine().UnloadScene(*s);
  }
}

}  // namespace
