// The camera's add-ons: the dead zone, the stick pan, the zoom by action and by
// pinch, and the spring target that trails the pointer.

#include "camera_fixture.h"
#include "characters/command_facade.h"
#include "platform/device/device.h"

namespace {

// Adds a waiting start position to the camera fixture and undoes the density override, which is
// static and would otherwise leak from the pinch table into later tests.
class CameraAddOnTest : public CameraTest {
 protected:
  void TearDown() override {
    Device::OverrideDpi(std::nullopt);
    CameraTest::TearDown();
  }
  // The camera waiting where the level start put it (on a frog at the origin).
  void WaitAtStart() {
    StartOnFrog();
    handler->Waiting();
    Step();
  }
  CameraState_Waiting* Waiting() { return State<CameraState_Waiting>("Waiting"); }
};

// ---------------------------------------------------------------------------
// Dead zone

TEST_F(CameraAddOnTest, TheDeadZoneBringsTheFrogBackIntoViewOnlyWhileEngaged) {
  LoadRig();
  auto* holder = Find("Level")->AddComponent<ActivePlayer>();
  auto* deadZone = Find("Rig")->AddComponent<CameraState_AddOn_DeadzoneFollow>();
  holder->Set(Find("Frog")->AddComponent<PlayerEventHandler>());
  WaitAtStart();
  // The view is 10 units high at 1280 x 720, so about 17.78 wide. The viewport centre is 0.5,
  // which puts a frog 0.3 of a width to the right at 0.8.
  const float viewWidth = 10.0f * 1280 / 720;
  // The frog at viewport x 0.8, beyond the zone's right edge at 0.65.
  frog->SetPosition({0.3f * viewWidth, 0.2f, 0});
  Step(5);
  EXPECT_NEAR(rig->LocalPosition().x, 0, 1e-6) << "not engaged before a direction input";

  Device().GamepadStick("leftStick", {1, 0});  // "PondWandering" engages it
  Step();
  // The overshoot is 0.8 - 0.65 = 0.15 of the width, about 2.67 units, and one frame closes 4/60
  // of it: about 0.18 units.
  float first = Waiting()->GetTargetPosition().x;
  EXPECT_NEAR(first, 0.15f * viewWidth * (4.0f / 60), 1e-4) << "the overshoot's world width times dt x 4";
  StepSeconds(3);
  float v = Cam()->WorldToViewportPoint(frog->Position()).x;
  EXPECT_NEAR(v, 0.65f, 2e-3) << "back at the zone's edge";
  // With the check above, this holds the result to at most a millionth outside the edge and 0.002
  // inside it, so the camera neither stops short nor overshoots much.
  EXPECT_LE(v, 0.65f + 1e-6f);

  // A camera drag disengages it until the next direction input.
  InputHandler::OnCameraPointerDown.Raise();
  InputHandler::OnCameraPointerUp.Raise();
  ASSERT_EQ(Current(), "Waiting");
  Vector3 held = rig->LocalPosition();
  // This puts the frog at viewport x 0.95, far outside the zone, so a camera that stands still can
  // only mean the zone is disengaged.
  frog->SetPosition({held.x + 0.45f * viewWidth, 0.2f, 0});
  Step(30);
  EXPECT_NEAR(rig->LocalPosition().x, held.x, 1e-5);
  // The stick points straight up, so the sideways movement that follows comes from the dead zone
  // and not from the stick's own direction.
  Device().GamepadStick("leftStick", {0, 1});
  Step(30);
  EXPECT_GT(rig->LocalPosition().x, held.x + 1);
  EXPECT_EQ(deadZone->GetDeadZone(), (Rect{0.35f, 0.35f, 0.3f, 0.3f}));
}

TEST_F(CameraAddOnTest, TheDeadZoneActsOnlyOnAWaitingCamera) {
  LoadRig();
  auto* deadZone = Find("Rig")->AddComponent<CameraState_AddOn_DeadzoneFollow>();
  SceneObject* cursor = SceneObject::Create("Cursor");
  // The handlers are called directly, before the start, so the zone already has a target and is
  // engaged while the camera is not yet waiting.
  deadZone->HandleFocusChanged(&cursor->GetTransform());
  deadZone->HandleMovementInput({1, 0});
  StartOnFrog();
  // The frog stays at the origin while the cursor moves 8 units away, so the camera's x tells
  // which of the two is being kept in view.
  cursor->GetTransform().SetPosition({8, 0.2f, 0});
  // Following (or framing), the dead zone leaves the camera to the state.
  Step(10);
  EXPECT_NEAR(rig->LocalPosition().x, 0, 1e-5);
  handler->Waiting();
  Step(10);
  EXPECT_GT(rig->LocalPosition().x, 0.5f) << "the focus target, not the frog, is kept in view";
}

// ---------------------------------------------------------------------------
// Stick pan

TEST_F(CameraAddOnTest, HoldingTheCameraStickPansFromOneToFiveUnitsASecond) {
  LoadRig();
  StartOnFrog();
  ASSERT_EQ(Current(), "Follow");
  std::vector<float> steps;  // x travelled per frame, units per second
  float x = rig->LocalPosition().x;
  Device().GamepadStick("rightStick", {1, 0});
  for (int i = 0; i < 80; ++i) {
    Step();
    // Distance per frame times 60 frames gives units per second.
    steps.push_back((rig->LocalPosition().x - x) * 60);
    x = rig->LocalPosition().x;
  }
  EXPECT_EQ(Current(), "Waiting") << "the stick switches a following camera to waiting";
  EXPECT_NEAR(steps[0], 1.0f, 0.01f);
  // The ramp is eased: a straight line from 1 to 5 would already be at 2 after a quarter second.
  // At the halfway point both give 3.
  EXPECT_NEAR(steps[15], 1.5f, 0.1f) << "a quarter second in";
  EXPECT_NEAR(steps[30], 3.0f, 0.1f) << "half a second in";
  EXPECT_NEAR(steps[70], 5.0f, 1e-4) << "past one second";
  EXPECT_NEAR(rig->LocalPosition().y, 0.2f, 1e-6);
  EXPECT_NEAR(rig->LocalPosition().z, -2, 1e-6);

  Device().GamepadStick("rightStick", {0, 0});
  // One frame lets the release take effect before the resting position is recorded.
  Step();
  float stoppedAt = rig->LocalPosition().x;
  Step(10);
  EXPECT_EQ(rig->LocalPosition().x, stoppedAt) << "releasing stops the pan";
  EXPECT_FALSE(Find("Waiting")->GetComponent<CameraState_AddOn_Input>()->IsPanning());

  handler->Lock();
  Device().GamepadStick("rightStick", {1, 0});
  Step(10);
  EXPECT_EQ(rig->LocalPosition().x, stoppedAt) << "a locked camera does not pan";
}

// ---------------------------------------------------------------------------
// Zoom

TEST_F(CameraAddOnTest, TheZoomActionStaysBetweenTheClampsWhileTheCameraPans) {
  LoadRig();
  auto* zoom = Find("Rig")->AddComponent<CameraZoom>();
  WaitAtStart();
  Device().Key("equals", true);  // "Zoom" +1: nearer
  // Six frames at 5 units a second move the camera 0.5, from -2 to -1.5. Nearer means a larger z,
  // as the camera sits on the negative side.
  Step(6);
  EXPECT_NEAR(rig->LocalPosition().z, -2 + 6 * 5.0f / 60, 1e-4) << "5 units a second";
  Step(60);
  EXPECT_NEAR(rig->LocalPosition().z, -1, 1e-6) << "never nearer than 1";
  Device().Key("equals", false);
  Step();
  EXPECT_FALSE(zoom->IsZooming());

  Device().Key("minus", true);
  Device().Key("rightArrow", true);  // pans at the same time
  // Two seconds would be enough for 10 units, but only 4 remain between -1 and the far clamp.
  Step(120);
  EXPECT_NEAR(rig->LocalPosition().z, -5, 1e-6) << "never farther than 5";
  EXPECT_GT(rig->LocalPosition().x, 3) << "the camera keeps panning while zooming";
  Device().Key("minus", false);
  Device().Key("rightArrow", false);
  Step();
}

// The spread in pixels is divided by the density to get inches, and each inch is worth 2 units of
// z. For example, -320 at 320 dpi is -1 inch, so -2 becomes -4; -640 is -2 inches, and -4 would
// become -8 but stops at -5.
TEST_F(CameraAddOnTest, PinchTable) {
  struct Case {
    const char* name;
    float dpi, startZ, spread, endZ;
  } cases[] = {
      {"160 pixels at 160 dpi: 2 units nearer", 160, -5, 160, -3},
      {"clamped at -1", 160, -2, 160, -1},
      {"no reported density reads as 160 dpi", 0, -5, 160, -3},
      {"a negative density too", -3, -5, 160, -3},
      {"fingers closing by an inch at 320 dpi: 2 units farther", 320, -2, -320, -4},
      {"clamped at -5", 320, -4, -640, -5},
  };
  LoadRig();
  Find("Rig")->AddComponent<CameraZoom>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device::OverrideDpi(c.dpi);
    // x and y are given values other than 0 so that the comparison below also catches a zoom that
    // disturbs them.
    rig->SetLocalPosition({1, 2, c.startZ});
    // The zoom is applied inside the event, so the position can be read without a Step.
    InputHandler::OnTouchZoom.Raise(c.spread);
    EXPECT_VEC_NEAR(rig->LocalPosition(), (Vector3{1, 2, c.endZ}), 1e-5);
  }
}

