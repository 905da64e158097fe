/*
 * Takes a character over a navigation mesh link, with a different routine for each supported link
 * type. MovementState_NavMeshLink reads the link's area and replaces itself with the matching
 * crossing state, whose EnterState starts a routine on the movement component. The routine
 * animates the character over several frames, brings the agent to the far end through FinishLink,
 * and leaves through WalkOn into the walking state. It holds a shared pointer to its state, which
 * keeps the state's data alive between frames, and looks the agent up again after waiting, since
 * the agent can be destroyed meanwhile.
 */
#include "characters/link_crossings.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "characters/bezier.h"
#include "characters/movement_events.h"
#include "characters/party_burrow.h"
#include "foundation/easing.h"
#include "foundation/singleton.h"

namespace {

constexpr int kWaterMask = 8;
constexpr float kTravelRate = 1.0f;  // progress per second of the 1 s phases

void SetLocalPosition(const Ref<SceneObject>& o, Vector3 p) {
  if (SceneObject* s = o.Get()) s->GetTransform().SetLocalPosition(p);
}
void SetPosition(const Ref<SceneObject>& o, Vector3 p) {
  if (SceneObject* s = o.Get()) s->GetTransform().SetPosition(p);
}

}  // namespace

// ---------------------------------------------------------------------------
MovementState_NavMeshLink::MovementState_NavMeshLink(CharacterMovement& movement, NavAgent* agent,
                                                     SpriteRenderer* sprite)
    : MovementState(movement, agent, sprite) {
  if (agent) link_ = agent->CurrentOffMeshLinkData();
  _targetPosition = link_.endPos;
}

// The owner's current area wins over the one recorded in the link data, which serves only once the
// owner is gone.
int MovementState_NavMeshLink::LinkArea(const OffMeshLinkData& link) {
  NavMeshLink* owner = link.owner.Get();
  return owner ? owner->Area() : link.area;
}

namespace {

const char* CrossingName(int area) {
  switch (static_cast<MovementState_NavMeshLink::NavMeshLinkType>(area)) {
    case MovementState_NavMeshLink::NavMeshLinkType::Jump: return "Jump";
    case MovementState_NavMeshLink::NavMeshLinkType::Molehill: return "Molehill";
    case MovementState_NavMeshLink::NavMeshLinkType::Ladder: return "Ladder";
    case MovementState_NavMeshLink::NavMeshLinkType::SpecialMolehill: return "SpecialMolehill";
    case MovementState_NavMeshLink::NavMeshLinkType::FatFlying: return "FatFlying";
  }
  return "no crossing";
}

}  // namespace

void MovementState_NavMeshLink::EnterState() {
  int area = LinkArea(link_);
  NavMeshLink* link = link_.owner.Get();
  Log::Info("Link crossing: '" + MovementState_Crossing::CrossingRoot(_movement).Name() + "' takes '" +
            (link ? link->Owner().Name() : std::string("(removed link)")) + "' (" + CrossingName(area) + ")");
  // Each crossing state reads the link data from the agent again in its own constructor, so the
  // agent must still be on the link when the switch is made.
  switch (static_cast<NavMeshLinkType>(area)) {
    case NavMeshLinkType::Jump:
      _movement.SetNewState(_movement.MakeState<MovementState_Jumping>(_targetPosition));
      return;
    case NavMeshLinkType::Molehill: _movement.SetNewState(_movement.MakeState<MovementState_MoleHill>()); return;
    case NavMeshLinkType::Ladder: _movement.SetNewState(_movement.MakeState<MovementState_Ladder>()); return;
    case NavMeshLinkType::SpecialMolehill:
      _movement.SetNewState(_movement.MakeState<MovementState_SpecialMolehill>());
      return;
    case NavMeshLinkType::FatFlying: _movement.SetNewState(_movement.MakeState<MovementState_FatFlying>()); return;
  }
  // No crossing for this type: rather than leave the character standing on the
  // link for good, it is put at the end at the next update and walks on.
  crossAtOnce_ = true;
  static std::unordered_set<uint64_t> warned;
  NavMeshLink* owner = link_.owner.Get();
  // insert reports true only for an id not seen before, so a link warns once however many
  // characters use it; links already removed share the key 0, and so one warning between them.
  if (warned.insert(owner ? owner->InstanceId() : 0).second)
    Log::Warning("NavMeshLink on '" + (owner ? owner->Owner().Name() : std::string("(removed link)")) +
                 "': area type " + std::to_string(area) +
                 " has no crossing; characters are put at its end at once and walk on");
}

