// The power-state policy: which profile applies for an idle time, the tie rule,
// the power conditions, the 15 s sampling of battery and focus, and reading
// the power conditions from content.

#include <gtest/gtest.h>

#include <limits>

#include "EnergySaving/energy_fixture.h"

namespace {

class EnergyPolicyTest : public EnergyTest {
 protected:
  // Profiles made from the definitions, in order.
  EnergyProfiles Make(const std::vector<EnergyProfileDefinition*>& definitions) {
    EnergyProfiles out;
    for (auto* d : definitions) out.push_back(std::make_shared<EnergyProfile>(*d));
    return out;
  }
  // The chosen profile's frame rate (profiles are told apart by it), or -1 for none.
  static int Chosen(const EnergyProfile* p) { return p ? p->MaxFps : -1; }
};

TEST_F(EnergyPolicyTest, LongestIdleThresholdReachedWins) {
  EnergyProfiles profiles = Make({Profile(0, 60), Profile(30, 20), Profile(120, 5)});
  struct Case {
    float idle;
    int fps;
  } cases[] = {{0, 60}, {10, 60}, {29.99f, 60}, {30, 20}, {45, 20}, {120, 5}, {200, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("idle " + std::to_string(c.idle));
    PowerContext context;
    context.IdleTime = c.idle;
    EXPECT_EQ(Chosen(PowerStateEvaluator::Evaluate(profiles, context)), c.fps);
  }
  // Below every threshold nothing qualifies.
  PowerContext early;
  early.IdleTime = 2;
  EXPECT_EQ(PowerStateEvaluator::Evaluate(Make({Profile(5, 60), Profile(30, 20)}), early), nullptr);
  EXPECT_EQ(PowerStateEvaluator::Evaluate({}, early), nullptr);
}

TEST_F(EnergyPolicyTest, TiesGoToTheHigherPriorityThenToTheFirst) {
  struct Case {
    const char* name;
    float idleA;
    int priorityA;
    float idleB;
    int priorityB;
    int fps;  // A runs at 1 fps, B at 2
  } cases[] = {
      {"equal thresholds, B higher priority", 30, 1, 30, 2, 2},
      {"equal thresholds, A higher priority", 30, 2, 30, 1, 1},
      {"equal thresholds and priorities: the first", 30, 3, 30, 3, 1},
      // "The same" threshold is a relative test (a millionth), not equality...
      {"a hair shorter with higher priority wins the tie", 30.00001f, 0, 30, 5, 2},
      // ...but a longer threshold wins before the priority is looked at.
      {"a hair longer wins outright", 30, 5, 30.00001f, 0, 2},
      {"clearly shorter with higher priority loses", 30.1f, 0, 30, 5, 1},
      {"ties at 0 s idle", 0, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnergyProfiles profiles = Make({Profile(c.idleA, 1, c.priorityA), Profile(c.idleB, 2, c.priorityB)});
    PowerContext context;
    context.IdleTime = 40;
    EXPECT_EQ(Chosen(PowerStateEvaluator::Evaluate(profiles, context)), c.fps);
  }
}

TEST_F(EnergyPolicyTest, ApproximatelyFollowsTheRelativeRuleDownToZero) {
  EXPECT_TRUE(PowerStateEvaluator::Approximately(1000, 1000.0009f));
  EXPECT_FALSE(PowerStateEvaluator::Approximately(1000, 1000.002f));
  EXPECT_TRUE(PowerStateEvaluator::Approximately(0, 0));
  // Near zero the floor is eight of the smallest positive floats, not the float epsilon.
  EXPECT_FALSE(PowerStateEvaluator::Approximately(0, 1e-30f));
  EXPECT_TRUE(PowerStateEvaluator::Approximately(0, std::numeric_limits<float>::denorm_min() * 7));
}

TEST_F(EnergyPolicyTest, PowerConditionsMustAllHold) {
  struct Case {
    PowerConstraints constraints;
    bool notFocused, notPluggedIn, satisfied;
  } cases[] = {
      {PowerConstraints::None, false, false, true},
      {PowerConstraints::None, true, true, true},
      {PowerConstraints::NotFocused, false, true, false},
      {PowerConstraints::NotFocused, true, false, true},
      {PowerConstraints::NotPluggedIn, true, false, false},
      {PowerConstraints::NotPluggedIn, false, true, true},
      {PowerConstraints::NotFocused | PowerConstraints::NotPluggedIn, true, false, false},
      {PowerConstraints::NotFocused | PowerConstraints::NotPluggedIn, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.constraints)) + " notFocused " + std::to_string(c.notFocused) +
                 " notPluggedIn " + std::to_string(c.notPluggedIn));
    PowerContext context;
    context.NotFocused = c.notFocused;
    context.NotPluggedIn = c.notPluggedIn;
    EXPECT_EQ(PowerStateEvaluator::ConstraintsSatisfied(c.constraints, context), c.satisfied);
  }
}

TEST_F(EnergyPolicyTest, NotPluggedInHoldsOnlyWhileTheBatteryDischarges) {
  EnergyProfiles profiles = Make({Profile(0, 60), Profile(0, 30, 1, PowerConstraints::NotPluggedIn)});
  ActivityTracker activity;
  for (BatteryStatus status : {BatteryStatus::Unknown, BatteryStatus::Charging, BatteryStatus::Discharging,
                               BatteryStatus::NotCharging, BatteryStatus::Full}) {
    SCOPED_TRACE(static_cast<int>(status));
    Device::OverrideBattery(status, 0.5f);
    PowerStateController controller(profiles);
    PowerContext context;
    bool discharging = status == BatteryStatus::Discharging;
    EXPECT_EQ(Chosen(controller.Evaluate(activity, 1, context)), discharging ? 30 : 60);
    EXPECT_EQ(context.NotPluggedIn, discharging);
  }
}

TEST_F(EnergyPolicyTest, NotFocusedHoldsWhileTheApplicationLacksFocus) {
  EnergyProfiles profiles = Make({Profile(0, 60), Profile(0, 15, 1, PowerConstraints::NotFocused)});
  ActivityTracker activity;
  PowerContext context;
  Device::SetFocus(true);
  EXPECT_EQ(Chosen(PowerStateController(profiles).Evaluate(activity, 1, context)), 60);
  EXPECT_FALSE(context.NotFocused);
  Device::SetFocus(false);
  EXPECT_EQ(Chosen(PowerStateController(profiles).Evaluate(activity, 1, context)), 15);
  EXPECT_TRUE(context.NotFocused);
}

TEST_F(EnergyPolicyTest, PowerStateIsSampledAtCreationThenAfterMoreThan15Seconds) {
  Device::OverrideBattery(BatteryStatus::Charging, 0.5f);
  PowerStateController controller(Make({Profile(0, 60), Profile(0, 30, 1, PowerConstraints::NotPluggedIn)}));
  ActivityTracker activity;
  PowerContext context;
  Device::OverrideBattery(BatteryStatus::Discharging, 0.5f);
  // time: unscaled seconds since start; the battery as the controller last sampled it.
  struct Step {
    double time;
    BatteryStatus battery;  // what the machine reports from this step on
    int fps;
  } steps[] = {
      {1, BatteryStatus::Discharging, 60},   // sampled at creation: charging
      {15, BatteryStatus::Discharging, 60},  // exactly 15 s: not yet
      {15.5, BatteryStatus::Discharging, 30},
      {20, BatteryStatus::Charging, 30},    // plugged in again: unnoticed...
      {30.5, BatteryStatus::Charging, 30},  // ...and exactly 15 s after the last sampling still
      {30.75, BatteryStatus::Charging, 60},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("t = " + std::to_string(s.time));
    Device::OverrideBattery(s.battery, 0.5f);
    EXPECT_EQ(Chosen(controller.Evaluate(activity, s.time, context)), s.fps);
  }
}

// A component with a power-conditions field, to read it from content.
class ConstraintsHolder : public Component {
 public:
  PowerConstraints _constraints = PowerConstraints::None;
  template <class B>
  static void Describe(B& t) {
    t.Field("_constraints", &ConstraintsHolder::_constraints);
  }
};

TEST_F(EnergyPolicyTest, PowerConditionsReadAsNumberNameOrList) {
  Registry().Add<ConstraintsHolder>("ConstraintsHolder");
  struct Case {
    const char* json;
    int bits;           // the value read (the default 0 when the value is an error)
    const char* error;  // fragment of the content error, or empty
  } cases[] = {
      {"3", 3, ""},
      {"\"NotPluggedIn\"", 2, ""},
      {"[\"NotFocused\", \"NotPluggedIn\"]", 3, ""},
      {"[]", 0, ""},
      {"\"None\"", 0, ""},
      {"4", 0, "power constraints 4 hold unknown flags"},
      {"\"OnBattery\"", 0, "unknown power constraint \"OnBattery\""},
      {"[\"NotFocused\", 1]", 0, "expected a power constraint name, got an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    int errors = LoadField("h", "ConstraintsHolder", "_constraints", c.json);
    auto* holder = GetEngine().FindObjectOfType<ConstraintsHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(static_cast<int>(holder->_constraints), c.bits);
    EXPECT_EQ(errors, *c.error ? 1 : 0);
    if (*c.error) {
      EXPECT_EQ(Logs().Count(LogLevel::Error, std::string("field '_constraints': ") + c.error), 1) << Logs().Text();
    }
    Object::Destroy(&holder->Owner());
    GetEngine().FlushDestroyed();
  }
}

}  // namespace
