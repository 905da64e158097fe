#pragma once
// How a character looks while it moves: the walking animation switched by the
// movement events, the rolling ball and its beetles, the dust puff against the
// walking direction, a configured event on a movement event, the frog's hat
// placed per animation frame, the start-up setters of an animation controller
// and the light chain's sprite size.

#include <string>
#include <vector>

#include "characters/character_movement.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// While active, sets "walking" on its controller: true when the character found
// a path (OnSetDestination), false when it arrived (OnDestinationReached).
// Derived types replace what the two events do.
class CharacterMovementAnimatorUpdater : public Component {
 public:
  Ref<CharacterMovement> _characterMovement;
  Ref<Animator> _animator;

  template <class B>
  static void Describe(B& t) {
    t.Field("_characterMovement", &CharacterMovementAnimatorUpdater::_characterMovement);
    t.Field("_animator", &CharacterMovementAnimatorUpdater::_animator);
    t.Operation("StartMoving", &CharacterMovementAnimatorUpdater::StartMoving);
    t.Operation("StopMoving", &CharacterMovementAnimatorUpdater::StopMoving);
  }

  // A path was found: "walking" true.
  virtual void StartMoving();
  // The character arrived: "walking" false.
  virtual void StopMoving();

  void OnEnable() override;
  void OnDisable() override { subs_.Clear(); }

 private:
  SubscriptionSet subs_;
};

// Rolls its object (the ball) about z while the character moves, as fast as the
// agent's share of its full speed, clockwise when it rolls right; the beetles
// that push it walk meanwhile and swap to the other side, mirrored, as soon as
// the ball changes direction. The ball's own controller is never touched.
class BallMovementListener : public CharacterMovementAnimatorUpdater {
 public:
  // What is kept of one pushing beetle.
  struct BugComponents {
    Ref<SceneObject> transform;
    Ref<SpriteRenderer> spriteRenderer;  // its first sprite renderer, on it or below
    Ref<Animator> animator;              // the controller on that renderer's object
  };

  float _rollingSpeed = 360;       // degrees per second at the agent's full speed
  std::vector<Ref<SceneObject>> _bugs;  // the pushing beetles
  Ref<NavAgent> _agent;            // the driver's agent (taken at start)
  bool _rollingX = true;           // true: rolling to the right
  std::vector<BugComponents> _bugComponents;

  template <class B>
  static void Describe(B& t) {
    CharacterMovementAnimatorUpdater::Describe(t);
    t.Field("_rollingSpeed", &BallMovementListener::_rollingSpeed);
    t.Field("_bugs", &BallMovementListener::_bugs);
    t.Field("_rollingX", &BallMovementListener::_rollingX);
  }

  // Starts rolling unless the ball already rolls.
  void StartMoving() override;
  // Stops rolling; the beetles stop walking.
  void StopMoving() override;
  // Sets one bool on every beetle's controller.
  void SetBugsAnimator(const std::string& name, bool value);
  bool IsRolling() const { return _rollingRoutine.IsRunning(); }

  void Start() override;

 private:
  Routine Roll();
  void RollStep();
  RoutineHandle _rollingRoutine;
};

// Whenever the character finds a path, puffs one dust particle against the
// walking direction: at the end of that frame the emitter's shape and its
// velocity over lifetime are mirrored in x when they point the way the agent
// moves, then one particle is emitted.
class AlignParticlesWithMovement : public Component {
 public:
  Ref<ParticleSystem> _particles;
  Ref<CharacterMovement> _movement;

  template <class B>
  static void Describe(B& t) {
    t.Field("_particles", &AlignParticlesWithMovement::_particles);
    t.Field("_movement", &AlignParticlesWithMovement::_movement);
  }

  // True when the emitter points the way the agent moves (both x above 0, or neither).
  static bool ParticleSystemNeedsAlignment(float particleSpeed, float agentVelocity) {
    return (particleSpeed > 0) == (agentVelocity > 0);
  }

  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }

 private:
  Routine PuffAtEndOfFrame();
  Subscription subscription_;
};

// While active, invokes `_event` on one movement event of its character and, by
// default, deactivates its own object so it fires once per activation.
class CharacterMovementEvent : public Component {
 public:
  enum class MovementEvent { OnSetDestination = 0, OnDestinationReached = 1 };

  Ref<CharacterMovement> _movement;
  MovementEvent _action = MovementEvent::OnSetDestination;
  bool _disableAfterwards = true;
  ConfiguredEvent<> _event;

  template <class B>
  static void Describe(B& t) {
    t.Field("_movement", &CharacterMovementEvent::_movement);
    t.Field("_action", &CharacterMovementEvent::_action);
    t.Field("_disableAfterwards", &CharacterMovementEvent::_disableAfterwards);
    t.Field("_event", &CharacterMovementEvent::_event);
    t.Operation("TriggerMovementEvent", &CharacterMovementEvent::TriggerMovementEvent);
  }

  // Invokes `_event`, then deactivates the object when `_disableAfterwards` is set.
  void TriggerMovementEvent();

  void OnEnable() override;
  void OnDisable() override { subscription_.Reset(); }

