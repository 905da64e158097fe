/*
 * Takes a lead and its followers through a molehill link in two routines with an open-ended wait
 * between them. Burrow hides the lead and then the members, records them in party_ and sets
 * _waiting as its last step. ResumeTraversal acts only on that flag and starts Exit, which brings
 * out the members in party_ and not whoever follows by then.
 */
#include "characters/party_burrow.h"

#include <unordered_set>

MovementState_SpecialMolehill::MovementState_SpecialMolehill(CharacterMovement& movement, NavAgent* agent,
                                                             SpriteRenderer* sprite)
    : MovementState_Crossing(movement, agent, sprite) {}

void MovementState_SpecialMolehill::EnterState() {
  // The routine holds a shared pointer to this state, so the state outlives its replacement on the
  // driver for as long as the routine runs. The state must therefore be owned by a shared_ptr.
  _movement.StartRoutine(Burrow(std::static_pointer_cast<MovementState_SpecialMolehill>(shared_from_this())));
}

std::vector<CanBeFollowed*> MovementState_SpecialMolehill::GetParty(CanBeFollowed* lead) {
  std::vector<CanBeFollowed*> party;
  if (!lead) return party;
  // The lead counts as seen from the start, so a chain that loops back ends there: A, B, C, A
  // gives B and C.
  std::unordered_set<CanBeFollowed*> seen{lead};
  for (CanBeFollowed* m = lead->_follower.Get(); m && seen.insert(m).second; m = m->_follower.Get()) party.push_back(m);
  return party;
}

CanBeFollowed* MovementState_SpecialMolehill::Lead() const {
  SceneObject* agentObject = _agentTransform.Get();
  return agentObject ? agentObject->GetComponentInChildren<CanBeFollowed>(true) : nullptr;
}

// Refs instead of raw pointers, because the routines keep the list across frames and a member may
// vanish meanwhile.
std::vector<Ref<CanBeFollowed>> MovementState_SpecialMolehill::Party() const {
  std::vector<Ref<CanBeFollowed>> party;
  for (CanBeFollowed* m : GetParty(Lead())) party.emplace_back(m);
  return party;
}

SceneObject* MovementState_SpecialMolehill::MemberRoot(CanBeFollowed& member) {
  Transform* parent = member.GetTransform().Parent();
  return parent ? &parent->Owner() : &member.Owner();
}

NavAgent* MovementState_SpecialMolehill::MemberAgent(CanBeFollowed& member) {
  if (NavAgent* a = MemberRoot(member)->GetComponent<NavAgent>()) return a;
  CharacterMovement* m = member.GetCharacterMovement();
  return m ? m->GetAgent() : nullptr;
}

void MovementState_SpecialMolehill::CompleteLinkFor(NavAgent* agent) const {
  if (agent) agent->Warp(_offMeshLink.endPos);
}

void MovementState_SpecialMolehill::CompleteLink() {
  CompleteLinkFor(_agent.Get());
  // While waiting, the recorded party is warped; at other times the chain as it stands now.
  for (const Ref<CanBeFollowed>& m : _waiting ? party_ : Party())
    if (CanBeFollowed* member = m.Get()) CompleteLinkFor(MemberAgent(*member));
}

void MovementState_SpecialMolehill::ResumeTraversal() {
  if (!_waiting) return;
  // Cleared before Exit starts, so a second call cannot start a second exit.
  _waiting = false;
  _movement.StartRoutine(Exit(std::static_pointer_cast<MovementState_SpecialMolehill>(shared_from_this())));
}

Routine MovementState_SpecialMolehill::Burrow(std::shared_ptr<MovementState_SpecialMolehill> self) {
  const Vector3 end = self->_offMeshLink.endPos;
  const Vector3 scale = self->_spriteInitialScale;
  Routine goIn = GoIn(self);
  co_await goIn;
  // The party as it stands when the lead has gone under; these come out again.
  self->party_ = self->Party();
  const std::vector<Ref<CanBeFollowed>> party = self->party_;
  for (const Ref<CanBeFollowed>& m : party) {
    // One loop per member makes them shrink one after the other. The wait stands outside the null
    // check, so a vanished member still takes up its half second.
    for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kHalfSecondRate) {
      if (CanBeFollowed* member = m.Get()) MemberRoot(*member)->GetTransform().SetLocalScale(EaseOutBack(scale, {}, p));
      co_await NextFrame{};
    }
  }
  for (const Ref<CanBeFollowed>& m : party) {
    CanBeFollowed* member = m.Get();
    if (!member) continue;
    SceneObject* root = MemberRoot(*member);
    // The loop above ends at the last p not above 1, which may fall short of it; this sets the
    // scale to exactly zero.
    root->GetTransform().SetLocalScale({});
    if (NavAgent* agent = MemberAgent(*member)) agent->SetEnabled(false);
    root->GetTransform().SetLocalPosition(end);
  }
  co_await NextFrame{};
  self->SetSpriteScale({});
  // Set last, so ResumeTraversal has no effect until the members are hidden and moved.
  self->_waiting = true;
}

Routine MovementState_SpecialMolehill::Exit(std::shared_ptr<MovementState_SpecialMolehill> self) {
  const Vector3 end = self->_offMeshLink.endPos;
  const Vector3 scale = self->_spriteInitialScale;
  if (NavAgent* agent = self->_agent.Get()) {
    // Enabled before the warp, since a disabled agent would stay where it is. The members' agents
    // below follow the same order.
    agent->SetEnabled(true);
    agent->Warp(end);
  }
  Routine comeOut = ComeOut(self);
  co_await comeOut;
  const std::vector<Ref<CanBeFollowed>> party = self->party_;
  // Every remaining member's agent is placed before the first one grows; their roots are still at
  // scale zero.
  for (const Ref<CanBeFollowed>& m : party)
    if (CanBeFollowed* member = m.Get())
      if (NavAgent* agent = MemberAgent(*member)) {
        agent->SetEnabled(true);
        agent->Warp(end);
      }
  for (const Ref<CanBeFollowed>& m : party) {
    // Each member keeps the scale of its last frame.
    for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kHalfSecondRate) {
      if (CanBeFollowed* member = m.Get()) MemberRoot(*member)->GetTransform().SetLocalScale(EaseOutBack({}, scale, p));
      co_await NextFrame{};
    }
  }
  if (NavAgent* agent = self->_agent.Get()) self->WalkOn(agent->Destination());
}
