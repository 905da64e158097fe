/*
 * Links characters into a chain and moves each follower by the events of the driver ahead.
 * StartFollowing attaches to the tail and subscribes to the lead's movement: a new destination
 * there restarts the TrackSlot routine, an arrival there ends it with one last walk to the slot.
 * StopFollowing undoes the link, the subscriptions, the speed and the area mask. StartUp has to
 * run before a join, because it supplies the agent that the join enables and whose speed it
 * changes.
 */
#include "characters/followers.h"

#include <algorithm>
#include <vector>

#include "platform/physics/physics.h"

namespace {
// Chains are short; a walk longer than this means a broken chain, not a long one.
constexpr int kMaxChain = 256;
// Depth is ignored: (0,0,5) and (3,4,0) are 5 apart.
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance(a.XY(), b.XY()); }
}  // namespace

Vector3 CanBeFollowed::Position() const {
  CharacterMovement* m = _characterMovement.Get();
  return m ? m->CharacterTransform().Position() : GetTransform().Position();
}

// Only the direction of the velocity counts, not its size. At (2,0,0) with velocity (4,0,0) and
// distance 0.5 the slot is (1.5,0,0).
Vector3 CanBeFollowed::GetSlotPosition(Vector3 /*followerPosition*/, float distance) const {
  Vector3 own = Position();
  CharacterMovement* m = _characterMovement.Get();
  if (!m) return own;
  Vector3 v = m->GetCachedVelocity();
  float len = v.Length();
  if (len <= 0.00001f) return own;
  return own - v / len * distance;
}

// Writes this side of the link only; the follower's _lead is left as it was.
void CanBeFollowed::SetFollower(CanBeFollowed* follower) {
  _follower = follower;
  _isFollowingPossible = false;
}

void CanBeFollowed::RemoveFollower(CanBeFollowed* follower) {
  // A caller that is not the current follower changes nothing, so a late call cannot release a
  // link that now belongs to another member.
  if (!follower || _follower.Get() != follower) return;
  _follower = nullptr;
  _isFollowingPossible = true;
  if (CharacterMovement* m = _characterMovement.Get()) m->ResetAreaMask();
}

// Returns this member at the tail, never null, so a loop stepping with it must notice the repeated
// member to end.
CanBeFollowed* CanBeFollowed::GetFollower() { return _follower ? _follower.Get() : this; }

CanBeFollowed* CanBeFollowed::GetLastFollower() {
  CanBeFollowed* at = this;
  for (int i = 0; i < kMaxChain && at->_follower; ++i) at = at->_follower.Get();
  return at;
}

// Joining clears the flag of the member ahead, so only the tail's flag tells whether the chain is
// open.
bool CanBeFollowed::IsFollowingPossible() { return GetLastFollower()->_isFollowingPossible; }

// ---------------------------------------------------------------------------
void Follower::StartUp() {
  if (CharacterMovement* m = _characterMovement.Get()) _agent = m->GetAgent();
}

// Without a lead the slot is the follower's own position, so a move there leads nowhere else.
Vector3 Follower::LeadSlot() const {
  CanBeFollowed* lead = _lead.Get();
  return lead ? lead->GetSlotPosition(Position(), _distanceToFollowing) : Position();
}

