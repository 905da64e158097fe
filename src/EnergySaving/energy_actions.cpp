/*
 * Writes the values of a chosen energy profile into the engine, the physics worlds and the
 * renderer. Each Apply looks its system up afresh and does nothing when the system or the profile
 * is null. The physics and rendering actions read the current settings in Awake, before a profile
 * changes them, and OnDisable writes those back.
 */
#include "EnergySaving/energy_actions.h"

#include "platform/render/render.h"

void FrameRateAction::Apply(const EnergyProfile* profile) {
  if (!profile) return;
  if (Engine* engine = Engine::Current()) engine->SetTargetFrameRate(profile->MaxFps);
}

void PhysicSimulationAction::Awake() {
  PhysicsSystem* physics = PhysicsSystem::Current();
  if (!physics) {
    Log::Warning("PhysicSimulationAction on '" + Owner().Name() + "': no physics system runs; it changes nothing");
    return;
  }
  _cachedSimulationMode = physics->World3D().Mode();
  _cachedSimulationMode2D = physics->World2D().Mode();
  cached_ = true;
}

void PhysicSimulationAction::Apply(const EnergyProfile* profile) {
  PhysicsSystem* physics = PhysicsSystem::Current();
  if (!profile || !physics) return;
  physics->World3D().SetMode(profile->PhysicsSimulationMode);
  physics->World2D().SetMode(profile->Physics2DSimulationMode);
}

void PhysicSimulationAction::OnDisable() {
  PhysicsSystem* physics = PhysicsSystem::Current();
  // Without cached_, a failed Awake would make this write the members' default modes, which were
  // never read from a world. The flag stays set, so each later deactivation restores the same
  // modes.
  if (!cached_ || !physics) return;
  physics->World3D().SetMode(_cachedSimulationMode);
  physics->World2D().SetMode(_cachedSimulationMode2D);
}

void RenderingIntervalAction::Awake() {
  RenderSystem* render = RenderSystem::Current();
  if (!render) {
    Log::Warning("RenderingIntervalAction on '" + Owner().Name() + "': no render system runs; it changes nothing");
    return;
  }
  _cachedRenderingInterval = render->RenderFrameInterval();
  cached_ = true;
}

void RenderingIntervalAction::Apply(const EnergyProfile* profile) {
  RenderSystem* render = RenderSystem::Current();
  if (!profile || !render) return;
  // The profile's number goes through unchanged; _cachedRenderingInterval is left alone, so
  // repeated profile changes cannot overwrite the interval to restore.
  render->SetRenderFrameInterval(profile->RenderInterval);
}

void RenderingIntervalAction::OnDisable() {
  RenderSystem* render = RenderSystem::Current();
  if (!cached_ || !render) return;
  render->SetRenderFrameInterval(_cachedRenderingInterval);
}
