/*
 * Runs the game camera as a state machine whose states are switched by turning scene objects on
 * and off. CameraState::SwitchState turns the old state's object off and the new one's on, and the
 * new state's OnEnable then reports itself to the handler through UpdateState. In each Update the
 * handler steps the current state and copies its x and y onto the rig. Pointer presses and
 * releases travel from InputHandler through the handler's own events to the active states. The
 * handler's _targetPosition links the states: dragging and waiting start from it, so a hand-over
 * does not move the camera.
 */
#include "input/camera/camera_states.h"

#include "input/camera/camera_framing.h"

namespace {
// Where a scene start puts the camera: two units in front of the z = 0 plane,
// and in the menu a fixed view below the title.
constexpr float kSceneDepth = -2;
constexpr Vector3 kMenuPosition = {0, -3, -2};
}  // namespace

// ---------------------------------------------------------------------------
// CameraStateHandler

void CameraStateHandler::CheckContent(ContentCheck& check) const {
  if (!_followTransform) check.Error("_followTransform", "is not set; the camera cannot follow the frog");
  if (!_waiting) check.Error("_waiting", "is not set; the camera cannot wait");
  if (!_forceFraming) check.Error("_forceFraming", "is not set; the camera cannot frame anything");
  // Only a warning, because GetCamera still has the main camera to fall back on.
  if (!_camera && !GetComponent<Camera>())
    check.Warning("_camera", "is not set and the rig has no Camera; the main camera is used");
}

// Callers must test the result: null means the request is dropped and the camera goes on as
// before.
template <class S>
S* CameraStateHandler::Need(const Ref<S>& state, const char* field) {
  S* s = state.Get();
  if (!s) reported_.Error(*this, field, std::string(field) + " is not set; the request is skipped");
  return s;
}

// Looked up afresh on each call, whereas the drag state keeps the result it got in its own Awake.
Camera* CameraStateHandler::GetCamera() const {
  if (Camera* c = _camera.Get()) return c;
  if (Camera* c = GetComponent<Camera>()) return c;
  return Camera::Main();
}

Transform* CameraStateHandler::Target() const {
  SceneObject* t = _target.Get();
  return t ? &t->GetTransform() : nullptr;
}

void CameraStateHandler::Awake() {
  // Sprites lower on the screen are drawn in front of those above them.
  if (Camera* c = GetCamera()) {
    c->SetTransparencySortMode(TransparencySortMode::CustomAxis);
    c->SetTransparencySortAxis({0, 1, 0});
  }
}

void RegisterCameraStateHandler::Awake() {
  CameraStateHandler* handler = RegisterOwn();
  // Without a registered handler there is nothing to offer under the two interfaces either.
  if (!handler) return;
  if (Referencer* r = Referencer::Instance()) {
    r->Register<ICameraFollowRequest>(handler);
    r->Register<ICameraFraming>(handler);
  }
}

void CameraStateHandler::OnEnable() {
  // Clearing first keeps a repeated enable from subscribing twice, which would raise each press
  // and release twice.
  subs_.Clear();
  subs_ += InputHandler::OnCameraPointerDown.Subscribe([this] { CameraPointerDown(); });
  subs_ += InputHandler::OnCameraPointerUp.Subscribe([this] { CameraPointerUp(); });
}

// The callbacks capture this handler, so they must not outlast its enabled time.
void CameraStateHandler::OnDisable() { subs_.Clear(); }

void CameraStateHandler::Start() {
  // The restart at creation waits for the first frame, so that the states under
  // the rig, the scene-flow service and the player of the opening scene exist.
  ActivePlayer* holder = ActivePlayer::Instance.Get();
  Component* player = holder ? holder->Current<Component>() : nullptr;
  StartNewScene(player ? &player->GetTransform() : nullptr);
}

