/*
 * Runs the scale-in and scale-out of an object as one routine at a time. Activation or a request
 * reaches RequestEasing, which starts ScaleRoutine unless an easing runs; the routine steps the
 * scale once a frame, deactivates the object after an ease-out and raises OnEasingFinished. That
 * event informs the sibling listeners, EventAfterEasing and the agent placement. _easingRoutine is
 * the shared state: code that stops the routine also clears it.
 */
#include "foundation/easing_on_enable.h"

#include <cmath>

void EasingOnEnable::Initialize() {
  _easeInFunction = Easing::GetEasingFunction(_easeInStyle);
  _easeOutFunction = Easing::GetEasingFunction(_EaseOutStyle);
  // A zero duration finishes after one step.
  _timeInverted = _lerpTime > 0 ? 1.0f / _lerpTime : INFINITY;
  if (!_easeInFunction || !_easeOutFunction)
    Log::Warning("EasingOnEnable on " + Owner().Name() + ": unknown easing curve; using linear");
  // ScaleRoutine calls the curve without a test, and calling an empty std::function throws.
  if (!_easeInFunction) _easeInFunction = Easing::GetEasingFunction(Easing::Ease::linear);
  if (!_easeOutFunction) _easeOutFunction = Easing::GetEasingFunction(Easing::Ease::linear);
}

void EasingOnEnable::Awake() {
  Initialize();
  _listeners.clear();
  for (IEasingListener* l : Owner().GetComponents<IEasingListener>()) _listeners.emplace_back(l);
  listenerNotification_ = OnEasingFinished.Subscribe([this](bool state) {
    // Copy: a listener may change the list (by destroying a sibling).
    auto listeners = _listeners;
    for (auto& l : listeners)
      if (IEasingListener* p = l.Get()) p->OnEasingFinished(state);
  });
}

void EasingOnEnable::Start() {
  if (!_startsDisabled) return;
  // Activation may already have begun an ease-in. It is stopped and the full scale restored, so
  // the object is not hidden at its tiny starting size.
  StopRoutine(_easingRoutine);
  _easingRoutine.Clear();
  GetTransform().SetLocalScale(Vector3::One());
  Owner().SetActive(false);
}

void EasingOnEnable::OnEnable() {
  if (!_easeInFunction || !_easeOutFunction) Initialize();
  RequestEasing(true);
}

void EasingOnEnable::OnDisable() {
  StopAllRoutines();
  _easingRoutine.Clear();
}

void EasingOnEnable::Toggle() {
  if (Owner().ActiveInHierarchy()) RequestEasing(false);
  else Owner().SetActive(true);
}

void EasingOnEnable::Disable() {
  if (Owner().ActiveInHierarchy()) RequestEasing(false);
}

void EasingOnEnable::ForceDisable() {
  StopRoutine(_easingRoutine);
  _easingRoutine.Clear();
  Disable();
}

void EasingOnEnable::RequestEasing(bool easeIn) {
  // A request made during an easing is dropped, not queued: Disable during an ease-in has no later
  // effect.
  if (IsEasing()) return;
  _easingRoutine = StartRoutine(ScaleRoutine(easeIn));
}

Routine EasingOnEnable::ScaleRoutine(bool easeIn) {
  const Vector3 small{0.001f, 0.001f, 0.001f};
  const Vector3 start = easeIn ? small : Vector3::One();
  const Vector3 target = easeIn ? Vector3::One() : small;
  Easing::Function curve = easeIn ? _easeInFunction : _easeOutFunction;
  Transform& t = GetTransform();
  // Set before the random delay, so an object easing in waits at the small size instead of showing
  // at full size first.
  t.SetLocalScale(start);
  if (_randomOffset > 0) co_await WaitForSeconds{Random::Range(0.0f, _randomOffset)};
  float f = 0;
  do {
    // Unclamped per axis: the back curves overshoot.
    t.SetLocalScale(start + (target - start) * curve(0, 1, f));
    co_await WaitForEndOfFrame{};
    // With _lerpTime 0.6, a frame of 0.03 s adds 0.05, so the easing takes about twenty frames.
    f += Time::DeltaTime() * _timeInverted;
  } while (f <= 1);
  // The loop ends once f has passed 1 without applying that step, so the exact target is set here.
  t.SetLocalScale(target);
  // Deactivating ends this routine once it suspends; the notification still goes out.
  if (!easeIn) Owner().SetActive(false);
  // Cleared before the event is raised, so a listener can request the next easing from its
  // response.
  _easingRoutine.Clear();
  OnEasingFinished.Raise(easeIn);
}

void EventAfterEasing::Awake() {
  if (!_easingOnEnable) {
    Log::Warning("EventAfterEasing on " + Owner().Name() + " has no _easingOnEnable");
    return;
  }
  subscription_ = _easingOnEnable->OnEasingFinished.Subscribe([this](bool isActive) { OnFinished(isActive); });
}

void EventAfterEasing::OnFinished(bool isActive) {
  if (isActive != _fireAfterEnable) return;
  _event.Invoke();
  Owner().SetActive(_disableAfterwards);
}

void PlaceAgentAfterEasing(NavAgent* agent, bool easedIn) {
  if (!agent) return;
  // Enabled first, because the test below passes over an agent that is not enabled.
  agent->SetEnabled(true);
  if (!easedIn || !agent->IsActiveAndEnabled() || agent->IsOnNavMesh()) return;
  NavMeshHit hit;
  if (NavMesh::SamplePosition(agent->GetTransform().Position(), hit, 0.1f, NavMesh::AllAreas))
    agent->Warp(hit.position);
}

void EasingOnEnableForAgents::Awake() {
  EasingOnEnable::Awake();
  if (NavAgent* a = _agent.Get()) a->SetEnabled(false);
}

void EasingOnEnableForAgents::OnEnable() {
  // Subscribed before the base class starts the easing, so its end cannot be missed.
  placement_ = OnEasingFinished.Subscribe([this](bool in) { PlaceAgentAfterEasing(_agent.Get(), in); });
  EasingOnEnable::OnEnable();
}

void EasingOnEnableForAgents::OnDisable() {
  placement_.Reset();
  EasingOnEnable::OnDisable();
}

void AnimatorEasingListener::Awake() {
  if (Animator* a = _animator.Get()) a->SetEnabled(false);
}

void AnimatorEasingListener::OnEasingFinished(bool) {
  if (Animator* a = _animator.Get()) a->SetEnabled(true);
}

void NavMeshAgentEasingListener::Awake() {
  if (NavAgent* a = _agent.Get()) a->SetEnabled(false);
}

void NavMeshAgentEasingListener::OnEasingFinished(bool isActive) { PlaceAgentAfterEasing(_agent.Get(), isActive); }
