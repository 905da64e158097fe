#pragma once
// The input hub: the one place where the game's named input actions enter the
// game. It keeps InputData current, re-raises the actions the game logic cares
// about as plain callbacks, detects a two-finger pinch and picks the entry state
// of the input state machine (menu state in build index 0, default elsewhere).

#include <functional>

#include "foundation/game_events.h"
#include "foundation/input_data.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/input/input.h"

class Camera;

class InputState;

class InputHandler : public Component {
 public:
  Ref<PlayerInput> _playerInput;   // the player input binding on the same object
  Ref<InputData> _inputData;       // the shared pointer state
  Ref<SceneObject> _default;       // the default state's object
  Ref<SceneObject> _menu;          // the menu state's object
  Ref<Camera> _mainCamera;         // optional; the scene's main camera when empty
  Ref<GameEvent> _OpenDiary;       // raised by "OpenDiary"

  // Raised only while someone listens; instance callbacks are subscribed by
  // active components.
  Event<> OnPointerDown;
  Event<> OnPointerUp;
  Event<Vector2> OnPondWandering;
  Event<> OnStopPondWandering;
  Event<Vector2> OnMovingCamera;
  Event<> OnStopMovingCamera;
  Event<> OnTryInteraction;
  Event<> OnPuzzleMode;
  Event<Transform*> OnFocusTargetChanged;  // raised by puzzle mode, not by the hub
  static inline Event<> OnCameraPointerDown;  // raised by the menu and camera-drag states
  static inline Event<> OnCameraPointerUp;
  static inline Event<float> OnTouchZoom;     // pixels of finger spread this frame

  // The world point of a screen point, on the z = 0 plane.
  Vector3 ScreenToWorldPoint(Vector2 screenPosition) const;
  // Activates exactly one state object: the menu's in build index 0, the default's
  // elsewhere, and deactivates every other input state object.
  void ActivateEntryState();
  bool PinchRunning() const { return _touchZoomRoutine.IsRunning(); }

  // Action handlers (subscribed while active).
  void OnMousePosition(const InputActionContext& context);
  void PointerDown(const InputActionContext& context);
  void PointerUp(const InputActionContext& context);
  void OpenDiary(const InputActionContext& context);
  void StartPondWandering(const InputActionContext& context);
  void StopPondWandering(const InputActionContext& context);
  void StartMovingCamera(const InputActionContext& context);
  void StopMovingCamera(const InputActionContext& context);
  void TogglePuzzleMode(const InputActionContext& context);
  void TryInteraction(const InputActionContext& context);

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_playerInput", &InputHandler::_playerInput);
    t.Field("_inputData", &InputHandler::_inputData);
    t.Field("_default", &InputHandler::_default);
    t.Field("_menu", &InputHandler::_menu);
    t.Field("_mainCamera", &InputHandler::_mainCamera);
    t.Field("_OpenDiary", &InputHandler::_OpenDiary);
    t.Operation("ActivateEntryState", &InputHandler::ActivateEntryState);
  }

 private:
  Routine TouchZoom();
  Ref<Camera> camera_;  // the camera taken at start; its transform is the hub's camera transform
  RoutineHandle _touchZoomRoutine;
  SubscriptionSet subscriptions_;
  bool trackingTouches_ = false;
};

// Base of every input state. Exactly one state object is meant to be active; the
// active state alone reacts to pointer presses.
class InputState : public Component {
 public:
  Ref<InputData> _inputData;      // the shared pointer state
  Ref<PlayerInput> _playerInput;  // the player input binding

  // The creation hook looks up "PointerDown" and "PointerUp"; activation
  // subscribes, deactivation unsubscribes. States that override OnEnable or
  // OnDisable call Subscribe / Unsubscribe themselves.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  virtual void Subscribe();
  virtual void Unsubscribe();
  virtual void OnPointerDown(const InputActionContext& context);
  virtual void OnPointerUp(const InputActionContext& context);
  // Activates the new state's object, then deactivates this state's object.
  virtual void ChangeState(InputState* newState);
  // True when the screen position lies over a user-interface element.
  bool PointerIsUIHit(Vector2 position) const;

  // Replaces the UI raycast used by PointerIsUIHit (every hit at a screen point,
  // each with its validity); null restores the interface toolkit's raycast.
  using UIRaycast = std::function<std::vector<bool>(Vector2)>;
  static void SetUIRaycast(UIRaycast raycast);

  template <class B>
  static void Describe(B& t) {
    t.Field("_inputData", &InputState::_inputData);
    t.Field("_playerInput", &InputState::_playerInput);
  }

 protected:
  InputAction* _onPointerDown = nullptr;
  InputAction* _onPointerUp = nullptr;

 private:
  Subscription downSub_, upSub_;
};
