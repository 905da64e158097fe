/*
 * Turns movement events and animation frames into what is seen on screen. The movement listeners
 * subscribe to a CharacterMovement in OnEnable; BallMovementListener inherits its subscriptions
 * from CharacterMovementAnimatorUpdater and overrides only the two handlers, replacing the walking
 * flag with a rolling routine. HatHandler instead polls the animator and the character's sprite in
 * LateUpdate and asks HatPositionLookUp for the pose. The small components at the end write one
 * setting at start-up.
 */
#include "characters/presentation.h"

#include <cmath>

// ---------------------------------------------------------------------------
void CharacterMovementAnimatorUpdater::OnEnable() {
  // Dropped first, so that enabling again cannot leave two handlers on one event.
  subs_.Clear();
  CharacterMovement* m = _characterMovement.Get();
  if (!m) {
    // TypeName() is used because derived types share this method.
    Log::Error(TypeName() + " on '" + Owner().Name() + "': _characterMovement is not set; it follows nothing");
    return;
  }
  // The handlers go through the virtual calls, so a derived type's versions run.
  subs_ += m->OnSetDestination.Subscribe([this] { StartMoving(); });
  subs_ += m->OnDestinationReached.Subscribe([this] { StopMoving(); });
}

void CharacterMovementAnimatorUpdater::StartMoving() {
  if (Animator* a = _animator.Get()) a->SetBool("walking", true);
}

void CharacterMovementAnimatorUpdater::StopMoving() {
  if (Animator* a = _animator.Get()) a->SetBool("walking", false);
}

// ---------------------------------------------------------------------------
void BallMovementListener::Start() {
  if (CharacterMovement* m = _characterMovement.Get()) _agent = m->GetAgent();
  // Rebuilt from _bugs with one entry per beetle. A missing beetle, renderer or controller leaves
  // an empty Ref, which the later loops skip.
  _bugComponents.clear();
  for (const Ref<SceneObject>& bug : _bugs) {
    BugComponents c;
    c.transform = bug;
    if (SceneObject* o = bug.Get()) {
      c.spriteRenderer = o->GetComponentInChildren<SpriteRenderer>(true);
      if (SpriteRenderer* s = c.spriteRenderer.Get()) c.animator = s->GetComponent<Animator>();
    }
    _bugComponents.push_back(c);
  }
}

void BallMovementListener::StartMoving() {
  // A new destination during a walk arrives here again; a second routine would turn the ball at
  // double speed.
  if (_rollingRoutine.IsRunning()) return;
  _rollingRoutine = StartRoutine(Roll());
}

void BallMovementListener::StopMoving() {
  StopRoutine(_rollingRoutine);
  SetBugsAnimator("walking", false);
  _rollingRoutine.Clear();
}

void BallMovementListener::SetBugsAnimator(const std::string& name, bool value) {
  for (const BugComponents& c : _bugComponents)
    if (Animator* a = c.animator.Get()) a->SetBool(name, value);
}

Routine BallMovementListener::Roll() {
  SetBugsAnimator("walking", true);
  for (;;) {
    // Rolls at the end of the frame, starting with the frame in which the movement began.
    co_await WaitForEndOfFrame{};
    RollStep();
  }
}

// Turns the ball by one frame's share. With vx = -2, a full speed of 4, 360 degrees per second and
// a frame of 0.02 s, the share is 0.5 and the angle 0.02 * 360 * 0.5 = 3.6 degrees,
// counter-clockwise.
void BallMovementListener::RollStep() {
  NavAgent* agent = _agent.Get();
  if (!agent) return;
  float vx = agent->Velocity().x;
  float speed = agent->Speed();
  // Guards the division for an agent with speed 0, and clamps so that a faster agent does not roll
  // the ball beyond _rollingSpeed.
  float share = speed != 0 ? Maths::Clamp01(std::fabs(vx) / speed) : 0.0f;
  // Rolling right turns clockwise (negative about z), left counter-clockwise.
  float angle = Time::DeltaTime() * _rollingSpeed * share * (vx >= 0 ? -1.0f : 1.0f);
  Transform& t = GetTransform();
  t.SetLocalRotation(t.LocalRotation() * Quaternion::AngleAxis(angle, {0, 0, 1}));
  // Runs once per change of direction, as _rollingX then agrees with the sign of vx. A vx of 0
  // matches neither case, so a halt keeps the beetles on their side.
  if ((vx < 0 && _rollingX) || (vx > 0 && !_rollingX)) {
    _rollingX = !_rollingX;
    for (const BugComponents& c : _bugComponents) {
      if (SceneObject* o = c.transform.Get()) {
        Vector3 p = o->GetTransform().LocalPosition();
        // Mirrors about the ball's parent space through the local x: a beetle at -1.5 goes to 1.5.
        o->GetTransform().SetLocalPosition({-p.x, p.y, p.z});
      }
      if (SpriteRenderer* s = c.spriteRenderer.Get()) s->SetFlipX(!s->FlipX());
    }
  }
}

// ---------------------------------------------------------------------------
void AlignParticlesWithMovement::OnEnable() {
  subscription_.Reset();
  CharacterMovement* m = _movement.Get();
  if (!m) {
    Log::Error("AlignParticlesWithMovement on '" + Owner().Name() + "': _movement is not set; it puffs nothing");
    return;
  }
  subscription_ = m->OnSetDestination.Subscribe([this] { StartRoutine(PuffAtEndOfFrame()); });
}

