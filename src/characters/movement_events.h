#pragma once
// Movement events: components placed where characters leave navigation links,
// registered per event type while active and found by the point of exit.

#include <algorithm>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

// One end of a molehill tunnel placed in a level. The level devices implement
// it; the movement events watch its position.
class IMolehillEnd {
 public:
  virtual ~IMolehillEnd() = default;
  // The hill's own world position.
  virtual Vector3 MolehillPosition() const = 0;
};

// Base of the movement events. While active, an event is listed with its type's
// MovementEventFinder (activation registers, deactivation unregisters).
class MovementEventBase : public Component {
 public:
  void OnEnable() override { Register(); }
  void OnDisable() override { Unregister(); }

  virtual void Register() = 0;
  virtual void Unregister() = 0;
  // Whether a character leaving a link at `position` concerns this event.
  virtual bool ExitAt(Vector3 position) const = 0;
  // Fires for the character whose object is `raising` (none for a landing).
  virtual void ExitEvent(SceneObject* raising) = 0;
};

// The registered events of type T, in registration order. Destroyed events read
// as absent and are dropped at the next registration.
template <class T>
class MovementEventFinder {
 public:
  static inline std::vector<Ref<T>> s_Events;

  // Appends `event` unless it is listed already.
  static void Register(T* event) {
    std::erase_if(s_Events, [](const Ref<T>& e) { return !e; });
    if (event && std::find(s_Events.begin(), s_Events.end(), event) == s_Events.end()) s_Events.push_back(event);
  }
  // Removes `event` when listed.
  static void Unregister(T* event) {
    std::erase_if(s_Events, [event](const Ref<T>& e) { return !e || e == event; });
  }
  // The first listed event, in registration order, that accepts the point (not the
  // nearest one), or none.
  static T* FindClosest(Vector3 position) {
    for (const Ref<T>& e : s_Events)
      if (T* t = e.Get(); t && t->ExitAt(position)) return t;
    return nullptr;
  }
};

// Fires when a character comes out of a link at its molehill: the configured
// event once, then the event deactivates its own object (which unregisters it).
class MoleHillEvent : public MovementEventBase {
 public:
  Ref<IMolehillEnd> _moleHill;      // the molehill end it watches
  Ref<SceneObject> _onlyRaisedBy;   // optional: only this character fires it
  ConfiguredEvent<> _unityEvent;

  template <class B>
  static void Describe(B& t) {
    t.Field("_moleHill", &MoleHillEvent::_moleHill);
    t.Field("_onlyRaisedBy", &MoleHillEvent::_onlyRaisedBy);
    t.Field("_unityEvent", &MoleHillEvent::_unityEvent);
    t.Operation("ExitEvent", ValueKind::Object,
                [](MoleHillEvent& e, const Value& v) { e.ExitEvent(ValueAs<SceneObject*>(v)); });
  }

  void Register() override { MovementEventFinder<MoleHillEvent>::Register(this); }
  void Unregister() override { MovementEventFinder<MoleHillEvent>::Unregister(this); }
  // The squared distance in the plane from the molehill to the point is below
  // 0.15; false without a molehill.
  bool ExitAt(Vector3 position) const override;
  // Only while its object is active itself, and for `_onlyRaisedBy` when set.
  void ExitEvent(SceneObject* raising) override;

  static constexpr float kExitSqrDistance = 0.15f;
};
