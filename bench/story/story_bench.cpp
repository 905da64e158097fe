// Costs of a conversation, on the dialogue fixture game (tests/fixtures/dialogue; run
// from the repository root):
// - one continue step that advances a dialogue: the ink line, its tags, the localized
//   lookup, the bubble taking the line and the babble starting. Target: under 50 us.
// - one frame of a 120-character line revealing with letter pops: the text mesh
//   regenerated and the moved vertices pushed, with the frame's other work (routines,
//   layout), no drawing. Target: under 200 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "persistence/persistence.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/localization/localization.h"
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
}

// The fixture's canvas, pool, runner and the frog on a fixed 60 fps clock.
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
  DialogueHandler* runner = nullptr;
  SpeechbubbleHandler* pool = nullptr;
  StoryWrapper* story = nullptr;

  Dialogue() {
    engine.AddSystem(&ui);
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
              "_dynamicSpeechSynth": "@frog/DynamicSpeechSynth", "_audioSource": "@frog/AudioSource" } } ] } ] })",
                          "bench.json");
    runner = engine.FindObject("runner")->GetComponent<DialogueHandler>();
    pool = engine.FindObject("pool")->GetComponent<SpeechbubbleHandler>();
    story = content.LoadAsset<StoryWrapper>("assets/stories/dialogue.json");
    engine.Step();
  }
  ~Dialogue() {
    engine.RemoveSystem(&ui);
    engine.DestroyAllObjects();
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

}  // namespace

int main(int argc, char** argv) {
  Register();
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
