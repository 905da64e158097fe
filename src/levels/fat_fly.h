#pragma once
// The fat fly: a level device shuttling between two anchors A and B on a high
// arc, which can carry the frog. Tapped, the frog walks to it, grabs it and is
// carried to the other anchor, where it is set down. A flight pauses at its
// stopping points (fractions of the way) until Continue; landings fire the
// FatFlyEvents whose markers lie at the landing point. RepositionFatFly moves
// the anchors and sends the fly to them.
//
// A flight reads its anchors when it starts. Its progress is linear in the
// distance flown along the arc; the easing (easeInOutSine) applies only to the
// curve parameter, so the fly speeds up from one anchor and slows into the other.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "characters/movement_events.h"
#include "foundation/game_events.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// The arc of one flight from a to b: a cubic Bezier curve whose inner points
// stand above the ends, `offsetY` above the higher one.
struct FatFlyArc {
  Vector3 a, p1, p2, b;
  FatFlyArc(Vector3 from, Vector3 to, float offsetY);
  // The arc length, to a tolerance of 0.5.
  float Length() const;
  // The curve point where a flight is at `progress` (0..1) of its length: the
  // curve parameter is easeInOutSine(progress).
  Vector3 At(float progress) const;
  // Whether a flight of this length has a way to go: finite and above 0.
  // Anything else (anchors and lift at one point, a non-finite anchor) lands at once.
  static bool Flies(float length);
};

class FatFly : public IntentSource {
 public:
  enum class FlyState { PositionA = 0, InAir = 1, PositionB = 2 };

  FlyState _state = FlyState::PositionA;  // where the fly is
  Ref<SceneObject> _fatFly;               // the moving fly; the frog rides on it (none: this object)
  Ref<SpriteRenderer> _spriteRenderer;    // mirrored at the start of each flight
  Ref<AudioSource> _audioSource;          // the flight sound, loudest at mid-flight
  Ref<SceneObject> _positionA, _positionB;
  std::vector<float> _stoppingPoints;     // stop fractions, in list order
  bool _continueSignal = false;           // set by Continue, cleared at each stop
  float _offsetY = 0.75f;                 // lift of the arc's inner control points above the higher anchor
  float _speed = 0.5f;                    // units of arc per second (read every frame)

  static constexpr float kLengthTolerance = 0.5f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_state", &FatFly::_state);
    t.Field("_fatFly", &FatFly::_fatFly);
    t.Field("_spriteRenderer", &FatFly::_spriteRenderer);
    t.Field("_audioSource", &FatFly::_audioSource);
    t.Field("_positionA", &FatFly::_positionA);
    t.Field("_positionB", &FatFly::_positionB);
    t.Field("_stoppingPoints", &FatFly::_stoppingPoints);
    t.Field("_offsetY", &FatFly::_offsetY);
    t.Field("_speed", &FatFly::_speed);
    t.Operation("Continue", &FatFly::Continue);
    t.Operation("TryToFlyToOtherState", ValueKind::Object,
                [](FatFly& f, const Value& v) { f.TryToFlyToOtherState(ValueAs<GameEvent*>(v)); });
    t.Operation("FlyTo", &FatFly::FlyTo);
    t.Operation("AddStoppingPoint", &FatFly::AddStoppingPoint);
    t.Operation("RemoveStoppingPoint", &FatFly::RemoveStoppingPoint);
    t.Check(&FatFly::CheckContent);
  }

  // Raised with the stop fraction when a flight pauses.
  Event<float> OnReachedStopPoint;
  // Raised with the landing position when a flight ends.
  Event<Vector3> OnArriveAtPosition;

  // A new FatFlyIntent for this fly.
  IntentRef GetIntent() override;
  // The frog arrived (from FatFlyIntent). Nothing while in the air. Otherwise the
  // frog is attached to the fly (mirrored when the ride goes left) and, when its
  // current intent is a FatFlyIntent, a flight to the other anchor starts whose
  // landing cancels that intent (which sets the frog down).
  void Arrive(PlayerEventHandler& player);
  // Unless in the air: a flight to the other anchor whose landing raises `gameEvent`.
  void TryToFlyToOtherState(GameEvent* gameEvent);
  // Stops every routine of this fly (a flight ends where it is and its landing is
  // dropped), then flies from the anchor of OtherState(state) to that of `state`.
  // During a ride the frog stays on the fly: a warning names the fly.
  void FlyTo(FlyState state);
  // A flight paused at a stop goes on in the next frame.
  void Continue() { _continueSignal = true; }
  // Moves the anchor of `state` (B for InAir); the fly stays where it is.
  void SetPosition(Vector3 position, FlyState state);
  // Moves both anchors and sets the state to PositionA; the fly stays where it is.
  void SetPositions(Vector3 a, Vector3 b);
  void AddStoppingPoint(float point) { _stoppingPoints.push_back(point); }
  // Removes the first equal entry, if any.
  void RemoveStoppingPoint(float point);

  // B for every state but PositionA.
  static FlyState OtherState(FlyState s) { return s == FlyState::PositionA ? FlyState::PositionB : FlyState::PositionA; }
  // The position of the anchor of `s` (B for every state but PositionA).
  Vector3 AnchorPosition(FlyState s) const;
  FlyState State() const { return _state; }
  bool IsFlying() const { return flight_.IsRunning(); }
  // Whether the frog rides the running flight.
  bool IsCarrying() const { return IsFlying() && riding_; }
  // The moving fly: `_fatFly`, else this object.
  SceneObject& Carrier() const { return _fatFly ? *_fatFly : Owner(); }

 private:
  void CheckContent(ContentCheck& check) const;
  // The flight routine; its first step runs inside the call that starts it.
  Routine FlyToDestinationRoutine(FlyState start, FlyState destination, std::function<void()> callback);
  void StartFlight(FlyState start, FlyState destination, std::function<void()> callback, bool riding);
  RoutineHandle flight_;
  bool riding_ = false;
  bool warnedSpeed_ = false;
  mutable bool warnedAnchors_ = false;
};

