#pragma once
// Refinements of the camera that are not camera states: the dead zone that keeps
// a target in view while the camera waits, the stick pan of the waiting camera,
// the zoom and a spring that lets an object trail the pointer.

#include <memory>

#include "foundation/second_order_dynamics.h"
#include "input/camera/camera_states.h"

// On the rig: while the camera waits and the player leads with a direction,
// moves the waiting position so that the target stays inside a viewport
// rectangle. A camera press disengages it until the next direction input.
class CameraState_AddOn_DeadzoneFollow : public Component {
 public:
  Ref<CameraStateHandler> _handler;       // default: the handler on this object
  Ref<InputHandler> _inputHandler;        // default: the hub on the registered player binding's object
  Ref<Camera> _camera;                    // default: the handler's camera
  Ref<SceneObject> _target;               // kept in view (default: the current player)
  Rect _deadZone = {0.35f, 0.35f, 0.3f, 0.3f};  // viewport coordinates, 0..1 across the view
  float _easingSpeed = 4;                 // per second: the share of the overshoot closed is dt x this
  bool _deadzoneActive = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_handler", &CameraState_AddOn_DeadzoneFollow::_handler);
    t.Field("_inputHandler", &CameraState_AddOn_DeadzoneFollow::_inputHandler);
    t.Field("_camera", &CameraState_AddOn_DeadzoneFollow::_camera);
    t.Field("_target", &CameraState_AddOn_DeadzoneFollow::_target);
    t.Field("_deadZone", &CameraState_AddOn_DeadzoneFollow::_deadZone);
    t.Field("_easingSpeed", &CameraState_AddOn_DeadzoneFollow::_easingSpeed);
    t.Field("_deadzoneActive", &CameraState_AddOn_DeadzoneFollow::_deadzoneActive);
    t.Operation("HandleFocusChanged", ValueKind::Object, [](CameraState_AddOn_DeadzoneFollow& d, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      d.HandleFocusChanged(o ? &o->GetTransform() : nullptr);
    });
    t.Operation("SuspendDeadzone", &CameraState_AddOn_DeadzoneFollow::SuspendDeadzone);
    t.Operation("FindInputHandler", &CameraState_AddOn_DeadzoneFollow::FindInputHandler);
    t.Check(&CameraState_AddOn_DeadzoneFollow::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  Rect GetDeadZone() const { return _deadZone; }
  void SetDeadZone(Rect deadzone) { _deadZone = deadzone; }
  // The transform kept in view becomes target (none allowed: the player then).
  void HandleFocusChanged(Transform* target);
  // A direction input engages the dead zone.
  void HandleMovementInput(Vector2 direction);
  // A camera press disengages it.
  void SuspendDeadzone() { _deadzoneActive = false; }
  // The transform kept in view becomes the player's (none: nothing until the next frame's fallback).
  void ActivePlayerUpdate(Component* player);
  // Moves the waiting position by the share of the target's overshoot out of the
  // dead zone that this frame closes.
  void HandleWaitingDeadzone(CameraState_Waiting& waitingState);
  // The hub on the object of the player binding registered with the Referencer.
  void FindInputHandler();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  CameraStateHandler* Handler();
  Camera* GetCamera();
  SubscriptionSet subs_;
};

// Pans the waiting camera with the "MovingCamera" direction, from 1 to 5 units
// per second over the first second. The instance on the waiting state's object
// does the moving; instances elsewhere switch the camera to waiting first.
class CameraState_AddOn_Input : public Component {
 public:
  Ref<CameraState_Waiting> _waiting;  // default: the handler's waiting state
  Ref<GameEvent> OnMovingCamera;      // raised every frame of a pan

  template <class B>
  static void Describe(B& t) {
    t.Field("_waiting", &CameraState_AddOn_Input::_waiting);
    t.Field("OnMovingCamera", &CameraState_AddOn_Input::OnMovingCamera);
    t.Operation("StopMovingCamera", &CameraState_AddOn_Input::StopMovingCamera);
  }

