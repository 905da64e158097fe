/*
 * Flies a fat fly between two anchors along a Bezier arc, with or without the frog, and lets other
 * components stop it, move its anchors or react to its landing. The frog's intent walks it to the
 * fly and calls Arrive; rides and free flights alike pass through StartFlight, whose routine marks
 * the fly InAir until it lands. Stoppers register their points before a flight, which pauses at
 * each until it is told to continue. A landing settles the state, then runs the flight's callback,
 * then raises the arrival event.
 */
#include "levels/fat_fly.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "characters/bezier.h"
#include "foundation/easing.h"

namespace {

const char* StateName(FatFly::FlyState s) {
  switch (s) {
    case FatFly::FlyState::PositionA: return "PositionA";
    case FatFly::FlyState::InAir: return "InAir";
    case FatFly::FlyState::PositionB: return "PositionB";
  }
  return "?";
}

}  // namespace

// ---------------------------------------------------------------------------
// FatFlyArc

FatFlyArc::FatFlyArc(Vector3 from, Vector3 to, float offsetY) : a(from), b(to) {
  // Both control points stand at the height of the higher end plus the offset: ends at y = 1 and y
  // = 3 with an offset of 0.75 put both at 3.75. Being straight above their ends, they make the
  // fly rise and land vertically.
  float h = std::max(a.y + offsetY, b.y + offsetY);
  p1 = Vector3{a.x, h, a.z};
  p2 = Vector3{b.x, h, b.z};
}

float FatFlyArc::Length() const { return ApproximateBezierLength(a, p1, p2, b, FatFly::kLengthTolerance); }

Vector3 FatFlyArc::At(float progress) const {
  // Easing slows both ends, so progress is not the curve parameter: progress 0.25 is drawn at
  // about 0.15. Stopping points pass through here too and are eased alike.
  return GetPointOnBezierCurve(a, p1, p2, b, Easing::easeInOutSine(0, 1, progress));
}

bool FatFlyArc::Flies(float length) { return std::isfinite(length) && length > 0; }

// ---------------------------------------------------------------------------
// FatFly

void FatFly::CheckContent(ContentCheck& check) const {
  // Written as a negation so that NaN is reported as well.
  if (!(_speed > 0)) check.Error("_speed", "is not positive; every flight lands at once");
  if (!_positionA) check.Error("_positionA", "is not set; the fly uses where it is as that anchor");
  if (!_positionB) check.Error("_positionB", "is not set; the fly uses where it is as that anchor");
  if (!_fatFly) check.Error("_fatFly", "is not set; flights move the fly's own object");
}

IntentRef FatFly::GetIntent() { return std::make_shared<FatFlyIntent>(this); }

Vector3 FatFly::AnchorPosition(FlyState s) const {
  const Ref<SceneObject>& anchor = s == FlyState::PositionA ? _positionA : _positionB;
  if (SceneObject* a = anchor.Get()) return a->GetTransform().Position();
  // One flag serves both anchors: with A and B unset, only the first one asked for is logged.
  if (!warnedAnchors_) {
    warnedAnchors_ = true;
    Log::Error("FatFly on '" + Owner().Name() + "': anchor " + (s == FlyState::PositionA ? "A" : "B") +
               " is not set; the fly uses where it is instead");
  }
  return Carrier().GetTransform().Position();
}

void FatFly::Arrive(PlayerEventHandler& player) {
  // A fly already in the air takes no passenger; the frog is not attached and the intent is simply
  // resolved by the caller.
  if (_state == FlyState::InAir) return;
  bool goesLeft = AnchorPosition(OtherState(_state)).x < AnchorPosition(_state).x;
  player.AttachPlayer(&Carrier().GetTransform(), goesLeft);
  auto* intent = dynamic_cast<FatFlyIntent*>(player.GetIntent());
  if (!intent) return;
  // The intent resolves right after this call; the landing keeps it alive.
  std::shared_ptr<FatFlyIntent> ride = intent->weak_from_this().lock();
  // An intent not held by a shared pointer yields nothing to lock. A new one for the same fly does
  // as well, because OnCancelled uses only the frog passed to it.
  if (!ride) ride = std::make_shared<FatFlyIntent>(this);
  Ref<PlayerEventHandler> frog = &player;
  // The landing reuses OnCancelled, whose whole effect is to set the frog down. The frog is looked
  // up again because it may be gone by then.
  StartFlight(_state, OtherState(_state), [ride, frog] {
    if (PlayerEventHandler* p = frog.Get()) ride->OnCancelled(*p);
  }, true);
}

