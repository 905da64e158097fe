/*
 * Moves a character over the navigation mesh as a state machine. A move order goes from the
 * component to its current state; walking and swimming answer it with a routine that asks the
 * agent for a path. Each frame the component updates the current state, which may detect arrival,
 * a link or a change of area and then switch through SetNewState. Awake has to run before the
 * first order, because it finds the agent and stores the idle state. Handlers and updates can
 * replace the current state at nearly any point, so methods hold a shared pointer to it while they
 * work.
 */
#include "characters/character_movement.h"

#include <cmath>

#include "characters/link_crossings.h"

// Shared by all characters; while it is empty, MakeLinkState uses its built-in state.
CharacterMovement::LinkStateFactory CharacterMovement::s_linkStateFactory;

namespace {

// Area masks the states compare with: walkable ground and water.
constexpr int kGroundMask = 1;
// A mask, not an area index: 8 is bit 3. The states compare with ==, so a mask with further bits
// set would not match.
constexpr int kWaterMask = 8;

// Leaves out z, so a difference in depth never keeps a character from arriving.
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance(a.XY(), b.XY()); }

void SetBool(Animator* animator, const char* name, bool value) {
  // Characters whose controller lacks a parameter simply do not animate it.
  if (animator && animator->HasParameter(name)) animator->SetBool(name, value);
}

}  // namespace

// ---------------------------------------------------------------------------
MovementState::MovementState(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite)
    : _movement(movement), _agent(agent), _sprite(sprite) {}

// The whole switch runs inside this call. When it returns the new state has been entered, and
// whatever the caller does next runs on a state that has been replaced.
void MovementState::ExitState(std::shared_ptr<MovementState> newState) { _movement.SetNewState(std::move(newState)); }

void MovementState::SetAnimatorBool(const char* name, bool value) const { SetBool(_movement.GetAnimator(), name, value); }

bool MovementState::CheckDestinationReached() {
  NavAgent* agent = _agent.Get();
  if (!agent) return false;
  // Arrival takes three tests: within the stopping distance, no path or no speed, and at most 0.5
  // from the destination in the plane. The last one rejects a path that ended short of its goal.
  if (agent->RemainingDistance() > agent->StoppingDistance()) return false;
  if (agent->HasPath() && agent->Velocity().SqrLength() != 0.0f) return false;
  if (PlanarDistance(agent->GetTransform().Position(), agent->Destination()) > 0.5f) return false;
  // Hold the state: an arrival handler may switch states.
  auto self = shared_from_this();
  // Raised before StopMoving, so handlers run before the path is dropped. Walking then turns idle,
  // while swimming inherits the empty StopMoving and stays as it is.
  _movement.OnDestinationReached.Raise();
  StopMoving();
  return true;
}

// ---------------------------------------------------------------------------
void MovementState_Idle::EnterState() { SetAnimatorBool("walking", false); }

void MovementState_Idle::TryAction(Vector3 destination) {
  ExitState(_movement.MakeState<MovementState_Walking>(destination));
}

// ---------------------------------------------------------------------------
MovementState_Walking::MovementState_Walking(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite,
                                             Vector3 destination)
    : MovementState(movement, agent, sprite), _destination(destination) {}

void MovementState_Walking::EnterState() {
  NavAgent* agent = _agent.Get();
  if (agent) agent->Warp(agent->GetTransform().Position());  // drops any old path
  // On an inactive object the state still becomes current, but without a path request or the
  // walking animation.
  if (!_movement.Owner().ActiveSelf()) return;
  StartRequest();
  SetAnimatorBool("walking", true);
}

void MovementState_Walking::StartRequest() {
  auto self = std::static_pointer_cast<MovementState_Walking>(shared_from_this());
  _pendingPathRoutine = _movement.StartRoutine(PathRequest(self, _destination));
}

