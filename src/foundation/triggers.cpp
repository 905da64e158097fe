/*
 * Turns contacts and nearness into events and activations. In the collision relays, trigger
 * contacts arrive through overridden methods and collision contacts through subscriptions made in
 * OnEnable; both paths meet in Contact, which checks the tag, and TryRaiseEvent, which checks the
 * kind. The proximity components poll a distance each frame instead, and EnableColliderDelayed
 * runs a timed routine per activation.
 */
#include "foundation/triggers.h"

void TriggerZone::OnTriggerEnter(Collider& other) { OnTriggerEntered.Raise(other); }
void TriggerZone::OnTriggerExit(Collider& other) { OnTriggerExited.Raise(other); }

// Both subscriptions go into the caller's set, so the caller decides how long they last by keeping
// or clearing it.
void TriggerZone::ListenToPair(SubscriptionSet& into, TriggerZone* enterZone, std::function<void(Collider&)> entered,
                               TriggerZone* exitZone, std::function<void(Collider&)> exited) {
  if (enterZone) into += enterZone->OnTriggerEntered.Subscribe(std::move(entered));
  if (exitZone) into += exitZone->OnTriggerExited.Subscribe(std::move(exited));
}

void TriggerZone::Swap(TriggerZone* on, TriggerZone* off) {
  if (on) on->Owner().SetActive(true);
  if (off) off->Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
using CollisionType = RaiseEventOnCollision::CollisionType;

void RaiseEventOnCollision::OnEnable() {
  // Emptied first, so that enabling again cannot leave a collider subscribed twice and fire the
  // event twice per contact.
  collisions_.Clear();
  // The colliders are collected once per activation; one added later is not heard until the next.
  for (Collider* c : Owner().GetComponents<Collider>()) {
    collisions_ += c->OnCollisionEnter.Subscribe([this](ColliderBase& o) {
      if (auto* other = dynamic_cast<Collider*>(&o)) Contact(CollisionType::CollisionEnter, *other);
    });
    collisions_ += c->OnCollisionExit.Subscribe([this](ColliderBase& o) {
      if (auto* other = dynamic_cast<Collider*>(&o)) Contact(CollisionType::CollisionExit, *other);
    });
  }
}

void RaiseEventOnCollision::Contact(CollisionType type, Collider& other) {
  // Stops further contacts once the relay has been deactivated, for example by its own
  // _disableAfterEvent.
  if (!Owner().ActiveInHierarchy()) return;
  Rigidbody* body = other.AttachedRigidbody();
  // The tag is read from the object holding the rigidbody, not from the collider's object, so a
  // collider on a child counts as its body. Colliders without a body are ignored.
  if (!body || !body->Owner().CompareTag(_tagMask)) return;
  TryRaiseEvent(type, body);
}

void RaiseEventOnCollision::TryRaiseEvent(CollisionType type, Rigidbody* body) {
  if (type != _collisionType) return;
  // Listeners run while this object is still active; the deactivation follows.
  _event.Invoke(body);
  if (_disableAfterEvent) Owner().SetActive(false);
}

void RaiseEventOnCollision2D::OnEnable() {
  collisions_.Clear();
  for (Collider2D* c : Owner().GetComponents<Collider2D>()) {
    collisions_ += c->OnCollisionEnter.Subscribe([this](ColliderBase& o) {
      if (auto* other = dynamic_cast<Collider2D*>(&o)) Contact(CollisionType::CollisionEnter, *other);
    });
    collisions_ += c->OnCollisionExit.Subscribe([this](ColliderBase& o) {
      if (auto* other = dynamic_cast<Collider2D*>(&o)) Contact(CollisionType::CollisionExit, *other);
    });
  }
}

void RaiseEventOnCollision2D::Contact(CollisionType type, Collider2D& other) {
  if (!Owner().ActiveInHierarchy()) return;
  Rigidbody2D* body = other.AttachedRigidbody();
  if (!body || !body->Owner().CompareTag(_tagMask)) return;
  TryRaiseEvent(type, body);
}

void RaiseEventOnCollision2D::TryRaiseEvent(CollisionType type, Rigidbody2D* body) {
  if (type != _collisionType) return;
  _event.Invoke(body);
  if (_disableAfterEvent) Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
void ProximityBase::Update() {
  if (_triggered || !_enabler) return;
  // The comparison is strict: with 0.2, a distance of 0.19 activates and exactly 0.2 does not.
  if (Vector3::Distance(_enabler->GetTransform().Position(), GetTransform().Position()) < _distance) {
    Activate();
    _triggered = true;
  }
}

void ProximityActivator::Activate() {
  if (SceneObject* o = _toActivate.Get()) o->SetActive(true);
}

void EnableColliderDelayed::OnEnable() {
  // Off at once, so the collider is not left enabled during the wait that EnableLater begins.
  if (Collider2D* c = _collider.Get()) c->SetEnabled(false);
  StartRoutine(EnableLater());
}

Routine EnableColliderDelayed::EnableLater() {
  co_await WaitForSeconds{_delay};
  if (Collider2D* c = _collider.Get()) c->SetEnabled(true);
}

void RegisterTriggerTypes(TypeRegistry& registry) {
  registry.Add<TriggerZone>("TriggerZone");
  registry.Add<DummyTriggerZone>("DummyTriggerZone");
  registry.Add<RaiseEventOnCollision>("RaiseEventOnCollision");
  registry.Add<RaiseEventOnCollision2D>("RaiseEventOnCollision2D");
  registry.Add<ProximityBase>("ProximityBase");
  registry.Add<ProximityActivator>("ProximityActivator");
  registry.Add<ProximityEvent>("ProximityEvent");
  registry.Add<EnableColliderDelayed>("EnableColliderDelayed");
  registry.Add<TriggerEvent>("TriggerEvent");
}
