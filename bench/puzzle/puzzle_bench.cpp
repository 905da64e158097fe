// Note and hint lookups by cell on a board of 10 sections of 20 notes (and 20
// hints) at random cells of a 20 x 12 level: the input states call them on every
// pointer move. Target: under 5 us per lookup.
//   build/bench/puzzle/puzzle_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "puzzle/puzzle.h"

namespace {

struct Board {
  std::unique_ptr<Engine> engine;
  PlayingField* field = nullptr;
  uint32_t seed = 11;
  float Next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  }
  Vector3 RandomCell() { return {std::floor(Next() * 20), std::floor(Next() * 12), 0}; }

  Board() {
    FrameClockConfig clock;
    clock.fixed = true;
    engine = std::make_unique<Engine>(clock);
    engine->CreateScene("bench", -1);
    engine->SetActiveScene(engine->LoadedScenes().back());
    SceneObject* fieldObject = SceneObject::Create("field");
    std::vector<Ref<NoteSection>> sections;
    for (int s = 0; s < 10; ++s) {
      SceneObject* so = SceneObject::Create("section" + std::to_string(s));
      auto* section = so->AddComponent<NoteSection>();
      for (int n = 0; n < 20; ++n) {
        SceneObject* no = SceneObject::Create("note", &so->GetTransform());
        no->GetTransform().SetLocalPosition(RandomCell());
        section->_VevazuNotes.emplace_back(no->AddComponent<VevazuNote>());
        SceneObject* ho = SceneObject::Create("hint", &so->GetTransform());
        ho->GetTransform().SetLocalPosition(RandomCell());
        section->_Hints.emplace_back(ho->AddComponent<Hint>());
      }
      sections.emplace_back(section);
    }
    field = fieldObject->AddComponent<PlayingField>();
    field->_Sections = sections;
    engine->Step(1.0f / 60.0f);
  }
};

// Lookups at pointer positions anywhere over the level, as the input states send
// them, or (miss) at a cell off the board, where every entry is looked at.
template <class Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  Board b;
  std::vector<Vector3> points;
  if (state.range(0) != 0) points.assign(1024, Vector3{-10, -10, 0});
  else
    for (int i = 0; i < 1024; ++i) points.push_back({b.Next() * 20 - 0.5f, b.Next() * 12 - 0.5f, 0});
  int64_t lookups = 0;
  for (auto _ : state) {
    for (const Vector3& p : points) benchmark::DoNotOptimize(lookup(*b.field, p));
    lookups += static_cast<int64_t>(points.size());
  }
  state.counters["us_per_lookup"] =
      benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GetNote(benchmark::State& state) {
  RunLookups(state, [](const PlayingField& f, Vector3 p) { return f.GetNote(p, false); });
}
BENCHMARK(BM_GetNote)->ArgName("miss")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetHint(benchmark::State& state) {
  RunLookups(state, [](const PlayingField& f, Vector3 p) { return f.GetHint(p); });
}
BENCHMARK(BM_GetHint)->ArgName("miss")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
