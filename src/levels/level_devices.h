#pragma once
// Traversal points and level devices: objects the frog is sent to by a tap or
// by "Interact". Each is an intent source whose GetIntent makes a fresh intent
// per use. The intent walks the character there and, on arrival, acts on the
// device (connect a hose, plug in a light, sleep or wake up) or sends the
// character on through the navigation link that starts there (molehill,
// ladder, party burrow), whose crossing belongs to the movement states.
//
// An intent that lost its source (or a paired end) answers no destination and
// is invalid, so the next navigation-mesh swap cancels it.

#include <memory>
#include <optional>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "characters/movement_events.h"
#include "foundation/game_events.h"
#include "levels/operation_arguments.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

// The length every exit offset is rescaled to when the level starts.
inline constexpr float kExitOffsetLength = 0.25f;
// Rescales `offset` to kExitOffsetLength in its own direction; an offset of
// length 1e-5 or less becomes zero.
Vector3 RescaledExitOffset(Vector3 offset);

// One end of a molehill tunnel, paired with the other end. Tapped, it sends
// the character into the tunnel (area "Molehill"); the molehill event watches
// its position.
class Molehill : public IntentSource, public IMolehillEnd {
 public:
  Vector3 _exitDirection{0.25f, 0, 0};  // from the hill to where characters come out (rescaled to 0.25 at start)
  Ref<Molehill> _otherHill;             // the paired end

  template <class B>
  static void Describe(B& t) {
    t.Field("_exitDirection", &Molehill::_exitDirection);
    t.Field("_otherHill", &Molehill::_otherHill);
    t.Check(&Molehill::CheckContent);
  }

  void Awake() override { _exitDirection = RescaledExitOffset(_exitDirection); }

  // A MolehillIntent from this hill to the paired one.
  IntentRef GetIntent() override;
  // The point just beside the hill where a character comes out: own position + exit offset.
  Vector3 ExitPosition() const { return GetTransform().Position() + _exitDirection; }
  Vector3 MolehillPosition() const override { return GetTransform().Position(); }

 private:
  void CheckContent(ContentCheck& check) const;
};

// The entrance of the party burrow: a molehill whose intent sends the frog and
// its whole line through the special link together.
class SpecialMolehill : public Molehill {
 public:
  IntentRef GetIntent() override;
};

// One end of a long ladder, paired with the other end.
class LongLadder : public IntentSource {
 public:
  Vector3 _exitDirection{0.25f, 0, 0};  // from the end to where characters step off (rescaled to 0.25 at start)
  Ref<LongLadder> _ladderEnd;           // the paired end

  template <class B>
  static void Describe(B& t) {
    t.Field("_exitDirection", &LongLadder::_exitDirection);
    t.Field("_ladderEnd", &LongLadder::_ladderEnd);
    t.Check(&LongLadder::CheckContent);
  }

  void Awake() override { _exitDirection = RescaledExitOffset(_exitDirection); }

  // A LongLadderIntent from this end to the paired one.
  IntentRef GetIntent() override;
  Vector3 ExitPosition() const { return GetTransform().Position() + _exitDirection; }
  // The foot of this end: the mesh point within 0.5 of it (all areas). Without a
  // mesh there, an error naming the end (once per end) and the end's own position.
  Vector3 FootPosition();

  static constexpr float kFootSearch = 0.5f;  // how far the foot may lie from the end

 private:
  void CheckContent(ContentCheck& check) const;
  bool reportedOffMesh_ = false;
};

// A jump point: the character walks to a point beside it, across the jump link.
class BigJump : public IntentSource {
 public:
  Vector3 _exitPoint{0.25f, 0, 0};  // offset of the landing point from the jump point (not rescaled)

  template <class B>
  static void Describe(B& t) {
    t.Field("_exitPoint", &BigJump::_exitPoint);
  }

  // A BigJumpIntent to own position + `_exitPoint`, as they are now.
  IntentRef GetIntent() override;
};

// A garden-hose socket. Connecting it swaps its texture objects, makes it
// untappable, plays its sound and tells its listeners.
class HoseConnector : public IntentSource {
 public:
  Ref<Collider2D> _collider;          // the tap target
  Ref<AudioSource> _audioSource;      // played when connected
  Ref<ParticleSystem> _particleSystem;
  Ref<SceneObject> _textureOff, _textureOn;
  bool _startsEnabled = false;        // whether it can be tapped from the start
  ConfiguredEvent<> _connecting;      // called when connected

  template <class B>
  static void Describe(B& t) {
    t.Field("_collider", &HoseConnector::_collider);
    t.Field("_audioSource", &HoseConnector::_audioSource);
    t.Field("_particleSystem", &HoseConnector::_particleSystem);
    t.Field("_textureOff", &HoseConnector::_textureOff);
    t.Field("_textureOn", &HoseConnector::_textureOn);
    t.Field("_startsEnabled", &HoseConnector::_startsEnabled);
    t.Field("_connecting", &HoseConnector::_connecting);
    t.Operation("Connect", &HoseConnector::Connect);
    t.Operation("SetParticles", &HoseConnector::SetParticles);
  }

