/*
 * Steers the frog through its PlayerEventHandler from scene objects. Registration in Awake puts
 * the facade into the Referencer, where MoveHere finds it; the obstacle takes it from the body
 * that enters its trigger instead. MoveHere hands over a transform, the obstacle a computed point.
 */
#include "characters/facade_hooks.h"

// ---------------------------------------------------------------------------
void MoveHere::Start() {
  if (Referencer* r = Referencer::Instance()) _playerEventHandler = r->Get<PlayerEventHandler>();
}

void MoveHere::Move() {
  SceneObject* target = _transform ? _transform.Get() : &Owner();
  // Start may have run before the frog registered, so an empty reference is looked up again here.
  if (!_playerEventHandler)
    if (Referencer* r = Referencer::Instance()) _playerEventHandler = r->Get<PlayerEventHandler>();
  // Without a frog the Referencer has logged the missing reference already.
  if (PlayerEventHandler* frog = _playerEventHandler.Get()) frog->SetDestination(&target->GetTransform());
}

// ---------------------------------------------------------------------------
void RegisterPlayerEventHandler::Awake() {
  if (!RegisterOwn()) return;
  // A scene without a holder still registers its frog; there is just no current player to tell.
  ActivePlayer* holder = ActivePlayer::Instance.Get();
  Referencer* r = Referencer::Instance();
  if (holder && r) holder->Set(r->Get<PlayerEventHandler>());
}

// ---------------------------------------------------------------------------
Vector3 NavMeshDynamicObstacle::FleePoint(Vector3 obstacle, Vector3 body) {
  // With the obstacle at (0,0,0) and the body at (3,4,0), d has length 5 and dir is (0.6,0.8,0),
  // so the result is (3.15,4.2,0).
  Vector3 d = body - obstacle;
  float len = d.Length();
  Vector3 dir = len <= 0.00001f ? Vector3{} : d / len;
  return body + dir * kFleeDistance;
}

void NavMeshDynamicObstacle::OnTriggerEnter(Collider& other) {
  if (!Owner().ActiveInHierarchy()) return;
  Rigidbody* body = other.AttachedRigidbody();
  // The tag is read from the rigidbody's object, not from the collider that touched the trigger.
  if (!body || !body->Owner().CompareTag(_tagMask)) return;
  PlayerEventHandler* frog = body->GetComponent<PlayerEventHandler>();
  if (!frog) return;
  frog->RunToDestination(FleePoint(GetTransform().Position(), body->GetTransform().Position()));
}

void NavMeshDynamicObstacle::CheckContent(ContentCheck& check) const {
  if (_tagMask.empty()) check.Error("_tagMask", "is not set; the obstacle reacts to no body");
}
