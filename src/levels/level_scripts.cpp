/*
 * Runs three level scripts that turn events into walking orders, story knots and object switches.
 * Molly's script keeps no stored stage: each trigger or arrival reads her place from her position
 * and looks up the matching handler in one of two tables. Buddy's script waits for the frog's
 * movement state to change, swaps control after a delay and swaps it back on request. The mole
 * script is one coroutine that walks a group leg by leg. Timed steps run as routines whose handles
 * also serve as state, so when a handle is cleared or kept matters. References are checked at each
 * use, so an unset one skips its step.
 */
#include "levels/level_scripts.h"

#include <algorithm>
#include <cmath>

#include "foundation/easing_on_enable.h"
#include "foundation/singleton.h"

namespace {
// Leaves z out, so a difference in depth does not keep a character from counting as at a point.
float PlaneDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void StartKnot(const Ref<StoryWrapper>& story, const char* knot) {
  if (StoryWrapper* s = story.Get()) s->StartStoryAt(knot);
}
}  // namespace

// ---------------------------------------------------------------------------
// Molly

void MollyController::CheckContent(ContentCheck& check) const {
  if (!_characterEventHandler) check.Error("_characterEventHandler", "is not set; Molly never walks");
  // Without a collider IsColliderOn is false, the same answer as after ShovelRoutine has switched
  // it off.
  if (!_collider) check.Error("_collider", "is not set; Molly counts as having the shovel from the start");
  if (!_story) check.Warning("_story", "is not set; Molly starts no talk");
}

void MollyController::Start() {
  // Home has no entry here, so Run finds nothing and Molly stays put when sent on from home. Both
  // tables are empty until Start has run, and until then every lookup ends the same way.
  _mollyPositionAction = {{MollyPosition::Door, &MollyController::DoorPositionAction},
                          {MollyPosition::Inbetween, &MollyController::InbetweenPositionAction},
                          {MollyPosition::Shovel, &MollyController::ShovelPositionAction}};
  _mollyPositionArrival = {{MollyPosition::Home, &MollyController::HomePositionArrival},
                           {MollyPosition::Door, &MollyController::DoorPositionArrival},
                           {MollyPosition::Inbetween, &MollyController::InbetweenPositionArrival},
                           {MollyPosition::Shovel, &MollyController::ShovelPositionArrival}};
}

void MollyController::OnEnable() {
  if (CharacterEventHandler* molly = _characterEventHandler.Get())
    arrival_ = molly->OnDestinationReached.Subscribe([this] { PositionArrival(); });
}

MollyController::MollyPosition MollyController::ClosestPosition(Vector3 p) const {
  const std::pair<MollyPosition, Vector3> places[] = {{MollyPosition::Inbetween, _inbetweenPosition},
                                                      {MollyPosition::Shovel, _shovelPosition},
                                                      {MollyPosition::Home, _homePosition}};
  for (const auto& [place, point] : places)
    if (PlaneDistance(p, point) < kPlaceRadius) return place;
  return MollyPosition::Door;
}

// This is the script's test for "still without the shovel": it gates hiding, the trigger and the
// in-between talk, and when negated it lets ConsiderGoingHome through.
bool MollyController::IsColliderOn() const {
  Collider* collider = _collider.Get();
  return collider && collider->Enabled();
}

// Looks up the place at the moment of the call, so the same table gives another result once Molly
// has moved. A place without an entry is skipped silently.
void MollyController::Run(const std::map<MollyPosition, Action>& actions) {
  CharacterEventHandler* molly = _characterEventHandler.Get();
  if (!molly) return;
  auto it = actions.find(ClosestPosition(molly->GetTransform().Position()));
  if (it != actions.end()) (this->*it->second)();
}

// Ends the look-around loop or an unfinished shovel scene before something new begins, so two
// routines never flip the sprite at once.
void MollyController::StopRecorded() {
  StopRoutine(_routine);
  _routine.Clear();
}

void MollyController::PositionArrival() {
  StopRecorded();
  Run(_mollyPositionArrival);
}

void MollyController::UpdateState() {
  StopRecorded();
  Run(_mollyPositionAction);
}

void MollyController::WalkTo(Vector3 point) {
  if (CharacterEventHandler* molly = _characterEventHandler.Get())
    molly->SetIntent(std::make_shared<MoveToPositionIntent>(point));
}

// Toggles the current value instead of setting a side, so an even number of flips restores the
// direction she faced before.
void MollyController::Flip() {
  if (SpriteRenderer* sprite = _spriteRenderer.Get()) sprite->SetFlipX(!sprite->FlipX());
}

