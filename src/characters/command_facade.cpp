/*
 * Turns orders for a character into a current intent and leaves the walking itself to
 * CharacterMovement. An order comes in through SetIntent or a SetDestination form; the driver's
 * arrival event comes back through DestinationReached, which measures the distance before the
 * intent hears of it. The intent and its lock are shared by the base and both derived facades, so
 * a change to either affects all three. The frog's facade adds direct control of agent, collider
 * and input, while the beetle lord's puts a routine in front of movement actions. Delayed calls
 * wait in subscriptions or routines and look their targets up again when they run.
 */
#include "characters/command_facade.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "foundation/easing_on_enable.h"
#include "foundation/singleton.h"

// ---------------------------------------------------------------------------
// CharacterEventHandler

void CharacterEventHandler::OnEnable() {
  // Starting from an empty set keeps a repeated enable from subscribing twice and handling each
  // arrival twice.
  subs_.Clear();
  if (CharacterMovement* m = _characterMovement.Get())
    subs_ += m->OnDestinationReached.Subscribe([this] { DestinationReached(); });
  else
    Log::Error(TypeName() + " on '" + Owner().Name() + "': _characterMovement is not set; it takes no orders");
  // A level without an updater gets the Referencer's missing-reference error and no swap subscription.
  if (Referencer* r = Referencer::Instance()) _updater = r->Get<NavMeshUpdater>();
  if (NavMeshUpdater* u = _updater.Get()) subs_ += u->OnSwappedNavMesh.Subscribe([this] { HandleNavMeshSwap(); });
}

// Only arrivals and swaps are let go here. The current intent, hiding_ and afterScaleIn_ outlast a
// disable, so a hidden character still gets its draw order back at the next path.
void CharacterEventHandler::OnDisable() {
  // RAII subscriptions: letting go is safe while quitting too (the events may already be gone).
  subs_.Clear();
}

NavAgent* CharacterEventHandler::GetAgent() const {
  CharacterMovement* m = _characterMovement.Get();
  return m ? m->GetAgent() : nullptr;
}

void CharacterEventHandler::ArriveIfNear() {
  IntentRef intent = _currentIntent;  // keeps a plain intent alive while it resolves itself
  if (!intent) return;
  std::optional<Vector3> destination = intent->GetDestination(*this);
  if (!destination) return;  // the intent lost its target: no arrival
  NavAgent* agent = GetAgent();
  // A stopping distance of 0.05 gives a threshold of 0.15, one of 0.4 gives 0.4, and a missing
  // agent gives 0.15.
  float threshold = std::max(agent ? agent->StoppingDistance() : 0.0f, kArrivalDistance);
  // In the plane, as the movement driver measures its own arrival.
  if (Vector2::Distance(destination->XY(), GetTransform().Position().XY()) <= threshold) intent->OnArrived(*this);
}

void CharacterEventHandler::DestinationReached() {
  if (!_currentIntent) return;
  // The event below follows even when the intent was too far away or had lost its target, so
  // listeners cannot take it as proof that the intent arrived.
  ArriveIfNear();
  OnDestinationReached.Raise();
}

void CharacterEventHandler::SetIntent(IntentRef intent) {
  if (_lockIntent) return;
  CancelCurrentIntent();
  // The intent becomes current before OnAssigned, so one that resolves itself inside that callback
  // really is cleared and not stored afterwards.
  _currentIntent = intent;
  if (intent) intent->OnAssigned(*this);
}

void CharacterEventHandler::CancelCurrentIntent() {
  // The local copy keeps the intent alive through OnCancelled; it is still the current one while
  // that callback runs.
  IntentRef old = _currentIntent;
  if (old) old->OnCancelled(*this);
  _currentIntent = nullptr;
}

void CharacterEventHandler::ResolveCurrentIntent() { _currentIntent = nullptr; }

void CharacterEventHandler::SetDestination(const Transform* target) {
  // The lock is tested here as well as in SetIntent, because the cancel comes first and would
  // otherwise take the intent from a locked character.
  if (_lockIntent || !target) return;
  CancelCurrentIntent();
  SetIntent(std::make_shared<MoveToPositionIntent>(target->Position()));
}

void CharacterEventHandler::SetDestination(MovementAction* action) {
  // SetIntent is virtual, so for the beetle lord this order also passes through the command
  // routine.
  if (action) SetIntent(action);
}

void CharacterEventHandler::SetDestination(Vector3 point) {
  CharacterMovement* m = _characterMovement.Get();
  if (m && m->Owner().ActiveSelf()) m->MoveCharacterTo(point);
}