void CameraStateHandler::Update() {
  CameraState* state = _state.Get();
  if (!state) return;
  state->CameraUpdate();
  // The step may have handed over; the rig goes where the state now current says.
  if (CameraState* now = _state.Get()) state = now;
  Transform& rig = Owner().GetTransform();
  Vector3 p = state->GetTargetPosition();
  // The rig's own depth is kept, so a state's z has no effect here and zoom or framing can change
  // it independently.
  p.z = rig.LocalPosition().z;
  // Stored with the rig's depth included, as the drag and waiting states take the whole vector
  // over when they start.
  _targetPosition = p;
  rig.SetLocalPosition(p);
}

// The service's answer is final: an empty identifier counts as "not the menu", even at build index
// 0. The index is consulted only when no service can be resolved.
bool CameraStateHandler::IsMenuLevel() const {
  if (Referencer* r = Referencer::Instance())
    if (ICurrentLevel* level = r->Resolve<ICurrentLevel>()) return level->CurrentLevelIdentifier() == "menu";
  // Without the scene-flow service (logged by the Referencer) the start menu is
  // build index 0, as the input hub decides.
  Content* c = Content::Current();
  return c && c->ActiveBuildIndex() == 0;
}

void CameraStateHandler::StartNewScene(Transform* t) {
  _target = t ? &t->Owner() : nullptr;
  CameraState_FollowTransform* follow = Need(_followTransform, "_followTransform");
  // Set before the switch, so that the follow state's OnEnable already works with the new target.
  if (follow) follow->SetFollow(t);
  Transform& rig = Owner().GetTransform();
  if (!IsMenuLevel()) {
    Vector3 p = rig.LocalPosition();
    if (follow) {
      SwitchDirectly(&follow->Owner());
      // Must come after the switch, because OnEnable resets the current position to where the
      // camera stands. With the default offset, a target at (4, 1, 0) gives a follow position of
      // (4, 1.2, 0), and the rig lands on (4, 1.2, -2).
      follow->ForceComplete();
      // No player (credits, a test scene): nothing is followed and the camera stays.
      if (t) p = follow->GetTargetPosition();
    }
    _targetPosition = {p.x, p.y, kSceneDepth};
  } else {
    if (CameraState_Waiting* waiting = Need(_waiting, "_waiting")) {
      SwitchDirectly(&waiting->Owner());
      // Must come after the switch as well: the waiting state's OnEnable copies the handler's
      // previous position and would overwrite the menu view.
      waiting->SetTargetPosition(kMenuPosition);
    }
    _targetPosition = kMenuPosition;
  }
  // Placed at once instead of waiting for the next Update, so the jump to the new scene is not
  // smoothed.
  rig.SetLocalPosition(_targetPosition);
}

// Going through the current state turns its object off first. If newState is the current state's
// own object, it is turned off and on again, which restarts the state: following, for example,
// begins again with zero velocity.
void CameraStateHandler::SwitchDirectly(SceneObject* newState) {
  if (!newState) return;
  if (CameraState* current = _state.Get()) current->SwitchState(newState);
  else newState->SetActive(true);
}

void CameraStateHandler::SwitchState(SceneObject* newState) {
  if (_isLocked) return;
  SwitchDirectly(newState);
}

void CameraStateHandler::SwitchState(const CameraEvent& cameraEvent) {
  if (_isLocked) return;
  switch (cameraEvent.Type) {
    case CameraEventType::FollowTransform:
      if (CameraState_FollowTransform* follow = Need(_followTransform, "_followTransform")) {
        // An event without a target must not reach SetFollow, since null there would clear the
        // followed object.
        if (cameraEvent.Target) follow->SetFollow(cameraEvent.Target);
        SwitchDirectly(&follow->Owner());
      }
      break;
    case CameraEventType::ForceFrame:
      if (CameraState_ForceFraming* framing = Need(_forceFraming, "_forceFraming")) {
        framing->FrameTo(cameraEvent.Target, nullptr);
        // This path does not go through SwitchDirectly, so the current state's object is not
        // turned off here.
        framing->Owner().SetActive(true);
      }
      break;
  }
}

void CameraStateHandler::FollowTransform() {
  if (_isLocked) return;
  if (CameraState_FollowTransform* follow = Need(_followTransform, "_followTransform")) SwitchDirectly(&follow->Owner());
}