void MollyController::DoorPositionAction() {
  StartKnot(_story, "meetmolly02");
  WalkTo(_inbetweenPosition);
}

void MollyController::InbetweenPositionAction() { WalkTo(_shovelPosition); }

// Called from ShovelRoutine after the collider is off. If she is sent back to the in-between
// point, InbetweenPositionArrival returns at once and she waits there until ConsiderGoingHome.
void MollyController::ShovelPositionAction() {
  VevazuNote* home = _homeNote.Get();
  WalkTo(home && home->GetIsSolved() ? _homePosition : _inbetweenPosition);
}

void MollyController::HomePositionArrival() {
  if (SceneObject* zone = _storyColliderAtHome.Get()) zone->SetActive(true);
}

// With the collider off she passes through or stands here without the talk and without looking
// around.
void MollyController::InbetweenPositionArrival() {
  if (!IsColliderOn()) return;
  StartKnot(_story, "meetmolly03");
  _routine = StartRoutine(LookAround());
}

void MollyController::ShovelPositionArrival() {
  if (IntGameEvent* show = _onShowSection.Get()) show->Raise(kShovelSection);
  _routine = StartRoutine(ShovelRoutine());
}

// Has no end of its own; it runs until StopRecorded or StopAllRoutines stops it.
Routine MollyController::LookAround() {
  while (true) {
    co_await WaitForSeconds{kLookAroundPeriod};
    Flip();
  }
}

// Takes 0.75 + 0.5 + 0.5 = 1.75 seconds before the shovel changes hands, and the two flips leave
// her facing as she began. Until then the collider is on, so a body entering the trigger stops the
// routine and sends her to the door with nothing switched.
Routine MollyController::ShovelRoutine() {
  co_await WaitForSeconds{0.75f};
  Flip();
  co_await WaitForSeconds{0.5f};
  Flip();
  co_await WaitForSeconds{0.5f};
  if (SceneObject* backpack = _backpackShovel.Get()) {
    // With an EasingOnEnable the object is left to that component to take away; without one it is
    // switched off at once.
    if (EasingOnEnable* easing = backpack->GetComponent<EasingOnEnable>())
      easing->Disable();
    else
      backpack->SetActive(false);
  }
  if (SceneObject* shovel = _hiddenShovel.Get()) shovel->SetActive(true);
  // Must come before UpdateState: from here on, hiding and the trigger no longer move her, and
  // ConsiderGoingHome starts to work.
  if (Collider* collider = _collider.Get()) collider->SetEnabled(false);
  StartKnot(_story, "meetmolly05");
  // This routine is the recorded one: forget it before UpdateState stops the
  // recorded routine, so it does not stop itself mid-step.
  _routine.Clear();
  UpdateState();
}

// Door is also the fallback place, so this passes whenever she is away from the other three
// points. VevazuHides then still requires the collider to be on.
void MollyController::HidingFirstBush() {
  CharacterEventHandler* molly = _characterEventHandler.Get();
  if (molly && ClosestPosition(molly->GetTransform().Position()) == MollyPosition::Door) VevazuHides();
}

void MollyController::HidingSecondBush() {
  CharacterEventHandler* molly = _characterEventHandler.Get();
  if (molly && ClosestPosition(molly->GetTransform().Position()) == MollyPosition::Inbetween) VevazuHides();
}

void MollyController::VevazuHides() {
  if (IsColliderOn()) UpdateState();
}

void MollyController::OnTriggerEnter(Collider&) {
  if (!IsColliderOn()) return;
  StopRecorded();
  WalkTo(_doorPosition);
}

void MollyController::ConsiderGoingHome() {
  if (IsColliderOn()) return;
  StopAllRoutines();
  // StopAllRoutines ends the routine itself; clearing drops the handle that still refers to it.
  _routine.Clear();
  WalkTo(_homePosition);
}

// ---------------------------------------------------------------------------
// Buddy

void BuddyController::CheckContent(ContentCheck& check) const {
  if (!_vevazuEventHandler) check.Error("_vevazuEventHandler", "is not set; the frog's input is never switched");
  if (!_vevazuCharacterMovement)
    check.Error("_vevazuCharacterMovement", "is not set; Buddy never takes over");
  if (!_playerEventHandler) check.Error("_playerEventHandler", "is not set; the player never steers Buddy");
}

