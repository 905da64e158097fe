// The action system driven through the synthetic device with a fixed clock:
// phases of buttons, values and holds on every device kind, ordering inside one
// event, device naming, touch tracking and the action asset reader.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace {

// Tests advance time by this step rather than by a real clock, so hold times come out as whole
// numbers of frames.
constexpr double kFrame = 1.0 / 60.0;

// An input system, its synthetic device and an asset read from JSON, with a
// recorder of every notification in order ("Name:Phase").
class InputFixture : public ::testing::Test {
 protected:
  // The order of the members matters: device is built from system, and destruction runs backwards,
  // so subs goes before the log its handlers write to and before the asset whose events they
  // listen to.
  InputSystem system;
  SyntheticInput device{system};
  InputActionAsset asset;
  std::vector<std::string> log;
  std::vector<Subscription> subs;
  double now = 0;

  // ReadMapsText returns the number of broken entries, so 0 means that all of the JSON was
  // accepted. Actions do not react until they are enabled.
  void Load(const std::string& maps) {
    ASSERT_EQ(asset.ReadMapsText(maps, "test"), 0);
    asset.Enable();
  }
  // Call it after Load, since the action must exist. The handlers share one log, so recording
  // several actions also shows the order between them.
  void Record(const std::string& name) {
    InputAction* a = asset.FindAction(name);
    ASSERT_NE(a, nullptr) << name;
    for (auto* ev : {&a->OnStarted, &a->OnPerformed, &a->OnCanceled})
      subs.push_back(ev->Subscribe([this, name](const InputActionContext& c) {
        log.push_back(name + ":" + InputActionPhaseName(c.phase));
      }));
  }
  // Time moves before the update, so input sent ahead of the first Frame is handled at 1/60 s, not
  // at 0. Tests send input first and then call this to have it take effect.
  void Frame() {
    now += kFrame;
    system.Update(now);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Empties the log as it joins it, so each expectation covers just what happened since the
  // previous Take. An empty string means that nothing was notified.
  std::string Take() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : " ") + l;
    log.clear();
    return s;
  }
};

// How to press and release a button, or move a value, on one device kind.
struct ButtonCase {
  // set is called with true to press and false to release. The trigger is released to 0.1 rather
  // than 0, so an analog control must count as up before it is fully at rest.
  const char* path;
  std::function<void(SyntheticInput&, bool)> set;
  InputDeviceKind kind;
};
std::vector<ButtonCase> ButtonCases() {
  return {
      {"Keyboard/space", [](SyntheticInput& d, bool on) { d.Key("space", on); }, InputDeviceKind::Keyboard},
      {"Mouse/left", [](SyntheticInput& d, bool on) { d.MouseButton("left", on, Vector2{10, 10}); },
       InputDeviceKind::Mouse},
      {"Touch/press",
       [](SyntheticInput& d, bool on) { d.Touch(3, on ? TouchPhase::Began : TouchPhase::Ended, {20, 20}); },
       InputDeviceKind::Touchscreen},
      {"Gamepad/buttonSouth", [](SyntheticInput& d, bool on) { d.GamepadButton("buttonSouth", on); },
       InputDeviceKind::Gamepad},
      {"Gamepad/rightTrigger", [](SyntheticInput& d, bool on) { d.GamepadAxis("rightTrigger", on ? 0.9f : 0.1f); },
       InputDeviceKind::Gamepad},
  };
}

// extra is pasted between two JSON members, so it must be empty or end with a comma, as in
// "interaction":"hold",. The action is always A in map M.
std::string OneAction(const std::string& path, const std::string& extra) {
  return R"([{"name":"M","actions":[{"name":"A","type":"Button",)" + extra + R"("bindings":[")" + path + R"("]}]}])";
}

