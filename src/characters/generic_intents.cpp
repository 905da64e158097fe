/*
 * Turns clickable objects into intents and carries those out on a character's facade. A source's
 * GetIntent builds the intent; OnAssigned works out a point and orders the walk, and OnArrived
 * uses or collects the object, or ends the pursuit. Interactable and Collectible intents ask for
 * their point afresh, at the collider's edge where they have a collider. MoveToCharacterIntent
 * stores its point and renews it from a routine on the facade, which has to be stopped on that
 * same facade.
 */
#include "characters/generic_intents.h"

#include "characters/command_facade.h"
#include "foundation/easing_on_enable.h"
#include "platform/navigation/navigation.h"

namespace {
// The direction from `a` to `b` in the plane, zero when they are at most 0.00001 apart.
Vector3 DirectionInPlane(Vector3 a, Vector3 b) {
  Vector3 d{b.x - a.x, b.y - a.y, 0};
  float length = d.Length();
  return length <= 0.00001f ? Vector3{} : d / length;
}

Vector3 InPlane(Vector3 p) { return {p.x, p.y, 0}; }

void MoveTo(CharacterEventHandler& handler, std::optional<Vector3> point) {
  // No point means no order: a movement already under way is left alone.
  if (!point) return;
  if (CharacterMovement* m = handler.GetCharacterMovement()) m->MoveCharacterTo(*point);
}
}  // namespace

// Seen from (0,0) with the nearest edge point at (1,0), the direction is (1,0) and the sampled
// point is (0.95,0).
Vector3 NavMeshUtility::GetEdgePoint(const ColliderBase& collider, Vector3 from) {
  from = InPlane(from);
  Vector3 centre = InPlane(collider.GetBounds().center);
  Vector3 edge = InPlane(collider.ClosestPoint(from));
  // A zero direction means the edge point is the start itself. With the centre at (0,0) and the
  // start at (0.5,0), the direction becomes (1,0), and subtracting it below gives (0.45,0), nearer
  // the centre.
  Vector3 d = DirectionInPlane(from, edge);
  // On or inside the collider: step from the point toward the centre instead.
  if (d.SqrLength() < 1e-10f) d = DirectionInPlane(centre, from);
  NavMeshHit hit;
  if (NavMesh::SamplePosition(edge - d * kEdgeOffset, hit, kSampleDistance, NavMesh::AllAreas)) return hit.position;
  return centre;
}

// ---------------------------------------------------------------------------
void Interactable::CheckContent(ContentCheck& check) const {
  if (_walkClose && !_collider)
    check.Warning("_collider", "is not set; _walkClose walks to the object's position instead of its edge");
}

IntentRef Interactable::GetIntent() {
  // _walkClose is read now, so changing it later affects only intents made afterwards.
  return std::make_shared<InteractableIntent>(this, _walkClose ? _collider.Get() : nullptr);
}

void Interactable::Interact() {
  if (Log::Tracing()) Log::Trace("Interacted: " + Owner().Name());
  // The event runs while the object is still active; switching it off comes after.
  _event.Invoke();
  if (_disableAfterwards) Owner().SetActive(false);
}

std::optional<Vector3> InteractableIntent::GetDestination(CharacterEventHandler& handler) {
  Interactable* interactable = _interactable.Get();
  if (!interactable) return std::nullopt;
  if (Collider2D* collider = _collider.Get())
    return NavMeshUtility::GetEdgePoint(*collider, handler.GetTransform().Position());
  return interactable->GetTransform().Position();
}

void InteractableIntent::OnAssigned(CharacterEventHandler& handler) { MoveTo(handler, GetDestination(handler)); }

// If the interactable has gone, nothing is used but the intent still resolves, so the character is
// not left waiting on it.
void InteractableIntent::OnArrived(CharacterEventHandler& handler) {
  if (Interactable* interactable = _interactable.Get()) interactable->Interact();
  // The object's event may have given this character its next order: keep that one.
  if (handler.GetIntent() == this) handler.ResolveCurrentIntent();
}

// ---------------------------------------------------------------------------
void Collectible::CheckContent(ContentCheck& check) const {
  if (!_collider) check.Warning("_collider", "is not set; the character walks to the object's position");
  if (!_easingOnEnable)
    check.Warning("_easingOnEnable", "is not set; the collected object disappears at once instead of scaling out");
}

IntentRef Collectible::GetIntent() { return std::make_shared<CollectibleIntent>(this); }

void Collectible::Collect() {
  if (Log::Tracing()) Log::Trace("Collected: " + Owner().Name());
  _event.Invoke();
  if (EasingOnEnable* easing = _easingOnEnable.Get())
    easing->Disable();
  else
    Owner().SetActive(false);
}

// Collider2D is a component, so callers get its object, which can be switched off as a whole.
SceneObject* Collectible::GetCollider() const { return _collider ? &_collider->Owner() : nullptr; }

std::optional<Vector3> CollectibleIntent::GetDestination(CharacterEventHandler& handler) {
  Collectible* collectible = _collectible.Get();
  if (!collectible) return std::nullopt;
  SceneObject* colliderObject = collectible->GetCollider();
  // The collider is looked up again on its object, so this is a Collider2D found there and need
  // not be the one in _collider.
  if (Collider2D* collider = colliderObject ? colliderObject->GetComponent<Collider2D>() : nullptr)
    return NavMeshUtility::GetEdgePoint(*collider, handler.GetTransform().Position());
  return collectible->GetTransform().Position();
}

