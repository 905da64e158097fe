// Devices, actions, maps and the per-frame update of the input system.

#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// The system that code without a system pointer talks to: the press point, dead zones, hold times,
// event times and the "this frame" queries are all looked up through it. The first system
// constructed takes the place, Update puts its own system there while it runs, and the destructor
// clears it. Readers must cope with null.
InputSystem* InputSystem::s_current = nullptr;

namespace {

// Every enabled action of the process, in the order it was enabled. Actions
// outlive a single InputSystem (assets are process-wide), so the list is static.
std::vector<InputAction*>& EnabledActions() {
  // The list holds plain pointers and owns nothing. Enable adds an action, and both Disable and
  // the destructor take it out, so no entry outlives its action.
  static std::vector<InputAction*> list;
  return list;
}

const InputSettings& DefaultSettings() {
  static InputSettings s;
  return s;
}
const InputSettings& SettingsNow() {
  // Falls back to default settings when no system exists, so that actions can be built and asked
  // for their hold time before one is created or after it is gone.
  return InputSystem::Current() ? InputSystem::Current()->Settings() : DefaultSettings();
}

// These names are the vocabulary of "Keyboard/..." paths. A key event whose name is not in this
// list cannot reach a binding.
std::vector<std::string> KeyboardNames() {
  std::vector<std::string> n;
  for (char c = 'a'; c <= 'z'; ++c) n.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
  for (int i = 1; i <= 12; ++i) n.push_back("f" + std::to_string(i));
  for (int i = 0; i <= 9; ++i) n.push_back("numpad" + std::to_string(i));
  for (const char* k : {"space", "enter", "escape", "tab", "backspace", "delete", "insert", "home", "end", "pageUp",
                        "pageDown", "upArrow", "downArrow", "leftArrow", "rightArrow", "leftShift", "rightShift",
                        "leftCtrl", "rightCtrl", "leftAlt", "rightAlt", "minus", "equals", "comma", "period",
                        "slash", "backslash", "semicolon", "quote", "backquote", "leftBracket", "rightBracket",
                        "numpadEnter", "numpadPlus", "numpadMinus", "numpadMultiply", "numpadDivide",
                        "numpadPeriod", "capsLock", "printScreen", "pause"})
    n.emplace_back(k);
  return n;
}

// One row per control a device kind has. Both the path checks and the InputDevice constructor read
// these rows, so a path that parses names a control that exists on each device of that kind.
struct ControlSpec {
  const char* name;
  InputControlType type;
  bool delta;
};
const std::vector<ControlSpec>& Specs(InputDeviceKind kind) {
  static const std::vector<ControlSpec> mouse = {{"position", InputControlType::Vector2, false},
                                                 {"left", InputControlType::Button, false},
                                                 {"right", InputControlType::Button, false},
                                                 {"middle", InputControlType::Button, false},
                                                 {"scroll", InputControlType::Vector2, true},
                                                 {"scrollY", InputControlType::Axis, true}};
  static const std::vector<ControlSpec> touch = {{"press", InputControlType::Button, false},
                                                 {"position", InputControlType::Vector2, false}};
  static const std::vector<ControlSpec> pad = {
      {"buttonSouth", InputControlType::Button, false},  {"buttonEast", InputControlType::Button, false},
      {"buttonWest", InputControlType::Button, false},   {"buttonNorth", InputControlType::Button, false},
      {"select", InputControlType::Button, false},       {"start", InputControlType::Button, false},
      {"guide", InputControlType::Button, false},        {"leftStickPress", InputControlType::Button, false},
      {"rightStickPress", InputControlType::Button, false}, {"leftShoulder", InputControlType::Button, false},
      {"rightShoulder", InputControlType::Button, false}, {"dpadUp", InputControlType::Button, false},
      {"dpadDown", InputControlType::Button, false},     {"dpadLeft", InputControlType::Button, false},
      {"dpadRight", InputControlType::Button, false},    {"leftTrigger", InputControlType::Axis, false},
      {"rightTrigger", InputControlType::Axis, false},   {"leftStick", InputControlType::Vector2, false},
      {"rightStick", InputControlType::Vector2, false},  {"dpad", InputControlType::Vector2, false}};
  static const std::vector<ControlSpec> keyboard = [] {
    // ControlSpec keeps bare `const char*` names, so the strings behind them must live as long as
    // the table. That is why this vector is static and is not changed after the rows point into
    // it.
    static std::vector<std::string> names = KeyboardNames();
    std::vector<ControlSpec> v;
    for (auto& n : names) v.push_back({n.c_str(), InputControlType::Button, false});
    return v;
  }();
  switch (kind) {
    case InputDeviceKind::Keyboard: return keyboard;
    case InputDeviceKind::Mouse: return mouse;
    case InputDeviceKind::Touchscreen: return touch;
    case InputDeviceKind::Gamepad: return pad;
  }
  return keyboard;
}

const ControlSpec* FindSpec(InputDeviceKind kind, std::string_view name) {
  for (auto& s : Specs(kind))
    if (name == s.name) return &s;
  return nullptr;
}

// How far a control is actuated, without sign: the length for a Vector2, the absolute x otherwise.
// It is compared with the press point to decide whether a control is pressed.
float Magnitude(Vector2 v, InputControlType t) {
  return t == InputControlType::Vector2 ? v.Length() : std::fabs(v.x);
}

// Works on the length of the stick vector, so the direction is kept and both axes leave the dead
// zone together. With a minimum of 0.125 and a maximum of 0.925, a raw (0.525, 0) gives (0.525 -
// 0.125) / 0.8 = 0.5, so (0.5, 0). Any length past the maximum, such as that of (1, 1), comes out
// with length 1.
Vector2 DeadZone(Vector2 raw) {
  const InputSettings& s = SettingsNow();
  float len = raw.Length();
  // The second test also covers a minimum of 0, where a centred stick would otherwise divide by a
  // zero length below.
  if (len < s._stickDeadzoneMin || len <= 0) return {};
  // Keeps the division valid when the minimum and maximum are set equal; the stick then jumps from
  // rest to full.
  float range = std::max(1e-6f, s._stickDeadzoneMax - s._stickDeadzoneMin);
  float scaled = std::clamp((std::min(len, s._stickDeadzoneMax) - s._stickDeadzoneMin) / range, 0.0f, 1.0f);
  return raw * (scaled / len);
}

}  // namespace

