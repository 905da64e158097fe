#pragma once
// The kind of device the player used last, and small adapters between input
// actions and the rest of the game: a device gate, an action router, the
// dialogue-continue relay, a one-shot listener, the reload key, the multi-touch
// switch and the player-binding clean-up.

#include <memory>
#include <vector>

#include "foundation/game_events.h"
#include "foundation/singleton.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/input/input.h"

enum class InputDeviceCategory { Unknown = 0, KeyboardMouse = 1, Touch = 2, GamepadGeneric = 3 };
template <>
struct EnumNames<InputDeviceCategory> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"Unknown", 0}, {"KeyboardMouse", 1}, {"Touch", 2}, {"GamepadGeneric", 3}};
};
const char* InputDeviceCategoryName(InputDeviceCategory category);

// Components that follow the device kind subscribe OnInputDeviceChanged to
// InputDeviceHandler::OnInputDeviceChanged while they are active.
class IInputDeviceListener {
 public:
  virtual ~IInputDeviceListener() = default;
  virtual void OnInputDeviceChanged(InputDeviceCategory category) = 0;
};

// Watches every performed action and publishes the kind of the acting device.
class InputDeviceHandler : public Component {
 public:
  static inline InputDeviceCategory CurrentCategory = InputDeviceCategory::Unknown;
  static inline Event<InputDeviceCategory> OnInputDeviceChanged;

  Ref<InputActionAsset> _inputMap;  // the action asset whose pointer actions are ignored
  InputDeviceCategory _current = InputDeviceCategory::Unknown;  // last published kind

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // Every action change of the input system while active.
  void InputActionChangeCallback(InputAction& action, InputActionChange change);
  static InputDeviceCategory CategoryFor(const InputDevice* device);

  template <class B>
  static void Describe(B& t) {
    t.Field("_inputMap", &InputDeviceHandler::_inputMap);
  }

 private:
  InputAction* _pointerPosition = nullptr;
  InputAction* _uiPoint = nullptr;
  Subscription changeSub_;
};

// Keeps its object active only for the allowed device kinds, tested at activation.
class DeviceTypeGate : public Component {
 public:
  std::vector<InputDeviceCategory> _allowed;
  std::vector<InputDeviceCategory> _notAllowed;

  void OnEnable() override;
  void Disable();

  template <class B>
  static void Describe(B& t) {
    t.Field("_allowed", &DeviceTypeGate::_allowed);
    t.Field("_notAllowed", &DeviceTypeGate::_notAllowed);
    t.Operation("Disable", &DeviceTypeGate::Disable);
  }
};

// Invokes a configured event whenever the named action of an asset performs.
class InputActionRouter : public Component {
 public:
  Ref<InputActionAsset> _actionAsset;
  std::string _actionName;
  ConfiguredEvent<> _onActionPerformed;

  void OnEnable() override;
  void OnDisable() override;
  void OnPerformed(const InputActionContext& context);

  template <class B>
  static void Describe(B& t) {
    t.Field("_actionAsset", &InputActionRouter::_actionAsset);
    t.Field("_actionName", &InputActionRouter::_actionName);
    t.Field("_onActionPerformed", &InputActionRouter::_onActionPerformed);
  }

 private:
  InputAction* _action = nullptr;
  Subscription sub_;
};

// Raises the continue channel on "ContinueDialogue".
class InputContinueDialogue : public Component {
 public:
  Ref<PlayerInput> _playerInput;
  Ref<GameEvent> _continueDialogue;
  bool _isQuitting = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }
  void ContinueDialogue(const InputActionContext& context);

  template <class B>
  static void Describe(B& t) {
    t.Field("_playerInput", &InputContinueDialogue::_playerInput);
    t.Field("_continueDialogue", &InputContinueDialogue::_continueDialogue);
  }

 private:
  Subscription sub_;
};

// Fires its event once per activation: on the named action, or on a pinch frame.
class ListenToInput : public Component {
 public:
  Ref<PlayerInput> _playerInput;  // when empty, the one registered with the Referencer
  std::string _listenTo;          // action name
  bool _alsoListenToTouchZoom = false;
  ConfiguredEvent<> _event;

  void OnEnable() override;
  void OnDisable() override;
  void EventOnInput(const InputActionContext& context);
  void OnTouchZoomInput(float delta);
  // Invokes _event and disables the component, whatever its state (also as a configured operation).
  void RaiseEvent();

  template <class B>
  static void Describe(B& t) {
    t.Field("_playerInput", &ListenToInput::_playerInput);
    t.Field("_listenTo", &ListenToInput::_listenTo);
    t.Field("_alsoListenToTouchZoom", &ListenToInput::_alsoListenToTouchZoom);
    t.Field("_event", &ListenToInput::_event);
    t.Operation("RaiseEvent", &ListenToInput::RaiseEvent);
  }

 private:
  InputAction* _action = nullptr;
  SubscriptionSet subs_;
};

// The scene-flow service as the reload key sees it. The service implements it
// and registers it with the Referencer as ISceneReloader.
class ISceneReloader {
 public:
  virtual ~ISceneReloader() = default;
  // A load request for the active scene's build index (ignored by the service
  // while a load is in progress).
  virtual void ReloadCurrentScene() = 0;
};

// Reloads the current level on its own stand-alone key action, through the
// scene-flow service (every phase of the key asks; the service loads once).
class ReloadLevelOnKey : public Component {
 public:
  InputAction _key{"Reload", InputActionType::Button};

  void OnEnable() override;
  void OnDisable() override;
  void Reload(const InputActionContext& context);

  template <class B>
  static void Describe(B& t) {
    t.Field("_key", &ReloadLevelOnKey::_key);
  }

 private:
  SubscriptionSet subs_;
};

// Registers the player input binding of its own object with the Referencer.
class RegisterPlayerInput : public ReferenceRegister<PlayerInput> {};

// Clears the player binding's action asset while its object is inactive. The
// binding takes the asset back when it is enabled again, before the components
// after it are, so this may stand anywhere on the object.
class PlayerInputErrorWorkaround : public Component {
 public:
  Ref<PlayerInput> Input;  // taken at start

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Switches multi-touch finger tracking on while active.
class TouchBootstrapper : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool tracking_ = false;
};