void MovementState_NavMeshLink::UpdateState() {
  if (!crossAtOnce_) return;
  // ExitState hands over to another state, which may release the last other reference to this one;
  // the local pointer keeps the object alive until the method returns.
  auto self = shared_from_this();
  crossAtOnce_ = false;
  NavAgent* agent = _agent.Get();
  if (!agent) return;
  if (agent->IsOnOffMeshLink()) agent->CompleteOffMeshLink();
  ExitState(_movement.MakeState<MovementState_Walking>(agent->Destination()));
}

// ---------------------------------------------------------------------------
MovementState_Crossing::MovementState_Crossing(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : MovementState(movement, agent, sprite) {
  if (agent) {
    _offMeshLink = agent->CurrentOffMeshLinkData();
    _agentTransform = &agent->Owner();
  }
  _movementTransform = &CrossingRoot(movement);
  if (sprite) {
    _spriteTransform = &sprite->Owner();
    // ComeOut grows the sprite back to this scale, so the state must be made while the sprite has
    // its full size.
    _spriteInitialScale = sprite->GetTransform().LocalScale();
  }
}

// The object whose local position the crossings animate is the movement's parent, or its own
// object when it has no parent.
SceneObject& MovementState_Crossing::CrossingRoot(CharacterMovement& movement) {
  Transform* parent = movement.GetTransform().Parent();
  return parent ? parent->Owner() : movement.Owner();
}

bool MovementState_Crossing::IsPlayer() const {
  SceneObject* o = _agentTransform.Get();
  return o && o->CompareTag("Player");
}

// Brings the agent to the far end of the link. An agent kept enabled, as on a ladder, is normally
// still on the link and completes it; one that was disabled for the journey is warped to the end
// point recorded in the constructor.
void MovementState_Crossing::FinishLink(NavAgent& agent) const {
  if (agent.IsOnOffMeshLink()) {
    agent.CompleteOffMeshLink();
    agent.ResetPath();  // the completed link would carry the path on while the character grows
  } else {
    agent.Warp(_offMeshLink.endPos);
  }
}

void MovementState_Crossing::WalkOn(Vector3 destination) {
  _movement.SetNewState(_movement.MakeState<MovementState_Walking>(destination));
}

// This curve overshoots before it settles: a sprite shrinking to zero passes slightly below it and
// comes back, and one growing again exceeds its full size for a moment.
Vector3 MovementState_Crossing::EaseOutBack(Vector3 a, Vector3 b, float t) {
  return {Easing::easeOutBack(a.x, b.x, t), Easing::easeOutBack(a.y, b.y, t), Easing::easeOutBack(a.z, b.z, t)};
}
// Starts and ends slowly: from 0 to 10, t = 0.25 gives 1.25, 0.5 gives 5 and 0.75 gives 8.75.
Vector3 MovementState_Crossing::EaseInOutQuad(Vector3 a, Vector3 b, float t) {
  return {Easing::easeInOutQuad(a.x, b.x, t), Easing::easeInOutQuad(a.y, b.y, t), Easing::easeInOutQuad(a.z, b.z, t)};
}

Routine MovementState_Crossing::GoIn(std::shared_ptr<MovementState_Crossing> self) {
  const Vector3 start = self->_offMeshLink.startPos, scale = self->_spriteInitialScale;
  Vector3 from = self->_movementTransform ? self->_movementTransform->GetTransform().LocalPosition() : start;
  for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kHalfSecondRate) {
    self->SetSpriteScale(EaseOutBack(scale, {}, p));
    SetLocalPosition(self->_movementTransform, EaseInOutQuad(from, start, p));
    co_await NextFrame{};
  }
}

Routine MovementState_Crossing::ComeOut(std::shared_ptr<MovementState_Crossing> self) {
  const Vector3 scale = self->_spriteInitialScale;
  for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kHalfSecondRate) {
    self->SetSpriteScale(EaseOutBack({}, scale, p));
    co_await NextFrame{};
  }
  // The loop can end without drawing p = 1: with steps of 0.4 it draws 0, 0.4 and 0.8, and 1.2
  // stops it. Writing the stored scale removes the remaining difference.
  self->SetSpriteScale(scale);
}

