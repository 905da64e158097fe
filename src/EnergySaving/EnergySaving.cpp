/*
 * Adds the energy profile asset, the saver, its input source and the three actions to a registry,
 * each under its class name.
 */
#include "EnergySaving/EnergySaving.h"

void RegisterEnergySavingTypes(TypeRegistry& registry) {
  registry.Add<EnergyProfileDefinition>("EnergyProfileDefinition");
  registry.Add<EnergySaver>("EnergySaver");
  registry.Add<InputActivitySource>("InputActivitySource");
  registry.Add<FrameRateAction>("FrameRateAction");
  registry.Add<PhysicSimulationAction>("PhysicSimulationAction");
  registry.Add<RenderingIntervalAction>("RenderingIntervalAction");
}