// Each case reads its own asset but shares the fixture's device and clock, so a case has to
// release its control before the next one starts.
TEST_F(InputFixture, ButtonPhasesOnEveryDeviceKind) {
  for (auto& c : ButtonCases()) {
    SCOPED_TRACE(c.path);
    InputActionAsset a;
    ASSERT_EQ(a.ReadMapsText(OneAction(c.path, ""), "t"), 0);
    a.Enable();
    InputAction* act = a.FindAction("A");
    std::vector<std::string> seen;
    std::vector<InputDeviceKind> kinds;
    auto s1 = act->OnStarted.Subscribe([&](auto&) { seen.push_back("S"); });
    auto s2 = act->OnPerformed.Subscribe([&](const InputActionContext& ctx) {
      seen.push_back("P");
      ASSERT_NE(ctx.device, nullptr);
      // One entry is added per perform, so the comparison at the end checks both the device kind
      // and that the whole press performed once.
      kinds.push_back(ctx.device->Kind());
    });
    auto s3 = act->OnCanceled.Subscribe([&](auto&) { seen.push_back("C"); });
    c.set(device, true);
    Frame();
    // A plain button starts and performs in the same frame, with no wait in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"S", "P"}));
    EXPECT_TRUE(act->IsPressed());
    EXPECT_EQ(act->Phase(), InputActionPhase::Performed);
    Frames(3);  // holding a button does nothing more
    c.set(device, false);
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"S", "P", "C"}));
    EXPECT_EQ(act->Phase(), InputActionPhase::Waiting);
    EXPECT_EQ(kinds, std::vector<InputDeviceKind>{c.kind});
  }
}

// Here the press just starts the action and letting go performs it. No cancel follows the perform,
// unlike a plain button, whose release cancels.
TEST_F(InputFixture, ReleaseOnlyActionPerformsOnRelease) {
  for (auto& c : ButtonCases()) {
    SCOPED_TRACE(c.path);
    InputActionAsset a;
    ASSERT_EQ(a.ReadMapsText(OneAction(c.path, R"("interaction":"release",)"), "t"), 0);
    a.Enable();
    InputAction* act = a.FindAction("A");
    std::string seen;
    auto s1 = act->OnStarted.Subscribe([&](auto&) { seen += "S"; });
    auto s2 = act->OnPerformed.Subscribe([&](auto&) { seen += "P"; });
    auto s3 = act->OnCanceled.Subscribe([&](auto&) { seen += "C"; });
    c.set(device, true);
    Frame();
    EXPECT_EQ(seen, "S");
    c.set(device, false);
    Frame();
    EXPECT_EQ(seen, "SP");
    EXPECT_EQ(act->Phase(), InputActionPhase::Waiting);
  }
}

TEST_F(InputFixture, HoldPerformsOnceAtTheHoldTimeAndCancelsOnEarlyRelease) {
  for (auto& c : ButtonCases()) {
    SCOPED_TRACE(c.path);
    InputActionAsset a;
    // 0.25 s = 15 frames at 60 per second.
    ASSERT_EQ(a.ReadMapsText(OneAction(c.path, R"("interaction":"hold","holdTime":0.25,)"), "t"), 0);
    a.Enable();
    InputAction* act = a.FindAction("A");
    std::string seen;
    auto s1 = act->OnStarted.Subscribe([&](auto&) { seen += "S"; });
    auto s2 = act->OnPerformed.Subscribe([&](auto&) { seen += "P"; });
    auto s3 = act->OnCanceled.Subscribe([&](auto&) { seen += "C"; });

    // Held long enough: started on the press, performed 15 frames later, once.
    c.set(device, true);
    // This frame delivers the press and is where the hold time starts. The 14 frames after it
    // reach 14/60 = 0.233 s, still short of 0.25, and the next one reaches 15/60 = 0.25 s and
    // performs.
    Frame();
    EXPECT_EQ(seen, "S");
    Frames(14);
    EXPECT_EQ(seen, "S");
    Frame();
    EXPECT_EQ(seen, "SP");
    // Staying down for twice the hold time again must not perform a second time; the release then
    // cancels even though the hold was completed.
    Frames(30);
    EXPECT_EQ(seen, "SP");
    c.set(device, false);
    Frame();
    EXPECT_EQ(seen, "SPC");

    // Released early: started, then canceled, never performed.
    seen.clear();
    c.set(device, true);
    // The first of these frames is the press, so the button has been down for 9/60 = 0.15 s here
    // and is released one frame later.
    Frames(10);
    c.set(device, false);
    Frame();
    // Waits well past the hold time, to show that the early release dropped the pending perform
    // and did not merely delay it.
    Frames(20);
    EXPECT_EQ(seen, "SC");
  }
}

