#pragma once
// The energy saver's manager and its input activity source.
//
// `EnergySaver` is the one persistent manager: every frame it advances the idle
// time, asks the power-state policy for the profile that applies and, when the
// choice changes, hands the new profile to the energy actions on its own object
// and announces it. `InputActivitySource` sets the idle time back to 0 whenever
// the player touches any input device. Place the manager before the source in
// the scene: the source takes the manager's idle counter when it is created.

#include <memory>
#include <vector>

#include "EnergySaving/energy_actions.h"
#include "EnergySaving/energy_profile.h"
#include "platform/content/content.h"
#include "platform/input/input.h"

class EnergySaver : public Component {
 public:
  std::vector<Ref<EnergyProfileDefinition>> _profileDefinitions;  // in priority-scan order

  // Raised with the newly chosen profile (null when none qualifies) and the
  // power state it was chosen in. While no profile qualifies it is raised every
  // frame with null; otherwise once per change.
  static inline Event<const EnergyProfile*, const PowerContext&> OnProfileChanged;

  // The live manager, or null.
  static EnergySaver* Instance() { return _instance.Get(); }
  // The profile last applied or forced; null before the first frame.
  const EnergyProfile* CurrentProfile() const { return _currentProfile.get(); }
  // The idle counter input sources reset (shared: a source may outlive the manager).
  const std::shared_ptr<ActivityTracker>& GetActivityTracker() const { return _activityTracker; }
  bool IsLocked() const { return _isLocked; }
  // The profiles ForceProfile(definition) searches, one per definition.
  const EnergyProfiles& Profiles() const { return _profiles; }

  // Records a profile as the current one without applying it or raising the
  // event: the next unlocked frame evaluates as usual and applies its own choice
  // if that differs. The definition's own profile is used when it has one, else
  // a new one is made from it.
  void ForceProfile(EnergyProfileDefinition* definition);
  void ForceProfile(std::shared_ptr<EnergyProfile> profile);
  // While locked the manager does nothing each frame: profile and idle time stay.
  void LockProfile(bool isLocked, bool resetActivityTracker);
  // Replaces the profiles ForceProfile(definition) searches; the policy keeps
  // choosing among the profiles the manager was created with.
  void SetProfiles(EnergyProfiles profiles);

  template <class B>
  static void Describe(B& t) {
    t.Field("_profileDefinitions", &EnergySaver::_profileDefinitions);
    t.Operation("ForceProfile", ValueKind::Object, [](EnergySaver& self, const Value& v) {
      self.ForceProfile(ValueAs<EnergyProfileDefinition*>(v));
    });
    // Content can pass one argument: lock or unlock, the idle time starting again from 0.
    t.Operation("LockProfile", ValueKind::Bool,
                [](EnergySaver& self, const Value& v) { self.LockProfile(ValueAs<bool>(v), true); });
    t.Check(&EnergySaver::CheckContent);
  }
  // Warns when no profile applies right after input.
  void CheckContent(ContentCheck& check) const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Action {
    Ref<Component> component;  // the action's component, to skip one that was destroyed
    IEnergyAction* action;
  };
  void ApplyToActions(const EnergyProfile* profile);
  std::shared_ptr<EnergyProfile> Shared(const EnergyProfile* profile) const;

  static inline Ref<EnergySaver> _instance;
  EnergyProfiles _profiles;
  std::shared_ptr<EnergyProfile> _currentProfile;
  std::shared_ptr<ActivityTracker> _activityTracker = std::make_shared<ActivityTracker>();
  std::unique_ptr<PowerStateController> _powerStateController;
  std::vector<Action> _actions;
  bool _isLocked = false;
};

// Sets the manager's idle time to 0 on any button press and on every device
// state change (pointer motion included). Created while no manager exists, it
// has no effect.
class InputActivitySource : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void NotifyActivity();
  void OnDeviceEvent(const InputEvent& event);

  std::shared_ptr<ActivityTracker> _activityTracker;
  Subscription anyButton_;  // for the component's whole life: presses count while it is inactive too
  Subscription events_;     // the raw device event stream, while active
};