// ---------------------------------------------------------------------------
const char* InputDeviceKindName(InputDeviceKind kind) {
  switch (kind) {
    case InputDeviceKind::Keyboard: return "Keyboard";
    case InputDeviceKind::Mouse: return "Mouse";
    case InputDeviceKind::Touchscreen: return "Touch";
    case InputDeviceKind::Gamepad: return "Gamepad";
  }
  return "?";
}

// The reverse of InputDeviceKindName, with "Touchscreen" accepted as a second spelling of "Touch".
// Matching is case sensitive.
std::optional<InputDeviceKind> InputDeviceKindFromName(std::string_view name) {
  if (name == "Keyboard") return InputDeviceKind::Keyboard;
  if (name == "Mouse") return InputDeviceKind::Mouse;
  if (name == "Touch" || name == "Touchscreen") return InputDeviceKind::Touchscreen;
  if (name == "Gamepad") return InputDeviceKind::Gamepad;
  return std::nullopt;
}

const std::vector<std::string>& InputControlNames(InputDeviceKind kind) {
  static std::unordered_map<int, std::vector<std::string>> cache;
  // The returned reference stays valid while other kinds are added, because std::unordered_map
  // does not move its elements when it grows.
  auto& v = cache[static_cast<int>(kind)];
  if (v.empty())
    for (auto& s : Specs(kind)) v.emplace_back(s.name);
  return v;
}

std::optional<InputControlType> InputControlTypeOf(InputDeviceKind kind, std::string_view control) {
  if (auto* s = FindSpec(kind, control)) return s->type;
  return std::nullopt;
}

// Splits at the first slash and checks both halves: "Gamepad/leftStick" gives the Gamepad kind and
// "leftStick". `kind` and `control` are written only on success, and `error` only on failure.
bool ParseInputControlPath(const std::string& path, InputDeviceKind& kind, std::string& control, std::string& error) {
  auto slash = path.find('/');
  if (slash == std::string::npos) {
    error = "control path \"" + path + "\" is not \"Device/control\"";
    return false;
  }
  auto k = InputDeviceKindFromName(std::string_view(path).substr(0, slash));
  if (!k) {
    error = "control path \"" + path + "\" names an unknown device (Keyboard, Mouse, Touch, Gamepad)";
    return false;
  }
  std::string c = path.substr(slash + 1);
  if (!FindSpec(*k, c)) {
    error = "control path \"" + path + "\" names no control of the " + InputDeviceKindName(*k);
    return false;
  }
  kind = *k;
  control = std::move(c);
  return true;
}

const char* InputActionPhaseName(InputActionPhase phase) {
  switch (phase) {
    case InputActionPhase::Disabled: return "Disabled";
    case InputActionPhase::Waiting: return "Waiting";
    case InputActionPhase::Started: return "Started";
    case InputActionPhase::Performed: return "Performed";
    case InputActionPhase::Canceled: return "Canceled";
  }
  return "?";
}

// A mouse event marked `fromTouch` counts as touch, so that actions it triggers report the
// touchscreen as their device. Device added and removed events fall under the default and count as
// gamepad events.
InputDeviceKind InputEvent::SourceKind() const {
  switch (type) {
    case InputEventType::Key: return InputDeviceKind::Keyboard;
    case InputEventType::MouseMotion:
    case InputEventType::MouseButton:
    case InputEventType::MouseWheel: return fromTouch ? InputDeviceKind::Touchscreen : InputDeviceKind::Mouse;
    case InputEventType::Touch: return InputDeviceKind::Touchscreen;
    default: return InputDeviceKind::Gamepad;
  }
}

// ---------------------------------------------------------------------------
std::string InputControl::Path() const { return std::string(InputDeviceKindName(device_->Kind())) + "/" + name_; }
// A Vector2 control gives its length, which has no sign. The other types give x as it is, so an
// axis can be negative here, unlike in Magnitude().
float InputControl::ReadFloat() const { return type_ == InputControlType::Vector2 ? value_.Length() : value_.x; }
float InputControl::Magnitude() const { return ::Magnitude(value_, type_); }
// Compares the update in which the control went down with the current one. Nothing has to be
// cleared between frames, since the stamp goes stale as soon as the count moves on.
bool InputControl::WasPressedThisFrame() const {
  auto* s = InputSystem::Current();
  return s && pressedUpdate_ == s->UpdateCount();
}
bool InputControl::WasReleasedThisFrame() const {
  auto* s = InputSystem::Current();
  return s && releasedUpdate_ == s->UpdateCount();
}

// The set of controls is fixed here for the life of the device. Each control is allocated
// separately, so the pointers that actions keep to it stay valid as long as the device does.
InputDevice::InputDevice(InputDeviceKind kind, std::string name, int id)
    : kind_(kind), name_(std::move(name)), id_(id) {
  for (auto& spec : Specs(kind)) {
    auto c = std::make_unique<InputControl>();
    c->device_ = this;
    c->name_ = spec.name;
    c->type_ = spec.type;
    c->delta_ = spec.delta;
    controls_.push_back(std::move(c));
  }
}

