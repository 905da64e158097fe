#pragma once
// Energy profiles and the power-state policy: authored profiles saying after how
// many idle seconds and under which power conditions they apply and which rates
// they set, the idle-time counter, and the policy that samples the battery and
// focus state every 15 s and picks, every frame, the profile that applies.

#include <memory>
#include <vector>

#include "platform/content/content.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"

// The power conditions a profile requires (a flag set). Content writes a number,
// one name, or a list of names: "NotPluggedIn", ["NotFocused", "NotPluggedIn"].
enum class PowerConstraints : int { None = 0, NotFocused = 1, NotPluggedIn = 2 };
constexpr PowerConstraints operator|(PowerConstraints a, PowerConstraints b) {
  return static_cast<PowerConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(PowerConstraints set, PowerConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}
template <>
struct EnumNames<PowerConstraints> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"None", 0}, {"NotFocused", 1}, {"NotPluggedIn", 2}};
};
template <>
struct FieldTraits<PowerConstraints> {
  static bool Read(const ContentValue& v, PowerConstraints& out, LoadContext& ctx);
  static const char* Kind() { return "flags"; }
};

// One authored energy profile (a data asset).
class EnergyProfileDefinition : public DataAsset {
 public:
  float ActivateAfterIdle = 3;  // seconds of idle time from which the profile applies
  ::PowerConstraints PowerConstraints = ::PowerConstraints::None;  // conditions that must hold as well
  int Priority = 0;             // breaks ties between profiles with the same idle threshold
  int MaxFps = 60;              // target frame rate
  int RenderInterval = 0;       // render every Nth frame (0 and 1: every frame)
  SimulationMode PhysicsSimulationMode = SimulationMode::FixedUpdate;    // the 3D world's stepping
  SimulationMode Physics2DSimulationMode = SimulationMode::FixedUpdate;  // the 2D world's stepping

  template <class B>
  static void Describe(B& t) {
    t.Field("ActivateAfterIdle", &EnergyProfileDefinition::ActivateAfterIdle);
    t.Field("PowerConstraints", &EnergyProfileDefinition::PowerConstraints);
    t.Field("Priority", &EnergyProfileDefinition::Priority);
    t.Field("MaxFps", &EnergyProfileDefinition::MaxFps);
    t.Field("RenderInterval", &EnergyProfileDefinition::RenderInterval);
    t.Field("PhysicsSimulationMode", &EnergyProfileDefinition::PhysicsSimulationMode);
    t.Field("Physics2DSimulationMode", &EnergyProfileDefinition::Physics2DSimulationMode);
    t.Check(&EnergyProfileDefinition::CheckContent);
  }
  // Warns about a world left to step only on request.
  void CheckContent(ContentCheck& check) const;
};

// A profile in play: a copy of its definition's values, taken at construction.
// Profiles are compared by identity (the same object), never by value.
class EnergyProfile {
 public:
  explicit EnergyProfile(EnergyProfileDefinition& definition);

  Ref<EnergyProfileDefinition> Definition;  // the asset it was made from
  float ActivateAfterIdle;
  ::PowerConstraints PowerConstraints;
  int Priority;
  int MaxFps;
  int RenderInterval;
  SimulationMode PhysicsSimulationMode;
  SimulationMode Physics2DSimulationMode;
};
using EnergyProfiles = std::vector<std::shared_ptr<EnergyProfile>>;

// The power state a choice is made in.
struct PowerContext {
  bool NotFocused = false;    // the application lacks focus
  bool NotPluggedIn = false;  // the battery reports that it is discharging
  float IdleTime = 0;         // seconds since the last input
};

// Seconds since the last input, in unscaled time (pausing the game does not stop it).
class ActivityTracker {
 public:
  float IdleTime() const { return _idleTime; }
  // Adds this frame's unscaled time.
  void Tick();
  // The player did something: idle time back to 0.
  void NotifyActivity() { _idleTime = 0; }

 private:
  float _idleTime = 0;
};

// The choice rule, without state.
class PowerStateEvaluator {
 public:
  // The profile for the longest idle threshold reached whose conditions hold;
  // among thresholds that are approximately equal the highest priority, and
  // among equal priorities the first in the array. Null when none qualifies.
  static EnergyProfile* Evaluate(const EnergyProfiles& profiles, const PowerContext& context);
  // False when a required condition is absent from the context.
  static bool ConstraintsSatisfied(PowerConstraints constraints, const PowerContext& context);
  // The thresholds' "same" test: |a - b| < max(1e-6 * max(|a|, |b|), 8 * the smallest positive float).
  static bool Approximately(float a, float b);
};

// Runs the policy over a fixed set of profiles, sampling the battery and focus
// state at construction and again whenever more than 15 s passed since the last
// sampling (the first re-sampling comes once the run is over 15 s old).
class PowerStateController {
 public:
  explicit PowerStateController(EnergyProfiles profiles);

  // `time`: unscaled seconds since start. Fills `context` and returns the profile
  // that applies, or null.
  EnergyProfile* Evaluate(const ActivityTracker& activity, double time, PowerContext& context);
  // The sampling step alone (nothing calls it at present).
  void TryUpdatingPowerConstraints(double time);

  const EnergyProfiles& Profiles() const { return _profiles; }

 private:
  void SamplePowerState();

  PowerStateEvaluator _powerStateEvaluator;
  EnergyProfiles _profiles;
  double _powerConstraintUpdateTimer = 0;  // unscaled time of the last re-sampling
  BatteryStatus _batteryStatus = BatteryStatus::Unknown;
  bool _isFocused = true;
};