// A coroutine that outlives the call, so it takes its state and destination by value. The agent
// may disappear during a wait and is looked up again after each one.
Routine MovementState_Walking::PathRequest(std::shared_ptr<MovementState_Walking> self, Vector3 destination) {
  while (!self->_agent || !self->_agent->IsOnNavMesh()) co_await NextFrame{};
  NavAgent* agent = self->_agent.Get();
  agent->SetDestination(destination);
  while (self->_agent && self->_agent->PathPending()) co_await NextFrame{};
  if (!(agent = self->_agent.Get())) co_return;
  // A path may end a little beside the wanted point. For a destination at x = 5, an end at 5.6 is
  // accepted (0.6 away) and one at 6.5 is not (1.5 away).
  if (PlanarDistance(destination, agent->PathEndPosition()) < 1.0f) {
    self->_movement.OnSetDestination.Raise();
  } else if (agent->IsActiveAndEnabled() && agent->IsOnNavMesh() && !agent->IsOnOffMeshLink()) {
    agent->ResetPath();  // not where we wanted: stand still
  }
  // Cleared at the end, because UpdateState tests for arrival only when this handle is no longer
  // running.
  self->_pendingPathRoutine.Clear();
}

void MovementState_Walking::TryAction(Vector3 destination) {
  // Two requests at once would both steer the same agent, and the older would judge the new path
  // by its own destination.
  if (_pendingPathRoutine.IsRunning()) _movement.StopRoutine(_pendingPathRoutine);
  _destination = destination;
  StartRequest();
}

void MovementState_Walking::UpdateState() {
  auto self = shared_from_this();  // the steps after a hand-over still run on this object
  NavAgent* agent = _agent.Get();
  if (!agent) return;
  // While a request is pending, the agent's distances need not describe the wanted path yet, and
  // testing them could end the walk before it starts.
  if (!_pendingPathRoutine.IsRunning() && agent->Enabled()) CheckDestinationReached();
  Vector3 v = agent->Velocity();
  // Without sideways speed the sprite keeps its last facing, so walking straight up or down does
  // not turn it.
  if (agent->HasPath() && v.x != 0) {
    bool left = v.x < 0;
    if (SpriteRenderer* s = _sprite.Get(); s && s->FlipX() != left) s->SetFlipX(left);
  }
  _movement.SetCachedVelocity(v);
  _movement.PlayWalkingSound();
  if (agent->IsOnOffMeshLink()) ExitState(_movement.MakeLinkState());
  // The area is sampled on every fifth update only, counted from the creation of the state.
  if (++_areaChecker < 5) return;
  _areaChecker = 0;
  // The link test keeps a crossing installed just above from being replaced by swimming while the
  // agent is still on the link.
  if (agent->IsActiveAndEnabled() && !agent->IsOnOffMeshLink() && agent->IsOnNavMesh() &&
      NavMeshAreaChecker::GetCurrentArea(*agent) == kWaterMask)
    ExitState(_movement.MakeState<MovementState_Swimming>());
}

void MovementState_Walking::StopMoving() {
  NavAgent* agent = _agent.Get();
  if (agent && agent->IsOnNavMesh()) agent->ResetPath();
  ExitState(_movement.MakeState<MovementState_Idle>());
}

void MovementState_Walking::UndoSettings() { SetAnimatorBool("walking", false); }

// ---------------------------------------------------------------------------
void MovementState_Swimming::EnterState() {
  // A swimmer stays in this state on arrival, so no switch clears "walking" for it. The handler
  // captures a bare `this`; UndoSettings resets the subscription when the state is replaced.
  walkingFalse_ = _movement.OnDestinationReached.Subscribe([this] { SetAnimatorBool("walking", false); });
  NavAgent* agent = _agent.Get();
  if (agent) {
    _override2D = agent->Owner().GetComponent<NavAgentRotation2D>();
    if (_override2D) _override2D->SetBehaviour(std::make_unique<SmoothRotation2D>(kTurnRate));
  }
  _animator = _movement.GetAnimator();
  SetAnimatorBool("swimming", true);
  if (!agent) return;
  // Read before Warp, which drops the path. The request below then asks for the same place, so a
  // trip goes on when the character enters the water.
  _destination = agent->Destination();
  agent->Warp(agent->GetTransform().Position());
  StartRequest();
}

