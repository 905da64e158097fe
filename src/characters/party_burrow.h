#pragma once
// The party burrow: the frog's crossing of a special molehill (link area type 6),
// which takes its whole follower chain underground, keeps the party there until
// a level script releases it, and brings it out one member after the other.

#include <memory>
#include <vector>

#include "characters/followers.h"
#include "characters/link_crossings.h"

// The lead's state while the party burrows. The members are in no state of
// their own: this state hides, moves and restores them. Orders are ignored
// until it hands over to walking.
//
// Burrow: the lead shrinks onto the link's start (0.5 s), then each member in
// chain order shrinks (0.5 s each); all members are then put at the link's end
// with their agents off, and one frame later the party waits underground.
// ResumeTraversal brings the lead out (0.5 s) and then each member that went
// under (0.5 s each), all at the link's end, restored to the lead's sprite scale, and the
// lead walks on to its agent's destination.
class MovementState_SpecialMolehill : public MovementState_Crossing {
 public:
  MovementState_SpecialMolehill(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite);
  // Starts the burrow routine on the movement driver.
  void EnterState() override;
  const char* KindName() const override { return "MovementState_SpecialMolehill"; }

  // The members behind `lead` in chain order (empty without a lead or follower).
  static std::vector<CanBeFollowed*> GetParty(CanBeFollowed* lead);
  // Warps the lead's agent to the link's end, then every party member's agent.
  void CompleteLink();
  // Warps one agent to the link's end (a disabled agent stays where it is).
  void CompleteLinkFor(NavAgent* agent) const;
  // While the party waits: starts the exit routine. Otherwise (still burrowing,
  // or already resumed) nothing.
  void ResumeTraversal();
  // True while the party is underground waiting for ResumeTraversal.
  bool IsWaiting() const { return _waiting; }

 private:
  static Routine Burrow(std::shared_ptr<MovementState_SpecialMolehill> self);
  static Routine Exit(std::shared_ptr<MovementState_SpecialMolehill> self);
  // The lead's followable component: on the agent's object or its children.
  CanBeFollowed* Lead() const;
  std::vector<Ref<CanBeFollowed>> Party() const;
  // A member's root (the parent of its followable component's object, else that
  // object) and the agent on it (else its movement driver's).
  static SceneObject* MemberRoot(CanBeFollowed& member);
  static NavAgent* MemberAgent(CanBeFollowed& member);

  bool _waiting = false;
  std::vector<Ref<CanBeFollowed>> party_;  // the members that went under
};
