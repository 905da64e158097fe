#pragma once
// The camera state machine: the handler on the camera rig, the base of the
// camera states and the follow, drag and waiting states. The framing state is in
// camera_framing.h, the add-ons and the zoom in camera_addons.h.
//
// Rig layout: the rig is the camera's own object, its parent at the world origin;
// the camera looks along +z from a negative local z, so the rig's local z is the
// camera distance negated (-2: two units in front of the z = 0 plane). Each state
// is a CameraState on an object of its own under the rig, so a state's world
// position is the camera's position.

#include <string>

#include "characters/camera_request.h"
#include "foundation/game_events.h"
#include "foundation/singleton.h"
#include "foundation/report_once.h"
#include "input/input_hub.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "story/story_services.h"

class CameraState;
class CameraState_FollowTransform;
class CameraState_Waiting;
class CameraState_ForceFraming;
struct FramingInfo;

// What the camera needs to know of the current level. The scene-flow service
// implements it and registers it with the Referencer as ICurrentLevel.
class ICurrentLevel {
 public:
  virtual ~ICurrentLevel() = default;
  // The Identifier of the current level record ("menu" for the start menu), or
  // the empty text when there is none.
  virtual std::string CurrentLevelIdentifier() const = 0;
};

// Drives the game camera: runs one camera state at a time and moves the rig to
// that state's position every frame, in x and y only (depth belongs to zoom and
// framing). Following, waiting and framing requests are refused while locked. It
// serves the link crossings as their ICameraFollowRequest and the story's speaker
// hints as their ICameraFraming.
class CameraStateHandler : public Component, public ICameraFollowRequest, public ICameraFraming {
 public:
  enum class CameraEventType { FollowTransform = 0, ForceFrame = 1 };
  // A request sent by other systems (the ladder crossing asks to follow again).
  struct CameraEvent {
    CameraEventType Type = CameraEventType::FollowTransform;
    Transform* Target = nullptr;  // none: the follow state keeps its target
  };

  Ref<CameraState> _state;                        // the current state (configured: the first one)
  Ref<Camera> _camera;                            // the camera (default: the one on this object, else the main one)
  Ref<CameraState_FollowTransform> _followTransform;
  Ref<CameraState_Waiting> _waiting;
  Ref<CameraState_ForceFraming> _forceFraming;