void CharacterEventHandler::SetDestinationAfterEasing(MovementAction* action) {
  if (!action) return;
  EasingOnEnable* easing = GetComponent<EasingOnEnable>();
  if (!easing) {
    SetDestination(action);
    return;
  }
  // The action is looked up again when the easing finishes; if it is gone by then, the order is
  // dropped. The lock, too, counts as it stands at that moment.
  Ref<MovementAction> wanted = action;
  AfterNextScaleIn(*easing, [this, wanted] {
    if (MovementAction* a = wanted.Get()) SetIntent(a);
  });
}

void CharacterEventHandler::AfterNextScaleIn(EasingOnEnable& easing, std::function<void()> then) {
  waitingForScaleIn_.push_back(std::move(then));
  if (afterScaleIn_.Active()) return;
  afterScaleIn_ = easing.OnEasingFinished.Subscribe([this](bool isActive) {
    if (!isActive) return;  // a finished scale-out: keep waiting
    // The list is moved out and the subscription reset before the calls run. A call that asks to
    // wait again then joins a fresh list for the following scale-in and does not change the one
    // being walked.
    auto waiting = std::move(waitingForScaleIn_);
    waitingForScaleIn_.clear();
    afterScaleIn_.Reset();
    for (auto& call : waiting) call();
  });
}

void CharacterEventHandler::QueueDestination(Vector3 point) {
  if (!Owner().ActiveInHierarchy()) return;  // its routines would not run; a plain move would not either
  // Each call starts its own routine, so points queued in the same frame are not merged. Whether
  // the movement's object is active is tested only when the move is made.
  StartRoutine(QueuedMove(point));
}

Routine CharacterEventHandler::QueuedMove(Vector3 point) {
  co_await NextFrame{};
  SetDestination(point);
}

void CharacterEventHandler::StopMoving() {
  // The intent goes first because stopping reports an arrival; were it still current, an abandoned
  // order near its destination would get OnArrived.
  ResolveCurrentIntent();
  if (CharacterMovement* m = _characterMovement.Get()) m->StopMoving();
}

void CharacterEventHandler::SetCharacterMovementActive(bool active) {
  CharacterMovement* m = _characterMovement.Get();
  if (!m) return;
  if (!active) m->StopMoving();
  m->Owner().SetActive(active);
}

void CharacterEventHandler::LookAt(Vector3 point) {
  // With the character at x = 3, a point at x = 2 mirrors the sprite; a point at exactly x = 3
  // does not.
  if (SpriteRenderer* s = _spriteRenderer.Get()) s->SetFlipX(point.x < GetTransform().Position().x);
}

// The callback keeps a reference to `slot`, so pass a member that lives as long as the
// subscription, not a local variable.
void CharacterEventHandler::OnceAtNextPath(Subscription& slot, std::function<void()> then) {
  CharacterMovement* m = _characterMovement.Get();
  if (!m) return;
  // Replacing a waiting call keeps it once: two hidings end at one path.
  slot = m->OnSetDestination.Subscribe([&slot, then] {
    slot.Reset();
    then();
  });
}

void CharacterEventHandler::Hide() {
  SetSpriteRenderOrder(kHiddenOrder);
  OnceAtNextPath(hiding_, [this] { CancelHiding(); });
}

// Called directly, this leaves hiding_ waiting, so the next path sets the shown order once more,
// over any order set in between.
void CharacterEventHandler::CancelHiding() { SetSpriteRenderOrder(kShownOrder); }

void CharacterEventHandler::SetSpriteRenderOrder(int order) {
  if (SortingGroup* g = _sortingGroup.Get()) g->SetSortingOrder(order);
}

Transform* CharacterEventHandler::GetSpriteTransform() const {
  SpriteRenderer* s = _spriteRenderer.Get();
  return s ? &s->GetTransform() : nullptr;
}

void CharacterEventHandler::HandleNavMeshSwap() {
  IntentRef intent = _currentIntent;
  if (!intent) return;
  if (!intent->IsValid(*this)) {
    CancelCurrentIntent();
    return;
  }
  NavAgent* agent = GetAgent();
  if (!agent || !agent->IsActiveAndEnabled()) return;  // riding or jumping: the intent waits
  // The warp comes before Recalculate so that the new route starts from where the character
  // stands.
  agent->Warp(GetTransform().Position());
  intent->Recalculate(*this);
}

void CharacterEventHandler::WarpInPlace() {
  if (NavAgent* agent = GetAgent()) agent->Warp(GetTransform().Position());
}

void CharacterEventHandler::SetAnimatorBool(const char* name, bool value) const {
  // A controller without the parameter simply does not animate it.
  if (Animator* a = _animator.Get(); a && a->HasParameter(name)) a->SetBool(name, value);
}

void CharacterEventHandler::CheckContent(ContentCheck& check) const {
  if (!_characterMovement) check.Error("_characterMovement", "is not set; the character takes no orders");
}

// ---------------------------------------------------------------------------
// PlayerEventHandler