  // Pans in this direction (switching the camera to waiting first when needed).
  void StartMovingCamera(Vector2 direction);
  // Stops a pan at once.
  void StopMovingCamera();
  bool IsPanning() const { return _movementRoutine.IsRunning(); }
  float Multiplier() const { return _multiplier; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine MoveCamera();
  CameraState_Waiting* WaitingState() const;

  Ref<InputHandler> _handler;
  Ref<CameraStateHandler> _cameraStateHandler;
  RoutineHandle _movementRoutine;
  Vector2 _direction;
  float _multiplier = 0;
  SubscriptionSet subs_;
};

// Changes the camera distance (the rig's local z) with the "Zoom" action and a
// two-finger pinch, keeping it within [-_farClamp, -_nearClamp].
class CameraZoom : public Component {
 public:
  Ref<PlayerInput> _playerInput;      // default: the registered player binding
  Ref<SceneObject> _cameraTransform;  // the rig (default: this object)
  float _zoomSpeed = 5;               // units per second at full "Zoom"
  float _touchZoomSpeed = 2;          // units per inch of finger spread
  float _nearClamp = 1;               // nearest camera distance
  float _farClamp = 5;                // farthest camera distance

  template <class B>
  static void Describe(B& t) {
    t.Field("_playerInput", &CameraZoom::_playerInput);
    t.Field("_cameraTransform", &CameraZoom::_cameraTransform);
    t.Field("_zoomSpeed", &CameraZoom::_zoomSpeed);
    t.Field("_touchZoomSpeed", &CameraZoom::_touchZoomSpeed);
    t.Field("_nearClamp", &CameraZoom::_nearClamp);
    t.Field("_farClamp", &CameraZoom::_farClamp);
    t.Operation("TouchZoom", &CameraZoom::TouchZoom);
    t.Operation("TryCloseRoutine", &CameraZoom::TryCloseRoutine);
    t.Check(&CameraZoom::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // "Zoom" notifications: started, performed, canceled.
  void StartZoom(const InputActionContext& context);
  void UpdateZoom(const InputActionContext& context);
  void EndZoom(const InputActionContext& context);
  // A pinch's spread in pixels (positive: fingers apart, camera nearer).
  void TouchZoom(float distance);
  // Stops and forgets a running zoom routine.
  void TryCloseRoutine();
  bool IsZooming() const { return _zoomRoutine.IsRunning(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine Zooming();
  Transform& Zoomed() const { return _cameraTransform ? _cameraTransform->GetTransform() : GetTransform(); }
  // The local z moved by `delta` and clamped; x and y stay.
  void MoveDepth(float delta);

  InputAction* _zoom = nullptr;
  float _zoomInput = 0;
  RoutineHandle _zoomRoutine;
  SubscriptionSet subs_;
};

// Lets an object trail the pointer's world point through a spring, keeping the
// offset it had from the pointer when it was activated.
class SecondOrderDynamicsCameraTarget : public Component {
 public:
  Ref<SceneObject> _Transform;  // the moved object (default: this one)
  Ref<InputData> _InputData;    // the shared pointer state
  float f = 0;                  // natural frequency in Hz (scene data; must be above 0)
  float z = 0;                  // damping ratio
  float r = 0;                  // initial response

  template <class B>
  static void Describe(B& t) {
    t.Field("_Transform", &SecondOrderDynamicsCameraTarget::_Transform);
    t.Field("_InputData", &SecondOrderDynamicsCameraTarget::_InputData);
    t.Field("f", &SecondOrderDynamicsCameraTarget::f);
    t.Field("z", &SecondOrderDynamicsCameraTarget::z);
    t.Field("r", &SecondOrderDynamicsCameraTarget::r);
    t.Check(&SecondOrderDynamicsCameraTarget::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  Vector3 positionAnchor;
  std::unique_ptr<SecondOrderDynamics> secondOrderDynamics;

  void OnEnable() override;
  void Start() override;
  void Update() override;

 private:
  Transform& Moved() const { return _Transform ? _Transform->GetTransform() : GetTransform(); }
  // The pointer's world point less the anchor: where the object rests.
  Vector3 RestPoint() const;
  ReportOnce reported_;
};
