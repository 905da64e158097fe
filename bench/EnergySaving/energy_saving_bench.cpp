// The energy saver's frame step: idle time, the power-state policy over eight
// profiles (two of them with power conditions) and the unchanged-choice test,
// as the manager runs it every frame. Target: under 200 ns per step.
//   build/bench/EnergySaving/energy_saving_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "EnergySaving/EnergySaving.h"

namespace {

FrameClockConfig Fixed() {
  FrameClockConfig c;
  c.fixed = true;
  return c;
}

void BM_FrameStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Engine engine(Fixed());
  PhysicsSystem physics;
  engine.AddSystem(&physics);
  RenderConfig rc;
  rc.headless = true;
  RenderSystem render(rc);
  engine.AddSystem(&render);

  // Thresholds 0, 10, 20, ... s; every third profile needs focus loss or battery
  // operation, which this machine does not report, so the scan skips it.
  std::vector<std::unique_ptr<EnergyProfileDefinition>> definitions;
  for (int i = 0; i < count; ++i) {
    auto d = std::make_unique<EnergyProfileDefinition>();
    d->ActivateAfterIdle = 10.0f * i;
    d->MaxFps = 60 - 5 * i;
    d->Priority = i % 2;
    if (i % 3 == 2) d->PowerConstraints = i % 2 ? PowerConstraints::NotFocused : PowerConstraints::NotPluggedIn;
    definitions.push_back(std::move(d));
  }
  SceneObject* o = SceneObject::Create("Energy Saver");
  o->SetActive(false);
  auto* saver = o->AddComponent<EnergySaver>();
  for (auto& d : definitions) saver->_profileDefinitions.push_back(d.get());
  o->AddComponent<FrameRateAction>();
  o->AddComponent<PhysicSimulationAction>();
  o->AddComponent<RenderingIntervalAction>();
  o->SetActive(true);
  engine.Step(1.0f / 60.0f);
  // Past the last threshold, so each step evaluates and keeps its choice, as in
  // nearly every frame of a run.
  saver->GetActivityTracker()->NotifyActivity();
  for (int i = 0; i < 60 * 10 * count; ++i) saver->Update();

  for (auto _ : state) {
    saver->Update();
    benchmark::DoNotOptimize(saver->CurrentProfile());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStep)->Arg(8)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  Log::SetConsoleLevel(LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
