#pragma once
// The per-character command facades. Each walking character has one
// CharacterEventHandler: it holds at most one current intent and an intent lock,
// turns plain destinations into intents, decides when an arrival reported by the
// movement driver counts for the intent, re-checks the intent after every
// navigation-mesh swap, and offers the small commands levels use (look at, hide,
// stop, warp in place). PlayerEventHandler is the frog's (input gating, fleeing,
// riding a carrier, the in-place jump, the visibility report);
// DevazuriruzoduEventHandler is the beetle lord's (a command animation before
// every walking order).
//
// The lock is orthogonal to the intent: while it is set, SetIntent,
// SetDestination(transform) and the frog's SetDestination(inputData) do nothing
// (no OnCancelled either), while plain moves (SetDestination(point),
// QueueDestination), fleeing, StopMoving and CancelCurrentIntent still work.

#include <functional>
#include <string>
#include <vector>

#include "characters/character_movement.h"
#include "characters/intents.h"
#include "characters/navmesh_upkeep.h"
#include "foundation/game_events.h"
#include "foundation/input_data.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

class EasingOnEnable;

class CharacterEventHandler : public Component {
 public:
  Ref<CharacterMovement> _characterMovement;  // the character's movement driver
  Ref<Animator> _animator;
  Ref<SpriteRenderer> _spriteRenderer;        // facing and visibility
  Ref<SortingGroup> _sortingGroup;            // draw order: -10 while hidden, 1 after a hiding ends

  static constexpr float kArrivalDistance = 0.15f;  // the least arrival threshold, world units
  static constexpr int kHiddenOrder = -10;
  static constexpr int kShownOrder = 1;

  template <class B>
  static void Describe(B& t) {
    t.Field("_characterMovement", &CharacterEventHandler::_characterMovement);
    t.Field("_animator", &CharacterEventHandler::_animator);
    t.Field("_spriteRenderer", &CharacterEventHandler::_spriteRenderer);
    t.Field("_sortingGroup", &CharacterEventHandler::_sortingGroup);
    t.Operation("SetDestination", ValueKind::Object, [](CharacterEventHandler& h, const Value& v) {
      SceneObject* o = ValueAs<SceneObject*>(v);
      h.SetDestination(o ? &o->GetTransform() : nullptr);
    });
    t.Operation("SetDestinationToAction", ValueKind::Object, [](CharacterEventHandler& h, const Value& v) {
      h.SetDestination(ValueAs<MovementAction*>(v));
    });
    t.Operation("SetDestinationAfterEasing", ValueKind::Object, [](CharacterEventHandler& h, const Value& v) {
      h.SetDestinationAfterEasing(ValueAs<MovementAction*>(v));
    });
    t.Operation("LookAt", ValueKind::Object, [](CharacterEventHandler& h, const Value& v) {
      if (SceneObject* o = ValueAs<SceneObject*>(v)) h.LookAt(o->GetTransform().Position());
    });
    t.Operation("LockIntent", &CharacterEventHandler::LockIntent);
    t.Operation("CancelCurrentIntent", &CharacterEventHandler::CancelCurrentIntent);
    t.Operation("ResolveCurrentIntent", &CharacterEventHandler::ResolveCurrentIntent);
    t.Operation("StopMoving", &CharacterEventHandler::StopMoving);
    t.Operation("SetCharacterMovementActive", &CharacterEventHandler::SetCharacterMovementActive);
    t.Operation("Hide", &CharacterEventHandler::Hide);
    t.Operation("CancelHiding", &CharacterEventHandler::CancelHiding);
    t.Operation("SetSpriteRenderOrder", &CharacterEventHandler::SetSpriteRenderOrder);
    t.Operation("WarpInPlace", &CharacterEventHandler::WarpInPlace);
    t.Check(&CharacterEventHandler::CheckContent);
  }

  // The facade's own arrival event (see DestinationReached).
  Event<> OnDestinationReached;

  // The arrival rule, run on every arrival report of the movement driver: with an
  // intent current, its OnArrived when its destination lies within the larger of
  // the agent's stopping distance and 0.15 of this object (measured in the plane,
  // as the driver measures); then OnDestinationReached. Without an intent nothing
  // happens (the frog's facade raises its event all the same).
  virtual void DestinationReached();
  // Refused while locked (the current intent stays, nothing is called). Otherwise
  // the old intent's OnCancelled, then the new one becomes current and gets
  // OnAssigned. A null intent just cancels the current one.
  virtual void SetIntent(IntentRef intent);
  // Draw order -10; CancelHiding runs once, at the next path found.
  virtual void Hide();
  // Draw order 1.
  virtual void CancelHiding();

