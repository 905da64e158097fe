// Navigation-mesh upkeep and link-crossing costs.
// - A stage swap: 500-polygon stage meshes exchanged through the NavMeshUpdater
//   (remove and add), 20 links switched off and on again (re-registered), and the
//   whole-mesh rebuild the next query does. Target: under 3 ms.
// - A layer rebuild: a surface of 40 convex note pieces on a 20 x 12 level built
//   again, with the rebuild the next query does; unmerged (target under 3 ms) and
//   merged on a 0.05 m grid (reported).
// One iteration is one swap or one rebuild: the Time column is the figure.
// - A fat-fly arc's length: two anchors 10 units apart, tolerance 0.5 (within 0.5
//   of the true length). Target: under 2 us.
// - 100 characters in the middle of a fat-fly crossing, one frame per iteration.
//   Target: under 1 us per crossing per frame (the us_per_crossing counter).
//   build/bench/characters/characters_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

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

void BM_FatFlyArcLength(benchmark::State& state) {
  Vector3 a{0, 0, 0}, b{10, 0, 0};
  float h = std::max(a.y, b.y) + 0.75f;
  Vector3 p1{a.x, h, a.z}, p2{b.x, h, b.z};
  float reference = 0;  // a fine polyline
  for (int i = 0; i < 100000; ++i)
    reference += Vector3::Distance(GetPointOnBezierCurve(a, p1, p2, b, i / 100000.0f),
                                   GetPointOnBezierCurve(a, p1, p2, b, (i + 1) / 100000.0f));
  float length = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    length = ApproximateBezierLength(a, p1, p2, b, 0.5f);
    benchmark::DoNotOptimize(length);
  }
  if (std::fabs(length - reference) > 0.5f) state.SkipWithError("the length is off by more than the tolerance");
  state.counters["length"] = length;
  state.counters["reference"] = reference;
}
BENCHMARK(BM_FatFlyArcLength)->Unit(benchmark::kNanosecond);

// The characters fly the same long link (about 990 units of arc), so none lands
// while measured.
void BM_CharactersMidCrossing(benchmark::State& state) {
  constexpr int kCharacters = 100;
  World w;
  NavMesh::AddNavMeshData({Quad(0, 0, 9, 10), Quad(995, 0, 1005, 10)});
  auto* link = SceneObject::Create("flight")->AddComponent<NavMeshLink>();
  link->_startPoint = {8, 5, 0};
  link->_endPoint = {1000, 5, 0};
  link->_area = NavArea::FatFly;
  link->UpdateLink();
  std::vector<CharacterMovement*> movers;
  for (int i = 0; i < kCharacters; ++i) {
    // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
    // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    SceneObject* o = SceneObject::Create("c" + std::to_string(i));
#pragma GCC diagnostic pop
    o->GetTransform().SetPosition({7.0f, 1.0f + 8.0f * static_cast<float>(i) / kCharacters, 0});
    o->AddComponent<NavAgent>();
    o->AddComponent<SpriteRenderer>();
    auto* m = o->AddComponent<CharacterMovement>();
    m->_sprite = o->GetComponent<SpriteRenderer>();
    movers.push_back(m);
  }
  w.engine->Step(1.0f / 60.0f);
  for (CharacterMovement* m : movers) m->MoveCharacterTo(Vector3{1000, 5, 0});
  for (int i = 0; i < 300; ++i) w.engine->Step(1.0f / 60.0f);
  auto flying = [&] {
    int n = 0;
    for (CharacterMovement* m : movers) n += dynamic_cast<MovementState_FatFlying*>(m->GetState()) != nullptr;
    return n;
  };
  if (flying() != kCharacters) state.SkipWithError("not every character is mid-crossing");
  for (auto _ : state) w.engine->Step(1.0f / 60.0f);
  if (flying() != kCharacters) state.SkipWithError("a character landed while measured");
  state.counters["us_per_crossing"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCharacters * 1e-6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharactersMidCrossing)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
