/*
 * Runs the critters through component callbacks plus routines that resume at the end of each
 * frame. An animal's trigger callbacks record the player and start a facing routine, which lasts
 * until the range flag drops or the player is gone. A distance keeper reads its radius at the
 * first frame, builds a strategy when KeepDistance is called and steps it in Update. The walking
 * strategy shares one animation handle with its keeper, and that handle decides when it may hide,
 * grow back or test again.
 */
#include "levels/ambient_animals.h"

#include <cmath>

#include "foundation/easing.h"
#include "platform/navigation/navigation.h"

namespace {

// The object of the body behind a contact: its rigidbody's, else the collider's own.
SceneObject& BodyObject(Collider& other) {
  // A collider on a child object resolves to the object carrying the rigidbody, so the tag and
  // position are read there.
  Rigidbody* body = other.AttachedRigidbody();
  return body ? body->Owner() : other.Owner();
}

// Depth is left out: (0, 0, 5) and (3, 4, 0) are 5 apart.
float PlanarDistance(Vector3 a, Vector3 b) { return (a.XY() - b.XY()).Length(); }

// The unit vector from `from` to `to` in 3D, zero when they (nearly) coincide.
Vector3 DirectionFrom(Vector3 from, Vector3 to) {
  const Vector3 d = to - from;
  const float length = d.Length();
  // Dividing by a length near zero would give huge or NaN components, so coinciding points yield
  // no direction instead.
  return length < 0.00001f ? Vector3{} : d / length;
}

}  // namespace

// ---------------------------------------------------------------------------
// Animal

void Animal::Awake() {
  if (SpriteRenderer* sprite = _SpriteRenderer.Get()) {
    layerID = sprite->SortingLayerId();
  } else {
    Log::Error("Animal on '" + Owner().Name() + "': _SpriteRenderer is not set; it never faces the player");
  }
  if (!_Transform) Log::Error("Animal on '" + Owner().Name() + "': _Transform is not set; it never pops in");
  if (isHiddenAtStart) {
    isHiddenAtStart = false;
    // The zero scale is the sign OnEnable looks for, so the next activation pops the animal in.
    if (SceneObject* t = _Transform.Get()) t->GetTransform().SetLocalScale({0, 0, 0});
    Owner().SetActive(false);
  }
}

void Animal::OnEnable() {
  SceneObject* t = _Transform.Get();
  if (!t || t->GetTransform().LocalScale().x != 0) return;
  // Two routines writing the same scale would fight, so an earlier one is stopped first.
  StopRoutine(popIn_);
  popIn_ = StartRoutine(PopIn());
}

Routine Animal::PopIn() {
  // Counts seconds since the start, so the pop-in lasts about one second at any frame rate.
  float f = 0;
  while (f <= 1) {
    if (SceneObject* t = _Transform.Get())
      t->GetTransform().SetLocalScale(Vector3::One() * Easing::easeInOutCubic(0, 1, f));
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime();
  }
  // The last pass rarely falls on exactly 1: after 0.99 the next value may be 1.01, which ends the
  // loop. Full size is therefore written here.
  if (SceneObject* t = _Transform.Get()) t->GetTransform().SetLocalScale(Vector3::One());
  popIn_.Clear();
}

void Animal::OnTriggerEnter(Collider& other) {
  SceneObject& body = BodyObject(other);
  if (!body.CompareTag("Player")) return;
  // The player and the flag are stored before the routine starts, because its loop depends on
  // both.
  playerTransform = &body;
  playerInRange = true;
  // Once at a time: a routine still running (the player left and came back
  // within a frame) goes on facing the new player.
  if (!facing_.IsRunning() && Owner().ActiveInHierarchy()) facing_ = StartRoutine(FacePlayer());
}

void Animal::OnTriggerExit(Collider& other) {
  // Only the flag drops here; FacePlayer sees it on its next pass and does its own cleanup.
  if (BodyObject(other).CompareTag("Player")) playerInRange = false;
}

Routine Animal::FacePlayer() {
  playerInRange = true;
  while (playerInRange) {
    SceneObject* player = playerTransform.Get();
    if (!player) {
      playerInRange = false;
      break;
    }
    // Flips when the player is at the greater x: animal at 2, player at 5 gives true. Equal
    // positions give false.
    if (SpriteRenderer* sprite = _SpriteRenderer.Get())
      sprite->SetFlipX(GetTransform().Position().x < player->GetTransform().Position().x);
    co_await WaitForEndOfFrame{};
  }
  playerTransform = nullptr;
  facing_.Clear();
}

// ---------------------------------------------------------------------------
// DistanceKeeper

void DistanceKeeper::Start() {
  if (SphereCollider* collider = _collider.Get()) {
    // Read once, and each strategy copies the value when built, so a later change of the radius
    // has no effect.
    _distance = collider->Radius();
  } else {
    Log::Error("DistanceKeeper on '" + Owner().Name() + "': _collider is not set; it keeps a distance of 0");
  }
}

