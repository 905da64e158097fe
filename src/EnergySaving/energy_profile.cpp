/*
 * Reads power constraints from content, copies authored profiles into runtime ones and picks the
 * profile that fits the current power state. PowerStateController holds the profiles and the last
 * battery and focus sample. Its Evaluate refreshes that sample when due, fills the context with it
 * and the tracker's idle time, then leaves the choice to the stateless PowerStateEvaluator.
 */
#include "EnergySaving/energy_profile.h"

#include <cmath>
#include <limits>

namespace {

// The mask of known flags, 1 | 2 = 3; a new flag must be added here or its number is rejected on
// reading.
constexpr int kAllConstraints = static_cast<int>(PowerConstraints::NotFocused | PowerConstraints::NotPluggedIn);

bool ReadConstraintName(const ContentValue& v, int& bits, LoadContext& ctx) {
  if (!v.IsString()) {
    ctx.Error("expected a power constraint name, got " + v.KindName());
    return false;
  }
  for (auto& [name, value] : EnumNames<PowerConstraints>::names)
    if (v.AsString() == name) {
      // Names accumulate: "NotFocused" and "NotPluggedIn" give 1 | 2 = 3. Repeating a name changes
      // nothing, and "None" adds 0.
      bits |= value;
      return true;
    }
  ctx.Error("unknown power constraint \"" + v.AsString() + "\"");
  return false;
}

}  // namespace

bool FieldTraits<PowerConstraints>::Read(const ContentValue& v, PowerConstraints& out, LoadContext& ctx) {
  int bits = 0;
  if (v.IsInteger()) {
    bits = static_cast<int>(v.AsInteger());
    // 3 passes as both flags; 4 fails because 4 & ~3 leaves 4.
    if (bits < 0 || (bits & ~kAllConstraints) != 0) {
      ctx.Error("power constraints " + v.Dump() + " hold unknown flags (NotFocused 1, NotPluggedIn 2)");
      return false;
    }
  } else if (v.IsArray()) {
    // An empty list leaves bits at 0, which is None. The first bad entry fails the whole read.
    for (size_t i = 0; i < v.Size(); ++i)
      if (!ReadConstraintName(v[i], bits, ctx)) return false;
  } else if (!ReadConstraintName(v, bits, ctx)) {
    return false;
  }
  // Reached only on success, so a failed read leaves out untouched.
  out = static_cast<PowerConstraints>(bits);
  return true;
}

void EnergyProfileDefinition::CheckContent(ContentCheck& check) const {
  // "Script" worlds step only when code asks, and nothing in the game does: no
  // trigger or collision contacts would be reported while the profile applies.
  const char* message = "is \"Script\": the world steps only on request, so no trigger contacts are reported "
                        "while this profile applies";
  if (PhysicsSimulationMode == SimulationMode::Script) check.Warning("PhysicsSimulationMode", message);
  if (Physics2DSimulationMode == SimulationMode::Script) check.Warning("Physics2DSimulationMode", message);
}

// The values are copied, so later edits to the definition do not reach this profile.
EnergyProfile::EnergyProfile(EnergyProfileDefinition& definition)
    : Definition(&definition),
      ActivateAfterIdle(definition.ActivateAfterIdle),
      PowerConstraints(definition.PowerConstraints),
      Priority(definition.Priority),
      MaxFps(definition.MaxFps),
      RenderInterval(definition.RenderInterval),
      PhysicsSimulationMode(definition.PhysicsSimulationMode),
      Physics2DSimulationMode(definition.Physics2DSimulationMode) {}

void ActivityTracker::Tick() { _idleTime += Time::UnscaledDeltaTime(); }

bool PowerStateEvaluator::Approximately(float a, float b) {
  float scale = std::max(std::fabs(a), std::fabs(b));
  // The tolerance grows with the values: near 300 it is about 0.0003, near 3 about 0.000003. The
  // tiny floor lets 0 match 0, which the strict comparison would refuse with a tolerance of 0.
  return std::fabs(b - a) < std::max(0.000001f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

bool PowerStateEvaluator::ConstraintsSatisfied(PowerConstraints constraints, const PowerContext& context) {
  if (HasConstraint(constraints, PowerConstraints::NotFocused) && !context.NotFocused) return false;
  if (HasConstraint(constraints, PowerConstraints::NotPluggedIn) && !context.NotPluggedIn) return false;
  return true;
}

// With unconstrained thresholds 3, 10 and 60 and an idle time of 12, 60 is skipped and 10 replaces
// 3. A threshold equal to the idle time qualifies. The result points into profiles, which keeps
// ownership.
EnergyProfile* PowerStateEvaluator::Evaluate(const EnergyProfiles& profiles, const PowerContext& context) {
  EnergyProfile* chosen = nullptr;
  for (const auto& entry : profiles) {
    EnergyProfile* p = entry.get();
    if (!p || !ConstraintsSatisfied(p->PowerConstraints, context) || p->ActivateAfterIdle > context.IdleTime)
      continue;
    if (!chosen) {
      chosen = p;
      continue;
    }
    // A longer threshold wins outright, even one only a rounding error longer;
    // the priority decides only between thresholds that count as the same.
    if (p->ActivateAfterIdle > chosen->ActivateAfterIdle ||
        (Approximately(p->ActivateAfterIdle, chosen->ActivateAfterIdle) && p->Priority > chosen->Priority))
      chosen = p;
  }
  return chosen;
}

PowerStateController::PowerStateController(EnergyProfiles profiles) : _profiles(std::move(profiles)) {
  // Samples at once, so the first choices use the device's real state and not the member defaults.
  SamplePowerState();
}

void PowerStateController::SamplePowerState() {
  _batteryStatus = Device::GetBatteryStatus();
  _isFocused = Device::HasFocus();
}

void PowerStateController::TryUpdatingPowerConstraints(double time) {
  // The timer takes the current time and is not advanced by 15: a sample at 15.2 puts the next one
  // after 30.2. A focus or battery change goes unnoticed until then.
  if (time - _powerConstraintUpdateTimer > 15.0) {
    _powerConstraintUpdateTimer = time;
    SamplePowerState();
  }
}

EnergyProfile* PowerStateController::Evaluate(const ActivityTracker& activity, double time, PowerContext& context) {
  TryUpdatingPowerConstraints(time);
  // NotFocused reads as its name says, like NotPluggedIn: true while the
  // application lacks focus, so a profile flagged NotFocused throttles a game
  // in the background rather than the one being played.
  context.NotFocused = !_isFocused;
  // Only Discharging counts as unplugged; with an Unknown status, profiles that require
  // NotPluggedIn do not apply.
  context.NotPluggedIn = _batteryStatus == BatteryStatus::Discharging;
  context.IdleTime = activity.IdleTime();
  return _powerStateEvaluator.Evaluate(_profiles, context);
}