void MovementState_Swimming::StartRequest() {
  // Each new request allows one more arrival report.
  _arrivalReported = false;
  auto self = std::static_pointer_cast<MovementState_Swimming>(shared_from_this());
  _pendingPathRoutine = _movement.StartRoutine(PathRequest(self, _destination));
}

// Unlike the walking request, this does not wait for the agent to be on the mesh. "walking" is set
// beside "swimming" while there is a path to follow; a failed request clears it and the character
// stays a swimmer.
Routine MovementState_Swimming::PathRequest(std::shared_ptr<MovementState_Swimming> self, Vector3 destination) {
  if (NavAgent* agent = self->_agent.Get()) agent->SetDestination(destination);
  while (self->_agent && self->_agent->PathPending()) co_await WaitForEndOfFrame{};
  NavAgent* agent = self->_agent.Get();
  if (agent && PlanarDistance(destination, agent->PathEndPosition()) < 1.0f) {
    self->_movement.OnSetDestination.Raise();
    self->SetAnimatorBool("walking", true);
  } else {
    if (agent) agent->ResetPath();
    self->SetAnimatorBool("walking", false);
  }
  self->_pendingPathRoutine.Clear();
}

void MovementState_Swimming::TryAction(Vector3 destination) {
  if (_pendingPathRoutine.IsRunning()) _movement.StopRoutine(_pendingPathRoutine);
  _destination = destination;
  StartRequest();
}

void MovementState_Swimming::UpdateState() {
  auto self = shared_from_this();
  NavAgent* agent = _agent.Get();
  if (!agent) return;
  // A swimmer that arrived stays swimming; its arrival is reported once, until
  // the next order or re-path.
  if (!_arrivalReported && CheckDestinationReached()) _arrivalReported = true;
  float sqrSpeed = agent->Velocity().SqrLength();
  // Below a speed of 0.1 (0.01 squared) the swimmer turns back upright.
  if (sqrSpeed < 0.01f) {
    Transform& t = agent->GetTransform();
    Quaternion q = t.LocalRotation();
    float angle = Quaternion::Angle(q, Quaternion::Identity());
    float step = kTurnRate * Time::DeltaTime();
    // At 270 degrees per second and a 0.02 s frame the step is 5.4 degrees: from 54 degrees the
    // Slerp goes a tenth of the way, to 48.6. The first case prevents overshooting and a division
    // by zero once upright.
    t.SetLocalRotation(angle <= step ? Quaternion::Identity() : Quaternion::Slerp(q, Quaternion::Identity(), step / angle));
  }
  // A stop does not overwrite the cached velocity, which keeps the last movement.
  if (sqrSpeed > 0) _movement.SetCachedVelocity(agent->Velocity());
  if (agent->IsOnOffMeshLink()) ExitState(_movement.MakeLinkState());
  if (++_areaChecker >= 5) {
    _areaChecker = 0;
    // Back on ground, the agent's destination is handed on so that the trip continues on foot.
    if (NavMeshAreaChecker::GetCurrentArea(*agent) == kGroundMask)
      ExitState(_movement.MakeState<MovementState_Walking>(agent->Destination()));
  }
  StuckCheck();
}

// Stuck means having a path, hardly moving and being more than 0.5 from the destination for 15
// updates in a row. A single update that fails one of these starts the count again.
void MovementState_Swimming::StuckCheck() {
  NavAgent* agent = _agent.Get();
  if (!agent || !agent->HasPath() || agent->Velocity().SqrLength() >= 0.01f ||
      PlanarDistance(agent->GetTransform().Position(), _destination) <= 0.5f) {
    _stuckFrames = 0;
    return;
  }
  // While a request is pending the count goes on growing, so the retry comes on the first stuck
  // update after it ends.
  if (++_stuckFrames < 15 || _pendingPathRoutine.IsRunning()) return;
  _stuckFrames = 0;
  NavMeshHit edge;
  // Moves the agent 0.005 along the normal of the nearest edge before asking again. With no edge
  // found, only the request is repeated.
  if (NavMesh::FindClosestEdge(agent->GetTransform().Position(), edge, agent->AreaMask()))
    agent->Warp(agent->GetTransform().Position() + edge.normal * 0.005f);
  StartRequest();
}