TEST_F(InputFixture, HoldUsesTheSettingsDefaultHoldTime) {
  // The JSON below gives no holdTime, so the action takes this value. It is set before the asset
  // is read; a later change is not covered here.
  system.MutableSettings()._defaultHoldTime = 0.5f;
  Load(OneAction("Keyboard/h", R"("interaction":"hold",)"));
  Record("A");
  EXPECT_FLOAT_EQ(asset.FindAction("A")->HoldTime(), 0.5f);
  device.Key("h", true);
  // The press takes the first of the 30 frames, which leaves 29/60 s of holding. The next frame
  // makes it 30/60 = 0.5 s.
  Frames(30);  // 0.4833 s after the press
  EXPECT_EQ(Take(), "A:Started");
  Frame();
  EXPECT_EQ(Take(), "A:Performed");
}

// Values: leaving zero starts and performs, each change performs, zero cancels.
struct ValueCase {
  const char* name;
  const char* binding;  // JSON of one binding
  std::function<void(SyntheticInput&, int)> step;  // step 0: off zero, 1: changed, 2: same again, 3: back to zero
  InputDeviceKind kind;
  int performsOnTheWayToRest = 0;  // two keys let go one after the other pass through a value
};

// One table drives every source of a Vector2 through the same four steps. Each step is followed by
// one frame, so the growth of seen tells what that step alone caused.
TEST_F(InputFixture, ValuePhasesOnEveryDeviceKind) {
  std::vector<ValueCase> cases = {
      {"gamepad stick", R"("Gamepad/leftStick")",
       [](SyntheticInput& d, int s) {
         Vector2 v[] = {{0.6f, 0}, {0.9f, 0}, {0.9f, 0}, {0.05f, 0}};  // the last is inside the dead zone
         d.GamepadStick("leftStick", v[s]);
       },
       InputDeviceKind::Gamepad},
      {"keyboard composite", R"({"composite":"2DVector","up":"Keyboard/w","down":"Keyboard/s","left":"Keyboard/a","right":"Keyboard/d"})",
       [](SyntheticInput& d, int s) {
         if (s == 0) d.Key("d", true);
         if (s == 1) d.Key("w", true);
         if (s == 2) d.Key("w", true);
         // Both releases fall in one frame but are handled one by one: up and right becomes up
         // alone, which performs, and then zero, which cancels. That is the extra perform given
         // for this case.
         if (s == 3) d.Key("d", false), d.Key("w", false);
       },
       InputDeviceKind::Keyboard, 1},
      {"mouse position", R"("Mouse/position")",
       [](SyntheticInput& d, int s) {
         // A position follows the same rule as a stick: reaching exactly {0, 0} counts as rest and
         // cancels the action.
         Vector2 v[] = {{5, 5}, {7, 9}, {7, 9}, {0, 0}};
         d.MouseMove(v[s]);
       },
       InputDeviceKind::Mouse},
      {"touch position", R"("Touch/position")",
       [](SyntheticInput& d, int s) {
         if (s == 0) d.Touch(1, TouchPhase::Began, {30, 40});
         if (s == 1) d.Touch(1, TouchPhase::Moved, {31, 44});
         if (s == 2) d.Touch(1, TouchPhase::Moved, {31, 44});
         // The lift is sent at {0, 0}, which takes the position back to zero as the last step
         // requires.
         if (s == 3) d.Touch(1, TouchPhase::Ended, {0, 0});
       },
       InputDeviceKind::Touchscreen},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputActionAsset a;
    ASSERT_EQ(a.ReadMapsText(std::string(R"([{"name":"M","actions":[{"name":"V","type":"Value","valueType":"Vector2","bindings":[)") +
                                 c.binding + "]}]}]",
                             "t"),
              0);
    a.Enable();
    InputAction* act = a.FindAction("V");
    std::vector<std::string> seen;
    const InputDevice* dev = nullptr;
    auto s1 = act->OnStarted.Subscribe([&](auto&) { seen.push_back("S"); });
    auto s2 = act->OnPerformed.Subscribe([&](const InputActionContext& ctx) {
      seen.push_back("P");
      // Keeps the device of the latest perform, since it is checked after the action has gone back
      // to rest.
      dev = ctx.device;
    });
    auto s3 = act->OnCanceled.Subscribe([&](auto&) { seen.push_back("C"); });
    c.step(device, 0);
    Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"S", "P"}));
    EXPECT_GT(act->ReadVector2().Length(), 0);
    c.step(device, 1);
    Frame();
    EXPECT_EQ(seen.size(), 3u);
    c.step(device, 2);
    Frame();
    EXPECT_EQ(seen.size(), 3u) << "an unchanged value does not perform";
    c.step(device, 3);
    Frame();
    std::vector<std::string> want{"S", "P", "P"};
    // For the keyboard the full list is S P P P C: right, right and up, up alone, rest. The other
    // sources go straight to rest and give S P P C.
    for (int i = 0; i < c.performsOnTheWayToRest; ++i) want.push_back("P");
    want.push_back("C");
    EXPECT_EQ(seen, want);
    EXPECT_EQ(act->Phase(), InputActionPhase::Waiting);
    EXPECT_EQ(act->ReadVector2(), Vector2{});
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->Kind(), c.kind);
  }
}

