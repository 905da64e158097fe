#pragma once
// Small helpers level designers put on scene objects: a periodic wiggle, a
// one-shot eased rotation, a squash-and-swap sprite change, a straight flight to
// a point, a spring-follow target walked through timed waypoints, moving objects
// onto marker objects with per-marker follow-up actions, placing an object in
// front of a character, a child sprite posed by its parent's mirroring,
// particles mirrored by their direction of travel, and the relay of the olm's
// turn-animation event. Every operation is an entry point for configured and
// animation events.

#include <vector>

#include "characters/command_facade.h"
#include "characters/intents.h"
#include "characters/olm_patrol.h"
#include "foundation/easing.h"
#include "foundation/second_order_dynamics.h"
#include "levels/operation_arguments.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// While active, wiggles its object every `_interval` seconds: one wiggle turns
// it away from its initial rotation and back over `_wiggleDuration`, about
// `_rotationAxis`, by up to `_angle` degrees shaped by `_curve` (each wiggle a
// random 75..100 percent of it, to a random side). Deactivated, it stands in its
// initial rotation at once.
class Wiggle : public Component {
 public:
  float _interval = 3;                // seconds between wiggles
  float _wiggleDuration = 0.5f;       // seconds of one wiggle
  Vector3 _rotationAxis{0, 0, 1};     // local axis of the turn (normalised when used)
  float _angle = 15;                  // degrees at the curve's top
  Curve _curve = Curve::EaseInOut();  // shape over the wiggle's sine (3u² − 2u³ by default)
  Quaternion _initialRotation;        // the local rotation when the component was created