void CameraStateHandler::Waiting() {
  if (_isLocked) return;
  if (CameraState_Waiting* waiting = Need(_waiting, "_waiting")) SwitchDirectly(&waiting->Owner());
}

void CameraStateHandler::ForceFrame(Transform* frameTarget, const FramingInfo* info) {
  if (_isLocked) return;
  if (CameraState_ForceFraming* framing = Need(_forceFraming, "_forceFraming")) framing->FrameTo(frameTarget, info);
}

// Changes only what the follow state follows. The handler's _target, which the waiting state tests
// for visibility, remains the one from the scene start.
void CameraStateHandler::SetFollowTransform(Transform* follow, bool focusTarget) {
  CameraState_FollowTransform* state = Need(_followTransform, "_followTransform");
  if (!state) return;
  state->SetFollow(follow);
  if (focusTarget) SwitchDirectly(&state->Owner());
}

// Called from CameraState::OnEnable. When refused, the state's object stays active, but Update
// keeps stepping the earlier state.
void CameraStateHandler::UpdateState(CameraState* state) {
  if (_isLocked) return;
  _state = state;
}

bool CameraStateHandler::IsControllingCamera() const {
  CameraState* current = _state.Get();
  // The null test matters: with no current state and no framing state set, two null pointers would
  // compare equal and report control.
  return current && current == static_cast<CameraState*>(_forceFraming.Get());
}

// ---------------------------------------------------------------------------
// CameraState

CameraStateHandler* CameraState::Handler() {
  if (CameraStateHandler* h = _cameraStateHandler.Get()) return h;
  CameraStateHandler* h = GetComponentInParent<CameraStateHandler>(true);
  if (!h)
    if (Referencer* r = Referencer::Instance()) h = r->Get<CameraStateHandler>();  // logs when there is none
  // Remembered so that later calls skip the search. A null result is stored too, but the next call
  // then searches again.
  _cameraStateHandler = h;
  return h;
}

// An overriding state must call this first, otherwise it never becomes current and hears no
// pointer events. Without a handler the state is active but takes no part.
void CameraState::OnEnable() {
  CameraStateHandler* h = Handler();
  if (!h) return;
  h->UpdateState(this);  // refused while the handler is locked
  // Subscribed even if UpdateState was refused, so hearing the pointer depends on the object being
  // active, not on the state being current.
  downSub_ = h->OnPointerDown.Subscribe([this] { OnPointerDown(); });
  upSub_ = h->OnPointerUp.Subscribe([this] { OnPointerUp(); });
}

void CameraState::OnDisable() {
  downSub_.Reset();
  upSub_.Reset();
}

void CameraState::SwitchState(SceneObject* newState) {
  // Turned off first, so this state has dropped its pointer subscriptions before the next one adds
  // its own.
  Owner().SetActive(false);
  if (!newState) return;
  // A state object switched on while the handler was locked is still on but not
  // current: switching it on afresh runs its activation, so it becomes current.
  if (newState->ActiveSelf()) newState->SetActive(false);
  newState->SetActive(true);
}

void CameraState::SwitchTo(const Ref<SceneObject>& next, const char* field) {
  // Tested before SwitchState, which would turn this state off for a null successor and leave none
  // active.
  if (SceneObject* o = next.Get()) {
    SwitchState(o);
    return;
  }
  reported_.Error(*this, field, std::string(field) + " is not set; the camera stays in this state");
}

// Projects value onto the line from a to b, so sideways distance does not count: a = (0, 0, 0), b
// = (4, 0, 0) and value = (1, 3, 0) give 4 / 16 = 0.25. The result is not clamped: behind a it is
// negative, beyond b it is above 1.
float CameraState::InverseLerp(Vector3 a, Vector3 b, Vector3 value) {
  Vector3 ab = b - a;
  float length = Vector3::Dot(ab, ab);
  // A line of no length has been covered as soon as it starts.
  if (length < 1e-10f) return 1;
  return Vector3::Dot(value - a, ab) / length;
}