  template <class B>
  static void Describe(B& t) {
    t.Field("_state", &CameraStateHandler::_state);
    t.Field("_camera", &CameraStateHandler::_camera);
    t.Field("_followTransform", &CameraStateHandler::_followTransform);
    t.Field("_waiting", &CameraStateHandler::_waiting);
    t.Field("_forceFraming", &CameraStateHandler::_forceFraming);
    t.Operation("StartNewScene", ValueKind::Object, [](CameraStateHandler& h, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      h.StartNewScene(o ? &o->GetTransform() : nullptr);
    });
    t.Operation("SwitchState", ValueKind::Object,
                [](CameraStateHandler& h, const Value& v) { h.SwitchState(ValueAs<SceneObject*>(v)); });
    t.Operation("FollowTransform", &CameraStateHandler::FollowTransform);
    t.Operation("Waiting", &CameraStateHandler::Waiting);
    t.Operation("ForceFrame", ValueKind::Object, [](CameraStateHandler& h, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      h.ForceFrame(o ? &o->GetTransform() : nullptr, nullptr);
    });
    t.Operation("Lock", &CameraStateHandler::Lock);
    t.Operation("Unlock", &CameraStateHandler::Unlock);
    t.Operation("CameraPointerDown", &CameraStateHandler::CameraPointerDown);
    t.Operation("CameraPointerUp", &CameraStateHandler::CameraPointerUp);
    t.Check(&CameraStateHandler::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised on camera pointer presses and releases; the active states listen.
  Event<> OnPointerDown;
  Event<> OnPointerUp;

  // Restarts the camera on a scene, whatever the lock. With a target outside the
  // menu: follow it, snapped onto it at depth -2. Without one: nothing is
  // followed and x, y stay, at depth -2. In the menu: wait at (0, -3, -2).
  void StartNewScene(Transform* vevazuSpriteTransform);
  // The current state's SwitchState(newState) (a state's object). Refused while locked.
  void SwitchState(SceneObject* newState);
  // FollowTransform: follow the event's target (none keeps the current one);
  // ForceFrame: frame the target without options. Refused while locked.
  void SwitchState(const CameraEvent& cameraEvent);
  // A FollowTransform camera event with `target` (none keeps the current one).
  void RequestFollow(Transform* target) override {
    SwitchState(CameraEvent{CameraEventType::FollowTransform, target});
  }
  // Switch to the follow state, keeping its target. Refused while locked.
  void FollowTransform() override;
  // Switch to the waiting state. Refused while locked.
  void Waiting();
  // The framing state's FrameTo(frameTarget, info); info may be null. Refused while locked.
  void ForceFrame(Transform* frameTarget, const FramingInfo* info);
  // The same without options.
  void ForceFrame(Transform* frameTarget) override { ForceFrame(frameTarget, nullptr); }
  // Retargets the follow state; with focusTarget also switches to it (not refused
  // while locked, but a locked handler keeps running its current state).
  void SetFollowTransform(Transform* follow, bool focusTarget);
  // Makes `state` current. Refused while locked.
  void UpdateState(CameraState* state);
  // True while the framing state is current.
  bool IsControllingCamera() const override;
  void Lock() { _isLocked = true; }
  void Unlock() { _isLocked = false; }
  bool IsLocked() const { return _isLocked; }
  void CameraPointerDown() { OnPointerDown.Raise(); }
  void CameraPointerUp() { OnPointerUp.Raise(); }

  CameraState* GetCurrentState() const { return _state.Get(); }
  // The configured camera, else the one on this object, else the main camera.
  Camera* GetCamera() const;
  CameraState_ForceFraming* ForceFraming() const { return _forceFraming.Get(); }
  CameraState_FollowTransform* FollowState() const { return _followTransform.Get(); }
  CameraState_Waiting* WaitingState() const { return _waiting.Get(); }
  // The transform the scene started with; null when none (or destroyed).
  Transform* Target() const;
  // The rig position set in the last frame.
  Vector3 TargetPosition() const { return _targetPosition; }
  // The rig's local z: the camera distance negated.
  float depthOffset() const { return Owner().GetTransform().LocalPosition().z; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

 private:
  // Switches from the current state to `newState` through the state, whatever the lock.
  void SwitchDirectly(SceneObject* newState);
  bool IsMenuLevel() const;
  // The configured state, or null with the missing field logged once.
  template <class S>
  S* Need(const Ref<S>& state, const char* field);

  Ref<SceneObject> _target;
  Vector3 _targetPosition;
  bool _isLocked = false;
  SubscriptionSet subs_;
  ReportOnce reported_;
};

// Registers the camera handler of its own object with the Referencer, also as
// the ICameraFollowRequest the link crossings ask and the ICameraFraming of the
// speaker hints.
class RegisterCameraStateHandler : public ReferenceRegister<CameraStateHandler> {
 public:
  void Awake() override;
};

// Base of the camera states. Activating a state's object makes it the handler's
// current state unless the handler is locked; the active states hear the
// handler's pointer callbacks.
class CameraState : public Component {
 public:
  Ref<CameraStateHandler> _cameraStateHandler;  // default: the handler up the hierarchy, else the registered one

  template <class B>
  static void Describe(B& t) {
    t.Field("_cameraStateHandler", &CameraState::_cameraStateHandler);
  }

  void OnEnable() override;
  void OnDisable() override;
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  // The state's step, called by the handler once per frame while it is current.
  virtual void CameraUpdate() = 0;
  // Where the rig goes this frame (only x and y are used).
  virtual Vector3 GetTargetPosition() = 0;

  // Deactivates this state's object, then activates newState (the reverse order of
  // input states); a newState still on from a locked spell is switched on afresh.
  // A null newState only deactivates this one.
  void SwitchState(SceneObject* newState);
  // The fraction of the way from a to b that value has covered along the line.
  static float InverseLerp(Vector3 a, Vector3 b, Vector3 value);

 protected:
  CameraStateHandler* Handler();
  // The state's own world position: the camera's position.
  Vector3 OwnPosition() const { return GetTransform().Position(); }
  // SwitchState to a configured state object; an unset one is logged once and
  // this state stays.
  void SwitchTo(const Ref<SceneObject>& next, const char* field);

  ReportOnce reported_;

 private:
  Subscription downSub_, upSub_;
};

// Follows a transform with critically damped smoothing.
class CameraState_FollowTransform : public CameraState {
 public:
  Ref<SceneObject> _MoveCamera;          // the drag state's object
  Ref<SceneObject> _follow;              // the followed object, or none
  Vector3 _offset = {0, 0.2f, 0};        // added to the followed position
  float _smoothTime = 0.25f;             // seconds, smoothing time of the spring
  float _maxSpeed = INFINITY;            // units per second (unlimited by default)
  Ref<GameEvent> _OnMovingCamera;        // raised every frame in which a target exists

  template <class B>
  static void Describe(B& t) {
    CameraState::Describe(t);
    t.Field("_MoveCamera", &CameraState_FollowTransform::_MoveCamera);
    t.Field("_follow", &CameraState_FollowTransform::_follow);
    t.Field("_offset", &CameraState_FollowTransform::_offset);
    t.Field("_smoothTime", &CameraState_FollowTransform::_smoothTime);
    t.Field("_maxSpeed", &CameraState_FollowTransform::_maxSpeed);
    t.Field("_OnMovingCamera", &CameraState_FollowTransform::_OnMovingCamera);
    t.Operation("SetFollow", ValueKind::Object, [](CameraState_FollowTransform& s, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      s.SetFollow(o ? &o->GetTransform() : nullptr);
    });
    t.Operation("UpdateFollowPosition", &CameraState_FollowTransform::UpdateFollowPosition);
    t.Operation("ForceComplete", &CameraState_FollowTransform::ForceComplete);
    t.Check(&CameraState_FollowTransform::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Stores the followed transform (null: none); with one, the target is recomputed.
  void SetFollow(Transform* follow);
  Transform* GetFollow() const { return _follow ? &_follow->GetTransform() : nullptr; }
  // Target = the followed world position + _offset (nothing without a target).
  void UpdateFollowPosition();
  // Completes at once: target recomputed, current position on it, no velocity.
  void ForceComplete();
  Vector3 FollowTargetPosition() const { return _targetPosition; }

  void OnEnable() override;
  void OnPointerDown() override;
  void CameraUpdate() override;
  Vector3 GetTargetPosition() override { return _currentPosition; }

 private:
  Vector3 _targetPosition, _currentPosition, _velocity;
};

// Drags the camera with the pointer: the world point grabbed on z = 0 stays under
// the pointer, within _maxOffset of the world origin.
class CameraState_MoveCamera : public CameraState {
 public:
  Ref<SceneObject> _Waiting;      // the waiting state's object
  Ref<InputData> _inputData;      // the shared pointer state
  float _maxOffset = 30;          // units from the world origin, over x, y and z
  Ref<GameEvent> OnMovingCamera;  // raised every frame the drag moves the camera

  template <class B>
  static void Describe(B& t) {
    CameraState::Describe(t);
    t.Field("_Waiting", &CameraState_MoveCamera::_Waiting);
    t.Field("_inputData", &CameraState_MoveCamera::_inputData);
    t.Field("_maxOffset", &CameraState_MoveCamera::_maxOffset);
    t.Field("OnMovingCamera", &CameraState_MoveCamera::OnMovingCamera);
    t.Operation("StartMoving", &CameraState_MoveCamera::StartMoving);
    t.Operation("ClampOffset", &CameraState_MoveCamera::ClampOffset);
    t.Check(&CameraState_MoveCamera::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Moves the camera so that the grabbed point lies under this screen point.
  void MoveView(Vector2 inputPosition);
  // Scales the camera offset back to _maxOffset when it reaches that length.
  void ClampOffset();
  // Takes the pointer's current world point as the grabbed point.
  void StartMoving();

  void Awake() override;
  void OnEnable() override;
  void OnPointerUp() override;
  void CameraUpdate() override;
  Vector3 GetTargetPosition() override { return _cameraOffset; }

 private:
  Plane _plane;
  Ref<Camera> _camera;
  Vector3 _worldPosition, _lastWorldPosition, _cameraOffset;
  float _maxOffsetSquared = 900;
};

// Holds the camera still; after _timer seconds with the handler's target off
// screen, follows it again.
class CameraState_Waiting : public CameraState {
 public:
  Ref<SceneObject> _FollowTransform;  // the follow state's object
  Ref<SceneObject> _MoveCamera;       // the drag state's object
  float _timer = 20;                  // seconds between visibility checks

  template <class B>
  static void Describe(B& t) {
    CameraState::Describe(t);
    t.Field("_FollowTransform", &CameraState_Waiting::_FollowTransform);
    t.Field("_MoveCamera", &CameraState_Waiting::_MoveCamera);
    t.Field("_timer", &CameraState_Waiting::_timer);
    // Content passes an object: the waiting position becomes its world position.
    t.Operation("SetTargetPosition", ValueKind::Object, [](CameraState_Waiting& s, const Value& v) {
      if (SceneObject* o = ValueAs<SceneObject*>(v)) s.SetTargetPosition(o->GetTransform().Position());
    });
    t.Operation("ResetTimer", &CameraState_Waiting::ResetTimer);
    t.Check(&CameraState_Waiting::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Whether the handler's target has a renderer that a camera saw last frame.
  bool RendererVisible();
  // The target's own renderer, else the first under it; null when none.
  Renderer* FindRenderer();
  void SetTargetPosition(Vector3 targetPosition) { _offset = targetPosition; }
  void ResetTimer() { _counter = 0; }
  float Counter() const { return _counter; }

  void OnEnable() override;
  void OnPointerDown() override;
  void OnPointerUp() override;
  void CameraUpdate() override;
  Vector3 GetTargetPosition() override { return _offset; }

 private:
  Ref<Renderer> _targetRenderer;
  float _counter = 0;
  Vector3 _offset;
};
