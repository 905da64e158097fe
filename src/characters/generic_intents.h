#pragma once
// The general-purpose clickable objects of the levels and their intents:
// something to walk to and use (Interactable), something to walk to and pick up
// (Collectible) and another character to walk up to and keep close to
// (MoveToCharacter). Each is an IntentSource whose GetIntent makes a fresh intent;
// NavMeshUtility::GetEdgePoint finds the walkable point just outside an object's
// 2D collider, so that the character stops at the object's edge instead of
// walking into it. The stand point of an in-world interface group
// (UIGroupIntentSource) lives with the UI mode in sceneflow/ui_mode.h.

#include <memory>
#include <optional>
#include <vector>

#include "characters/intents.h"
#include "foundation/easing_on_enable.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

class CharacterEventHandler;

class NavMeshUtility {
 public:
  static constexpr float kEdgeOffset = 0.05f;     // how far outside the edge the point lies
  static constexpr float kSampleDistance = 0.1f;  // how far from that point the mesh may be

  // A walkable point at the collider's edge on the side of `from` (both in the
  // plane): 0.05 outside the edge point nearest to `from`; from on or inside the
  // collider, 0.05 from `from` toward the collider's centre. With no mesh within
  // 0.1 of that point, the centre of the collider's bounds.
  static Vector3 GetEdgePoint(const ColliderBase& collider, Vector3 from);
};

// Something to walk to and use: its event, then (by default) it switches itself off.
class Interactable : public IntentSource {
 public:
  Ref<Collider2D> _collider;       // its outline, for walking to its edge
  bool _walkClose = false;         // walk to the collider's edge (else to the object's position)
  bool _disableAfterwards = true;  // deactivate the object after its event
  ConfiguredEvent<> _event;        // what using it does

  template <class B>
  static void Describe(B& t) {
    t.Field("_collider", &Interactable::_collider);
    t.Field("_walkClose", &Interactable::_walkClose);
    t.Field("_disableAfterwards", &Interactable::_disableAfterwards);
    t.Field("_event", &Interactable::_event);
    t.Operation("Interact", &Interactable::Interact);
    t.Check(&Interactable::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A new InteractableIntent, carrying the collider when walking close.
  IntentRef GetIntent() override;
  // Invokes _event; then, with _disableAfterwards, deactivates its own object.
  virtual void Interact();
};

// Walk to an Interactable (its position, or the edge point facing the character),
// use it, and finish.
class InteractableIntent : public ICharacterIntent {
 public:
  InteractableIntent(Interactable* interactable, Collider2D* collider)
      : _collider(collider), _interactable(interactable) {}

  // Computed anew on every call; none once the interactable is gone.
  std::optional<Vector3> GetDestination(CharacterEventHandler& handler) override;
  void OnAssigned(CharacterEventHandler& handler) override;
  // Interact, then the intent resolves itself, unless using the object already
  // gave the character another intent.
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler& handler) override { OnAssigned(handler); }
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_interactable); }

 private:
  Ref<Collider2D> _collider;  // none: walk to the interactable's position
  Ref<Interactable> _interactable;
};

// Something to walk to and pick up: its event, then it scales out and switches off.
class Collectible : public IntentSource {
 public:
  Ref<EasingOnEnable> _easingOnEnable;  // scales the object out when collected
  Ref<Collider2D> _collider;            // its outline; its object is switched off when collected
  ConfiguredEvent<> _event;             // what collecting it does

  template <class B>
  static void Describe(B& t) {
    t.Field("_easingOnEnable", &Collectible::_easingOnEnable);
    t.Field("_collider", &Collectible::_collider);
    t.Field("_event", &Collectible::_event);
    t.Operation("Collect", &Collectible::Collect);
    t.Check(&Collectible::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A new CollectibleIntent for this object.
  IntentRef GetIntent() override;
  // Invokes _event, then lets the easing scale the object out and deactivate it
  // (without an easing the object is deactivated at once).
  virtual void Collect();
  // The scene object of the collider (null when none is set).
  SceneObject* GetCollider() const;
};

// Walk to a Collectible's edge and collect it. The intent stays current after the
// arrival until another one replaces it, and it acts on its first arrival only:
// a later arrival report, or a navigation-mesh swap, never collects again or
// draws the character back.
class CollectibleIntent : public ICharacterIntent {
 public:
  explicit CollectibleIntent(Collectible* collectible) : _collectible(collectible) {}

  // The edge point of the collectible's collider facing the character, computed
  // anew on every call (its position without a collider); none once it is gone.
  std::optional<Vector3> GetDestination(CharacterEventHandler& handler) override;
  void OnAssigned(CharacterEventHandler& handler) override;
  // The first time: Collect, the collider's object switched off, arrived.
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override {}
  // As OnAssigned, unless the item was collected.
  void Recalculate(CharacterEventHandler& handler) override;
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_collectible); }

