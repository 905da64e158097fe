// SDL2 devices: keyboard, mouse, touch fingers and game controllers become
// queued device events of the input system.

#include <SDL.h>

#include <unordered_map>

#include "platform/input/input.h"

namespace {

// Scancodes stand for places on the keyboard, not printed letters, so the key right of Tab is "q"
// on a French layout too. The map is built on the first call and lives until the program ends,
// which keeps the returned pointer valid. A key missing from the map gives null, and FeedSdlEvent
// then queues nothing.
const char* KeyName(SDL_Scancode s) {
  static const std::unordered_map<int, std::string> names = [] {
    std::unordered_map<int, std::string> m;
    // SDL numbers the letter scancodes in a row from A to Z, so an offset is enough: i = 4 gives
    // SDL_SCANCODE_E and "e".
    for (int i = 0; i < 26; ++i) m[SDL_SCANCODE_A + i] = std::string(1, static_cast<char>('a' + i));
    // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
    // assigned to or prepended to a std::string (its bug 105651); these lines are sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    m[SDL_SCANCODE_0] = "0";
    // The digit row runs from 1 to 9 with 0 after 9 in SDL's numbering, so 0 is set on its own
    // above. The keypad below is ordered the same way.
    for (int i = 0; i < 9; ++i) m[SDL_SCANCODE_1 + i] = std::string(1, static_cast<char>('1' + i));
    // The loop stops at F12 because SDL's codes for F13 and up do not follow on from it.
    for (int i = 0; i < 12; ++i) m[SDL_SCANCODE_F1 + i] = "f" + std::to_string(i + 1);
    m[SDL_SCANCODE_KP_0] = "numpad0";
    for (int i = 0; i < 9; ++i) m[SDL_SCANCODE_KP_1 + i] = "numpad" + std::to_string(i + 1);
#pragma GCC diagnostic pop
    // Keys whose names follow no pattern. A scancode left out of both the loops and this table has
    // no name, so its presses are not queued.
    const std::pair<SDL_Scancode, const char*> rest[] = {
        {SDL_SCANCODE_SPACE, "space"},          {SDL_SCANCODE_RETURN, "enter"},
        {SDL_SCANCODE_ESCAPE, "escape"},        {SDL_SCANCODE_TAB, "tab"},
        {SDL_SCANCODE_BACKSPACE, "backspace"},  {SDL_SCANCODE_DELETE, "delete"},
        {SDL_SCANCODE_INSERT, "insert"},        {SDL_SCANCODE_HOME, "home"},
        {SDL_SCANCODE_END, "end"},              {SDL_SCANCODE_PAGEUP, "pageUp"},
        {SDL_SCANCODE_PAGEDOWN, "pageDown"},    {SDL_SCANCODE_UP, "upArrow"},
        {SDL_SCANCODE_DOWN, "downArrow"},       {SDL_SCANCODE_LEFT, "leftArrow"},
        {SDL_SCANCODE_RIGHT, "rightArrow"},     {SDL_SCANCODE_LSHIFT, "leftShift"},
        {SDL_SCANCODE_RSHIFT, "rightShift"},    {SDL_SCANCODE_LCTRL, "leftCtrl"},
        {SDL_SCANCODE_RCTRL, "rightCtrl"},      {SDL_SCANCODE_LALT, "leftAlt"},
        {SDL_SCANCODE_RALT, "rightAlt"},        {SDL_SCANCODE_MINUS, "minus"},
        {SDL_SCANCODE_EQUALS, "equals"},        {SDL_SCANCODE_COMMA, "comma"},
        {SDL_SCANCODE_PERIOD, "period"},        {SDL_SCANCODE_SLASH, "slash"},
        {SDL_SCANCODE_BACKSLASH, "backslash"},  {SDL_SCANCODE_SEMICOLON, "semicolon"},
        {SDL_SCANCODE_APOSTROPHE, "quote"},     {SDL_SCANCODE_GRAVE, "backquote"},
        {SDL_SCANCODE_LEFTBRACKET, "leftBracket"}, {SDL_SCANCODE_RIGHTBRACKET, "rightBracket"},
        {SDL_SCANCODE_KP_ENTER, "numpadEnter"}, {SDL_SCANCODE_KP_PLUS, "numpadPlus"},
        {SDL_SCANCODE_KP_MINUS, "numpadMinus"}, {SDL_SCANCODE_KP_MULTIPLY, "numpadMultiply"},
        {SDL_SCANCODE_KP_DIVIDE, "numpadDivide"}, {SDL_SCANCODE_KP_PERIOD, "numpadPeriod"},
        {SDL_SCANCODE_CAPSLOCK, "capsLock"},    {SDL_SCANCODE_PRINTSCREEN, "printScreen"},
        {SDL_SCANCODE_PAUSE, "pause"}};
    for (auto& [code, name] : rest) m[code] = name;
    return m;
  }();
  auto it = names.find(s);
  return it == names.end() ? nullptr : it->second.c_str();
}

// Extra buttons, such as the side buttons of a mouse, give null and are dropped by the caller.
const char* MouseButtonName(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return "left";
    case SDL_BUTTON_RIGHT: return "right";
    case SDL_BUTTON_MIDDLE: return "middle";
    default: return nullptr;
  }
}

