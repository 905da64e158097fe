// pondwander: the game, in a window or headless.
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "platform/device/device.h"
#include "platform/localization/localization.h"
#include "platform/storage/storage.h"
#include "sceneflow/scene_handler.h"

namespace {

// Whether the scene of build index 0 carries the scene-flow service with a level
// list. Read without running any of its code, and unloaded again.
bool OpensOnALevelList(Engine& engine, Content& content) {
  Scene* scene = content.LoadSceneFile(content.BuildList()[0], 0, nullptr, false);
  if (!scene) return false;
  bool list = false;
  for (auto& o : engine.Objects())
    if (o->GetScene() == scene)
      if (SceneHandler* flow = o->GetComponent<SceneHandler>()) list = list || flow->_sceneDataBundle;
  engine.UnloadScene(*scene);
  return list;
}

// Stop requests from outside (Ctrl+C, SIGTERM): the first ends the run as closing
// the window does; the handler then falls back to the default, so a second one
// ends a shutdown that hangs.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The content folder to play: --content as given, else the first content/ (a
// folder with a build.json) found from the executable's folder up through its
// parents, else ./content. Empty, with `error` saying where it looked, when none is.
std::string FindContentRoot(const AppOptions& options, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto isContent = [&](const fs::path& dir) { return fs::is_regular_file(dir / "build.json", ec); };
  if (!options.contentRoot.empty()) {
    if (isContent(options.contentRoot)) return options.contentRoot;
    error = "--content \"" + options.contentRoot + "\": no build.json there";
    return "";
  }
  std::vector<fs::path> looked;
  if (char* base = SDL_GetBasePath()) {
    fs::path dir = fs::path(base).lexically_normal();
    SDL_free(base);
    if (!dir.has_filename()) dir = dir.parent_path();  // the base path ends with a slash
    for (;;) {
      looked.push_back(dir / "content");
      if (isContent(looked.back())) return looked.back().string();
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
  }
  fs::path here = fs::current_path(ec) / "content";
  looked.push_back(here);
  if (isContent(here)) return "content";
  error = "no content folder found (a content/ with a build.json); looked in";
  for (const fs::path& p : looked) error += " " + p.string();
  error += "; name one with --content DIR";
  return "";
}

// --check-content's part beyond scenes, assets and templates: the files a run reads
// at start-up, read the way the run reads them. The number of errors, each logged once.
int CheckSettingsFiles(Content& content) {
  int errors = 0;
  std::string error;
  if (!Storage::LoadCryptoSettings(content.PathOf("settings/storage.json"), &error)) {
    Log::Error(error);
    ++errors;
  }
  int before = Log::ErrorCount();
  LocalizationConfig lc;
  lc.folder = content.PathOf("strings");
  lc.useSystemLanguage = false;
  bool read = Localization::Initialize(lc);
  errors += std::max(read ? 0 : 1, Log::ErrorCount() - before);
  before = Log::ErrorCount();
  read = Device::LoadConfig(content.PathOf("device.json"));
  errors += std::max(read ? 0 : 1, Log::ErrorCount() - before);
  return errors;
}

}  // namespace

int main(int argc, char** argv) {
  AppOptions options;
  std::string error;
  switch (ParseOptions(argc, argv, options, error)) {
    case ParseResult::Run: break;
    case ParseResult::Help: PrintHelp(std::cout); return 0;
    case ParseResult::Error:
      std::cerr << "pondwander: " << error << "\nrun 'pondwander --help' to see the options\n";
      return 2;
  }
  std::string contentRoot = FindContentRoot(options, error);
  if (contentRoot.empty()) {
    std::cerr << "pondwander: " << error << "\n";
    return options.contentRoot.empty() ? 1 : 2;  // not found, or a --content that is none
  }
  if (!options.logFile.empty() && !Log::SetFile(options.logFile)) {
    std::cerr << "pondwander: --log \"" << options.logFile << "\": the file cannot be written\n";
    return 2;
  }
  CatchStopSignals();
  if (options.trace) {
    Log::SetTracing(true);
    Log::SetConsoleLevel(LogLevel::Trace);
  }
  if (options.headless) {
    // No display and no sound card: SDL's headless drivers, unless the caller chose others.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }

  TypeRegistry& registry = TypeRegistry::Global();
  RegisterAllTypes(registry);

  FrameClockConfig clock;
  if (options.headless || options.fixedDt > 0) {
    clock.fixed = true;
    clock.fixedFrameSeconds = options.fixedDt > 0 ? options.fixedDt : 1.0f / 60.0f;
    // A fixed clock starts at a fixed UTC time, so headless runs are reproducible.
    clock.utcStartTicks = Time::TicksFromUnixSeconds(1767225600.0);  // 2026-01-01 00:00 UTC
  }
  Random::InitState(options.seed);

  int status = 0;
  {
    Engine engine(clock);
    ContentConfig cc;
    cc.root = contentRoot;
    Content content(engine, registry, cc);

    if (options.checkContent) {
      // The settings files first: the stories' line keys are checked against the string tables.
      int errors = CheckSettingsFiles(content);
      errors += content.LoadBuildList() ? content.CheckAll() : 1;
      std::cout << "check-content: " << content.SceneCount() << " scenes, " << errors << " errors\n";
      return errors == 0 ? 0 : 1;
    }

    AppContext context{options, engine, content};
    AppSystems systems(context);
    if (!systems.Ready()) return 1;

    if (!content.LoadBuildList() || content.SceneCount() == 0) {
      Log::Error("pondwander: no scenes to play");
      return 1;
    }
    if (options.startScene >= content.SceneCount()) {
      Log::Error("pondwander: --start-scene " + std::to_string(options.startScene) + " is not a build index (" +
                 std::to_string(content.SceneCount()) + " scenes)");
      return 2;
    }
    // A level started from the command line gets the menu's rig: with a level list
    // the menu loads first and the level is requested through the scene flow after
    // the first frame. A game without one opens on the scene itself.
    int requestAfterFirstFrame = -1;
    if (options.startScene > 0 && OpensOnALevelList(engine, content)) {
      requestAfterFirstFrame = options.startScene;
      content.LoadSceneNow(0);
    } else {
      content.LoadSceneNow(options.startScene);
    }

    auto frameStart = std::chrono::steady_clock::now();
    int64_t frame = 0;
    while (!engine.QuitRequested() && (options.frames < 0 || frame < options.frames)) {
      if (g_stopSignal) {
        Log::Info(std::string("pondwander: ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + "; quitting");
        engine.Quit();  // as closing the window does
        break;
      }
      engine.Step();
      ++frame;
      systems.AfterFrame(frame);
      if (frame == 1 && requestAfterFirstFrame > 0) {
        // The Referencer logs a rig without the service; the menu then stays.
        if (SceneHandler* flow = Referencer::Instance()->Get<SceneHandler>()) flow->LoadScene(requestAfterFirstFrame);
      }
      if (!clock.fixed || !options.headless) {
        // Pace windowed runs to the target frame rate.
        int fps = engine.TargetFrameRate();
        if (fps > 0) {
          auto next = frameStart + std::chrono::microseconds(1000000 / fps);
          std::this_thread::sleep_until(next);
          frameStart = std::max(next, std::chrono::steady_clock::now() - std::chrono::milliseconds(100));
        }
      }
    }
    engine.Quit();
    Log::Info("pondwander: ran " + std::to_string(frame) + " frames");
    if (!systems.Finish()) status = 1;
    // The game's objects go while the modules and assets they use are still there.
    engine.DestroyAllObjects();
  }
  SDL_Quit();
  return status;
}