InputControl* InputDevice::Control(std::string_view name) const {
  for (auto& c : controls_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Actions

bool InputActionContext::ReadButton() const { return value.x >= SettingsNow()._buttonPressPoint; }

InputAction::InputAction(std::string name, InputActionType type, InputValueType valueType)
    : name_(std::move(name)), type_(type), valueType_(valueType) {}

// Leaves the list without raising Canceled, unlike Disable: handlers would otherwise run on an
// action that is being destroyed.
InputAction::~InputAction() {
  if (enabled_) {
    auto& list = EnabledActions();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Copies the definition only. Handlers, the owning map, the life token and the running state stay
// behind, so a copy is not in the list of enabled actions even if its source is.
InputAction::InputAction(const InputAction& o)
    : name_(o.name_), type_(o.type_), valueType_(o.valueType_), interaction_(o.interaction_),
      holdTime_(o.holdTime_), bindings_(o.bindings_) {}

InputAction& InputAction::operator=(const InputAction& o) {
  // Without this test, assigning an action to itself would disable it.
  if (this == &o) return *this;
  // Must come before the fields change: an action in progress is canceled under its old name and
  // bindings. The action stays disabled afterwards, and the next Enable sizes `bindingStates_` to
  // the new bindings.
  Disable();
  name_ = o.name_;
  type_ = o.type_;
  valueType_ = o.valueType_;
  interaction_ = o.interaction_;
  holdTime_ = o.holdTime_;
  bindings_ = o.bindings_;
  return *this;
}

// The default is looked up on each call, so a change of the setting also affects holds already
// under way.
float InputAction::HoldTime() const { return holdTime_ >= 0 ? holdTime_ : SettingsNow()._defaultHoldTime; }

bool InputAction::AddBinding(const std::string& path, float scale, std::string* error) {
  InputBinding b;
  b.path = path;
  b.scale = scale;
  return AddBinding(std::move(b), error);
}

// Checks the binding fully before storing it, and fills in the `kind` and `control` that
// evaluation compares. On failure the action is unchanged, and the message goes either to `error`
// or to the log, not to both.
bool InputAction::AddBinding(InputBinding b, std::string* error) {
  std::string err;
  auto fail = [&](std::string msg) {
    msg = "input action \"" + name_ + "\": " + msg;
    if (error) *error = msg;
    else Log::Error(msg);
    return false;
  };
  bool wantsVector = type_ == InputActionType::Value && valueType_ == InputValueType::Vector2;
  if (b.composite.empty()) {
    if (!ParseInputControlPath(b.path, b.kind, b.control, err)) return fail(err);
    auto t = *InputControlTypeOf(b.kind, b.control);
    // Only Value actions are strict about the control's type. An Axis action refuses
    // "Gamepad/leftStick", while a Button action accepts it and later works with the stick's
    // length.
    if (wantsVector != (t == InputControlType::Vector2) && type_ == InputActionType::Value)
      return fail("control \"" + b.path + "\" does not give the action's value type");
  } else {
    std::vector<std::string> names;
    if (b.composite == "2DVector") {
      if (!wantsVector) return fail("a 2DVector composite needs a Vector2 value action");
      names = {"up", "down", "left", "right"};
    } else if (b.composite == "1DAxis") {
      if (wantsVector) return fail("a 1DAxis composite cannot feed a Vector2 action");
      names = {"negative", "positive"};
    } else {
      return fail("unknown composite \"" + b.composite + "\" (2DVector, 1DAxis)");
    }
    // Part names may repeat, which is how several keys share one direction. Vector controls are
    // refused because PartValue reduces each part to one number.
    for (auto& p : b.parts) {
      if (std::find(names.begin(), names.end(), p.name) == names.end())
        return fail("composite " + b.composite + " has no part \"" + p.name + "\"");
      if (!ParseInputControlPath(p.path, p.kind, p.control, err)) return fail(err);
      if (*InputControlTypeOf(p.kind, p.control) == InputControlType::Vector2)
        return fail("composite part \"" + p.path + "\" must be a button or an axis");
    }
  }
  bindings_.push_back(std::move(b));
  // `bindingStates_` runs parallel to `bindings_`. Growing it here lets a binding be added to an
  // action that is already enabled.
  bindingStates_.resize(bindings_.size());
  return true;
}

// Starts from rest: a plain binding whose control is already held does nothing until that control
// next changes. The action goes to the end of the list, so it is evaluated after those enabled
// earlier. Enabling twice has no effect.
void InputAction::Enable() {
  if (enabled_) return;
  enabled_ = true;
  ResetState();
  phase_ = InputActionPhase::Waiting;
  EnabledActions().push_back(this);
}

void InputAction::Disable() {
  if (!enabled_) return;
  if (InProgress()) {
    // The value is cleared before the event so that Canceled handlers read zero. The active
    // control and device are still set at this point, and ResetState clears them only after the
    // handlers have run.
    value_ = {};
    pressed_ = false;
    Raise(InputActionPhase::Canceled);
  }
  enabled_ = false;
  auto& list = EnabledActions();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  ResetState();
  phase_ = InputActionPhase::Disabled;
}

// Leaves `phase_` to the caller: Enable sets Waiting and Disable sets Disabled right after this.
void InputAction::ResetState() {
  bindingStates_.assign(bindings_.size(), BindingState{});
  value_ = {};
  pressed_ = false;
  activeBinding_ = -1;
  // A disabled action may outlive the devices (and the system) it last heard from.
  activeControl_ = nullptr;
  activeDevice_ = nullptr;
}

bool InputAction::WasPerformedThisFrame() const {
  auto* s = InputSystem::Current();
  return s && performedUpdate_ == s->UpdateCount();
}

// The one place where handlers are called. Phase, start time and performed stamp are updated
// first, so a handler that asks the action itself sees the same state as the context. An action
// started at 2.0 and performed at 2.5 passes `startTime` 2.0 and `time` 2.5.
void InputAction::Raise(InputActionPhase phase) {
  auto* sys = InputSystem::Current();
  InputActionContext ctx;
  ctx.action = this;
  ctx.phase = phase;
  ctx.control = activeControl_;
  ctx.device = activeDevice_;
  ctx.time = sys ? sys->CurrentTime() : 0;
  ctx.startTime = startTime_;
  ctx.value = value_;
  if (phase == InputActionPhase::Started) startTime_ = ctx.time, ctx.startTime = ctx.time;
  phase_ = phase;
  if (phase == InputActionPhase::Performed && sys) performedUpdate_ = sys->UpdateCount();
  // A handler may destroy this action. The weak pointer is a local, so it can be asked after the
  // global notification whether `this` still exists, before the action's own events are touched.
  std::weak_ptr<int> alive = life_;
  InputActionChange change = phase == InputActionPhase::Started     ? InputActionChange::ActionStarted
                             : phase == InputActionPhase::Performed ? InputActionChange::ActionPerformed
                                                                    : InputActionChange::ActionCanceled;
  // The global notification first, so device-kind followers are current when
  // the action's own handlers run.
  if (sys) sys->OnActionChange.Raise(*this, change);
  if (alive.expired()) return;
  switch (phase) {
    case InputActionPhase::Started: OnStarted.Raise(ctx); break;
    case InputActionPhase::Performed: OnPerformed.Raise(ctx); break;
    case InputActionPhase::Canceled: OnCanceled.Raise(ctx); break;
    default: break;
  }
}

// Evaluation of one action after its bound controls changed; lives here as a
// friend so that the system's loop stays small.
struct InputActionDetail {
  // Prefers the device that caused the change, so with two gamepads the second one's composite is
  // read from its own controls. For a different kind it takes the system's device, and for
  // gamepads the first one connected.
  static const InputControl* ControlFor(InputDeviceKind kind, const std::string& name, const InputDevice* preferred) {
    auto* sys = InputSystem::Current();
    if (!sys) return nullptr;
    if (preferred && preferred->Kind() == kind) return preferred->Control(name);
    switch (kind) {
      case InputDeviceKind::Keyboard: return sys->Keyboard().Control(name);
      case InputDeviceKind::Mouse: return sys->Mouse().Control(name);
      case InputDeviceKind::Touchscreen: return sys->Touchscreen().Control(name);
      case InputDeviceKind::Gamepad: {
        auto pads = sys->Gamepads();
        return pads.empty() ? nullptr : pads.front()->Control(name);
      }
    }
    return nullptr;
  }

  // Takes the strongest control of the part, not the sum: with both "Keyboard/w" and
  // "Keyboard/upArrow" bound to "up" and held, the part is 1, not 2.
  static float PartValue(const InputBinding& b, const char* part, const InputDevice* preferred) {
    float v = 0;
    for (auto& p : b.parts)
      if (p.name == part)
        if (auto* c = ControlFor(p.kind, p.control, preferred)) v = std::max(v, c->Magnitude());
    return v;
  }

  // The binding's value now; `uses` tells whether the changed control feeds it.
  static bool Uses(const InputBinding& b, const InputControl& c) {
    auto kind = c.Device().Kind();
    if (b.composite.empty()) return b.kind == kind && b.control == c.Name();
    for (auto& p : b.parts)
      if (p.kind == kind && p.control == c.Name()) return true;
    return false;
  }

  // A plain binding takes the changed control's value, while a composite reads all its parts
  // afresh, because the other parts may still be held.
  static Vector2 BindingValue(const InputAction& a, const InputBinding& b, const InputControl& changed) {
    Vector2 v;
    if (b.composite.empty()) {
      v = changed.ReadVector2();
      // A stick bound to an action that is not a Vector2 value becomes its length in x, which is
      // where the button logic looks.
      if (changed.Type() == InputControlType::Vector2 && !(a.type_ == InputActionType::Value &&
                                                          a.valueType_ == InputValueType::Vector2))
        v = {changed.Magnitude(), 0};
    } else if (b.composite == "2DVector") {
      const InputDevice* d = &changed.Device();
      v = {PartValue(b, "right", d) - PartValue(b, "left", d), PartValue(b, "up", d) - PartValue(b, "down", d)};
      // Keeps diagonals from being faster: up and right give (1, 1), cut to about (0.71, 0.71).
      // Shorter vectors from analog parts stay as they are. The scale is applied afterwards, so a
      // scale of 2 still gives length 2.
      if (v.SqrLength() > 1) v = v.Normalized();
    } else {
      const InputDevice* d = &changed.Device();
      v = {PartValue(b, "positive", d) - PartValue(b, "negative", d), 0};
    }
    return v * b.scale;
  }

  // Asks the action's type rather than the control's, because BindingValue has already brought the
  // value into the action's shape.
  static float Actuation(const InputAction& a, Vector2 v) {
    return (a.type_ == InputActionType::Value && a.valueType_ == InputValueType::Vector2) ? v.Length()
                                                                                           : std::fabs(v.x);
  }

  // Updates the bindings fed by the changed controls, then the action's phase.
  static void Evaluate(InputAction& a, const std::vector<InputControl*>& changed, const InputDevice* source,
                       int64_t serial) {
    int changedBinding = -1;
    // Each binding fed by a changed control gets its new value before the action is judged once.
    // When several bindings changed, the last in binding order counts as the changed one.
    for (size_t i = 0; i < a.bindings_.size(); ++i) {
      for (auto* c : changed) {
        if (!Uses(a.bindings_[i], *c)) continue;
        auto& st = a.bindingStates_[i];
        st.value = BindingValue(a, a.bindings_[i], *c);
        st.control = c;
        // A touch may arrive as a mouse event. The control is then still the mouse's, but the
        // device reported to handlers is the touchscreen.
        st.device = (source && source->Kind() == InputDeviceKind::Touchscreen) ? source : &c->Device();
        st.changeSerial = serial;
        changedBinding = static_cast<int>(i);
      }
    }
    // None of the changed controls feeds this action, so its value and phase stay as they are.
    if (changedBinding < 0) return;
    if (a.type_ == InputActionType::Value) EvaluateValue(a, changedBinding);
    else EvaluateButton(a, changedBinding);
  }

  // With -1 the last control and device are kept; only a real binding replaces them.
  static void SetActive(InputAction& a, int binding) {
    a.activeBinding_ = binding;
    if (binding >= 0) {
      a.activeControl_ = a.bindingStates_[static_cast<size_t>(binding)].control;
      a.activeDevice_ = a.bindingStates_[static_cast<size_t>(binding)].device;
    }
  }

  // The binding that moved last with a nonzero value drives the action. If a stick rests at 0.4
  // and a key then gives 1, the key takes over; when the key is released, the stick's stored 0.4
  // comes back. A binding that comes to rest while another one drives changes nothing.
  static void EvaluateValue(InputAction& a, int changedBinding) {
    auto& st = a.bindingStates_[static_cast<size_t>(changedBinding)];
    Vector2 old = a.value_;
    if (Actuation(a, st.value) > 0) {
      SetActive(a, changedBinding);
      a.value_ = st.value;
    } else if (changedBinding == a.activeBinding_ || a.activeBinding_ < 0) {
      // The acting binding came to rest: the strongest other one takes over.
      int best = -1;
      float bestMag = 0;
      for (size_t i = 0; i < a.bindingStates_.size(); ++i) {
        float m = Actuation(a, a.bindingStates_[i].value);
        if (m > bestMag) best = static_cast<int>(i), bestMag = m;
      }
      if (best >= 0) {
        SetActive(a, best);
        a.value_ = a.bindingStates_[static_cast<size_t>(best)].value;
      } else {
        SetActive(a, changedBinding);
        a.value_ = {};
      }
    }
    // Only a changed value raises events, so two bindings that give the same value can trade
    // places silently.
    if (a.value_ == old) return;
    a.pressed_ = Actuation(a, a.value_) >= SettingsNow()._buttonPressPoint;
    if (Actuation(a, a.value_) == 0) {
      if (a.InProgress()) {
        a.Raise(InputActionPhase::Canceled);
        // A Canceled handler may have disabled the action, and its phase must then stay Disabled.
        if (a.enabled_) a.phase_ = InputActionPhase::Waiting;
      }
      return;
    }
    // Leaving rest raises Started and then Performed; later changes raise Performed alone.
    if (!a.InProgress()) {
      a.Raise(InputActionPhase::Started);
      if (!a.enabled_) return;
    }
    a.Raise(InputActionPhase::Performed);
  }

  // Works on the strongest of all bindings, so the action is one button with several keys. While
  // Space is held, pressing a second bound key raises nothing, and the action is released only
  // when both are up.
  static void EvaluateButton(InputAction& a, int changedBinding) {
    float pressPoint = SettingsNow()._buttonPressPoint;
    float actuation = 0;
    for (auto& st : a.bindingStates_) actuation = std::max(actuation, Actuation(a, st.value));
    bool pressed = actuation >= pressPoint;
    // Kept up to date even when the press point is not crossed, so a trigger's travel can be read
    // between events.
    a.value_ = {actuation, 0};
    // Only a crossing of the press point goes further; a trigger moving from 0.7 to 0.9 with the
    // point at 0.5 stops here.
    if (pressed == a.pressed_) return;
    a.pressed_ = pressed;
    SetActive(a, changedBinding);
    if (pressed) {
      a.Raise(InputActionPhase::Started);
      // A Started handler may disable the action, in which case Performed must not follow.
      if (!a.enabled_) return;
      if (a.interaction_ == InputInteraction::Press) a.Raise(InputActionPhase::Performed);
      else if (a.interaction_ == InputInteraction::Hold) CheckHold(a);
      return;
    }
    if (!a.InProgress()) return;
    // For a Release interaction letting go is the success, so Performed is raised here. Press and
    // Hold raise Canceled below instead, which for a hold let go too early is the only sign that
    // it failed.
    if (a.interaction_ == InputInteraction::Release && a.phase_ == InputActionPhase::Started) {
      a.Raise(InputActionPhase::Performed);
      if (a.enabled_) a.phase_ = InputActionPhase::Waiting;
      return;
    }
    a.Raise(InputActionPhase::Canceled);
    if (a.enabled_) a.phase_ = InputActionPhase::Waiting;
  }

  // Called at the press, so that a hold time of 0 performs at once, and again from Update while
  // the button stays down. Performing leaves the Started phase, so one press performs only once. A
  // press at 1.0 with a hold time of 0.4 performs in the first update at 1.4 or later.
  static void CheckHold(InputAction& a) {
    auto* sys = InputSystem::Current();
    if (!sys || a.phase_ != InputActionPhase::Started || !a.pressed_) return;
    // A small tolerance: frame times summed in floats land a hair short of the hold time.
    if (sys->CurrentTime() - a.startTime_ + 1e-6 >= a.HoldTime()) a.Raise(InputActionPhase::Performed);
  }

  // Checks both device and control because they can differ: a touch sent as a mouse event has the
  // touchscreen as device but a mouse control. Only the pointers go; the stored values stay.
  static void ForgetDevice(InputAction& a, const InputDevice* d) {
    for (auto& st : a.bindingStates_)
      if (st.device == d || (st.control && &st.control->Device() == d)) st.control = nullptr, st.device = nullptr;
    if (a.activeDevice_ == d || (a.activeControl_ && &a.activeControl_->Device() == d))
      a.activeControl_ = nullptr, a.activeDevice_ = nullptr;
  }
};

// ---------------------------------------------------------------------------
// Maps and the asset

InputAction& InputActionMap::AddAction(std::string name, InputActionType type, InputValueType valueType) {
  // Actions are held by pointer, so the returned reference survives later additions. Names are not
  // checked for duplicates here, and FindAction returns the first match.
  auto a = std::make_unique<InputAction>(std::move(name), type, valueType);
  a->map_ = this;
  actions_.push_back(std::move(a));
  return *actions_.back();
}

InputAction* InputActionMap::FindAction(std::string_view name) const {
  for (auto& a : actions_)
    if (a->Name() == name) return a.get();
  return nullptr;
}

void InputActionMap::Enable() {
  for (auto& a : actions_) a->Enable();
}
void InputActionMap::Disable() {
  for (auto& a : actions_) a->Disable();
}
// True as soon as one action is enabled, since actions can also be switched one by one. A map
// without actions is not enabled.
bool InputActionMap::Enabled() const {
  for (auto& a : actions_)
    if (a->Enabled()) return true;
  return false;
}

InputActionMap& InputActionAsset::AddMap(std::string name) {
  _maps.push_back(std::make_shared<InputActionMap>(std::move(name)));
  return *_maps.back();
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view name) const {
  for (auto& m : _maps)
    if (m && m->Name() == name) return m.get();
  // Empty entries in `_maps` are skipped here and in the other walks over the maps.
  return nullptr;
}

// "Player/Jump" looks only in the map "Player". A bare "Jump" takes the first map, in asset order,
// that has one, so use the longer form when maps share action names. A miss is logged only when
// `required` is set.
InputAction* InputActionAsset::FindAction(std::string_view name, bool required) const {
  InputAction* found = nullptr;
  auto slash = name.find('/');
  if (slash != std::string_view::npos) {
    if (auto* m = FindActionMap(name.substr(0, slash))) found = m->FindAction(name.substr(slash + 1));
  } else {
    for (auto& m : _maps)
      if (m && (found = m->FindAction(name))) break;
  }
  if (!found && required)
    Log::Error("input action asset '" + Name() + "' has no action \"" + std::string(name) + "\"");
  return found;
}

void InputActionAsset::Enable() {
  for (auto& m : _maps)
    if (m) m->Enable();
}
void InputActionAsset::Disable() {
  for (auto& m : _maps)
    if (m) m->Disable();
}

// ---------------------------------------------------------------------------
// The system

InputSystem::InputSystem()
    : settings_(std::make_unique<InputSettings>()),
      keyboard_(new InputDevice(InputDeviceKind::Keyboard, "Keyboard", 0)),
      mouse_(new InputDevice(InputDeviceKind::Mouse, "Mouse", 0)),
      touchscreen_(new InputDevice(InputDeviceKind::Touchscreen, "Touchscreen", 0)) {
  if (!s_current) s_current = this;
}

// Only enabled actions need this, because Disable has already cleared the pointers of the others.
// The actions stay enabled, ready for another system.
InputSystem::~InputSystem() {
  // Actions keep pointers to our controls: forget them.
  for (auto* a : EnabledActions()) {
    for (auto* d : Devices()) InputActionDetail::ForgetDevice(*a, d);
  }
  if (s_current == this) s_current = nullptr;
}

std::vector<InputDevice*> InputSystem::Gamepads() const {
  std::vector<InputDevice*> v;
  for (auto& g : gamepads_) v.push_back(g.get());
  return v;
}

InputDevice* InputSystem::FindGamepad(int id) const {
  for (auto& g : gamepads_)
    if (g->Id() == id) return g.get();
  return nullptr;
}

std::vector<InputDevice*> InputSystem::Devices() const {
  std::vector<InputDevice*> v{keyboard_.get(), mouse_.get(), touchscreen_.get()};
  for (auto& g : gamepads_) v.push_back(g.get());
  return v;
}

// Events wait here until the next Update, so queuing one changes no control by itself.
void InputSystem::QueueEvent(InputEvent event) { queue_.push_back(std::move(event)); }

// Counted, so several users can ask for tracking independently and the list stays visible until
// the last one stops.
void InputSystem::EnableTouchTracking() { ++touchTrackers_; }
void InputSystem::DisableTouchTracking() {
  if (touchTrackers_ > 0) --touchTrackers_;
}
const std::vector<Touch>& InputSystem::ActiveTouches() const {
  static const std::vector<Touch> none;
  // `touches_` is maintained whether or not anyone is tracking; the count only decides whether it
  // is shown.
  return touchTrackers_ > 0 ? touches_ : none;
}

// Uses this system's own update count, so the answer does not depend on which system is current.
bool InputSystem::KeyWentDownThisFrame(std::string_view key) const {
  auto* c = keyboard_->Control(key);
  return c && c->pressedUpdate_ == updateCount_;
}

InputDevice* InputSystem::AddGamepad(int id, std::string name) {
  // A known id returns the device it already has, without a second notification and without
  // changing its name.
  if (auto* g = FindGamepad(id)) return g;
  gamepads_.push_back(std::unique_ptr<InputDevice>(new InputDevice(InputDeviceKind::Gamepad, std::move(name), id)));
  InputDevice* d = gamepads_.back().get();
  OnDeviceChange.Raise(*d, true);
  return d;
}

void InputSystem::RemoveGamepad(int id) {
  InputDevice* d = FindGamepad(id);
  if (!d) return;
  // Release everything it held so that its actions cancel, then forget it.
  std::vector<InputControl*> changed;
  // Setting each control to zero goes through the normal path, so releases are stamped and held
  // actions end as if the player had let go.
  for (auto& c : d->controls_) SetControl(*c, {}, changed);
  InputEvent release;
  // Any gamepad event type would do; it makes EvaluateActions look up the device by id, which
  // works only because the pad is still in the list.
  release.type = InputEventType::GamepadButton;
  release.deviceId = id;
  EvaluateActions(changed, &release);
  // Has to follow the evaluation, which stores pointers to the pad again, and precede the erase,
  // after which they would dangle.
  for (auto* a : EnabledActions()) InputActionDetail::ForgetDevice(*a, d);
  OnDeviceChange.Raise(*d, false);
  // Looked up only now, because the handlers that ran above may have added or removed gamepads.
  auto it = std::find_if(gamepads_.begin(), gamepads_.end(), [d](auto& g) { return g.get() == d; });
  gamepads_.erase(it);
}

void InputSystem::SetControl(InputControl& c, Vector2 value, std::vector<InputControl*>& changed) {
  // Set even when the value stays the same: a wheel that turns by the same amount in two updates
  // running must not be taken for an idle one and reset at the end of Update.
  c.touchedThisUpdate_ = true;
  if (c.value_ == value) return;
  c.value_ = value;
  bool pressed = ::Magnitude(value, c.type_) >= settings_->_buttonPressPoint;
  // Stamps are written only when the press point is crossed, so a trigger pulled further in a
  // later update is not pressed again.
  if (pressed != c.pressed_) {
    c.pressed_ = pressed;
    (pressed ? c.pressedUpdate_ : c.releasedUpdate_) = updateCount_;
  }
  // One event can set a control twice; listing it once keeps its bindings from being evaluated
  // twice.
  if (std::find(changed.begin(), changed.end(), &c) == changed.end()) changed.push_back(&c);
}

InputControl& InputSystem::ControlOf(InputDevice& d, const std::string& name) {
  if (auto* c = d.Control(name)) return *c;
  // Unknown names (an SDL button we do not map) land on a scratch control that no binding can name.
  static InputControl scratch;
  // The scratch control is shared, so it is pointed at the asking device on each call; evaluation
  // asks a changed control for its device.
  scratch.device_ = &d;
  return scratch;
}

// Turns one event into control values, gathers the controls that really changed, and only then
// lets the actions see them. A key repeat that sets 1 again changes nothing and so raises nothing.
void InputSystem::Process(const InputEvent& e) {
  std::vector<InputControl*> changed;
  std::vector<const InputControl*> wentDown;
  switch (e.type) {
    case InputEventType::Key:
      SetControl(ControlOf(*keyboard_, e.control), {e.pressed ? 1.0f : 0.0f, 0}, changed);
      break;
    case InputEventType::MouseMotion:
      SetControl(*mouse_->Control("position"), e.position, changed);
      break;
    case InputEventType::MouseButton:
      // A click carries its position, so a position action is up to date by the time the button's
      // handlers run.
      SetControl(*mouse_->Control("position"), e.position, changed);
      SetControl(ControlOf(*mouse_, e.control), {e.pressed ? 1.0f : 0.0f, 0}, changed);
      break;
    case InputEventType::MouseWheel: {
      auto* scroll = mouse_->Control("scroll");
      auto* scrollY = mouse_->Control("scrollY");
      // Several wheel events in one update add up.
      Vector2 sum = (scroll->touchedThisUpdate_ ? scroll->value_ : Vector2{}) + e.position;
      SetControl(*scroll, sum, changed);
      SetControl(*scrollY, {sum.y, 0}, changed);
      break;
    }
    case InputEventType::Touch: {
      auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.finger == e.finger; });
      // A move from a finger not in the list counts as its start.
      if (e.phase == TouchPhase::Began || (e.phase == TouchPhase::Moved && it == touches_.end())) {
        if (it == touches_.end()) {
          touches_.push_back(Touch{e.finger, e.position, e.position, time_});
        } else {
          it->screenPosition = e.position;
        }
        // The first finger down becomes the primary one and alone drives the "press" and
        // "position" controls; the others appear only in `touches_`. When it lifts, fingers
        // already down are not promoted, and the next new finger takes the role.
        if (primaryFinger_ < 0) primaryFinger_ = e.finger;
      } else if (e.phase == TouchPhase::Moved) {
        it->screenPosition = e.position;
      } else if (it != touches_.end()) {
        touches_.erase(it);
      }
      if (e.finger == primaryFinger_) {
        SetControl(*touchscreen_->Control("position"), e.position, changed);
        bool down = e.phase != TouchPhase::Ended;
        SetControl(*touchscreen_->Control("press"), {down ? 1.0f : 0.0f, 0}, changed);
        if (!down) primaryFinger_ = -1;
      }
      break;
    }
    case InputEventType::GamepadButton:
    case InputEventType::GamepadAxis: {
      InputDevice* pad = FindGamepad(e.deviceId);
      // A pad whose events arrive before any DeviceAdded event is added on the spot.
      if (!pad) pad = AddGamepad(e.deviceId, e.name.empty() ? "Gamepad" : e.name);
      if (e.type == InputEventType::GamepadButton) {
        SetControl(ControlOf(*pad, e.control), {e.pressed ? 1.0f : 0.0f, 0}, changed);
        // The "dpad" vector is derived from the four buttons after the changed one is set. Up and
        // right together give (1, 1); opposite buttons cancel out.
        if (e.control.rfind("dpad", 0) == 0) {
          auto v = [&](const char* n) { return pad->Control(n)->pressed_ ? 1.0f : 0.0f; };
          SetControl(*pad->Control("dpad"), {v("dpadRight") - v("dpadLeft"), v("dpadUp") - v("dpadDown")}, changed);
        }
      } else if (e.control == "leftTrigger" || e.control == "rightTrigger") {
        SetControl(*pad->Control(e.control), {std::clamp(e.value, 0.0f, 1.0f), 0}, changed);
      } else {
        bool left = e.control == "leftX" || e.control == "leftY" || e.control == "leftStick";
        // The x and y of a stick can come as separate events, so the raw position is kept on the
        // pad and the dead zone is applied to the whole vector each time. Filtering each axis
        // alone would distort diagonals.
        Vector2& raw = left ? pad->rawLeftStick_ : pad->rawRightStick_;
        if (e.control == "leftX" || e.control == "rightX") raw.x = std::clamp(e.value, -1.0f, 1.0f);
        else if (e.control == "leftY" || e.control == "rightY") raw.y = std::clamp(e.value, -1.0f, 1.0f);
        else if (e.control == "leftStick" || e.control == "rightStick")
          raw = {std::clamp(e.position.x, -1.0f, 1.0f), std::clamp(e.position.y, -1.0f, 1.0f)};
        else break;
        SetControl(*pad->Control(left ? "leftStick" : "rightStick"), DeadZone(raw), changed);
      }
      break;
    }
    case InputEventType::DeviceAdded:
      AddGamepad(e.deviceId, e.name.empty() ? "Gamepad" : e.name);
      break;
    case InputEventType::DeviceRemoved:
      RemoveGamepad(e.deviceId);
      break;
  }
  // Gathers newly pressed buttons and axes before any action handler runs. Vector controls are
  // left out, so moving a stick is not a button press. The magnitude test matters with a press
  // point of 0, where a control at rest would count as pressed.
  for (auto* c : changed)
    if (c->type_ != InputControlType::Vector2 && c->pressed_ && c->pressedUpdate_ == updateCount_ &&
        ::Magnitude(c->value_, c->type_) > 0)
      wentDown.push_back(c);
  EvaluateActions(changed, &e);
  for (auto* c : wentDown) OnAnyButtonPress.Raise(*c);
}

// Runs every enabled action against one batch of changes. `e` only tells which device was the
// source.
void InputSystem::EvaluateActions(const std::vector<InputControl*>& changed, const InputEvent* e) {
  if (changed.empty()) return;
  const InputDevice* source = nullptr;
  if (e) {
    InputDeviceKind kind = e->SourceKind();
    if (kind == InputDeviceKind::Touchscreen) source = touchscreen_.get();
    else if (kind == InputDeviceKind::Gamepad) source = FindGamepad(e->deviceId);
    else source = kind == InputDeviceKind::Keyboard ? keyboard_.get() : mouse_.get();
  }
  ++changeSerial_;
  // Snapshot: handlers enable, disable and destroy actions while we walk.
  std::vector<std::pair<InputAction*, std::weak_ptr<int>>> snapshot;
  // The weak pointer is tested before the action is touched, since a handler may have destroyed
  // it. Actions enabled by a handler are not in the snapshot and first react to the next change.
  for (auto* a : EnabledActions()) snapshot.emplace_back(a, a->life_);
  // Values first (pointer positions, sticks), then buttons.
  for (int pass = 0; pass < 2; ++pass) {
    InputActionType want = pass == 0 ? InputActionType::Value : InputActionType::Button;
    for (auto& [a, alive] : snapshot) {
      if (alive.expired() || !a->enabled_ || a->type_ != want) continue;
      InputActionDetail::Evaluate(*a, changed, source, changeSerial_);
    }
  }
}

// The order matters: the count goes up first so that presses get this update's stamp, then come
// the events, then the scroll reset, and the holds last. A button released in the very update in
// which its hold time is reached is therefore canceled, not performed.
void InputSystem::Update(double time) {
  auto* previous = s_current;
  s_current = this;
  time_ = time;
  ++updateCount_;
  // Cleared once per update, not per event, so that wheel events add up and an idle wheel can be
  // told from a turning one.
  for (auto* d : Devices())
    for (auto& c : d->controls_) c->touchedThisUpdate_ = false;
  // Handlers may queue more events (the synthetic device): they go to the next update.
  std::vector<InputEvent> events;
  events.swap(queue_);
  for (auto& e : events) {
    OnEvent.Raise(e);
    Process(e);
  }
  // Scroll deltas last one update.
  std::vector<InputControl*> changed;
  // Without this the wheel would read as still turning. The reset goes through the actions too, so
  // a scroll action ends with Canceled.
  for (auto* c : {mouse_->Control("scroll"), mouse_->Control("scrollY")})
    if (!c->touchedThisUpdate_ && c->value_ != Vector2{}) SetControl(*c, {}, changed);
  if (!changed.empty()) {
    InputEvent wheel;
    wheel.type = InputEventType::MouseWheel;
    EvaluateActions(changed, &wheel);
  }
  // Holds that reached their time.
  std::vector<std::pair<InputAction*, std::weak_ptr<int>>> holds;
  // Collected before any is checked, because a Performed handler may enable or disable actions and
  // so change the list being walked.
  for (auto* a : EnabledActions())
    if (a->interaction_ == InputInteraction::Hold && a->phase_ == InputActionPhase::Started)
      holds.emplace_back(a, a->life_);
  for (auto& [a, alive] : holds)
    if (!alive.expired() && a->enabled_) InputActionDetail::CheckHold(*a);
  // Gives the place back to the system that was current before; with none before, this one stays
  // current.
  s_current = previous ? previous : this;
}


// ---------------------------------------------------------------------------
// Player binding

// current_ belongs to _actions: once the asset is gone (content torn down before
// the scenes) it must not be touched.
InputActionMap* PlayerInput::LiveCurrent() const { return _actions ? current_ : nullptr; }

void PlayerInput::SetActions(InputActionAsset* asset) {
  // A new choice of actions, even null, drops any set aside.
  aside_.Reset();
  // Must come before `_actions` changes, because LiveCurrent finds the old map only while the old
  // asset is still set.
  if (InputActionMap* m = LiveCurrent()) m->Disable();
  current_ = nullptr;
  _actions = asset;
  // An inactive component enables nothing here; OnEnable switches to the default map later.
  if (asset && IsActiveAndEnabled() && !_defaultActionMap.empty()) SwitchCurrentActionMap(_defaultActionMap);
}

void PlayerInput::PutActionsAside() {
  InputActionAsset* asset = Actions();
  if (!asset) return;
  SetActions(nullptr);
  // Stored last, because SetActions clears `aside_`.
  aside_ = asset;
}

void PlayerInput::TakeBackActions() {
  if (!aside_) return;
  InputActionAsset* asset = aside_.Get();
  aside_.Reset();
  // Actions set in the meantime win over those put aside.
  if (!Actions()) SetActions(asset);
}

// An unknown map name or a missing asset is logged and leaves the current map as it was.
void PlayerInput::SwitchCurrentActionMap(const std::string& mapName) {
  auto* asset = Actions();
  if (!asset) {
    Log::Error("PlayerInput '" + Owner().Name() + "': no action asset to switch to map \"" + mapName + "\"");
    return;
  }
  InputActionMap* next = asset->FindActionMap(mapName);
  if (!next) {
    Log::Error("PlayerInput '" + Owner().Name() + "': action asset '" + asset->Name() + "' has no map \"" +
               mapName + "\"");
    return;
  }
  // Switching to the map already in use does not disable it, so actions in progress are not
  // canceled; Enable then affects only those of its actions that were switched off.
  if (InputActionMap* m = LiveCurrent(); m && m != next) m->Disable();
  current_ = next;
  next->Enable();
}

InputAction* PlayerInput::FindAction(std::string_view name) const {
  auto* asset = Actions();
  if (!asset) {
    Log::Error("PlayerInput '" + Owner().Name() + "': no action asset to find \"" + std::string(name) + "\"");
    return nullptr;
  }
  return asset->FindAction(name, true);
}

void PlayerInput::OnEnable() {
  // Taken back first thing, so the components enabled after this one find the actions.
  if (aside_ && !Actions()) _actions = aside_;
  aside_.Reset();
  // SetActions is bypassed above because this line enables the default map in either case.
  if (Actions() && !_defaultActionMap.empty()) SwitchCurrentActionMap(_defaultActionMap);
}

void PlayerInput::OnDisable() {
  if (InputActionMap* m = LiveCurrent()) m->Disable();
  // Forgetting the map means that enabling the component again starts from the default map, not
  // from the one last switched to.
  current_ = nullptr;
}

// Gives for example "Input performed: Player/Jump (Gamepad)". An action outside a map has no
// prefix, and one whose device is gone or not yet known shows "none".
std::string InputActionLogLine(const InputAction& action) {
  std::string line = "Input performed: ";
  if (action.ActionMap()) line += action.ActionMap()->Name() + "/";
  line += action.Name();
  line += " (";
  line += action.ActiveDevice() ? InputDeviceKindName(action.ActiveDevice()->Kind()) : "none";
  line += ")";
  return line;
}