void MovementState_Swimming::UndoSettings() {
  if (NavAgentRotation2D* o = _override2D.Get()) {
    // Stops the component's routines before its default behaviour returns; the rotation is then
    // reset at once, so the next state starts upright.
    o->StopAllRoutines();
    o->SetDefaultBehaviour();
  }
  if (NavAgent* agent = _agent.Get()) agent->GetTransform().SetLocalRotation(Quaternion::Identity());
  SetAnimatorBool("swimming", false);
  walkingFalse_.Reset();
}

// ---------------------------------------------------------------------------
MovementState_Fleeing::MovementState_Fleeing(CharacterMovement& movement, NavAgent* agent, SpriteRenderer* sprite,
                                             Vector3 destination)
    : MovementState(movement, agent, sprite) {
  // shared_from_this can't be used in a constructor, so this routine holds references to the
  // movement and the agent instead of the state, and checks both after waiting.
  struct Request {
    static Routine Run(Ref<CharacterMovement> movement, Ref<NavAgent> agent, Vector3 destination) {
      if (agent) agent->SetDestination(destination);
      while (agent && agent->PathPending()) co_await WaitForEndOfFrame{};
      if (!agent || !movement) co_return;
      if (PlanarDistance(destination, agent->PathEndPosition()) < 1.0f) movement->OnSetDestination.Raise();
      else agent->ResetPath();
    }
  };
  if (movement.Owner().ActiveInHierarchy()) movement.StartRoutine(Request::Run(&movement, agent, destination));
}

void MovementState_Fleeing::EnterState() {
  entered_ = true;
  _startingSpeed = _movement.DefaultSpeed();
  // Based on the speed stored in Awake, not the agent's present one, so flights do not add up: 2
  // becomes 3 each time and returns to 2.
  if (NavAgent* agent = _agent.Get()) agent->SetSpeed(_startingSpeed * kSpeedFactor);
  _animator = _movement.GetAnimator();
  SetAnimatorBool("walking", true);
  if (Animator* a = _animator.Get()) a->SetSpeed(kSpeedFactor);
}

void MovementState_Fleeing::UpdateState() {
  auto self = shared_from_this();
  NavAgent* agent = _agent.Get();
  if (!agent) return;
  // There is no test of the distance to the destination here, unlike in CheckDestinationReached:
  // coming to rest at the end of any path ends the flight.
  if (agent->RemainingDistance() <= agent->StoppingDistance() &&
      (!agent->HasPath() || agent->Velocity().SqrLength() == 0.0f)) {
    _movement.OnDestinationReached.Raise();
    ExitState(_movement.MakeState<MovementState_Idle>());
    return;
  }
  if (SpriteRenderer* s = _sprite.Get()) s->SetFlipX(agent->Velocity().x < 0);
  _movement.PlayWalkingSound();
  if (agent->IsOnOffMeshLink()) ExitState(_movement.MakeLinkState());
}

void MovementState_Fleeing::StopMoving() {
  // Makes the character's own position the goal instead of resetting the path.
  if (NavAgent* agent = _agent.Get()) agent->SetDestination(_movement.CharacterTransform().Position());
  ExitState(_movement.MakeState<MovementState_Idle>());
}

void MovementState_Fleeing::UndoSettings() {
  // Before entry _startingSpeed is 0, and restoring it would leave the agent unable to move.
  if (!entered_) return;
  if (Animator* a = _animator.Get()) a->SetSpeed(1.0f);
  if (NavAgent* agent = _agent.Get()) agent->SetSpeed(_startingSpeed);
  SetAnimatorBool("walking", false);
}