// ---------------------------------------------------------------------------
// CameraState_FollowTransform

void CameraState_FollowTransform::CheckContent(ContentCheck& check) const {
  if (!_MoveCamera) check.Error("_MoveCamera", "is not set; a press does not start a drag");
  if (_smoothTime < 0) check.Error("_smoothTime", "is negative; the camera would jump onto its target");
  // Written as a negated comparison so that NaN is reported too.
  if (!(_maxSpeed > 0)) check.Error("_maxSpeed", "is not above 0; the camera would never move");
}

// Clearing the target leaves the last target position in place; CameraUpdate then returns early
// and the camera stands still.
void CameraState_FollowTransform::SetFollow(Transform* follow) {
  _follow = follow ? &follow->Owner() : nullptr;
  if (follow) UpdateFollowPosition();
}

void CameraState_FollowTransform::UpdateFollowPosition() {
  if (SceneObject* f = _follow.Get()) _targetPosition = f->GetTransform().Position() + _offset;
}

void CameraState_FollowTransform::ForceComplete() {
  // Without a followed transform the camera completes where it is, not on the
  // target of an earlier scene's frog.
  if (_follow) UpdateFollowPosition();
  else _targetPosition = _currentPosition;
  _currentPosition = _targetPosition;
  // Speed left from the earlier movement would otherwise carry the camera past the point it was
  // just set on.
  _velocity = {};
}

void CameraState_FollowTransform::OnEnable() {
  CameraState::OnEnable();
  // The state's object sits under the rig, so smoothing starts from where the camera is, whichever
  // state moved it there.
  _currentPosition = OwnPosition();
  _velocity = {};
  UpdateFollowPosition();
}

void CameraState_FollowTransform::OnPointerDown() { SwitchTo(_MoveCamera, "_MoveCamera"); }

void CameraState_FollowTransform::CameraUpdate() {
  if (!_follow) return;
  // Recomputed in each step because the followed object may have moved since the last one.
  UpdateFollowPosition();
  _currentPosition = Maths::SmoothDamp(_currentPosition, _targetPosition, _velocity, _smoothTime, Time::DeltaTime(),
                                       _maxSpeed);
  if (GameEvent* e = _OnMovingCamera.Get()) e->Raise();
}

// ---------------------------------------------------------------------------
// CameraState_MoveCamera

void CameraState_MoveCamera::CheckContent(ContentCheck& check) const {
  if (!_Waiting) check.Error("_Waiting", "is not set; a release does not end the drag");
  if (!_inputData) check.Error("_inputData", "is not set; the drag cannot read the pointer");
  if (!(_maxOffset > 0)) check.Error("_maxOffset", "is not above 0; the camera would be held at the origin");
}

void CameraState_MoveCamera::Awake() {
  // The ground plane z = 0, with its normal pointing towards the camera on the negative z side.
  _plane = Plane({0, 0, -1}, {0, 0, 0});
  // Computed once here, so a later change of _maxOffset does not move the threshold that
  // ClampOffset tests.
  _maxOffsetSquared = _maxOffset * _maxOffset;
  CameraStateHandler* h = Handler();
  _camera = h ? h->GetCamera() : Camera::Main();
}

void CameraState_MoveCamera::OnEnable() {
  CameraState::OnEnable();
  // Gives the rig its present position to hold if the first step cannot move the view.
  if (CameraStateHandler* h = Handler()) _cameraOffset = h->TargetPosition();
  StartMoving();
}

void CameraState_MoveCamera::StartMoving() {
  // This point stays fixed for the whole drag. MoveView must not advance it, because it measures
  // the pointer against it after each camera move.
  if (InputData* data = _inputData.Get()) _lastWorldPosition = data->PointerWorldPoint;
}

void CameraState_MoveCamera::OnPointerUp() { SwitchTo(_Waiting, "_Waiting"); }

