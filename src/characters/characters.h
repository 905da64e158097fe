#pragma once
// Characters and their movement: the movement driver and states, the intents
// and command facades, follower chains, the link crossings and the party
// burrow, movement events, the movement relays, the upkeep of the navigation
// mesh, how a character looks while it moves, the olm's patrol, and the
// generic clickable objects (use, collect, walk up to a character).

#include "characters/bezier.h"
#include "characters/camera_request.h"
#include "characters/character_movement.h"
#include "characters/command_facade.h"
#include "characters/facade_hooks.h"
#include "characters/followers.h"
#include "characters/generic_intents.h"
#include "characters/intents.h"
#include "characters/link_crossings.h"
#include "characters/movement_events.h"
#include "characters/movement_relays.h"
#include "characters/navmesh_upkeep.h"
#include "characters/olm_patrol.h"
#include "characters/party_burrow.h"
#include "characters/presentation.h"

void RegisterCharacterTypes(TypeRegistry& registry);
