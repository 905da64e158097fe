#pragma once
// Second-order spring followers: a point that follows a moving target with a
// natural frequency, a damping ratio and an initial response (overshoot when
// r > 1, anticipation when r < 0), stable for large time steps.
//
// It solves y + k1 y' + k2 y'' = x + k3 x' with semi-implicit Euler steps; k2 is
// raised for large steps so the step never amplifies.

#include <memory>

#include "platform/content/content.h"

class SecondOrderDynamics {
 public:
  // f: natural frequency in Hz; z: damping ratio (0 = undamped, 1 = critical);
  // r: initial response; x0: start position (output and previous target).
  SecondOrderDynamics(float f, float z, float r, Vector3 x0);

  // One step of T seconds towards target x. `xd` is the target's velocity; pass the
  // zero vector to have it estimated from the previous target.
  Vector3 Update(float T, Vector3 x, Vector3 xd = {});

  Vector3 Position() const { return y; }
  Vector3 Velocity() const { return yd; }

  // State, named as in the model: previous target, output and its velocity, constants.
  Vector3 xp, y, yd;
  float k1 = 0, k2 = 0, k3 = 0;
};

// Moves `_Transform` after `_Follow` with a spring, stepped each frame or each physics step.
class SecondOrderDynamicsObject : public Component {
 public:
  enum class UpdateMethod { Update = 0, FixedUpdate = 1 };

  float f = 0.25f;  // natural frequency, Hz
  float z = 0.25f;  // damping ratio
  float r = 0.2f;   // initial response
  UpdateMethod _UpdateMethod = UpdateMethod::Update;
  Ref<SceneObject> _Transform;  // the object moved (default: this one)
  Ref<SceneObject> _Follow;     // the object followed

  template <class B>
  static void Describe(B& t) {
    t.Field("f", &SecondOrderDynamicsObject::f);
    t.Field("z", &SecondOrderDynamicsObject::z);
    t.Field("r", &SecondOrderDynamicsObject::r);
    t.Field("_UpdateMethod", &SecondOrderDynamicsObject::_UpdateMethod);
    t.Field("_Transform", &SecondOrderDynamicsObject::_Transform);
    t.Field("_Follow", &SecondOrderDynamicsObject::_Follow);
  }

  // Raised every frame with the frame time / every physics step with the fixed step.
  Event<float> Updater, FixedUpdater;

  // Follows another object from the next step on, keeping the spring's state.
  void SetFollow(SceneObject* follow) { _Follow = follow; }

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  std::unique_ptr<SecondOrderDynamics> secondOrderDynamics;

 protected:
  virtual void Step(float T);
  // The point followed (the followed object's position; the 2D form adds its offset).
  virtual Vector3 Target() const;
  SceneObject* Moved() const { return _Transform ? _Transform.Get() : &Owner(); }

 private:
  Subscription step_;
};

// The 2D follower: an offset on the target and one world axis pinned to 0; the
// result moves this component's own object.
class SecondOrderDynamicsObject2D : public SecondOrderDynamicsObject {
 public:
  enum class Axis { XY = 0, YZ = 1, XZ = 2 };
  Axis _Axis = Axis::XY;
  Vector2 _Offset;

  template <class B>
  static void Describe(B& t) {
    SecondOrderDynamicsObject::Describe(t);
    t.Field("_Axis", &SecondOrderDynamicsObject2D::_Axis);
    t.Field("_Offset", &SecondOrderDynamicsObject2D::_Offset);
  }

 protected:
  void Step(float T) override;
  Vector3 Target() const override;
};

template <>
struct EnumNames<SecondOrderDynamicsObject::UpdateMethod> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Update", 0}, {"FixedUpdate", 1}};
};
template <>
struct EnumNames<SecondOrderDynamicsObject2D::Axis> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"XY", 0}, {"YZ", 1}, {"XZ", 2}};
};
