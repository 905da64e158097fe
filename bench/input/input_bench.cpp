// The cost of one frame of input: a burst of device events through the game's
// action asset (both maps enabled, every action subscribed), and reading the asset.
// Then the game's side of a pointer press: one tap resolved by the pointer states
// (a press on a note among 200 note colliders, the ray from the camera, the 0.1
// overlap among 100 2D colliders, the state changes back and forth; target under
// 20 us), and one frame of 20 outlines of 8 copies each (target under 20 us, no
// allocation in the frame).
//   build/bench/input/input_bench   (from the worktree root: it reads content/ and tests/fixtures/)

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "input/input_game.h"  // tests/input: the input fixture game's root and types
#include "platform/input/input.h"

// Every allocation of the process is counted, so a benchmark can report how many
// its loop made. GCC pairs its own idea of new with the free below and warns
// wherever both are inlined; the pair is ours and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> g_allocations{0};
}  // namespace
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
// GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
// prepended to a std::string (its bug 105651); the scenes below are built that way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"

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

// ---------------------------------------------------------------------------
// The game on top: an engine on a fixed clock with the fixture game's content.

struct GameWorld {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Content> content;
  std::unique_ptr<PhysicsSystem> physics;
  std::unique_ptr<NavigationSystem> navigation;

  GameWorld() {
    TypeRegistry& r = TypeRegistry::Global();
    RegisterInputGameTypes(r);
    FrameClockConfig clock;
    clock.fixed = true;
    engine = std::make_unique<Engine>(clock);
    ContentConfig cc;
    cc.root = kInputGame;
    content = std::make_unique<Content>(*engine, r, cc);
    physics = std::make_unique<PhysicsSystem>();
    engine->AddSystem(physics.get());
    navigation = std::make_unique<NavigationSystem>();
    engine->AddSystem(navigation.get());
  }
  ~GameWorld() {
    content.reset();
    engine->RemoveSystem(physics.get());
    engine->RemoveSystem(navigation.get());
  }
  void Load(const std::string& json) {
    int errors = 0;
    Scene* s = content->LoadSceneText(json, "bench.json", 1, &errors);
    if (errors) std::fprintf(stderr, "bench scene: %d content errors\n", errors);
    engine->SetActiveScene(s);
    engine->Step(1.0f / 60.0f);
  }
  template <class T>
  T* Get(const std::string& name) const {
    SceneObject* o = engine->FindObject(name, true);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

// 200 notes on the cells of a 20 x 10 board (each with walkable pieces) and 100
// circles on the interactive layers at cell corners, out of a tap's reach.
std::string TapScene() {
  std::string o = R"({"objects": [
  {"id": "cam", "tag": "MainCamera", "transform": {"position": [10, 5, -2]}, "components": [{"type": "Camera"}]},
  {"id": "input", "components": [{"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}}]},
  {"id": "default", "active": false, "components": [{"type": "InputState_Default", "fields": {
    "_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json", "_MoveCamera": "@default",
    "_NoteSelection": "@select", "_vevazuNotes": 256, "_playingField": "@field/PlayingField",
    "_noteHoverHandler": "@hover/NoteHoverHandler"}}]},
  {"id": "select", "active": false, "components": [{"type": "InputState_NoteSelection", "fields": {
    "_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json", "_Default": "@default",
    "_MoveCamera": "@default", "_NotePickedUp": "@default", "_vevazuNoteMask": 256,
    "_noteSelection": "@marker/NoteSelection", "_noteHolder": "@hand/NoteHolder", "_dustFX": "@dust/ParticleSystem",
    "_dustTransform": "@dust", "_interactionMask": 1536, "_interactableMask": 512,
    "_OnStartSelection": "asset:assets/events/start_selection.json", "_OnPlayerMove": "asset:assets/events/player_move.json",
    "_OnNotePickedUp": "asset:assets/events/note_picked_up.json",
    "_OnNotePickedUpFailed": "asset:assets/events/note_pickup_failed.json"}}]},
  {"id": "hand", "components": [{"type": "NoteHolder", "fields": {"_noteHolderFollower": "@hand"}}]},
  {"id": "marker", "components": [{"type": "NoteSelection", "fields": {
    "SelectionMaterial": "asset:materials/selection.json", "Settings": "asset:input/settings.json"}}]},
  {"id": "dust", "components": [{"type": "ParticleSystem", "fields": {"_playOnAwake": false, "_startLifetime": 0.05}}]},
  {"id": "hover", "components": [{"type": "NoteHoverHandler", "fields": {"_inputData": "asset:input/input_data.json"}}]},
  {"id": "frog", "components": [{"type": "NavAgent"}, {"type": "CharacterMovement"},
    {"type": "PlayerEventHandler", "fields": {"_characterMovement": "@frog/CharacterMovement"}},
    {"type": "RegisterPlayerEventHandler"}]},

  {"id": "piece", "active": false},
  {"id": "section", "components": [{"type": "NoteSection", "fields": {"_visibleAtStart": true}}]},
  {"id": "field", "components": [{"type": "PlayingField", "fields": {"_Sections": ["@section/NoteSection"]}},
    {"type": "RegisterPlayingField"}]},
  {"id": "upkeep", "components": [{"type": "NavMeshUpdater", "fields": {
    "_initialNavMesh": "asset:assets/navigation/initial.json", "_navMeshes": ["asset:assets/navigation/bridged.json"]}},
    {"type": "RegisterNavMeshUpdater"}]})";
  for (int i = 0; i < 200; ++i) {
    const std::string id = "n" + std::to_string(i);
    const std::string cell = "[" + std::to_string(i % 20) + ", " + std::to_string(i / 20) + ", 0]";
    o += R"(,
  {"id": ")" + id + R"(", "parent": "section", "layer": 8, "transform": {"position": )" + cell + R"(},
   "components": [{"type": "BoxCollider"},
    {"type": "SortingGroup"}, {"type": "UpdateSortingGroup", "fields": {"_sortingGroup": "@)" + id + R"(/SortingGroup"}},
    {"type": "VevazuNote", "fields": {"_boxCollider": "@)" + id + R"(/BoxCollider", "_NavMeshObjects": ["@piece"],
     "_meshTransform": "@)" + id + R"(t", "_PickUpProperty": "@)" + id + R"(t/SetFloatMaterialPropertyBlock",
     "_updateSortingGroup": "@)" + id + R"(/UpdateSortingGroup", "_startPosition": )" + cell +
         R"(, "_solvedPosition": )" + cell + R"(}}]},
  {"id": ")" + id + R"(t", "parent": ")" + id + R"(", "components": [{"type": "SpriteRenderer"},
    {"type": "SetFloatMaterialPropertyBlock", "fields": {"renderer": "@)" + id + R"(t/SpriteRenderer",
     "nameOfMaterialProperty": "_Glow"}}]})";
  }
  for (int i = 0; i < 100; ++i) {
    o += R"(,
  {"id": "c)" + std::to_string(i) + R"(", "layer": )" + std::to_string(9 + i % 2) + R"(, "transform": {"position": [)" +
         std::to_string(i % 20 + 0.5f) + ", " + std::to_string(i / 20 * 2 + 0.5f) +
         R"(, 0]}, "components": [{"type": "CircleCollider2D", "fields": {"_radius": 0.3}}]})";
  }
  return o + "\n]}";
}

void BM_TapResolved(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  GameWorld w;
  w.Load(TapScene());
  auto* def = w.Get<InputState_Default>("default");
  auto* select = w.Get<InputState_NoteSelection>("select");
  InputData* data = def->_inputData.Get();
  Camera* cam = Camera::Main();
  Vector3 screen = cam->WorldToScreenPoint({5, 5, 0});
  data->PointerScreenPoint = {screen.x, screen.y};
  data->PointerWorldPoint = {5, 5, 0};
  def->Owner().SetActive(true);
  InputActionContext context;
  for (auto _ : state) {
    def->OnPointerDown(context);   // a note within 0.01: to the selection, whose ray picks the note
    select->OnPointerUp(context);  // the tap: overlap, move event, dust, back to the default state
    state.PauseTiming();
    w.engine->Step(1.0f / 60.0f);  // the marker's fade and the dust run their frame
    state.ResumeTiming();
  }
  if (!def->Owner().ActiveSelf() || select->SelectedNote() == nullptr) state.SkipWithError("the tap did not resolve");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapResolved)->Unit(benchmark::kMicrosecond);

// 20 bushes, each with its outline of 8 copies (the fixture game's template),
// faded in; one frame of the outlines' own work: follow the target, place and
// scale every copy.
void BM_OutlineFrame(benchmark::State& state) {
  Log::SetConsoleLevel(LogLevel::Error);
  GameWorld w;
  std::string o = R"({"objects": [)";
  for (int i = 0; i < 20; ++i)
    o += std::string(i ? "," : "") + R"({"id": "bush)" + std::to_string(i) + R"(", "transform": {"position": [)" +
         std::to_string(i) + R"(, 0, 0]}, "components": [{"type": "SpriteRenderer", "fields": {"_sprite": "sprites/frog.json#frog_0"}}]})";
  w.Load(o + "]}");
  std::vector<InteractableOutliner*> outlines;
  for (int i = 0; i < 20; ++i) {
    SceneObject* made = w.content->Instantiate(TemplateRef{"templates/outline.json"}, {0, 0, 0});
    auto* outliner = made->GetComponent<InteractableOutliner>();
    outliner->SetUp(w.engine->FindObject("bush" + std::to_string(i), true));
    outlines.push_back(outliner);
  }
  for (int i = 0; i < 60; ++i) w.engine->Step(1.0f / 60.0f);  // fully faded in
  const long long before = g_allocations.load();
  for (auto _ : state)
    for (InteractableOutliner* outliner : outlines) outliner->UpdateSpritePositions();
  const long long allocations = g_allocations.load() - before;
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * 160);
}
BENCHMARK(BM_OutlineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
#pragma GCC diagnostic pop

BENCHMARK_MAIN();