  // Raised by Connect, after `_connecting`.
  Event<> OnPluggedIn;

  void Start() override;
  void OnDisable() override { SetParticles(false); }

  IntentRef GetIntent() override;
  // "On" texture, collider off, the sound, particles off, `_connecting`, OnPluggedIn.
  void Connect();
  // Plays or stops the particles.
  void SetParticles(bool enabled);
  // Whether the "on" texture object is active.
  bool IsConnected() const;
};

// A light socket: made reachable by Prepare, plugged in on arrival, which raises
// `_pluggedInEvent` with `_id` so listeners can tell the sockets apart.
class Lightplug : public IntentSource {
 public:
  Ref<Collider2D> _collider;
  Ref<AudioSource> _audioSource;
  Ref<ParticleSystem> _particleSystem;
  Ref<SceneObject> _textureOff, _textureOn;
  Ref<IntGameEvent> _pluggedInEvent;  // raised with `_id` when plugged in
  int _id = 0;

  template <class B>
  static void Describe(B& t) {
    t.Field("_collider", &Lightplug::_collider);
    t.Field("_audioSource", &Lightplug::_audioSource);
    t.Field("_particleSystem", &Lightplug::_particleSystem);
    t.Field("_textureOff", &Lightplug::_textureOff);
    t.Field("_textureOn", &Lightplug::_textureOn);
    t.Field("_pluggedInEvent", &Lightplug::_pluggedInEvent);
    t.Field("_id", &Lightplug::_id);
    t.Operation("Prepare", &Lightplug::Prepare);
    t.Operation("Activate", &Lightplug::Activate);
  }

  // Untappable, "off" texture, particles stopped.
  void Start() override;

  IntentRef GetIntent() override;
  // Tappable, particles playing.
  void Prepare();
  // The sound, "on" texture, untappable, particles off, `_pluggedInEvent` with `_id`.
  void Activate();
};

// A glade to sleep in: the frog arriving falls asleep (input off, intents still
// taken); arriving again once waking is allowed wakes it, and its input comes
// back 1.2 s later. Other characters are ignored.
class Glade : public IntentSource {
 public:
  Ref<SceneObject> _interactable;  // the tap target, off until Prepare
  Ref<ParticleSystem> _particles;  // played by Prepare
  ConfiguredEvent<> _event;        // called when the frog falls asleep

  static constexpr float kInputBackAfter = 1.2f;  // seconds from waking to input

  template <class B>
  static void Describe(B& t) {
    t.Field("_interactable", &Glade::_interactable);
    t.Field("_particles", &Glade::_particles);
    t.Field("_event", &Glade::_event);
    t.Operation("Prepare", &Glade::Prepare);
    t.Operation("AllowWakeUp", &Glade::AllowWakeUp);
    t.Operation("GladeAction", ValueKind::Object, [](Glade& g, const Value& v) { g.GladeAction(Character(v)); });
    t.Operation("Sleep", ValueKind::Object, [](Glade& g, const Value& v) { g.Sleep(Character(v)); });
    t.Operation("WakeUp", ValueKind::Object, [](Glade& g, const Value& v) { g.WakeUp(Character(v)); });
  }

  Event<> OnSleeping;
  Event<> OnWakingUp;

  void Start() override;

  IntentRef GetIntent() override;
  // Activates the tap target and plays the particles.
  void Prepare();
  // Awake: Sleep. Asleep with permission: WakeUp. Asleep without: nothing.
  void GladeAction(CharacterEventHandler* character);
  // The frog only: asleep, input off without locking intents, "Vevazu_GoToSleep",
  // OnSleeping, `_event`.
  void Sleep(CharacterEventHandler* character);
  // The frog only: input back (and intents unlocked) in 1.2 s, awake, triggers
  // "wakeup" and "wokenUp", OnWakingUp.
  void WakeUp(CharacterEventHandler* character);
  void AllowWakeUp() { _allowWakeUp = true; }

  bool IsSleeping() const { return _isSleeping; }
  bool WakeUpAllowed() const { return _allowWakeUp; }

 private:
  static CharacterEventHandler* Character(const Value& v) { return ComponentArgument<CharacterEventHandler>(v); }
  Routine InputBack(Ref<PlayerEventHandler> player);
  bool _isSleeping = false;
  bool _allowWakeUp = false;
};

// Turns a glade's falling asleep or waking up into a configured event; by
// default it fires once (its object deactivates itself).
class GladeEvent : public Component {
 public:
  enum class EventType { OnSleeping = 0, OnWakingUp = 1 };

