// Navigation costs: path requests on a 500-polygon mesh and agents walking.
// Targets: under 50 us per path request, under 5 us per agent per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/navigation/navigation.h"

namespace {

// A 25 x 20 grid of 1 m quads (500 polygons) with a few water cells and a
// wall of holes every fifth column, so paths have to wind.
std::vector<NavPolygon> Grid() {
  std::vector<NavPolygon> polys;
  for (int x = 0; x < 25; ++x)
    for (int y = 0; y < 20; ++y) {
      float fx = static_cast<float>(x), fy = static_cast<float>(y);
      int area = (x % 7 == 3 && y % 4 == 1) ? NavArea::Water : NavArea::Walkable;
      polys.push_back(NavPolygon{{{fx, fy}, {fx, fy + 1}, {fx + 1, fy + 1}, {fx + 1, fy}}, area});
    }
  return polys;
}

struct World {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<NavigationSystem> nav;
  World() {
    FrameClockConfig clock;
    clock.fixed = true;
    engine = std::make_unique<Engine>(clock);
    engine->CreateScene("bench", -1);
    engine->SetActiveScene(engine->LoadedScenes().back());
    nav = std::make_unique<NavigationSystem>();
    engine->AddSystem(nav.get());
    NavMesh::AddNavMeshData(Grid());
    nav->Rebuild();
  }
};

void BM_PathRequest(benchmark::State& state) {
  World w;
  if (w.nav->PolygonCount() != 500) state.SkipWithError("mesh is not 500 polygons");
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  NavMeshPath path;
  int64_t requests = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      Vector3 a{next() * 25, next() * 20, 0}, b{next() * 25, next() * 20, 0};
      benchmark::DoNotOptimize(NavMesh::CalculatePath(a, b, NavMesh::AllAreas, path));
      ++requests;
    }
  }
  state.counters["us_per_request"] = benchmark::Counter(
      static_cast<double>(requests), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(requests);
}
BENCHMARK(BM_PathRequest)->Unit(benchmark::kMillisecond);

void BM_AgentsWalking(benchmark::State& state) {
  World w;
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 200; ++i) {
    SceneObject* o = w.engine->CreateObject("agent" + std::to_string(i));
    o->GetTransform().SetPosition({0.5f + static_cast<float>(i % 25), 0.5f + static_cast<float>(i / 25) * 2, 0});
    auto* a = o->AddComponent<NavAgent>();
    a->_speed = 2;
    agents.push_back(a);
  }
  int64_t agentFrames = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < agents.size(); ++i)
      agents[i]->SetDestination({24.5f - static_cast<float>(i % 25), 19.5f - static_cast<float>(i % 20), 0});
    for (int f = 0; f < 1000; ++f) {
      w.engine->Step(1.0f / 60.0f);
      // Keep them walking: a new goal for whoever arrived.
      if (f % 100 == 99)
        for (size_t i = 0; i < agents.size(); ++i)
          if (agents[i]->RemainingDistance() < 0.01f)
            agents[i]->SetDestination({static_cast<float>((i * 7 + f) % 25) + 0.5f, static_cast<float>((i * 3 + f) % 20) + 0.5f, 0});
    }
    agentFrames += 1000 * static_cast<int64_t>(agents.size());
  }
  state.counters["us_per_agent_frame"] = benchmark::Counter(
      static_cast<double>(agentFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(agentFrames);
}
BENCHMARK(BM_AgentsWalking)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole-mesh rebuild (what any change of data, links or obstacles costs).
void BM_MeshRebuild(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.nav->MarkDirty();
    w.nav->Rebuild();
  }
}
BENCHMARK(BM_MeshRebuild)->Unit(benchmark::kMicrosecond);

// Rasterising a 20 x 10 m surface of overlapping pieces on a 0.05 m grid.
void BM_SurfaceMerge(benchmark::State& state) {
  World w;
  std::vector<NavPolygon> pieces{NavPolygon{{{0, 0}, {0, 10}, {20, 10}, {20, 0}}, NavArea::Walkable}};
  for (int i = 0; i < 20; ++i) {
    float x = 0.5f + static_cast<float>(i);
    pieces.push_back(NavPolygon{{{x, 4}, {x, 6}, {x + 0.8f, 6}, {x + 0.8f, 4}}, i % 2 ? NavArea::Water : NavArea::Walkable});
  }
  NavDataOptions merged;
  merged.mergeOverlaps = true;
  NavMeshDataInstance data = w.nav->AddData(pieces, "surface", merged);
  for (auto _ : state) {
    w.nav->ReplaceData(data, pieces);
    w.nav->Rebuild();
  }
}
BENCHMARK(BM_SurfaceMerge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
