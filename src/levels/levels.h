#pragma once
// Level content: the components of single levels.

#include "levels/ambient_animals.h"
#include "levels/decoration.h"
#include "levels/motion_stack.h"

class TypeRegistry;
void RegisterLevelTypes(TypeRegistry& registry);