  bool HasArrived() const { return _arrived; }

 private:
  Ref<Collectible> _collectible;
  bool _arrived = false;
};

// Sends one character to another and keeps it near (entry points for configured events).
class MoveToCharacter : public IntentSource {
 public:
  Ref<CharacterEventHandler> _following;  // the character to send
  Ref<CharacterEventHandler> _moveTo;     // the target
  float _desiredDistance = 0.5f;          // how far short of the target (along the path) to stop

  static constexpr float kUpdateInterval = 0.5f;  // seconds between two tracking steps

  template <class B>
  static void Describe(B& t) {
    t.Field("_following", &MoveToCharacter::_following);
    t.Field("_moveTo", &MoveToCharacter::_moveTo);
    t.Field("_desiredDistance", &MoveToCharacter::_desiredDistance);
    t.Operation("MoveCharacter", ValueKind::Object, [](MoveToCharacter& m, const Value& v) {
      m.MoveCharacter(ValueAs<CharacterEventHandler*>(v));
    });
    t.Operation("SetIntentToFollowing", &MoveToCharacter::SetIntentToFollowing);
    t.Check(&MoveToCharacter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // A new MoveToCharacterIntent toward _moveTo, tracking every 0.5 s.
  IntentRef GetIntent() override;
  // character.SetIntent(GetIntent()); nothing without a character.
  void MoveCharacter(CharacterEventHandler* character);
  void SetIntentToFollowing() { MoveCharacter(_following.Get()); }
};

// Walk to a point `_desiredDistance` short of another character along the path,
// and keep following it: every `_updateInterval` seconds the point is computed
// again on the character's facade (a routine that lasts until the arrival or
// the cancellation, or until the intent is dropped).
class MoveToCharacterIntent : public ICharacterIntent, public std::enable_shared_from_this<MoveToCharacterIntent> {
 public:
  MoveToCharacterIntent(CharacterEventHandler* moveTo, float desiredDistance, float updateInterval)
      : _moveTo(moveTo), _desiredDistance(desiredDistance), _updateInterval(updateInterval) {}

  // The last point computed.
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return _destination; }
  // Computes the destination once, then starts tracking on the handler.
  void OnAssigned(CharacterEventHandler& handler) override;
  // Stops tracking, then resolves itself.
  void OnArrived(CharacterEventHandler& handler) override;
  void OnCancelled(CharacterEventHandler&) override { StopTracking(); }
  void Recalculate(CharacterEventHandler& handler) override { ComputeDestination(handler); }
  bool IsValid(CharacterEventHandler&) override { return static_cast<bool>(_moveTo); }

  bool IsTracking() const { return tracking_.IsRunning(); }

  // The point `distance` back along the path from its last corner (the target);
  // the first corner when the path is shorter; the origin without corners.
  static Vector3 GetPointAlongPathFromTarget(const std::vector<Vector3>& corners, float distance);

 private:
  // Nothing when the target is gone, the agent is off the mesh or no path leads
  // there (the last destination stays); else the new point, and the move there.
  void ComputeDestination(CharacterEventHandler& handler);
  void StopTracking();
  static Routine Tracking(std::weak_ptr<MoveToCharacterIntent> self, Ref<CharacterEventHandler> handler);

  Ref<CharacterEventHandler> _moveTo;
  float _desiredDistance;
  float _updateInterval;
  Vector3 _destination;
  RoutineHandle tracking_;
  Ref<CharacterEventHandler> trackingOwner_;  // the facade the routine runs on
};
