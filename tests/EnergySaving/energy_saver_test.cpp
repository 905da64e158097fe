// The energy saver in a running engine: choosing and applying profiles frame by
// frame, input restoring the active profile, the one persistent manager,
// locking and forcing, the battery seen at the next sampling, the energy
// actions and the input activity source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "EnergySaving/energy_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// Steps a manager through simulated time and compares three views of each choice: the profile
// event in raised_, the probe's journal of Apply calls, and the engine's target frame rate.
// Profiles show up as their frame rate, so definitions that a test must tell apart need different
// rates, or a pointer comparison when the rates are equal. The tests that unlock, force or switch
// scenes rely on the state left by their earlier steps, so those steps can't be reordered freely.
class EnergySaverTest : public EnergyTest {
 protected:
  // The manager of most tests: active play at 0 s (60 fps), idle from 60 s (10 fps).
  EnergySaver* ActiveAndIdle() {
    // Both definitions are kept in members because ForceProfile takes a definition, not a profile.
    // The order matters too: the idle one comes second, so it becomes Profiles()[1].
    active_ = Profile(0, 60);
    idle_ = Profile(60, 10, 0, PowerConstraints::None, 3, SimulationMode::Update);
    return MakeSaver({active_, idle_});
  }
  float Idle(EnergySaver* saver) const { return saver->GetActivityTracker()->IdleTime(); }
  // -1 stands for no profile, so a missing one fails the comparison instead of dereferencing null.
  int CurrentFps(EnergySaver* saver) const { return saver->CurrentProfile() ? saver->CurrentProfile()->MaxFps : -1; }

  EnergyProfileDefinition* active_ = nullptr;
  EnergyProfileDefinition* idle_ = nullptr;
};