void FatFly::TryToFlyToOtherState(GameEvent* gameEvent) {
  if (_state == FlyState::InAir) return;
  Ref<GameEvent> raise = gameEvent;
  StartFlight(_state, OtherState(_state), [raise] {
    if (GameEvent* e = raise.Get()) e->Raise();
  }, false);
}

void FatFly::FlyTo(FlyState state) {
  if (IsCarrying())
    Log::Warning("FatFly on '" + Owner().Name() +
                 "': FlyTo during a ride drops the ride's landing; the frog stays on the fly");
  // Stopping the routine discards its callback with it. The new flight starts from the opposite
  // anchor, so the fly is put there first, even when it was in mid-air.
  StopAllRoutines();
  flight_.Clear();
  // Cleared here because StartFlight returns early on an inactive object and would leave the flag
  // set.
  riding_ = false;
  StartFlight(OtherState(state), state, nullptr, false);
}

// Moves the anchor object, not the fly. A flight under way keeps the arc it has already built, so
// the change counts from the next flight.
void FatFly::SetPosition(Vector3 position, FlyState state) {
  Ref<SceneObject>& anchor = state == FlyState::PositionA ? _positionA : _positionB;
  if (SceneObject* a = anchor.Get()) a->GetTransform().SetPosition(position);
}

void FatFly::SetPositions(Vector3 a, Vector3 b) {
  SetPosition(a, FlyState::PositionA);
  SetPosition(b, FlyState::PositionB);
  // Only the state changes here; the fly's object is put on its start anchor by the next flight's
  // first step.
  _state = FlyState::PositionA;
}

void FatFly::RemoveStoppingPoint(float point) {
  // Exact comparison works because a stopper removes the value it added, so its _stop must not
  // change while it is enabled. One entry is erased per call, which leaves the stop of another
  // stopper at the same point.
  auto it = std::find(_stoppingPoints.begin(), _stoppingPoints.end(), point);
  if (it != _stoppingPoints.end()) _stoppingPoints.erase(it);
}

void FatFly::StartFlight(FlyState start, FlyState destination, std::function<void()> callback, bool riding) {
  // The callback is dropped on this path and _state stays as it was, so a later attempt can still
  // start.
  if (!Owner().ActiveInHierarchy()) {
    Log::Warning("FatFly on '" + Owner().Name() + "': inactive; the flight does not start");
    return;
  }
  riding_ = riding;
  flight_ = StartRoutine(FlyToDestinationRoutine(start, destination, std::move(callback)));
}

