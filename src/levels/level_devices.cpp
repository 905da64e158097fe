/*
 * Gives each traversal point and device its intent, and carries out what happens when a character
 * gets there. GetIntent makes a new intent; being assigned starts a walk through MoveCharacter or
 * the shared device base, and OnArrived does the rest. Molehill and ladder intents cancel
 * themselves and queue a second move to the paired end's exit, while device intents call back into
 * their device. The devices then switch their objects, colliders and particles and notify
 * listeners last. References are tested before use, because a device can disappear while the
 * character is still walking.
 */
#include "levels/level_devices.h"

#include <string>

#include "levels/device_parts.h"
#include "platform/navigation/navigation.h"

namespace {

// A character without a movement component is left where it is, and the intent that asked for the
// move is not told.
void MoveCharacter(CharacterEventHandler& handler, Vector3 point) {
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(point);
}

bool ActiveInHierarchy(const Component* c) { return c && c->Owner().ActiveInHierarchy(); }

}  // namespace

Vector3 RescaledExitOffset(Vector3 offset) {
  float length = offset.Length();
  // Written as a negated comparison so that a NaN length also ends in the zero offset instead of
  // reaching the division. For example, (3, 0, 4) has length 5, is scaled by 0.25 / 5 = 0.05 and
  // becomes (0.15, 0, 0.2).
  if (!(length > 1e-5f)) return Vector3{0, 0, 0};
  return offset * (kExitOffsetLength / length);
}

// ---------------------------------------------------------------------------
// Molehills and ladders

IntentRef Molehill::GetIntent() { return std::make_shared<MolehillIntent>(this, _otherHill.Get()); }

IntentRef SpecialMolehill::GetIntent() { return std::make_shared<SpecialMolehillIntent>(this, _otherHill.Get()); }

void Molehill::CheckContent(ContentCheck& check) const {
  if (!_otherHill) check.Error("_otherHill", "is not set; a character sent here stops at this hill");
}

std::optional<Vector3> MolehillIntent::GetDestination(CharacterEventHandler&) {
  if (Molehill* hill = _clickedMolehill.Get()) return hill->GetTransform().Position();
  return std::nullopt;
}

void MolehillIntent::OnAssigned(CharacterEventHandler& handler) {
  if (Molehill* hill = _clickedMolehill.Get()) MoveCharacter(handler, hill->GetTransform().Position());
}

// A missing pair and an inactive one give the same answer, so a true result also tells OnArrived
// that `_otherMolehill` can be dereferenced.
bool MolehillIntent::OtherHillActive() const { return ActiveInHierarchy(_otherMolehill.Get()); }

void MolehillIntent::OnArrived(CharacterEventHandler& handler) {
  if (!OtherHillActive()) {
    // A walk to where the character stands replaces this intent: it stops here.
    handler.SetDestination(&handler.GetTransform());
    return;
  }
  CharacterMovement* m = handler.GetCharacterMovement();
  bool can = m && m->CanTraverseAreaMask("Molehill");
  // The exit and the area test are read into locals before the cancel, since the handler may hold
  // the last reference to this intent. The cancel must also precede the queued move, which is
  // meant to follow this intent.
  Vector3 exit = _otherMolehill->ExitPosition();
  handler.CancelCurrentIntent();
  // One frame on, a plain move to the far exit, whose path runs through the
  // molehill link; a character that may not use molehills stops at the hill.
  if (can) handler.QueueDestination(exit);
}

void SpecialMolehillIntent::OnArrived(CharacterEventHandler& handler) {
  if (!OtherHillActive()) return;  // the intent waits, current
  Vector3 exit = _otherMolehill->ExitPosition();
  handler.CancelCurrentIntent();
  // The party burrow handles the special link; no area test here.
  handler.QueueDestination(exit);
}

IntentRef LongLadder::GetIntent() { return std::make_shared<LongLadderIntent>(this, _ladderEnd.Get()); }

void LongLadder::CheckContent(ContentCheck& check) const {
  if (!_ladderEnd) check.Error("_ladderEnd", "is not set; a character sent here stops at this end");
}

Vector3 LongLadder::FootPosition() {
  Vector3 own = GetTransform().Position();
  NavMeshHit hit;
  if (NavMesh::SamplePosition(own, hit, kFootSearch, NavMesh::AllAreas)) return hit.position;
  if (!reportedOffMesh_) {
    reportedOffMesh_ = true;
    Log::Error("LongLadder on '" + Owner().Name() +
               "': no navigation mesh within 0.5 of the ladder end; characters walk to the end itself");
  }
  return own;
}

LongLadderIntent::LongLadderIntent(LongLadder* clicked, LongLadder* end) : _clickedLadder(clicked), _ladderEnd(end) {
  // The foot is looked up once, here, and Recalculate walks to this same stored point. Without a
  // clicked end the destination stays at zero and IsValid answers false.
  if (clicked) _destination = clicked->FootPosition();
}

void LongLadderIntent::OnAssigned(CharacterEventHandler& handler) { MoveCharacter(handler, _destination); }

void LongLadderIntent::OnArrived(CharacterEventHandler& handler) {
  if (!ActiveInHierarchy(_ladderEnd.Get())) {
    handler.SetDestination(&handler.GetTransform());
    return;
  }
  Vector3 exit = _ladderEnd->ExitPosition();
  handler.CancelCurrentIntent();
  handler.QueueDestination(exit);  // up the ladder link, one frame on
}

IntentRef BigJump::GetIntent() {
  // The landing point is fixed when the intent is made: a jump point at (2, 1, 0) with the default
  // offset gives (2.25, 1, 0). A sum at the origin would make the intent invalid.
  return std::make_shared<BigJumpIntent>(GetTransform().Position() + _exitPoint);
}

