#pragma once
// Procedural flight of small creatures (fireflies, flies).
//
// A creature's sprite object carries motion sources, each giving a displacement
// and a rotation that change with time; the `MotionController` on the same object
// blends them by weight into the object's local position and rotation every
// frame. `SinusoidFlying` is the hover (a Lissajous figure with a random phase),
// `PartyAnimation` the dance that can be faded in while the hover fades out. The
// `FireflyOrganizer` spreads the phases of a scene's fireflies evenly over the
// cycle and keeps them spread as fireflies come and go.

#include <vector>

#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/render/render.h"

// Something that moves a creature, blended by weight into its pose.
class IMotionSource {
 public:
  virtual ~IMotionSource() = default;
  // The offset from the creature's rest position (local units) at the current game time.
  virtual Vector3 Displacement() const = 0;
  // The rotation in degrees at the current game time.
  virtual Vector3 EulerAngles() const = 0;
  virtual float Weight() const = 0;
  virtual void SetWeight(float weight) = 0;
};

// Base of the motion-source components. Every activation starts the weight at 0
// and fades it in over two seconds (easeOutQuad), or sets it to `_startWeight`
// at once when `_fadeOnAwake` is off. The fade-in gives way as soon as anyone
// else sets the weight (a controller's fade), so it never undoes their fade.
class MotionSourceBase : public Component, public IMotionSource {
 public:
  float _startWeight = 1.0f;  // the weight on activation without the fade-in
  bool _fadeOnAwake = true;   // fade in from 0 over 2 s on every activation

  template <class B>
  static void Describe(B& t) {
    t.Field("_startWeight", &MotionSourceBase::_startWeight);
    t.Field("_fadeOnAwake", &MotionSourceBase::_fadeOnAwake);
  }

  float Weight() const override { return weight_; }
  void SetWeight(float weight) override { weight_ = weight; }
  bool IsFadingIn() const { return fadeIn_.IsRunning(); }

  void OnEnable() override;

 private:
  Routine FadeIn();
  float weight_ = 0;
  RoutineHandle fadeIn_;
};

// The four numbers of a hover: angular speeds (radians per second of game time)
// and half-widths (local units) along x and y.
class SinusoidConfiguration : public DataAsset {
 public:
  float xSpeed = 2.0f;
  float ySpeed = 1.0f;
  float xWidth = 1.0f;
  float yWidth = 0.5f;

  template <class B>
  static void Describe(B& t) {
    t.Field("xSpeed", &SinusoidConfiguration::xSpeed);
    t.Field("ySpeed", &SinusoidConfiguration::ySpeed);
    t.Field("xWidth", &SinusoidConfiguration::xWidth);
    t.Field("yWidth", &SinusoidConfiguration::yWidth);
  }
};

// The hover: (xWidth sin(xSpeed t), yWidth sin(ySpeed t), 0) with t the game time
// shifted by the creature's phase offset (in cycles, drawn at creation from [0, 1]).
// Without a configuration it hovers with the configuration's defaults.
class SinusoidFlying : public MotionSourceBase {
 public:
  Ref<SinusoidConfiguration> _configuration;  // copied into the working values at creation
  Ref<SpriteRenderer> _sprite;                // the creature's sprite
  // The working values (radians per second, local units).
  float _xSpeed = 2.0f, _ySpeed = 1.0f, _xWidth = 1.0f, _yWidth = 0.5f;

  template <class B>
  static void Describe(B& t) {
    MotionSourceBase::Describe(t);
    t.Field("_configuration", &SinusoidFlying::_configuration);
    t.Field("_sprite", &SinusoidFlying::_sprite);
    t.Operation("Apply", &SinusoidFlying::Apply);
    t.Operation("ApplyConfiguration", &SinusoidFlying::ApplyConfiguration);
    t.Operation("ResetToDefaultConfiguration", &SinusoidFlying::ResetToDefaultConfiguration);
  }

  void Awake() override;

  Vector3 Displacement() const override;
  Vector3 EulerAngles() const override { return {}; }

  // The phase offset in cycles (`_Offset`).
  float GetOffset() const { return _offset; }
  void SetOffset(float offset) { _offset = offset; }

  // Takes the configuration's four values at once (none: ignored).
  void Apply(SinusoidConfiguration* configuration);
  // Blends the working values linearly to the configuration's over one second of
  // frame time; a new blend replaces a running one (none: ignored).
  void ApplyConfiguration(SinusoidConfiguration* configuration);
  // The same blend back to `_configuration`.
  void ResetToDefaultConfiguration();
  bool IsBlending() const { return blend_.IsRunning(); }

 protected:
  float _offset = 0;

 private:
  struct Values {
    float xSpeed, ySpeed, xWidth, yWidth;
  };
  static Values ValuesOf(const SinusoidConfiguration& c) { return {c.xSpeed, c.ySpeed, c.xWidth, c.yWidth}; }
  void Set(const Values& v);
  Routine Blend(Values target);
  RoutineHandle blend_;
};

