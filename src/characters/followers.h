#pragma once
// Follower chains: characters walking in single file behind the frog.
//
// A chain is a singly linked list from its head through `_follower`; every
// `Follower` also points back through `_lead`. A follower reacts only to the
// member directly ahead: when that member finds a path it tracks its slot, a
// fixed distance behind the member, every frame while the member moves; when
// the member arrives it walks to its slot once more. Members share the molehill
// permissions of the chain. A join that would close a loop is refused.

#include <string>

#include "characters/character_movement.h"
#include "platform/content/content.h"
#include "platform/core/core.h"

class Rigidbody;

class CanBeFollowed : public Component {
 public:
  bool _isFollowingPossible = true;           // accepts a follower behind it (meaningful at the tail)
  Ref<CharacterMovement> _characterMovement;  // this member's movement driver
  Ref<CanBeFollowed> _follower;               // the member directly behind, or none

  template <class B>
  static void Describe(B& t) {
    t.Field("_isFollowingPossible", &CanBeFollowed::_isFollowingPossible);
    t.Field("_characterMovement", &CanBeFollowed::_characterMovement);
    t.Operation("IsBeingFollowed", &CanBeFollowed::IsBeingFollowed);
  }

  // The slot `distance` behind this member, against its cached velocity; the
  // member's own position when it has no velocity. The follower's position does
  // not matter.
  Vector3 GetSlotPosition(Vector3 followerPosition, float distance) const;
  void SetFollower(CanBeFollowed* follower);
  // Closes this member to followers (_isFollowingPossible = false) and changes nothing else.
  void IsBeingFollowed() { _isFollowingPossible = false; }
  // Only for the member directly behind: lets it go and resets this member's mask.
  void RemoveFollower(CanBeFollowed* follower);
  // The member behind, or this member when none.
  CanBeFollowed* GetFollower();
  CanBeFollowed* GetLastFollower();
  // Whether the chain's tail accepts a follower.
  bool IsFollowingPossible();
  CharacterMovement* GetCharacterMovement() const { return _characterMovement.Get(); }
  Vector3 Position() const;
};

class Follower : public CanBeFollowed {
 public:
  Ref<NavAgent> _agent;                          // taken from the movement driver at start-up
  Ref<CharacterMovement> _leadCharacterMovement; // the driver of the member ahead
  Ref<CanBeFollowed> _lead;                      // the member ahead, or none
  float _distanceToFollowing = 0.5f;             // slot distance behind the member ahead
  float _originalSpeed = 0;                      // agent speed before joining
  RoutineHandle _followingRoutine;

  template <class B>
  static void Describe(B& t) {
    CanBeFollowed::Describe(t);
    t.Field("_distanceToFollowing", &Follower::_distanceToFollowing);
    t.Operation("StartFollowing", &Follower::StartFollowingObject);
    t.Operation("StopFollowing", &Follower::StopFollowing);
    t.Operation("MoveToSlot", &Follower::MoveToSlot);
    t.Operation("Initialize", &Follower::Initialize);
  }

  void Start() override { StartUp(); }

  // The start-up step (Start runs it; Initialize runs it again).
  virtual void StartUp();
  void Initialize() { StartUp(); }
  // Joins the chain that contains `canBeFollowed`, at its tail.
  void StartFollowing(CanBeFollowed* canBeFollowed);
  // For configured events passing a 3D body: joins the chain found on the body's
  // object or its children, when this follower has no lead.
  void StartFollowing(Rigidbody* body);
  // The configured-event entry point: a followable member or a body.
  void StartFollowingObject(Component* target);
  void StopFollowing();
  // Restarts slot tracking.
  virtual void SetDestination();
  void StopMovement();
  void MoveToSlot();
  void SpriteFlipUpdate();
  bool CanTraverse(int areaIndex) const;
  CanBeFollowed* GetLead() const { return _lead.Get(); }
  float DistanceToFollowing() const { return _distanceToFollowing; }
  void CombineAreaMasks();

 private:
  Routine TrackSlot();
  Routine CombineLater();
  Vector3 LeadSlot() const;
  Subscription leadSetDestination_, leadReached_, ownReached_;
};

// A follower that joins a fixed member when the level starts.
class StaticFollower : public Follower {
 public:
  Ref<CanBeFollowed> _followingThis;
  template <class B>
  static void Describe(B& t) {
    Follower::Describe(t);
    t.Field("_followingThis", &StaticFollower::_followingThis);
  }
  void StartUp() override;
  void SetDestination() override;
};