void Follower::StartFollowing(CanBeFollowed* canBeFollowed) {
  if (!canBeFollowed) return;
  if (!canBeFollowed->IsFollowingPossible()) {
    Log::Error("Tried following " + canBeFollowed->Owner().Name() + " but is says it can't be followed");
    return;
  }
  CanBeFollowed* tail = canBeFollowed->GetLastFollower();
  // This follower is already the last member of that chain, so there is nothing to join.
  if (tail == this) return;
  // Joining behind a member of our own chain would close a loop that every
  // walk along the chain would follow for ever.
  for (CanBeFollowed* at = _follower.Get(); at; at = at->_follower.Get()) {
    // Example: B walks behind A, and A is told to follow B. The tail is B, which this walk meets
    // as A's first follower, so the join is refused before a link changes.
    if (at == tail) {
      Log::Error("Refused to let " + Owner().Name() + " follow " + canBeFollowed->Owner().Name() +
                 ": the chain would close into a loop");
      return;
    }
    if (at == this) break;
  }

  _lead = tail;
  if (NavAgent* a = _agent.Get()) a->SetEnabled(true);
  tail->_follower = this;
  tail->_isFollowingPossible = false;
  CombineAreaMasks();

  _leadCharacterMovement = tail->GetCharacterMovement();
  // The old subscriptions go first, so a previous lead no longer drives this follower even if the
  // new one has no movement driver.
  leadSetDestination_.Reset();
  leadReached_.Reset();
  if (CharacterMovement* lm = _leadCharacterMovement.Get()) {
    // SetDestination is virtual, so a subclass's override runs on this event too.
    leadSetDestination_ = lm->OnSetDestination.Subscribe([this] { SetDestination(); });
    leadReached_ = lm->OnDestinationReached.Subscribe([this] { StopMovement(); });
  }
  // Opens this member to the next one in line.
  _isFollowingPossible = true;
  NavAgent* agent = _agent.Get();
  CharacterMovement* lm = _leadCharacterMovement.Get();
  if (agent) {
    // The speed must be saved before the lead's speed replaces it, since StopFollowing restores
    // this value.
    _originalSpeed = agent->Speed();
    if (lm && lm->GetAgent()) agent->SetSpeed(lm->GetAgent()->Speed());
  }
  ownReached_.Reset();
  if (CharacterMovement* m = _characterMovement.Get())
    ownReached_ = m->OnDestinationReached.Subscribe([this] { SpriteFlipUpdate(); });
  // The lead may already be under way, with its event past, so tracking starts at once. If the
  // lead stands still, TrackSlot ends on its first pass without ordering a move.
  if (agent && agent->IsOnNavMesh()) SetDestination();
}

void Follower::StartFollowing(Rigidbody* body) {
  if (!body || _lead) return;
  if (NavAgent* a = _agent.Get()) a->SetEnabled(true);
  CanBeFollowed* target = body->Owner().GetComponentInChildren<CanBeFollowed>();
  if (!target) {
    Log::Warning("Follower '" + Owner().Name() + "': '" + body->Owner().Name() + "' has nothing to follow");
    return;
  }
  // Asking first keeps a closed chain quiet here; the other overload would log an error.
  if (target->IsFollowingPossible()) StartFollowing(target);
}

void Follower::StartFollowingObject(Component* target) {
  if (auto* c = dynamic_cast<CanBeFollowed*>(target)) StartFollowing(c);
  else if (auto* b = dynamic_cast<Rigidbody*>(target)) StartFollowing(b);
  else if (target) Log::Warning("Follower '" + Owner().Name() + "': StartFollowing needs a CanBeFollowed or a Rigidbody");
}

// Members behind stay attached, since _follower is not touched.
void Follower::StopFollowing() {
  // Must come before _lead is cleared: it still sends this member to its slot once.
  StopMovement();
  if (CanBeFollowed* lead = _lead.Get()) {
    lead->RemoveFollower(this);
    _lead = nullptr;
  }
  if (_leadCharacterMovement) {
    leadSetDestination_.Reset();
    leadReached_.Reset();
    _leadCharacterMovement = nullptr;
    if (NavAgent* a = _agent.Get()) a->SetSpeed(_originalSpeed);
  }
  // This also ends a CombineLater that is still waiting, so no mask is combined after leaving.
  StopAllRoutines();
  _followingRoutine.Clear();
  ownReached_.Reset();
  if (CharacterMovement* m = _characterMovement.Get()) m->ResetAreaMask();
}

void Follower::SetDestination() {
  if (!Owner().ActiveInHierarchy()) return;
  // The running routine is replaced, so two of them never order moves against each other.
  if (_followingRoutine.IsRunning()) StopRoutine(_followingRoutine);
  _followingRoutine = StartRoutine(TrackSlot());
}

