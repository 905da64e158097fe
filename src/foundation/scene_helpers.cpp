/*
 * Runs small timed effects as routines: a shrink, two blends and a delayed reveal suspend between
 * steps, while the random sprite is chosen once at start. Content checks report unset references
 * at load, and the run-time code tests them again before use. References held across a wait are
 * fetched anew afterwards, so an object destroyed meanwhile is skipped. Both blends advance a
 * fraction from 0 and write the exact end value after their loop.
 */
#include "foundation/scene_helpers.h"

namespace {
// Progress of a blend per frame of scaled time; a duration of 0 or less ends it at once.
float Progress(float duration) { return duration > 0 ? Time::DeltaTime() / duration : 2.0f; }

std::string Where(const Component& c) { return c.TypeName() + " on '" + c.Owner().Name() + "'"; }
}  // namespace

// ---------------------------------------------------------------------------
void PickUpOnTriggerEnter::CheckContent(ContentCheck& check) const {
  if (!_Transform) check.Warning("_Transform", "is not set; its own object shrinks");
  bool trigger = false;
  // One trigger among several colliders is enough; solid ones beside it raise no warning.
  for (const Collider* c : check.Owner()->GetComponents<Collider>()) trigger = trigger || c->_isTrigger;
  if (!trigger) check.Warning("", "its object has no trigger collider; it is never picked up");
}

void PickUpOnTriggerEnter::Awake() {
  // Content without `_Transform` was warned about at load.
  if (!_Transform) _Transform = &Owner();
}

void PickUpOnTriggerEnter::OnTriggerEnter(Collider& other) {
  // The tag is read from the object that owns the entering collider, so a collider on an untagged
  // child does not count.
  if (!other.Owner().CompareTag("Player") || !canBePickedUp) return;
  // Cleared before the shrink starts, so a second player collider entering during that second
  // cannot start another shrink or raise the event twice.
  canBePickedUp = false;
  _shrinkRoutine = StartRoutine(Shrink());
}

Routine PickUpOnTriggerEnter::Shrink() {
  Easing::Function curve = Easing::GetEasingFunction(_Easing);
  if (!curve) {
    Log::Warning(Where(*this) + ": unknown easing curve; using linear");
    curve = Easing::GetEasingFunction(Easing::Ease::linear);
  }
  float f = 0;
  while (true) {
    // The curve runs from 1 to 0 and its value replaces the local scale on all three axes,
    // whatever scale was there before.
    if (SceneObject* shrunk = _Transform.Get()) shrunk->GetTransform().SetLocalScale(Vector3::One() * curve(1, 0, f));
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime();
    // Tested after the wait, so an overshooting step is never drawn: 0.98 plus a 0.05 s frame
    // gives 1.03 and leaves the loop.
    if (f > 1) break;
  }
  if (SceneObject* shrunk = _Transform.Get()) shrunk->GetTransform().SetLocalScale(Vector3{});
  if (SceneObject* hidden = _GameObject.Get()) hidden->SetActive(false);
  // Raised last, so listeners find the object already scaled to zero and hidden.
  if (GameEvent* e = OnPickedUp.Get()) e->Raise();
}

// ---------------------------------------------------------------------------
void PositionConstraintLerping::CheckContent(ContentCheck& check) const {
  // An error only when both sources are missing, because Awake falls back to the constraint on its
  // own object.
  if (!_constraint && !check.Owner()->GetComponent<PositionConstraint>())
    check.Error("_constraint", "is not set and its object has no PositionConstraint; it does not move");
  if (!_startingPoint) check.Warning("_startingPoint", "is not set; the blend starts where the object stands");
}

void PositionConstraintLerping::Awake() {
  if (!_constraint) _constraint = GetComponent<PositionConstraint>();
}