TEST_F(EnergySaverTest, IdleProfileOnceThenAnyInputBringsBackTheActiveOneInTheNextFrame) {
  EnergySaver* saver = ActiveAndIdle();
  // The source has to come after the manager: one created earlier logs a warning and stays without
  // effect.
  SceneObject::Create("Source")->AddComponent<InputActivitySource>();
  Step();
  EXPECT_EQ(raised_, Strings{"60"});
  EXPECT_EQ(GetEngine().TargetFrameRate(), 60);

  struct Case {
    const char* name;
    std::function<void(SyntheticInput&)> act;
    // Whether the input restarts the idle time and so brings 60 fps back.
    bool counts;
  } cases[] = {
      {"key press", [](SyntheticInput& d) { d.Key("space", true); }, true},
      {"key release", [](SyntheticInput& d) { d.Key("space", false); }, true},
      {"pointer motion", [](SyntheticInput& d) { d.MouseMove({40, 30}); }, true},
      {"touch", [](SyntheticInput& d) { d.Touch(0, TouchPhase::Began, {10, 10}); }, true},
      {"gamepad stick", [](SyntheticInput& d) { d.GamepadStick("leftStick", {0.6f, 0}); }, true},
      {"scroll", [](SyntheticInput& d) { d.MouseWheel({0, 1}); }, true},
      {"a controller connected", [](SyntheticInput& d) {
         InputEvent e;
         e.type = InputEventType::DeviceAdded;
         e.deviceId = 7;
         e.name = "pad";
         d.Queue(e);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raised_.clear();
    Probe()->applied.clear();
    // Each row relies on starting with active play and almost no idle time. The check at the end
    // of a row allows up to 0.05 s, so 59.9 s more gives at most 59.95 s, still below the 60 s
    // threshold, and the next 0.2 s crosses it.
    StepSeconds(59.9f);
    EXPECT_TRUE(raised_.empty());
    StepSeconds(0.2f);
    EXPECT_EQ(raised_, Strings{"10"});
    EXPECT_EQ(GetEngine().TargetFrameRate(), 10);
    StepSeconds(5);  // applied once, not every frame
    EXPECT_EQ(Probe()->applied, Strings{"10"});

    c.act(Synthetic());
    // A single frame must both take in the queued input and switch the profile; stepping further
    // would hide a late reaction.
    Step();
    EXPECT_EQ(raised_, (c.counts ? Strings{"10", "60"} : Strings{"10"}));
    EXPECT_EQ(GetEngine().TargetFrameRate(), c.counts ? 60 : 10);
    if (!c.counts) {
      // The second row released this key, so pressing it is a real change of state.
      Synthetic().Key("space", true);  // back to active play for the next row
      Step();
    }
    EXPECT_LT(Idle(saver), 0.05f);
  }
}

TEST_F(EnergySaverTest, IdleTimeRunsOnWhileTheGameIsPaused) {
  EnergySaver* saver = ActiveAndIdle();
  // With a time scale of 0 scaled time stands still, so the 60 s threshold can be reached only if
  // idle time counts unscaled time.
  Time::SetTimeScale(0);
  StepSeconds(60.1f);
  EXPECT_EQ(CurrentFps(saver), 10);
  EXPECT_NEAR(Idle(saver), 60.1f, 0.05f);
}

TEST_F(EnergySaverTest, WhileNoProfileQualifiesActionsAreHandedNothingEveryFrame) {
  // 45 differs from the profile's 30, which shows that the frame rate action leaves the rate alone
  // when handed null.
  GetEngine().SetTargetFrameRate(45);
  EnergySaver* saver = MakeSaver({Profile(5, 30)});
  Step(3);
  // Three frames give three nulls: unlike a chosen profile, having none is announced again each
  // frame.
  EXPECT_EQ(raised_, (Strings{"null", "null", "null"}));
  EXPECT_EQ(Probe()->applied, (Strings{"null", "null", "null"}));
  EXPECT_EQ(GetEngine().TargetFrameRate(), 45);
  EXPECT_EQ(saver->CurrentProfile(), nullptr);
  raised_.clear();
  // Together with the three earlier frames this passes the 5 s threshold. The number of nulls
  // raised on the way depends on the frame length, so just the last entry is compared.
  StepSeconds(5);
  EXPECT_EQ(raised_.back(), "30");
  Step(10);
  EXPECT_EQ(raised_.back(), "30");
  EXPECT_EQ(std::count(raised_.begin(), raised_.end(), "30"), 1);
}

TEST_F(EnergySaverTest, ALaterManagerRemovesItselfAndTheFirstSurvivesSceneChanges) {
  // Both scenes use the same object id and differ in name alone, which lets Find tell the survivor
  // from the copy. The text is a printf format, so a literal percent sign in it would have to be
  // doubled.
  const char* scene = R"({"objects": [
    {"id": "saver", "name": "%s", "components": [
      {"type": "EnergySaver", "fields": {"_profileDefinitions": ["asset:assets/energy/active.json",
                                                                 "asset:assets/energy/idle.json"]}},
      {"type": "FrameRateAction"}, {"type": "ProbeEnergyAction"}]}]})";
  auto named = [&](const char* name) {
    char text[1024];
    // snprintf cuts off whatever exceeds the buffer, so a much longer scene would arrive as broken
    // JSON.
    std::snprintf(text, sizeof text, scene, name);
    return std::string(text);
  };
  Scene* first = LoadScene(named("First"), "first.json");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  EnergySaver* live = EnergySaver::Instance();
  ASSERT_NE(live, nullptr);
  Step();
  GetEngine().UnloadScene(*first);
  LoadScene(named("Copy"), "copy.json");
  Step(2);
  EXPECT_EQ(EnergySaver::Instance(), live);
  EXPECT_EQ(Find("Copy"), nullptr);
  ASSERT_NE(Find("First"), nullptr);
  // Still a single entry: the surviving manager doesn't apply its profile again after the scene
  // change.
  EXPECT_EQ(Probe("First")->applied, Strings{"60"});
  EXPECT_EQ(raised_, Strings{"60"});  // the copy chose and applied nothing
  // Idle time carried over from the first scene, so these 60 s plus the earlier frames reach the
  // idle threshold.
  StepSeconds(60);
  EXPECT_EQ(raised_, (Strings{"60", "10"}));
}

TEST_F(EnergySaverTest, LockingKeepsTheProfileAndFreezesIdleTime) {
  EnergySaver* saver = ActiveAndIdle();
  StepSeconds(30);
  // The second argument restarts the idle time, which reads 0 at once, before another frame runs.
  saver->LockProfile(true, true);
  EXPECT_TRUE(saver->IsLocked());
  EXPECT_EQ(Idle(saver), 0);
  StepSeconds(100);
  EXPECT_EQ(Idle(saver), 0);
  EXPECT_EQ(CurrentFps(saver), 60);
  EXPECT_EQ(raised_, Strings{"60"});

  // No restart is asked for here, but idle time was held at 0 while locked, so the full 60 s count
  // from the unlocking: 59.9 s is too short, 60.1 s is enough.
  saver->LockProfile(false, false);
  StepSeconds(59.9f);
  EXPECT_EQ(CurrentFps(saver), 60);
  StepSeconds(0.2f);
  EXPECT_EQ(CurrentFps(saver), 10);

  // Content's one-argument form starts the idle time again from 0 as well.
  Registry().Find("EnergySaver")->FindOperation("LockProfile")->call(saver, Value(true));
  EXPECT_TRUE(saver->IsLocked());
  EXPECT_EQ(Idle(saver), 0);
}

