#pragma once
// The input system: devices (keyboard, mouse, touchscreen, game controllers),
// named actions in action maps with started / performed / canceled phases, a
// hold interaction, the player binding that owns the current action map,
// multi-touch finger tracking, and a synthetic feed for tests and scripted runs.
//
// Everything runs on the main thread. Device events are queued (from SDL or from
// the synthetic feed) and processed by InputSystem::Update once per frame, before
// the fixed steps; every action notification is raised inside Update.
//
// Screen points are in pixels with the origin at the bottom-left corner of the
// window and y pointing up (the convention of the cameras and the UI raycast).
//
// Phases:
//   - a button action starts and performs on press and cancels on release;
//     with the "release" interaction it starts on press and performs on release;
//   - a value action starts when its value leaves zero, performs on every change
//     and cancels when it returns to zero;
//   - a "hold" action starts on press, performs once when the control has been
//     held for the hold time, and cancels on release (early or not).
// Disabling an action that is in progress cancels it.
// Within one device event, value actions (positions, sticks) are updated before
// button actions, so a press handler already sees the pointer where it pressed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

union SDL_Event;

// ---------------------------------------------------------------------------
// Devices and controls

enum class InputDeviceKind { Keyboard = 0, Mouse = 1, Touchscreen = 2, Gamepad = 3 };
const char* InputDeviceKindName(InputDeviceKind kind);  // "Keyboard", "Mouse", "Touch", "Gamepad"
std::optional<InputDeviceKind> InputDeviceKindFromName(std::string_view name);

enum class InputControlType { Button, Axis, Vector2 };

class InputDevice;

// One control of a device: a key, a button, a trigger, a stick, a position.
class InputControl {
 public:
  InputDevice& Device() const { return *device_; }
  const std::string& Name() const { return name_; }
  std::string Path() const;  // "Keyboard/space", "Gamepad/leftStick"
  InputControlType Type() const { return type_; }
  // Buttons read 0 or 1, axes their value, vectors their length.
  float ReadFloat() const;
  Vector2 ReadVector2() const { return value_; }
  float Magnitude() const;
  // Buttons and axes count as pressed at or above the press point (0.5).
  bool IsPressed() const { return pressed_; }
  // True during the update in which the control went down (or up).
  bool WasPressedThisFrame() const;
  bool WasReleasedThisFrame() const;

 private:
  friend class InputDevice;
  friend class InputSystem;
  InputDevice* device_ = nullptr;
  std::string name_;
  InputControlType type_ = InputControlType::Button;
  Vector2 value_;  // x holds the value of buttons and axes
  bool pressed_ = false;
  bool delta_ = false;  // returns to zero in the update after the one that set it (scroll)
  bool touchedThisUpdate_ = false;
  int64_t pressedUpdate_ = -1, releasedUpdate_ = -1;
};

class InputDevice {
 public:
  InputDeviceKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // Distinguishes devices of one kind (game controllers: the SDL instance id).
  int Id() const { return id_; }
  // The control of that name, or null when the device has none.
  InputControl* Control(std::string_view name) const;
  const std::vector<std::unique_ptr<InputControl>>& Controls() const { return controls_; }

 private:
  friend class InputSystem;
  InputDevice(InputDeviceKind kind, std::string name, int id);
  InputDeviceKind kind_;
  std::string name_;
  int id_;
  std::vector<std::unique_ptr<InputControl>> controls_;
  Vector2 rawLeftStick_, rawRightStick_;  // game controllers: sticks before the dead zone
};

// The control names each device kind has; bindings are checked against them.
const std::vector<std::string>& InputControlNames(InputDeviceKind kind);
std::optional<InputControlType> InputControlTypeOf(InputDeviceKind kind, std::string_view control);

// ---------------------------------------------------------------------------
// Device events: what SDL and the synthetic feed put in the queue.

enum class InputEventType {
  Key,            // control = key name, pressed
  MouseMotion,    // position
  MouseButton,    // control = "left" / "right" / "middle", pressed, position
  MouseWheel,     // position = scroll delta (x right, y away from the user)
  Touch,          // finger, phase, position
  GamepadButton,  // deviceId, control = button name, pressed
  GamepadAxis,    // deviceId, control = "leftX", "leftY", "rightX", "rightY", "leftTrigger", "rightTrigger", value;
                  // or control = "leftStick" / "rightStick" with both axes in position
  DeviceAdded,    // a game controller was connected (deviceId, name)
  DeviceRemoved,  // a game controller went away (deviceId)
};
enum class TouchPhase { Began, Moved, Ended };

