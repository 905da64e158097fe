// pondwander: the game, in a window or headless.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "platform/localization/localization.h"
#include "sceneflow/scene_handler.h"

namespace {

// Options modules add: name (without "--") and whether it takes a value.
struct ModuleOption {
  const char* name;
  bool takesValue;
  const char* help;
};
const ModuleOption kModuleOptions[] = {
    {"cloud-dir", true, "folder of the cloud save stand-in (default: beside the data folder)"},
    {"log-input", false, "log every performed input action"},
    {"audio-device", false, "with --headless: play through the SDL audio output and let scheduled sounds end"},
};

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

void Usage() {
  std::cout << "usage: pondwander [--headless] [--frames N] [--fixed-dt S] [--input FILE] [--data-dir DIR]\n"
               "                  [--log FILE] [--screenshot FRAME:FILE.png] [--content DIR] [--seed N]\n"
               "                  [--check-content] [--trace] [--start-scene N]\n";
  for (const ModuleOption& m : kModuleOptions)
    std::cout << "  --" << m.name << (m.takesValue ? " VALUE" : "") << ": " << m.help << "\n";
}

bool Parse(int argc, char** argv, AppOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        std::cerr << "pondwander: " << a << " needs a value\n";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--check-content") {
      o.checkContent = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      o.frames = std::atoi(v.c_str());
    } else if (a == "--fixed-dt") {
      if (!value(v)) return false;
      o.fixedDt = static_cast<float>(std::atof(v.c_str()));
      if (o.fixedDt <= 0) {
        std::cerr << "pondwander: --fixed-dt must be positive\n";
        return false;
      }
    } else if (a == "--input") {
      if (!value(o.inputScript)) return false;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--log") {
      if (!value(o.logFile)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--content") {
      if (!value(o.contentRoot)) return false;
    } else if (a == "--start-scene") {
      if (!value(v)) return false;
      char* end = nullptr;
      long index = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || index < 0 || index > 1000000) {
        std::cerr << "pondwander: --start-scene needs a build index (a whole number from 0)\n";
        return false;
      }
      o.startScene = static_cast<int>(index);
    } else if (a == "--seed") {
      if (!value(v)) return false;
      o.seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--help" || a == "-h") {
      Usage();
      std::exit(0);
    } else {
      bool known = false;
      for (const ModuleOption& m : kModuleOptions) {
        if (a == std::string("--") + m.name) {
          known = true;
          std::string val;
          if (m.takesValue && !value(val)) return false;
          o.extra[m.name] = val;
        }
      }
      if (!known) {
        std::cerr << "pondwander: unknown option " << a << "\n";
        Usage();
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  AppOptions options;
  if (!Parse(argc, argv, options)) return 2;
  if (!options.logFile.empty() && !Log::SetFile(options.logFile)) {
    std::cerr << "pondwander: cannot write the log file " << options.logFile << "\n";
    return 2;
  }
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
    cc.root = options.contentRoot;
    Content content(engine, registry, cc);

    if (options.checkContent) {
      // The stories' line keys are checked against the shipped string tables.
      LocalizationConfig lc;
      lc.folder = content.PathOf("strings");
      lc.useSystemLanguage = false;
      Localization::Initialize(lc);
      int errors = content.LoadBuildList() ? content.CheckAll() : 1;
      std::cout << "check-content: " << content.SceneCount() << " scenes, " << errors << " errors\n";
      return errors == 0 ? 0 : 1;
    }

    AppContext context{options, engine, content};
    AppSystems systems(context);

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
    // The game's objects go while the modules and assets they use are still there.
    engine.DestroyAllObjects();
  }
  SDL_Quit();
  return status;
}
