// Navigation-mesh upkeep costs.
// - A stage swap: 500-polygon stage meshes exchanged through the NavMeshUpdater
//   (remove and add), 20 links switched off and on again (re-registered), and the
//   whole-mesh rebuild the next query does. Target: under 3 ms.
// - A layer rebuild: a surface of 40 convex note pieces on a 20 x 12 level built
//   again, with the rebuild the next query does; unmerged (target under 3 ms) and
//   merged on a 0.05 m grid (reported).
// One iteration is one swap or one rebuild: the Time column is the figure.
//   build/bench/characters/characters_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "characters/characters.h"

namespace {

NavPolygon Quad(float x0, float y0, float x1, float y1) {
  return NavPolygon{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, NavArea::Walkable};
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
  }
  ~World() {
    engine->DestroyAllObjects();
    engine->RemoveSystem(nav.get());
  }
  // Forces the lazy rebuild, as the first query after a change does.
  void Query() {
    NavMeshHit hit;
    benchmark::DoNotOptimize(NavMesh::SamplePosition({1.5f, 1.5f, 0}, hit, 0.5f, NavMesh::AllAreas));
  }
};

// A 25 x 20 grid of unit quads (500 polygons), shifted by `dy` so two stages differ.
std::unique_ptr<NavMeshData> Stage(float dy) {
  auto d = std::make_unique<NavMeshData>();
  for (int x = 0; x < 25; ++x)
    for (int y = 0; y < 20; ++y) d->_polygons.push_back(Quad(x, y + dy, x + 1, y + 1 + dy));
  return d;
}

void BM_StageSwap(benchmark::State& state) {
  World w;
  auto a = Stage(0), b = Stage(0.5f);
  SceneObject* o = SceneObject::Create("updater");
  auto* updater = o->AddComponent<NavMeshUpdater>();
  updater->_initialNavMesh = a.get();
  for (int i = 0; i < 20; ++i) {
    SceneObject* lo = SceneObject::Create("link" + std::to_string(i));
    lo->GetTransform().SetPosition({1.5f + static_cast<float>(i), 2.5f, 0});
    auto* link = lo->AddComponent<NavMeshLink>();
    link->_startPoint = {0, 0, 0};
    link->_endPoint = {0, 3, 0};
    updater->AddLinkToList(link);
  }
  o->SetActive(false);
  o->SetActive(true);  // installs the initial mesh
  w.Query();
  if (w.nav->PolygonCount() != 500) state.SkipWithError("mesh is not 500 polygons");
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    updater->NavMeshLinksSetActive(false);
    updater->UpdateNavMesh(flip ? b.get() : a.get());
    updater->NavMeshLinksSetActive(true);
    w.Query();
  }
}
BENCHMARK(BM_StageSwap)->Unit(benchmark::kMillisecond);

// Arg 0: unmerged convex pieces; arg 1: merged on a 0.05 m grid.
void BM_LayerRebuild(benchmark::State& state) {
  World w;
  bool merged = state.range(0) != 0;
  // The level's ground: 20 x 12 unit quads of prebaked data.
  std::vector<NavPolygon> ground;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 12; ++y) ground.push_back(Quad(x, y, x + 1, y + 1));
  NavMesh::AddNavMeshData(ground);
  SceneObject* so = SceneObject::Create("pieces");
  so->SetActive(false);
  auto* surface = so->AddComponent<NavMeshSurface>();
  surface->_mergeOverlaps = merged;
  surface->_cellSize = 0.05f;
  // 40 note pieces, one per cell, scattered over the level.
  for (int i = 0; i < 40; ++i) {
    SceneObject* po = SceneObject::Create("piece" + std::to_string(i), &so->GetTransform());
    auto* piece = po->AddComponent<NavMeshWalkable>();
    float x = static_cast<float>((i * 7) % 20), y = static_cast<float>((i * 5) % 12);
    piece->_points = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
  }
  so->SetActive(true);
  w.Query();
  for (auto _ : state) {
    surface->BuildNavMesh();
    w.Query();
  }
}
BENCHMARK(BM_LayerRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