void MovementState_Crossing::SetSpriteScale(Vector3 scale) const {
  if (SceneObject* s = _spriteTransform.Get()) s->GetTransform().SetLocalScale(scale);
}

// ---------------------------------------------------------------------------
MovementState_Jumping::MovementState_Jumping(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite,
                                             Vector3 target)
    : MovementState_Crossing(movement, agent, sprite), _target(target) {
  _start = CrossingRoot(movement).GetTransform().LocalPosition();
}

void MovementState_Jumping::EnterState() {
  if (SpriteRenderer* s = _sprite.Get()) s->SetFlipX(_start.x > _target.x);
  auto self = std::static_pointer_cast<MovementState_Jumping>(shared_from_this());
  _movement.StartRoutine(Jump(self));
}

// An order given during the jump does not interrupt it. It is kept, a later one overwriting it,
// and Jump walks on to it after landing in place of the agent's destination.
void MovementState_Jumping::TryAction(Vector3 destination) {
  _cachedDestination = destination;
  _hasCachedDestination = true;
}

Routine MovementState_Jumping::Jump(std::shared_ptr<MovementState_Jumping> self) {
  Vector3 p0 = self->_start, p3 = self->_target;
  float apex = std::max(p0.y, p3.y) + kApex;
  // The inner control points sit straight above the two ends at one height, so the arc leaves and
  // lands steeply. The curve does not reach them: with both ends at y = 0 it peaks at 0.75 *
  // kApex. Between ends at y = 0 and y = 2 the control height is 2 + kApex.
  Vector3 p1{p0.x, apex, p0.z}, p2{p3.x, apex, p3.z};
  // Set from the landing point before take-off, so a jump into water and a jump out of it both
  // switch the flag here.
  self->SetAnimatorBool("swimming", NavMeshAreaChecker::GetAreaIndex(p3) == kWaterMask);
  self->SetAnimatorBool("jumping", true);
  co_await WaitForSeconds{kPause};
  for (float f = 0; f <= 1.0f; f += Time::DeltaTime() * kLiftRate) {
    SetLocalPosition(self->_movementTransform, GetPointOnBezierCurve(p0, p1, p2, p3, f));
    co_await NextFrame{};
  }
  self->SetAnimatorBool("jumping", false);
  co_await WaitForSeconds{kPause};
  NavAgent* agent = self->_agent.Get();
  if (!agent) co_return;
  agent->SetVelocity({});
  self->FinishLink(*agent);
  self->WalkOn(self->_hasCachedDestination ? self->_cachedDestination : agent->Destination());
}

// ---------------------------------------------------------------------------
MovementState_MoleHill::MovementState_MoleHill(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : MovementState_Crossing(movement, agent, sprite) {}

void MovementState_MoleHill::EnterState() {
  _movement.StartRoutine(Cross(std::static_pointer_cast<MovementState_MoleHill>(shared_from_this())));
}

Routine MovementState_MoleHill::Cross(std::shared_ptr<MovementState_MoleHill> self) {
  const Vector3 start = self->_offMeshLink.startPos, end = self->_offMeshLink.endPos;
  Routine goIn = GoIn(self);
  co_await goIn;
  NavAgent* agent = self->_agent.Get();
  if (!agent) co_return;
  Vector3 destination = agent->Destination();
  if (self->IsPlayer()) {
    // The frog travels visibly underground, its agent switched off meanwhile.
    agent->SetEnabled(false);
    // At a rate of 1 per second, frames of 0.25 s give p = 0, 0.25, 0.5, 0.75 and 1, so the
    // passage takes about a second whatever the distance between the two ends.
    for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kTravelRate) {
      SetPosition(self->_agentTransform, EaseInOutQuad(start, end, p));
      co_await NextFrame{};
    }
    if (!(agent = self->_agent.Get())) co_return;
    agent->SetEnabled(true);
  }
  agent->SetVelocity({});
  self->FinishLink(*agent);  // the frog's agent forgot the link while disabled: a warp to the end
  Routine comeOut = ComeOut(self);
  co_await comeOut;
  if (!(agent = self->_agent.Get())) co_return;
  // Looked up by the link's end point, so the event nearest the exit runs; when none is found the
  // character just walks on.
  if (MoleHillEvent* e = MovementEventFinder<MoleHillEvent>::FindClosest(end)) e->ExitEvent(&agent->Owner());
  self->WalkOn(destination);
}

