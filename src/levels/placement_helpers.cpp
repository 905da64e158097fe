/*
 * Gives the placement components their behaviour. Timed changes run as routines whose handle sits
 * in a member: RotateTransform and TurdSpriteAnimation refuse a second start once it is set, while
 * Wiggle and the waypoint walk stop the old routine and begin again. Rotation and sprite scaling
 * share one easing helper that feeds a factor to a lambda and leaves the exact end value to its
 * caller. The other components work per frame or in one call, and tolerate unset references by
 * returning, skipping or logging.
 */
#include "levels/placement_helpers.h"

#include <cmath>
#include <functional>
#include <string>

#include "platform/navigation/navigation.h"

namespace {

// Steps `apply` with curve(0, 1, f) at the end of every frame while f is at most
// 1, f growing by the frame time over `seconds` (0 or less: a single step).
// The caller writes the exact target afterwards.
Routine EaseAtEndOfFrame(float seconds, Easing::Function curve, std::function<void(float)> apply) {
  float f = 0;
  // The last step usually falls short of 1: with 0.25 seconds and frames of 0.1, f runs 0, 0.4,
  // 0.8 and the loop ends at 1.2.
  while (f <= 1) {
    apply(curve(0, 1, f));
    f += seconds > 0 ? Time::DeltaTime() / seconds : 2.0f;
    co_await WaitForEndOfFrame{};
  }
}

}  // namespace

// ---------------------------------------------------------------------------
void Wiggle::CheckContent(ContentCheck& check) const {
  if (_rotationAxis.SqrLength() == 0) check.Error("_rotationAxis", "is zero; the object does not wiggle");
}

// Stopping the held routine first keeps a single loop writing the rotation.
void Wiggle::OnEnable() {
  StopRoutine(_wiggleRoutine);
  _wiggleRoutine = StartRoutine(WiggleForever());
}

void Wiggle::OnDisable() {
  // Disabling only the component leaves its routines running: end the wiggle here.
  StopRoutine(_wiggleRoutine);
  _wiggleRoutine.Clear();
  // The wiggle may have been stopped in mid-turn, before OneWiggle could restore the rotation
  // itself.
  GetTransform().SetLocalRotation(_initialRotation);
}

// The pause comes first and runs between wiggles, not from start to start: with the defaults the
// first wiggle begins after 3 seconds and later ones about 3.5 seconds apart.
Routine Wiggle::WiggleForever() {
  for (;;) {
    WaitForSeconds pause{_interval};
    co_await pause;
    Routine wiggle = OneWiggle();
    co_await wiggle;
  }
}

Routine Wiggle::OneWiggle() {
  float direction = Random::Range(0.75f, 1.0f);
  // Flips the side half of the time. A draw of 0.8 turned to -0.8 with an angle of 15 peaks at -12
  // degrees where the curve reaches 1.
  if (!(Random::Value() > 0.5f)) direction = -direction;
  bool hasAxis = _rotationAxis.SqrLength() > 0;
  Vector3 axis = hasAxis ? _rotationAxis.Normalized() : Vector3{0, 0, 1};
  float t = 0;
  // A duration of 0 or less skips the loop, so the division by it below is not reached. The sine
  // rises from 0 to 1 at half the duration and returns to 0, which brings the object out and back.
  while (t < _wiggleDuration) {
    t += Time::DeltaTime();
    float a = _curve.Evaluate(std::sin(t / _wiggleDuration * Maths::Pi));
    Quaternion turn = hasAxis ? Quaternion::AngleAxis(a * direction * _angle, axis) : Quaternion::Identity();
    // Each frame turns from the initial rotation, not the current one, so the turns do not add up.
    GetTransform().SetLocalRotation(_initialRotation * turn);
    co_await NextFrame{};
  }
  GetTransform().SetLocalRotation(_initialRotation);
}

// ---------------------------------------------------------------------------
void RotateTransform::CheckContent(ContentCheck& check) const {
  int easing = static_cast<int>(_info.Easing);
  if (!Easing::GetEasingFunction(_info.Easing))
    check.Error("_info", "Easing " + std::to_string(easing) + " is not an easing curve; the rotation eases linearly");
  // Written as a negated comparison so that a NaN is reported too.
  if (!(_info.AnimTime > 0)) check.Warning("_info", "AnimTime is not positive; the rotation jumps to its end at once");
}

