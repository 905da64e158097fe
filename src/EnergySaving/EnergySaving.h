#pragma once
// The energy saver: energy profiles and the power-state policy, the manager
// with its input activity source, and the energy actions.

#include "EnergySaving/energy_actions.h"
#include "EnergySaving/energy_profile.h"
#include "EnergySaving/energy_saver.h"

void RegisterEnergySavingTypes(TypeRegistry& registry);
