#pragma once
// Small scene helpers placed by level designers: a pick-up that shrinks away when the
// frog touches it, two position blends (towards a position constraint's sources, or
// between two markers), a random sprite choice and a delayed reveal of child objects.

#include <vector>

#include "foundation/easing.h"
#include "foundation/game_events.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

// The first time a body of an object tagged "Player" enters its trigger volume, shrinks
// `_Transform` from scale 1 to 0 along `_Easing` over 1 s of scaled time, then
// deactivates `_GameObject` and raises `OnPickedUp`. Later contacts do nothing.
class PickUpOnTriggerEnter : public Component {
 public:
  Ref<SceneObject> _GameObject;                  // hidden at the end (optional)
  Ref<SceneObject> _Transform;                   // the object that shrinks (its own when unset)
  Easing::Ease _Easing = Easing::Ease::linear;   // curve of the shrink, run from 1 down to 0
  bool canBePickedUp = true;                     // cleared by the first pick-up
  Ref<GameEvent> OnPickedUp;                     // raised at the end (optional)

  template <class B>
  static void Describe(B& t) {
    t.Field("_GameObject", &PickUpOnTriggerEnter::_GameObject);
    t.Field("_Transform", &PickUpOnTriggerEnter::_Transform);
    t.Field("_Easing", &PickUpOnTriggerEnter::_Easing);
    t.Field("canBePickedUp", &PickUpOnTriggerEnter::canBePickedUp);
    t.Field("OnPickedUp", &PickUpOnTriggerEnter::OnPickedUp);
    t.Check(&PickUpOnTriggerEnter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  bool IsShrinking() const { return _shrinkRoutine.IsRunning(); }

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine Shrink();
  RoutineHandle _shrinkRoutine;
};

// Blends its object from `_startingPoint` onto the sources of its own position
// constraint by raising the constraint's weight from 0 to 1 over `_lerpDuration`.
class PositionConstraintLerping : public Component {
 public:
  Ref<SceneObject> _startingPoint;     // where the blend starts (the constraint's rest)
  Ref<PositionConstraint> _constraint; // the constraint moved (its own object's when unset)
  float _lerpDuration = 3;             // seconds of scaled time from weight 0 to 1

  template <class B>
  static void Describe(B& t) {
    t.Field("_startingPoint", &PositionConstraintLerping::_startingPoint);
    t.Field("_constraint", &PositionConstraintLerping::_constraint);
    t.Field("_lerpDuration", &PositionConstraintLerping::_lerpDuration);
    t.Operation("LerpToConstraint", &PositionConstraintLerping::LerpToConstraint);
    t.Check(&PositionConstraintLerping::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Rests the constraint at the starting point and starts raising its weight to 1.
  // A second call starts a second blend alongside the first.
  void LerpToConstraint();

  void Awake() override;

 private:
  Routine RaiseWeight();
};

// Places or moves its object between two marker objects.
class PositionLerping : public Component {
 public:
  Ref<SceneObject> _positionA;
  Ref<SceneObject> _positionB;
  float _lerpDuration = 3;  // seconds of scaled time of one move

  template <class B>
  static void Describe(B& t) {
    t.Field("_positionA", &PositionLerping::_positionA);
    t.Field("_positionB", &PositionLerping::_positionB);
    t.Field("_lerpDuration", &PositionLerping::_lerpDuration);
    t.Operation("SetToA", &PositionLerping::SetToA);
    t.Operation("SetToB", &PositionLerping::SetToB);
    t.Operation("LerpToA", &PositionLerping::LerpToA);
    t.Operation("LerpToB", &PositionLerping::LerpToB);
    t.Check(&PositionLerping::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Puts the object on the marker at once (a running move goes on).
  void SetToA();
  void SetToB();
  // Stops a running move and moves from where the object is to where the marker is
  // now, in the full `_lerpDuration` (later moves of the marker are not followed).
  void LerpToA();
  void LerpToB();
  bool IsLerping() const { return _lerpRoutine.IsRunning(); }

 private:
  void SetTo(const Ref<SceneObject>& marker, const char* field);
  void LerpTo(const Ref<SceneObject>& marker, const char* field);
  Routine Lerp(Vector3 from, Vector3 to);
  RoutineHandle _lerpRoutine;
};

// At its first frame gives `_spriteRenderer` a sprite of `_sprites` picked uniformly at
// random. An empty list leaves the sprite as it is.
class RandomSpritePicker : public Component {
 public:
  Ref<SpriteRenderer> _spriteRenderer;
  std::vector<Sprite> _sprites;

  template <class B>
  static void Describe(B& t) {
    t.Field("_spriteRenderer", &RandomSpritePicker::_spriteRenderer);
    t.Field("_sprites", &RandomSpritePicker::_sprites);
    t.Check(&RandomSpritePicker::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Start() override;
};

// When created, hides every object of `_children`; 1 s of scaled time later shows them
// all again and switches itself off.
class SetChildrenActiveDelayed : public Component {
 public:
  std::vector<Ref<SceneObject>> _children;

  template <class B>
  static void Describe(B& t) {
    t.Field("_children", &SetChildrenActiveDelayed::_children);
  }

  void Awake() override;

 private:
  Routine ShowLater();
};
