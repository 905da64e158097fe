#pragma once
// Energy actions: the components that carry a chosen energy profile into the
// platform's settings. The EnergySaver finds every action on its own object
// when it is created and hands each the profile whenever its choice changes.

#include "EnergySaving/energy_profile.h"
#include "platform/content/content.h"

// A setting an energy profile controls.
class IEnergyAction {
 public:
  virtual ~IEnergyAction() = default;
  // Writes the profile's value; null changes nothing.
  virtual void Apply(const EnergyProfile* profile) = 0;
};

// The target frame rate. Deactivation leaves the last rate in force.
class FrameRateAction : public Component, public IEnergyAction {
 public:
  void Apply(const EnergyProfile* profile) override;
};

// The 3D and 2D physics worlds' simulation modes; the modes found when the
// action was created come back whenever it is deactivated.
class PhysicSimulationAction : public Component, public IEnergyAction {
 public:
  void Apply(const EnergyProfile* profile) override;
  void Awake() override;      // remembers both worlds' modes
  void OnDisable() override;  // puts them back

 private:
  SimulationMode _cachedSimulationMode = SimulationMode::FixedUpdate;
  SimulationMode _cachedSimulationMode2D = SimulationMode::FixedUpdate;
  bool cached_ = false;  // a physics system was there to ask
};

// The render frame interval; the interval found when the action was created
// comes back whenever it is deactivated.
class RenderingIntervalAction : public Component, public IEnergyAction {
 public:
  void Apply(const EnergyProfile* profile) override;
  void Awake() override;      // remembers the interval
  void OnDisable() override;  // puts it back

 private:
  int _cachedRenderingInterval = 1;
  bool cached_ = false;  // a render system was there to ask
};