TEST_F(InputFixture, StickDeadZoneAndDiagonalKeysStayWithinOne) {
  Load(R"([{"name":"M","actions":[
    {"name":"Stick","type":"Value","valueType":"Vector2","bindings":["Gamepad/leftStick"]},
    {"name":"Keys","type":"Value","valueType":"Vector2","bindings":[{"composite":"2DVector","up":"Keyboard/w","right":"Keyboard/d"}]}]}])");
  // A push of 0.1 is inside the dead zone, so the action does not even start, while a full push
  // must still read as 1 and not lose the width of the zone.
  device.GamepadStick("leftStick", {0.1f, 0});
  Frame();
  EXPECT_EQ(asset.FindAction("Stick")->Phase(), InputActionPhase::Waiting);
  device.GamepadStick("leftStick", {0, 1});
  Frame();
  EXPECT_NEAR(asset.FindAction("Stick")->ReadVector2().y, 1.0f, 1e-5);
  // Two keys would add up to {1, 1}, of length 1.41. The composite has to bring that back to 1, or
  // diagonal movement would be faster than straight movement.
  device.Key("w", true);
  device.Key("d", true);
  Frame();
  EXPECT_NEAR(asset.FindAction("Keys")->ReadVector2().Length(), 1.0f, 1e-5);
}

// A wheel has no resting position to return to, so its value lasts for one frame and the next
// frame cancels the action with no event sent.
TEST_F(InputFixture, ScrollIsADeltaThatCancelsOnTheNextFrame) {
  Load(R"([{"name":"M","actions":[{"name":"Zoom","type":"Value","valueType":"Axis","bindings":[
    "Mouse/scrollY",{"composite":"1DAxis","negative":"Gamepad/leftTrigger","positive":"Gamepad/rightTrigger"}]}]}])");
  Record("Zoom");
  device.MouseWheel({0, 2});
  Frame();
  EXPECT_EQ(Take(), "Zoom:Started Zoom:Performed");
  EXPECT_FLOAT_EQ(asset.FindAction("Zoom")->ReadFloat(), 2);
  Frame();
  EXPECT_EQ(Take(), "Zoom:Canceled");
  // The composite reads positive minus negative, so the left trigger at 0.5 against an untouched
  // right one gives -0.5. The action starts afresh because the scroll was canceled before.
  device.GamepadAxis("leftTrigger", 0.5f);
  Frame();
  EXPECT_FLOAT_EQ(asset.FindAction("Zoom")->ReadFloat(), -0.5f);
  EXPECT_EQ(Take(), "Zoom:Started Zoom:Performed");
}

TEST_F(InputFixture, PositionActionsAreUpdatedBeforeButtonsWithinOneEvent) {
  // The button action is defined first, so only the ordering rule puts the position first.
  Load(R"([{"name":"M","actions":[
    {"name":"Down","type":"Button","bindings":["Mouse/left","Touch/press"]},
    {"name":"Pos","type":"Value","valueType":"Vector2","bindings":["Mouse/position","Touch/position"]}]}])");
  // Read from inside the button's handler, which is the moment that matters: if the button were
  // handled first, it would see the position from before the press.
  Vector2 seenAtPress;
  auto s = asset.FindAction("Down")->OnPerformed.Subscribe(
      [&](auto&) { seenAtPress = asset.FindAction("Pos")->ReadVector2(); });
  Record("Pos");
  Record("Down");
  device.MouseButton("left", true, Vector2{100, 50});
  Frame();
  EXPECT_EQ(Take(), "Pos:Started Pos:Performed Down:Started Down:Performed");
  EXPECT_EQ(seenAtPress, (Vector2{100, 50}));
  // The mouse is let go first because an action that is still held by one binding does not perform
  // again. The touch's position then wins, although the mouse was last at {100, 50}.
  device.MouseButton("left", false);
  device.Touch(0, TouchPhase::Began, {7, 8});
  Frame();
  EXPECT_EQ(seenAtPress, (Vector2{7, 8}));
}