// A hovering firefly; the organizer hears of it through the static events.
class FireflySprite : public SinusoidFlying {
 public:
  // Raised after each activation and at each deactivation.
  static inline Event<FireflySprite*> AddFireFly;
  static inline Event<FireflySprite*> RemoveFireFly;

  void OnEnable() override;
  void OnDisable() override;
};

// A hovering fly whose animation faces front exactly while its sprite is not flipped.
class SmallFly : public SinusoidFlying {
 public:
  Ref<Animator> _animator;  // gets the bool "front"

  template <class B>
  static void Describe(B& t) {
    SinusoidFlying::Describe(t);
    t.Field("_animator", &SmallFly::_animator);
  }

  void Update() override;

 private:
  bool warned_ = false;
};

// The party dance: a side-to-side hop with a tilt from +_maxTilt to -_maxTilt.
class PartyAnimation : public MotionSourceBase {
 public:
  float _speed = 6.0f;    // radians per second of game time
  float _width = 0.1f;    // local units
  float _maxTilt = 5.0f;  // degrees

  template <class B>
  static void Describe(B& t) {
    MotionSourceBase::Describe(t);
    t.Field("_speed", &PartyAnimation::_speed);
    t.Field("_width", &PartyAnimation::_width);
    t.Field("_maxTilt", &PartyAnimation::_maxTilt);
  }

  Vector3 Displacement() const override;
  Vector3 EulerAngles() const override;
};

// The weighted sum of motion sources. Weights need not add up to 1; sources that
// were destroyed count for nothing.
class MotionStack {
 public:
  struct Sample {
    Vector3 displacement;
    Vector3 eulerAngles;
  };

  void Add(const std::vector<IMotionSource*>& sources);
  Sample Evaluate() const;
  size_t Count() const { return _sources.size(); }

 private:
  std::vector<Ref<IMotionSource>> _sources;
};

// Sets its object's local position and rotation to the blend of the object's
// motion sources every frame, and fades their weights on request.
class MotionController : public Component {
 public:
  template <class B>
  static void Describe(B& t) {
    t.Operation("FadeIn", &MotionController::FadeIn);
    t.Operation("FadeOut", &MotionController::FadeOut);
  }

  // Takes every motion source on its own object, in component order.
  void Awake() override;
  void Update() override;

  // Moves the weight of `source` (a motion-source component) linearly from where
  // it is to 1, or to 0, over one second. A new fade of a source replaces its
  // running one; anything that is not a motion source is ignored.
  void FadeIn(Component* source);
  void FadeOut(Component* source);
  bool IsFading(const IMotionSource* source) const;

  MotionStack& Stack() { return _stack; }

 private:
  void StartFade(Component* source, float end);
  Routine Fade(Ref<IMotionSource> source, float end);
  struct RunningFade {
    Ref<IMotionSource> source;
    RoutineHandle routine;
  };
  MotionStack _stack;
  std::vector<RunningFade> fades_;
};

// Spreads the phase offsets of the fireflies activated while it listens evenly
// over the cycle: at once at its first frame, and afterwards, whenever one comes
// or goes, by moving each towards its new place at a quarter cycle per second.
class FireflyOrganizer : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnApplicationQuit() override { _isQuitting = true; }

  const std::vector<Ref<FireflySprite>>& Fireflies() const { return _fireflies; }
  bool IsBalancing() const { return balancing_.IsRunning(); }

 private:
  void Add(FireflySprite* firefly);
  void Remove(FireflySprite* firefly);
  void Rebalance();
  Routine Balance();

  std::vector<Ref<FireflySprite>> _fireflies;
  RoutineHandle balancing_;
  bool _isQuitting = false;
  SubscriptionSet subs_;
};

// Entry points for configured and animation events of a firefly.
class FireflyEventHandler : public Component {
 public:
  Ref<MotionController> _motionController;
  Ref<SinusoidFlying> _sprite;
  Ref<PartyAnimation> _partyAnimation;

  template <class B>
  static void Describe(B& t) {
    t.Field("_motionController", &FireflyEventHandler::_motionController);
    t.Field("_sprite", &FireflyEventHandler::_sprite);
    t.Field("_partyAnimation", &FireflyEventHandler::_partyAnimation);
    t.Operation("StartDancing", &FireflyEventHandler::StartDancing);
    t.Operation("ApplySinusoidConfiguration", &FireflyEventHandler::ApplySinusoidConfiguration);
  }

  // A one-second crossfade from the hover to the dance (when both are set).
  void StartDancing();
  // Starts the hover's blend to `configuration`.
  void ApplySinusoidConfiguration(SinusoidConfiguration* configuration);
};