  ICharacterIntent* GetIntent() const { return _currentIntent.Get(); }
  bool IsIntentLocked() const { return _lockIntent; }
  void LockIntent(bool lock) { _lockIntent = lock; }
  // The current intent's OnCancelled, then it is cleared.
  void CancelCurrentIntent();
  // Clears the current intent without any callback (an intent that finished).
  void ResolveCurrentIntent();

  // Subject to the lock: a new MoveToPositionIntent to where the transform is now.
  void SetDestination(const Transform* target);
  // SetIntent(action); nothing without an action.
  void SetDestination(MovementAction* action);
  // A plain move without an intent, when the movement's object is itself active;
  // the current intent is left alone and the lock does not apply.
  void SetDestination(Vector3 point);
  // With an EasingOnEnable on this object: SetIntent(action) after its next
  // finished scale-in (a scale-out is ignored), whether or not it eases now.
  // Without one: SetDestination(action).
  void SetDestinationAfterEasing(MovementAction* action);
  // The plain move SetDestination(point), one frame from now.
  void QueueDestination(Vector3 point);
  // Clears the intent without a callback, then stops the movement (which reports
  // an arrival).
  void StopMoving();
  // Switching off stops the movement first; then its object is (de)activated.
  void SetCharacterMovementActive(bool active);
  // Mirrors the sprite exactly when the point lies left of this object.
  void LookAt(const Transform& target) { LookAt(target.Position()); }
  void LookAt(Vector3 point);
  void SetSpriteRenderOrder(int order);
  Transform* GetSpriteTransform() const;
  // The swap rule, on every OnSwappedNavMesh: no intent, nothing; an invalid one
  // is cancelled; a valid one is re-issued from this object's position (the agent
  // warped there first) when the agent is active and enabled, else left alone.
  void HandleNavMeshSwap();
  // Warps the agent to this object's position.
  void WarpInPlace();

  Animator* GetAnimator() const { return _animator.Get(); }
  CharacterMovement* GetCharacterMovement() const { return _characterMovement.Get(); }
  NavAgent* GetAgent() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 protected:
  // Steps 2 and 3 of the arrival rule: OnArrived when the current intent's
  // destination is near enough.
  void ArriveIfNear();
  // Runs `then` after the next finished scale-in of this object's EasingOnEnable
  // (a finished scale-out leaves it waiting). One subscription serves every
  // waiting call, in the order they were made.
  void AfterNextScaleIn(EasingOnEnable& easing, std::function<void()> then);
  // Calls `then` once, at the next path the movement finds.
  void OnceAtNextPath(Subscription& slot, std::function<void()> then);
  void SetAnimatorBool(const char* name, bool value) const;
  void CheckContent(ContentCheck& check) const;

  Ref<NavMeshUpdater> _updater;  // found when activated
  IntentRef _currentIntent;
  bool _lockIntent = false;
  bool _isQuitting = false;

 private:
  Routine QueuedMove(Vector3 point);

  SubscriptionSet subs_;        // while active: arrivals and swaps
  Subscription hiding_;         // CancelHiding at the next path
  Subscription afterScaleIn_;   // the easing's finish while calls wait for it
  std::vector<std::function<void()>> waitingForScaleIn_;
};

// The frog's facade.
class PlayerEventHandler : public CharacterEventHandler {
 public:
  Ref<Collider> _collider;              // the body that trigger zones detect
  Ref<ParticleSystem> _particleSystem;  // configured; not used by the behaviour
  Ref<SceneObject> _inputListener;      // carries the frog's input listeners
  Ref<IntGameEvent> OnVevazuVisible;    // raised by CheckIfVisible with 1 or 0

  static constexpr float kCarrierOffsetX = 0.25f;  // local x on a carrier (negated unless flipped)
  static constexpr float kCarrierOffsetY = 0.05f;
  static constexpr float kJumpWindUp = 0.3f;       // seconds before the lift
  static constexpr float kJumpRate = 1.65f;        // lift progress per second
  static constexpr float kJumpHeight = 0.5f;

  template <class B>
  static void Describe(B& t) {
    CharacterEventHandler::Describe(t);
    t.Field("_collider", &PlayerEventHandler::_collider);
    t.Field("_particleSystem", &PlayerEventHandler::_particleSystem);
    t.Field("_inputListener", &PlayerEventHandler::_inputListener);
    t.Field("OnVevazuVisible", &PlayerEventHandler::OnVevazuVisible);
    t.Operation("SetDestinationFromInput", ValueKind::Object, [](PlayerEventHandler& h, const Value& v) {
      h.SetDestination(ValueAs<InputData*>(v));
    });
    t.Operation("RunToDestination", ValueKind::Object, [](PlayerEventHandler& h, const Value& v) {
      if (SceneObject* o = ValueAs<SceneObject*>(v)) h.RunToDestination(o->GetTransform().Position());
    });
    t.Operation("AllowInput", ValueKind::Bool, [](PlayerEventHandler& h, const Value& v) {
      h.AllowInput(ValueAs<bool>(v));
    });
    t.Operation("EnableCollider", &PlayerEventHandler::EnableCollider);
    t.Operation("DetachPlayer", &PlayerEventHandler::DetachPlayer);
    t.Operation("CheckIfVisible", &PlayerEventHandler::CheckIfVisible);
    t.Operation("StartJourney", &PlayerEventHandler::StartJourney);
    t.Operation("JumpInPlace", &PlayerEventHandler::JumpInPlace);
    t.Operation("GrabHat", &PlayerEventHandler::GrabHat);
    t.Check(&PlayerEventHandler::CheckVisibilityEvent);
  }