void RotateTransform::Rotate() {
  if (_rotationRoutine.Id() != 0) return;  // one rotation per component
  _rotationRoutine = StartRoutine(Rotation());
}

Routine RotateTransform::Rotation() {
  Easing::Function curve = Easing::GetEasingFunction(_info.Easing);
  if (!curve) {
    Log::Warning("RotateTransform on '" + Owner().Name() + "': Easing " + std::to_string(int(_info.Easing)) +
                 " is not an easing curve; easing linearly");
    curve = Easing::linear;
  }
  Quaternion start = GetTransform().LocalRotation();
  Vector3 euler = start.EulerAngles();
  bool known = true;
  // The degrees are added to the starting angle: a start of 30 about Z with Degrees 90 aims at
  // 120. The target quaternion holds an orientation without whole turns, so 450 ends where 90
  // does.
  switch (_info.RotationAxis) {
    case Axis::X: euler.x += _info.Degrees; break;
    case Axis::Y: euler.y += _info.Degrees; break;
    case Axis::Z: euler.z += _info.Degrees; break;
    default: known = false; break;
  }
  // An unknown axis aims at the start itself: the object stays put, but the time still passes and
  // the event still fires.
  Quaternion target = known ? Quaternion::Euler(euler) : start;
  {
    // The lambda holds its own copies of both ends, so each step is computed from the fixed start
    // and not from the last pose. Unclamped, it lets a curve above 1 swing past the target.
    Routine ease = EaseAtEndOfFrame(_info.AnimTime, curve, [this, start, target](float k) {
      GetTransform().SetLocalRotation(Quaternion::LerpUnclamped(start, target, k));
    });
    co_await ease;
  }
  GetTransform().SetLocalRotation(target);
  // Invoked after the exact target is written, so listeners find the object in its final rotation.
  _eventAfterRotation.Invoke();
}

// ---------------------------------------------------------------------------
void TurdSpriteAnimation::ChangeSprite() {
  if (_changeRoutine.Id() != 0) return;  // the change runs once
  _changeRoutine = StartRoutine(Change());
}

// Awaiting the whole squash puts the swap at half width. The two sprite references are checked
// separately, so either may be unset and the other still switches.
Routine TurdSpriteAnimation::Change() {
  {
    Routine squash = SpriteScalingRoutine({1, 1, 1}, {0.5f, 1, 1}, 0.25f, Easing::Ease::easeOutBack);
    co_await squash;
  }
  if (SceneObject* o = _originalSprite.Get()) o->SetActive(false);
  if (SceneObject* o = _changedSprite.Get()) o->SetActive(true);
  Routine spring = SpriteScalingRoutine({0.5f, 1, 1}, {1, 1, 1}, 0.25f, Easing::Ease::spring);
  co_await spring;
}

Routine TurdSpriteAnimation::SpriteScalingRoutine(Vector3 startScale, Vector3 targetScale, float animationLength,
                                                  Easing::Ease easing) {
  {
    Routine ease = EaseAtEndOfFrame(animationLength, Easing::GetEasingFunction(easing), [=, this](float k) {
      // The factor is not clamped, so an overshooting curve carries through: from width 1 to 0.5,
      // a factor of 1.1 gives 0.45.
      GetTransform().SetLocalScale(startScale + (targetScale - startScale) * k);
    });
    co_await ease;
  }
  GetTransform().SetLocalScale(targetScale);
}

// ---------------------------------------------------------------------------
void FlyToDestination::Update() {
  Transform& t = GetTransform();
  Vector3 toGo = _destination - t.Position();
  // Below 1e-5 the move is skipped, as dividing by a near-zero distance gives no usable direction;
  // the arrival test then disables the component.
  float distance = toGo.Length();
  // A long frame (the energy saver's low rates) must not carry the object past
  // the destination, or it would swing round it for good.
  if (distance >= 1e-5f) t.SetPosition(t.Position() + toGo / distance * std::min(_speed * Time::DeltaTime(), distance));
  // Tested after the move and without snapping to the point: from 0.2 away, a step of 0.15 leaves
  // the object 0.05 short, and it stops there.
  if (Vector3::Distance(t.Position(), _destination) <= 0.1f) SetEnabled(false);
}

