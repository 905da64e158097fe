// SDL events become device events: keys, the mouse (y flipped, touch-synthesised
// events marked), the wheel, fingers, and a virtual game controller end to end.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/input.h"

namespace {

// Members are destroyed in reverse order, so the subscription, whose handler writes into seen
// through this, goes before seen and system do.
class SdlInputTest : public ::testing::Test {
 protected:
  InputSystem system;
  std::vector<InputEvent> seen;
  Subscription sub = system.OnEvent.Subscribe([this](const InputEvent& e) { seen.push_back(e); });
  double now = 0;

  // The size passed here is what positions are worked out against: an SDL y of 480 becomes 0, and
  // a finger at 0.5 across lands on x 320.
  void Feed(const SDL_Event& e) { system.FeedSdlEvent(e, 640, 480); }
  void Update() { system.Update(now += 1.0 / 60); }
};

TEST_F(SdlInputTest, KeysMouseWheelAndFingersAreTranslated) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_E;
  Feed(e);
  e.key.repeat = 1;  // key repeat is no new press
  Feed(e);
  e.key.repeat = 0;
  // E is never released, which is why the keyboard still reports it as pressed at the very end.
  // The release of another key must not disturb it.
  e.key.keysym.scancode = SDL_SCANCODE_KP_PLUS;
  e.type = SDL_KEYUP;
  Feed(e);

  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 10;
  e.motion.y = 20;
  Feed(e);
  // The position is unchanged; only the source id differs, and that alone must make the event
  // count as touchscreen input instead of mouse input.
  e.motion.which = SDL_TOUCH_MOUSEID;
  Feed(e);

  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 100;
  e.button.y = 480;
  Feed(e);

  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 2;
  // A flipped wheel reports its movement with the sign reversed, so 2 must arrive as -2.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Feed(e);

  e = SDL_Event{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 4;
  e.tfinger.x = 0.5f;
  // SDL gives finger positions as fractions from the top left: 0.25 down is 120 of 480, which is
  // 360 counted from the bottom.
  e.tfinger.y = 0.25f;
  Feed(e);

  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  EXPECT_FALSE(system.FeedSdlEvent(e, 640, 480)) << "not an input event";

  Update();
  // Eight input events were fed and the key repeat is dropped, which leaves seven.
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].type, InputEventType::Key);
  EXPECT_EQ(seen[0].control, "e");
  EXPECT_TRUE(seen[0].pressed);
  EXPECT_EQ(seen[1].control, "numpadPlus");
  EXPECT_FALSE(seen[1].pressed);
  EXPECT_EQ(seen[2].position, (Vector2{10, 460})) << "y counts up from the bottom";
  EXPECT_EQ(seen[2].SourceKind(), InputDeviceKind::Mouse);
  EXPECT_EQ(seen[3].SourceKind(), InputDeviceKind::Touchscreen);
  EXPECT_EQ(seen[4].control, "right");
  EXPECT_EQ(seen[4].position, (Vector2{100, 0}));
  EXPECT_EQ(seen[5].position, (Vector2{0, -2}));
  EXPECT_EQ(seen[6].type, InputEventType::Touch);
  EXPECT_EQ(seen[6].finger, 4);
  EXPECT_EQ(seen[6].phase, TouchPhase::Began);
  EXPECT_EQ(seen[6].position, (Vector2{320, 360}));
  EXPECT_TRUE(system.Keyboard().Control("e")->IsPressed());
}

TEST_F(SdlInputTest, AVirtualControllerDrivesAnAction) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();

  InputActionAsset asset;
  ASSERT_EQ(asset.ReadMapsText(R"([{"name":"M","actions":[
    {"name":"Jump","type":"Button","bindings":["Gamepad/buttonSouth"]},
    {"name":"Walk","type":"Value","valueType":"Vector2","bindings":["Gamepad/leftStick"]}]}])",
                               "t"),
            0);
  asset.Enable();
  std::vector<std::string> performed;
  auto s = system.OnActionChange.Subscribe([&](InputAction& a, InputActionChange c) {
    if (c == InputActionChange::ActionPerformed)
      performed.push_back(a.Name() + " " + InputDeviceKindName(a.ActiveDevice()->Kind()));
  });
  // Moves everything SDL has queued into the system, then runs one update so that actions see it.
  auto pump = [&] {
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) Feed(ev);
    Update();
  };
  // The gamepad exists only after SDL's device event has been fed, so this has to come before
  // Gamepads() is read.
  pump();
  ASSERT_EQ(system.Gamepads().size(), 1u) << "the controller was connected";
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(system.Gamepads()[0]->Id());
  ASSERT_NE(joystick, nullptr);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  // SDL stick axes grow downwards, so the negative extreme is a full push up and must read as a
  // positive y.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32767);
  SDL_JoystickUpdate();
  pump();
  std::sort(performed.begin(), performed.end());  // SDL decides the order of one update's events
  EXPECT_EQ(performed, (std::vector<std::string>{"Jump Gamepad", "Walk Gamepad"}));
  EXPECT_GT(asset.FindAction("Walk")->ReadVector2().y, 0.9f) << "pushed away from the player is up";

  // The button is still held here, so Jump can return to Waiting only because the device is gone.
  SDL_JoystickDetachVirtual(index);
  pump();
  EXPECT_TRUE(system.Gamepads().empty());
  EXPECT_EQ(asset.FindAction("Jump")->Phase(), InputActionPhase::Waiting) << "a lost controller lets go";
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
