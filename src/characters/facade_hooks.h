#pragma once
// Small scene components around the frog's facade: the walk-here hook, the
// marker of a facade's listeners, the frog's registration with the service
// registry and the current-player holder, and the obstacle the frog runs from.

#include <string>

#include "characters/command_facade.h"
#include "foundation/singleton.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"

// Sends the frog to a transform (its own when none is set), subject to the lock.
class MoveHere : public Component {
 public:
  Ref<PlayerEventHandler> _playerEventHandler;  // found through the Referencer at start
  Ref<SceneObject> _transform;                  // the target; none: this object

  template <class B>
  static void Describe(B& t) {
    t.Field("_transform", &MoveHere::_transform);
    t.Operation("Move", &MoveHere::Move);
    t.Operation("SetTransform", &MoveHere::SetTransform);
  }

  void Start() override;
  // The frog's SetDestination(target); looks the frog up again when it is missing.
  void Move();
  void SetTransform(SceneObject* target) { _transform = target; }
};

// Marks the object that carries a facade's listeners; no behaviour.
class CharacterEventHandlerListener : public Component {};

// Registers the frog's facade with the Referencer and makes it the current player
// of ActivePlayer (skipped when no holder exists).
class RegisterPlayerEventHandler : public ReferenceRegister<PlayerEventHandler> {
 public:
  void Awake() override;
};

// A trigger the frog runs from: a 3D body with the tag `_tagMask` and a
// PlayerEventHandler entering it flees to 0.25 beyond where its body is, away
// from the obstacle.
class NavMeshDynamicObstacle : public Component {
 public:
  std::string _tagMask;  // the tag of the bodies it reacts to

  static constexpr float kFleeDistance = 0.25f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_tagMask", &NavMeshDynamicObstacle::_tagMask);
    t.Check(&NavMeshDynamicObstacle::CheckContent);
  }

  void OnTriggerEnter(Collider& other) override;
  // The flee point for a body at `body`: 0.25 beyond it, away from `obstacle`
  // (the body itself when the two coincide).
  static Vector3 FleePoint(Vector3 obstacle, Vector3 body);

 private:
  void CheckContent(ContentCheck& check) const;
};
