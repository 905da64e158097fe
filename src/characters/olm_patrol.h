#pragma once
// The olm: a character that patrols on its own, walking to a point and back
// with a turning animation at every change of direction.

#include <string>

#include "characters/character_movement.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/core/core.h"

// The olm turning on the spot: the agent stands still while the controller
// plays "Vuvivavaru_turn"; move orders are ignored. Only the olm's
// OnTurnAnimationComplete ends it. Leaving the state always lets the agent move
// again, whenever the end of the turn comes.
class MovementState_Turning : public MovementState {
 public:
  static constexpr const char* kTurnState = "Vuvivavaru_turn";

  MovementState_Turning(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  void EnterState() override;
  // Releases the agent's stop once the controller has left the turn state.
  void UpdateState() override;
  void TryAction(Vector3) override {}
  const char* KindName() const override { return "MovementState_Turning"; }

 protected:
  void UndoSettings() override;

 private:
  void ReleaseStop();
  Ref<Animator> _animator;  // the driver's controller, taken at construction
};

// The olm's movement driver. StartVuvivavaruPatrol walks it to a point and back:
// it turns first when it does not face the point, walks there, turns three times
// with a rest of `_idleDuration` between the turns (so it faces home), walks back
// to where it started and turns to face the point again. A new patrol replaces a
// running one and starts from its first step. It faces right while its sprite is
// not mirrored.
class VuvivavaruMovement : public CharacterMovement {
 public:
  float _idleDuration = 3.5f;  // seconds of rest between the turns at the far end
  Vector3 _startPosition;      // where the olm stood at start; the patrol returns here

  template <class B>
  static void Describe(B& t) {
    CharacterMovement::Describe(t);
    t.Field("_idleDuration", &VuvivavaruMovement::_idleDuration);
    t.Operation("StartVuvivavaruPatrol", &VuvivavaruMovement::StartVuvivavaruPatrol);
    t.Operation("OnTurnAnimationComplete", &VuvivavaruMovement::OnTurnAnimationComplete);
    t.Check(&VuvivavaruMovement::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Stops a running patrol and starts a new one toward `destination`.
  void StartVuvivavaruPatrol(SceneObject* destination);
  // The end of the turn animation: the sprite's mirroring toggles and the olm
  // stands idle (a new idle state, installed directly).
  void OnTurnAnimationComplete();
  bool IsPatrolling() const { return _patrolRoutine.IsRunning(); }

  void Start() override;

 private:
  Routine Patrol(Ref<SceneObject> destination);
  // Installs a new turning state and waits until the olm no longer turns.
  Routine TurnAndWait();
  bool FacesRight() const;
  bool IsTurning() const;
  Routine WaitUntilArrived();
  RoutineHandle _patrolRoutine;
};