 private:
  Subscription subscription_;
};

template <>
struct EnumNames<CharacterMovementEvent::MovementEvent> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"OnSetDestination", 0}, {"OnDestinationReached", 1}};
};

// The hat's offset per animation frame: for each clip (named as the clip's
// `_name`), the frames' sprites and, at the same index, the hat's x and y offset
// and its z tilt in degrees.
class HatPositionLookUp : public DataAsset {
 public:
  struct AnimationSprites {
    std::vector<Sprite> Sprites;
    std::vector<Vector3> HatPosition;  // x, y offset; z tilt in degrees; parallel to Sprites
    template <class B>
    static void Describe(B& t) {
      t.Field("Sprites", &AnimationSprites::Sprites);
      t.Field("HatPosition", &AnimationSprites::HatPosition);
    }
  };
  struct ClipBundle {
    std::string Clip;  // the clip's `_name`
    AnimationSprites AnimationSprite;
    template <class B>
    static void Describe(B& t) {
      t.Field("Clip", &ClipBundle::Clip);
      t.Field("AnimationSprite", &ClipBundle::AnimationSprite);
    }
  };

  std::vector<ClipBundle> clipBundles;

  template <class B>
  static void Describe(B& t) {
    t.Field("clipBundles", &HatPositionLookUp::clipBundles);
    t.Check(&HatPositionLookUp::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The offset and tilt for a frame: the first bundle of the clip, in it the
  // entry of the first sprite equal to `sprite`; (0, 0, 0) when none matches.
  Vector3 GetHatPosition(const AnimationClip* clip, const Sprite& sprite) const;
  // The inner lookup within one bundle.
  static Vector3 GetHatPosition(const ClipBundle& bundle, const Sprite& sprite);
};

// Places the hat on the frog after every frame's update pass from the look-up
// table: its local position is the frame's offset (x mirrored with the frog's
// sprite), its local rotation the frame's tilt (never mirrored), and every hat
// sprite takes the frog sprite's mirroring. A frame without a current clip
// leaves the hat where it was.
class HatHandler : public Component {
 public:
  Ref<HatPositionLookUp> _lookUp;
  Ref<Animator> _animator;
  Ref<SpriteRenderer> _characterSprite;
  std::vector<Ref<SpriteRenderer>> _hatSprites;

  template <class B>
  static void Describe(B& t) {
    t.Field("_lookUp", &HatHandler::_lookUp);
    t.Field("_animator", &HatHandler::_animator);
    t.Field("_characterSprite", &HatHandler::_characterSprite);
    t.Field("_hatSprites", &HatHandler::_hatSprites);
    t.Operation("LoadSceneHat", &HatHandler::LoadSceneHat);
  }

  // An entry point with no effect.
  void LoadSceneHat() {}

  void Start() override;
  void LateUpdate() override;
};

// At start sets the controller's float "offset" to `_offset`.
class AnimatorSetUp : public Component {
 public:
  Ref<Animator> _animator;
  float _offset = 0;

  template <class B>
  static void Describe(B& t) {
    t.Field("_animator", &AnimatorSetUp::_animator);
    t.Field("_offset", &AnimatorSetUp::_offset);
  }
  void Start() override;
};

// At start sets the controller's bool `_parameter` to `_value`.
class SetAnimationParameter : public Component {
 public:
  Ref<Animator> _animator;
  std::string _parameter;
  bool _value = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_animator", &SetAnimationParameter::_animator);
    t.Field("_parameter", &SetAnimationParameter::_parameter);
    t.Field("_value", &SetAnimationParameter::_value);
  }
  void Start() override;
};

// At start plays `_startState` (when set) and deactivates its own object.
class SetAnimationState : public Component {
 public:
  Ref<Animator> _animator;
  std::string _startState;

  template <class B>
  static void Describe(B& t) {
    t.Field("_animator", &SetAnimationState::_animator);
    t.Field("_startState", &SetAnimationState::_startState);
    t.Operation("SetNewAnimationState", &SetAnimationState::SetNewAnimationState);
  }
  // Plays a named state.
  void SetNewAnimationState(std::string name);
  void Start() override;
};

// When created, writes `_spriteLength` as (x, y, 0, 0) into the line renderer's
// own material property "_SpriteSize", so the line repeats its sprite every x units.
class ChainOfLights : public Component {
 public:
  Ref<LineRenderer> _lineRenderer;
  Vector2 _spriteLength;
  Ref<Material> _endMaterial;     // configured, not used
  Ref<Material> _middleMaterial;  // configured, not used
  bool _endPiece = true;          // configured, not used

  template <class B>
  static void Describe(B& t) {
    t.Field("_lineRenderer", &ChainOfLights::_lineRenderer);
    t.Field("_spriteLength", &ChainOfLights::_spriteLength);
    t.Field("_endMaterial", &ChainOfLights::_endMaterial);
    t.Field("_middleMaterial", &ChainOfLights::_middleMaterial);
    t.Field("_endPiece", &ChainOfLights::_endPiece);
  }
  void Awake() override;
};
