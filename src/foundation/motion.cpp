#include "foundation/motion.h"

void RegisterFoundationMotionTypes(TypeRegistry& r) {
  r.Add<EasingOnEnable>("EasingOnEnable");
  r.Add<EventAfterEasing>("EventAfterEasing");
  r.Add<SecondOrderDynamicsObject>("SecondOrderDynamicsObject");
  r.Add<SecondOrderDynamicsObject2D>("SecondOrderDynamicsObject2D");
}