  template <class B>
  static void Describe(B& t) {
    t.Field("_interval", &Wiggle::_interval);
    t.Field("_wiggleDuration", &Wiggle::_wiggleDuration);
    t.Field("_rotationAxis", &Wiggle::_rotationAxis);
    t.Field("_angle", &Wiggle::_angle);
    t.Field("_curve", &Wiggle::_curve);
    t.Check(&Wiggle::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  bool IsWiggling() const { return _wiggleRoutine.IsRunning(); }

  void Awake() override { _initialRotation = GetTransform().LocalRotation(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine WiggleForever();
  Routine OneWiggle();
  RoutineHandle _wiggleRoutine;
};

// Turns its object once, by `Degrees` about one axis of its local Euler angles,
// over `AnimTime` seconds eased by `Easing` (curves that overshoot swing past the
// target), then invokes `_eventAfterRotation`. Only the first Rotate of the
// component's life turns it.
class RotateTransform : public Component {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  struct RotationInfo {
    Axis RotationAxis = Axis::X;
    float Degrees = 0;     // added to the start's Euler angle on RotationAxis
    float AnimTime = 0;    // seconds; 0 or less turns it in one frame
    ::Easing::Ease Easing = ::Easing::Ease::linear;
    template <class B>
    static void Describe(B& t) {
      t.Field("RotationAxis", &RotationInfo::RotationAxis);
      t.Field("Degrees", &RotationInfo::Degrees);
      t.Field("AnimTime", &RotationInfo::AnimTime);
      t.Field("Easing", &RotationInfo::Easing);
    }
  };

  RotationInfo _info;
  ConfiguredEvent<> _eventAfterRotation;

  template <class B>
  static void Describe(B& t) {
    t.Field("_info", &RotateTransform::_info);
    t.Field("_eventAfterRotation", &RotateTransform::_eventAfterRotation);
    t.Operation("Rotate", &RotateTransform::Rotate);
    t.Check(&RotateTransform::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts the rotation unless one was started before on this component.
  void Rotate();
  bool IsRotating() const { return _rotationRoutine.IsRunning(); }

 private:
  Routine Rotation();
  // Kept after the rotation ends: its id tells that the one rotation was used.
  RoutineHandle _rotationRoutine;
};

template <>
struct EnumNames<RotateTransform::Axis> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
};

// Swaps one sprite object for another behind a squash: the object's scale eases
// to half its width (easeOutBack, 0.25 s), the sprites swap, and it springs back
// (0.25 s). Only the first ChangeSprite of the component's life does it.
class TurdSpriteAnimation : public Component {
 public:
  Ref<SceneObject> _originalSprite;  // deactivated at the swap
  Ref<SceneObject> _changedSprite;   // activated at the swap

  template <class B>
  static void Describe(B& t) {
    t.Field("_originalSprite", &TurdSpriteAnimation::_originalSprite);
    t.Field("_changedSprite", &TurdSpriteAnimation::_changedSprite);
    t.Operation("ChangeSprite", &TurdSpriteAnimation::ChangeSprite);
  }

  // Starts the change unless it was started before on this component.
  void ChangeSprite();
  bool IsChanging() const { return _changeRoutine.IsRunning(); }

 private:
  Routine Change();
  Routine SpriteScalingRoutine(Vector3 startScale, Vector3 targetScale, float animationLength, Easing::Ease easing);
  // Kept after the change ends: its id tells that the one change was used.
  RoutineHandle _changeRoutine;
};

// While enabled, flies its object straight toward the world point `_destination`
// at `_speed`, never past it, and disables itself once within 0.1 of it.
class FlyToDestination : public Component {
 public:
  float _speed = 1.5f;     // units per second
  Vector3 _destination;    // world position

  template <class B>
  static void Describe(B& t) {
    t.Field("_speed", &FlyToDestination::_speed);
    t.Field("_destination", &FlyToDestination::_destination);
  }

  void SetDestination(Vector3 destination) { _destination = destination; }

  void Update() override;
};

// A target for a spring follower, walked through waypoints: MoveThroughAllData
// puts it on the follower, makes the follower trail it and then, for each action
// in order, waits the action's `_delay`, moves straight to its `_destination` at
// `_speed` (never past it), lands exactly there and invokes the action's
// `_action`. The actions are used only for those three fields. A new call
// restarts the walk from the first waypoint.
class MovingSecondOrderDynamicsTarget : public Component {
 public:
  float _speed = 0;                            // units per second; must be set (0 ends every leg at once)
  std::vector<Ref<MovementAction>> _actions;   // the waypoints, in order

  template <class B>
  static void Describe(B& t) {
    t.Field("_speed", &MovingSecondOrderDynamicsTarget::_speed);
    t.Field("_actions", &MovingSecondOrderDynamicsTarget::_actions);
    // Content may name the follower or its object.
    t.Operation("MoveThroughAllData", ValueKind::Object, [](MovingSecondOrderDynamicsTarget& self, const Value& v) {
      self.MoveThroughAllData(ComponentArgument<SecondOrderDynamicsObject2D>(v));
    });
    t.Check(&MovingSecondOrderDynamicsTarget::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts (or restarts) the walk with `sod2d` trailing this object.
  void MoveThroughAllData(SecondOrderDynamicsObject2D* sod2d);
  bool IsMoving() const { return _sequenceRoutine.IsRunning(); }

 private:
  Routine Sequence();
  Routine Leg(Ref<MovementAction> action);
  RoutineHandle _sequenceRoutine;
};

// A follow-up action of a marker object, applied to each object moved onto it.
class IRepositionAction {
 public:
  virtual ~IRepositionAction() = default;
  virtual void Apply(Transform& reposition) = 0;
};

// Moves objects onto marker objects: Reposition puts each bundle's moved object
// at its marker's world position, in bundle order, applies the marker's actions
// (the components of the marker's object that are IRepositionActions, in
// component order) and, when asked, activates the moved object.
class RepositionTransforms : public Component {
 public:
  struct PositionBundle {
    Ref<SceneObject> Reposition;   // the object moved
    Ref<SceneObject> Destination;  // the marker
    template <class B>
    static void Describe(B& t) {
      t.Field("Reposition", &PositionBundle::Reposition);
      t.Field("Destination", &PositionBundle::Destination);
    }
  };

  std::vector<PositionBundle> _bundles;

  template <class B>
  static void Describe(B& t) {
    t.Field("_bundles", &RepositionTransforms::_bundles);
    t.Operation("Reposition", &RepositionTransforms::Reposition);
    t.Check(&RepositionTransforms::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Moves every bundle; `setActive` also activates the moved objects.
  void Reposition(bool setActive);
};

// A marker action: mirrors the moved object's sprite (its own sprite renderer,
// else the first one below it, inactive ones included) to `_flipX`.
class FlipSpriteRepositionAction : public Component, public IRepositionAction {
 public:
  bool _flipX = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_flipX", &FlipSpriteRepositionAction::_flipX);
  }
  void Apply(Transform& reposition) override;
};

// A marker action: warps the moved object's navigation agent, if it has one,
// to the marker's position.
class WarpRepositionAction : public Component, public IRepositionAction {
 public:
  void Apply(Transform& reposition) override;
};

// Places an object in front of a character: `_distance` along +x from it when
// the character's sprite is mirrored, along -x otherwise, moved onto the
// navigation mesh when a mesh point lies within 0.25.
class PlaceObject : public Component {
 public:
  Ref<SceneObject> _placing;  // the object placed (activated when placed)
  float _distance = 0.15f;    // world units from the character

  template <class B>
  static void Describe(B& t) {
    t.Field("_placing", &PlaceObject::_placing);
    t.Field("_distance", &PlaceObject::_distance);
    // Content may name the character's facade or its object.
    t.Operation("PlaceInFrontOf", ValueKind::Object, [](PlaceObject& self, const Value& v) {
      self.PlaceInFrontOf(ComponentArgument<CharacterEventHandler>(v));
    });
  }

  // The point `_distance` in front of the character (see the class comment).
  Vector3 CharacterPosition(const CharacterEventHandler& character) const;
  // Activates `_placing` and puts it in front of the character, on the mesh when near.
  void PlaceInFrontOf(CharacterEventHandler* character);
};

// Keeps a child sprite posed to its parent sprite's mirroring: while the parent
// is not mirrored the sprite is flipped vertically and takes `position`,
// otherwise it is not and takes `flippedPosition` (both local). Nothing changes
// while the flip already matches.
class BackpackSprite : public Component {
 public:
  struct TransformData {
    Vector3 Position;        // local position
    Vector3 EulerRotations;  // local Euler angles, degrees
    template <class B>
    static void Describe(B& t) {
      t.Field("Position", &TransformData::Position);
      t.Field("EulerRotations", &TransformData::EulerRotations);
    }
  };

  Ref<SpriteRenderer> _parentSprite;
  Ref<SpriteRenderer> _sprite;
  TransformData position;
  TransformData flippedPosition;

  template <class B>
  static void Describe(B& t) {
    t.Field("_parentSprite", &BackpackSprite::_parentSprite);
    t.Field("_sprite", &BackpackSprite::_sprite);
    t.Field("position", &BackpackSprite::position);
    t.Field("flippedPosition", &BackpackSprite::flippedPosition);
  }

  void Update() override;
};

// After every frame's update pass, draws each live particle of `_particleSystem`
// facing the way it travels: moving right (x velocity above 0.01) with a
// positive width, left (below -0.01) with a negative one, which mirrors it.
class ParticleFlipByVelocity : public Component {
 public:
  Ref<ParticleSystem> _particleSystem;

  template <class B>
  static void Describe(B& t) {
    t.Field("_particleSystem", &ParticleFlipByVelocity::_particleSystem);
  }

  void LateUpdate() override;

 private:
  std::vector<Particle> particles;  // kept between frames, grown as needed
};

// Relays the olm's turn-animation event: FlipVuvivavaru ends the olm's turn.
class VuvivavaruTurnHelper : public Component {
 public:
  Ref<VuvivavaruMovement> _movement;

  template <class B>
  static void Describe(B& t) {
    t.Field("_movement", &VuvivavaruTurnHelper::_movement);
    t.Operation("FlipVuvivavaru", &VuvivavaruTurnHelper::FlipVuvivavaru);
  }

  // Calls the olm's OnTurnAnimationComplete.
  void FlipVuvivavaru();
};
