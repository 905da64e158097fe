#pragma once
// Trigger and proximity relays: small components that turn physical contacts
// and nearness into calls and configured events, so that levels wire reactions
// without code. (The relays of a character's movement live with the characters.)

#include <functional>
#include <string>

#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

// A 3D trigger volume that passes its enter and exit contacts on to code. Any
// number of listeners may hear one zone (a talk zone and a hint on the same
// volume); each drops only its own subscription.
class TriggerZone : public Component {
 public:
  Event<Collider&> OnTriggerEntered;
  Event<Collider&> OnTriggerExited;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // The pair of an inner and an outer zone: `entered` hears bodies entering `enterZone`,
  // `exited` bodies leaving `exitZone` (a missing zone is skipped).
  static void ListenToPair(SubscriptionSet& into, TriggerZone* enterZone, std::function<void(Collider&)> entered,
                           TriggerZone* exitZone, std::function<void(Collider&)> exited);
  // Switches `on`'s object on, then `off`'s object off (a missing zone is skipped).
  static void Swap(TriggerZone* on, TriggerZone* off);
};

// A zone that never reports.
class DummyTriggerZone : public TriggerZone {
 public:
  void OnTriggerEnter(Collider&) override {}
  void OnTriggerExit(Collider&) override {}
};

// Invokes `_event` with the other body's rigidbody when a contact of
// `_collisionType` comes from a body tagged `_tagMask`. Contacts of the other
// kinds leave the relay alone (so an exit relay that deactivates itself still
// waits for its exit).
class RaiseEventOnCollision : public Component {
 public:
  enum class CollisionType { TriggerEnter = 0, TriggerExit = 1, CollisionEnter = 2, CollisionExit = 3 };
  CollisionType _collisionType = CollisionType::TriggerEnter;
  std::string _tagMask = "Player";
  bool _disableAfterEvent = false;
  ConfiguredEvent<Rigidbody*> _event;
  template <class B>
  static void Describe(B& t) {
    t.Field("_collisionType", &RaiseEventOnCollision::_collisionType);
    t.Field("_tagMask", &RaiseEventOnCollision::_tagMask);
    t.Field("_disableAfterEvent", &RaiseEventOnCollision::_disableAfterEvent);
    t.Field("_event", &RaiseEventOnCollision::_event);
  }
  void OnEnable() override;
  void OnDisable() override { collisions_.Clear(); }
  void OnTriggerEnter(Collider& other) override { Contact(CollisionType::TriggerEnter, other); }
  void OnTriggerExit(Collider& other) override { Contact(CollisionType::TriggerExit, other); }
  virtual void TryRaiseEvent(CollisionType type, Rigidbody* body);

 private:
  void Contact(CollisionType type, Collider& other);
  SubscriptionSet collisions_;
};

template <>
struct EnumNames<RaiseEventOnCollision::CollisionType> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"TriggerEnter", 0}, {"TriggerExit", 1}, {"CollisionEnter", 2}, {"CollisionExit", 3}};
};

// The same relay for 2D physics (the same four contact kinds).
class RaiseEventOnCollision2D : public Component {
 public:
  using CollisionType = RaiseEventOnCollision::CollisionType;
  CollisionType _collisionType = CollisionType::TriggerEnter;
  std::string _tagMask = "Player";
  bool _disableAfterEvent = false;
  ConfiguredEvent<Rigidbody2D*> _event;
  template <class B>
  static void Describe(B& t) {
    t.Field("_collisionType", &RaiseEventOnCollision2D::_collisionType);
    t.Field("_tagMask", &RaiseEventOnCollision2D::_tagMask);
    t.Field("_disableAfterEvent", &RaiseEventOnCollision2D::_disableAfterEvent);
    t.Field("_event", &RaiseEventOnCollision2D::_event);
  }
  void OnEnable() override;
  void OnDisable() override { collisions_.Clear(); }
  void OnTriggerEnter2D(Collider2D& other) override { Contact(CollisionType::TriggerEnter, other); }
  void OnTriggerExit2D(Collider2D& other) override { Contact(CollisionType::TriggerExit, other); }
  virtual void TryRaiseEvent(CollisionType type, Rigidbody2D* body);

 private:
  void Contact(CollisionType type, Collider2D& other);
  SubscriptionSet collisions_;
};

// One-shot nearness trigger: the first frame `_enabler` comes closer than
// `_distance` (straight-line, 3D), Activate runs; never again for the
// component's life.
class ProximityBase : public Component {
 public:
  Ref<SceneObject> _enabler;
  float _distance = 0.2f;
  bool _triggered = false;
  template <class B>
  static void Describe(B& t) {
    t.Field("_enabler", &ProximityBase::_enabler);
    t.Field("_distance", &ProximityBase::_distance);
  }
  void Update() override;
  virtual void Activate() = 0;
};

class ProximityActivator : public ProximityBase {
 public:
  Ref<SceneObject> _toActivate;
  template <class B>
  static void Describe(B& t) {
    ProximityBase::Describe(t);
    t.Field("_toActivate", &ProximityActivator::_toActivate);
  }
  void Activate() override;
};

class ProximityEvent : public ProximityBase {
 public:
  ConfiguredEvent<> _event;
  template <class B>
  static void Describe(B& t) {
    ProximityBase::Describe(t);
    t.Field("_event", &ProximityEvent::_event);
  }
  void Activate() override { _event.Invoke(); }
};

// Each activation switches `_collider` off and back on after `_delay` scaled
// seconds; deactivation in between leaves it off.
class EnableColliderDelayed : public Component {
 public:
  Ref<Collider2D> _collider;
  float _delay = 1.0f;
  template <class B>
  static void Describe(B& t) {
    t.Field("_collider", &EnableColliderDelayed::_collider);
    t.Field("_delay", &EnableColliderDelayed::_delay);
  }
  void OnEnable() override;

 private:
  Routine EnableLater();
};

// A plain entry point for configured and animation events.
class TriggerEvent : public Component {
 public:
  ConfiguredEvent<> _event;
  template <class B>
  static void Describe(B& t) {
    t.Field("_event", &TriggerEvent::_event);
    t.Operation("Trigger", &TriggerEvent::Trigger);
  }
  void Trigger() { _event.Invoke(); }
};

void RegisterTriggerTypes(TypeRegistry& registry);
