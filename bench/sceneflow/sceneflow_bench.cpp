// One step of a settings slider on the settings page: the text-size slider moves,
// the record changes through UpdateData, the settings file is written (flushed to
// disk) and 200 text consumers apply the new size. Target: under 8 ms of CPU per
// step, so that dragging keeps 60 fps. The flushed write alone is measured apart
// in wall time, since most of it is waiting for the disk.
//   build/bench/sceneflow/sceneflow_bench   (from the project root: it reads content/)
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "Audio/audio_toolkit.h"
#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "input/camera/camera.h"
#include "input/input.h"
#include "persistence/persistence.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "puzzle/puzzle.h"
#include "platform/content/content.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "sceneflow/sceneflow.h"
#include "support/temp_folder.h"

namespace {

constexpr int kTexts = 200;

// A temporary data folder for the settings file, for the life of one benchmark.
struct Folder {
  TempFolder temp;
  Folder() {
    StorageConfig c;
    c.dataDir = temp.Path();
    Storage::Configure(c);
  }
  ~Folder() { Storage::Configure({}); }
};

FrameClockConfig Fixed() {
  FrameClockConfig c;
  c.fixed = true;
  return c;
}

// The settings handler, the page with its text-size slider, and kTexts texts that
// follow the settings, on one canvas; the file loaded and everything started.
struct Page {
  Folder folder;
  Engine engine{Fixed()};
  Content content{engine, TypeRegistry::Global(), ContentConfig{}};
  Slider* slider = nullptr;
  AccessibilitySettingsHandler* handler = nullptr;
  Page() {
    std::string json = R"({ "objects": [
      { "id": "settings", "components": [ { "type": "AccessibilitySettingsHandler",
          "fields": { "_accessibilitySettings": "asset:assets/persistence/accessibility_settings.json" } },
        { "type": "RegisterAccessibilitySettingsHandler" } ] },
      { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "page", "parent": "canvas", "components": [ { "type": "RectTransform" },
        { "type": "DiarySettings", "fields": { "_textSizeMultiplier": "@size/Slider" } } ] },
      { "id": "size", "parent": "page", "components": [ { "type": "RectTransform" }, { "type": "Image" },
        { "type": "Slider", "fields": { "_minValue": 1, "_maxValue": 2,
          "_onValueChanged": [ { "target": "@page/DiarySettings", "method": "UpdateFontSizeMultiplier" } ] } } ] })";
    for (int i = 0; i < kTexts; ++i) {
      // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
      // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      std::string id = "t" + std::to_string(i);
#pragma GCC diagnostic pop
      json += R"(, { "id": ")" + id + R"(", "parent": "canvas", "components": [ { "type": "RectTransform" },
        { "type": "UiText", "fields": { "_text": "A line of the diary", "_fontSize": 28 } },
        { "type": "AccessibilityItem_Text", "fields": { "_textMesh": "@)" + id + R"(/UiText" } } ] })";
    }
    json += "] }";
    int errors = 0;
    Scene* scene = content.LoadSceneText(json, "bench-settings.json", -1, &errors);
    if (!scene || errors > 0) return;
    engine.SetActiveScene(scene);
    engine.Step(1.0f / 60.0f);
    engine.Step(1.0f / 60.0f);
    slider = engine.FindObject("size", true)->GetComponent<Slider>();
    handler = engine.FindObject("settings", true)->GetComponent<AccessibilitySettingsHandler>();
  }
};

void BM_SettingsSliderStep(benchmark::State& state) {
  Page page;
  if (!page.slider) {
    state.SkipWithError("the page did not load");
    return;
  }
  // One step outside the loop shows that the consumers follow.
  UiText* text = page.engine.FindObject("t0", true)->GetComponent<UiText>();
  page.slider->SetValue(1.5f);
  if (!text || std::abs(text->FontSize() - 28 * 1.5f) > 1e-3f) {
    state.SkipWithError("the texts do not follow the text size");
    return;
  }
  int i = 0;
  for (auto _ : state) page.slider->SetValue(++i % 2 ? 1.3f : 1.2f);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsSliderStep)->Unit(benchmark::kMillisecond);

void BM_SettingsFileWriteFlushed(benchmark::State& state) {
  Page page;
  if (!page.handler) {
    state.SkipWithError("the page did not load");
    return;
  }
  for (auto _ : state) page.handler->SerializeData();
}
BENCHMARK(BM_SettingsFileWriteFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Every type the benchmarks of this binary load (level_change_bench.cpp: the whole rig;
  // diary_bench.cpp: the book).
  TypeRegistry& r = TypeRegistry::Global();
  RegisterCoreTypes(r);
  RegisterFoundationTypes(r);
  RegisterFoundationMotionTypes(r);
  RegisterRenderTypes(r);
  RegisterUiTypes(r);
  RegisterAudioTypes(r);
  RegisterAudioToolkitTypes(r);
  RegisterPersistenceTypes(r);
  RegisterPlatformInputTypes(r);
  RegisterInputTypes(r);
  RegisterCameraTypes(r);
  RegisterPuzzleTypes(r);
  RegisterSceneflowTypes(r);
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