struct InputEvent {
  InputEventType type = InputEventType::Key;
  int deviceId = 0;
  std::string control;
  bool pressed = false;
  float value = 0;     // axis value: sticks -1..1 (y up), triggers 0..1
  Vector2 position;    // screen point, or the scroll delta
  int finger = 0;      // touch finger id
  TouchPhase phase = TouchPhase::Began;
  bool fromTouch = false;  // a mouse event the platform synthesised from a touch
  std::string name;        // DeviceAdded: the controller's name
  // The kind of device that acted: touch for touch-synthesised mouse events.
  InputDeviceKind SourceKind() const;
};

// An active finger of the multi-touch tracking.
struct Touch {
  int finger = 0;
  Vector2 screenPosition;
  Vector2 startScreenPosition;
  double startTime = 0;
};

// ---------------------------------------------------------------------------
// Actions

enum class InputActionType { Button, Value };
enum class InputValueType { Button, Axis, Vector2 };
enum class InputInteraction { Press, Release, Hold };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };
enum class InputActionChange { ActionStarted, ActionPerformed, ActionCanceled };
const char* InputActionPhaseName(InputActionPhase phase);

// One binding of an action: a control path ("Keyboard/space", "Gamepad/leftStick",
// "Touch/press"), or a composite made of parts ("2DVector": up, down, left, right;
// "1DAxis": negative, positive). `scale` multiplies the bound value.
struct InputBindingPart {
  std::string name;  // "up", "negative", ...
  std::string path;
  InputDeviceKind kind = InputDeviceKind::Keyboard;
  std::string control;
};
struct InputBinding {
  std::string path;       // simple bindings; empty for composites
  std::string composite;  // "", "2DVector" or "1DAxis"
  std::vector<InputBindingPart> parts;
  float scale = 1;
  // Resolved from `path` by AddBinding.
  InputDeviceKind kind = InputDeviceKind::Keyboard;
  std::string control;
};
// Splits "Device/control" and checks both names; false with `error` set otherwise.
bool ParseInputControlPath(const std::string& path, InputDeviceKind& kind, std::string& control, std::string& error);

class InputAction;
class InputActionMap;

// What a notification hands its handlers.
struct InputActionContext {
  InputAction* action = nullptr;
  InputActionPhase phase = InputActionPhase::Waiting;
  const InputControl* control = nullptr;  // the control that acted, null when none
  const InputDevice* device = nullptr;    // the acting device (touch for touch-synthesised mouse)
  double time = 0, startTime = 0;
  Vector2 value;  // x for buttons and axes

  float ReadFloat() const { return value.x; }
  Vector2 ReadVector2() const { return value; }
  bool ReadButton() const;
  bool Started() const { return phase == InputActionPhase::Started; }
  bool Performed() const { return phase == InputActionPhase::Performed; }
  bool Canceled() const { return phase == InputActionPhase::Canceled; }
};

// A named action. Owned by its action map, or stand-alone by a component.
class InputAction {
 public:
  InputAction() = default;
  InputAction(std::string name, InputActionType type, InputValueType valueType = InputValueType::Button);
  ~InputAction();
  InputAction(const InputAction& o);             // copies the definition, not the state
  InputAction& operator=(const InputAction& o);  // the same; disables this one first

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  InputActionType Type() const { return type_; }
  InputValueType ValueType() const { return valueType_; }
  InputInteraction Interaction() const { return interaction_; }
  void SetInteraction(InputInteraction i, float holdTime = -1) { interaction_ = i; holdTime_ = holdTime; }
  // The hold time in seconds: the action's own, else the settings' default hold time.
  float HoldTime() const;
  InputActionMap* ActionMap() const { return map_; }

  // Adds a binding; a path that names no known control, or a control whose value
  // does not fit the action, sets `error` (when given; else logs it) and is skipped.
  bool AddBinding(const std::string& path, float scale = 1, std::string* error = nullptr);
  bool AddBinding(InputBinding binding, std::string* error = nullptr);
  const std::vector<InputBinding>& Bindings() const { return bindings_; }

  void Enable();
  void Disable();
  bool Enabled() const { return enabled_; }
  InputActionPhase Phase() const { return phase_; }
  bool InProgress() const { return phase_ == InputActionPhase::Started || phase_ == InputActionPhase::Performed; }