// The bindings count as one button: the second press adds no notification, and the first release
// changes nothing while the other control is still down.
TEST_F(InputFixture, ButtonWithTwoBindingsCancelsOnlyWhenBothAreUp) {
  Load(R"([{"name":"M","actions":[{"name":"A","type":"Button","bindings":["Keyboard/e","Gamepad/buttonSouth"]}]}])");
  Record("A");
  device.Key("e", true);
  device.GamepadButton("buttonSouth", true);
  Frame();
  device.Key("e", false);
  Frame();
  EXPECT_EQ(Take(), "A:Started A:Performed");
  device.GamepadButton("buttonSouth", false);
  Frame();
  EXPECT_EQ(Take(), "A:Canceled");
}

TEST_F(InputFixture, DisablingAnActionInProgressCancelsIt) {
  Load(R"([{"name":"M","actions":[{"name":"Walk","type":"Value","valueType":"Vector2","bindings":["Gamepad/leftStick"]}]}])");
  Record("Walk");
  device.GamepadStick("leftStick", {1, 0});
  Frame();
  // Disabling cancels at once, without waiting for a frame, so code that follows the action always
  // gets an end for the start it has seen.
  asset.FindActionMap("M")->Disable();
  EXPECT_EQ(Take(), "Walk:Started Walk:Performed Walk:Canceled");
  EXPECT_EQ(asset.FindAction("Walk")->Phase(), InputActionPhase::Disabled);
  device.GamepadStick("leftStick", {0, 1});
  Frame();
  EXPECT_EQ(Take(), "");
}

TEST_F(InputFixture, GlobalChangeNamesTheDeviceAndTouchSynthesisedMouseCountsAsTouch) {
  Load(OneAction("Mouse/left", ""));
  std::vector<std::string> seen;
  auto s = system.OnActionChange.Subscribe([&](InputAction& a, InputActionChange ch) {
    if (ch == InputActionChange::ActionPerformed) seen.push_back(InputDeviceKindName(a.ActiveDevice()->Kind()));
  });
  device.MouseButton("left", true, Vector2{1, 1});
  Frame();
  // The button must be up again before the next event, or that press would change nothing and
  // never be reported.
  device.MouseButton("left", false);
  Frame();
  InputEvent e;
  e.type = InputEventType::MouseButton;
  e.control = "left";
  e.pressed = true;
  // The event is queued by hand to set this flag. It is still a press of the left mouse button and
  // matches the Mouse/left binding, but the active device is given as Touch.
  e.fromTouch = true;
  system.QueueEvent(e);
  Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"Mouse", "Touch"}));
  EXPECT_EQ(InputActionLogLine(*asset.FindAction("A")), "Input performed: M/A (Touch)");
}

// The two handlers sit on different events, the system's and the action's own. A global listener
// can therefore bring its state up to date before the action's handlers use it.
TEST_F(InputFixture, GlobalNotificationRunsBeforeTheActionsOwnHandlers) {
  Load(OneAction("Keyboard/e", ""));
  std::string order;
  auto g = system.OnActionChange.Subscribe([&](InputAction&, InputActionChange ch) {
    if (ch == InputActionChange::ActionPerformed) order += "global ";
  });
  auto o = asset.FindAction("A")->OnPerformed.Subscribe([&](auto&) { order += "own"; });
  device.Key("e", true);
  Frame();
  EXPECT_EQ(order, "global own");
}

