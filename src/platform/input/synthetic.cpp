// The synthetic device and the input scripts replayed through it.

#include <nlohmann/json.hpp>

#include <algorithm>

#include <fstream>
#include <sstream>

#include "platform/input/input.h"

// Takes the same control names as the real keyboard path, such as "a" or "leftShift". The name is
// not checked here; InputScript::Parse checks it for scripts.
void SyntheticInput::Key(const std::string& key, bool down) {
  InputEvent e;
  e.type = InputEventType::Key;
  e.control = key;
  e.pressed = down;
  Queue(std::move(e));
}

void SyntheticInput::MouseMove(Vector2 position) {
  // Remembered for MouseButton, which uses it when a press comes without a position.
  mouse_ = position;
  InputEvent e;
  e.type = InputEventType::MouseMotion;
  e.position = position;
  Queue(std::move(e));
}

// A given position also becomes the remembered one. After a press at (10, 20), a release without a
// position happens at (10, 20) as well.
void SyntheticInput::MouseButton(const std::string& button, bool down, std::optional<Vector2> position) {
  if (position) mouse_ = *position;
  InputEvent e;
  e.type = InputEventType::MouseButton;
  e.control = button;
  e.pressed = down;
  e.position = mouse_;
  Queue(std::move(e));
}

void SyntheticInput::MouseWheel(Vector2 delta) {
  InputEvent e;
  e.type = InputEventType::MouseWheel;
  // For a wheel event the position field holds the scroll amount; mouse_ is left alone.
  e.position = delta;
  Queue(std::move(e));
}

void SyntheticInput::Touch(int finger, TouchPhase phase, Vector2 position) {
  InputEvent e;
  e.type = InputEventType::Touch;
  e.finger = finger;
  e.phase = phase;
  e.position = position;
  Queue(std::move(e));
}

// Queues a DeviceAdded for the synthetic pad unless it was added before and the system still knows
// it. The second test brings the pad back after the system has dropped it. The gamepad methods
// call this first so that the device comes ahead of its controls in the queue.
void SyntheticInput::EnsureGamepad() {
  if (gamepadAdded_ && system_.FindGamepad(kGamepadId)) return;
  gamepadAdded_ = true;
  InputEvent e;
  e.type = InputEventType::DeviceAdded;
  e.deviceId = kGamepadId;
  e.name = "Synthetic Gamepad";
  Queue(std::move(e));
}

void SyntheticInput::GamepadButton(const std::string& button, bool down) {
  EnsureGamepad();
  InputEvent e;
  e.type = InputEventType::GamepadButton;
  e.deviceId = kGamepadId;
  e.control = button;
  e.pressed = down;
  Queue(std::move(e));
}

void SyntheticInput::GamepadAxis(const std::string& axis, float value) {
  EnsureGamepad();
  InputEvent e;
  e.type = InputEventType::GamepadAxis;
  e.deviceId = kGamepadId;
  e.control = axis;
  e.value = value;
  Queue(std::move(e));
}

void SyntheticInput::GamepadStick(const std::string& stick, Vector2 value) {
  // Both axes in one event: two events would pass through a value in between.
  EnsureGamepad();
  InputEvent e;
  e.type = InputEventType::GamepadAxis;
  e.deviceId = kGamepadId;
  // Any name other than "rightStick" moves the left stick. The vector travels in position, while a
  // single axis uses value.
  e.control = stick == "rightStick" ? "rightStick" : "leftStick";
  e.position = value;
  Queue(std::move(e));
}

// ---------------------------------------------------------------------------
// Scripts

namespace {
using Json = nlohmann::json;

// Accepts exactly two numbers, as in [100, 250]. On failure out keeps what it had.
bool ReadVec(const Json& j, Vector2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}
}  // namespace

