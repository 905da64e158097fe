#pragma once
// The movement driver of every character that walks the navigation mesh, its
// movement states and the area queries under a character.
//
// `CharacterMovement` owns the character's agent and exactly one current state.
// Move orders go to the state's TryAction; every frame the state updates itself
// and switches to the next one. States are small objects made per switch and
// shared, so a state that hands over keeps running to the end of its update and
// a path request keeps its state alive until it finishes.
//
// Every switch undoes the old state's settings exactly once, whether the old
// state handed over itself or the switch came from outside (fleeing, deep sleep,
// the olm's turns): a frog told to flee while swimming loses the swimming
// rotation and "swimming" at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Audio/audio_toolkit.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/navigation/navigation.h"
#include "platform/render/render.h"

class CharacterMovement;

// Base of the movement states (a plain object, not a component).
class MovementState : public std::enable_shared_from_this<MovementState> {
 public:
  MovementState(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  virtual ~MovementState() = default;
  MovementState(const MovementState&) = delete;
  MovementState& operator=(const MovementState&) = delete;

  // Runs when the state becomes current.
  virtual void EnterState() = 0;
  // Runs every frame while current.
  virtual void UpdateState() = 0;
  // A move order.
  virtual void TryAction(Vector3 destination) = 0;
  // Hands over to `newState` (the switch undoes this state's settings first).
  virtual void ExitState(std::shared_ptr<MovementState> newState);
  virtual void StopMoving() {}
  // The class name, for logs and tests ("MovementState_Walking").
  virtual const char* KindName() const = 0;

  // The arrival test shared by walking and swimming; raises OnDestinationReached
  // and calls StopMoving when it passes.
  bool CheckDestinationReached();

  CharacterMovement& Movement() const { return _movement; }

 protected:
  friend class CharacterMovement;
  // Undoes what EnterState set (animation flags, overrides, speeds). Called once,
  // by the switch that replaces this state.
  virtual void UndoSettings() {}
  void SetAnimatorBool(const char* name, bool value) const;

  CharacterMovement& _movement;
  Ref<NavAgent> _agent;
  Ref<SpriteRenderer> _sprite;

 private:
  bool undone_ = false;
};

class MovementState_Idle : public MovementState {
 public:
  using MovementState::MovementState;
  void EnterState() override;
  void UpdateState() override {}
  void TryAction(Vector3 destination) override;
  const char* KindName() const override { return "MovementState_Idle"; }
};

class MovementState_Walking : public MovementState {
 public:
  MovementState_Walking(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite, Vector3 destination);
  void EnterState() override;
  void UpdateState() override;
  void TryAction(Vector3 destination) override;
  void StopMoving() override;
  const char* KindName() const override { return "MovementState_Walking"; }
  Vector3 Destination() const { return _destination; }
  bool RequestPending() const { return _pendingPathRoutine.IsRunning(); }

 protected:
  void UndoSettings() override;

 private:
  static Routine PathRequest(std::shared_ptr<MovementState_Walking> self, Vector3 destination);
  void StartRequest();
  Vector3 _destination;
  RoutineHandle _pendingPathRoutine;
  int32_t _areaChecker = 0;
};

class MovementState_Swimming : public MovementState {
 public:
  using MovementState::MovementState;
  void EnterState() override;
  void UpdateState() override;
  void TryAction(Vector3 destination) override;
  const char* KindName() const override { return "MovementState_Swimming"; }
  static constexpr float kTurnRate = 270.0f;  // degrees per second, both ways

 protected:
  void UndoSettings() override;

 private:
  static Routine PathRequest(std::shared_ptr<MovementState_Swimming> self, Vector3 destination);
  void StartRequest();
  void StuckCheck();
  Ref<Animator> _animator;
  Ref<NavAgentRotation2D> _override2D;
  Vector3 _destination;
  RoutineHandle _pendingPathRoutine;
  int32_t _areaChecker = 0;
  int32_t _stuckFrames = 0;
  bool _arrivalReported = false;
  Subscription walkingFalse_;
};

class MovementState_Fleeing : public MovementState {
 public:
  // Starts the path request to `destination` at once, before the state is entered.
  MovementState_Fleeing(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite, Vector3 destination);
  void EnterState() override;
  void UpdateState() override;
  void TryAction(Vector3) override {}  // a fleeing character takes no orders
  void StopMoving() override;
  const char* KindName() const override { return "MovementState_Fleeing"; }
  static constexpr float kSpeedFactor = 1.5f;

 protected:
  void UndoSettings() override;

 private:
  Ref<Animator> _animator;
  float _startingSpeed = 0;
  bool entered_ = false;
};

class MovementState_DeepSleep : public MovementState {
 public:
  using MovementState::MovementState;
  void EnterState() override;
  void UpdateState() override {}
  void TryAction(Vector3) override {}
  const char* KindName() const override { return "MovementState_DeepSleep"; }
  // Wakes up: plays "Vevazu_Idle" and hands over to idle.
  void StartJourney();

