#include "foundation/second_order_dynamics.h"

#include <algorithm>

namespace {
constexpr float kPi = 3.1415927f;
}

SecondOrderDynamics::SecondOrderDynamics(float f, float z, float r, Vector3 x0) : xp(x0), y(x0), yd() {
  k1 = z / (kPi * f);
  k2 = 1.0f / ((2 * kPi * f) * (2 * kPi * f));
  k3 = r * z / (2 * kPi * f);
}

Vector3 SecondOrderDynamics::Update(float T, Vector3 x, Vector3 xd) {
  if (T <= 0) return y;
  if (xd.SqrLength() < 1e-10f) {
    xd = (x - xp) / T;
    xp = x;
  }
  // Raising k2 for large steps keeps the step from amplifying (no growing oscillation).
  float k2s = std::max({k2, T * T / 2 + T * k1 / 2, T * k1});
  y = y + yd * T;
  yd = yd + (x + xd * k3 - y - yd * k1) * (T / k2s);
  return y;
}

void SecondOrderDynamicsObject::Start() {
  SceneObject* moved = Moved();
  secondOrderDynamics = std::make_unique<SecondOrderDynamics>(f, z, r, moved->GetTransform().Position());
  // The target's velocity is estimated from its motion, so start the estimate at
  // where the target is now: the first step sees a resting target, not a jump.
  if (_Follow) secondOrderDynamics->xp = Target();
  Event<float>& driver = _UpdateMethod == UpdateMethod::Update ? Updater : FixedUpdater;
  step_ = driver.Subscribe([this](float T) { Step(T); });
}

void SecondOrderDynamicsObject::Update() { Updater.Raise(Time::DeltaTime()); }
void SecondOrderDynamicsObject::FixedUpdate() { FixedUpdater.Raise(Time::FixedDeltaTime()); }

void SecondOrderDynamicsObject::Step(float T) {
  if (!_Follow || !secondOrderDynamics) return;
  // The target's velocity is estimated from its motion. (Passing the follower's own
  // position in the velocity slot would make it rest at x / (1 - k3), beyond the target.)
  Vector3 p = secondOrderDynamics->Update(T, Target());
  Moved()->GetTransform().SetPosition(p);
}

void SecondOrderDynamicsObject2D::Step(float T) {
  if (!_Follow || !secondOrderDynamics) return;
  Vector3 p = secondOrderDynamics->Update(T, Target());
  switch (_Axis) {
    case Axis::XY: p.z = 0; break;
    case Axis::YZ: p.x = 0; break;
    case Axis::XZ: p.y = 0; break;
  }
  GetTransform().SetPosition(p);
}

Vector3 SecondOrderDynamicsObject::Target() const { return _Follow->GetTransform().Position(); }
Vector3 SecondOrderDynamicsObject2D::Target() const {
  return _Follow->GetTransform().Position() + Vector3{_Offset.x, _Offset.y, 0};
}
