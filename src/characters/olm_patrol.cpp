/*
 * Drives the olm's patrol as nested routines that wait on the movement state. Patrol gives the
 * move orders and awaits TurnAndWait and WaitUntilArrived in turn. TurnAndWait installs
 * MovementState_Turning and waits until another state replaces it, so the patrol goes on only
 * after OnTurnAnimationComplete, or another state change, has ended the turn.
 */
#include "characters/olm_patrol.h"

#include <typeinfo>

MovementState_Turning::MovementState_Turning(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : MovementState(movement, agent, sprite), _animator(movement.GetAnimator()) {}

void MovementState_Turning::EnterState() {
  if (NavAgent* agent = _agent.Get()) agent->SetIsStopped(true);
  if (Animator* a = _animator.Get()) a->Play(kTurnState);
}

void MovementState_Turning::UpdateState() {
  Animator* a = _animator.Get();
  // Without an animator the stop is released at once. The turning state itself stays installed;
  // only the agent is freed.
  if (!a || a->CurrentStateName() != kTurnState) ReleaseStop();
}

// The end of the turn may come while the controller still plays the turn (the
// event sits on its last frame) or after it moved on; in the first case no
// update of this state sees the controller leave, so leaving the state must
// release the stop, or the olm would never walk again.
void MovementState_Turning::UndoSettings() { ReleaseStop(); }

void MovementState_Turning::ReleaseStop() {
  // Acts only on a stopped agent, so the calls from UpdateState and UndoSettings may both come.
  if (NavAgent* agent = _agent.Get(); agent && agent->IsStopped()) agent->SetIsStopped(false);
}

// ---------------------------------------------------------------------------
void VuvivavaruMovement::CheckContent(ContentCheck& check) const {
  const Animator* a = _animator.Get();
  const AnimatorController* c = a ? a->Controller() : nullptr;
  if (c && !c->FindState(MovementState_Turning::kTurnState))
    check.Error("_animator", std::string("its controller has no state \"") + MovementState_Turning::kTurnState +
                                 "\"; the olm's turns cannot play");
}

// Home is fixed here and not per patrol, so a patrol begun halfway along still returns to this
// point.
void VuvivavaruMovement::Start() { _startPosition = CharacterTransform().Position(); }

void VuvivavaruMovement::StartVuvivavaruPatrol(SceneObject* destination) {
  // Returns before the running patrol is stopped, so a null destination leaves that patrol going.
  if (!destination) {
    Log::Error("VuvivavaruMovement on '" + Owner().Name() + "': StartVuvivavaruPatrol without a destination; no patrol");
    return;
  }
  StopRoutine(_patrolRoutine);
  _patrolRoutine = StartRoutine(Patrol(destination));
}

void VuvivavaruMovement::OnTurnAnimationComplete() {
  // Mirrors before the idle state goes in; once IsTurning turns false, FacesRight already gives
  // the new side.
  if (SpriteRenderer* s = GetSpriteRenderer()) s->SetFlipX(!s->FlipX());
  SetNewState(MakeState<MovementState_Idle>());
}

bool VuvivavaruMovement::FacesRight() const {
  SpriteRenderer* s = GetSpriteRenderer();
  return !s || !s->FlipX();
}

bool VuvivavaruMovement::IsTurning() const {
  MovementState* s = GetState();
  return s && dynamic_cast<MovementState_Turning*>(s) != nullptr;
}

Routine VuvivavaruMovement::TurnAndWait() {
  SetNewState(MakeState<MovementState_Turning>());
  WaitWhile turning{[this] { return IsTurning(); }};
  co_await turning;
}

Routine VuvivavaruMovement::WaitUntilArrived() {
  WaitWhile moving{[this] { return IsMoving(); }};
  co_await moving;
}

Routine VuvivavaruMovement::Patrol(Ref<SceneObject> destination) {
  if (SceneObject* d = destination.Get()) {
    float dx = d->GetTransform().Position().x - CharacterTransform().Position().x;
    // With the olm at x = 5 and the destination at x = 2, dx is -3: facing right it turns first,
    // facing left it walks at once. A dx of 0 counts as faced either way.
    bool faces = FacesRight() ? dx >= 0 : dx <= 0;
    if (!faces) {
      StopMoving();
      Routine turn = TurnAndWait();
      co_await turn;
    }
  }
  // Looked up again because the destination may have gone during the turn.
  if (SceneObject* d = destination.Get()) MoveCharacterTo(d->GetTransform());
  {
    Routine walk = WaitUntilArrived();
    co_await walk;
  }
  // Three toggles leave the olm facing the other way, towards home. Only turns two and three are
  // preceded by a rest, 7 seconds in all at the default 3.5.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      WaitForSeconds rest{_idleDuration};
      co_await rest;
    }
    Routine turn = TurnAndWait();
    co_await turn;
  }
  MoveCharacterTo(_startPosition);
  {
    Routine walk = WaitUntilArrived();
    co_await walk;
  }
  // The fourth toggle since the walk out, which restores the side the olm set off with.
  Routine turn = TurnAndWait();
  co_await turn;
  _patrolRoutine.Clear();
}