void PositionConstraintLerping::LerpToConstraint() {
  PositionConstraint* c = _constraint.Get();
  if (!c) {
    Log::Error(Where(*this) + ": has no position constraint; it does not move");
    return;
  }
  // The rest position changes while the constraint is inactive and unlocked, and the weight is 0
  // before it is active again, so the blend begins without any pull from the sources.
  c->SetConstraintActive(false);
  c->SetLocked(false);
  if (SceneObject* start = _startingPoint.Get()) {
    c->SetTranslationAtRest(start->GetTransform().Position());
  } else {
    Log::Warning(Where(*this) + ": _startingPoint is not set; the blend starts where the object stands");
    c->SetTranslationAtRest(GetTransform().Position());
  }
  c->SetWeight(0);
  c->SetConstraintActive(true);
  c->SetLocked(true);
  StartRoutine(RaiseWeight());
}

Routine PositionConstraintLerping::RaiseWeight() {
  float f = 0;
  while (f <= 1) {
    if (PositionConstraint* c = _constraint.Get()) c->SetWeight(f);
    co_await NextFrame{};
    // With a duration of 3 and a 0.3 s frame this adds 0.1. A duration of 0 adds 2, so the weight
    // is 0 for one frame and then 1.
    f += Progress(_lerpDuration);
  }
  if (PositionConstraint* c = _constraint.Get()) c->SetWeight(1);
}

// ---------------------------------------------------------------------------
void PositionLerping::CheckContent(ContentCheck& check) const {
  if (!_positionA) check.Error("_positionA", "is not set; moves to A do nothing");
  if (!_positionB) check.Error("_positionB", "is not set; moves to B do nothing");
}

void PositionLerping::SetToA() { SetTo(_positionA, "_positionA"); }
void PositionLerping::SetToB() { SetTo(_positionB, "_positionB"); }
void PositionLerping::LerpToA() { LerpTo(_positionA, "_positionA"); }
void PositionLerping::LerpToB() { LerpTo(_positionB, "_positionB"); }

void PositionLerping::SetTo(const Ref<SceneObject>& marker, const char* field) {
  if (!marker) {
    Log::Error(Where(*this) + ": " + field + " is not set; it stays where it is");
    return;
  }
  // A running Lerp keeps its own end points and overwrites this position at its next step.
  GetTransform().SetPosition(marker->GetTransform().Position());
}

void PositionLerping::LerpTo(const Ref<SceneObject>& marker, const char* field) {
  // Stopped before the marker is checked, so a call with an unset marker still ends the running
  // move and leaves the object partway.
  StopRoutine(_lerpRoutine);
  if (!marker) {
    Log::Error(Where(*this) + ": " + field + " is not set; it stays where it is");
    return;
  }
  _lerpRoutine = StartRoutine(Lerp(GetTransform().Position(), marker->GetTransform().Position()));
}

Routine PositionLerping::Lerp(Vector3 from, Vector3 to) {
  float f = 0;
  while (f <= 1) {
    GetTransform().SetPosition(Vector3::Lerp(from, to, f));
    co_await WaitForEndOfFrame{};
    f += Progress(_lerpDuration);
  }
  // The last step inside the loop usually falls short of 1, so the object is put exactly on the
  // target here.
  GetTransform().SetPosition(to);
}

// ---------------------------------------------------------------------------
void RandomSpritePicker::CheckContent(ContentCheck& check) const {
  if (!_spriteRenderer) check.Error("_spriteRenderer", "is not set; no sprite is picked");
  if (_sprites.empty()) check.Warning("_sprites", "is empty; the sprite stays");
}

void RandomSpritePicker::Start() {
  // Both faults were reported when the content was loaded.
  SpriteRenderer* renderer = _spriteRenderer.Get();
  // The empty list must leave here, since the next line would index into it.
  if (!renderer || _sprites.empty()) return;
  renderer->SetSprite(_sprites[static_cast<size_t>(Random::Range(0, static_cast<int>(_sprites.size())))]);
}

// ---------------------------------------------------------------------------
void SetChildrenActiveDelayed::Awake() {
  for (auto& child : _children)
    if (SceneObject* o = child.Get()) o->SetActive(false);
  StartRoutine(ShowLater());
}

Routine SetChildrenActiveDelayed::ShowLater() {
  co_await WaitForSeconds{1};
  // Shows every listed child that still exists, including one that other code hid during the wait.
  for (auto& child : _children)
    if (SceneObject* o = child.Get()) o->SetActive(true);
  // Switches off this component only; its object stays active.
  SetEnabled(false);
}