void CollectibleIntent::OnAssigned(CharacterEventHandler& handler) { MoveTo(handler, GetDestination(handler)); }

void CollectibleIntent::OnArrived(CharacterEventHandler&) {
  // The intent stays current after collecting, so later arrival reports near the
  // item reach it too: only the first one collects.
  if (_arrived) return;
  Collectible* collectible = _collectible.Get();
  // A missing collectible leaves _arrived false, as nothing was collected.
  if (!collectible) return;
  collectible->Collect();
  if (SceneObject* colliderObject = collectible->GetCollider()) colliderObject->SetActive(false);
  _arrived = true;
}

void CollectibleIntent::Recalculate(CharacterEventHandler& handler) {
  if (!_arrived) OnAssigned(handler);
}

// ---------------------------------------------------------------------------
void MoveToCharacter::CheckContent(ContentCheck& check) const {
  if (!_moveTo) check.Warning("_moveTo", "is not set; the intents it gives have no target and do nothing");
}

IntentRef MoveToCharacter::GetIntent() {
  // The distance and interval are copied into the intent, so later changes to _desiredDistance
  // reach only new intents.
  return std::make_shared<MoveToCharacterIntent>(_moveTo.Get(), _desiredDistance, kUpdateInterval);
}

void MoveToCharacter::MoveCharacter(CharacterEventHandler* character) {
  if (character) character->SetIntent(GetIntent());
}

// Walks the path backwards from the target. For corners (0,0), (3,0), (3,4) and distance 5, the
// last stretch uses up 4, and the remaining 1 leads from (3,0) to (2,0). With distance 10 the path
// of length 7 runs out and (0,0) is returned.
Vector3 MoveToCharacterIntent::GetPointAlongPathFromTarget(const std::vector<Vector3>& corners, float distance) {
  if (corners.empty()) return {};
  float remaining = distance;
  for (size_t i = corners.size() - 1; i > 0; --i) {
    Vector3 from = corners[i], toward = corners[i - 1];
    float length = (toward - from).Length();
    if (remaining <= length) {
      // Two corners in the same place would make the division below one by zero.
      if (length <= 0.00001f) return from;
      return from + (toward - from) * (remaining / length);
    }
    remaining -= length;
  }
  return corners.front();
}

void MoveToCharacterIntent::ComputeDestination(CharacterEventHandler& handler) {
  CharacterEventHandler* target = _moveTo.Get();
  NavAgent* agent = handler.GetAgent();
  // The path is requested only from an agent that stands on the mesh; otherwise the earlier
  // _destination stays in force.
  if (!target || !agent || !agent->IsOnNavMesh()) return;
  NavMeshPath path;
  if (!agent->CalculatePath(target->GetTransform().Position(), path) || path.corners.empty()) return;
  // The path starts at the walking character. If it is already nearer than the desired distance,
  // say 0.3 with 0.5 wanted, the first corner comes back, so it does not retreat.
  _destination = GetPointAlongPathFromTarget(path.corners, _desiredDistance);
  MoveTo(handler, _destination);
}

void MoveToCharacterIntent::OnAssigned(CharacterEventHandler& handler) {
  ComputeDestination(handler);
  // Assigning the same intent again would otherwise leave the earlier routine running beside the
  // new one.
  StopTracking();
  if (!handler.Owner().ActiveInHierarchy()) return;  // routines cannot run there
  trackingOwner_ = &handler;
  // The routine gets a weak pointer, so it does not keep a dropped intent alive. This needs an
  // intent owned by a shared_ptr, as GetIntent makes it; otherwise the pointer is empty and
  // tracking ends at its first wake-up.
  tracking_ = handler.StartRoutine(Tracking(weak_from_this(), &handler));
}

void MoveToCharacterIntent::OnArrived(CharacterEventHandler& handler) {
  // Tracking ends before the intent resolves, so no later step can send the character off again.
  StopTracking();
  handler.ResolveCurrentIntent();
}

void MoveToCharacterIntent::StopTracking() {
  // The handle belongs to the facade that started the routine. If that facade is gone, only the
  // local record is cleared.
  if (CharacterEventHandler* owner = trackingOwner_.Get()) owner->StopRoutine(tracking_);
  tracking_.Clear();
  trackingOwner_ = nullptr;
}

// Static, with its own copies of both references, so after a wait it never relies on an intent
// that may have been destroyed.
Routine MoveToCharacterIntent::Tracking(std::weak_ptr<MoveToCharacterIntent> self, Ref<CharacterEventHandler> handler) {
  while (true) {
    float interval = 0;
    // The lock lasts only for this statement; held across the wait, it would keep the intent
    // alive.
    if (auto intent = self.lock()) interval = intent->_updateInterval;
    co_await WaitForSeconds{interval};
    // The facade may have dropped the intent without a callback meanwhile.
    auto intent = self.lock();
    CharacterEventHandler* h = handler.Get();
    // Either side missing ends the routine for good, before a further move is ordered.
    if (!intent || !h) co_return;
    intent->ComputeDestination(*h);
  }
}
