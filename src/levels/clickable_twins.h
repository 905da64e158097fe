#pragma once
// The older tap components of the fat fly and the level devices, built on
// Clickable: a tap invokes the configured `_OnClick` and then switches the
// component's object off (every twin sets `_disableAfterwards` when created).
// Nothing refers to them in code; they act only through configured events, and
// their other operations are entry points for configured events. The live path
// for these devices is the intent-based one (FatFly, the level devices).

#include <functional>

#include "characters/command_facade.h"
#include "foundation/easing_on_enable.h"
#include "foundation/game_events.h"
#include "input/interaction.h"
#include "levels/fat_fly.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

// A fat fly of the older kind: the same arc (no sound, no stops) at the fixed
// speed 0.5, stepped at the end of each frame; on landing its own object
// switches off before the completion and OnArriveAtPosition.
class Interactable_FatFly : public Clickable {
 public:
  using FlyState = FatFly::FlyState;

  FlyState _state = FlyState::PositionA;
  Ref<SceneObject> _fatFly;             // the moving fly (none: this object)
  Ref<SpriteRenderer> _spriteRenderer;  // mirrored at the start of each flight
  Ref<SceneObject> _positionA, _positionB;
  float _offsetY = 0.75f;
  Ref<PlayerEventHandler> _playerEventHandler;  // looked up when it starts

  static constexpr float kSpeed = 0.5f;

  Interactable_FatFly() { _disableAfterwards = true; }

  template <class B>
  static void Describe(B& t) {
    Clickable::Describe(t);
    t.Field("_state", &Interactable_FatFly::_state);
    t.Field("_fatFly", &Interactable_FatFly::_fatFly);
    t.Field("_spriteRenderer", &Interactable_FatFly::_spriteRenderer);
    t.Field("_positionA", &Interactable_FatFly::_positionA);
    t.Field("_positionB", &Interactable_FatFly::_positionB);
    t.Field("_offsetY", &Interactable_FatFly::_offsetY);
    t.Operation("AttachPlayer", &Interactable_FatFly::AttachPlayer);
    t.Operation("DetachPlayer", &Interactable_FatFly::DetachPlayer);
    t.Operation("UpdateState", &Interactable_FatFly::UpdateState);
    t.Operation("FlyToPosition", &Interactable_FatFly::FlyToPosition);
    t.Operation("TryToFlyToOtherState", ValueKind::Object,
                [](Interactable_FatFly& f, const Value& v) { f.TryToFlyToOtherState(ValueAs<GameEvent*>(v)); });
  }

  // Raised with the landing position when a flight ends.
  Event<Vector3> OnArriveAtPosition;

  void Start() override;
  // Hangs the frog on the fly (mirrored as told) / sets it down.
  void AttachPlayer(bool flipPlayer);
  void DetachPlayer();
  // SetPositions and SetPosition of the fat fly.
  void UpdatePositions(Vector3 a, Vector3 b);
  void UpdatePosition(Vector3 position, FlyState state);
  void UpdateState(int stateId) { _state = static_cast<FlyState>(stateId); }
  FlyState GetState() const { return _state; }
  // Stops the running flight (its landing dropped) and flies to `state`.
  void FlyToPosition(FlyState state);
  // Unless in the air: a flight to the other anchor whose landing raises `gameEvent`.
  void TryToFlyToOtherState(GameEvent* gameEvent);
  // Whether `position` lies within about 0.12 of this object (squared distance below 0.015).
  bool HasPosition(Vector3 position) const;

  Vector3 AnchorPosition(FlyState s) const;
  bool IsFlying() const { return flight_.IsRunning(); }
  SceneObject& Carrier() const { return _fatFly ? *_fatFly : Owner(); }

 private:
  Routine FlightRoutine(FlyState start, FlyState destination, std::function<void()> callback);
  void StartFlight(FlyState start, FlyState destination, std::function<void()> callback);
  RoutineHandle flight_;
};

// A French fly: its easing and collider are scene data; it does nothing of its own.
class Interactable_FrenchFly : public Clickable {
 public:
  Ref<EasingOnEnable> _ease;
  Ref<Collider2D> _collider;

