/*
 * Components that steer the camera from player input and the player's position. The dead-zone and
 * input add-ons do not move the rig themselves: both write the target position of the waiting
 * state, the first by nudging it, the second by setting it just ahead of the rig. CameraZoom
 * changes a transform's local depth directly, and SecondOrderDynamicsCameraTarget moves its object
 * after the pointer through a spring. The first three subscribe in OnEnable to a set that
 * OnDisable empties.
 */
#include "input/camera/camera_addons.h"

#include <algorithm>

#include "foundation/easing.h"
#include "platform/device/device.h"

namespace {
// Screens that report no pixel density are read as this many dots per inch.
constexpr float kDefaultDpi = 160;

Component* CurrentPlayer() {
  ActivePlayer* holder = ActivePlayer::Instance.Get();
  return holder ? holder->Current<Component>() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// CameraState_AddOn_DeadzoneFollow

void CameraState_AddOn_DeadzoneFollow::CheckContent(ContentCheck& check) const {
  // The zone is in viewport units: x 0.3 with width 0.4 covers 0.3 to 0.7. A negative size is
  // reported alone, without the warning about the view's edges.
  const Rect& z = _deadZone;
  if (z.width < 0 || z.height < 0)
    check.Error("_deadZone", "has a negative width or height; the frog would never be inside it");
  else if (z.x < 0 || z.y < 0 || z.XMax() > 1 || z.YMax() > 1)
    check.Warning("_deadZone", "reaches outside the view (0 to 1); a frog at the edge is not brought back");
  if (_easingSpeed < 0) check.Error("_easingSpeed", "is negative; the camera would move away from the frog");
}

CameraStateHandler* CameraState_AddOn_DeadzoneFollow::Handler() {
  if (CameraStateHandler* h = _handler.Get()) return h;
  // Looked up once: a missing handler is logged by the Referencer, not every frame.
  if (CameraStateHandler* h = GetComponent<CameraStateHandler>()) _handler = h;
  return _handler.Get();
}

Camera* CameraState_AddOn_DeadzoneFollow::GetCamera() {
  // An assigned camera wins, then the handler's; the main camera is used only when there is no
  // handler.
  if (Camera* c = _camera.Get()) return c;
  CameraStateHandler* h = Handler();
  return h ? h->GetCamera() : Camera::Main();
}

void CameraState_AddOn_DeadzoneFollow::FindInputHandler() {
  Referencer* r = Referencer::Instance();
  PlayerInput* binding = r ? r->Get<PlayerInput>() : nullptr;  // the Referencer logs a missing one
  // The input handler is looked up on the object that carries the PlayerInput.
  if (binding) _inputHandler = binding->GetComponent<InputHandler>();
}

void CameraState_AddOn_DeadzoneFollow::OnEnable() {
  subs_.Clear();
  if (!Handler())
    if (Referencer* r = Referencer::Instance()) _handler = r->Get<CameraStateHandler>();
  if (!_inputHandler) FindInputHandler();
  if (InputHandler* hub = _inputHandler.Get()) {
    subs_ += hub->OnFocusTargetChanged.Subscribe([this](Transform* t) { HandleFocusChanged(t); });
    subs_ += hub->OnPondWandering.Subscribe([this](Vector2 d) { HandleMovementInput(d); });
  }
  // This event is static, so it is heard even when no input handler was found.
  subs_ += InputHandler::OnCameraPointerDown.Subscribe([this] { SuspendDeadzone(); });
  if (ActivePlayer* holder = ActivePlayer::Instance.Get()) {
    // The handler keeps a Ref and checks it at each call instead of capturing the raw pointer.
    Ref<ActivePlayer> watched = holder;
    // The facade's type lives in a higher folder: its component is read through the holder.
    subs_ += holder->OnChanged.Subscribe([this, watched](PlayerEventHandler*) {
      if (ActivePlayer* h = watched.Get()) ActivePlayerUpdate(h->Current<Component>());
    });
  }
}

void CameraState_AddOn_DeadzoneFollow::OnDisable() { subs_.Clear(); }

void CameraState_AddOn_DeadzoneFollow::HandleFocusChanged(Transform* target) {
  _target = target ? &target->Owner() : nullptr;
}

// Any wandering input, whatever its direction, turns the dead-zone correction back on.
void CameraState_AddOn_DeadzoneFollow::HandleMovementInput(Vector2) { _deadzoneActive = true; }

void CameraState_AddOn_DeadzoneFollow::ActivePlayerUpdate(Component* player) {
  _target = player ? &player->Owner() : nullptr;
}

void CameraState_AddOn_DeadzoneFollow::LateUpdate() {
  // Runs after the frame's updates, so after the rig has moved.
  if (!_target)
    if (Component* player = CurrentPlayer()) _target = &player->Owner();
  // The target is looked up above even while the correction is off, so it is ready when input
  // turns it on.
  if (!_deadzoneActive) return;
  CameraStateHandler* h = Handler();
  if (!h) return;
  if (auto* waiting = dynamic_cast<CameraState_Waiting*>(h->GetCurrentState())) HandleWaitingDeadzone(*waiting);
}

// Measures how far the target lies outside the dead zone on screen, converts that to a world
// offset and shifts the waiting state's target by a share of it. Repeated each frame, this brings
// the target back to the zone's edge, not to its centre.
void CameraState_AddOn_DeadzoneFollow::HandleWaitingDeadzone(CameraState_Waiting& waitingState) {
  SceneObject* target = _target.Get();
  Camera* camera = GetCamera();
  CameraStateHandler* h = Handler();
  if (!target || !camera || !h) return;
  Vector3 v = camera->WorldToViewportPoint(target->GetTransform().Position());
  // Signed distance to the nearest edge, 0 inside. For a zone from 0.3 to 0.7, a target at 0.8
  // gives 0.1 and one at 0.25 gives -0.05.
  auto overshoot = [](float p, float min, float size) {
    if (p < min) return p - min;
    if (p > min + size) return p - (min + size);
    return 0.0f;
  };
  float dx = overshoot(v.x, _deadZone.x, _deadZone.width);
  float dy = overshoot(v.y, _deadZone.y, _deadZone.height);
  if (dx == 0 && dy == 0) return;
  // The overshoot as a world offset at the camera distance.
  float depth = -h->depthOffset();
  // Subtracting two points at the same depth cancels the camera's own position and leaves only the
  // offset.
  Vector3 w = camera->ViewportToWorldPoint({dx, dy, depth}) - camera->ViewportToWorldPoint({0, 0, depth});
  // Capped at 1 so that a long frame cannot overshoot: speed 5 gives a share of 0.1 at 0.02 s, and
  // 1 instead of 1.5 at 0.3 s.
  float share = Maths::Clamp01(Time::DeltaTime() * _easingSpeed);
  waitingState.SetTargetPosition(waitingState.GetTargetPosition() + w * share);
}

// ---------------------------------------------------------------------------
// CameraState_AddOn_Input

void CameraState_AddOn_Input::Awake() {
  if (Referencer* r = Referencer::Instance()) {
    // OnEnable subscribes to the handler found here; without one it subscribes to nothing.
    _handler = r->Get<InputHandler>();
    _cameraStateHandler = r->Get<CameraStateHandler>();
  }
}

void CameraState_AddOn_Input::OnEnable() {
  subs_.Clear();
  if (InputHandler* hub = _handler.Get()) {
    subs_ += hub->OnMovingCamera.Subscribe([this](Vector2 d) { StartMovingCamera(d); });
    subs_ += hub->OnStopMovingCamera.Subscribe([this] { StopMovingCamera(); });
  }
}

void CameraState_AddOn_Input::OnDisable() {
  subs_.Clear();
  // Disabling only the component leaves its routines running: end the pan here.
  StopRoutine(_movementRoutine);
  _movementRoutine.Clear();
}

CameraState_Waiting* CameraState_AddOn_Input::WaitingState() const {
  if (CameraState_Waiting* w = _waiting.Get()) return w;
  CameraStateHandler* h = _cameraStateHandler.Get();
  return h ? h->WaitingState() : nullptr;
}

void CameraState_AddOn_Input::StartMovingCamera(Vector2 direction) {
  CameraStateHandler* h = _cameraStateHandler.Get();
  CameraState_Waiting* waiting = WaitingState();
  // A locked camera takes no camera input, also while it waits.
  if (!h || !waiting || h->IsLocked()) return;
  // A running pan reads this field on each pass, so a new direction takes effect without
  // restarting the routine or its speed ramp.
  _direction = direction;
  if (h->GetCurrentState() != waiting) {
    h->SwitchState(&waiting->Owner());  // refused while locked
    if (h->GetCurrentState() != waiting) return;
    // The waiting state's own instance pans; it subscribed too late to hear this direction.
    if (auto* panner = waiting->GetComponent<CameraState_AddOn_Input>()) panner->StartMovingCamera(direction);
    // This instance starts no routine of its own, leaving the pan to the one on the waiting state.
    return;
  }
  if (!_movementRoutine.IsRunning()) _movementRoutine = StartRoutine(MoveCamera());
}

void CameraState_AddOn_Input::StopMovingCamera() {
  StopRoutine(_movementRoutine);
  _movementRoutine.Clear();
  _direction = {};
}

Routine CameraState_AddOn_Input::MoveCamera() {
  _multiplier = 0;
  for (;;) {
    // The limit is on the squared length, so a direction shorter than 0.00001 ends the pan.
    // Clearing the handle lets the next direction start a new one.
    if (_direction.SqrLength() < 1e-10f) {
      _movementRoutine.Clear();
      co_return;
    }
    float dt = Time::DeltaTime();
    // Grows by 1 per second, so the speed eases from 1 to 5 over the first second of a pan and is
    // 3 halfway through.
    _multiplier = Maths::Clamp01(_multiplier + dt);
    float speed = Easing::easeInOutQuad(1, 5, _multiplier);
    CameraStateHandler* h = _cameraStateHandler.Get();
    CameraState_Waiting* waiting = WaitingState();
    if (h && waiting) {
      // Each step starts from where the rig is now, not from the previous target. The target
      // therefore leads by one step only, 0.1 at speed 5 and 0.02 s for a direction of length 1,
      // and does not run away from a rig that lags behind.
      Vector3 rig = h->Owner().GetTransform().LocalPosition();
      Vector2 step = _direction * (speed * dt);
      waiting->SetTargetPosition({rig.x + step.x, rig.y + step.y, rig.z});
    }
    if (GameEvent* e = OnMovingCamera.Get()) e->Raise();
    co_await NextFrame{};
  }
}

// ---------------------------------------------------------------------------
// CameraZoom

void CameraZoom::CheckContent(ContentCheck& check) const {
  // Written as a negated comparison so that a NaN is reported too.
  if (!(_nearClamp > 0)) check.Error("_nearClamp", "is not above 0; the camera could reach the ground");
  if (_farClamp < _nearClamp) check.Error("_farClamp", "is nearer than _nearClamp; the clamps contradict each other");
  if (_zoomSpeed < 0) check.Warning("_zoomSpeed", "is negative; the zoom runs the other way");
  if (_touchZoomSpeed < 0) check.Warning("_touchZoomSpeed", "is negative; the pinch runs the other way");
}

void CameraZoom::OnEnable() {
  subs_.Clear();
  // Forgets the action of an earlier activation, so none is kept if the binding is gone now.
  _zoom = nullptr;
  PlayerInput* binding = _playerInput.Get();
  if (!binding)
    if (Referencer* r = Referencer::Instance()) binding = r->Get<PlayerInput>();
  if (binding && binding->Actions()) _zoom = binding->FindAction("Zoom");
  if (_zoom) {
    subs_ += _zoom->OnStarted.Subscribe([this](const InputActionContext& c) { StartZoom(c); });
    subs_ += _zoom->OnPerformed.Subscribe([this](const InputActionContext& c) { UpdateZoom(c); });
    subs_ += _zoom->OnCanceled.Subscribe([this](const InputActionContext& c) { EndZoom(c); });
  }
  // Pinch zoom does not depend on the action, so it works without a PlayerInput.
  subs_ += InputHandler::OnTouchZoom.Subscribe([this](float d) { TouchZoom(d); });
}

void CameraZoom::OnDisable() {
  subs_.Clear();
  _zoomInput = 0;
  TryCloseRoutine();
}

void CameraZoom::StartZoom(const InputActionContext& context) {
  _zoomInput = context.ReadFloat();
  // One routine serves the whole gesture: it reads _zoomInput every frame, and UpdateZoom only
  // replaces that value.
  if (!_zoomRoutine.IsRunning()) _zoomRoutine = StartRoutine(Zooming());
}

void CameraZoom::UpdateZoom(const InputActionContext& context) { _zoomInput = context.ReadFloat(); }

void CameraZoom::EndZoom(const InputActionContext&) {
  _zoomInput = 0;
  TryCloseRoutine();
}

void CameraZoom::TryCloseRoutine() {
  StopRoutine(_zoomRoutine);
  _zoomRoutine.Clear();
}

Routine CameraZoom::Zooming() {
  for (;;) {
    // Ends the routine when an update reports 0 without a cancel; the cleared handle lets
    // StartZoom begin again.
    if (_zoomInput == 0) {
      _zoomRoutine.Clear();
      co_return;
    }
    // Capped at the physics step, so a hitch does not throw the camera far.
    MoveDepth(_zoomSpeed * _zoomInput * std::min(Time::DeltaTime(), Time::FixedDeltaTime()));
    co_await NextFrame{};
  }
}

void CameraZoom::TouchZoom(float distance) {
  float dpi = Device::Dpi();
  if (dpi <= 0) dpi = kDefaultDpi;
  // Dividing by the density makes the same finger travel zoom equally on different screens: 320 at
  // 160 dots per inch gives 2, before the speed factor.
  MoveDepth(distance / dpi * _touchZoomSpeed);
}

void CameraZoom::MoveDepth(float delta) {
  Transform& t = Zoomed();
  Vector3 p = t.LocalPosition();
  // Local z is negative, so a positive delta zooms in. With clamps 5 and 20, z stays within -20 to
  // -5: from -6, a delta of 3 stops at -5.
  p.z = Maths::Clamp(p.z + delta, -_farClamp, -_nearClamp);
  t.SetLocalPosition(p);
}

// ---------------------------------------------------------------------------
// SecondOrderDynamicsCameraTarget

void SecondOrderDynamicsCameraTarget::CheckContent(ContentCheck& check) const {
  if (!_InputData) check.Error("_InputData", "is not set; the object cannot follow the pointer");
  if (!(f > 0)) check.Error("f", "is not above 0; the spring has no frequency and the object stays");
  if (z < 0) check.Error("z", "is negative; the spring would swing ever wider");
}

Vector3 SecondOrderDynamicsCameraTarget::RestPoint() const {
  InputData* data = _InputData.Get();
  // Without input data the rest point is the object's own position, so nothing pulls it away.
  return data ? data->PointerWorldPoint - positionAnchor : Moved().Position();
}

void SecondOrderDynamicsCameraTarget::OnEnable() {
  if (!_InputData) {
    reported_.Error(*this, "_InputData", "_InputData is not set; the object does not follow the pointer");
    return;
  }
  // Keeps the offset between pointer and object, so activation causes no jump: pointer x 5 and
  // object x 3 give an anchor of 2 and a rest point of 3.
  positionAnchor = _InputData->PointerWorldPoint - Moved().Position();
  // Activated again: the spring starts at rest where the object is, instead of
  // from where it was left and with a jump of the pointer as its target's velocity.
  if (SecondOrderDynamics* s = secondOrderDynamics.get()) {
    s->y = Moved().Position();
    // Relies on the anchor set above, which makes the rest point equal the object's position.
    s->xp = RestPoint();
    s->yd = {};
  }
}

void SecondOrderDynamicsCameraTarget::Start() {
  if (f <= 0) {
    // No spring is created in this case, and Update then leaves the object where it is.
    reported_.Error(*this, "f", "f is not above 0; the object does not follow the pointer");
    return;
  }
  secondOrderDynamics = std::make_unique<SecondOrderDynamics>(f, z, r, Moved().Position());
}

void SecondOrderDynamicsCameraTarget::Update() {
  SecondOrderDynamics* s = secondOrderDynamics.get();
  if (!s || !_InputData) return;
  // The target's velocity is estimated from its motion (a position in the velocity
  // slot would make the object rest beyond the pointer).
  Moved().SetPosition(s->Update(Time::DeltaTime(), RestPoint()));
}
