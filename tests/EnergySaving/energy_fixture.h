#pragma once
// The energy saver's test fixture: the engine on the fixed clock with the
// physics, headless render and input systems the energy actions and the input
// source talk to, profile definitions made in code, and a probe action that
// journals what the manager hands it.

#include <memory>
#include <string>
#include <vector>

#include "EnergySaving/EnergySaving.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "support/game_test.h"

// Journals every Apply as the profile's frame rate, or "null".
class ProbeEnergyAction : public Component, public IEnergyAction {
 public:
  void Apply(const EnergyProfile* profile) override {
    applied.push_back(profile ? std::to_string(profile->MaxFps) : "null");
  }
  std::vector<std::string> applied;
};

class EnergyTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes(Registry());
    RegisterEnergySavingTypes(Registry());
    Registry().Add<ProbeEnergyAction>("ProbeEnergyAction");
    GameTest::SetUp();
    GetEngine().AddSystem(&physics_);
    RenderConfig rc;
    rc.headless = true;
    render_ = std::make_unique<RenderSystem>(rc);
    GetEngine().AddSystem(render_.get());
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
    LoadScene(R"({"objects": []})");
    changed_ = EnergySaver::OnProfileChanged.Subscribe(
        [this](const EnergyProfile* p, const PowerContext& c) {
          raised_.push_back(p ? std::to_string(p->MaxFps) : "null");
          lastContext_ = c;
        });
  }
  void TearDown() override {
    changed_.Reset();
    input_.reset();
    GameTest::TearDown();
    render_.reset();
    Device::Reset();
  }

  // A profile definition: idle threshold, frame rate, and the rest by argument.
  EnergyProfileDefinition* Profile(float idle, int fps, int priority = 0,
                                   PowerConstraints constraints = PowerConstraints::None, int renderInterval = 0,
                                   SimulationMode physics = SimulationMode::FixedUpdate) {
    auto* d = GetContent().CreateAsset<EnergyProfileDefinition>("profile " + std::to_string(fps) + " fps");
    d->ActivateAfterIdle = idle;
    d->MaxFps = fps;
    d->Priority = priority;
    d->PowerConstraints = constraints;
    d->RenderInterval = renderInterval;
    d->PhysicsSimulationMode = physics;
    d->Physics2DSimulationMode = physics;
    return d;
  }

  // A manager over the definitions on an object of its own, with the three
  // actions and a probe; created in code like a scene would create it.
  EnergySaver* MakeSaver(const std::vector<EnergyProfileDefinition*>& definitions, const std::string& name = "Saver") {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    auto* saver = o->AddComponent<EnergySaver>();
    for (auto* d : definitions) saver->_profileDefinitions.push_back(d);
    o->AddComponent<FrameRateAction>();
    o->AddComponent<PhysicSimulationAction>();
    o->AddComponent<RenderingIntervalAction>();
    o->AddComponent<ProbeEnergyAction>();
    o->SetActive(true);
    return saver;
  }
  // Clears the log and loads "<id>.json": one object `id` with one component of
  // `type` whose `field` is the JSON `value`. Returns the content errors.
  int LoadField(const std::string& id, const std::string& type, const std::string& field, const std::string& value,
                bool runHooks = true) {
    Logs().Clear();
    int errors = 0;
    std::string scene = R"({"objects": [{"id": ")" + id + R"(", "components": [{"type": ")" + type +
                        R"(", "fields": {")" + field + R"(": )" + value + "}}]}]}";
    GetContent().LoadSceneText(scene, id + ".json", -1, &errors, runHooks);
    return errors;
  }
  ProbeEnergyAction* Probe(const std::string& name = "Saver") { return FindComponent<ProbeEnergyAction>(name); }

  SyntheticInput& Synthetic() { return input_->Synthetic(); }
  PhysicsWorld& World3D() { return physics_.World3D(); }
  PhysicsWorld& World2D() { return physics_.World2D(); }
  RenderSystem& Render() { return *render_; }

  PhysicsSystem physics_;
  std::unique_ptr<RenderSystem> render_;
  std::unique_ptr<InputEngineSystem> input_;
  Subscription changed_;
  std::vector<std::string> raised_;  // OnProfileChanged, as frame rates
  PowerContext lastContext_;
};
