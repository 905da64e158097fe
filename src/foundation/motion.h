#pragma once
// The motion helpers of the foundation: scale-in and scale-out on activation, the
// eased show-and-hide widget and second-order spring followers.

#include "foundation/easing_on_enable.h"
#include "foundation/second_order_dynamics.h"
#include "foundation/toggle_rect_transform_scale.h"

class TypeRegistry;
void RegisterFoundationMotionTypes(TypeRegistry& registry);
