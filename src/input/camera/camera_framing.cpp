#include "input/camera/camera_framing.h"

#include "foundation/easing.h"

namespace {
// Arrival and the end of a hold tolerate the rounding of summed frame times, so
// that a 3-unit framing at 60 frames per second arrives in frame 120, not 121.
constexpr float kArrivalSlack = 1e-4f;  // of the line's length
constexpr float kHoldSlack = 1e-4f;     // seconds
}  // namespace

// ---------------------------------------------------------------------------
// CameraState_ForceFraming

void CameraState_ForceFraming::CheckContent(ContentCheck& check) const {
  if (!_Waiting) check.Error("_Waiting", "is not set; a framing never hands the camera back");
}

void CameraState_ForceFraming::FrameTo(Transform* target, const FramingInfo* info) {
  if (!target) {
    reported_.Warning(*this, "target", "asked to frame no target; the request is ignored");
    return;
  }
  FrameTo(target->Position(), info);
}

void CameraState_ForceFraming::FrameTo(Vector3 position, const FramingInfo* info) {
  Vector3 here = OwnPosition();
  if (info && info->returnAfterwards) _returnPosition = here;
  _startPosition = _cameraPosition = here;
  _targetPosition = position;
  // The depth in use is the camera's own. (The eased position is set only once
  // this state activates, so a run's first framing would aim at depth 0.)
  if (info && !info->zOffset) _targetPosition.z = here.z;
  _direction = (_targetPosition - _startPosition).Normalized();
  returnCarriesDepth_ = false;
  SetInfo(info);
  if (CameraStateHandler* h = Handler()) h->SwitchState(&Owner());
}

void CameraState_ForceFraming::SetInfo(const FramingInfo* info) {
  ++infoSerial_;
  if (!info) {
    _framingInfo.reset();
    return;
  }
  _framingInfo = *info;
  _framingTimer = 0;
  // A copy: a listener may start another framing.
  FramingInfo raised = *info;
  OnNewFramingAction.Raise(&raised);
}

void CameraState_ForceFraming::EndSequence() {
  _isLockedInSequence = false;
  CameraStateHandler* h = Handler();
  if (!h) return;
  if (SceneObject* waiting = _Waiting.Get()) h->SwitchState(waiting);
  else reported_.Error(*this, "_Waiting", "_Waiting is not set; the camera stays framing");
}

void CameraState_ForceFraming::OnEnable() {
  CameraState::OnEnable();
  _easedPosition = _startPosition = _cameraPosition = OwnPosition();
}

void CameraState_ForceFraming::CameraUpdate() {
  float dt = Time::DeltaTime();
  bool arrivedBefore = InverseLerp(_startPosition, _targetPosition, _cameraPosition) >= 1 - kArrivalSlack;
  _cameraPosition += _direction * (_SPEED * dt);
  // A framing whose target is its start has arrived at once (InverseLerp gives 1).
  float t = InverseLerp(_startPosition, _targetPosition, _cameraPosition);
  bool arrived = t >= 1 - kArrivalSlack;
  float e = Easing::easeInOutQuad(0, 1, arrived ? 1.0f : t);
  _easedPosition = _startPosition + (_targetPosition - _startPosition) * e;
  // Set here too: the arrival step below may end the options, and the final depth
  // must still reach the rig.
  ApplyDepth();
  if (GameEvent* moved = _OnCameraMovement.Get()) moved->Raise();
  if (!arrived) return;

  if (_framingInfo) {
    // The hold starts at the moment of arrival: of the arrival frame only the time
    // after it counts, so a 1 s hold after a 2 s way ends at 3 s.
    if (arrivedBefore) {
      _framingTimer += dt;
    } else {
      float length = Vector3::Distance(_startPosition, _targetPosition);
      _framingTimer += Maths::Clamp((t - 1) * length / _SPEED, 0.0f, dt);
    }
    if (_framingTimer < _framingInfo->timer - kHoldSlack) return;
    // A copy: the callback or a listener may start another framing, which then wins.
    FramingInfo info = *_framingInfo;
    uint64_t serial = infoSerial_;
    info.callback.Invoke();
    OnFramingActionComplete.Raise(&info);
    if (infoSerial_ != serial) return;
    if (info.returnAfterwards) {
      FrameTo(_returnPosition, nullptr);
      returnCarriesDepth_ = info.zOffset;
    } else {
      _framingInfo.reset();
    }
    return;
  }

  OnFramingActionComplete.Raise(nullptr);
  if (_isLockedInSequence) return;
  CameraStateHandler* h = Handler();
  if (!h) return;
  // Refused while the handler is locked: this step then repeats every frame.
  if (SceneObject* waiting = _Waiting.Get()) h->SwitchState(waiting);
  else reported_.Error(*this, "_Waiting", "_Waiting is not set; the camera stays framing");
}