Routine FatFly::FlyToDestinationRoutine(FlyState start, FlyState destination, std::function<void()> callback) {
  FatFlyArc arc(AnchorPosition(start), AnchorPosition(destination), _offsetY);
  Transform& fly = Carrier().GetTransform();

  // Mirroring reads _state, so it has to happen before InAir overwrites it.
  if (SpriteRenderer* s = _spriteRenderer.Get())
    s->SetFlipX(AnchorPosition(OtherState(_state)).x < AnchorPosition(_state).x);
  _state = FlyState::InAir;
  if (AudioSource* audio = _audioSource.Get()) {
    audio->SetVolume(0);
    audio->Play();
  }
  co_await NextFrame{};

  float length = arc.Length();
  // A flight without a finite length above 0 has no progress to divide by.
  bool flies = FatFlyArc::Flies(length);
  std::vector<float> remaining = _stoppingPoints;  // stoppers changed meanwhile count for later flights
  std::vector<float> passed;
  float flown = 0;
  // flown is a distance: a length of 4 at speed 2 with frames of 0.1 seconds adds 0.2 a frame, or
  // 0.05 of progress, and takes about 2 seconds.
  while (flies && flown <= length) {
    float t = flown / length;
    if (AudioSource* audio = _audioSource.Get()) {
      // The squared sine makes the sound silent at both ends, half loud at a quarter of the flight
      // and full in the middle.
      float s = std::sin(Maths::Pi * t);
      audio->SetVolume(s * s);
    }
    for (float v : remaining) {
      // Each value stops the flight once, so duplicates count as one. A long frame can reach
      // several: going from 0.2 to 0.6 pauses at both 0.3 and 0.5, in list order, with the fly set
      // back to each.
      if (!(v <= t) || std::find(passed.begin(), passed.end(), v) != passed.end()) continue;
      passed.push_back(v);
      fly.SetPosition(arc.At(v));
      if (Log::Tracing()) Log::Trace("Fat fly '" + Owner().Name() + "' paused at " + std::to_string(v));
      OnReachedStopPoint.Raise(v);
      // Cleared after the handlers have run, so a signal left from an earlier stop cannot end this
      // one; the signal that resumes the flight has to come after this line.
      _continueSignal = false;
      WaitUntil resume{[this] { return _continueSignal; }};
      co_await resume;
    }
    fly.SetPosition(arc.At(t));
    co_await NextFrame{};
    // The speed is read anew every frame and may change in flight. At 0 the distance would stop
    // growing and the fly would stay in the air for good.
    if (!(_speed > 0)) {
      if (!warnedSpeed_) {
        warnedSpeed_ = true;
        Log::Warning("FatFly on '" + Owner().Name() + "': _speed is not positive; the flight lands at once");
      }
      break;
    }
    flown += Time::DeltaTime() * _speed;
  }

  if (AudioSource* audio = _audioSource.Get()) audio->Stop();
  // The last step usually overshoots the length and leaves the loop before progress 1 is drawn, so
  // the exact end is set here.
  fly.SetPosition(arc.b);
  // State and handle are settled before the callback and the event, because either may start
  // another flight: one requested while InAir would be refused, and clearing the handle later
  // would wipe the new one.
  _state = destination;
  riding_ = false;
  flight_.Clear();
  if (Log::Tracing()) Log::Trace("Fat fly '" + Owner().Name() + "' landed at " + StateName(destination));
  // On a ride this sets the frog down, so listeners to the arrival event find it already detached.
  if (callback) callback();
  OnArriveAtPosition.Raise(arc.b);
}

// ---------------------------------------------------------------------------
// FatFlyIntent

std::optional<Vector3> FatFlyIntent::GetDestination(CharacterEventHandler&) {
  if (FatFly* fly = _fatFly.Get()) return fly->GetTransform().Position();
  return std::nullopt;
}

void FatFlyIntent::OnAssigned(CharacterEventHandler& handler) {
  CharacterMovement* m = handler.GetCharacterMovement();
  if (FatFly* fly = _fatFly.Get(); fly && m) m->MoveCharacterTo(fly->GetTransform().Position());
}

void FatFlyIntent::OnArrived(CharacterEventHandler& handler) {
  auto* frog = dynamic_cast<PlayerEventHandler*>(&handler);
  if (!frog) return;  // only the frog rides
  if (FatFly* fly = _fatFly.Get()) fly->Arrive(*frog);
  // Comes after Arrive, which needs this intent to be the frog's current one. It also runs when
  // Arrive declined, so the intent does not linger.
  handler.ResolveCurrentIntent();
}

void FatFlyIntent::OnCancelled(CharacterEventHandler& handler) {
  if (auto* frog = dynamic_cast<PlayerEventHandler*>(&handler)) frog->DetachPlayer();
}

// ---------------------------------------------------------------------------
// FatFlyStopper

void FatFlyStopper::CheckContent(ContentCheck& check) const {
  if (!_fatFly) check.Error("_fatFly", "is not set; the stop belongs to no fly");
}

void FatFlyStopper::OnEnable() {
  subscription_.Reset();
  FatFly* fly = _fatFly.Get();
  if (!fly) return;
  fly->AddStoppingPoint(_stop);
  // Remembered apart from _fatFly, so that OnDisable takes the stop from the fly that received it
  // even if the field has changed since.
  addedTo_ = fly;
  subscription_ = fly->OnReachedStopPoint.Subscribe([this](float t) { RaiseEvent(t); });
}

void FatFlyStopper::OnDisable() {
  subscription_.Reset();
  if (FatFly* fly = addedTo_.Get()) fly->RemoveStoppingPoint(_stop);
  addedTo_ = nullptr;
}

