#pragma once
// The pondwander executable's options and the hooks through which each engine
// module joins the running game.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

struct AppOptions {
  // One --screenshot: the picture after frame `frame` (the first frame is 1), written to `path`.
  struct Screenshot {
    int frame = 0;
    std::string path;
  };
  bool headless = false;          // no window and no sound device
  int frames = -1;                // frames to run; -1 runs until quit
  float fixedDt = 0;              // seconds per frame; 0 follows the wall clock (headless default 1/60)
  std::string inputScript;        // --input: timed input events to replay
  std::string dataDir;            // --data-dir: the persistent data folder
  std::string logFile;            // --log: also write the log here
  std::vector<Screenshot> screenshots;  // --screenshot FRAME:FILE.png, each one taken
  std::string contentRoot;        // --content; empty: looked up (FindContentRoot in main.cpp)
  bool checkContent = false;      // --check-content: load everything, report errors, exit
  uint64_t seed = 1;              // --seed: random numbers
  bool trace = false;             // --trace: also log the trace lines (events, loads, knots, solves, swaps)
  int startScene = 0;             // --start-scene: build index to start in (with a level list: through the menu)
  // Options a module reads, by name without "--" (their entries in options.cpp).
  std::map<std::string, std::string> extra;
  bool Has(const std::string& name) const { return extra.count(name) > 0; }
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    auto it = extra.find(name);
    return it == extra.end() ? fallback : it->second;
  }
};

// Reads the command line strictly (options.cpp): every value whole and in range,
// no option twice but --screenshot. Help: --help or -h was given. Error: `error`
// names the option, the value and why it is refused.
enum class ParseResult { Run, Help, Error };
ParseResult ParseOptions(int argc, char** argv, AppOptions& options, std::string& error);
// Every option with its value, what it does and its default.
void PrintHelp(std::ostream& out);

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
  // False when the run cannot start (each reason logged): a windowed run whose
  // window did not open, or an --input script that could not be read.
  bool Ready() const { return ready_; }
  // Called once after every frame (screenshots and the like).
  void AfterFrame(int64_t frame);
  // Called once after the last frame: logs each screenshot the run ended before.
  // False when a screenshot was not written.
  bool Finish();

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
  bool ready_ = true;
  // One per --screenshot, in order: whether it was written.
  std::vector<bool> shotsWritten_;
  bool shotFailed_ = false;
};
