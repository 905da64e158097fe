#pragma once
// Characters and their movement: the movement driver and states, follower
// chains and the movement relays.

#include "characters/character_movement.h"
#include "characters/followers.h"
#include "characters/movement_relays.h"

void RegisterCharacterTypes(TypeRegistry& registry);