void CameraState_MoveCamera::CameraUpdate() {
  InputData* data = _inputData.Get();
  if (!data) {
    reported_.Error(*this, "_inputData", "_inputData is not set; the drag does not move the camera");
    return;
  }
  MoveView(data->PointerScreenPoint);
}

void CameraState_MoveCamera::MoveView(Vector2 inputPosition) {
  Camera* camera = _camera.Get();
  if (!camera) {
    reported_.Error(*this, "_camera", "the handler has no camera; the drag does not move it");
    return;
  }
  Ray ray = camera->ScreenPointToRay({inputPosition.x, inputPosition.y, 0});
  float enter = 0;
  // If the ray misses the plane, the previous offset stands and no event is raised.
  if (_plane.Raycast(ray, enter)) {
    // Example along x: the grabbed point is 5, the camera is at 1 and the pointer now lies over 7.
    // The new offset is 1 - (7 - 5) = -1, and from there the same screen point lies over 5 again.
    _worldPosition = ray.GetPoint(enter);
    // Moving the camera by the pointer's travel over the ground keeps the grabbed
    // point under the pointer.
    _cameraOffset = camera->GetTransform().LocalPosition() - (_worldPosition - _lastWorldPosition);
    if (GameEvent* e = OnMovingCamera.Get()) e->Raise();
  }
  ClampOffset();
}

void CameraState_MoveCamera::ClampOffset() {
  // With the limit 30, an offset of (36, 48, 0) has length 60 and becomes (18, 24, 0). The
  // camera's depth counts towards the length, so x and y reach slightly less than the full limit.
  if (_cameraOffset.SqrLength() >= _maxOffsetSquared) _cameraOffset = _cameraOffset.Normalized() * _maxOffset;
}

// ---------------------------------------------------------------------------
// CameraState_Waiting

void CameraState_Waiting::CheckContent(ContentCheck& check) const {
  if (!_FollowTransform) check.Error("_FollowTransform", "is not set; the camera never follows an off-screen frog again");
  if (!_MoveCamera) check.Error("_MoveCamera", "is not set; a press does not start a drag");
  if (_timer < 0) check.Error("_timer", "is negative; the visibility check would run every frame");
}

void CameraState_Waiting::OnEnable() {
  CameraState::OnEnable();
  // Each entry into waiting starts a full interval, whatever was left of an earlier one.
  _counter = 0;
  if (CameraStateHandler* h = Handler()) _offset = h->TargetPosition();
}

void CameraState_Waiting::OnPointerDown() { SwitchTo(_MoveCamera, "_MoveCamera"); }

void CameraState_Waiting::OnPointerUp() {
  Log::Warning("On Pointer Up during " + TypeName() + ". This should not happen.");
  SwitchTo(_MoveCamera, "_MoveCamera");
}

void CameraState_Waiting::CameraUpdate() {
  _counter += Time::DeltaTime();
  // Visibility is sampled only when the interval ends. With 20 seconds, a target that leaves the
  // view at second 19 is noticed at about 20, one that leaves at 21 only at about 40.
  if (_counter < _timer) return;
  if (!RendererVisible()) SwitchTo(_FollowTransform, "_FollowTransform");
  else _counter = 0;
}

bool CameraState_Waiting::RendererVisible() {
  CameraStateHandler* h = Handler();
  Transform* target = h ? h->Target() : nullptr;
  Renderer* r = _targetRenderer.Get();
  // The renderer is looked up again once it is gone, or when the scene started
  // with another target.
  if (!r || !target || !r->GetTransform().IsChildOf(target)) {
    r = FindRenderer();
    _targetRenderer = r;
  }
  // No target or no renderer counts as not visible, so waiting then hands over to the follow state
  // when the timer ends.
  return r && r->IsVisible();
}

Renderer* CameraState_Waiting::FindRenderer() {
  CameraStateHandler* h = Handler();
  Transform* target = h ? h->Target() : nullptr;
  if (!target) return nullptr;
  if (Renderer* own = target->Owner().GetComponent<Renderer>()) return own;
  return target->Owner().GetComponentInChildren<Renderer>(true);
}