// Reads a script that is either a bare array of events or an object holding just "events".
// Checking stops at the first fault, with error naming the event by its zero-based index, as in
// "event 2: needs a "frame" or a "time"". Loading again starts the replay from the beginning.
bool InputScript::Parse(const std::string& text, std::string& error) {
  entries_.clear();
  next_ = 0;
  // The last argument turns exceptions off: bad text gives a discarded value, which is tested
  // next.
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  // Points into root rather than copying, so root has to stay alive and unchanged while the events
  // are read.
  const Json* list = &root;
  if (root.is_object()) {
    if (!root.contains("events")) {
      error = "an object script needs an \"events\" array";
      return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "events") {
        error = "unknown member \"" + it.key() + "\" (a script holds only \"events\")";
        return false;
      }
    list = &root["events"];
  }
  if (!list->is_array()) {
    error = "the events are not an array";
    return false;
  }
  // Starting below zero lets a first event at frame 0 or time 0 pass the order checks. The two
  // orders are kept apart, so frame and time entries may be mixed.
  int64_t lastFrame = -1;
  double lastTime = -1;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& j = (*list)[i];
    // Fills error and returns false, so that "return fail(...)" leaves Parse in one step.
    auto fail = [&](const std::string& m) {
      error = "event " + std::to_string(i) + ": " + m;
      return false;
    };
    if (!j.is_object()) return fail("not an object");
    // A misspelt member would otherwise be dropped and its event replayed with a default.
    static const char* const kMembers[] = {"frame", "time", "device", "control", "value", "position", "finger", "phase"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find_if(std::begin(kMembers), std::end(kMembers), [&](const char* m) { return it.key() == m; }) ==
          std::end(kMembers))
        return fail("unknown member \"" + it.key() + "\"");
    // These types are checked up front because j.value() below throws when a member exists with
    // another type.
    for (const char* textMember : {"device", "control", "phase"})
      if (j.contains(textMember) && !j[textMember].is_string())
        return fail(std::string("\"") + textMember + "\" must be text");
    if (j.contains("value") && !j["value"].is_number()) return fail("\"value\" must be a number");
    if (j.contains("finger") && !j["finger"].is_number_integer()) return fail("\"finger\" must be a whole number");
    if (j.contains("frame") && j.contains("time")) return fail("has both a \"frame\" and a \"time\"");
    Entry entry;
    if (j.contains("frame")) {
      if (!j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 0)
        return fail("\"frame\" must be a whole number, at least 0");
      entry.frame = j["frame"].get<int64_t>();
      // Equal frames are allowed, so several events can fall on one frame; they are replayed in
      // the order of the list. Pump relies on the order, as it stops at the first entry that is
      // not due.
      if (entry.frame < lastFrame) return fail("frames must not go backwards");
      lastFrame = entry.frame;
    } else if (j.contains("time")) {
      if (!j["time"].is_number() || j["time"].get<double>() < 0) return fail("\"time\" must be seconds, at least 0");
      entry.time = j["time"].get<double>();
      if (entry.time < lastTime) return fail("times must not go backwards");
      lastTime = entry.time;
    } else {
      return fail("needs a \"frame\" or a \"time\"");
    }
    std::string device = j.value("device", "");
    auto kind = InputDeviceKindFromName(device);
    if (!kind) return fail("unknown device \"" + device + "\" (Keyboard, Mouse, Touch, Gamepad)");
    std::string control = j.value("control", "");
    // Without a "value" an entry means fully on: a key or button is pressed, an axis goes to 1. A
    // release needs a value below 0.5, normally 0.
    float value = j.contains("value") && j["value"].is_number() ? j["value"].get<float>() : 1.0f;
    Vector2 position;
    bool hasPosition = j.contains("position");
    if (hasPosition && !ReadVec(j["position"], position)) return fail("\"position\" must be [x, y]");
    InputEvent& e = entry.event;
    switch (*kind) {
      case InputDeviceKind::Keyboard:
        // Keys are checked against the input system's own control names, so a misspelt key stops
        // the load instead of being replayed without effect.
        if (!InputControlTypeOf(InputDeviceKind::Keyboard, control)) return fail("unknown key \"" + control + "\"");
        e.type = InputEventType::Key;
        e.control = control;
        e.pressed = value >= 0.5f;
        break;
      case InputDeviceKind::Mouse:
        if (control == "position") {
          if (!hasPosition) return fail("a mouse move needs a \"position\"");
          e.type = InputEventType::MouseMotion;
          e.position = position;
        } else if (control == "left" || control == "right" || control == "middle") {
          e.type = InputEventType::MouseButton;
          e.control = control;
          e.pressed = value >= 0.5f;
          e.position = position;
          entry.stick = hasPosition;  // a button entry without a position presses where the mouse is
        } else if (control == "scroll") {
          e.type = InputEventType::MouseWheel;
          // A "position" gives both scroll directions; otherwise "value" is the vertical amount.
          // An entry with neither scrolls by (0, 1).
          e.position = hasPosition ? position : Vector2{0, value};
        } else {
          return fail("unknown mouse control \"" + control + "\" (position, left, right, middle, scroll)");
        }
        break;
      case InputDeviceKind::Touchscreen: {
        if (!hasPosition) return fail("a touch needs a \"position\"");
        std::string phase = j.value("phase", "");
        e.type = InputEventType::Touch;
        // A script with one finger can leave "finger" out. The phase has no such default, because
        // a touch without one could not be told from a press, a move or a release.
        e.finger = j.value("finger", 0);
        e.position = position;
        if (phase == "began") e.phase = TouchPhase::Began;
        else if (phase == "moved") e.phase = TouchPhase::Moved;
        else if (phase == "ended") e.phase = TouchPhase::Ended;
        else return fail("a touch needs a \"phase\": began, moved or ended");
        break;
      }
      case InputDeviceKind::Gamepad: {
        auto type = InputControlTypeOf(InputDeviceKind::Gamepad, control);
        // "dpad" as a whole is refused: GamepadStick sends any name but "rightStick" to the left
        // stick, so it must not get there as a vector.
        if (!type || control == "dpad") return fail("unknown gamepad control \"" + control + "\"");
        e.deviceId = SyntheticInput::kGamepadId;
        e.control = control;
        if (*type == InputControlType::Vector2) {
          if (!hasPosition) return fail("a stick needs a \"position\" [x, y]");
          // Tells Pump to send position through GamepadStick instead of value through GamepadAxis,
          // since both are stored as GamepadAxis events.
          entry.stick = true;
          e.type = InputEventType::GamepadAxis;
          e.position = position;
        } else if (*type == InputControlType::Axis) {
          e.type = InputEventType::GamepadAxis;
          e.value = value;
        } else {
          e.type = InputEventType::GamepadButton;
          e.pressed = value >= 0.5f;
        }
        break;
      }
    }
    entries_.push_back(std::move(entry));
  }
  return true;
}

