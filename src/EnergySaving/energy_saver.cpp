#include "EnergySaving/energy_saver.h"

#include <cstdio>

namespace {

const char* ModeName(SimulationMode mode) {
  for (auto& [name, value] : EnumNames<SimulationMode>::names)
    if (value == static_cast<int>(mode)) return name;
  return "?";
}

std::string ProfileName(const EnergyProfile& profile) {
  const EnergyProfileDefinition* d = profile.Definition.Get();
  if (!d) return "(no definition)";
  return d->Path().empty() ? d->Name() : d->Path();
}

}  // namespace

void EnergySaver::CheckContent(ContentCheck& check) const {
  // Input sets the idle time to 0. Without a profile that then applies in any
  // power state the policy chooses nothing, the actions keep what they were
  // last handed, and the idle settings outlast the player's return.
  for (const auto& d : _profileDefinitions)
    if (d && d->ActivateAfterIdle <= 0 && d->PowerConstraints == PowerConstraints::None) return;
  check.Warning("_profileDefinitions",
                "no profile applies at 0 s idle without power conditions; the low-power settings outlast activity");
}

void EnergySaver::Awake() {
  EnergySaver* live = _instance.Get();
  if (live && live != this) {
    // The first manager stays. The copy's object goes at once, inactive first, so
    // neither the copy nor the actions beside it act before the end of the frame.
    Owner().SetActive(false);
    Object::Destroy(&Owner());
    return;
  }
  _instance = this;
  // Under the scene flow's persistent rig the whole rig is kept, so the root is asked.
  Object::DontDestroyOnLoad(&Owner().GetTransform().Root()->Owner());

  _profiles.clear();
  for (size_t i = 0; i < _profileDefinitions.size(); ++i) {
    if (EnergyProfileDefinition* d = _profileDefinitions[i].Get()) {
      _profiles.push_back(std::make_shared<EnergyProfile>(*d));
    } else {
      Log::Warning("EnergySaver on '" + Owner().Name() + "': _profileDefinitions[" + std::to_string(i) +
                   "] is not set; it is left out");
    }
  }
  _powerStateController = std::make_unique<PowerStateController>(_profiles);

  _actions.clear();
  for (auto& c : Owner().Components())
    if (auto* action = dynamic_cast<IEnergyAction*>(c.get())) _actions.push_back({Ref<Component>(c.get()), action});
}

void EnergySaver::OnDestroy() {
  if (_instance.Get() == this) _instance = nullptr;
}

void EnergySaver::Update() {
  if (_isLocked) return;
  _activityTracker->Tick();
  PowerContext context;
  EnergyProfile* chosen = _powerStateController->Evaluate(*_activityTracker, Time::UnscaledTime(), context);
  if (_currentProfile && chosen == _currentProfile.get()) return;

  _currentProfile = Shared(chosen);
  ApplyToActions(chosen);
  if (chosen) {
    char when[64];
    std::snprintf(when, sizeof when, " (%.2f s), %.2f s idle", Time::UnscaledTime(), context.IdleTime);
    Log::Info("EnergySaver: frame " + std::to_string(Time::FrameCount()) + when + ": profile '" +
              ProfileName(*chosen) + "' (" + std::to_string(chosen->MaxFps) + " fps, render interval " +
              std::to_string(chosen->RenderInterval) + ", physics " + ModeName(chosen->PhysicsSimulationMode) + "/" +
              ModeName(chosen->Physics2DSimulationMode) + ")");
  }
  OnProfileChanged.Raise(chosen, context);
}

std::shared_ptr<EnergyProfile> EnergySaver::Shared(const EnergyProfile* profile) const {
  if (!profile) return nullptr;
  for (const auto& p : _powerStateController->Profiles())
    if (p.get() == profile) return p;
  return nullptr;
}

void EnergySaver::ApplyToActions(const EnergyProfile* profile) {
  for (const Action& a : _actions)
    if (a.component) a.action->Apply(profile);
}

void EnergySaver::ForceProfile(EnergyProfileDefinition* definition) {
  if (!definition) {
    Log::Warning("EnergySaver on '" + Owner().Name() + "': ForceProfile without a profile definition; nothing forced");
    return;
  }
  for (const auto& p : _profiles)
    if (p && p->Definition.Get() == definition) {
      _currentProfile = p;
      return;
    }
  _currentProfile = std::make_shared<EnergyProfile>(*definition);
}

void EnergySaver::ForceProfile(std::shared_ptr<EnergyProfile> profile) { _currentProfile = std::move(profile); }

void EnergySaver::LockProfile(bool isLocked, bool resetActivityTracker) {
  _isLocked = isLocked;
  if (resetActivityTracker) _activityTracker->NotifyActivity();
}

void EnergySaver::SetProfiles(EnergyProfiles profiles) { _profiles = std::move(profiles); }

void InputActivitySource::Awake() {
  if (EnergySaver* saver = EnergySaver::Instance()) _activityTracker = saver->GetActivityTracker();
  if (!_activityTracker) {
    Log::Warning("InputActivitySource on '" + Owner().Name() +
                 "': no EnergySaver was created before it; input does not reset the idle time");
    return;
  }
  InputSystem* input = InputSystem::Current();
  if (!input) {
    Log::Warning("InputActivitySource on '" + Owner().Name() + "': no input system runs; it sees no input");
    return;
  }
  anyButton_ = input->OnAnyButtonPress.Subscribe([this](const InputControl&) { NotifyActivity(); });
}

void InputActivitySource::OnEnable() {
  InputSystem* input = InputSystem::Current();
  if (!_activityTracker || !input) return;
  events_ = input->OnEvent.Subscribe([this](const InputEvent& e) { OnDeviceEvent(e); });
}

void InputActivitySource::OnDisable() { events_.Reset(); }

void InputActivitySource::NotifyActivity() { _activityTracker->NotifyActivity(); }

void InputActivitySource::OnDeviceEvent(const InputEvent& event) {
  // A controller coming or going changes no control; every other device event
  // (keys, buttons, sticks, triggers, pointer motion, scrolling, touch) does.
  if (event.type == InputEventType::DeviceAdded || event.type == InputEventType::DeviceRemoved) return;
  NotifyActivity();
}
