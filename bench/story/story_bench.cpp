// Costs of a conversation, on the dialogue fixture game (tests/fixtures/dialogue; run
// from the repository root):
// - one continue step that advances a dialogue: the ink line, its tags, the localized
//   lookup, the bubble taking the line and the babble starting. Target: under 50 us.
// - one frame of a 120-character line revealing with letter pops: the text mesh
//   regenerated and the moved vertices pushed, with the frame's other work (routines,
//   layout), no drawing. Target: under 200 us.
// - on one story, 20 talk zones (each with its enter and exit volume), 20 one-liners
//   (each with its two volumes) and 50 story triggers: one variable write from code,
//   which re-tests every trigger of the story. Target: under 50 us.
// - the same scene's idle frame (the player away from every volume), against the same
//   frame without them: their cost is the difference. Target: under 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "persistence/persistence.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "foundation/triggers.h"
#include "platform/localization/localization.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "story/story.h"

namespace {

const char* kRoot = "tests/fixtures/dialogue";

void Register() {
  TypeRegistry& r = TypeRegistry::Global();
  RegisterFoundationTypes(r);
  RegisterFoundationMotionTypes(r);
  RegisterPersistenceTypes(r);
  RegisterRenderTypes(r);
  RegisterTextTypes(r);
  RegisterUiTypes(r);
  RegisterAudioTypes(r);
  RegisterAnimationTypes(r);
  RegisterStoryTypes(r);
  RegisterDialogueTypes(r);
  RegisterPhysicsTypes(r);
  RegisterTriggerTypes(r);
}

// The fixture's canvas, pool, runner and the frog on a fixed 60 fps clock, with
// `extraObjects` (a JSON list continuation) and, when asked, physics.
struct Dialogue {
  Engine engine{[] {
    FrameClockConfig c;
    c.fixed = true;
    return c;
  }()};
  Content content{engine, TypeRegistry::Global(), [] {
                    ContentConfig c;
                    c.root = kRoot;
                    return c;
                  }()};
  UiSystem ui{[] {
    UiConfig c;
    c.screenSize = {1280, 720};
    return c;
  }()};
  std::unique_ptr<AudioEngine> audio;
  std::unique_ptr<PhysicsSystem> physics;
  DialogueHandler* runner = nullptr;
  SpeechbubbleHandler* pool = nullptr;
  StoryWrapper* story = nullptr;
  int errors = 0;

  explicit Dialogue(const std::string& extraObjects = "", bool withPhysics = false) {
    engine.AddSystem(&ui);
    if (withPhysics) {
      physics = std::make_unique<PhysicsSystem>();
      engine.AddSystem(physics.get());
    }
    AudioEngineConfig ac;
    ac.realDevice = false;
    audio = std::make_unique<AudioEngine>(engine, ac);
    LocalizationConfig lc;
    lc.folder = std::string(kRoot) + "/strings";
    lc.useSystemLanguage = false;
    Localization::Initialize(lc);
    content.LoadAsset<AccessibilitySettings>("assets/accessibility.json")->SetData(AccessibilityData{});
    content.LoadSceneText(R"({ "objects": [
      { "id": "camera", "tag": "MainCamera", "transform": { "position": [0, 0, -10] },
        "components": [ { "type": "Camera", "fields": { "_orthographicSize": 3 } } ] },
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "pool", "components": [ { "type": "SpeechbubbleHandler", "fields": {
          "_dialogueCanvas": "@canvas/RectTransform", "_speechbubbleTemplate": "template:templates/bubble.json" } } ] },
      { "id": "events", "components": [ { "type": "DialogueEventsHandler" } ] },
      { "id": "runner", "components": [ { "type": "DialogueHandler", "fields": {
          "_eventsHandler": "@events/DialogueEventsHandler", "_speechbubbleHandler": "@pool/SpeechbubbleHandler" } } ] },
      { "id": "frog", "transform": { "position": [-2, -1, 0] }, "components": [
          { "type": "AudioSource" }, { "type": "DynamicSpeechSynth" },
          { "type": "Speaker", "fields": { "_speakerEffects": "asset:speakers/Frog.json",
              "_dynamicSpeechSynth": "@frog/DynamicSpeechSynth", "_audioSource": "@frog/AudioSource" } } ] })" +
                              extraObjects + "] }",
                          "bench.json", -1, &errors);
    runner = engine.FindObject("runner")->GetComponent<DialogueHandler>();
    pool = engine.FindObject("pool")->GetComponent<SpeechbubbleHandler>();
    story = content.LoadAsset<StoryWrapper>("assets/stories/dialogue.json");
    engine.Step();
  }
  ~Dialogue() {
    engine.RemoveSystem(&ui);
    engine.DestroyAllObjects();
    if (physics) engine.RemoveSystem(physics.get());
    audio.reset();
    Localization::Shutdown();
  }
};

void BM_ContinueStep(benchmark::State& state) {
  Dialogue d;
  d.story->StartStoryAt("loop");
  for (int i = 0; i < 60; ++i) d.engine.Step();
  for (auto _ : state) {
    state.PauseTiming();
    // The shown line completes, and the frame mixes the babble started by the last step.
    d.pool->SkipLineRoutine();
    d.engine.Step();
    state.ResumeTiming();
    d.runner->ContinueDialogue();
    benchmark::DoNotOptimize(d.runner->LineInfo());
  }
  if (!d.runner->LineInfo() || d.runner->LineInfo()->Knot != "loop") state.SkipWithError("the loop knot did not run");
}
BENCHMARK(BM_ContinueStep)->Unit(benchmark::kMicrosecond);