Routine AlignParticlesWithMovement::PuffAtEndOfFrame() {
  // The velocity is read at the end of the frame and not inside the event. Both references are
  // looked up after the wait, since either may have gone by then.
  co_await WaitForEndOfFrame{};
  ParticleSystem* ps = _particles.Get();
  CharacterMovement* m = _movement.Get();
  if (!ps || !m) co_return;
  // With a shape x of 1 and an agent velocity of 3 both point right, so the shape x becomes -1 and
  // the dust flies left. With an agent velocity of -3 nothing is mirrored.
  if (ParticleSystemNeedsAlignment(ps->_shapeScale.x, m->GetAgentVelocity().x)) {
    ParticleMinMax& x = ps->_velocityOverLifetime._x;
    x = {-x._min, -x._max};
    ps->_shapeScale.x = -ps->_shapeScale.x;
  }
  ps->Emit(1);
}

// ---------------------------------------------------------------------------
void CharacterMovementEvent::OnEnable() {
  subscription_.Reset();
  CharacterMovement* m = _movement.Get();
  if (!m) {
    Log::Error("CharacterMovementEvent on '" + Owner().Name() + "': _movement is not set; it never fires");
    return;
  }
  // Any action other than OnDestinationReached listens to OnSetDestination.
  Event<>& e = _action == MovementEvent::OnDestinationReached ? m->OnDestinationReached : m->OnSetDestination;
  subscription_ = e.Subscribe([this] { TriggerMovementEvent(); });
}

void CharacterMovementEvent::TriggerMovementEvent() {
  _event.Invoke();
  if (_disableAfterwards) Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
void HatPositionLookUp::CheckContent(ContentCheck& check) const {
  for (size_t i = 0; i < clipBundles.size(); ++i) {
    const AnimationSprites& a = clipBundles[i].AnimationSprite;
    // Reports a surplus as well as a lack. With 4 sprites and 3 positions the sprite at index 3
    // gets the zero pose; surplus positions are not reached by the lookup.
    if (a.Sprites.size() != a.HatPosition.size())
      check.Error("clipBundles", "bundle " + std::to_string(i) + " (clip \"" + clipBundles[i].Clip + "\") has " +
                                     std::to_string(a.Sprites.size()) + " sprites but " +
                                     std::to_string(a.HatPosition.size()) +
                                     " hat positions; a sprite without one puts the hat at the origin");
  }
}

Vector3 HatPositionLookUp::GetHatPosition(const AnimationClip* clip, const Sprite& sprite) const {
  if (!clip) return {};
  for (const ClipBundle& b : clipBundles)
    if (b.Clip == clip->_name) return GetHatPosition(b, sprite);
  return {};
}

Vector3 HatPositionLookUp::GetHatPosition(const ClipBundle& bundle, const Sprite& sprite) {
  const AnimationSprites& a = bundle.AnimationSprite;
  for (size_t i = 0; i < a.Sprites.size(); ++i)
    if (a.Sprites[i] == sprite) return i < a.HatPosition.size() ? a.HatPosition[i] : Vector3{};
  return {};
}

void HatHandler::Start() {
  // Without a table there is no pose to apply, so the component switches itself off.
  if (!_lookUp) SetEnabled(false);
}

void HatHandler::LateUpdate() {
  HatPositionLookUp* lookUp = _lookUp.Get();
  Animator* animator = _animator.Get();
  SpriteRenderer* character = _characterSprite.Get();
  if (!lookUp || !animator || !character) return;
  const AnimationClip* clip = animator->CurrentClip();
  if (!clip) return;  // no clip this frame: the hat keeps its last pose
  // An unknown clip or sprite gives the zero pose and moves the hat to its parent's origin, unlike
  // a missing clip, which leaves it in place.
  Vector3 pose = lookUp->GetHatPosition(clip, character->GetSprite());
  bool mirrored = character->FlipX();
  Transform& t = GetTransform();
  // The z of the pose is a tilt and not a depth, so the position takes 0 there. A pose of (0.2,
  // 0.5, 10) on a mirrored sprite gives position (-0.2, 0.5, 0) and a tilt of 10 degrees.
  t.SetLocalPosition({mirrored ? -pose.x : pose.x, pose.y, 0});
  t.SetLocalRotation(Quaternion::Euler(0, 0, pose.z));
  for (const Ref<SpriteRenderer>& hat : _hatSprites)
    if (SpriteRenderer* s = hat.Get()) s->SetFlipX(mirrored);
}

// ---------------------------------------------------------------------------
void AnimatorSetUp::Start() {
  if (Animator* a = _animator.Get()) a->SetFloat("offset", _offset);
}

void SetAnimationParameter::Start() {
  if (Animator* a = _animator.Get()) a->SetBool(_parameter, _value);
}

void SetAnimationState::Start() {
  // The state is started before the object is deactivated; an empty name only deactivates.
  if (!_startState.empty()) SetNewAnimationState(_startState);
  Owner().SetActive(false);
}

void SetAnimationState::SetNewAnimationState(std::string name) {
  if (Animator* a = _animator.Get()) a->Play(name);
}

// ---------------------------------------------------------------------------
void ChainOfLights::Awake() {
  LineRenderer* line = _lineRenderer.Get();
  if (!line) {
    Log::Error("ChainOfLights on '" + Owner().Name() + "': _lineRenderer is not set; no sprite size is written");
    return;
  }
  MaterialPropertyBlock block;
  // Starts from the renderer's present block, so the properties already in it survive the write.
  line->GetPropertyBlock(block);
  block.SetVector("_SpriteSize", {_spriteLength.x, _spriteLength.y, 0, 0});
  line->SetPropertyBlock(block);
}
