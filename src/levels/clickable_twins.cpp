/*
 * Flies a carrier between two anchors along an arc, and switches the textures, colliders and
 * particles of small devices. Both ways to start a flight end in one routine, which marks the
 * state as in the air, moves the carrier frame by frame, then lands, deactivates this object and
 * reports the arrival. The state tells which anchor the fly is at, and a flight to the other side
 * is refused while it is in the air.
 */
#include "levels/clickable_twins.h"

#include <cmath>

#include "foundation/singleton.h"
#include "levels/device_parts.h"

namespace {

Ref<PlayerEventHandler> FindPlayer() {
  Referencer* r = Referencer::Instance();
  // Without a registry the reference is empty, and the fly's attach and detach calls then do
  // nothing.
  return r ? r->Get<PlayerEventHandler>() : Ref<PlayerEventHandler>();
}

bool Near(const Component& c, Vector3 position) {
  // Compares squares, which avoids a square root; a point exactly at the limit does not count as
  // near.
  return (c.GetTransform().Position() - position).SqrLength() < FatFlyEvent::kLandingSqrDistance;
}

}  // namespace

// ---------------------------------------------------------------------------
// Interactable_FatFly

void Interactable_FatFly::Start() { _playerEventHandler = FindPlayer(); }

Vector3 Interactable_FatFly::AnchorPosition(FlyState s) const {
  const Ref<SceneObject>& anchor = s == FlyState::PositionA ? _positionA : _positionB;
  if (SceneObject* a = anchor.Get()) return a->GetTransform().Position();
  // A missing anchor stands for wherever the carrier is now.
  return Carrier().GetTransform().Position();
}

void Interactable_FatFly::AttachPlayer(bool flipPlayer) {
  if (PlayerEventHandler* p = _playerEventHandler.Get()) p->AttachPlayer(&Carrier().GetTransform(), flipPlayer);
}

void Interactable_FatFly::DetachPlayer() {
  if (PlayerEventHandler* p = _playerEventHandler.Get()) p->DetachPlayer();
}

void Interactable_FatFly::UpdatePositions(Vector3 a, Vector3 b) {
  UpdatePosition(a, FlyState::PositionA);
  UpdatePosition(b, FlyState::PositionB);
  // Only the anchors and the state change here; the carrier itself is not moved.
  _state = FlyState::PositionA;
}

void Interactable_FatFly::UpdatePosition(Vector3 position, FlyState state) {
  Ref<SceneObject>& anchor = state == FlyState::PositionA ? _positionA : _positionB;
  if (SceneObject* a = anchor.Get()) a->GetTransform().SetPosition(position);
}

void Interactable_FatFly::FlyToPosition(FlyState state) {
  // A flight cut short never reaches its end, so its callback and arrival event do not happen.
  StopAllRoutines();
  flight_.Clear();
  // The new flight starts at the opposite anchor, not at the carrier's present place: a call for
  // PositionB begins at PositionA.
  StartFlight(FatFly::OtherState(state), state, nullptr);
}

void Interactable_FatFly::TryToFlyToOtherState(GameEvent* gameEvent) {
  if (_state == FlyState::InAir) return;
  // Held as a Ref because the event may be gone by the time the fly lands; a null event raises
  // nothing.
  Ref<GameEvent> raise = gameEvent;
  StartFlight(_state, FatFly::OtherState(_state), [raise] {
    if (GameEvent* e = raise.Get()) e->Raise();
  });
}

bool Interactable_FatFly::HasPosition(Vector3 position) const { return Near(*this, position); }

void Interactable_FatFly::StartFlight(FlyState start, FlyState destination, std::function<void()> callback) {
  // Refused before the routine runs, so the state still names the anchor and a later try can
  // succeed.
  if (!Owner().ActiveInHierarchy()) {
    Log::Warning(std::string("Interactable_FatFly on '").append(Owner().Name())
                     .append("': inactive; the flight does not start"));
    return;
  }
  flight_ = StartRoutine(FlightRoutine(start, destination, std::move(callback)));
}

Routine Interactable_FatFly::FlightRoutine(FlyState start, FlyState destination, std::function<void()> callback) {
  FatFlyArc arc(AnchorPosition(start), AnchorPosition(destination), _offsetY);
  Transform& fly = Carrier().GetTransform();
  // Uses the state to know which anchor is being left, so it must come before the change to InAir.
  // Leaving x 5 for x 2 flips the sprite.
  if (SpriteRenderer* s = _spriteRenderer.Get())
    s->SetFlipX(AnchorPosition(FatFly::OtherState(_state)).x < AnchorPosition(_state).x);
  _state = FlyState::InAir;
  co_await WaitForEndOfFrame{};
  float length = arc.Length();
  float flown = 0;
  while (FatFlyArc::Flies(length) && flown <= length) {
    // The fraction of the arc covered: 2.5 flown of 10 gives 0.25.
    fly.SetPosition(arc.At(flown / length));
    co_await WaitForEndOfFrame{};
    flown += Time::DeltaTime() * kSpeed;
  }
  // The last step may pass the end of the arc, so the landing point is set exactly.
  fly.SetPosition(arc.b);
  // State and handle are settled before the callback and event, so listeners see a landed fly.
  _state = destination;
  flight_.Clear();
  // The rest of this step still runs: a routine stopped while it runs ends at its next wait.
  Owner().SetActive(false);
  if (callback) callback();
  OnArriveAtPosition.Raise(arc.b);
}

// ---------------------------------------------------------------------------
// The devices

void Interactable_MoveTo::EnableCollider(bool enabled) { ::EnableCollider(_collider, enabled); }

void Interactable_GardenHose::Start() {
  SetParticles(false);
  EnableCollider(_startsEnabled);
}

void Interactable_GardenHose::PlugIn() {
  PlayAudio(_audioSource);
  SetObjectActive(_textureOff, false);
  SetObjectActive(_textureOn, true);
  EnableCollider(false);
  SetParticles(false);
  // Raised last, so listeners already find IsConnected true when the lit texture is set.
  OnPluggedIn.Raise();
}

void Interactable_GardenHose::SetParticles(bool enabled) { SetParticlesPlaying(_particleSystem, enabled); }

bool Interactable_GardenHose::IsConnected() const {
  // The texture object's active flag is the only record of the connection; without that object the
  // hose counts as unconnected.
  SceneObject* on = _textureOn.Get();
  return on && on->ActiveSelf();
}

void Interactable_LightPlug::Start() {
  // The plug stays off until Setup enables it.
  EnableCollider(false);
  SetParticlesPlaying(_particleSystem, false);
}

void Interactable_LightPlug::Setup() {
  EnableCollider(true);
  SetParticlesPlaying(_particleSystem, true);
}

void Interactable_LightPlug::PlugIn() {
  PlayAudio(_audioSource);
  SetObjectActive(_textureOff, false);
  SetObjectActive(_textureOn, true);
  EnableCollider(false);
  SetParticlesPlaying(_particleSystem, false);
}

void Interactable_MoleHill::Start() { _player = FindPlayer(); }

bool Interactable_MoleHill::HasPosition(Vector3 position) const { return Near(*this, position); }