TEST_F(EnergySaverTest, ForcingRecordsAProfileWithoutApplyingIt) {
  EnergySaver* saver = ActiveAndIdle();
  Step();
  Probe()->applied.clear();
  raised_.clear();

  // Forcing finds the existing profile made from this definition, hence the pointer comparison
  // with the second entry.
  saver->ForceProfile(idle_);
  EXPECT_EQ(saver->CurrentProfile(), saver->Profiles()[1].get());
  EXPECT_EQ(GetEngine().TargetFrameRate(), 60);
  EXPECT_TRUE(raised_.empty());
  // The next unlocked frame chooses active play again, which differs from the record.
  Step();
  // The record said 10 fps and the policy chose 60, so the actions run once more although the
  // engine's rate had never left 60.
  EXPECT_EQ(CurrentFps(saver), 60);
  EXPECT_EQ(Probe()->applied, Strings{"60"});

  // While locked the record stays.
  saver->LockProfile(true, false);
  // This definition isn't among the manager's own, yet forcing it still yields a current profile
  // that points back to it.
  EnergyProfileDefinition* other = Profile(0, 24);
  saver->ForceProfile(other);
  Step(10);
  ASSERT_EQ(CurrentFps(saver), 24);
  EXPECT_EQ(saver->CurrentProfile()->Definition.Get(), other);
  EXPECT_EQ(GetEngine().TargetFrameRate(), 60);

  saver->ForceProfile(nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "ForceProfile without a profile definition"), 1);
  EXPECT_EQ(CurrentFps(saver), 24);

  // SetProfiles changes what forcing finds, not what the policy chooses from.
  auto replacement = std::make_shared<EnergyProfile>(*active_);
  // The replacement shares its definition with the original active profile, so both run at 60 fps
  // and only the pointers tell which one is current.
  saver->SetProfiles({replacement});
  saver->ForceProfile(active_);
  EXPECT_EQ(saver->CurrentProfile(), replacement.get());
  saver->LockProfile(false, false);
  Step();
  // Once unlocked, the policy returns to a profile from its own set.
  EXPECT_NE(saver->CurrentProfile(), replacement.get());
  EXPECT_EQ(CurrentFps(saver), 60);
}

TEST_F(EnergySaverTest, BatteryOperationIsSeenAtTheNextSampling) {
  Device::OverrideBattery(BatteryStatus::Charging, 0.8f);
  EnergySaver* saver = MakeSaver({Profile(0, 60), Profile(0, 30, 1, PowerConstraints::NotPluggedIn)});
  StepSeconds(5);
  Device::OverrideBattery(BatteryStatus::Discharging, 0.8f);
  // 5 s and 9.9 s make 14.9 s since the sampling at creation, so the old battery state still
  // holds. Another 0.2 s makes 15.1 s, past the 15 s interval, and the 30 fps profile wins the tie
  // at 0 s by its higher priority.
  StepSeconds(9.9f);
  EXPECT_EQ(CurrentFps(saver), 60);
  StepSeconds(0.2f);
  EXPECT_EQ(CurrentFps(saver), 30);
  EXPECT_EQ(raised_, (Strings{"60", "30"}));
  EXPECT_TRUE(lastContext_.NotPluggedIn);
  EXPECT_FALSE(lastContext_.NotFocused);
}