// ---------------------------------------------------------------------------
void MovingSecondOrderDynamicsTarget::CheckContent(ContentCheck& check) const {
  if (!(_speed > 0)) check.Error("_speed", "is not positive; every leg would never end, so each ends at once");
  for (size_t i = 0; i < _actions.size(); ++i)
    if (!_actions[i]) check.Error("_actions", "entry " + std::to_string(i) + " is not set; it is skipped");
}

void MovingSecondOrderDynamicsTarget::MoveThroughAllData(SecondOrderDynamicsObject2D* sod2d) {
  // Also reached when the configured argument names an object without the follower component. A
  // walk already under way is left running.
  if (!sod2d) {
    Log::Error("MovingSecondOrderDynamicsTarget on '" + Owner().Name() +
               "': MoveThroughAllData without a follower; nothing moves");
    return;
  }
  // The target jumps to the follower before being followed, so the spring starts with no gap to
  // close.
  GetTransform().SetPosition(sod2d->GetTransform().Position());
  sod2d->SetFollow(&Owner());
  StopRoutine(_sequenceRoutine);
  _sequenceRoutine = StartRoutine(Sequence());
}

Routine MovingSecondOrderDynamicsTarget::Sequence() {
  std::vector<Ref<MovementAction>> actions = _actions;  // a walk keeps the waypoints it started with
  for (const Ref<MovementAction>& action : actions) {
    Routine leg = Leg(action);
    co_await leg;
  }
  _sequenceRoutine.Clear();
}

// Walks one waypoint. The action and its destination are looked up again after each wait, since
// either may have gone in the meantime.
Routine MovingSecondOrderDynamicsTarget::Leg(Ref<MovementAction> action) {
  if (!action) co_return;
  WaitForSeconds delay{action->_delay};
  co_await delay;
  auto destination = [&]() -> SceneObject* { return action ? action->_destination.Get() : nullptr; };
  if (!destination()) {
    Log::Warning("MovingSecondOrderDynamicsTarget on '" + Owner().Name() + "': a waypoint has no destination; "
                 "it is skipped");
    co_return;
  }
  Transform& t = GetTransform();
  // Progress is counted in distance travelled against this one measurement in the XY plane, not by
  // testing the position. With 2.5 to go and steps of 1, the leg takes three frames, even if the
  // destination moves.
  float total = Vector2::Distance(t.Position().XY(), destination()->GetTransform().Position().XY());
  float travelled = 0;
  // A speed of 0 (or less) would never cover the distance: the leg then ends at once.
  while (_speed > 0 && total > travelled) {
    float step = _speed * Time::DeltaTime();
    t.SetPosition(Vector3::MoveTowards(t.Position(), destination()->GetTransform().Position(), step));
    travelled += step;
    co_await NextFrame{};
    // Leaves without invoking this waypoint's action; Sequence goes on with the next one.
    if (!destination()) co_return;  // the waypoint went away mid-leg
  }
  // Closes whatever gap remains, such as one left by a destination that moved during the leg. The
  // last lookup succeeded with no wait since, so both references still resolve.
  t.SetPosition(destination()->GetTransform().Position());
  action->_action.Invoke();
}

// ---------------------------------------------------------------------------
void RepositionTransforms::CheckContent(ContentCheck& check) const {
  for (size_t i = 0; i < _bundles.size(); ++i) {
    if (!_bundles[i].Reposition)
      check.Error("_bundles", "bundle " + std::to_string(i) + " has no Reposition; it is skipped");
    if (!_bundles[i].Destination)
      check.Error("_bundles", "bundle " + std::to_string(i) + " has no Destination; it is skipped");
  }
}

void RepositionTransforms::Reposition(bool setActive) {
  for (size_t i = 0; i < _bundles.size(); ++i) {
    SceneObject* moved = _bundles[i].Reposition.Get();
    SceneObject* marker = _bundles[i].Destination.Get();
    // An incomplete bundle is passed over alone; the bundles after it are still moved.
    if (!moved || !marker) {
      Log::Error("RepositionTransforms on '" + Owner().Name() + "': bundle " + std::to_string(i) +
                 " lacks its object or its marker; it is skipped");
      continue;
    }
    moved->GetTransform().SetPosition(marker->GetTransform().Position());
    // The actions run after the move and before the activation, so an object that was inactive
    // appears already flipped or warped.
    for (IRepositionAction* action : marker->GetComponents<IRepositionAction>()) action->Apply(moved->GetTransform());
    if (setActive) moved->SetActive(true);
  }
}