// ---------------------------------------------------------------------------
MovementState_Ladder::MovementState_Ladder(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : MovementState_Crossing(movement, agent, sprite) {}

void MovementState_Ladder::EnterState() {
  _movement.StartRoutine(Cross(std::static_pointer_cast<MovementState_Ladder>(shared_from_this())));
}

Routine MovementState_Ladder::Cross(std::shared_ptr<MovementState_Ladder> self) {
  const Vector3 start = self->_offMeshLink.startPos, end = self->_offMeshLink.endPos;
  const Vector3 scale = self->_spriteInitialScale;
  Vector3 from = self->_movementTransform ? self->_movementTransform->GetTransform().LocalPosition() : start;
  for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kHalfSecondRate) {
    SetPosition(self->_agentTransform, EaseInOutQuad(from, start, p));
    self->SetSpriteScale(EaseOutBack(scale, {}, p));
    co_await NextFrame{};
  }
  NavAgent* agent = self->_agent.Get();
  if (!agent) co_return;
  if (self->IsPlayer())
    if (Referencer* r = Referencer::Instance())
      if (ICameraFollowRequest* camera = r->Resolve<ICameraFollowRequest>()) camera->RequestFollow(nullptr);
  // The agent stays enabled but stops writing its simulated position to the object, which would
  // otherwise overwrite the points written below. Staying enabled lets it keep the link, so that
  // FinishLink can complete it.
  agent->SetUpdatePosition(false);
  for (float p = 0; p <= 1.0f; p += Time::DeltaTime() * kTravelRate) {
    SetPosition(self->_agentTransform, EaseInOutQuad(start, end, p));
    co_await NextFrame{};
  }
  if (!(agent = self->_agent.Get())) co_return;
  // Writing again first, so that the object is put exactly at the end.
  agent->SetUpdatePosition(true);
  self->FinishLink(*agent);
  Routine comeOut = ComeOut(self);
  co_await comeOut;
  if ((agent = self->_agent.Get())) self->WalkOn(agent->Destination());
}

// ---------------------------------------------------------------------------
MovementState_FatFlying::MovementState_FatFlying(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : MovementState_Crossing(movement, agent, sprite) {}

void MovementState_FatFlying::EnterState() {
  _movement.StartRoutine(Fly(std::static_pointer_cast<MovementState_FatFlying>(shared_from_this())));
}

Routine MovementState_FatFlying::Fly(std::shared_ptr<MovementState_FatFlying> self) {
  NavAgent* agent = self->_agent.Get();
  SceneObject* agentObject = self->_agentTransform.Get();
  if (!agent || !agentObject) co_return;
  Vector3 p0 = agentObject->GetTransform().Position(), p3 = self->_offMeshLink.endPos;
  float h = std::max(p0.y, p3.y) + self->_offsetY;
  Vector3 p1{p0.x, h, p0.z}, p2{p3.x, h, p3.z};
  Vector3 destination = agent->Destination();
  if (SpriteRenderer* s = self->_sprite.Get()) s->SetFlipX(p3.x < p0.x);
  // The flight writes its points straight to the object, so the agent is switched off to keep it
  // from moving the same object. Its destination was read beforehand and goes to WalkOn after the
  // landing.
  agent->SetEnabled(false);
  float length = ApproximateBezierLength(p0, p1, p2, p3, kLengthTolerance);
  // The lift keeps a finite arc above 0 even for a link ending where the
  // character stands; a length of 0 or a non-finite one (bad points) has no
  // progress to divide by: the end point is written and the flight lands at the
  // next frame.
  if (!std::isfinite(length)) length = 0;
  // s is the distance flown, so a longer arc takes longer: about length / kArcSpeed seconds.
  for (float s = 0; s <= length; s += Time::DeltaTime() * kArcSpeed) {
    // With a length of 10, s = 2.5 gives a t of about 0.15 and s = 5 gives 0.5, so the flight
    // starts and lands gently.
    float t = length > 0 ? Easing::easeInOutSine(0, 1, s / length) : 1.0f;
    SetPosition(self->_agentTransform, GetPointOnBezierCurve(p0, p1, p2, p3, t));
    co_await NextFrame{};
  }
  if (!(agent = self->_agent.Get())) co_return;
  agent->SetEnabled(true);
  self->FinishLink(*agent);  // a warp to the end: the disabled agent forgot its link
  agent->SetVelocity({});
  self->WalkOn(destination);
}
