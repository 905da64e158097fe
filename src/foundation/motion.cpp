/*
 * Enters each motion component type in the registry it is handed, under a string equal to its
 * class name; the 2D follower gets its own entry beside its base.
 */
#include "foundation/motion.h"

void RegisterFoundationMotionTypes(TypeRegistry& r) {
  r.Add<EasingOnEnable>("EasingOnEnable");
  r.Add<EasingOnEnableForAgents>("EasingOnEnableForAgents");
  r.Add<EventAfterEasing>("EventAfterEasing");
  r.Add<AnimatorEasingListener>("AnimatorEasingListener");
  r.Add<NavMeshAgentEasingListener>("NavMeshAgentEasingListener");
  r.Add<SecondOrderDynamicsObject>("SecondOrderDynamicsObject");
  r.Add<SecondOrderDynamicsObject2D>("SecondOrderDynamicsObject2D");
  r.Add<ToggleRectTransformScale>("ToggleRectTransformScale");
}