void DistanceKeeper::KeepDistance(Rigidbody* repellent) {
  if (!repellent) {
    Log::Warning("DistanceKeeper on '" + Owner().Name() + "': KeepDistance without a body; ignored");
    return;
  }
  // A new strategy starts without the old one's speed, destination or state. It must be owned by a
  // shared_ptr, because the walking one calls weak_from_this for its animation.
  if (_distanceMode == DistanceMode::Airborne)
    _strategy = std::make_shared<AirborneDistanceKeeper>(*this, repellent, _distance);
  else
    _strategy = std::make_shared<NavMeshDistanceKeeper>(*this, repellent, _distance);
}

void DistanceKeeper::Update() {
  // The local copy keeps the strategy alive until Step returns, even if something it calls
  // replaces the member.
  if (std::shared_ptr<DistanceKeeperStrategy> strategy = _strategy) strategy->Step();
}

DistanceKeeperStrategy::DistanceKeeperStrategy(DistanceKeeper& keeper, Rigidbody* repellent, float distance)
    : _distanceKeeper(&keeper), _repellent(repellent), _distance(distance) {}

// ---------------------------------------------------------------------------
// AirborneDistanceKeeper

AirborneDistanceKeeper::AirborneDistanceKeeper(DistanceKeeper& keeper, Rigidbody* repellent, float distance)
    : DistanceKeeperStrategy(keeper, repellent, distance) {
  if (Transform* parent = keeper.GetTransform().Parent()) {
    _parent = &parent->Owner();
  } else {
    Log::Warning("DistanceKeeper on '" + keeper.Owner().Name() + "': it has no parent to fly; it flies itself");
    _parent = &keeper.Owner();
  }
}

void AirborneDistanceKeeper::Step() {
  SceneObject* parent = _parent.Get();
  Rigidbody* repellent = _repellent.Get();
  if (!parent || !repellent) return;
  Transform& t = parent->GetTransform();
  const Vector3 from = repellent->GetTransform().Position();
  Vector3 at = t.Position();
  const Vector3 dir = DirectionFrom(from, at);
  const float d = PlanarDistance(at, from);
  const float dt = Time::DeltaTime();
  // With distance 4, d = 6, dt = 0.1 and speed 0, this adds 2 * 6 * 0.1 = 1.2, damping leaves
  // 0.72, and the critter moves 0.072 inwards. At d = 3 the sign turns and it moves outwards.
  _speed += (d - _distance) * _accelFactor * dt;
  _speed *= 1 - _damping * dt;
  at.x -= _speed * dir.x * dt;
  at.y -= _speed * dir.y * dt;
  t.SetPosition(at);
}

// ---------------------------------------------------------------------------
// NavMeshDistanceKeeper

NavMeshDistanceKeeper::NavMeshDistanceKeeper(DistanceKeeper& keeper, Rigidbody* repellent, float distance)
    : DistanceKeeperStrategy(keeper, repellent, distance), _transform(&keeper.Owner()) {
  Transform* parent = keeper.GetTransform().Parent();
  // The search starts at the parent so that it also finds components on the keeper's siblings.
  SceneObject& root = parent ? parent->Owner() : keeper.Owner();
  _movement = root.GetComponentInChildren<CharacterMovement>();
  _spriteRenderer = root.GetComponentInChildren<SpriteRenderer>();
  if (!_movement)
    Log::Error("DistanceKeeper on '" + keeper.Owner().Name() + "': no CharacterMovement under '" + root.Name() +
               "'; the critter does not walk");
  if (!_spriteRenderer)
    Log::Error("DistanceKeeper on '" + keeper.Owner().Name() + "': no SpriteRenderer under '" + root.Name() +
               "'; the critter never hides");
}

void NavMeshDistanceKeeper::Step() {
  SceneObject* self = _transform.Get();
  Rigidbody* repellent = _repellent.Get();
  if (!self || !repellent) return;
  DistanceKeeper* keeper = _distanceKeeper.Get();
  if (_state == State::Hiding) {
    // No new destination is sampled while hiding: the stored one is tested against where the
    // repellent is now, and only after the shrink has finished.
    if (keeper && !keeper->HidingAnimation().IsRunning()) HidingTest();
    return;
  }
  const Vector3 at = self->GetTransform().Position();
  const Vector3 from = repellent->GetTransform().Position();
  const float a = PlanarDistance(at, from);
  // A tolerance band stops the critter from switching between fleeing and approaching every frame:
  // at distance 4 it gives no order from 3.9 to 4.1.
  if (std::fabs(a - _distance) <= 0.1f) return;
  const Vector3 dir = DirectionFrom(from, at);
  NavMeshHit hit;
  if (a < _distance) {
    // Too near: flee to the point at the distance on the far side.
    if (NavMesh::SamplePosition(from + dir * _distance, hit, 0.1f, NavMesh::AllAreas)) {
      // Written only when the mesh has a point within 0.1 of the wanted one. Otherwise the
      // previous point stays, and as the repellent closes in on it HidingTest finds the critter
      // cornered.
      _destination = hit.position;
      hasDestination_ = true;
    }
    if (hasDestination_) HidingTest();
  } else if (NavMesh::SamplePosition(at - dir * 0.1f, hit, 0.1f, NavMesh::AllAreas)) {
    // Too far: a step towards the repellent.
    _destination = hit.position;
    // The step is taken afresh from the current position each frame, so the approach follows a
    // moving repellent.
    hasDestination_ = true;
  }
  // Until a first point was found there is nowhere to go: the critter waits
  // rather than walking to the origin.
  if (!hasDestination_) return;
  if (CharacterMovement* movement = _movement.Get()) movement->MoveCharacterTo(_destination);
}