void PlayerEventHandler::DestinationReached() {
  // There is no early return without an intent, unlike in the base, so listeners also hear of the
  // end of plain moves.
  ArriveIfNear();
  OnDestinationReached.Raise();
}

void PlayerEventHandler::SetDestination(const InputData* inputData) {
  // The lock comes before the null test, so a locked frog logs no warning. Missing input data
  // leaves the current intent in place.
  if (_lockIntent) return;
  if (!inputData) {
    Log::Warning("PlayerEventHandler on '" + Owner().Name() + "': no input data passed; the frog does not move");
    return;
  }
  CancelCurrentIntent();
  SetIntent(std::make_shared<MoveToPositionIntent>(inputData->PointerWorldPoint));
}

void PlayerEventHandler::RunToDestination(Vector3 point) {
  CharacterMovement* m = _characterMovement.Get();
  if (!m || !m->Owner().ActiveSelf()) return;
  // The state is handed straight to the driver, past intent and lock. An intent still current is
  // measured against its own destination at the next arrival report.
  m->SetNewState(std::make_shared<MovementState_Fleeing>(*m, m->GetAgent(), _spriteRenderer.Get(), point));
}

void PlayerEventHandler::Hide() {
  CharacterEventHandler::Hide();
  if (Collider* c = _collider.Get()) c->SetEnabled(false);
  // The collider has its own slot; sharing hiding_ would replace the waiting CancelHiding and
  // leave the frog at the hidden draw order.
  OnceAtNextPath(colliderBack_, [this] { EnableCollider(); });
}

void PlayerEventHandler::EnableCollider() {
  colliderBack_.Reset();
  if (Collider* c = _collider.Get()) c->SetEnabled(true);
}

void PlayerEventHandler::AttachPlayer(Transform* attach, bool isFlipped) {
  if (NavAgent* agent = GetAgent()) agent->SetEnabled(false);
  // This also sets the intent lock, so new intents are refused during the ride; the one already
  // held stays until DetachPlayer clears it.
  AllowInput(false);
  Transform& own = GetTransform();
  own.SetParent(attach, true);
  own.SetLocalPosition({isFlipped ? kCarrierOffsetX : -kCarrierOffsetX, kCarrierOffsetY, 0});
  if (SpriteRenderer* s = _spriteRenderer.Get()) s->SetFlipX(isFlipped);
  SetAnimatorBool("grabbingFly", true);
}

void PlayerEventHandler::DetachPlayer() {
  GetTransform().SetParent(nullptr, true);
  SetAnimatorBool("grabbingFly", false);
  AllowInput(true);
  // Drops the intent held since before the ride, so the frog does not take up an old order after
  // landing.
  ResolveCurrentIntent();
  if (NavAgent* agent = GetAgent()) {
    agent->SetEnabled(true);
    // The carrier has moved the frog while its agent was off, so the agent is brought to the new
    // position once it is on again.
    agent->Warp(GetTransform().Position());
  }
}

void PlayerEventHandler::AllowInput(bool allow, bool lockIntent) {
  if (SceneObject* listener = _inputListener.Get()) listener->SetActive(allow);
  // The lock is one flag, not a count: allowing input also lifts a lock set through LockIntent.
  if (lockIntent) _lockIntent = !allow;
}

void PlayerEventHandler::CheckIfVisible() {
  IntGameEvent* e = OnVevazuVisible.Get();
  if (!e) {
    if (!warnedVisible_) {
      warnedVisible_ = true;
      Log::Warning("PlayerEventHandler on '" + Owner().Name() +
                   "': OnVevazuVisible is not set; the visibility is not reported");
    }
    return;
  }
  SpriteRenderer* s = _spriteRenderer.Get();
  // A missing sprite renderer is reported as 0, the same as an invisible sprite.
  e->Raise(s && s->IsVisible() ? 1 : 0);
}

void PlayerEventHandler::CheckVisibilityEvent(ContentCheck& check) const {
  // Only levels that ask for the report need the channel: a warning, not an error.
  if (!OnVevazuVisible) check.Warning("OnVevazuVisible", "is not set; CheckIfVisible reports nothing");
}

void PlayerEventHandler::StartJourney() {
  CharacterMovement* m = _characterMovement.Get();
  if (auto* sleeping = m ? dynamic_cast<MovementState_DeepSleep*>(m->GetState()) : nullptr) sleeping->StartJourney();
}

void PlayerEventHandler::JumpInPlace(GameEvent* raiseAtPeak) {
  if (jump_.IsRunning() || !Owner().ActiveInHierarchy()) return;
  jump_ = StartRoutine(Jump(raiseAtPeak));
}