// Face buttons get compass names: A, at the bottom of the diamond, is "buttonSouth". The d-pad
// arrives from SDL as four separate buttons, not as an axis. Buttons without a case here, such as
// paddles, give null and are dropped.
const char* PadButtonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "buttonSouth";
    case SDL_CONTROLLER_BUTTON_B: return "buttonEast";
    case SDL_CONTROLLER_BUTTON_X: return "buttonWest";
    case SDL_CONTROLLER_BUTTON_Y: return "buttonNorth";
    case SDL_CONTROLLER_BUTTON_BACK: return "select";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "guide";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "leftStickPress";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "rightStickPress";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "leftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "rightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "dpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "dpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "dpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "dpadRight";
    default: return nullptr;
  }
}

// Each half of a stick has its own name here, since SDL reports one axis per event. An unknown
// axis gives null.
const char* PadAxisName(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "leftX";
    case SDL_CONTROLLER_AXIS_LEFTY: return "leftY";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "rightX";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "rightY";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "leftTrigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "rightTrigger";
    default: return nullptr;
  }
}

// Opened controllers by joystick instance id; closed when they go away.
std::unordered_map<SDL_JoystickID, SDL_GameController*>& Controllers() {
  // A function-local static, built on first use and shared by FeedSdlEvent, which fills it, and by
  // the destructor of InputEngineSystem, which empties it.
  static std::unordered_map<SDL_JoystickID, SDL_GameController*> m;
  return m;
}

}  // namespace

// Turns one SDL event into at most one InputEvent and queues it. True means the event was of an
// input kind, even when nothing was queued for it, as with a key that has no name. False means it
// was none of the kinds handled here. The window size must be in the units of SDL's mouse
// coordinates, as both positions and touches are worked out from it.
bool InputSystem::FeedSdlEvent(const SDL_Event& ev, int windowWidth, int windowHeight) {
  // SDL counts y downwards from the top edge, the input system upwards from the bottom. In a
  // window 600 high, y = 100 becomes 500.
  auto flip = [&](float x, float y) { return Vector2{x, static_cast<float>(windowHeight) - y}; };
  InputEvent e;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // While a key is held the system sends more key-downs, which SDL marks as repeats. Letting
      // them through would queue a new press each time, so they are swallowed.
      if (ev.key.repeat) return true;
      const char* name = KeyName(ev.key.keysym.scancode);
      if (!name) return true;
      e.type = InputEventType::Key;
      e.control = name;
      e.pressed = ev.type == SDL_KEYDOWN;
      break;
    }
    case SDL_MOUSEMOTION:
      e.type = InputEventType::MouseMotion;
      e.position = flip(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
      // SDL can make mouse events out of touches and gives them this id. The flag lets a listener
      // such as UiInputFeed skip them and use the finger event instead.
      e.fromTouch = ev.motion.which == SDL_TOUCH_MOUSEID;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const char* name = MouseButtonName(ev.button.button);
      if (!name) return true;
      e.type = InputEventType::MouseButton;
      e.control = name;
      e.pressed = ev.type == SDL_MOUSEBUTTONDOWN;
      e.position = flip(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      e.fromTouch = ev.button.which == SDL_TOUCH_MOUSEID;
      break;
    }
    case SDL_MOUSEWHEEL: {
      e.type = InputEventType::MouseWheel;
      // The wheel event carries an amount, not a place, so it goes into position without the y
      // flip. The precise values keep fractions of a step from smooth wheels and touchpads.
      float dx = ev.wheel.preciseX, dy = ev.wheel.preciseY;
      // With "natural" scrolling SDL reports the values reversed and sets this direction; negating
      // both brings them back to the usual sense.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
      e.position = {dx, dy};
      e.fromTouch = ev.wheel.which == SDL_TOUCH_MOUSEID;
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      e.type = InputEventType::Touch;
      e.finger = static_cast<int>(ev.tfinger.fingerId);
      e.phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                          : TouchPhase::Moved;
      // Finger coordinates run from 0 to 1 across the window, so they are scaled before the flip.
      // In an 800 by 600 window (0.25, 0.25) becomes (200, 150) and then (200, 450).
      e.position = flip(ev.tfinger.x * static_cast<float>(windowWidth), ev.tfinger.y * static_cast<float>(windowHeight));
      break;
    case SDL_CONTROLLERDEVICEADDED: {
      // In this event "which" is a device index, good for opening only. The removal, button and
      // axis events carry the instance id, so that id is read from the opened controller and used
      // as the key and as deviceId.
      SDL_GameController* gc = SDL_GameControllerOpen(ev.cdevice.which);
      if (!gc) {
        Log::Warning(std::string("Input: could not open game controller: ") + SDL_GetError());
        return true;
      }
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      // The first handle stays in the map; the extra one is given back and no second DeviceAdded
      // is queued.
      if (Controllers().count(id)) {
        SDL_GameControllerClose(gc);  // opened twice: SDL counts references
        return true;
      }
      Controllers()[id] = gc;
      e.type = InputEventType::DeviceAdded;
      e.deviceId = id;
      const char* name = SDL_GameControllerName(gc);
      // SDL may have no name for a controller and return null, which must not be assigned to a
      // string.
      e.name = name ? name : "Gamepad";
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Here "which" is already the instance id. DeviceRemoved is queued even if no handle was
      // held under it.
      auto it = Controllers().find(ev.cdevice.which);
      if (it != Controllers().end()) {
        SDL_GameControllerClose(it->second);
        Controllers().erase(it);
      }
      e.type = InputEventType::DeviceRemoved;
      e.deviceId = ev.cdevice.which;
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const char* name = PadButtonName(ev.cbutton.button);
      if (!name) return true;
      e.type = InputEventType::GamepadButton;
      e.deviceId = ev.cbutton.which;
      e.control = name;
      e.pressed = ev.type == SDL_CONTROLLERBUTTONDOWN;
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* name = PadAxisName(ev.caxis.axis);
      if (!name) return true;
      e.type = InputEventType::GamepadAxis;
      e.deviceId = ev.caxis.which;
      e.control = name;
      // Scales the signed 16-bit value so that 32767 becomes 1. A left stick pushed down halfway,
      // about 16384, gives 0.5 and then -0.5 after the sign change below. Triggers rest at 0 and
      // keep their sign.
      float v = static_cast<float>(ev.caxis.value) / 32767.0f;
      // SDL's sticks point down for positive y; ours point up.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || ev.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
      e.value = v;
      break;
    }
    default:
      return false;
  }
  // Reached by the cases that end in break; those that return earlier leave nothing in the queue.
  QueueEvent(std::move(e));
  return true;
}

