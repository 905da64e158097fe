/*
 * Carries out two kinds of order for a character: a walk to a fixed point, and a walk to wherever
 * a scene object stands, optionally after a delay. Both become MoveCharacterTo calls on the
 * handler's CharacterMovement, and both finish on arrival through ResolveCurrentIntent. A delayed
 * walk keeps its routine handle and the handler running it until the routine fires or OnCancelled
 * stops it.
 */
#include "characters/intents.h"

#include "characters/command_facade.h"

// ---------------------------------------------------------------------------
void MoveToPositionIntent::OnAssigned(CharacterEventHandler& handler) {
  if (_onAssigned) _onAssigned(handler);
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(_target);
}

void MoveToPositionIntent::OnArrived(CharacterEventHandler& handler) {
  if (_onArrived) _onArrived(handler);
  handler.ResolveCurrentIntent();
}

void MoveToPositionIntent::Recalculate(CharacterEventHandler& handler) {
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(_target);
}

// ---------------------------------------------------------------------------
std::optional<Vector3> MovementAction::GetDestination(CharacterEventHandler&) {
  if (SceneObject* d = _destination.Get()) return d->GetTransform().Position();
  return std::nullopt;
}

bool MovementAction::MoveThere(CharacterEventHandler& handler) {
  SceneObject* d = _destination.Get();
  if (!d) {
    // The flag is not cleared again, so one action warns once in total, whichever characters it is
    // given to later.
    if (!warnedMissing_) {
      warnedMissing_ = true;
      Log::Warning("MovementAction on '" + Owner().Name() + "': _destination is not set or was destroyed; '" +
                   handler.Owner().Name() + "' does not move");
    }
    return false;
  }
  // The position is read at the time of the move: after a delay of 2 seconds the character heads
  // for where the object is then.
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(d->GetTransform().Position());
  return true;
}

void MovementAction::OnAssigned(CharacterEventHandler& handler) {
  if (_delay <= 0) {
    MoveThere(handler);
    return;
  }
  if (!handler.Owner().ActiveInHierarchy()) return;  // routines cannot run there; nothing to move either
  pendingOwner_ = &handler;
  pendingMove_ = handler.StartRoutine(DelayedMove(this, &handler, _delay));
}

Routine MovementAction::DelayedMove(Ref<MovementAction> self, Ref<CharacterEventHandler> handler, float delay) {
  co_await WaitForSeconds{delay};
  // Both sides are looked up again after the wait, because either can be destroyed during it; then
  // no move is made.
  MovementAction* action = self.Get();
  CharacterEventHandler* h = handler.Get();
  if (!action || !h) co_return;
  action->pendingMove_.Clear();
  action->pendingOwner_ = nullptr;
  action->MoveThere(*h);
}

void MovementAction::OnArrived(CharacterEventHandler& handler) {
  // Resolved first, so that an intent assigned by _action is not the one this call resolves.
  handler.ResolveCurrentIntent();
  _action.Invoke();
}

void MovementAction::OnCancelled(CharacterEventHandler&) {
  // The routine runs on the handler it was started for, which may not be the one
  // cancelling now when the same action serves two characters.
  if (CharacterEventHandler* owner = pendingOwner_.Get()) owner->StopRoutine(pendingMove_);
  pendingMove_.Clear();
  pendingOwner_ = nullptr;
}

void MovementAction::Recalculate(CharacterEventHandler& handler) { MoveThere(handler); }

void MovementAction::CheckContent(ContentCheck& check) const {
  if (!_destination) check.Error("_destination", "is not set; the character it is given to does not move");
  if (_delay < 0) check.Warning("_delay", "is negative; the move starts at once");
}
