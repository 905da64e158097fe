#pragma once
// The animated outline of a highlighted interactive object: an outline template
// whose root carries an InteractableOutliner and whose children are copies of the
// object's sprite (InteractableOutlineSprite) that wobble around it, spread by
// their start angles, and grow in and out with the outline's strength.

#include <functional>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// One copy of the outlined sprite. Its owner, the outliner, places it every frame;
// a copy never allocates while it moves.
class InteractableOutlineSprite : public Component {
 public:
  Ref<SpriteRenderer> _spriteRenderer;  // the copy's own renderer
  float _startAngle = 0;                // degrees around the outlined sprite
  Vector3 _spriteScale{1, 1, 1};        // the outlined sprite's local scale (taken at set-up)
  float _rotationSpeed = 5;             // degrees per second around the sprite
  float _noiseSpeed = 0.1f;             // how fast the wobble's noise is walked
  float _offset = 0;                    // offset radius (the outliner's thickness)
  float _strengthNormalized = 0;        // 0 hidden .. 1 full outline
  float _randomNoiseOffset = 0;         // drawn in [0, 512] when the copy is created

  template <class B>
  static void Describe(B& t) {
    t.Field("_spriteRenderer", &InteractableOutlineSprite::_spriteRenderer);
    t.Field("_startAngle", &InteractableOutlineSprite::_startAngle);
    t.Field("_rotationSpeed", &InteractableOutlineSprite::_rotationSpeed);
    t.Field("_noiseSpeed", &InteractableOutlineSprite::_noiseSpeed);
    t.Check(&InteractableOutlineSprite::CheckContent);
  }

  void SetOffset(float offset) { _offset = offset; }
  // Takes the outlined renderer's sprite, both flips and its transform's local
  // scale (kept as _spriteScale and applied at once).
  void SetSpriteRenderer(const SpriteRenderer& outlined);
  void SetStrengthNormalized(float strength) { _strengthNormalized = strength; }
  // Places the copy around its parent (the outline root) on the circle of _offset,
  // wobbled by noise on game time, and scales it by the eased strength.
  void UpdatePosition();

  void Awake() override;

 private:
  void CheckContent(ContentCheck& check) const;
};

// The outline root. It follows its target every frame and fades its strength in
// and out at _animationSpeed per second; a fade-out before release ends with
// OnRequestingRelease, upon which the handler releases the instance.
class InteractableOutliner : public Component {
 public:
  std::vector<Ref<InteractableOutlineSprite>> _sprites;  // the copies that form the outline
  float _outlineThickness = 0.15f;  // each copy's offset radius
  float _animationSpeed = 1.25f;    // strength per second of a fade

  template <class B>
  static void Describe(B& t) {
    t.Field("_sprites", &InteractableOutliner::_sprites);
    t.Field("_outlineThickness", &InteractableOutliner::_outlineThickness);
    t.Field("_animationSpeed", &InteractableOutliner::_animationSpeed);
    t.Operation("RequestRelease", &InteractableOutliner::RequestRelease);
    t.Operation("SetInactive", &InteractableOutliner::SetInactive);
    t.Check(&InteractableOutliner::CheckContent);
  }

  // Raised with the outline's own object once the fade-out before a release ended.
  Event<SceneObject*> OnRequestingRelease;

  // Outlines the sprite renderer of `outlined` (its own, else its first
  // descendant's): the copies take its sprite, the root its rotation and position,
  // and the fade-in starts. Without a renderer nothing shows.
  void SetUp(SceneObject* outlined);
  // Stops the fade-in and fades out (unless a fade-out runs), then raises
  // OnRequestingRelease.
  void RequestRelease();
  // The same fade-out, ending with the outline's object switched off.
  void SetInactive();
  void UpdateStrengthNormalized(float strength);
  void ApplySpriteRenderSettings(const SpriteRenderer& outlined);
  void UpdateSpritePositions();
  float Alpha() const { return _alpha; }
  bool IsFadingIn() const { return fadeIn_.IsRunning(); }
  bool IsFadingOut() const { return _deletingRoutine.IsRunning(); }
  SceneObject* Target() const { return _target.Get(); }

  void Awake() override;
  void Update() override;

 private:
  // Moves _alpha towards `targetAlpha` once per frame, then clears `own` and runs
  // `callback`.
  Routine EaseAlphaRoutine(float targetAlpha, std::function<void()> callback, RoutineHandle& own);
  void FadeOut(std::function<void()> callback);
  void CheckContent(ContentCheck& check) const;

  Ref<SceneObject> _target;  // the object of the outlined sprite renderer
  float _alpha = 0;          // the outline's strength, 0..1
  RoutineHandle fadeIn_;
  RoutineHandle _deletingRoutine;
};
