#pragma once
// Characters and their movement: the movement driver and states, follower
// chains, the movement relays and the upkeep of the navigation mesh.

#include "characters/character_movement.h"
#include "characters/followers.h"
#include "characters/movement_relays.h"
#include "characters/navmesh_upkeep.h"

void RegisterCharacterTypes(TypeRegistry& registry);