// ---------------------------------------------------------------------------
void MovementState_DeepSleep::EnterState() {
  _animator = _movement.GetAnimator();
  if (Animator* a = _animator.Get()) a->Play("Vevazu_Sleeping");
}

// Orders are ignored in this state, so the character sleeps until this is called or a switch comes
// from outside.
void MovementState_DeepSleep::StartJourney() {
  if (Animator* a = _animator.Get()) a->Play("Vevazu_Idle");
  MovementState::ExitState(_movement.MakeState<MovementState_Idle>());
}

// ---------------------------------------------------------------------------
void CharacterMovement::Awake() {
  if (!_agent) _agent = GetComponent<NavAgent>();
  if (NavAgent* agent = _agent.Get()) {
    agent->SetUpdateRotation(false);
    agent->SetUpdateUpAxis(false);
    // The agent's own mask is kept twice: one copy changes with the area calls, the other is what
    // ResetAreaMask returns to.
    _areaMask = _initialAreaMask = agent->AreaMask();
    _speed = agent->Speed();
  } else {
    Log::Warning("CharacterMovement on '" + Owner().Name() + "': no NavAgent; the character cannot move");
  }
  // A state set before Awake is kept. The first idle raises no OnStateEntered.
  if (!current_) current_ = MakeState<MovementState_Idle>();  // stored, not entered
}

void CharacterMovement::Update() {
  // The local copy keeps the state alive if it replaces itself during its update.
  if (auto state = current_) state->UpdateState();
}

Transform& CharacterMovement::CharacterTransform() const {
  return _transform ? _transform->GetTransform() : GetTransform();
}

void CharacterMovement::SetNewState(std::shared_ptr<MovementState> state) {
  if (!state) return;
  std::shared_ptr<MovementState> old = current_;
  if (old && old != state && !old->undone_) {
    // Marked before the call, so a switch made from within UndoSettings does not undo the state a
    // second time.
    old->undone_ = true;
    old->UndoSettings();
  }
  current_ = state;
  toAnnounce_.push_back(state);
  // If entering A installs B, the count is 1 for A and 2 for B, and the list becomes A, B. The
  // inner call enters B and returns without announcing; the outer one then announces A and B in
  // that order.
  if (++entering_ > 1) {
    // A switch made while a state is entered or announced: the outermost one
    // announces it after those before it.
    state->EnterState();
    --entering_;
    return;
  }
  state->EnterState();
  // Goes by index and reads the size each time, because a handler that switches states appends to
  // the vector and may reallocate it.
  for (size_t i = 0; i < toAnnounce_.size(); ++i) {
    std::shared_ptr<MovementState> entered = toAnnounce_[i];  // a handler may add to the list
    OnStateEntered.Raise(*entered);
  }
  toAnnounce_.clear();
  // Lowered only after the list is cleared, so a switch made by a handler takes the nested branch
  // and does not start a second announcing loop.
  --entering_;
}

void CharacterMovement::MoveCharacterTo(Vector3 point) {
  NavAgent* agent = _agent.Get();
  // An order is dropped without notice when the agent is absent or inactive.
  if (!agent || !agent->IsActiveAndEnabled() || !current_) return;
  auto state = current_;
  state->TryAction(point);
}

void CharacterMovement::StopMoving() {
  if (auto state = current_) state->StopMoving();
  // Raised whatever the state did, even for a character that was already idle.
  OnDestinationReached.Raise();
}

void CharacterMovement::PlayWalkingSound() {
  PlayRandomSound* p = _playRandomSound.Get();
  // Called every frame while moving, so a new sound starts only after the last one has ended.
  if (p && !p->IsPlaying()) p->PlayRandomAudio(true);
}

Vector3 CharacterMovement::GetDestination() const {
  NavAgent* agent = _agent.Get();
  return agent ? agent->Destination() : Vector3{};
}

