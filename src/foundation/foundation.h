#pragma once
// The foundation: service lookup, game event channels, easing curves, world facts,
// the shared pointer state, conditions, small scene helpers and timed content.

#include "foundation/conditions.h"
#include "foundation/easing.h"
#include "foundation/game_events.h"
#include "foundation/input_data.h"
#include "foundation/scene_helpers.h"
#include "foundation/singleton.h"
#include "foundation/timed_content.h"
#include "foundation/world_facts.h"

class TypeRegistry;
void RegisterFoundationTypes(TypeRegistry& registry);