void CameraState_ForceFraming::ApplyDepth() {
  bool carriesDepth = (_framingInfo && _framingInfo->zOffset) || returnCarriesDepth_;
  if (!carriesDepth) return;
  if (CameraStateHandler* h = Handler()) {
    Transform& rig = h->Owner().GetTransform();
    Vector3 p = rig.LocalPosition();
    p.z = _easedPosition.z;
    rig.SetLocalPosition(p);
  }
}

Vector3 CameraState_ForceFraming::GetTargetPosition() {
  ApplyDepth();
  return _easedPosition;
}

// ---------------------------------------------------------------------------
// FramingAction

void FramingAction::CheckContent(ContentCheck& check) const {
  if (_framingInfo.timer < 0) check.Error("_framingInfo", "timer is negative; the hold would end at once");
}

CameraStateHandler* FramingAction::Handler() {
  if (CameraStateHandler* h = _cameraHandler.Get()) return h;
  Referencer* r = Referencer::Instance();
  return r ? r->Get<CameraStateHandler>() : nullptr;  // the Referencer logs a missing one
}

void FramingAction::FrameTransform() {
  if (CameraStateHandler* h = Handler()) h->ForceFrame(&FramedTransform(), &_framingInfo);
}

void FramingAction::ForceFrameTransform(Transform* target) {
  if (CameraStateHandler* h = Handler()) h->ForceFrame(target, nullptr);
}

void FramingAction::Frame(const FramingInfo& framingInfo) {
  if (CameraStateHandler* h = Handler()) h->ForceFrame(&FramedTransform(), &framingInfo);
}

// ---------------------------------------------------------------------------
// MultiFramingAction

namespace {
// Clears a framing state's sequence lock unless released: a sequence whose object
// is deactivated mid-way must not leave the camera framing for good.
class SequenceGuard {
 public:
  explicit SequenceGuard(Ref<CameraState_ForceFraming> state) : state_(std::move(state)) {}
  ~SequenceGuard() {
    if (armed_)
      if (CameraState_ForceFraming* s = state_.Get()) s->ReleaseSequence();
  }
  SequenceGuard(const SequenceGuard&) = delete;
  SequenceGuard& operator=(const SequenceGuard&) = delete;
  void Disarm() { armed_ = false; }

 private:
  Ref<CameraState_ForceFraming> state_;
  bool armed_ = true;
};
}  // namespace

void MultiFramingAction::CheckContent(ContentCheck& check) const {
  for (size_t i = 0; i < _actions.size(); ++i) {
    std::string entry = "entry " + std::to_string(i);
    if (!_actions[i].FramingAction) check.Error("_actions", entry + " has no FramingAction; it would be skipped");
    if (_actions[i].DelayAfterwards < 0)
      check.Error("_actions", entry + ": DelayAfterwards is negative; the next framing would follow at once");
  }
}

void MultiFramingAction::PlayActions() {
  if (_sequenceRoutine.IsRunning()) return;
  _sequenceRoutine = StartRoutine(Sequence());
}

Routine MultiFramingAction::Sequence() {
  // The framing state is looked up on every run.
  CameraState_ForceFraming* framing = _forceFraming.Get();
  if (!framing)
    if (Referencer* r = Referencer::Instance())
      if (CameraStateHandler* h = r->Get<CameraStateHandler>()) framing = h->ForceFraming();
  if (!framing) {
    Log::Error("MultiFramingAction on '" + Owner().Name() + "': no framing state; the sequence does not play");
    _sequenceRoutine.Clear();
    co_return;
  }
  Ref<CameraState_ForceFraming> state = framing;
  SequenceGuard guard(state);
  framing->BeginSequence();
  for (size_t i = 0; i < _actions.size(); ++i) {
    FramingBundle bundle = _actions[i];
    FramingAction* action = bundle.FramingAction.Get();
    CameraState_ForceFraming* f = state.Get();
    if (!f) break;
    if (!action) {
      Log::Warning("MultiFramingAction on '" + Owner().Name() + "': _actions[" + std::to_string(i) +
                   "] has no FramingAction; it is skipped");
      continue;
    }
    bool completed = false;
    Subscription sub = f->OnFramingActionComplete.Subscribe([&completed](const FramingInfo*) { completed = true; });
    action->FrameTransform();
    // By reference only: GCC 12 destroys by-value captures of a co_await'ed temporary twice.
    co_await WaitUntil{[&completed, &state] { return completed || !state; }};
    sub.Reset();
    if (bundle.DelayAfterwards > 0) co_await WaitForSeconds{bundle.DelayAfterwards};
  }
  if (CameraState_ForceFraming* f = state.Get()) f->EndSequence();
  guard.Disarm();
  _sequenceRoutine.Clear();
}