void FatFlyStopper::RaiseEvent(float t) {
  // Every stopper of a fly hears all its stops. The fly passes the listed value back unchanged, so
  // exact equality finds the own one; stoppers sharing a value both fire.
  if (t == _stop) _eventAtStop.Invoke();
}

// ---------------------------------------------------------------------------
// RepositionFatFly

void RepositionFatFly::CheckContent(ContentCheck& check) const {
  if (!_fatFly) check.Error("_fatFly", "is not set; repositioning moves nothing");
}

FatFly* RepositionFatFly::Fly() const {
  FatFly* fly = _fatFly.Get();
  if (!fly) Log::Error("RepositionFatFly on '" + Owner().Name() + "': _fatFly is not set; nothing moves");
  return fly;
}

std::optional<Vector3> RepositionFatFly::Marker(const Ref<SceneObject>& marker, const char* field) const {
  if (SceneObject* m = marker.Get()) return m->GetTransform().Position();
  Log::Error("RepositionFatFly on '" + Owner().Name() + "': " + field + " is not set; that anchor stays");
  return std::nullopt;
}

void RepositionFatFly::RepositionA() {
  FatFly* fly = Fly();
  if (!fly) return;
  if (auto a = Marker(_positionA, "_positionA")) fly->SetPosition(*a, FatFly::FlyState::PositionA);
  fly->FlyTo(FatFly::FlyState::PositionA);
}

void RepositionFatFly::RepositionB() {
  FatFly* fly = Fly();
  if (!fly) return;
  if (auto b = Marker(_positionB, "_positionB")) fly->SetPosition(*b, FatFly::FlyState::PositionB);
  fly->FlyTo(FatFly::FlyState::PositionB);
}

void RepositionFatFly::RepositionBoth() {
  FatFly* fly = Fly();
  if (!fly) return;
  auto a = Marker(_positionA, "_positionA");
  auto b = Marker(_positionB, "_positionB");
  // A missing marker hands the anchor its own current position, which leaves it in place while the
  // other one moves.
  fly->SetPositions(a.value_or(fly->AnchorPosition(FatFly::FlyState::PositionA)),
                    b.value_or(fly->AnchorPosition(FatFly::FlyState::PositionB)));
}

void RepositionFatFly::RepositionBoth(bool flyToA) {
  FatFly* fly = Fly();
  if (!fly) return;
  using S = FatFly::FlyState;
  S to = flyToA ? S::PositionA : S::PositionB;
  S other = FatFly::OtherState(to);
  // The destination moves before the flight and the other anchor after it, so the fly departs from
  // that anchor's old place. This relies on the arc being built while FlyTo starts the routine.
  if (auto p = Marker(flyToA ? _positionA : _positionB, flyToA ? "_positionA" : "_positionB")) fly->SetPosition(*p, to);
  fly->FlyTo(to);
  if (auto p = Marker(flyToA ? _positionB : _positionA, flyToA ? "_positionB" : "_positionA"))
    fly->SetPosition(*p, other);
}

// ---------------------------------------------------------------------------
// FatFlyEvent

void FatFlyEvent::CheckContent(ContentCheck& check) const {
  if (!_fatFly) check.Error("_fatFly", "is not set; the event never fires");
  if (!_fireWhenAtPosition) check.Error("_fireWhenAtPosition", "is not set; the event never fires");
}

void FatFlyEvent::OnEnable() {
  Register();
  subscription_.Reset();
  if (FatFly* fly = _fatFly.Get())
    subscription_ = fly->OnArriveAtPosition.Subscribe([this](Vector3 p) { TryExitEvent(p); });
}

void FatFlyEvent::OnDisable() {
  Unregister();
  subscription_.Reset();
}

void FatFlyEvent::TryExitEvent(Vector3 position) {
  SceneObject* marker = _fireWhenAtPosition.Get();
  if (!marker) return;
  // In the plane, as the molehill events measure (z is draw order).
  if ((position.XY() - marker->GetTransform().Position().XY()).SqrLength() < kLandingSqrDistance) ExitEvent(nullptr);
}

void FatFlyEvent::ExitEvent(SceneObject*) {
  // The object's active flag is the latch: firing switches it off, and further calls do nothing
  // until something switches it on again.
  if (!Owner().ActiveSelf()) return;
  _unityEvent.Invoke();
  Owner().SetActive(false);
}