// Sets the scene to "frog leads" before any takeover. _followVevazu is not touched, so it keeps
// its configured state until Takeover.
void BuddyController::Start() {
  SetActive(_events, false);
  SetActive(_dust, false);
  SetActive(_followBuddy, false);
  if (PlayerEventHandler* buddy = _playerEventHandler.Get()) buddy->SetEnabled(false);
  if (CharacterEventHandler* buddy = _characterEventHandler.Get()) buddy->SetEnabled(true);
}

void BuddyController::OnEnable() {
  if (CharacterMovement* frog = _vevazuCharacterMovement.Get())
    stateEntered_ = frog->OnStateEntered.Subscribe([this](MovementState& state) { StateEntered(state); });
}

// Asks for the frog's current state on every call, so a null result covers both an unset reference
// and a frog that is in some other state.
MovementState_SpecialMolehill* BuddyController::FrogBurrow() const {
  CharacterMovement* frog = _vevazuCharacterMovement.Get();
  return frog ? dynamic_cast<MovementState_SpecialMolehill*>(frog->GetState()) : nullptr;
}

// Looks the camera up on first use and keeps it. A failed lookup leaves the reference empty, so
// the next call tries again.
CameraStateHandler* BuddyController::Camera() {
  if (!_cameraStateHandler)
    if (Referencer* r = Referencer::Instance()) _cameraStateHandler = r->Get<CameraStateHandler>();
  // A missing camera is logged by the Referencer; the takeover goes on without it.
  return _cameraStateHandler.Get();
}

void BuddyController::StateEntered(MovementState& state) {
  // The handle is set when the first takeover starts and is never cleared, so later molehill
  // entries are ignored, even after SetVevazuProtagonist.
  if (!dynamic_cast<MovementState_SpecialMolehill*>(&state) || HasTakenOver()) return;
  _vevazuHidingRoutine = StartRoutine(Takeover());
}

// Swaps Buddy's two facades so that only one is enabled, and moves the "Player" tag along with the
// player's control.
void BuddyController::SetBuddyLeads(bool leads) {
  if (PlayerEventHandler* buddy = _playerEventHandler.Get()) {
    buddy->Owner().SetTag(leads ? "Player" : "Untagged");
    buddy->SetEnabled(leads);
  }
  if (CharacterEventHandler* buddy = _characterEventHandler.Get()) buddy->SetEnabled(!leads);
}

Routine BuddyController::Takeover() {
  co_await WaitForSeconds{kTakeoverDelay};
  // The state is read again after the delay, because the frog may have left the molehill in those
  // two seconds; the rest of the takeover goes ahead either way.
  if (MovementState_SpecialMolehill* burrow = FrogBurrow()) burrow->CompleteLink();
  if (ColliderBase* collider = _collider.Get()) collider->SetEnabled(false);
  PlayerEventHandler* buddy = _playerEventHandler.Get();
  if (CameraStateHandler* camera = Camera(); camera && buddy) camera->SetFollowTransform(&buddy->GetTransform(), true);
  SetActive(_followVevazu, false);
  SetActive(_followBuddy, true);
  SetActive(_dust, true);
  if (buddy) buddy->Owner().SetActive(true);
  SetBuddyLeads(true);
  StartKnot(_story, kKnot);
}

void BuddyController::VevazuReturns() {
  MovementState_SpecialMolehill* burrow = FrogBurrow();
  if (!burrow) {
    // The party can only come out of a burrow it is in: leave the frog as it is.
    CharacterMovement* frog = _vevazuCharacterMovement.Get();
    std::string name = frog ? frog->Owner().Name() : std::string("(none)");
    Log::Warning("BuddyController on '" + Owner().Name() + "': VevazuReturns while the frog '" + name +
                 "' is not in the special-molehill state; nothing happens");
    return;
  }
  burrow->ResumeTraversal();
  StartRoutine(Returning());
}

// Input goes off before the wait and is not restored here; that is left to SetVevazuProtagonist.
// The order is given only once the frog has left the molehill state.
Routine BuddyController::Returning() {
  if (PlayerEventHandler* frog = _vevazuEventHandler.Get()) frog->AllowInput(false, false);
  WaitWhile underground{[this] { return FrogBurrow() != nullptr; }};
  co_await underground;
  if (PlayerEventHandler* frog = _vevazuEventHandler.Get())
    if (MovementAction* action = _action.Get()) frog->SetIntent(action);
}