  float ReadFloat() const { return value_.x; }
  Vector2 ReadVector2() const { return value_; }
  bool IsPressed() const { return pressed_; }
  // The control and device that acted last (null before any).
  const InputControl* ActiveControl() const { return activeControl_; }
  const InputDevice* ActiveDevice() const { return activeDevice_; }
  bool WasPerformedThisFrame() const;

  Event<const InputActionContext&> OnStarted;
  Event<const InputActionContext&> OnPerformed;
  Event<const InputActionContext&> OnCanceled;

 private:
  friend class InputSystem;
  friend class InputActionMap;
  friend struct InputActionDetail;
  struct BindingState {
    Vector2 value;
    const InputControl* control = nullptr;
    const InputDevice* device = nullptr;
    int64_t changeSerial = 0;
  };
  void Raise(InputActionPhase phase);
  void ResetState();

  std::string name_;
  InputActionType type_ = InputActionType::Button;
  InputValueType valueType_ = InputValueType::Button;
  InputInteraction interaction_ = InputInteraction::Press;
  float holdTime_ = -1;
  std::vector<InputBinding> bindings_;
  InputActionMap* map_ = nullptr;

  bool enabled_ = false;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  std::vector<BindingState> bindingStates_;
  Vector2 value_;
  bool pressed_ = false;
  double startTime_ = 0;
  int64_t performedUpdate_ = -1;
  const InputControl* activeControl_ = nullptr;
  const InputDevice* activeDevice_ = nullptr;
  int activeBinding_ = -1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // lets a running update skip destroyed actions
};

class InputActionMap {
 public:
  explicit InputActionMap(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  InputAction& AddAction(std::string name, InputActionType type, InputValueType valueType = InputValueType::Button);
  InputAction* FindAction(std::string_view name) const;
  const std::vector<std::unique_ptr<InputAction>>& Actions() const { return actions_; }
  void Enable();
  void Disable();
  // True when any of its actions is enabled.
  bool Enabled() const;

 private:
  std::string name_;
  std::vector<std::unique_ptr<InputAction>> actions_;
};

// The action asset: action maps of named actions with their bindings, read from
// JSON (content/input/actions.json; content/README.md describes the format).
class InputActionAsset final : public DataAsset {
 public:
  std::vector<std::shared_ptr<InputActionMap>> _maps;  // the action maps, in file order

  // Reads the maps from a JSON array of maps (the "_maps" member); errors are
  // logged with `label` and the broken entries skipped. Returns the error count.
  int ReadMapsText(const std::string& jsonArray, const std::string& label);

  InputActionMap& AddMap(std::string name);
  InputActionMap* FindActionMap(std::string_view name) const;
  // "Action" (first match over the maps) or "Map/Action". With `required`, a
  // missing action logs an error naming the asset and the action.
  InputAction* FindAction(std::string_view name, bool required = false) const;
  void Enable();
  void Disable();

  template <class B>
  static void Describe(B& t) {
    t.Field("_maps", &InputActionAsset::_maps);
  }
};

// One action map read from content: { "name": "InGame", "actions": [ ... ] }.
template <>
struct FieldTraits<std::shared_ptr<InputActionMap>> {
  static bool Read(const ContentValue& v, std::shared_ptr<InputActionMap>& out, LoadContext& ctx);
  static const char* Kind() { return "action map"; }
};
// A stand-alone action configured on a component:
//   { "name": "Reload", "type": "Button", "bindings": ["Keyboard/f5"] }
template <>
struct FieldTraits<InputAction> {
  static bool Read(const ContentValue& v, InputAction& out, LoadContext& ctx);
  static const char* Kind() { return "input action"; }
};

// The input system's settings (content/input/settings.json, type "InputSettings").
class InputSettings final : public DataAsset {
 public:
  float _defaultHoldTime = 0.4f;     // seconds a "hold" action needs when it names none
  float _buttonPressPoint = 0.5f;    // actuation at which axes count as pressed
  float _stickDeadzoneMin = 0.125f;  // stick lengths below this read 0
  float _stickDeadzoneMax = 0.925f;  // stick lengths above this read 1
  template <class B>
  static void Describe(B& t) {
    t.Field("_defaultHoldTime", &InputSettings::_defaultHoldTime);
    t.Field("_buttonPressPoint", &InputSettings::_buttonPressPoint);
    t.Field("_stickDeadzoneMin", &InputSettings::_stickDeadzoneMin);
    t.Field("_stickDeadzoneMax", &InputSettings::_stickDeadzoneMax);
  }
};

// ---------------------------------------------------------------------------
// The system

class InputSystem {
 public:
  InputSystem();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;
  // The input system of this process (one at a time); null when none exists.
  static InputSystem* Current() { return s_current; }