  Ref<Glade> _glade;
  EventType _eventType = EventType::OnSleeping;
  ConfiguredEvent<> _event;
  bool _disableAfterwards = true;

  template <class B>
  static void Describe(B& t) {
    t.Field("_glade", &GladeEvent::_glade);
    t.Field("_eventType", &GladeEvent::_eventType);
    t.Field("_event", &GladeEvent::_event);
    t.Field("_disableAfterwards", &GladeEvent::_disableAfterwards);
    t.Operation("RaiseEvent", &GladeEvent::RaiseEvent);
    t.Check(&GladeEvent::CheckContent);
  }

  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }
  // `_event`; then, with `_disableAfterwards`, its own object deactivates.
  void RaiseEvent();

 private:
  void CheckContent(ContentCheck& check) const;
  Subscription subscription_;
};

template <>
struct EnumNames<GladeEvent::EventType> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"OnSleeping", 0}, {"OnWakingUp", 1}};
};

// ---------------------------------------------------------------------------
// The intents of the devices.

// Walk to the clicked hill; there, go on underground to the paired hill's exit
// (one frame later, a plain move through the molehill link), or stop when the
// pair is inactive or the character may not use molehills.
class MolehillIntent : public ICharacterIntent {
 public:
  MolehillIntent(Molehill* clicked, Molehill* other) : _clickedMolehill(clicked), _otherMolehill(other) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override;
  void OnAssigned(CharacterEventHandler& handler) override;
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  bool IsValid(CharacterEventHandler&) override { return _clickedMolehill && _otherMolehill; }

 protected:
  // Whether the paired hill's object is active in the hierarchy.
  bool OtherHillActive() const;
  Ref<Molehill> _clickedMolehill;
  Ref<Molehill> _otherMolehill;
};

// The party burrow's intent: on arrival, with the paired hill active, the queued
// move through the special link (no area test); otherwise it waits, current.
class SpecialMolehillIntent : public MolehillIntent {
 public:
  using MolehillIntent::MolehillIntent;
  void OnArrived(CharacterEventHandler& handler) override;
};

// Walk to the foot of the clicked ladder end (the mesh point within 0.5 of it);
// there, climb to the paired end's exit, or stop when the pair is inactive.
class LongLadderIntent : public ICharacterIntent {
 public:
  // The destination is the clicked end's foot on the mesh (LongLadder::FootPosition).
  LongLadderIntent(LongLadder* clicked, LongLadder* end);
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return _destination; }
  void OnAssigned(CharacterEventHandler& handler) override;
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  bool IsValid(CharacterEventHandler&) override { return _clickedLadder && _ladderEnd; }

 private:
  Ref<LongLadder> _clickedLadder;
  Ref<LongLadder> _ladderEnd;
  Vector3 _destination{0, 0, 0};
};

// Walk to a point beyond a jump; resolved on arrival.
class BigJumpIntent : public ICharacterIntent {
 public:
  explicit BigJumpIntent(Vector3 destination) : _destination(destination) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return _destination; }
  void OnAssigned(CharacterEventHandler& handler) override;
  void OnArrived(CharacterEventHandler& handler) override { handler.ResolveCurrentIntent(); }
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  // The destination is not the origin.
  bool IsValid(CharacterEventHandler&) override { return _destination.SqrLength() >= 1e-10f; }

 private:
  Vector3 _destination;
};

// Base of the device intents: walk to the device, moved again after a swap only
// until it has arrived.
template <class D>
class DeviceIntent : public ICharacterIntent {
 public:
  explicit DeviceIntent(D* device) : device_(device) {}
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override {
    if (D* d = device_.Get()) return d->GetTransform().Position();
    return std::nullopt;
  }
  void OnAssigned(CharacterEventHandler& handler) override {
    CharacterMovement* m = handler.GetCharacterMovement();
    if (D* d = device_.Get(); d && m) m->MoveCharacterTo(d->GetTransform().Position());
  }
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler& handler) override {
    if (!_arrived) OnAssigned(handler);
  }
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(device_); }
  bool Arrived() const { return _arrived; }

 protected:
  Ref<D> device_;
  bool _arrived = false;
};

// Connects the socket on arrival and stays current.
class HoseConnectorIntent : public DeviceIntent<HoseConnector> {
 public:
  using DeviceIntent::DeviceIntent;
  void OnArrived(CharacterEventHandler& handler) override;
};

// Plugs the light in on arrival, then resolves.
class LightplugIntent : public DeviceIntent<Lightplug> {
 public:
  using DeviceIntent::DeviceIntent;
  void OnArrived(CharacterEventHandler& handler) override;
};

// Sleeps or wakes on arrival and stays current.
class GladeIntent : public DeviceIntent<Glade> {
 public:
  using DeviceIntent::DeviceIntent;
  void OnArrived(CharacterEventHandler& handler) override;
};