  // The base rule for the intent; OnDestinationReached exactly once per arrival
  // report, with or without an intent.
  void DestinationReached() override;
  // The base hiding; the body collider goes off until the next path.
  void Hide() override;

  // The order from a tap on walkable ground: refused while locked; otherwise a new
  // MoveToPositionIntent to the pointer's world point.
  void SetDestination(const InputData* inputData);
  using CharacterEventHandler::SetDestination;
  // Flees toward the point at once (a new fleeing state), when the movement's
  // object is itself active. The current intent is not touched.
  void RunToDestination(const Transform& target) { RunToDestination(target.Position()); }
  void RunToDestination(Vector3 point);
  // Enables the body collider and stops waiting for the next path.
  void EnableCollider();
  // Rides a carrier: agent off, input off, a child of `attach` at (±0.25, 0.05, 0)
  // (+ when flipped), the sprite mirrored as `isFlipped`, "grabbingFly" on.
  void AttachPlayer(Transform* attach, bool isFlipped);
  // Leaves the carrier: unparented, "grabbingFly" off, input on, the intent
  // cleared without a callback, the agent on and warped to the frog.
  void DetachPlayer();
  // The input-listener object follows `allow`; the lock becomes !allow.
  void AllowInput(bool allow) { AllowInput(allow, true); }
  // The same, changing the lock only when `lockIntent` is set.
  void AllowInput(bool allow, bool lockIntent);
  // Raises OnVevazuVisible with 1 when the sprite is visible to any camera, else 0.
  void CheckIfVisible();
  // Wakes a deep-sleeping frog into idle; otherwise nothing.
  void StartJourney();
  // The in-place jump: wind-up 0.3 s (input off), a lift of 0.5 sin(pi t) for t
  // growing 1.65 per second with the agent off, `raiseAtPeak` raised once when t
  // first reaches 0.5 (about 0.30 s into the lift), then agent and input back on.
  // A request while a jump runs is ignored.
  void JumpInPlace(GameEvent* raiseAtPeak);
  bool IsJumping() const { return jump_.IsRunning(); }
  // An entry point for animation events; no effect.
  void GrabHat() {}

 private:
  Routine Jump(Ref<GameEvent> raiseAtPeak);
  void CheckVisibilityEvent(ContentCheck& check) const;
  RoutineHandle jump_;
  Subscription colliderBack_;  // EnableCollider at the next path
  bool warnedVisible_ = false;
};

// The beetle lord's facade: every walking order (a MovementAction) waits for the
// command animation to enter and leave "Kaeferlord-command".
class DevazuriruzoduEventHandler : public CharacterEventHandler {
 public:
  Ref<AudioSource> _audioSource;
  Ref<AudioClip> _commandClip;

  static constexpr const char* kCommandState = "Kaeferlord-command";

  template <class B>
  static void Describe(B& t) {
    CharacterEventHandler::Describe(t);
    t.Field("_audioSource", &DevazuriruzoduEventHandler::_audioSource);
    t.Field("_commandClip", &DevazuriruzoduEventHandler::_commandClip);
    t.Operation("Command", ValueKind::None, [](DevazuriruzoduEventHandler& h, const Value&) { h.Command(); });
    t.Operation("CommandMovementAction", ValueKind::Object, [](DevazuriruzoduEventHandler& h, const Value& v) {
      h.Command(ValueAs<MovementAction*>(v));
    });
    t.Check(&DevazuriruzoduEventHandler::CheckCommandState);
  }

  // A MovementAction first runs its own command routine; the base SetIntent
  // follows when it ends (the lock is tested then). Other intents go to the base.
  void SetIntent(IntentRef intent) override;
  // The command animation alone; while this object's EasingOnEnable eases, after
  // its next finished scale-in.
  void Command();
  // SetIntent(action).
  void Command(MovementAction* action);
  // Command routines running now.
  int RunningCommands() const { return running_; }

 private:
  // "command" trigger and clip, wait until the first layer's state is
  // "Kaeferlord-command", then until it no longer is, then `then`.
  Routine CommandRoutine(std::function<void()> then);
  void StartCommand(std::function<void()> then);
  void CheckCommandState(ContentCheck& check) const;
  int running_ = 0;
  bool warnedState_ = false;
};