// Error gets either the read failure or the message from Parse; the path is left for the caller to
// add. An empty file is passed on as empty text and turned down as invalid JSON.
bool InputScript::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), error);
}

// Sends the entries that have come due to the device and stops at the first that has not. One call
// can send several, so a slow frame catches up. A later entry waits for those before it: after one
// for frame 100, one for time 0.5 is held until frame 100 even if half a second has long passed.
void InputScript::Pump(SyntheticInput& device, int64_t frame, double time) {
  while (next_ < entries_.size()) {
    const Entry& en = entries_[next_];
    // A frame of 0 or more selects by frame, otherwise the time counts. The small margin absorbs
    // rounding: 0.1 added ten times gives 0.9999999999999999, which should still meet an entry at
    // 1.0.
    bool due = en.frame >= 0 ? frame >= en.frame : time + 1e-9 >= en.time;
    if (!due) return;
    ++next_;
    const InputEvent& e = en.event;
    switch (e.type) {
      case InputEventType::Key: device.Key(e.control, e.pressed); break;
      case InputEventType::MouseMotion: device.MouseMove(e.position); break;
      case InputEventType::MouseButton:
        // For mouse buttons stick means that the script gave a position. Without it nullopt is
        // passed, and the device presses at its remembered place instead of at (0, 0).
        device.MouseButton(e.control, e.pressed, en.stick ? std::optional<Vector2>(e.position) : std::nullopt);
        break;
      case InputEventType::MouseWheel: device.MouseWheel(e.position); break;
      case InputEventType::Touch: device.Touch(e.finger, e.phase, e.position); break;
      case InputEventType::GamepadButton: device.GamepadButton(e.control, e.pressed); break;
      case InputEventType::GamepadAxis:
        if (en.stick) device.GamepadStick(e.control, e.position);
        else device.GamepadAxis(e.control, e.value);
        break;
      default: break;
    }
  }
}

// The strings are the names the registry knows these types by, so changing one changes how the
// type is looked up.
void RegisterPlatformInputTypes(TypeRegistry& registry) {
  registry.Add<InputActionAsset>("InputActionAsset");
  registry.Add<InputSettings>("InputSettings");
  registry.Add<PlayerInput>("PlayerInput");
}
