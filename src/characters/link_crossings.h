#pragma once
// The scripted crossings of navigation links: the state that picks a crossing by
// the link's area type, and the jump, molehill, ladder and fat-fly crossings.
//
// A walking, swimming or fleeing character that halts on a link hands over to
// MovementState_NavMeshLink, which installs the crossing for the area type of
// the link component that owns the agent's link. Each crossing is one timed
// routine on the movement driver: it moves the character to the link's end by
// its own timing and easing and then hands over to walking toward the
// destination the character had. Crossings take no orders, except that the
// jump remembers one given in the air. A crossing whose driver is deactivated
// ends where it is, keeping its partial pose.
//
// The agent forgets its link when it is disabled or warped, so each crossing
// keeps the link's ends and owner as they were when it was made.

#include <memory>

#include "characters/camera_request.h"
#include "characters/character_movement.h"
#include "platform/core/core.h"
#include "platform/navigation/navigation.h"

// The link-selection state.
class MovementState_NavMeshLink : public MovementState {
 public:
  // The crossing of each link area type.
  enum class NavMeshLinkType { Jump = 2, Molehill = 4, Ladder = 5, SpecialMolehill = 6, FatFlying = 7 };

  // Reads the agent's current link.
  MovementState_NavMeshLink(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  // Installs the crossing of the owner link's area type with SetNewState. A link
  // of another type is warned about once (naming the link) and crossed at once
  // at the next update.
  void EnterState() override;
  void UpdateState() override;
  void TryAction(Vector3) override {}  // orders are ignored
  const char* KindName() const override { return "MovementState_NavMeshLink"; }

  // The area type that picks the crossing: the owner link's, else the one the
  // agent halted with.
  static int LinkArea(const OffMeshLinkData& link);

 private:
  Vector3 _targetPosition;  // the link's end
  OffMeshLinkData link_;
  bool crossAtOnce_ = false;
};

// Base of the crossings: the link as it was when the crossing was made, the
// transforms a crossing moves and the steps they share.
class MovementState_Crossing : public MovementState {
 public:
  MovementState_Crossing(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  void UpdateState() override {}  // the crossing's routine does the work
  void TryAction(Vector3) override {}
  const OffMeshLinkData& LinkData() const { return _offMeshLink; }

  // The object a crossing moves: the parent of the movement driver's object
  // (a top-level object), or the driver's object itself when it has none.
  static SceneObject& CrossingRoot(CharacterMovement& movement);

 protected:
  // Whether the agent's object carries the tag "Player" (the frog).
  bool IsPlayer() const;
  // The agent ends the link and stands at its end until the crossing hands over:
  // completed while it still stands on the link, otherwise warped to the link's
  // end (a disabled or warped agent has forgotten its link, and a disabled one
  // must be enabled first).
  void FinishLink(NavAgent& agent) const;
  // Hands over with SetNewState to walking toward `destination`.
  void WalkOn(Vector3 destination);
  void SetSpriteScale(Vector3 scale) const;
  // The easing curves of the phases, per component.
  static Vector3 EaseOutBack(Vector3 a, Vector3 b, float t);
  static Vector3 EaseInOutQuad(Vector3 a, Vector3 b, float t);

  // Shared phases, awaited by the crossings' routines (0.5 s each). Going in:
  // the sprite shrinks to nothing (easeOutBack) while the root moves from where
  // it is to the link's start (easeInOutQuad). Coming out: the sprite grows back
  // (easeOutBack) and is then set to its initial scale exactly.
  static Routine GoIn(std::shared_ptr<MovementState_Crossing> self);
  static Routine ComeOut(std::shared_ptr<MovementState_Crossing> self);
  static constexpr float kHalfSecondRate = 2.0f;  // progress per second of a 0.5 s phase

  OffMeshLinkData _offMeshLink;         // captured when the crossing was made
  Ref<SceneObject> _movementTransform;  // the root
  Ref<SceneObject> _spriteTransform;    // the sprite's object
  Vector3 _spriteInitialScale{1, 1, 1}; // the sprite's local scale at construction
  Ref<SceneObject> _agentTransform;     // the agent's object
};

// The jump over a gap (area type 2): up an arc 0.25 above the higher end after
// 1/3 s, 2/3 s in the air, 1/3 s to land; an order given meanwhile is kept.
class MovementState_Jumping : public MovementState_Crossing {
 public:
  MovementState_Jumping(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite, Vector3 target);
  void EnterState() override;
  // Remembered as the walking destination after landing.
  void TryAction(Vector3 destination) override;
  const char* KindName() const override { return "MovementState_Jumping"; }

  static constexpr float kApex = 0.25f;          // above the higher end
  static constexpr float kPause = 0.333333f;     // seconds before and after the lift
  static constexpr float kLiftRate = 1.5f;       // progress per second

 private:
  static Routine Jump(std::shared_ptr<MovementState_Jumping> self);
  Vector3 _start;   // the root's local position at construction
  Vector3 _target;  // the link's end
  bool _hasCachedDestination = false;
  Vector3 _cachedDestination{0, 0, 0};
};

// The molehill (area type 4): shrink into the hill (0.5 s), travel underground
// (1 s, the frog only: other characters reappear at the far end at once), grow
// out (0.5 s), then fire the molehill event at the link's end.
class MovementState_MoleHill : public MovementState_Crossing {
 public:
  MovementState_MoleHill(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  void EnterState() override;
  const char* KindName() const override { return "MovementState_MoleHill"; }

 private:
  static Routine Cross(std::shared_ptr<MovementState_MoleHill> self);
};

// The ladder (area type 5): shrink onto the ladder's foot (0.5 s), climb with
// the agent not writing its position (1 s; the frog asks the camera to follow
// again), grow at the top (0.5 s).
class MovementState_Ladder : public MovementState_Crossing {
 public:
  MovementState_Ladder(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  void EnterState() override;
  const char* KindName() const override { return "MovementState_Ladder"; }

 private:
  static Routine Cross(std::shared_ptr<MovementState_Ladder> self);
};

// The fat-fly flight (area type 7): along an arc `_offsetY` above the higher end
// at 0.5 units of arc per second, eased in and out, with the agent disabled. A
// flight without a finite length above 0 lands at the next frame.
class MovementState_FatFlying : public MovementState_Crossing {
 public:
  MovementState_FatFlying(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  void EnterState() override;
  const char* KindName() const override { return "MovementState_FatFlying"; }

  static constexpr float kArcSpeed = 0.5f;       // units of arc per second
  static constexpr float kLengthTolerance = 0.5f;

 private:
  static Routine Fly(std::shared_ptr<MovementState_FatFlying> self);
  float _offsetY = 0.75f;  // lift of the inner control points above the higher end
};