// ---------------------------------------------------------------------------
// Pointer-following target

TEST_F(CameraAddOnTest, ThePointerTargetRestsOnThePointerPlusItsAnchor) {
  struct Case {
    const char* name;
    Vector3 startAt, pointerAt, pointerMovesTo, restsAt;
  } cases[] = {
      {"started on the pointer: rests on it", {0, 0, 0}, {0, 0, 0}, {2, 1, 0}, {2, 1, 0}},
      {"started beside it: keeps the offset", {1, 0, 0}, {0, 0, 0}, {2, 1, 0}, {3, 1, 0}},
  };
  LoadRig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer must be in place before the target becomes active, since the offset between the
    // two is taken at the start. In the second row that is (1, 0, 0), so a pointer at (2, 1, 0)
    // gives a rest at (3, 1, 0).
    data->PointerWorldPoint = c.pointerAt;
    SceneObject* o = SceneObject::Create(std::string("Target ") + c.name);
    o->GetTransform().SetPosition(c.startAt);
    // Kept inactive while its fields are filled in, so that the target does not start with an
    // unset frequency or without its input data.
    o->SetActive(false);
    auto* target = o->AddComponent<SecondOrderDynamicsCameraTarget>();
    target->_InputData = data;
    target->f = 2;
    target->z = 1;
    target->r = 0.5f;  // with a response, a position in the velocity slot would rest 4 % too far
    o->SetActive(true);
    Step();
    data->PointerWorldPoint = c.pointerMovesTo;
    // Long enough for the spring to settle, as only the resting place is compared and not the way
    // there.
    StepSeconds(5);
    EXPECT_VEC_NEAR(o->GetTransform().Position(), c.restsAt, 1e-3);
  }
}

TEST_F(CameraAddOnTest, APointerTargetWithoutAFrequencyStaysAndSaysSoOnce) {
  LoadRig();
  SceneObject* o = SceneObject::Create("Unset");
  o->SetActive(false);
  // f is deliberately left at its default here, which is not above 0.
  auto* target = o->AddComponent<SecondOrderDynamicsCameraTarget>();
  target->_InputData = data;
  o->SetActive(true);
  data->PointerWorldPoint = {3, 3, 0};
  // Thirty frames with the pointer away from the target: a message repeated on every frame would
  // push the count above 1, and any following would move the object off the origin.
  Step(30);
  EXPECT_EQ(o->GetTransform().Position(), (Vector3{0, 0, 0}));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "f is not above 0"), 1);
}

}  // namespace