void FlipSpriteRepositionAction::Apply(Transform& reposition) {
  SceneObject& o = reposition.Owner();
  SpriteRenderer* sprite = o.GetComponent<SpriteRenderer>();
  if (!sprite) sprite = o.GetComponentInChildren<SpriteRenderer>(true);
  if (sprite) sprite->SetFlipX(_flipX);
}

void WarpRepositionAction::Apply(Transform& reposition) {
  // The component sits on the marker, so its own transform gives the place to warp to, while the
  // agent belongs to the moved object.
  if (NavAgent* agent = reposition.Owner().GetComponent<NavAgent>()) agent->Warp(GetTransform().Position());
}

// ---------------------------------------------------------------------------
Vector3 PlaceObject::CharacterPosition(const CharacterEventHandler& character) const {
  const CharacterMovement* movement = character.GetCharacterMovement();
  const SpriteRenderer* sprite = movement ? movement->GetSpriteRenderer() : nullptr;
  // A character without movement or sprite renderer counts as not mirrored. At x 2 with the
  // default distance the point is 1.85, or 2.15 when mirrored.
  bool mirrored = sprite && sprite->FlipX();
  return character.GetTransform().Position() + Vector3{mirrored ? _distance : -_distance, 0, 0};
}

void PlaceObject::PlaceInFrontOf(CharacterEventHandler* character) {
  SceneObject* placing = _placing.Get();
  if (!placing || !character) {
    Log::Error("PlaceObject on '" + Owner().Name() + "': " + (placing ? "no character" : "_placing is not set") +
               "; nothing is placed");
    return;
  }
  placing->SetActive(true);
  Vector3 p = CharacterPosition(*character);
  NavMeshHit hit;
  // The hit is read only when the sampling succeeds; otherwise the unadjusted point is used.
  placing->GetTransform().SetPosition(NavMesh::SamplePosition(p, hit, 0.25f, NavMesh::AllAreas) ? hit.position : p);
}

// ---------------------------------------------------------------------------
void BackpackSprite::Update() {
  SpriteRenderer* parent = _parentSprite.Get();
  SpriteRenderer* sprite = _sprite.Get();
  if (!parent || !sprite) return;
  bool wanted = !parent->FlipX();
  // The sprite's own flip records which pose was applied, so a pose edited at run time shows only
  // after the parent's mirroring next changes.
  if (sprite->FlipY() == wanted) return;
  sprite->SetFlipY(wanted);
  const TransformData& pose = wanted ? position : flippedPosition;
  GetTransform().SetLocalPosition(pose.Position);
  GetTransform().SetLocalEulerAngles(pose.EulerRotations);
}

// ---------------------------------------------------------------------------
void ParticleFlipByVelocity::LateUpdate() {
  ParticleSystem* ps = _particleSystem.Get();
  if (!ps) return;
  int count = ps->GetParticles(particles);
  for (int i = 0; i < count; ++i) {
    Particle& p = particles[static_cast<size_t>(i)];
    float vx = p.TotalVelocity().x;
    // Taking the absolute value first makes repeated frames harmless: a width of -0.3 moving right
    // becomes 0.3 and stays so. Speeds between the two limits keep the present facing, which
    // prevents flicker in near-vertical travel.
    if (vx > 0.01f) p.startSize3D.x = std::fabs(p.startSize3D.x);
    else if (vx < -0.01f) p.startSize3D.x = -std::fabs(p.startSize3D.x);
  }
  // The loop changed copies in the buffer; this hands them back to the system.
  ps->SetParticles(particles, count);
}

// ---------------------------------------------------------------------------
void VuvivavaruTurnHelper::FlipVuvivavaru() {
  VuvivavaruMovement* olm = _movement.Get();
  if (!olm) {
    Log::Error("VuvivavaruTurnHelper on '" + Owner().Name() + "': _movement is not set; the turn does not end");
    return;
  }
  olm->OnTurnAnimationComplete();
}