// Reverses the switches made by Takeover, but keeps the takeover handle, so Buddy does not take
// over a second time.
void BuddyController::SetVevazuProtagonist() {
  if (PlayerEventHandler* frog = _vevazuEventHandler.Get()) frog->AllowInput(true);
  if (CameraStateHandler* camera = Camera(); camera && _vevazuTransform)
    camera->SetFollowTransform(&_vevazuTransform->GetTransform(), true);
  if (ColliderBase* collider = _collider.Get()) collider->SetEnabled(true);
  SetActive(_followVevazu, true);
  SetActive(_followBuddy, false);
  SetActive(_events, false);
  SetActive(_dust, false);
  SetBuddyLeads(false);
}

// ---------------------------------------------------------------------------
// Tunnel builder

void TunnelBuilder::CheckContent(ContentCheck& check) const {
  SwapNotes* swapper = _noteSwapper.Get();
  if (!swapper) {
    check.Error("_noteSwapper", "is not set; the moles reveal no note");
    return;
  }
  if (_destinations.size() < swapper->_bundles.size())
    check.Error("_destinations", std::string("holds ") + std::to_string(_destinations.size()) + " points for " +
                                     std::to_string(swapper->_bundles.size()) +
                                     " note bundles; the moles stop after the last point and the other bundles stay hidden");
}

void TunnelBuilder::StartBuildingTunnel() {
  if (_routine.IsRunning()) return;
  _routine = StartRoutine(Building());
}

void TunnelBuilder::BlockageCleared() { SendMoles(_blockageClearedDestination.Get(), -1); }

void TunnelBuilder::SendMoles(const SceneObject* target, float side) {
  if (!target) return;
  Vector3 at = target->GetTransform().Position();
  // The index counts unset moles too, so their slot stays empty. With side +1, mole 0 stands on
  // the target and mole 3 stands 0.6 to the right; with -1 it stands 0.6 to the left.
  for (size_t i = 0; i < _moles.size(); ++i)
    if (CharacterEventHandler* mole = _moles[i].Get())
      mole->SetIntent(std::make_shared<MoveToPositionIntent>(
          at + Vector3{side * kMoleSpacing * static_cast<float>(i), 0, 0}));
}

bool TunnelBuilder::AnyMoleComputingPath() const {
  return std::any_of(_moles.begin(), _moles.end(), [](const Ref<CharacterEventHandler>& m) {
    NavAgent* agent = m ? m->GetAgent() : nullptr;
    return agent && agent->PathPending();
  });
}

// A mole exactly at its stopping distance counts as arrived, and one without an agent never holds
// the group up.
bool TunnelBuilder::AnyMoleOnTheWay() const {
  return std::any_of(_moles.begin(), _moles.end(), [](const Ref<CharacterEventHandler>& m) {
    NavAgent* agent = m ? m->GetAgent() : nullptr;
    return agent && agent->RemainingDistance() > agent->StoppingDistance();
  });
}

Routine TunnelBuilder::Building() {
  for (int i = 0;; ++i) {
    SwapNotes* swapper = _noteSwapper.Get();
    if (!swapper || i >= swapper->BundlesLength()) break;
    // With 3 points and 5 bundles, bundles 0 to 2 are revealed and the loop ends at i = 3. The
    // finishing walk and its event still follow.
    if (i >= static_cast<int>(_destinations.size())) {
      reported_.Error(*this, "_destinations", std::string("_destinations has no point for note bundle ") + std::to_string(i) +
                                                  "; the moles finish here and the other bundles stay hidden");
      break;
    }
    SendMoles(_destinations[static_cast<size_t>(i)].Get(), +1);
    // Paths are waited for first, so that the remaining distance is not judged while an agent is
    // still computing its route.
    WaitWhile computing{[this] { return AnyMoleComputingPath(); }};
    co_await computing;
    WaitWhile walking{[this] { return AnyMoleOnTheWay(); }};
    co_await walking;
    // Read afresh, since the swapper fetched at the top of the loop may be gone after the two
    // waits.
    if (SwapNotes* s = _noteSwapper.Get()) s->SwapBundle(i);
    co_await WaitForSeconds{_pauseInbetween};
  }
  // Comes on top of the pause after the last reveal: with _pauseInbetween at 2, the moles set off
  // 3 seconds after it.
  co_await WaitForSeconds{kFinishDelay};
  SendMoles(_finishingDestination.Get(), -1);
  WaitWhile computing{[this] { return AnyMoleComputingPath(); }};
  co_await computing;
  WaitWhile walking{[this] { return AnyMoleOnTheWay(); }};
  co_await walking;
  _finishingEvent.Invoke();
  // Cleared only after the finishing event's handlers have run, so the handle still stands for
  // this walk while they do.
  _routine.Clear();
}