TEST_F(EnergySaverTest, ActionsSetTheRatesAndPutBackPhysicsAndRenderingWhenDeactivated) {
  // The two worlds start in different modes, so restoring one world's mode to both would be
  // noticed.
  World3D().SetMode(SimulationMode::FixedUpdate);
  World2D().SetMode(SimulationMode::Script);
  Render().SetRenderFrameInterval(1);
  MakeSaver({Profile(0, 30, 0, PowerConstraints::None, 2, SimulationMode::Update)});
  Step();
  EXPECT_EQ(GetEngine().TargetFrameRate(), 30);
  EXPECT_EQ(World3D().Mode(), SimulationMode::Update);
  EXPECT_EQ(World2D().Mode(), SimulationMode::Update);
  int64_t before = Render().FramesRendered();
  Step(10);
  // At an interval of 2, ten frames render five times. The counter is cumulative, hence the
  // difference.
  EXPECT_EQ(Render().FramesRendered() - before, 5);

  // No profile changes nothing.
  SceneObject* saver = Find("Saver");
  for (auto& c : saver->Components())
    if (auto* a = dynamic_cast<IEnergyAction*>(c.get())) a->Apply(nullptr);
  EXPECT_EQ(GetEngine().TargetFrameRate(), 30);
  EXPECT_EQ(World2D().Mode(), SimulationMode::Update);
  EXPECT_EQ(Render().RenderFrameInterval(), 2);

  saver->SetActive(false);
  EXPECT_EQ(World3D().Mode(), SimulationMode::FixedUpdate);
  EXPECT_EQ(World2D().Mode(), SimulationMode::Script);
  EXPECT_EQ(Render().RenderFrameInterval(), 1);
  // The frame rate is the exception: deactivating the actions doesn't put it back.
  EXPECT_EQ(GetEngine().TargetFrameRate(), 30);
}

TEST_F(EnergySaverTest, AnInactiveSourceStillCountsPressesButNoLongerMotion) {
  EnergySaver* saver = ActiveAndIdle();
  SceneObject* source = SceneObject::Create("Source");
  source->AddComponent<InputActivitySource>();
  // Deactivated after the component was added, so the source has already met the manager while
  // active.
  source->SetActive(false);
  StepSeconds(2);
  Synthetic().MouseMove({50, 50});
  Step();
  EXPECT_GT(Idle(saver), 2);
  Synthetic().Key("e", true);
  Step();
  EXPECT_LT(Idle(saver), 0.05f);
}

TEST_F(EnergySaverTest, ASourceWithoutAManagerDoesNothing) {
  SceneObject::Create("Source")->AddComponent<InputActivitySource>();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "InputActivitySource on 'Source': no EnergySaver was created before it"), 1);
  Synthetic().Key("space", true);
  Synthetic().MouseMove({5, 5});
  // The manager is made after the source has run for two frames, showing that the source doesn't
  // look for one again later.
  Step(2);
  EnergySaver* saver = ActiveAndIdle();
  StepSeconds(2);
  Synthetic().Key("space", false);
  Step();
  EXPECT_GT(Idle(saver), 2);  // the early source still has no effect
}

TEST_F(EnergyTest, ContentWarnsOfIdleSettingsThatOutlastActivityAndOfStoppedContacts) {
  struct Case {
    const char* definitions;
    bool warns;
  } cases[] = {
      {R"(["asset:assets/energy/idle.json", "asset:assets/energy/active.json"])", false},
      {R"(["asset:assets/energy/idle.json"])", true},
      {R"([])", true},
      // A 0 s profile that needs battery operation leaves a player on mains without one.
      {R"(["asset:assets/energy/battery.json", "asset:assets/energy/idle.json"])", true},
  };
  // The text is matched with its file and object names, which LoadField derives from the id
  // "saver".
  const char* message =
      "saver.json: object 'saver': EnergySaver: field '_profileDefinitions': no profile applies at 0 s idle without "
      "power conditions; the low-power settings outlast activity";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions);
    EXPECT_EQ(LoadField("saver", "EnergySaver", "_profileDefinitions", c.definitions, false), 0) << Logs().Text();
    EXPECT_EQ(Logs().Count(LogLevel::Warning, message), c.warns ? 1 : 0) << Logs().Text();
  }

  // The last row left its own warning in the log, which would spoil the total of one expected
  // below.
  Logs().Clear();
  ASSERT_NE(GetContent().LoadAsset<EnergyProfileDefinition>("assets/energy/script.json"), nullptr);
  EXPECT_EQ(Logs().Warnings(), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "assets/energy/script.json: EnergyProfileDefinition: field "
                                            "'Physics2DSimulationMode': is \"Script\": the world steps only on request, so no trigger contacts "
                                            "are reported while this profile applies"), 1)
      << Logs().Text();
}

}  // namespace