  // The settings in force (the engine hook copies content/input/settings.json here).
  const InputSettings& Settings() const { return *settings_; }
  InputSettings& MutableSettings() { return *settings_; }

  InputDevice& Keyboard() { return *keyboard_; }
  InputDevice& Mouse() { return *mouse_; }
  InputDevice& Touchscreen() { return *touchscreen_; }
  std::vector<InputDevice*> Gamepads() const;
  InputDevice* FindGamepad(int id) const;
  // Every device, keyboard, mouse and touchscreen first.
  std::vector<InputDevice*> Devices() const;

  // Queues a device event for the next Update.
  void QueueEvent(InputEvent event);
  // Processes the queued events at `time` (seconds), then advances holds and
  // returns scroll deltas to zero. One call per frame.
  void Update(double time);
  // Number of completed Update calls; "this frame" means the last Update.
  int64_t UpdateCount() const { return updateCount_; }
  double CurrentTime() const { return time_; }

  // Every started, performed and canceled notification of every action.
  Event<InputAction&, InputActionChange> OnActionChange;
  // A button, key or trigger went down (after the actions saw the event).
  Event<const InputControl&> OnAnyButtonPress;
  // Every device event, before the actions see it.
  Event<const InputEvent&> OnEvent;
  // A game controller was connected or went away.
  Event<const InputDevice&, bool> OnDeviceChange;

  // Multi-touch finger tracking, switched on while at least one user asks for it.
  void EnableTouchTracking();
  void DisableTouchTracking();
  bool TouchTrackingEnabled() const { return touchTrackers_ > 0; }
  // Active fingers in the order they touched down; empty while tracking is off.
  const std::vector<Touch>& ActiveTouches() const;

  // Whether the key of that name went down in the last Update.
  bool KeyWentDownThisFrame(std::string_view key) const;

  // Translates an SDL event into a queued device event; false when it is no input event.
  // Screen points are flipped to y-up with the window's height.
  bool FeedSdlEvent(const SDL_Event& event, int windowWidth, int windowHeight);

 private:
  friend class InputAction;
  friend struct InputActionDetail;
  void Process(const InputEvent& e);
  InputDevice* AddGamepad(int id, std::string name);
  void RemoveGamepad(int id);
  InputControl& ControlOf(InputDevice& d, const std::string& name);
  void SetControl(InputControl& c, Vector2 value, std::vector<InputControl*>& changed);
  void EvaluateActions(const std::vector<InputControl*>& changed, const InputEvent* e);

  static InputSystem* s_current;
  std::unique_ptr<InputSettings> settings_;
  std::unique_ptr<InputDevice> keyboard_, mouse_, touchscreen_;
  std::vector<std::unique_ptr<InputDevice>> gamepads_;
  std::vector<InputEvent> queue_;
  std::vector<Touch> touches_;
  int primaryFinger_ = -1;
  int touchTrackers_ = 0;
  int64_t updateCount_ = 0;
  int64_t changeSerial_ = 0;
  double time_ = 0;
};

// ---------------------------------------------------------------------------
// Synthetic device: tests and the --input script feed the system through it.
// Every call queues one event for the next InputSystem::Update.
class SyntheticInput {
 public:
  explicit SyntheticInput(InputSystem& system) : system_(system) {}
  void Key(const std::string& key, bool down);
  void MouseMove(Vector2 position);
  void MouseButton(const std::string& button, bool down, std::optional<Vector2> position = std::nullopt);
  void MouseWheel(Vector2 delta);
  void Touch(int finger, TouchPhase phase, Vector2 position);
  // Gamepad events go to the synthetic controller, connected on first use.
  void GamepadButton(const std::string& button, bool down);
  void GamepadAxis(const std::string& axis, float value);  // "leftX", "leftY" (up positive), ...
  void GamepadStick(const std::string& stick, Vector2 value);  // "leftStick" or "rightStick", both axes at once
  void Queue(InputEvent e) { system_.QueueEvent(std::move(e)); }
  static constexpr int kGamepadId = 1000;