// The mouse move is an event but not a press, so it is missing from presses. The first use of the
// controller adds an event of its own for the device.
TEST_F(InputFixture, AnyButtonPressRawStreamAndKeyDownThisFrame) {
  std::vector<std::string> presses;
  int events = 0;
  auto a = system.OnAnyButtonPress.Subscribe([&](const InputControl& c) { presses.push_back(c.Path()); });
  auto b = system.OnEvent.Subscribe([&](const InputEvent&) { ++events; });
  device.MouseMove({3, 3});
  device.Key("k", true);
  device.GamepadButton("start", true);
  device.Touch(0, TouchPhase::Began, {1, 1});
  Frame();
  EXPECT_EQ(presses, (std::vector<std::string>{"Keyboard/k", "Gamepad/start", "Touch/press"}));
  EXPECT_EQ(events, 5);  // the move, the key, the controller's arrival, its button, the touch
  EXPECT_TRUE(system.KeyWentDownThisFrame("k"));
  EXPECT_FALSE(system.KeyWentDownThisFrame("j"));
  Frame();
  // Tells the moment of the press from the state of being held: the query is true for a single
  // frame, while the control stays pressed until the key is released.
  EXPECT_FALSE(system.KeyWentDownThisFrame("k")) << "still held, but it went down a frame ago";
  EXPECT_TRUE(system.Keyboard().Control("k")->IsPressed());
}

TEST_F(InputFixture, TouchTrackingIsCountedAndKeepsFingersInOrder) {
  device.Touch(5, TouchPhase::Began, {10, 10});
  device.Touch(2, TouchPhase::Began, {50, 10});
  Frame();
  EXPECT_TRUE(system.ActiveTouches().empty()) << "tracking is off";
  // The calls are counted, so two enables and one disable leave tracking on. Fingers that went
  // down while it was off are listed as well.
  system.EnableTouchTracking();
  system.EnableTouchTracking();
  system.DisableTouchTracking();
  ASSERT_EQ(system.ActiveTouches().size(), 2u);
  EXPECT_EQ(system.ActiveTouches()[0].finger, 5);
  EXPECT_EQ(system.ActiveTouches()[1].finger, 2);
  // A move keeps the finger's place, a lift removes it and a new finger goes to the end: 5, 2
  // becomes 2, 9.
  device.Touch(2, TouchPhase::Moved, {60, 10});
  device.Touch(5, TouchPhase::Ended, {10, 10});
  device.Touch(9, TouchPhase::Began, {0, 5});
  Frame();
  ASSERT_EQ(system.ActiveTouches().size(), 2u);
  EXPECT_EQ(system.ActiveTouches()[0].finger, 2);
  EXPECT_EQ(system.ActiveTouches()[0].screenPosition, (Vector2{60, 10}));
  EXPECT_EQ(system.ActiveTouches()[1].finger, 9);
  system.DisableTouchTracking();
  EXPECT_TRUE(system.ActiveTouches().empty());
  system.DisableTouchTracking();  // one too many does not go below zero
  // The count was held at 0 by the extra disable, so one enable makes it 1 and shows both fingers.
  // Had it gone to -1, tracking would still be off here.
  system.EnableTouchTracking();
  EXPECT_EQ(system.ActiveTouches().size(), 2u);
}

// Finger 1 came down first and is the primary touch. Finger 2 neither presses again nor, when it
// lifts, releases the action.
TEST_F(InputFixture, PrimaryTouchDrivesTouchPressUntilItLifts) {
  Load(OneAction("Touch/press", ""));
  Record("A");
  device.Touch(1, TouchPhase::Began, {1, 1});
  device.Touch(2, TouchPhase::Began, {2, 2});
  Frame();
  device.Touch(2, TouchPhase::Ended, {2, 2});
  Frame();
  EXPECT_EQ(Take(), "A:Started A:Performed") << "the second finger is not the primary touch";
  device.Touch(1, TouchPhase::Ended, {1, 1});
  Frame();
  EXPECT_EQ(Take(), "A:Canceled");
}

// No release is ever sent for the button, so it is the removal itself that must end the action.
// Afterwards the active device is null, and code that reads it has to allow for that.
TEST_F(InputFixture, RemovedGamepadCancelsWhatItHeld) {
  Load(OneAction("Gamepad/buttonSouth", ""));
  Record("A");
  device.GamepadButton("buttonSouth", true);
  Frame();
  InputEvent gone;
  gone.type = InputEventType::DeviceRemoved;
  gone.deviceId = SyntheticInput::kGamepadId;
  system.QueueEvent(gone);
  Frame();
  EXPECT_EQ(Take(), "A:Started A:Performed A:Canceled");
  EXPECT_TRUE(system.Gamepads().empty());
  EXPECT_EQ(asset.FindAction("A")->ActiveDevice(), nullptr);
}

