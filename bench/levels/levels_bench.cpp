// Frame costs of the ambient creatures, each a whole engine frame on the fixed clock.
//   BM_HoveringCreatures: 200 creatures, each a hover and a dance blended by its
//     motion controller; target under 20 us per frame.
//   BM_RebalancingFireflies: the organizer moving 100 fireflies' phases (every
//     frame a full pass); target under 10 us per frame.
//   BM_WalkingKeepers: 20 walking distance keepers, each sampling the mesh and
//     requesting a path every frame; target under 1 ms per frame.
//   build/bench/levels/levels_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "levels/levels.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace {

FrameClockConfig Fixed() {
  FrameClockConfig c;
  c.fixed = true;
  return c;
}

struct World {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(Fixed());
  World() {
    engine->CreateScene("bench", -1);
    engine->SetActiveScene(engine->LoadedScenes().back());
  }
};

// An inactive object, so that fields can be set before its components wake.
SceneObject* Inactive(const std::string& name, Transform* parent = nullptr) {
  SceneObject* o = SceneObject::Create(name, parent);
  o->SetActive(false);
  return o;
}

void BM_HoveringCreatures(benchmark::State& state) {
  World w;
  SinusoidConfiguration config;
  for (int i = 0; i < 200; ++i) {
    SceneObject* root = SceneObject::Create("creature");
    root->GetTransform().SetPosition({static_cast<float>(i % 20), static_cast<float>(i / 20), 0});
    SceneObject* fly = Inactive("sprite", &root->GetTransform());
    auto* hover = fly->AddComponent<SinusoidFlying>();
    hover->_configuration = &config;
    hover->_fadeOnAwake = false;
    auto* dance = fly->AddComponent<PartyAnimation>();
    dance->_fadeOnAwake = false;
    dance->_startWeight = 0.5f;
    fly->AddComponent<MotionController>();
    fly->SetActive(true);
  }
  w.engine->Step(1.0f / 60.0f);
  for (auto _ : state) w.engine->Step(1.0f / 60.0f);
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HoveringCreatures)->Unit(benchmark::kMicrosecond);

void BM_RebalancingFireflies(benchmark::State& state) {
  World w;
  SceneObject* organizerObject = SceneObject::Create("organizer");
  auto* organizer = organizerObject->AddComponent<FireflyOrganizer>();
  SinusoidConfiguration config;
  std::vector<FireflySprite*> fireflies;
  for (int i = 0; i < 100; ++i) {
    SceneObject* o = Inactive("firefly");
    auto* f = o->AddComponent<FireflySprite>();
    f->_configuration = &config;
    f->_fadeOnAwake = false;
    o->SetActive(true);
    fireflies.push_back(f);
  }
  // Frames of 1 ms move each phase by 1/4000 cycle, so one rebalancing lasts up to
  // 2000 frames of full passes; when it ends the phases are scattered again.
  Random::InitState(11);
  auto scatter = [&] {
    for (FireflySprite* f : fireflies) f->SetOffset(Random::Value() * 0.999f);
    fireflies[0]->Owner().SetActive(false);  // leaving and coming back rebalances
    fireflies[0]->Owner().SetActive(true);
  };
  w.engine->Step(0.001f);
  scatter();
  int64_t restarts = 0;
  for (auto _ : state) {
    w.engine->Step(0.001f);
    if (!organizer->IsBalancing()) {
      scatter();
      ++restarts;
    }
  }
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(BM_RebalancingFireflies)->Unit(benchmark::kMicrosecond);

// A 10 x 10 grid of 2 m quads around the origin.
std::vector<NavPolygon> Meadow() {
  std::vector<NavPolygon> polys;
  for (int x = -5; x < 5; ++x)
    for (int y = -5; y < 5; ++y) {
      float fx = 2.0f * static_cast<float>(x), fy = 2.0f * static_cast<float>(y);
      polys.push_back(NavPolygon{{{fx, fy}, {fx, fy + 2}, {fx + 2, fy + 2}, {fx + 2, fy}}, NavArea::Walkable});
    }
  return polys;
}

void BM_WalkingKeepers(benchmark::State& state) {
  World w;
  NavigationSystem nav;
  PhysicsSystem physics;
  w.engine->AddSystem(&nav);
  w.engine->AddSystem(&physics);
  NavMesh::AddNavMeshData(Meadow());
  nav.Rebuild();

  SceneObject* frog = SceneObject::Create("frog");
  auto* body = frog->AddComponent<Rigidbody>();
  body->_isKinematic = true;
  std::vector<SceneObject*> critters;
  std::vector<DistanceKeeper*> keepers;
  for (int i = 0; i < 20; ++i) {
    SceneObject* root = Inactive("critter");
    root->AddComponent<NavAgent>()->SetSpeed(0.5f);
    root->AddComponent<CharacterMovement>();
    SceneObject::Create("sprite", &root->GetTransform())->AddComponent<SpriteRenderer>();
    SceneObject* k = SceneObject::Create("keeper", &root->GetTransform());
    auto* collider = k->AddComponent<SphereCollider>();
    collider->_isTrigger = true;
    collider->_radius = 1;
    auto* keeper = k->AddComponent<DistanceKeeper>();
    keeper->_collider = collider;
    root->SetActive(true);
    critters.push_back(root);
    keepers.push_back(keeper);
  }
  // Every critter 8 from the frog, too far: each frame each samples a step
  // towards it and asks for a path there. Every 600 frames (5 m walked at most)
  // they are put back.
  auto place = [&] {
    for (size_t i = 0; i < critters.size(); ++i) {
      const float a = 2 * Maths::Pi * static_cast<float>(i) / static_cast<float>(critters.size());
      critters[i]->GetTransform().SetPosition({8 * std::cos(a) * 0.99f, 8 * std::sin(a) * 0.99f, 0});
    }
  };
  place();
  w.engine->Step(1.0f / 60.0f);  // the keepers read their distance
  for (DistanceKeeper* k : keepers) k->KeepDistance(body);
  for (int i = 0; i < 60; ++i) w.engine->Step(1.0f / 60.0f);
  for (SceneObject* c : critters)
    if (c->GetTransform().Position().XY().Length() > 8 * 0.99f - 0.3f)
      state.SkipWithError("a keeper does not walk towards the frog");
  place();
  int frame = 0;
  for (auto _ : state) {
    w.engine->Step(1.0f / 60.0f);
    if (++frame % 600 == 0) place();
  }
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  w.engine->DestroyAllObjects();
  w.engine->RemoveSystem(&physics);
  w.engine->RemoveSystem(&nav);
}
BENCHMARK(BM_WalkingKeepers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