template <>
struct EnumNames<FatFly::FlyState> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"PositionA", 0}, {"InAir", 1}, {"PositionB", 2}};
};

// Walk to the fly; the frog arriving rides it (the intent resolves), and its
// cancellation sets the frog down. Other characters do nothing there.
class FatFlyIntent : public ICharacterIntent, public std::enable_shared_from_this<FatFlyIntent> {
 public:
  explicit FatFlyIntent(FatFly* fly) : _fatFly(fly) {}
  // The position of the object that carries the FatFly.
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override;
  void OnAssigned(CharacterEventHandler& handler) override;
  // The frog only: FatFly::Arrive, then ResolveCurrentIntent.
  void OnArrived(CharacterEventHandler& handler) override;
  // The frog only: DetachPlayer (also when it was never attached).
  void OnCancelled(CharacterEventHandler& handler) override;
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_fatFly); }

 private:
  Ref<FatFly> _fatFly;
};

// A stop of a fly's flights while active: fires its event when the fly pauses
// at exactly its fraction. The event is expected to lead to FatFly::Continue.
class FatFlyStopper : public Component {
 public:
  Ref<FatFly> _fatFly;
  float _stop = 0;                 // the fraction of the way
  ConfiguredEvent<> _eventAtStop;

  template <class B>
  static void Describe(B& t) {
    t.Field("_fatFly", &FatFlyStopper::_fatFly);
    t.Field("_stop", &FatFlyStopper::_stop);
    t.Field("_eventAtStop", &FatFlyStopper::_eventAtStop);
    t.Check(&FatFlyStopper::CheckContent);
  }

  float Stop() const { return _stop; }
  void OnEnable() override;
  void OnDisable() override;
  // `_eventAtStop` when `t` equals the stop exactly.
  void RaiseEvent(float t);

 private:
  void CheckContent(ContentCheck& check) const;
  Subscription subscription_;
  Ref<FatFly> addedTo_;  // the fly the stop was added to
};

// Configured-event entry points that move a fly's anchors to two marker objects
// and send the fly there.
class RepositionFatFly : public Component {
 public:
  Ref<FatFly> _fatFly;
  Ref<SceneObject> _positionA, _positionB;  // the new anchor positions

  template <class B>
  static void Describe(B& t) {
    t.Field("_fatFly", &RepositionFatFly::_fatFly);
    t.Field("_positionA", &RepositionFatFly::_positionA);
    t.Field("_positionB", &RepositionFatFly::_positionB);
    t.Operation("RepositionA", &RepositionFatFly::RepositionA);
    t.Operation("RepositionB", &RepositionFatFly::RepositionB);
    // Without an argument the anchors move and nothing flies; with one, see
    // RepositionBoth(bool).
    t.Operation("RepositionBoth", ValueKind::Bool, [](RepositionFatFly& r, const Value& v) {
      if (std::holds_alternative<std::monostate>(v)) r.RepositionBoth();
      else r.RepositionBoth(ValueAs<bool>(v));
    });
    t.Check(&RepositionFatFly::CheckContent);
  }

  // Anchor A to `_positionA`, then FlyTo(PositionA).
  void RepositionA();
  // Anchor B to `_positionB`, then FlyTo(PositionB).
  void RepositionB();
  // Both anchors (the state becomes PositionA); no flight.
  void RepositionBoth();
  // Moves the anchor flown to, flies there from where the other anchor was, and
  // moves the other anchor afterwards (a flight reads its ends when it starts).
  void RepositionBoth(bool flyToA);

 private:
  void CheckContent(ContentCheck& check) const;
  // The marker's position; none (with an error naming this object) when unset.
  std::optional<Vector3> Marker(const Ref<SceneObject>& marker, const char* field) const;
  FatFly* Fly() const;
};

// A landing trigger: fires its event once when its fly lands within about 0.12
// of its marker, then deactivates its own object. Listed with the movement
// events, but never chosen for a crossing.
class FatFlyEvent : public MovementEventBase {
 public:
  Ref<FatFly> _fatFly;
  ConfiguredEvent<> _unityEvent;
  Ref<SceneObject> _fireWhenAtPosition;  // the landing point it waits for

  static constexpr float kLandingSqrDistance = 0.015f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_fatFly", &FatFlyEvent::_fatFly);
    t.Field("_unityEvent", &FatFlyEvent::_unityEvent);
    t.Field("_fireWhenAtPosition", &FatFlyEvent::_fireWhenAtPosition);
    t.Operation("ExitEvent", ValueKind::Object,
                [](FatFlyEvent& e, const Value& v) { e.ExitEvent(ValueAs<SceneObject*>(v)); });
    t.Check(&FatFlyEvent::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Register() override { MovementEventFinder<FatFlyEvent>::Register(this); }
  void Unregister() override { MovementEventFinder<FatFlyEvent>::Unregister(this); }
  bool ExitAt(Vector3) const override { return false; }
  // Only while its object is active itself: the event, then the object deactivates.
  void ExitEvent(SceneObject* raising) override;
  // ExitEvent when the squared distance in the plane from the landing point to
  // the marker is below 0.015.
  void TryExitEvent(Vector3 position);

 private:
  void CheckContent(ContentCheck& check) const;
  Subscription subscription_;
};