Routine Follower::TrackSlot() {
  Vector3 target = LeadSlot();
  for (;;) {
    // The references are read again on each pass because their objects may go away while the
    // routine waits for the next frame.
    NavAgent* agent = _agent.Get();
    CharacterMovement* lead = _leadCharacterMovement.Get();
    CharacterMovement* own = _characterMovement.Get();
    if (!agent || !lead || !own || !_lead) break;
    float d = PlanarDistance(Position(), target);
    // The distance is measured to the slot of the previous pass, before a new one is taken. With a
    // stopping distance of 0.1 the loop ends once d is 0.0875 or less, or as soon as the lead
    // stops moving.
    if (d + 0.0125f <= agent->StoppingDistance() || !lead->IsMoving()) break;
    target = LeadSlot();
    own->MoveCharacterTo(target);
    co_await NextFrame{};
  }
  _followingRoutine.Clear();
}

// Ends the tracking by frame, yet still orders one move to the slot when there is a lead. Without
// one, no move is ordered.
void Follower::StopMovement() {
  if (_followingRoutine.IsRunning()) StopRoutine(_followingRoutine);
  _followingRoutine.Clear();
  if (_lead)
    if (CharacterMovement* m = _characterMovement.Get()) m->MoveCharacterTo(LeadSlot());
}

void Follower::MoveToSlot() {
  if (CharacterMovement* m = _characterMovement.Get()) m->MoveCharacterTo(LeadSlot());
}

void Follower::SpriteFlipUpdate() {
  CharacterMovement* lead = _leadCharacterMovement.Get();
  CharacterMovement* own = _characterMovement.Get();
  if (!_lead || !lead || !own) return;
  // With the lead at x = 1 and this member at x = 3 the sprite is flipped; at equal x it is not.
  if (SpriteRenderer* s = own->GetSpriteRenderer())
    s->SetFlipX(lead->CharacterTransform().Position().x < own->CharacterTransform().Position().x);
}

bool Follower::CanTraverse(int areaIndex) const {
  NavAgent* a = _agent.Get();
  return a && CharacterMovement::HasArea(*a, areaIndex);
}

// Walks up the leads to the head, then down the followers to gather the movement drivers, and
// hands the whole list over for each molehill area.
void Follower::CombineAreaMasks() {
  CanBeFollowed* head = this;
  for (int i = 0; i < kMaxChain; ++i) {
    auto* f = dynamic_cast<Follower*>(head);
    // A member that is not a Follower has no lead, so it is the head.
    if (!f) break;
    CanBeFollowed* lead = f->_lead.Get();
    if (!lead) {
      // A member on the way is missing: try again once this frame is over.
      if (Owner().ActiveInHierarchy()) StartRoutine(CombineLater());
      return;
    }
    head = lead;
  }
  std::vector<CharacterMovement*> drivers;
  std::vector<CanBeFollowed*> seen;
  // GetFollower repeats the tail, and the seen list turns that repeat into the end of the walk. It
  // would also end a closed loop.
  for (CanBeFollowed* at = head; at && std::find(seen.begin(), seen.end(), at) == seen.end(); at = at->GetFollower()) {
    seen.push_back(at);
    if (CharacterMovement* m = at->GetCharacterMovement()) drivers.push_back(m);
  }
  for (const char* area : {"Molehill", "SpecialMolehill"})
    if (CharacterMovement::HasAreaMask(drivers, area)) CharacterMovement::AddAreaMask(drivers, area);
}

Routine Follower::CombineLater() {
  // If a lead is still missing after the wait, CombineAreaMasks schedules another try, for as long
  // as the object is active.
  co_await WaitForEndOfFrame{};
  CombineAreaMasks();
}

// ---------------------------------------------------------------------------
void StaticFollower::StartUp() {
  // The base step comes first because it fetches the agent that the join uses.
  Follower::StartUp();
  StartFollowing(_followingThis.Get());
}

void StaticFollower::SetDestination() {
  if (Owner().ActiveInHierarchy()) Follower::SetDestination();
}