// Both actions listen to the same key, and A comes first. B is disabled before its turn, so it
// never starts and has nothing to cancel, which leaves the log empty.
TEST_F(InputFixture, HandlersMayDisableOtherActionsDuringAnEvent) {
  Load(R"([{"name":"M","actions":[
    {"name":"A","type":"Button","bindings":["Keyboard/x"]},
    {"name":"B","type":"Button","bindings":["Keyboard/x"]}]}])");
  Record("B");
  auto s = asset.FindAction("A")->OnPerformed.Subscribe([&](auto&) { asset.FindAction("B")->Disable(); });
  device.Key("x", true);
  Frame();
  EXPECT_EQ(Take(), "");
}

// The action is built without a map and is not given the system, yet it follows the fixture's
// input once it is enabled.
TEST_F(InputFixture, StandAloneActionWorksWithoutAnAsset) {
  InputAction key("Reload", InputActionType::Button);
  ASSERT_TRUE(key.AddBinding("Keyboard/f5"));
  std::string seen;
  auto a = key.OnStarted.Subscribe([&](auto&) { seen += "S"; });
  auto b = key.OnPerformed.Subscribe([&](auto&) { seen += "P"; });
  auto c = key.OnCanceled.Subscribe([&](auto&) { seen += "C"; });
  device.Key("f5", true);
  Frame();
  EXPECT_EQ(seen, "") << "not enabled yet";
  // Releases the key while the action is still disabled, so that the press after Enable is a fresh
  // one.
  device.Key("f5", false);
  Frame();
  key.Enable();
  device.Key("f5", true);
  Frame();
  device.Key("f5", false);
  Frame();
  EXPECT_EQ(seen, "SPC");
}

TEST(InputAsset, ReportsBrokenEntriesAndKeepsTheRest) {
  // Created before the read so that it sees all the messages. No InputSystem exists in this test:
  // an asset can be read and checked without one.
  LogCapture capture;
  InputActionAsset asset;
  int errors = asset.ReadMapsText(R"([{"name":"M","actions":[
    {"name":"Good","type":"Button","bindings":["Keyboard/e","Keyboard/nosuchkey","Joystick/x"]},
    {"name":"Vec","type":"Value","valueType":"Vector2","bindings":["Keyboard/e",{"composite":"1DAxis","positive":"Keyboard/q"}]},
    {"name":"Odd","type":"Toggle"},
    {"name":"Hold","type":"Button","interaction":"tap","bindings":["Mouse/left"]},
    {"type":"Button"},
    {"name":"Good","type":"Button"}]},
    {"actions":[]}])",
                                  "content/input/broken.json");
  // Two bad paths in Good, two bindings of the wrong value type in Vec, the type of Odd, the
  // interaction of Hold, an action without a name, the second Good and a map without a name.
  EXPECT_EQ(errors, 9);
  EXPECT_TRUE(capture.Contains("content/input/broken.json: map \"M\": input action \"Good\": control path \"Keyboard/nosuchkey\""));
  EXPECT_TRUE(capture.Contains("unknown device"));
  EXPECT_TRUE(capture.Contains("does not give the action's value type"));
  EXPECT_TRUE(capture.Contains("unknown type \"Toggle\""));
  EXPECT_TRUE(capture.Contains("unknown interaction \"tap\""));
  EXPECT_TRUE(capture.Contains("defined twice"));
  ASSERT_NE(asset.FindAction("Good"), nullptr);
  // A bad binding is dropped by itself, and the action keeps Keyboard/e. An unknown interaction
  // falls back to Press, but an unknown type loses the whole action.
  EXPECT_EQ(asset.FindAction("Good")->Bindings().size(), 1u);
  EXPECT_EQ(asset.FindAction("M/Hold")->Interaction(), InputInteraction::Press);
  EXPECT_EQ(asset.FindAction("Odd"), nullptr);
  EXPECT_EQ(asset.FindAction("Missing"), nullptr);
  EXPECT_EQ(capture.Errors(), 9);
  // A failed lookup is silent by default; passing true makes it log one error, which raises the
  // count from 9 to 10.
  asset.FindAction("Missing", true);
  EXPECT_EQ(capture.Errors(), 10);
}

}  // namespace
