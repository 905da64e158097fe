#pragma once
// Level content: the components of single levels.

#include "levels/ambient_animals.h"
#include "levels/decoration.h"
#include "levels/motion_stack.h"
#include "levels/placement_helpers.h"
#include "levels/water_level.h"

class TypeRegistry;
void RegisterLevelTypes(TypeRegistry& registry);