Routine PlayerEventHandler::Jump(Ref<GameEvent> raiseAtPeak) {
  // Read before the wind-up; every height of the lift is added to this local position.
  const Vector3 start = GetTransform().LocalPosition();
  SetAnimatorBool("jumping", true);
  AllowInput(false);
  co_await WaitForSeconds{kJumpWindUp};
  if (NavAgent* agent = GetAgent()) agent->SetEnabled(false);
  float t = 0;
  bool peaked = false;
  while (t <= 1) {
    GetTransform().SetLocalPosition(start + Vector3{0, kJumpHeight * std::sin(std::numbers::pi_v<float> * t), 0});
    // Frame steps seldom land on 0.5 exactly, so the first step at or past it counts: going from
    // 0.49 to 0.52 raises the event at 0.52.
    if (!peaked && t >= 0.5f) {
      peaked = true;
      if (GameEvent* e = raiseAtPeak.Get()) e->Raise();
    }
    co_await NextFrame{};
    // At 60 frames per second t grows by 0.0275 a step. The last height written is then at t =
    // 0.99, about 0.016 above the start, and the whole lift takes about 0.6 s.
    t += Time::DeltaTime() * kJumpRate;
  }
  // No final position is written: the frog keeps the height of the last step.
  SetAnimatorBool("jumping", false);
  if (NavAgent* agent = GetAgent()) agent->SetEnabled(true);
  AllowInput(true);
  jump_.Clear();
}

// ---------------------------------------------------------------------------
// DevazuriruzoduEventHandler

void DevazuriruzoduEventHandler::SetIntent(IntentRef intent) {
  // A null intent is no MovementAction either, so a cancel goes to the base at once, without the
  // animation.
  if (!intent.As<MovementAction>()) {
    CharacterEventHandler::SetIntent(intent);
    return;
  }
  StartCommand([this, intent] {
    // The qualified call is needed: a plain SetIntent would come back to this override and start
    // another command. Until this runs, the previous intent stays current.
    if (intent) CharacterEventHandler::SetIntent(intent);
  });
}

void DevazuriruzoduEventHandler::Command() {
  EasingOnEnable* easing = GetComponent<EasingOnEnable>();
  if (easing && easing->IsEasing()) {
    AfterNextScaleIn(*easing, [this] { StartCommand(nullptr); });
    return;
  }
  StartCommand(nullptr);
}

void DevazuriruzoduEventHandler::Command(MovementAction* action) { SetIntent(action); }

void DevazuriruzoduEventHandler::StartCommand(std::function<void()> then) {
  // When the command is dropped, `then` never runs, so the new intent is not set and the current
  // one stays.
  if (!Owner().ActiveInHierarchy()) {
    Log::Warning("DevazuriruzoduEventHandler on '" + Owner().Name() + "': inactive; the command is dropped");
    return;
  }
  StartRoutine(CommandRoutine(std::move(then)));
}

Routine DevazuriruzoduEventHandler::CommandRoutine(std::function<void()> then) {
  // Counted for as long as the routine exists, also when it is stopped by a deactivation.
  struct Running {
    int& n;
    // A count and not a flag, because commands may overlap: two orders in quick succession make it
    // 2.
    explicit Running(int& c) : n(c) { ++n; }
    ~Running() { --n; }
  } running(running_);

  Ref<Animator> animator = _animator.Get();
  if (Animator* a = animator.Get()) a->SetTrigger("command");
  if (AudioSource* source = _audioSource.Get(); source && _commandClip) source->PlayOneShot(_commandClip.Get());

  Animator* a = animator.Get();
  bool hasState = a && a->Controller() && a->Controller()->StateIndex(kCommandState) >= 0;
  if (hasState) {
    // Entry is awaited first because the trigger may not have changed the state yet, and waiting
    // only for the exit would then end at once. If the animator disappears, both waits end and the
    // order still goes through.
    WaitUntil entered{[&animator] { return !animator || animator->IsInState(kCommandState); }};
    co_await entered;
    WaitWhile inState{[&animator] { return animator && animator->IsInState(kCommandState); }};
    co_await inState;
  } else if (!warnedState_) {
    // Waiting for a state that never comes would hold every walking order for good.
    warnedState_ = true;
    Log::Warning("DevazuriruzoduEventHandler on '" + Owner().Name() +
                 "': the animator has no state \"Kaeferlord-command\"; orders go through without the command");
  }
  if (then) then();
}

// Uses the same StateIndex test as CommandRoutine, so a controller that passes here is one whose
// command animation is waited for.
void DevazuriruzoduEventHandler::CheckCommandState(ContentCheck& check) const {
  Animator* a = _animator.Get();
  if (!a) {
    check.Error("_animator", "is not set; the command animation cannot play");
    return;
  }
  AnimatorController* c = a->Controller();
  if (!c || c->StateIndex(kCommandState) < 0)
    check.Error("_animator",
                "has no state \"Kaeferlord-command\" in its controller; every walking order would wait for good");
}
