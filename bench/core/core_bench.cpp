// Frame cost per component and scene load time.
//   build/bench/core/core_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/content/content.h"

namespace {

// Times two things: a fixed-clock engine step over many small components, and loading a generated
// 1000-object JSON scene. The two component types are registered by main before any benchmark
// runs, under the same names the scene file gives as "type". Their described field names likewise
// match the file's keys, so a rename must be made in both places.
class Tick : public Component {
 public:
  int _step = 1;
  float _gain = 0.5f;
  int counter = 0;
  void Update() override { counter += _step; }
  template <class B>
  static void Describe(B& t) {
    t.Field("_step", &Tick::_step);
    t.Field("_gain", &Tick::_gain);
  }
};

class Other : public Component {
 public:
  std::string _label;
  Vector3 _offset;
  template <class B>
  static void Describe(B& t) {
    t.Field("_label", &Other::_label);
    t.Field("_offset", &Other::_offset);
  }
};

void Register() {
  TypeRegistry::Global().Add<Tick>("Tick");
  TypeRegistry::Global().Add<Other>("Other");
}

FrameClockConfig Fixed() {
  FrameClockConfig c;
  c.fixed = true;
  return c;
}

void BM_FramePerComponent(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Engine engine(Fixed());
  // Ten components per object: 10000 gives 1000 objects. An n that is not a multiple of 10 would
  // create fewer components than the counter below divides by.
  for (int i = 0; i < n / 10; ++i) {
    SceneObject* o = SceneObject::Create("o");
    for (int k = 0; k < 10; ++k) o->AddComponent<Tick>();
  }
  // One untimed step keeps first-frame work out of the measurement.
  engine.Step(1.0f / 60.0f);
  for (auto _ : state) engine.Step(1.0f / 60.0f);
  // Inverted rate, so elapsed time / (iterations * n): a 20 us frame over 10000 components reads
  // as 2 ns.
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerComponent)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Returns the content root, not the file's path; the stream closes on return, so the JSON is
// complete before loading.
std::string WriteScene(int objects) {
  auto dir = std::filesystem::temp_directory_path() / "pondwander-bench";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream f(dir / "scenes/big.json");
  f << "{\"objects\": [\n";
  for (int i = 0; i < objects; ++i) {
    // Object 8 gets position [4, -2, 0], rotation 8 and _step 1.
    f << (i ? ",\n" : "") << "{\"id\": \"o" << i << "\", \"name\": \"Object " << i
      << "\", \"transform\": {\"position\": [" << i * 0.5 << ", " << -i * 0.25 << ", 0], \"rotation\": [0, 0, " << i % 360
      << "], \"scale\": [1, 1, 1]}, \"components\": [{\"type\": \"Tick\", \"fields\": {\"_step\": " << i % 7
      << ", \"_gain\": 0.75}}, {\"type\": \"Other\", \"fields\": {\"_label\": \"label " << i
      << "\", \"_offset\": [1, 2, 3]}}]}";
  }
  f << "]}\n";
  return dir.string();
}

void BM_LoadScene1000Objects(benchmark::State& state) {
  std::string root = WriteScene(1000);
  Engine engine(Fixed());
  ContentConfig cc;
  cc.root = root;
  Content content(engine, TypeRegistry::Global(), cc);
  for (auto _ : state) {
    Scene* s = content.LoadSceneFile("scenes/big.json");
    benchmark::DoNotOptimize(s);
    // Unloading is untimed, and keeps scenes from piling up across iterations.
    state.PauseTiming();
    engine.UnloadScene(*s);
    engine.FlushDestroyed();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadScene1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Register();
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
