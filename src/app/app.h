#pragma once
// The pondwander executable's options and the hooks through which each engine
// module joins the running game.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

struct AppOptions {
  bool headless = false;          // no window and no sound device
  int frames = -1;                // frames to run; -1 runs until quit
  float fixedDt = 0;              // seconds per frame; 0 follows the wall clock (headless default 1/60)
  std::string inputScript;        // --input: timed input events to replay
  std::string dataDir;            // --data-dir: the persistent data folder
  std::string logFile;            // --log: also write the log here
  std::string screenshot;         // --screenshot FRAME:FILE.png
  std::string contentRoot = "content";  // --content
  bool checkContent = false;      // --check-content: load everything, report errors, exit
  uint64_t seed = 1;              // --seed: random numbers
  bool trace = false;             // --trace: also log the trace lines (events, loads, knots, solves, swaps)
  int startScene = 0;             // --start-scene: build index to start in (with a level list: through the menu)
  // Options a module added (see kModuleOptions in main.cpp), by name without "--".
  std::map<std::string, std::string> extra;
  bool Has(const std::string& name) const { return extra.count(name) > 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    auto it = extra.find(name);
    return it == extra.end() ? fallback : it->second;
  }
};

struct AppContext {
  const AppOptions& options;
  Engine& engine;
  Content& content;
};

// Registers every component and data-asset type of the game (register_types.cpp).
void RegisterAllTypes(TypeRegistry& registry);

// The engine modules of a run, created after the content and before the first scene,
// destroyed in reverse order after the engine quit (app_systems.cpp).
class AppSystems {
 public:
  explicit AppSystems(AppContext& context);
  ~AppSystems();
  AppSystems(const AppSystems&) = delete;
  AppSystems& operator=(const AppSystems&) = delete;
  // Called once after every frame (screenshots and the like).
  void AfterFrame(int64_t frame);

 private:
  struct Owned {
    virtual ~Owned() = default;
  };
  template <class T>
  struct Holder : Owned {
    std::unique_ptr<T> value;
    Engine* engine;
    Holder(std::unique_ptr<T> v, Engine* e) : value(std::move(v)), engine(e) {}
    ~Holder() override {
      if constexpr (std::is_base_of_v<EngineSystem, T>) engine->RemoveSystem(value.get());
    }
  };
  // Owns a module for the run; an engine system among them leaves the engine
  // before it is destroyed.
  template <class T>
  T* Keep(std::unique_ptr<T> v) {
    T* raw = v.get();
    owned_.push_back(std::make_unique<Holder<T>>(std::move(v), &context_.engine));
    return raw;
  }
  AppContext& context_;
  std::vector<std::unique_ptr<Owned>> owned_;
  std::vector<std::function<void(int64_t)>> afterFrame_;
};