void NavMeshDistanceKeeper::HidingTest() {
  Rigidbody* repellent = _repellent.Get();
  if (!repellent) return;
  // At distance 4 the limit is 3: a destination 2.5 away hides, one 3 away stops hiding. Either
  // call can repeat each frame, since the scale checks ignore a critter already in that condition.
  if (PlanarDistance(_destination, repellent->GetTransform().Position()) < 0.75f * _distance) Hide();
  else StopHiding();
}

void NavMeshDistanceKeeper::Hide() {
  DistanceKeeper* keeper = _distanceKeeper.Get();
  SpriteRenderer* sprite = _spriteRenderer.Get();
  if (!keeper || !sprite || keeper->HidingAnimation().IsRunning()) return;
  if (sprite->GetTransform().LocalScale().x != 1) return;
  // Set at once, so the next Step gives no walking order. The way back differs: StopHiding leaves
  // the state alone, and Animate sets Walking once full size is reached.
  _state = State::Hiding;
  StartAnimation(Vector3::One(), Vector3{0, 0, 0}, false);
}

void NavMeshDistanceKeeper::StopHiding() {
  DistanceKeeper* keeper = _distanceKeeper.Get();
  SpriteRenderer* sprite = _spriteRenderer.Get();
  if (!keeper || !sprite || keeper->HidingAnimation().IsRunning()) return;
  if (sprite->GetTransform().LocalScale().x != 0) return;
  StartAnimation(Vector3{0, 0, 0}, Vector3::One(), true);
}

void NavMeshDistanceKeeper::StartAnimation(Vector3 from, Vector3 to, bool walkAtEnd) {
  DistanceKeeper* keeper = _distanceKeeper.Get();
  if (!keeper->Owner().ActiveInHierarchy()) return;
  // The routine belongs to the keeper and can outlive this strategy, so it gets a weak pointer
  // rather than `this`.
  keeper->HidingAnimation() =
      keeper->StartRoutine(Animate(weak_from_this(), keeper, _spriteRenderer, from, to, walkAtEnd));
}

Routine NavMeshDistanceKeeper::Animate(std::weak_ptr<NavMeshDistanceKeeper> self, Ref<DistanceKeeper> keeper,
                                       Ref<SpriteRenderer> sprite, Vector3 from, Vector3 to, bool walkAtEnd) {
  float f = 0;
  while (f <= 1) {
    // Unclamped: growing back overshoots past full size before settling.
    if (SpriteRenderer* s = sprite.Get())
      s->GetTransform().SetLocalScale(Vector3::LerpUnclamped(from, to, Easing::easeOutBack(0, 1, f)));
    co_await WaitForEndOfFrame{};
    // At 1.5 per second the animation takes about two thirds of a second.
    f += Time::DeltaTime() * 1.5f;
  }
  // Hide and StopHiding compare the scale with exactly 1 and 0, so the end value must be written
  // exactly.
  if (SpriteRenderer* s = sprite.Get()) s->GetTransform().SetLocalScale(to);
  // A strategy replaced meanwhile is gone; the one that replaced it starts walking anyway.
  if (walkAtEnd)
    if (std::shared_ptr<NavMeshDistanceKeeper> strategy = self.lock()) strategy->_state = State::Walking;
  // Cleared last, after the state is set, because Step and the hiding calls treat a running handle
  // as busy.
  if (DistanceKeeper* k = keeper.Get()) k->HidingAnimation().Clear();
}

// ---------------------------------------------------------------------------
// FlipSpriteByMovement

void FlipSpriteByMovement::Awake() { xPos = GetTransform().Position().x; }

void FlipSpriteByMovement::Update() {
  const float dt = Time::DeltaTime();
  // A frame of no time (time scale 0) would divide by zero and leave the
  // smoothed velocity NaN for good, freezing the facing: it is skipped.
  if (dt <= 0) return;
  const float x = GetTransform().Position().x;
  // Each frame closes a fifth of the gap to the measured velocity: from rest at a steady 1 unit
  // per second it reads 0.2, 0.36, 0.488. Brief jitter is thus damped before it can turn the
  // sprite.
  smoothedVelocityX += ((x - xPos) / dt - smoothedVelocityX) * 0.2f;
  xPos = x;
  // Written as a negated comparison so that NaN returns here too. Below the threshold the last
  // facing stays.
  if (!(std::fabs(smoothedVelocityX) > 0.05f)) return;
  if (SpriteRenderer* sprite = _spriteRenderer.Get()) {
    sprite->SetFlipX(smoothedVelocityX < 0);
  } else if (!warned_) {
    warned_ = true;
    Log::Error("FlipSpriteByMovement on '" + Owner().Name() + "': _spriteRenderer is not set; nothing turns");
  }
}