void BM_RevealFrameWithPops(benchmark::State& state) {
  Dialogue d;
  std::string line = Localization::GetString("dialogue", "long_1");  // 120 characters
  Speaker* frog = d.engine.FindObject("frog")->GetComponent<Speaker>();
  UI_Speechbubble* bubble = d.pool->DisplayNextLine(frog, line);
  for (int i = 0; i < 40; ++i) d.engine.Step();  // scaled in, revealing
  int64_t popping = 0;
  for (auto _ : state) {
    if (!bubble->DisplayLineRoutineIsRunning()) {
      state.PauseTiming();
      bubble->DisplayLineAnimated(line, 0, nullptr);
      d.engine.Step();
      state.ResumeTiming();
    }
    d.engine.Step();
    popping += bubble->ActiveAnimations().empty() ? 0 : 1;
  }
  state.counters["frames with pops"] = benchmark::Counter(static_cast<double>(popping) / static_cast<double>(state.iterations()),
                                                          benchmark::Counter::kDefaults);
}
BENCHMARK(BM_RevealFrameWithPops)->Unit(benchmark::kMicrosecond);

// The scene-flow service's part the talk zones ask for: the level's story.
class BenchLevelStory : public Component, public ICurrentLevelStory {
 public:
  Ref<StoryWrapper> _story;
  template <class B>
  static void Describe(B& t) {
    t.Field("_story", &BenchLevelStory::_story);
  }
  void Awake() override { Referencer::Instance()->Register<ICurrentLevelStory>(this); }
  StoryWrapper* CurrentLevelStory() const override { return _story.Get(); }
  std::string CurrentLevelIdentifier() const override { return "bench"; }
};

// Two trigger volumes of radius 1 and 2 under `id`, at (x, y).
std::string Volumes(const std::string& id, float x, float y) {
  std::string p = std::to_string(x) + ", " + std::to_string(y);
  return R"({ "id": ")" + id + R"(_in", "transform": { "position": [)" + p + R"(, 0] }, "components": [
      { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 1 } }, { "type": "TriggerZone" } ] },
    { "id": ")" + id + R"(_out", "transform": { "position": [)" + p + R"(, 0] }, "components": [
      { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 2 } }, { "type": "TriggerZone" } ] })";
}

// The 20 talk zones, 20 one-liners and 50 story triggers on the zones story; with
// `populated` false only the player, the services and the dialogue scene.
std::string ZoneObjects(bool populated) {
  std::string json = R"(,
    { "id": "level", "components": [ { "type": "BenchLevelStory", "fields": { "_story": "asset:assets/stories/zones.json" } } ] },
    { "id": "player", "tag": "Player", "transform": { "position": [0, -100, 0] }, "components": [
        { "type": "Rigidbody", "fields": { "_isKinematic": true } }, { "type": "SphereCollider", "fields": { "_radius": 0.1 } } ] })";
  if (!populated) return json;
  for (int i = 0; i < 20; ++i) {
    std::string id = "zone" + std::to_string(i);
    json += R"(,
    { "id": ")" + id + R"(", "components": [ { "type": "StoryCollider", "fields": { "_knot": "meet",
        "_knotFinishedBehaviour": "secondTime", "_enterZone": "@)" + id + R"(_in/TriggerZone",
        "_exitZone": "@)" + id + R"(_out/TriggerZone" } } ] },
    )" + Volumes(id, 6.0f * static_cast<float>(i), 10);
    std::string line = "line" + std::to_string(i);
    json += R"(,
    { "id": ")" + line + R"(", "components": [ { "type": "OneLiner", "fields": {
        "_storyWrapper": "asset:assets/stories/zones.json", "_knot": "ambient", "_speaker": "@frog/Speaker",
        "_enterTrigger": "@)" + line + R"(_in/TriggerZone", "_exitTrigger": "@)" + line + R"(_out/TriggerZone" } } ] },
    )" + Volumes(line, 6.0f * static_cast<float>(i), 20);
  }
  for (int i = 0; i < 50; ++i) {
    // Conditions that never hold, so every write tests all of them and none switches off.
    const char* type = i % 2 ? "StoryTrigger_RaiseEvent" : "StoryTrigger_DisableGameObject";
    json += R"(,
    { "id": "trigger)" + std::to_string(i) + R"(", "components": [ { "type": ")" + type + R"(", "fields": {
        "_storyWrapper": "asset:assets/stories/zones.json",
        "_condition": { "_variableName": ")" + std::string(i % 3 ? "count" : "mood") +
            R"(", "_condition": "EqualHigher", "_variableValue": 1000 } } } ] })";
  }
  return json;
}

void BM_VariableWriteRetestingTriggers(benchmark::State& state) {
  Dialogue z(ZoneObjects(true), true);
  z.story = z.content.LoadAsset<StoryWrapper>("assets/stories/zones.json");
  if (z.errors) state.SkipWithError("the zone scene has content errors");
  int value = 0;
  for (auto _ : state) z.story->SetVariable("count", ++value % 100);
  state.counters["triggers"] = 50;
}
BENCHMARK(BM_VariableWriteRetestingTriggers)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) {
  Dialogue z(ZoneObjects(state.range(0) != 0), true);
  for (int i = 0; i < 10; ++i) z.engine.Step();
  if (z.errors) state.SkipWithError("the zone scene has content errors");
  for (auto _ : state) z.engine.Step();
  state.SetLabel(state.range(0) ? "20 zones, 20 one-liners, 50 triggers" : "without them");
}
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Register();
  TypeRegistry::Global().Add<BenchLevelStory>("BenchLevelStory");
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
