/*
 * Turns the named actions of a player input binding into shared pointer data and plain events, and
 * drives a state machine whose states are switched by activating scene objects. On enabling, the
 * hub subscribes its handlers, starts touch tracking and picks the entry state; Start then takes
 * the camera and selects the "InGame" map. Pointer moves and pinches are written to InputData.
 * States do not go through the hub for presses: they subscribe to the "PointerDown" and
 * "PointerUp" actions directly and hand over with ChangeState.
 */
#include "input/input_hub.h"

#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace {

// One replacement raycast is shared by all states. As a function-local static it is built on first
// use, and while it is empty PointerIsUIHit uses UiRaycastAll.
InputState::UIRaycast& Raycast() {
  static InputState::UIRaycast r;
  return r;
}

// Without a current Content the index is 0, which ActivateEntryState treats as the menu.
int ActiveBuildIndex() {
  if (Content* c = Content::Current()) return c->ActiveBuildIndex();
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// InputHandler

Vector3 InputHandler::ScreenToWorldPoint(Vector2 p) const {
  // camera_ is filled only in Start, while handlers are subscribed in OnEnable, so the other
  // sources cover a call made in between. With no camera at all the screen pixels come back
  // unchanged with z = 0.
  Camera* cam = camera_.Get();
  if (!cam) cam = _mainCamera.Get();
  if (!cam) cam = Camera::Main();
  if (!cam) return {p.x, p.y, 0};
  // The camera sits at a negative local z under a parent at the origin, looking
  // along +z: its local depth puts the point on the z = 0 plane.
  float depth = -cam->GetTransform().LocalPosition().z;
  // With the camera at local z = -10 the depth is 10, and -10 + 10 lands on z = 0.
  return cam->ScreenToWorldPoint({p.x, p.y, depth});
}

void InputHandler::ActivateEntryState() {
  bool menu = ActiveBuildIndex() == 0;
  if (SceneObject* m = _menu.Get()) m->SetActive(menu);
  if (SceneObject* d = _default.Get()) d->SetActive(!menu);
  // A load during note handling or puzzle mode leaves that state's object active;
  // the state machine must come back with exactly one active state.
  SceneObject* entry = menu ? _menu.Get() : _default.Get();
  for (InputState* state : FindObjectsOfType<InputState>(true)) {
    SceneObject& o = state->Owner();
    // The menu and default objects were set just above and must not be touched again.
    if (&o == entry || &o == _menu.Get() || &o == _default.Get()) continue;
    if (o.ActiveSelf()) o.SetActive(false);
  }
}

void InputHandler::OnEnable() {
  subscriptions_.Clear();
  PlayerInput* binding = _playerInput.Get();
  // A missing asset skips only the action subscriptions; touch tracking and the entry state are
  // still set up below.
  if (!binding || !binding->Actions()) {
    Log::Error("InputHandler '" + Owner().Name() + "': _playerInput has no action asset; input is not handled");
  } else {
    // The second argument selects the phase event of the action, the third the hub method to call.
    // The handler is captured by value because the subscription outlives this lambda's parameters.
    // An action name that is not found is skipped silently.
    auto on = [&](const char* name, Event<const InputActionContext&> InputAction::*which,
                  void (InputHandler::*handler)(const InputActionContext&)) {
      if (InputAction* a = binding->FindAction(name))
        subscriptions_ += (a->*which).Subscribe([this, handler](const InputActionContext& c) { (this->*handler)(c); });
    };
    // States read InputData in their own "PointerPosition" handlers, so the hub's
    // must run first. Subscribing first is not enough: a state left active while
    // the hub was off for a load keeps its older subscription. The input system's
    // change notification runs before every action's own handlers.
    if (InputAction* position = binding->FindAction("PointerPosition"); position && InputSystem::Current())
      subscriptions_ += InputSystem::Current()->OnActionChange.Subscribe(
          [this, position](InputAction& a, InputActionChange change) {
            // The notification fires for every action and every change, so all but a performed
            // "PointerPosition" are filtered out. It carries no context, so one is filled in from
            // the action itself.
            if (&a != position || change != InputActionChange::ActionPerformed) return;
            InputActionContext c;
            c.action = &a;
            c.phase = InputActionPhase::Performed;
            c.control = a.ActiveControl();
            c.device = a.ActiveDevice();
            c.value = a.ReadVector2();
            OnMousePosition(c);
          });
    on("PointerDown", &InputAction::OnPerformed, &InputHandler::PointerDown);
    on("PointerUp", &InputAction::OnPerformed, &InputHandler::PointerUp);
    on("OpenDiary", &InputAction::OnPerformed, &InputHandler::OpenDiary);
    on("PondWandering", &InputAction::OnPerformed, &InputHandler::StartPondWandering);
    on("PondWandering", &InputAction::OnCanceled, &InputHandler::StopPondWandering);
    on("MovingCamera", &InputAction::OnPerformed, &InputHandler::StartMovingCamera);
    on("MovingCamera", &InputAction::OnCanceled, &InputHandler::StopMovingCamera);
    on("PuzzleModeToggle", &InputAction::OnPerformed, &InputHandler::TogglePuzzleMode);
    on("Interact", &InputAction::OnPerformed, &InputHandler::TryInteraction);
  }
  if (InputSystem* s = InputSystem::Current()) {
    s->EnableTouchTracking();
    // Remembers that tracking was switched on here, so that OnDisable switches it off only in that
    // case.
    trackingTouches_ = true;
  }
  ActivateEntryState();
}

void InputHandler::OnDisable() {
  subscriptions_.Clear();
  if (trackingTouches_) {
    if (InputSystem* s = InputSystem::Current()) s->DisableTouchTracking();
    trackingTouches_ = false;
  }
  // Disabling only the component leaves its routines running: end the pinch here.
  StopRoutine(_touchZoomRoutine);
  _touchZoomRoutine.Clear();
  // InputData outlives the pinch, so a flag left set would still report two fingers to its
  // readers.
  if (InputData* d = _inputData.Get()) d->HasTwoFingers = false;
}

void InputHandler::Start() {
  if (!_mainCamera) _mainCamera = Camera::Main();
  camera_ = _mainCamera;
  ActivateEntryState();
  if (PlayerInput* binding = _playerInput.Get(); binding && binding->Actions()) {
    // Switches off the whole asset first, so that a map enabled earlier does not keep firing
    // beside "InGame".
    binding->Actions()->Disable();
    binding->SwitchCurrentActionMap("InGame");
  }
}

void InputHandler::Update() {
  InputSystem* s = InputSystem::Current();
  InputData* data = _inputData.Get();
  if (!s || !data) return;
  // The running check keeps it to one routine per pinch. The flag must be set before the routine
  // starts, because TouchZoom ends as soon as it finds it cleared.
  if (s->ActiveTouches().size() >= 2 && !_touchZoomRoutine.IsRunning()) {
    data->HasTwoFingers = true;
    _touchZoomRoutine = StartRoutine(TouchZoom());
  }
}

// Runs one step per frame and raises the change in finger distance. Distances of 200, 230 and 215
// pixels raise 0, 30 and -15. It ends when fewer than two touches remain or when HasTwoFingers is
// cleared elsewhere; in the second case Update starts a new pinch if two fingers are still down.
Routine InputHandler::TouchZoom() {
  float previous = 0;
  for (;;) {
    InputData* data = _inputData.Get();
    InputSystem* s = InputSystem::Current();
    if (!data || !data->HasTwoFingers) {
      _touchZoomRoutine.Clear();
      co_return;
    }
    if (!s || s->ActiveTouches().size() < 2) {
      data->HasTwoFingers = false;
      _touchZoomRoutine.Clear();
      co_return;
    }
    const auto& touches = s->ActiveTouches();
    data->PointerScreenPoint = touches[0].screenPosition;
    data->SecondFingerPoint = touches[1].screenPosition;
    float d = Vector2::Distance(touches[0].screenPosition, touches[1].screenPosition);
    // Zero means that no distance has been measured yet, so the first frame raises 0 instead of
    // the full finger distance.
    if (previous == 0) previous = d;
    OnTouchZoom.Raise(d - previous);
    previous = d;
    co_await NextFrame{};
  }
}

void InputHandler::OnMousePosition(const InputActionContext& context) {
  InputData* data = _inputData.Get();
  if (!data) return;
  Vector2 p = context.ReadVector2();
  data->PointerScreenPoint = p;
  // Both points come from the same reading, so screen and world position stay in step.
  data->PointerWorldPoint = ScreenToWorldPoint(p);
}

void InputHandler::PointerDown(const InputActionContext&) { OnPointerDown.Raise(); }
void InputHandler::PointerUp(const InputActionContext&) { OnPointerUp.Raise(); }
void InputHandler::OpenDiary(const InputActionContext&) {
  if (GameEvent* e = _OpenDiary.Get()) e->Raise();
}
void InputHandler::StartPondWandering(const InputActionContext& c) { OnPondWandering.Raise(c.ReadVector2()); }
void InputHandler::StopPondWandering(const InputActionContext&) { OnStopPondWandering.Raise(); }
void InputHandler::StartMovingCamera(const InputActionContext& c) { OnMovingCamera.Raise(c.ReadVector2()); }
void InputHandler::StopMovingCamera(const InputActionContext&) { OnStopMovingCamera.Raise(); }
void InputHandler::TogglePuzzleMode(const InputActionContext&) { OnPuzzleMode.Raise(); }
void InputHandler::TryInteraction(const InputActionContext&) { OnTryInteraction.Raise(); }

// ---------------------------------------------------------------------------
// InputState

void InputState::Awake() {
  // Without an asset both action pointers stay null, and Subscribe then does nothing, so the state
  // can be active but deaf to presses.
  PlayerInput* binding = _playerInput.Get();
  if (!binding || !binding->Actions()) {
    Log::Error(TypeName() + " on '" + Owner().Name() + "': _playerInput has no action asset");
    return;
  }
  _onPointerDown = binding->FindAction("PointerDown");
  _onPointerUp = binding->FindAction("PointerUp");
}

void InputState::OnEnable() { Subscribe(); }
void InputState::OnDisable() { Unsubscribe(); }

void InputState::Subscribe() {
  if (_onPointerDown)
    downSub_ = _onPointerDown->OnPerformed.Subscribe([this](const InputActionContext& c) { OnPointerDown(c); });
  if (_onPointerUp)
    upSub_ = _onPointerUp->OnPerformed.Subscribe([this](const InputActionContext& c) { OnPointerUp(c); });
}

void InputState::Unsubscribe() {
  downSub_.Reset();
  upSub_.Reset();
}

void InputState::OnPointerDown(const InputActionContext&) {}
void InputState::OnPointerUp(const InputActionContext&) {}

// Passing this state itself leaves it active. Passing null only switches it off, with no successor
// activated here.
void InputState::ChangeState(InputState* newState) {
  // The next state is switched on while this one still listens; this one's
  // deactivation hook runs last.
  if (newState) newState->Owner().SetActive(true);
  if (newState != this) Owner().SetActive(false);
}

bool InputState::PointerIsUIHit(Vector2 position) const {
  std::vector<bool> hits;
  if (Raycast()) {
    hits = Raycast()(position);
  } else {
    for (const RaycastResult& r : UiRaycastAll(position)) hits.push_back(r.IsValid());
  }
  // A single valid hit is enough: {false, true} counts as over the interface, while an empty list
  // or invalid hits alone do not.
  for (bool valid : hits)
    if (valid) return true;
  return false;
}

void InputState::SetUIRaycast(UIRaycast raycast) { Raycast() = std::move(raycast); }