 private:
  void EnsureGamepad();
  InputSystem& system_;
  bool gamepadAdded_ = false;
  Vector2 mouse_;
};

// A script of timed device events replayed through the synthetic device
// (the executable's --input FILE; content/README.md describes the format).
class InputScript {
 public:
  struct Entry {
    double time = -1;   // seconds of unscaled time, or
    int64_t frame = -1; // the frame (0-based) at whose input update it is fed
    InputEvent event;
    bool stick = false;  // a whole stick ("leftStick"/"rightStick") set from `position`
  };
  // Reads a script; false with `error` set when the text is not a valid script.
  bool Parse(const std::string& text, std::string& error);
  bool LoadFile(const std::string& path, std::string& error);
  const std::vector<Entry>& Entries() const { return entries_; }
  // Feeds every entry due at (frame, time) that was not fed yet.
  void Pump(SyntheticInput& device, int64_t frame, double time);
  bool Finished() const { return next_ >= entries_.size(); }

 private:
  std::vector<Entry> entries_;
  size_t next_ = 0;
};

// ---------------------------------------------------------------------------
// The player binding: a component holding an action asset and its current map.
class PlayerInput : public Component {
 public:
  Ref<InputActionAsset> _actions;             // the action asset; may be empty
  std::string _defaultActionMap = "InGame";   // the map switched on at activation

  InputActionAsset* Actions() const { return _actions.Get(); }
  // Replaces the asset (or clears it with null): the old current map is disabled,
  // and while active the new asset's default map becomes current.
  void SetActions(InputActionAsset* asset);
  // Clears the asset but keeps it aside: the binding then holds no actions until
  // it is next enabled (its OnEnable takes the asset back before the components
  // after it on the object are enabled) or until TakeBackActions. A SetActions in
  // between replaces what was set aside.
  void PutActionsAside();
  void TakeBackActions();
  InputActionMap* CurrentActionMap() const { return LiveCurrent(); }
  // Disables the current map and enables the named one; an unknown name logs an
  // error and changes nothing.
  void SwitchCurrentActionMap(const std::string& mapName);
  // The action of that name in the asset (null, with an error, when missing).
  InputAction* FindAction(std::string_view name) const;

  void OnEnable() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_actions", &PlayerInput::_actions);
    t.Field("_defaultActionMap", &PlayerInput::_defaultActionMap);
    t.Operation("SwitchCurrentActionMap", &PlayerInput::SwitchCurrentActionMap);
  }

 private:
  InputActionMap* LiveCurrent() const;
  InputActionMap* current_ = nullptr;
  Ref<InputActionAsset> aside_;
};

// Frame hook: replays the script through the synthetic device and updates the
// system at every input update. (The UI toolkit's UiInputModule hands pointers and
// the "UI" map's navigation to the interface.) In window mode the window's SDL events are fed in
// through FeedSdlEvent (the window polls them first thing in the frame).
struct InputSystemConfig {
  bool gameControllers = false;  // window mode: open SDL game controllers
  std::string scriptPath;        // --input FILE, replayed through the synthetic device
  bool logActions = false;       // --log-input: log every performed action
  std::string settingsAsset = "input/settings.json";  // loaded when the content has it
};

class InputEngineSystem final : public EngineSystem {
 public:
  // Joins the engine's frame until destroyed.
  InputEngineSystem(Engine& engine, InputSystemConfig config = {});
  ~InputEngineSystem() override;
  // False (with the reason logged) when the script could not be read.
  bool Ok() const { return ok_; }
  InputSystem& System() { return system_; }
  SyntheticInput& Synthetic() { return synthetic_; }
  // Queues the input events among the window's events; the size flips y.
  void FeedSdlEvent(const SDL_Event& event, int windowWidth, int windowHeight) {
    system_.FeedSdlEvent(event, windowWidth, windowHeight);
  }
  // Keeps the subscription that feeds window events for as long as this system lives.
  void KeepFeed(Subscription feed) { feed_ = std::move(feed); }
  int Order() const override { return -50; }
  void OnInputUpdate() override;

 private:
  Engine& engine_;
  InputSystemConfig config_;
  InputSystem system_;
  SyntheticInput synthetic_;
  InputScript script_;
  Subscription logSub_, feed_;
  bool ok_ = true;
  bool controllers_ = false;
  int64_t frame_ = 0;
};

// The line logged for a performed action when action logging is on:
// "Input performed: <Map>/<Action> (<Device>)".
std::string InputActionLogLine(const InputAction& action);

void RegisterPlatformInputTypes(TypeRegistry& registry);
