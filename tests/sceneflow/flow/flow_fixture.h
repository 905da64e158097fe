#pragma once
// The scene flow in a running engine on the fixture game tests/fixtures/sceneflow:
// a menu whose rig carries the scene-flow service with its overlay, input hub,
// camera rig, save and settings handlers, music and ambience players and the
// selection marker; two levels (level02 without clips) and a credits scene, all
// four in the level list; both levels have a frog (a registered player facade),
// level01's with its sprite on a child half a unit above it. The real scene loader loads them; the virtual audio
// device, the headless renderer and the synthetic input device stand in for the
// machine. A journal records the steps of the flow as they happen: the files
// written and read, the overlay and the hub switching, scenes loaded, camera
// restarts and OnSceneLoaded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../persistence/persistence_fixture.h"
#include "Audio/audio_toolkit.h"
#include "characters/characters.h"
#include "foundation/world_facts.h"
#include "input/camera/camera.h"
#include "input/input.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "puzzle/puzzle.h"
#include "sceneflow/sceneflow.h"

inline std::vector<std::string>& FlowJournal() {
  static std::vector<std::string> journal;
  return journal;
}

// The real file store, journaling each write and read under a name.
class JournalingDataService : public JsonDataService {
 public:
  JournalingDataService(std::string name) : JsonDataService(kTestKey, kTestIv), name_(std::move(name)) {}

 protected:
  bool SaveText(const std::string& path, const std::string& json, bool encrypted) override {
    FlowJournal().push_back(name_ + " written");
    return JsonDataService::SaveText(path, json, encrypted);
  }
  std::optional<std::string> LoadText(const std::string& path, bool encrypted) override {
    std::string facts;
    for (const std::string& f : WorldFacts::All()) facts += (facts.empty() ? "" : ",") + f;
    FlowJournal().push_back(name_ + " read (facts: " + (facts.empty() ? "none" : facts) + ")");
    return JsonDataService::LoadText(path, encrypted);
  }

 private:
  std::string name_;
};

// Journals its object's activations ("<label> on" / "<label> off").
class SwitchProbe : public Component {
 public:
  std::string label;
  void OnEnable() override { FlowJournal().push_back(label + " on"); }
  void OnDisable() override { FlowJournal().push_back(label + " off"); }
};

// Stands between the camera and the scene flow's current level: every camera
// restart asks it, so each ask is journaled as one.
class CurrentLevelJournal : public Component, public ICurrentLevel {
 public:
  Ref<SceneHandler> flow;
  std::string CurrentLevelIdentifier() const override {
    std::string id = flow ? flow->CurrentLevelIdentifier() : std::string();
    FlowJournal().push_back("camera restart (" + id + ")");
    return id;
  }
};

class FlowTest : public PersistenceTest {
 protected:
  void SetUp() override {
    contentRoot_ = "tests/fixtures/sceneflow";
    RegisterAudioTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterPlatformInputTypes(Registry());
    RegisterInputTypes(Registry());
    RegisterCameraTypes(Registry());
    RegisterNavigationTypes(Registry());
    RegisterCharacterTypes(Registry());
    RegisterPuzzleTypes(Registry());
    RegisterSceneflowTypes(Registry());
    Registry().Add<SwitchProbe>("SwitchProbe");
    Registry().Add<CurrentLevelJournal>("CurrentLevelJournal");
    PersistenceTest::SetUp();
    FlowJournal().clear();
    WorldFacts::Reset();
    AudioEngineConfig audio;
    audio.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), audio);
    RenderConfig rc;
    rc.headless = true;
    render_ = std::make_unique<RenderSystem>(rc);
    GetEngine().AddSystem(render_.get());
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
    GetEngine().AddSystem(&nav_);
    ASSERT_TRUE(GetContent().LoadBuildList());
  }
  void TearDown() override {
    // The modules leave the engine before it goes.
    GetEngine().RemoveSystem(render_.get());
    GetEngine().RemoveSystem(&nav_);
    render_.reset();
    input_.reset();
    audio_.reset();
    PersistenceTest::TearDown();
    AudioClip::UnloadAll();
    WorldFacts::Reset();
  }

  // Starts the game in the scene of `buildIndex` (the menu unless told) with the
  // journaling stand-ins in place, and runs the first frame.
  void StartGame(int buildIndex = 0) {
    GetContent().LoadSceneNow(buildIndex);
    flow = Referencer::Instance()->Get<SceneHandler>();
    ASSERT_NE(flow, nullptr) << Logs().Text();
    flow->_saveHandler->_dataService = std::make_unique<JournalingDataService>("save");
    flow->_accessibilitySettingsHandler->_dataService = std::make_unique<JournalingDataService>("settings");
    Probe(flow->_blackScreen->Owner(), "overlay");
    Probe(flow->_inputHandler->Owner(), "input");
    auto* level = flow->Owner().AddComponent<CurrentLevelJournal>();
    level->flow = flow;
    Referencer::Instance()->Register<ICurrentLevel>(level);
    FlowJournal().clear();  // the input probe's first activation
    sceneLoaded_ = GetContent().OnSceneLoaded.Subscribe(
        [](Scene& s) { FlowJournal().push_back("scene loaded " + s.Path()); });
    flowLoaded_ = flow->OnSceneLoaded.Subscribe([this](int index) {
      FlowJournal().push_back("OnSceneLoaded " + std::to_string(index) + " (overlay " +
                              (flow->_blackScreen->IsFading() ? "fading" : "still") + " at " +
                              std::to_string(flow->_blackScreen->Alpha()).substr(0, 4) + ", music " +
                              Clip("Music") + ", ambience " + Clip("Ambience") + ")");
    });
    Step();
  }
  static void Probe(SceneObject& o, const std::string& label) { o.AddComponent<SwitchProbe>()->label = label; }
  // Steps until the flow is idle again (at most 5 s).
  void StepUntilIdle() {
    for (int i = 0; i < 300 && flow->GetLoadState() != SceneHandler::LoadState::Idle; ++i) Step();
    ASSERT_EQ(flow->GetLoadState(), SceneHandler::LoadState::Idle);
  }
  // The clip the player of that name plays or crossfades to (its file stem), "none"
  // before any: the looper's next source always holds the latest clip.
  std::string Clip(const std::string& player) {
    auto* looper = FindComponent<DualAudioSourceLooper>(player);
    DrivenAudioSource* next = looper ? looper->_next.Get() : nullptr;
    AudioClip* clip = next && next->Source() ? next->Source()->Clip() : nullptr;
    return clip ? std::filesystem::path(clip->Path()).stem().string() : "none";
  }
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(FlowJournal().begin(), FlowJournal().end(), entry));
  }
  std::string ActivePath() { return GetContent().ActiveScenePath(); }
  SaveDataAsset* Save() { return flow->_saveHandler->_saveDataAsset.Get(); }
  SyntheticInput& Device() { return input_->Synthetic(); }

  SceneHandler* flow = nullptr;
  std::unique_ptr<AudioEngine> audio_;
  std::unique_ptr<RenderSystem> render_;
  std::unique_ptr<InputEngineSystem> input_;
  NavigationSystem nav_;
  Subscription sceneLoaded_, flowLoaded_;
};
