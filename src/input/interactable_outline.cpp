/*
 * Shows an animated outline made of several moving copies of a target's sprite, and fades it in
 * and out. SetUp copies the sprite settings to the copies, moves the outliner onto the target and
 * starts the fade-in; Update then follows the target and moves the copies around it. The fade
 * routines change _alpha and pass it to the copies as their strength, which scales both their
 * distance and their size. A fade-out ends in a callback that requests release or deactivates the
 * object.
 */
#include "input/interactable_outline.h"

#include <cmath>

#include "foundation/easing.h"

// ---------------------------------------------------------------------------
// InteractableOutlineSprite

void InteractableOutlineSprite::CheckContent(ContentCheck& check) const {
  if (!_spriteRenderer) check.Error("_spriteRenderer", "is not set; this copy of the outline stays invisible");
}

// A random start in the noise field keeps the copies from wobbling in step.
void InteractableOutlineSprite::Awake() { _randomNoiseOffset = Random::Range(0.0f, 512.0f); }

void InteractableOutlineSprite::SetSpriteRenderer(const SpriteRenderer& outlined) {
  // Kept as the full size, because UpdatePosition rewrites the local scale from it on each call.
  _spriteScale = outlined.GetTransform().LocalScale();
  GetTransform().SetLocalScale(_spriteScale);
  SpriteRenderer* copy = _spriteRenderer.Get();
  if (!copy) return;
  // Our sprite renderer has no draw modes or sizes: sprite, flips and scale are
  // all a copy needs to match the outlined sprite.
  copy->SetSprite(outlined.GetSprite());
  copy->SetFlipX(outlined.FlipX());
  copy->SetFlipY(outlined.FlipY());
}

// Places the copy on a circle around its parent. A start angle of 90 with speed 30 at time 10
// gives 390, wrapped to 30 degrees. Noise 0.5, offset 0.1 and full strength give a radius of 0.05;
// at strength 0 the copy sits on the parent's centre.
void InteractableOutlineSprite::UpdatePosition() {
  Transform& t = GetTransform();
  const Vector3 parent = t.Parent() ? t.Parent()->Position() : Vector3{};
  const float time = static_cast<float>(Time::GameTime());
  const float angle = std::fmod(_startAngle + time * _rotationSpeed, 360.0f) * Maths::Deg2Rad;
  const float walk = time * _noiseSpeed;
  const float n = Maths::PerlinNoise(_randomNoiseOffset + parent.x + walk, _randomNoiseOffset + parent.y + walk);
  const float radius = n * _offset * Maths::Clamp01(_strengthNormalized);
  t.SetLocalPosition({std::sin(angle) * radius, std::cos(angle) * radius, 0});
  // easeOutBack overshoots a little while the outline grows in.
  t.SetLocalScale(_spriteScale * Easing::easeOutBack(0, 1, _strengthNormalized));
}

// ---------------------------------------------------------------------------
// InteractableOutliner

void InteractableOutliner::CheckContent(ContentCheck& check) const {
  if (_sprites.empty()) check.Error("_sprites", "is empty; the outline has no copies to show");
  for (const Ref<InteractableOutlineSprite>& s : _sprites)
    if (!s) {
      // One report covers the list, however many entries are empty.
      check.Error("_sprites", "holds an empty entry");
      break;
    }
}

void InteractableOutliner::Awake() {
  for (const Ref<InteractableOutlineSprite>& s : _sprites)
    if (InteractableOutlineSprite* copy = s.Get()) copy->SetOffset(_outlineThickness);
}

void InteractableOutliner::SetUp(SceneObject* outlined) {
  if (!outlined) return;
  SpriteRenderer* renderer = outlined->GetComponent<SpriteRenderer>();
  if (!renderer) renderer = outlined->GetComponentInChildren<SpriteRenderer>();
  if (!renderer) return;  // nothing to copy: the outline stays invisible
  ApplySpriteRenderSettings(*renderer);
  Transform& rendererTransform = renderer->GetTransform();
  GetTransform().SetLocalRotation(rendererTransform.LocalRotation());
  GetTransform().SetPosition(rendererTransform.Position());
  // Follows the object that carries the renderer, which may be a child of the one passed in.
  _target = &renderer->Owner();
  StopRoutine(fadeIn_);
  // The fade continues from the current _alpha, so setting up a half-visible outline does not make
  // it jump.
  fadeIn_ = StartRoutine(EaseAlphaRoutine(1, nullptr, fadeIn_));
}

void InteractableOutliner::ApplySpriteRenderSettings(const SpriteRenderer& outlined) {
  for (const Ref<InteractableOutlineSprite>& s : _sprites)
    if (InteractableOutlineSprite* copy = s.Get()) copy->SetSpriteRenderer(outlined);
}

void InteractableOutliner::FadeOut(std::function<void()> callback) {
  StopRoutine(fadeIn_);
  fadeIn_.Clear();
  // The first request wins: a call during a running fade-out is dropped together with its
  // callback.
  if (_deletingRoutine.IsRunning()) return;
  if (!Owner().ActiveInHierarchy()) {
    // An outline switched off by SetInactive shows nothing: it is faded out already.
    _alpha = 0;
    UpdateStrengthNormalized(0);
    // Here the callback runs before FadeOut returns, not some frames later.
    if (callback) callback();
    return;
  }
  _deletingRoutine = StartRoutine(EaseAlphaRoutine(0, std::move(callback), _deletingRoutine));
}

void InteractableOutliner::RequestRelease() {
  FadeOut([this] { OnRequestingRelease.Raise(&Owner()); });
}

void InteractableOutliner::SetInactive() {
  FadeOut([this] { Owner().SetActive(false); });
}

void InteractableOutliner::UpdateStrengthNormalized(float strength) {
  for (const Ref<InteractableOutlineSprite>& s : _sprites)
    if (InteractableOutlineSprite* copy = s.Get()) copy->SetStrengthNormalized(strength);
}

// Moves _alpha towards the target in steps of frame time times speed. From 0 to 1 at speed 4 with
// 0.1 s frames it takes 0.4, 0.8 and 1, and the callback follows one step later. The target must
// lie within 0 to 1, since the clamp would keep any other value out of reach.
Routine InteractableOutliner::EaseAlphaRoutine(float targetAlpha, std::function<void()> callback,
                                               RoutineHandle& own) {
  const float direction = targetAlpha >= _alpha ? 1.0f : -1.0f;
  for (;;) {
    // Exact comparison works because the min and max below land on the target itself.
    if (_alpha == targetAlpha) {
      // The handle is cleared before the callback, so that code called from there no longer sees
      // this fade as running.
      own.Clear();
      if (callback) callback();
      co_return;
    }
    float next = Maths::Clamp01(_alpha + direction * Time::DeltaTime() * _animationSpeed);
    // Never step past the target, whatever it is.
    _alpha = direction > 0 ? std::min(next, targetAlpha) : std::max(next, targetAlpha);
    UpdateStrengthNormalized(_alpha);
    co_await NextFrame{};
  }
}

void InteractableOutliner::Update() { UpdateSpritePositions(); }

void InteractableOutliner::UpdateSpritePositions() {
  SceneObject* target = _target.Get();
  // Before SetUp, or once the target is gone, the outline stays where it is.
  if (!target) return;
  GetTransform().SetLocalPosition(target->GetTransform().Position());
  for (const Ref<InteractableOutlineSprite>& s : _sprites)
    if (InteractableOutlineSprite* copy = s.Get()) copy->UpdatePosition();
}
