// The cost of one frame of input: a burst of device events through the game's
// action asset (both maps enabled, every action subscribed), and reading the asset.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "platform/input/input.h"

namespace {

std::string GameMaps() {
  std::ifstream in("content/input/actions.json");
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) return "[]";
  return j["fields"]["_maps"].dump();
}

void BM_FrameOfEvents(benchmark::State& state) {
  InputSystem system;
  SyntheticInput device(system);
  InputActionAsset asset;
  asset.ReadMapsText(GameMaps(), "actions.json");
  asset.Enable();
  int calls = 0;
  std::vector<Subscription> subs;
  for (auto& map : asset._maps)
    for (auto& a : map->Actions()) subs.push_back(a->OnPerformed.Subscribe([&](auto&) { ++calls; }));
  double t = 0;
  const int events = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < events; ++i) {
      switch (i % 4) {
        case 0: device.MouseMove({static_cast<float>(i), static_cast<float>(t)}); break;
        case 1: device.Key("d", (i / 4) % 2 == 0); break;
        case 2: device.MouseButton("left", (i / 4) % 2 == 0); break;
        default: device.GamepadStick("leftStick", {0.5f, (i / 4) % 2 ? 0.5f : -0.5f}); break;
      }
    }
    system.Update(t += 1.0 / 60);
  }
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_FrameOfEvents)->Arg(1)->Arg(16)->Arg(64);

void BM_ReadGameAsset(benchmark::State& state) {
  std::string maps = GameMaps();
  for (auto _ : state) {
    InputActionAsset asset;
    benchmark::DoNotOptimize(asset.ReadMapsText(maps, "actions.json"));
  }
}
BENCHMARK(BM_ReadGameAsset);

}  // namespace

BENCHMARK_MAIN();
