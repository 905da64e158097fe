#pragma once
// Scripted framing: the framing camera state, the options of one framing, a
// component that frames its transform and one that plays framings in sequence.

#include <cstdint>
#include <optional>
#include <vector>

#include "input/camera/camera_states.h"

// The options of one framing. All off by default: the depth stays, the camera
// does not come back, and the framing completes on arrival.
struct FramingInfo {
  bool zOffset = false;           // the depth also eases to the target's z
  bool returnAfterwards = false;  // after the hold, frame back to where this framing began
  float timer = 0;                // seconds held at the target before completing
  ConfiguredEvent<> callback;     // invoked when the hold ends

  template <class B>
  static void Describe(B& t) {
    t.Field("zOffset", &FramingInfo::zOffset);
    t.Field("returnAfterwards", &FramingInfo::returnAfterwards);
    t.Field("timer", &FramingInfo::timer);
    t.Field("callback", &FramingInfo::callback);
  }
};

// Moves the camera along a straight line to a target at 1.5 units per second with
// eased progress, holds, completes, optionally returns, then hands over to the
// waiting state. Presses never interrupt a framing.
//
// A framing keeps its own copy of the options it was given: their callback's
// authored calls are made, listeners added in code to the caller's record are
// not (code listens to OnFramingActionComplete instead).
class CameraState_ForceFraming : public CameraState {
 public:
  static constexpr float _SPEED = 1.5f;  // units per second along the line

  Ref<SceneObject> _Waiting;           // the waiting state's object
  Ref<GameEvent> _OnCameraMovement;    // raised every frame of a framing

  template <class B>
  static void Describe(B& t) {
    CameraState::Describe(t);
    t.Field("_Waiting", &CameraState_ForceFraming::_Waiting);
    t.Field("_OnCameraMovement", &CameraState_ForceFraming::_OnCameraMovement);
    t.Operation("FrameTo", ValueKind::Object, [](CameraState_ForceFraming& s, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      s.FrameTo(o ? &o->GetTransform() : nullptr, nullptr);
    });
    t.Operation("BeginSequence", &CameraState_ForceFraming::BeginSequence);
    t.Operation("EndSequence", &CameraState_ForceFraming::EndSequence);
    t.Check(&CameraState_ForceFraming::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised with the new options when a framing with options starts.
  Event<const FramingInfo*> OnNewFramingAction;
  // Raised with the options when a hold ends, and with null in every frame in which
  // a framing without options has arrived (it hands over in that frame unless a
  // sequence plays). Any completion frees a playing sequence for its next step.
  Event<const FramingInfo*> OnFramingActionComplete;

  // FrameTo with the target's world position; a null target is ignored with a warning.
  void FrameTo(Transform* target, const FramingInfo* info);
  // Starts a framing to `position` with these options (null: none) and makes this
  // state current (refused while the handler is locked).
  void FrameTo(Vector3 position, const FramingInfo* info);
  // Replaces the options of the framing in progress (null: none).
  void SetInfo(const FramingInfo* info);
  // While a sequence plays, arriving without options does not hand over.
  void BeginSequence() { _isLockedInSequence = true; }
  // Ends a sequence and hands over to the waiting state (refused while locked).
  void EndSequence();
  // Ends a sequence without handing over: for a sequence cut short, so that the
  // next arrival without options hands over by itself.
  void ReleaseSequence() { _isLockedInSequence = false; }
  bool IsLockedInSequence() const { return _isLockedInSequence; }
  // The options of the framing in progress, or null.
  const FramingInfo* CurrentInfo() const { return _framingInfo ? &*_framingInfo : nullptr; }

  void OnEnable() override;
  void CameraUpdate() override;
  // With zOffset (or on the way back from such a framing) also sets the rig's depth.
  Vector3 GetTargetPosition() override;

 private:
  // Sets the rig's depth to the eased one while this framing carries depth.
  void ApplyDepth();

  Vector3 _startPosition, _cameraPosition, _targetPosition, _easedPosition, _direction, _returnPosition;
  std::optional<FramingInfo> _framingInfo;
  uint64_t infoSerial_ = 0;       // counts SetInfo calls: "still the same info"
  float _framingTimer = 0;        // seconds held so far
  bool _isLockedInSequence = false;
  bool returnCarriesDepth_ = false;  // the way back from a zOffset framing eases the depth back too
};

// Asks the camera handler to frame its transform.
class FramingAction : public Component {
 public:
  Ref<SceneObject> _transform;             // the object framed (default: this one)
  FramingInfo _framingInfo;                // its options
  Ref<CameraStateHandler> _cameraHandler;  // default: the registered handler, looked up on each request

  template <class B>
  static void Describe(B& t) {
    t.Field("_transform", &FramingAction::_transform);
    t.Field("_framingInfo", &FramingAction::_framingInfo);
    t.Field("_cameraHandler", &FramingAction::_cameraHandler);
    t.Operation("FrameTransform", &FramingAction::FrameTransform);
    t.Operation("ForceFrameTransform", ValueKind::Object, [](FramingAction& a, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      a.ForceFrameTransform(o ? &o->GetTransform() : nullptr);
    });
    t.Check(&FramingAction::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The handler's ForceFrame(_transform, _framingInfo).
  void FrameTransform();
  // The handler's ForceFrame(target, none).
  void ForceFrameTransform(Transform* target);
  // The handler's ForceFrame(_transform, framingInfo).
  void Frame(const FramingInfo& framingInfo);
  Transform& FramedTransform() const { return _transform ? _transform->GetTransform() : GetTransform(); }

 private:
  CameraStateHandler* Handler();
};

// Plays framing actions one after another, each followed by an optional pause,
// keeping the camera in the framing state until the last one is done.
class MultiFramingAction : public Component {
 public:
  struct FramingBundle {
    Ref<::FramingAction> FramingAction;  // the action to play
    float DelayAfterwards = 0;           // seconds to wait after it completes
    template <class B>
    static void Describe(B& t) {
      t.Field("FramingAction", &FramingBundle::FramingAction);
      t.Field("DelayAfterwards", &FramingBundle::DelayAfterwards);
    }
  };

  std::vector<FramingBundle> _actions;
  Ref<CameraState_ForceFraming> _forceFraming;  // default: the handler's framing state

  template <class B>
  static void Describe(B& t) {
    t.Field("_actions", &MultiFramingAction::_actions);
    t.Field("_forceFraming", &MultiFramingAction::_forceFraming);
    t.Operation("PlayActions", &MultiFramingAction::PlayActions);
    t.Check(&MultiFramingAction::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the sequence unless one is playing.
  void PlayActions();
  bool IsPlaying() const { return _sequenceRoutine.IsRunning(); }

 private:
  Routine Sequence();
  RoutineHandle _sequenceRoutine;
};