// Doubtful cases count as moving: no usable agent, off the mesh, on a link or waiting for a path.
// False therefore means that the agent is on the mesh and within its stopping distance.
bool CharacterMovement::IsMoving() const {
  NavAgent* agent = _agent.Get();
  if (!agent || !agent->IsActiveAndEnabled() || !agent->IsOnNavMesh() || agent->IsOnOffMeshLink() ||
      agent->PathPending())
    return true;
  return agent->RemainingDistance() > agent->StoppingDistance();
}

Vector2 CharacterMovement::GetAgentVelocity() const {
  NavAgent* agent = _agent.Get();
  return agent ? agent->Velocity().XY() : Vector2{};
}

void CharacterMovement::UpdateAreaMask(int32_t mask) {
  _areaMask = mask;
  UpdateAgentAreaMask();
}
void CharacterMovement::AddAreaMask(int areaIndex) {
  // Wraps any index into 0 to 31, which keeps the shift defined: 35 becomes 3 and -1 becomes 31.
  // The second % is needed because -1 % 32 is -1 in C++.
  int bit = ((areaIndex % 32) + 32) % 32;
  uint32_t m = static_cast<uint32_t>(_areaMask);
  if (m & (1u << bit)) return;
  _areaMask = static_cast<int32_t>(m | (1u << bit));
  UpdateAgentAreaMask();
}
void CharacterMovement::ResetAreaMask() {
  _areaMask = _initialAreaMask;
  UpdateAgentAreaMask();
}
void CharacterMovement::UpdateAgentAreaMask() {
  if (NavAgent* agent = _agent.Get()) agent->SetAreaMask(_areaMask);
}
bool CharacterMovement::CanTraverseAreaMask(const std::string& areaName) const {
  NavAgent* agent = _agent.Get();
  int area = NavMesh::GetAreaFromName(areaName);
  // Looks at the agent's mask, not at _areaMask. Without an agent or with an unknown area name the
  // answer is false.
  return agent && area >= 0 && HasArea(*agent, area);
}

bool CharacterMovement::HasArea(const NavAgent& agent, int areaIndex) {
  int bit = ((areaIndex % 32) + 32) % 32;
  return (static_cast<uint32_t>(agent.AreaMask()) >> bit) & 1u;
}
// One character with the area is enough. Null entries and characters without an agent are passed
// over, and an empty list gives false.
bool CharacterMovement::HasAreaMask(const std::vector<CharacterMovement*>& movements, const std::string& areaName) {
  int area = NavMesh::GetAreaFromName(areaName);
  if (area < 0) return false;
  for (CharacterMovement* m : movements)
    if (m && m->GetAgent() && HasArea(*m->GetAgent(), area)) return true;
  return false;
}
void CharacterMovement::AddAreaMask(const std::vector<CharacterMovement*>& movements, const std::string& areaName) {
  int area = NavMesh::GetAreaFromName(areaName);
  if (area < 0) return;
  for (CharacterMovement* m : movements)
    if (m) m->AddAreaMask(area);
}

void CharacterMovement::SetLinkStateFactory(LinkStateFactory factory) { s_linkStateFactory = std::move(factory); }

std::shared_ptr<MovementState> CharacterMovement::MakeLinkState() {
  if (s_linkStateFactory)
    if (auto s = s_linkStateFactory(*this)) return s;
  return MakeState<MovementState_NavMeshLink>();
}

// ---------------------------------------------------------------------------
int NavMeshAreaChecker::GetCurrentArea(const NavAgent& agent) {
  NavMeshHit hit;
  // The 0 for no hit equals neither the ground nor the water mask, so it causes no switch between
  // walking and swimming.
  return agent.SamplePathPosition(NavMesh::AllAreas, 0.0f, hit) ? hit.mask : 0;
}
int NavMeshAreaChecker::GetAreaIndex(Vector3 point) {
  NavMeshHit hit;
  return NavMesh::SamplePosition(point, hit, 0.01f, NavMesh::AllAreas) ? hit.mask : 0;
}
// A point off the mesh yields 0 and so matches only a mask of 0; a point with mask 8 does not
// match 9.
bool NavMeshAreaChecker::IsOnArea(Vector3 point, int areaMask) { return GetAreaIndex(point) == areaMask; }