  Interactable_FrenchFly() { _disableAfterwards = true; }

  template <class B>
  static void Describe(B& t) {
    Clickable::Describe(t);
    t.Field("_ease", &Interactable_FrenchFly::_ease);
    t.Field("_collider", &Interactable_FrenchFly::_collider);
  }
};

// A tap target the frog walks to; base of the hose and light twins.
class Interactable_MoveTo : public Clickable {
 public:
  Ref<PlayerEventHandler> _playerEventHandler;
  Ref<Collider2D> _collider;
  ConfiguredEvent<> _eventOnArrival;

  Interactable_MoveTo() { _disableAfterwards = true; }

  template <class B>
  static void Describe(B& t) {
    Clickable::Describe(t);
    t.Field("_playerEventHandler", &Interactable_MoveTo::_playerEventHandler);
    t.Field("_collider", &Interactable_MoveTo::_collider);
    t.Field("_eventOnArrival", &Interactable_MoveTo::_eventOnArrival);
  }

 protected:
  void EnableCollider(bool enabled);
};

// A garden-hose socket of the older kind.
class Interactable_GardenHose : public Interactable_MoveTo {
 public:
  Ref<AudioSource> _audioSource;
  Ref<ParticleSystem> _particleSystem;
  Ref<SceneObject> _textureOff, _textureOn;
  bool _startsEnabled = false;

  template <class B>
  static void Describe(B& t) {
    Interactable_MoveTo::Describe(t);
    t.Field("_audioSource", &Interactable_GardenHose::_audioSource);
    t.Field("_particleSystem", &Interactable_GardenHose::_particleSystem);
    t.Field("_textureOff", &Interactable_GardenHose::_textureOff);
    t.Field("_textureOn", &Interactable_GardenHose::_textureOn);
    t.Field("_startsEnabled", &Interactable_GardenHose::_startsEnabled);
    t.Operation("PlugIn", &Interactable_GardenHose::PlugIn);
    t.Operation("SetParticles", &Interactable_GardenHose::SetParticles);
  }

  Event<> OnPluggedIn;

  // Particles stopped, collider as `_startsEnabled`.
  void Start() override;
  void OnDisable() override { SetParticles(false); }
  // The sound, "on" texture, collider off, particles off, OnPluggedIn.
  void PlugIn();
  void SetParticles(bool enabled);
  bool IsConnected() const;
};

// A light socket of the older kind.
class Interactable_LightPlug : public Interactable_MoveTo {
 public:
  Ref<AudioSource> _audioSource;
  Ref<ParticleSystem> _particleSystem;
  Ref<SceneObject> _textureOff, _textureOn;

  template <class B>
  static void Describe(B& t) {
    Interactable_MoveTo::Describe(t);
    t.Field("_audioSource", &Interactable_LightPlug::_audioSource);
    t.Field("_particleSystem", &Interactable_LightPlug::_particleSystem);
    t.Field("_textureOff", &Interactable_LightPlug::_textureOff);
    t.Field("_textureOn", &Interactable_LightPlug::_textureOn);
    t.Operation("Setup", &Interactable_LightPlug::Setup);
    t.Operation("PlugIn", &Interactable_LightPlug::PlugIn);
  }

  // Collider off, particles stopped.
  void Start() override;
  // Collider on, particles playing.
  void Setup();
  // The sound, the textures swapped, collider off, particles off.
  void PlugIn();
};

// A molehill of the older kind.
class Interactable_MoleHill : public Clickable {
 public:
  Ref<SceneObject> _otherMoleHill;
  Ref<PlayerEventHandler> _player;  // looked up when it starts

  Interactable_MoleHill() { _disableAfterwards = true; }

  template <class B>
  static void Describe(B& t) {
    Clickable::Describe(t);
    t.Field("_otherMoleHill", &Interactable_MoleHill::_otherMoleHill);
  }

  void Start() override;
  // Whether `position` lies within about 0.12 of this hill (squared distance below 0.015).
  bool HasPosition(Vector3 position) const;
};
