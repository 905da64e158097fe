/*
 * Collects the level component headers behind a single include and declares RegisterLevelTypes,
 * for which the forward declaration of TypeRegistry is enough because the parameter is a
 * reference.
 */
#pragma once
// Level content: the components of single levels.

#include "levels/ambient_animals.h"
#include "levels/clickable_twins.h"
#include "levels/decoration.h"
#include "levels/device_scenes.h"
#include "levels/fat_fly.h"
#include "levels/flies_decision.h"
#include "levels/hideouts.h"
#include "levels/level_devices.h"
#include "levels/level_scripts.h"
#include "levels/motion_stack.h"
#include "levels/one_off_scenes.h"
#include "levels/placement_helpers.h"
#include "levels/stork_scenes.h"
#include "levels/water_level.h"

class TypeRegistry;
void RegisterLevelTypes(TypeRegistry& registry);