void BigJumpIntent::OnAssigned(CharacterEventHandler& handler) { MoveCharacter(handler, _destination); }

// ---------------------------------------------------------------------------
// Hose socket

void HoseConnector::Start() {
  SetParticles(false);
  EnableCollider(_collider, _startsEnabled);
}

IntentRef HoseConnector::GetIntent() { return std::make_shared<HoseConnectorIntent>(this); }

void HoseConnector::Connect() {
  SetObjectActive(_textureOff, false);
  SetObjectActive(_textureOn, true);
  EnableCollider(_collider, false);  // it can no longer be tapped
  PlayAudio(_audioSource);
  SetParticles(false);
  _connecting.Invoke();
  OnPluggedIn.Raise();
}

void HoseConnector::SetParticles(bool enabled) { SetParticlesPlaying(_particleSystem, enabled); }

// Connection has no flag of its own; it is read from the "on" object's own active state, whatever
// its parents are. With no `_textureOn` set the answer is false even after Connect.
bool HoseConnector::IsConnected() const {
  SceneObject* on = _textureOn.Get();
  return on && on->ActiveSelf();
}

void HoseConnectorIntent::OnArrived(CharacterEventHandler&) {
  if (HoseConnector* socket = device_.Get()) socket->Connect();
  // From here on Recalculate no longer walks the character to the socket, although the intent
  // stays current.
  _arrived = true;
}

// ---------------------------------------------------------------------------
// Light socket

void Lightplug::Start() {
  // Start puts the socket back into its unreachable state, so a Prepare that ran earlier would be
  // undone.
  EnableCollider(_collider, false);
  SetObjectActive(_textureOff, true);
  SetObjectActive(_textureOn, false);
  SetParticlesPlaying(_particleSystem, false);
}

IntentRef Lightplug::GetIntent() { return std::make_shared<LightplugIntent>(this); }

void Lightplug::Prepare() {
  EnableCollider(_collider, true);
  SetParticlesPlaying(_particleSystem, true);
}

void Lightplug::Activate() {
  PlayAudio(_audioSource);
  SetObjectActive(_textureOff, false);
  SetObjectActive(_textureOn, true);
  EnableCollider(_collider, false);
  SetParticlesPlaying(_particleSystem, false);
  // Raised last, so listeners find the socket already switched on and untappable.
  if (IntGameEvent* e = _pluggedInEvent.Get()) e->Raise(_id);
}

void LightplugIntent::OnArrived(CharacterEventHandler& handler) {
  if (Lightplug* plug = device_.Get()) plug->Activate();
  _arrived = true;
  handler.ResolveCurrentIntent();
}

// ---------------------------------------------------------------------------
// Glade

void Glade::Start() { SetObjectActive(_interactable, false); }

IntentRef Glade::GetIntent() { return std::make_shared<GladeIntent>(this); }

void Glade::Prepare() {
  SetObjectActive(_interactable, true);
  SetParticlesPlaying(_particles, true);
}

// Permission to wake is tested only here; Sleep and WakeUp called directly as operations skip both
// tests. `_allowWakeUp` is never cleared, so once given it also covers later sleeps.
void Glade::GladeAction(CharacterEventHandler* character) {
  if (!_isSleeping) Sleep(character);
  else if (_allowWakeUp) WakeUp(character);
}

void Glade::Sleep(CharacterEventHandler* character) {
  // The cast also turns a null character into null, so a call without a character is ignored like
  // one for a follower.
  auto* frog = dynamic_cast<PlayerEventHandler*>(character);
  if (!frog) return;  // only the frog sleeps here
  _isSleeping = true;
  // Input off without locking intents: a tap on the glade still reaches the frog.
  frog->AllowInput(false, false);
  if (Animator* a = frog->GetAnimator()) a->Play("Vevazu_GoToSleep");
  OnSleeping.Raise();
  _event.Invoke();
}

void Glade::WakeUp(CharacterEventHandler* character) {
  auto* frog = dynamic_cast<PlayerEventHandler*>(character);
  if (!frog) return;
  // The glade counts as awake at once, while input returns only when this routine has waited its
  // 1.2 s.
  StartRoutine(InputBack(frog));
  _isSleeping = false;
  if (Animator* a = frog->GetAnimator()) {
    a->SetTrigger("wakeup");
    a->SetTrigger("wokenUp");
  }
  OnWakingUp.Raise();
}

// The frog is held as a Ref and looked up again after the wait, because it may be gone by then.
Routine Glade::InputBack(Ref<PlayerEventHandler> player) {
  co_await WaitForSeconds{kInputBackAfter};
  if (PlayerEventHandler* frog = player.Get()) frog->AllowInput(true);
}

void GladeIntent::OnArrived(CharacterEventHandler& handler) {
  _arrived = true;
  if (Glade* glade = device_.Get()) glade->GladeAction(&handler);
}

void GladeEvent::OnEnable() {
  // Dropping the old subscription first keeps a repeated enable from subscribing twice, and leaves
  // none when no glade is set.
  subscription_.Reset();
  Glade* glade = _glade.Get();
  if (!glade) return;
  // The event is chosen at enable time; a later change of `_eventType` counts from the next
  // enable.
  Event<>& source = _eventType == EventType::OnWakingUp ? glade->OnWakingUp : glade->OnSleeping;
  subscription_ = source.Subscribe([this] { RaiseEvent(); });
}

void GladeEvent::RaiseEvent() {
  _event.Invoke();
  if (_disableAfterwards) Owner().SetActive(false);
}

void GladeEvent::CheckContent(ContentCheck& check) const {
  if (!_glade) check.Error("_glade", "is not set; the event never fires");
}