 private:
  Ref<Animator> _animator;
};

// The movement driver.
class CharacterMovement : public Component {
 public:
  Ref<SceneObject> _transform;  // the character's object (none: this one)
  Ref<NavAgent> _agent;         // the character's agent (none: the one on this object)
  int32_t _areaMask = -1;       // working mask, pushed to the agent
  int32_t _initialAreaMask = -1;
  Vector3 _velocity{1, 0, 0};   // cached by walking and swimming
  float _speed = 0;             // the agent's speed at creation
  Ref<Animator> _animator;
  Ref<SpriteRenderer> _sprite;
  Ref<PlayRandomSound> _playRandomSound;  // optional footsteps

  template <class B>
  static void Describe(B& t) {
    t.Field("_transform", &CharacterMovement::_transform);
    t.Field("_agent", &CharacterMovement::_agent);
    t.Field("_animator", &CharacterMovement::_animator);
    t.Field("_sprite", &CharacterMovement::_sprite);
    t.Field("_playRandomSound", &CharacterMovement::_playRandomSound);
    t.Operation("StopMoving", &CharacterMovement::StopMoving);
    t.Operation("ResetAreaMask", &CharacterMovement::ResetAreaMask);
    t.Operation("AddAreaMask", &CharacterMovement::AddAreaMaskIndex);
    t.Operation("PlayWalkingSound", &CharacterMovement::PlayWalkingSound);
  }

  void Awake() override;
  void Update() override;

  // Raised after every state switch with the new state.
  Event<MovementState&> OnStateEntered;
  // Raised when a path request found a path ending within 1.0 of the wanted point.
  Event<> OnSetDestination;
  // Raised when a state reports arrival, and by StopMoving.
  Event<> OnDestinationReached;

  NavAgent* GetAgent() const { return _agent.Get(); }
  SpriteRenderer* GetSpriteRenderer() const { return _sprite.Get(); }
  Animator* GetAnimator() const { return _animator.Get(); }
  MovementState* GetState() const { return current_.get(); }
  std::shared_ptr<MovementState> GetStateShared() const { return current_; }
  float DefaultSpeed() const { return _speed; }
  Transform& CharacterTransform() const;

  // Makes `state` current: the old state's settings are undone (once), the new
  // state is entered, then OnStateEntered is raised. A switch made while a state
  // is entered (the link selection installing its crossing) or announced is
  // announced after it, so the events come in the order of the switches and the
  // last one names the current state.
  void SetNewState(std::shared_ptr<MovementState> state);
  template <class S, class... A>
  std::shared_ptr<S> MakeState(A&&... args) {
    return std::make_shared<S>(*this, _agent.Get(), _sprite.Get(), std::forward<A>(args)...);
  }

  // Hands the point to the current state when the agent is active and enabled.
  void MoveCharacterTo(Vector3 point);
  void MoveCharacterTo(const Transform& target) { MoveCharacterTo(target.Position()); }
  void StopMoving();
  void PlayWalkingSound();
  Vector3 GetDestination() const;
  bool IsMoving() const;
  Vector2 GetAgentVelocity() const;
  Vector3 GetCachedVelocity() const { return _velocity; }
  void SetCachedVelocity(Vector3 v) { _velocity = v; }

  int32_t GetAreaMask() const { return _areaMask; }
  void UpdateAreaMask(int32_t mask);
  void AddAreaMask(int areaIndex);
  void AddAreaMaskIndex(int areaIndex) { AddAreaMask(areaIndex); }
  void ResetAreaMask();
  void UpdateAgentAreaMask();
  bool CanTraverseAreaMask(const std::string& areaName) const;

  static bool HasArea(const NavAgent& agent, int areaIndex);
  static bool HasAreaMask(const std::vector<CharacterMovement*>& movements, const std::string& areaName);
  static void AddAreaMask(const std::vector<CharacterMovement*>& movements, const std::string& areaName);

  // The state made when a walking, swimming or fleeing character stands on a link:
  // the link selection of link_crossings.h, unless a factory is installed.
  using LinkStateFactory = std::function<std::shared_ptr<MovementState>(CharacterMovement&)>;
  static void SetLinkStateFactory(LinkStateFactory factory);
  std::shared_ptr<MovementState> MakeLinkState();

 private:
  std::shared_ptr<MovementState> current_;
  std::vector<std::shared_ptr<MovementState>> toAnnounce_;  // entered states to announce, in switch order
  int entering_ = 0;                                       // SetNewState calls under way
  static LinkStateFactory s_linkStateFactory;
};

// Area queries under characters and points.
class NavMeshAreaChecker {
 public:
  // The area mask at the agent's path position (all areas, distance 0); 0 off the mesh.
  static int GetCurrentArea(const NavAgent& agent);
  // The area mask of the mesh within 0.01 of the point (a mask, despite the name).
  static int GetAreaIndex(Vector3 point);
  // True when the mask found there equals `areaMask` exactly.
  static bool IsOnArea(Vector3 point, int areaMask);
};