// ---------------------------------------------------------------------------
// The frame hook

InputEngineSystem::InputEngineSystem(Engine& engine, InputSystemConfig config)
    : engine_(engine), config_(std::move(config)), synthetic_(system_) {
  if (auto* content = Content::Current(); content && !config_.settingsAsset.empty()) {
    // Opening the file first tells whether it exists, so a project without a settings asset keeps
    // the current settings and LoadAsset is not asked for it.
    if (FILE* f = std::fopen(content->PathOf(config_.settingsAsset).c_str(), "rb")) {
      std::fclose(f);
      if (auto* s = content->LoadAsset<InputSettings>(config_.settingsAsset)) {
        // The values are copied one by one into the live settings. A new field in InputSettings
        // has to be added here too, or the asset's value for it is not taken over.
        auto& m = system_.MutableSettings();
        m._defaultHoldTime = s->_defaultHoldTime;
        m._buttonPressPoint = s->_buttonPressPoint;
        m._stickDeadzoneMin = s->_stickDeadzoneMin;
        m._stickDeadzoneMax = s->_stickDeadzoneMax;
      }
    }
  }
  if (!config_.scriptPath.empty()) {
    std::string error;
    if (!script_.LoadFile(config_.scriptPath, error)) {
      Log::Error("Input script " + config_.scriptPath + ": " + error);
      ok_ = false;
    }
  }
  if (config_.logActions) {
    logSub_ = system_.OnActionChange.Subscribe([](InputAction& a, InputActionChange change) {
      if (change == InputActionChange::ActionPerformed) Log::Info(InputActionLogLine(a));
    });
  }
  if (config_.gameControllers) {
    // A window without keyboard focus would otherwise get no controller input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // controllers_ records that the subsystem was started, so the destructor knows whether it has
    // one to quit.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) controllers_ = true;
    else Log::Warning(std::string("Input: game controllers unavailable: ") + SDL_GetError());
  }
  engine_.AddSystem(this);
}

// Leaves the engine before anything is taken down. The controllers must be closed while the SDL
// subsystem is still running, so the quit comes last.
InputEngineSystem::~InputEngineSystem() {
  engine_.RemoveSystem(this);
  feed_.Reset();
  if (controllers_) {
    for (auto& [id, gc] : Controllers()) SDL_GameControllerClose(gc);
    // The map outlives this object. Closed handles left in it would make a later FeedSdlEvent take
    // a newly opened controller with the same id for a duplicate.
    Controllers().clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
}

// The clock is read once so that the script and the system work with the same time. Pump comes
// before Update so that due script events are queued ahead of it, and it gets the frame number
// from before the increment.
void InputEngineSystem::OnInputUpdate() {
  double now = Time::UnscaledTime();
  script_.Pump(synthetic_, frame_, now);
  ++frame_;
  system_.Update(now);
}
