#include "input/input_devices.h"

#include <algorithm>

#include "foundation/singleton.h"
#include "input/input_hub.h"
#include "platform/render/render.h"

const char* InputDeviceCategoryName(InputDeviceCategory category) {
  switch (category) {
    case InputDeviceCategory::Unknown: return "Unknown";
    case InputDeviceCategory::KeyboardMouse: return "KeyboardMouse";
    case InputDeviceCategory::Touch: return "Touch";
    case InputDeviceCategory::GamepadGeneric: return "GamepadGeneric";
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------
// InputDeviceHandler

void InputDeviceHandler::Awake() {
  if (InputActionAsset* asset = _inputMap.Get()) {
    _pointerPosition = asset->FindAction("PointerPosition", true);
    _uiPoint = asset->FindAction("Point", true);
  }
}

void InputDeviceHandler::OnEnable() {
  if (InputSystem* s = InputSystem::Current())
    changeSub_ = s->OnActionChange.Subscribe(
        [this](InputAction& action, InputActionChange change) { InputActionChangeCallback(action, change); });
}

void InputDeviceHandler::OnDisable() { changeSub_.Reset(); }

void InputDeviceHandler::InputActionChangeCallback(InputAction& action, InputActionChange change) {
  if (change != InputActionChange::ActionPerformed || !action.ActiveControl()) return;
  // Pointer movement alone never changes the kind. Both pointer actions exist in
  // more than one map ("Point" in "InGame" and "UI"), so they are told by name:
  // comparing with the asset's first match alone would let mouse movement in the
  // UI map switch a gamepad player to keyboard and mouse.
  if (&action == _pointerPosition || &action == _uiPoint || action.Name() == "PointerPosition" ||
      action.Name() == "Point")
    return;
  InputDeviceCategory kind = CategoryFor(action.ActiveDevice());
  if (kind == CurrentCategory) return;
  CurrentCategory = kind;
  _current = kind;
  OnInputDeviceChanged.Raise(kind);
}

InputDeviceCategory InputDeviceHandler::CategoryFor(const InputDevice* device) {
  if (!device) return InputDeviceCategory::Unknown;
  switch (device->Kind()) {
    case InputDeviceKind::Keyboard:
    case InputDeviceKind::Mouse: return InputDeviceCategory::KeyboardMouse;
    case InputDeviceKind::Touchscreen: return InputDeviceCategory::Touch;
    case InputDeviceKind::Gamepad: return InputDeviceCategory::GamepadGeneric;
  }
  return InputDeviceCategory::Unknown;
}

// ---------------------------------------------------------------------------
// DeviceTypeGate

void DeviceTypeGate::OnEnable() {
  auto has = [](const std::vector<InputDeviceCategory>& list, InputDeviceCategory c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  InputDeviceCategory now = InputDeviceHandler::CurrentCategory;
  if (_allowed.empty() || !has(_allowed, now) || has(_notAllowed, now)) Disable();
}

void DeviceTypeGate::Disable() { Owner().SetActive(false); }

// ---------------------------------------------------------------------------
// InputActionRouter

void InputActionRouter::OnEnable() {
  _action = nullptr;
  InputActionAsset* asset = _actionAsset.Get();
  if (!asset) {
    Log::Error("InputActionRouter on '" + Owner().Name() + "': _actionAsset is not set");
    return;
  }
  _action = asset->FindAction(_actionName, true);
  if (_action) sub_ = _action->OnPerformed.Subscribe([this](const InputActionContext& c) { OnPerformed(c); });
}

void InputActionRouter::OnDisable() { sub_.Reset(); }

void InputActionRouter::OnPerformed(const InputActionContext&) { _onActionPerformed.Invoke(); }

// ---------------------------------------------------------------------------
// InputContinueDialogue

void InputContinueDialogue::OnEnable() {
  PlayerInput* binding = _playerInput.Get();
  if (!binding) {
    Log::Error("InputContinueDialogue on '" + Owner().Name() + "': _playerInput is not set");
    return;
  }
  if (InputAction* a = binding->FindAction("ContinueDialogue"))
    sub_ = a->OnPerformed.Subscribe([this](const InputActionContext& c) { ContinueDialogue(c); });
}

void InputContinueDialogue::OnDisable() {
  if (!_isQuitting) sub_.Reset();
}

void InputContinueDialogue::ContinueDialogue(const InputActionContext&) {
  if (GameEvent* e = _continueDialogue.Get()) e->Raise();
}

// ---------------------------------------------------------------------------
// ListenToInput

void ListenToInput::OnEnable() {
  subs_.Clear();
  _action = nullptr;
  PlayerInput* binding = _playerInput.Get();
  if (!binding)
    if (Referencer* r = Referencer::Instance()) binding = r->Get<PlayerInput>();
  if (!binding) return;
  _action = binding->FindAction(_listenTo);
  if (_action) subs_ += _action->OnPerformed.Subscribe([this](const InputActionContext& c) { EventOnInput(c); });
  if (_alsoListenToTouchZoom) subs_ += InputHandler::OnTouchZoom.Subscribe([this](float d) { OnTouchZoomInput(d); });
}

void ListenToInput::OnDisable() { subs_.Clear(); }

// Once per activation: a notification that was already under way when the first
// one disabled the component still reaches it, and must find it disabled.
void ListenToInput::EventOnInput(const InputActionContext&) {
  if (IsActiveAndEnabled()) RaiseEvent();
}
void ListenToInput::OnTouchZoomInput(float) {
  if (IsActiveAndEnabled()) RaiseEvent();
}

void ListenToInput::RaiseEvent() {
  _event.Invoke();
  SetEnabled(false);
}

// ---------------------------------------------------------------------------
// ReloadLevelOnKey

void ReloadLevelOnKey::OnEnable() {
  _key.Enable();
  auto reload = [this](const InputActionContext& c) { Reload(c); };
  subs_ += _key.OnStarted.Subscribe(reload);
  subs_ += _key.OnPerformed.Subscribe(reload);
  subs_ += _key.OnCanceled.Subscribe(reload);
}

void ReloadLevelOnKey::OnDisable() {
  // Unsubscribe first: disabling a held key cancels it, which is no reload request.
  subs_.Clear();
  _key.Disable();
}

void ReloadLevelOnKey::Reload(const InputActionContext&) {
  // Without the service the Referencer logs the missing registration; nothing loads.
  if (Referencer* r = Referencer::Instance())
    if (ISceneReloader* flow = r->Resolve<ISceneReloader>()) flow->ReloadCurrentScene();
}

// ---------------------------------------------------------------------------
// PlayerInputErrorWorkaround

void PlayerInputErrorWorkaround::Start() { Input = GetComponent<PlayerInput>(); }

void PlayerInputErrorWorkaround::OnEnable() {
  // The object's activation has given the asset back already (the binding's own
  // OnEnable); this is for the component alone being enabled again.
  if (PlayerInput* binding = Input.Get()) binding->TakeBackActions();
}

void PlayerInputErrorWorkaround::OnDisable() {
  // Were the asset given back here, in OnEnable, the components before this one
  // would find the binding empty at every activation and leave input dead.
  if (PlayerInput* binding = Input.Get()) binding->PutActionsAside();
}

// ---------------------------------------------------------------------------
// TouchBootstrapper

void TouchBootstrapper::OnEnable() {
  if (InputSystem* s = InputSystem::Current()) {
    s->EnableTouchTracking();
    tracking_ = true;
  }
}

void TouchBootstrapper::OnDisable() {
  if (!tracking_) return;
  if (InputSystem* s = InputSystem::Current()) s->DisableTouchTracking();
  tracking_ = false;
}
