// A headless level change through the scene-flow service: wall time from the load
// request to OnSceneLoaded, into a level of 1,000 objects (each a sprite
// renderer), without the fades (both fade times 0, so each fade ends at its first
// frame), with the settings file and the save written and the save read as every
// load does. Target: under 50 ms. The game is the scene-flow test fixture
// (tests/fixtures/sceneflow) copied to a temporary folder, its two levels grown to
// 1,000 objects; run from the repository root. The loads alternate between them.
// Part of sceneflow_bench, whose main registers the types.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Audio/audio_toolkit.h"
#include "foundation/foundation.h"
#include "input/camera/camera.h"
#include "input/input_devices.h"
#include "persistence/persistence.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "puzzle/puzzle.h"
#include "sceneflow/sceneflow.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture game in a temporary folder, with the data folder beside it.
struct Game {
  fs::path root;
  Game() {
    std::string pattern = (fs::temp_directory_path() / "pw-bench-XXXXXX").string();
    root = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path(".");
    fs::copy("tests/fixtures/sceneflow", root / "content", fs::copy_options::recursive);
    std::string menu = Slurp(root / "content/scenes/menu.json");
    const std::string flow = R"("type": "SceneHandler", "fields": {)";
    menu.replace(menu.find(flow), flow.size(), flow + R"( "_blackScreenFadeInTimer": 0, "_blackScreenFadeOutTimer": 0,)");
    std::ofstream(root / "content/scenes/menu.json") << menu;
    for (const char* level : {"level01", "level02"}) {
      std::ofstream out(root / "content/scenes" / (std::string(level) + ".json"));
      out << R"({ "objects": [)";
      for (int i = 0; i < 1000; ++i)
        out << (i ? "," : "") << R"({ "id": "o)" << i << R"(", "transform": { "position": [)" << i % 40 << ", "
            << i / 40 << R"(, 0] }, "components": [ { "type": "SpriteRenderer" } ] })";
      out << "] }";
    }
    StorageConfig c;
    c.dataDir = (root / "data").string();
    c.aesKeyBase64 = Base64Encode(std::string(32, 'k'));
    c.aesIvBase64 = Base64Encode(std::string(16, 'v'));
    Storage::Configure(c);
  }
  ~Game() {
    Storage::Configure({});
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LevelChangeInto1000Objects(benchmark::State& state) {
  Game game;
  FrameClockConfig clock;
  clock.fixed = true;
  clock.fixedFrameSeconds = 1.0f / 60.0f;
  Engine engine(clock);
  ContentConfig cc;
  cc.root = (game.root / "content").string();
  Content content(engine, TypeRegistry::Global(), cc);
  AudioEngineConfig audioConfig;
  audioConfig.realDevice = false;
  AudioEngine audio(engine, audioConfig);
  InputEngineSystem input(engine);
  if (!content.LoadBuildList()) {
    state.SkipWithError("run from the repository root: the fixture game is missing");
    return;
  }
  content.LoadSceneNow(0);
  engine.Step();
  SceneHandler* flow = Referencer::Instance()->Get<SceneHandler>();
  if (!flow) {
    state.SkipWithError("the fixture's rig has no scene-flow service");
    return;
  }
  bool loaded = false;
  Subscription done = flow->OnSceneLoaded.Subscribe([&](int) { loaded = true; });
  int level = 1;
  for (auto _ : state) {
    loaded = false;
    auto start = std::chrono::steady_clock::now();
    flow->LoadScene(level);
    while (!loaded) engine.Step();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // The fade from black (0 s) ends with the next frame; then the flow is idle.
    while (flow->GetLoadState() != SceneHandler::LoadState::Idle) engine.Step();
    level = 3 - level;
  }
  state.SetLabel("1,000 objects");
  done.Reset();
  engine.DestroyAllObjects();
}
BENCHMARK(BM_LevelChangeInto1000Objects)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
