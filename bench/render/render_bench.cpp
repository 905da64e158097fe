// Drawing 2,000 sprites and 500 glyphs per frame with SDL's software renderer
// into a 1280 x 720 off-screen target, through an orthographic camera and through
// the game's perspective one (112.6 degrees at distance 2, showing the same).
// Reports frames per second.
//
//   build/bench/render/bench_render
//   PW_NO_ROT=1 build/bench/render/bench_render   (no rotated sprites: all blits)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/render.h"
#include "platform/text/text.h"

namespace {

struct Scene {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Content> content;
  std::unique_ptr<RenderSystem> render;

  Scene(int sprites, int glyphs, bool perspective = false) {
    RegisterRenderTypes(TypeRegistry::Global());
    RegisterTextTypes(TypeRegistry::Global());
    FrameClockConfig clock;
    clock.fixed = true;
    engine = std::make_unique<Engine>(clock);
    content = std::make_unique<Content>(*engine, TypeRegistry::Global());
    RenderConfig rc;
    rc.headless = true;
    render = std::make_unique<RenderSystem>(rc);
    engine->AddSystem(render.get());
    engine->SetActiveScene(&engine->CreateScene("bench", -1));

    SceneObject* cam = SceneObject::Create("camera");
    cam->SetTag("MainCamera");
    auto* camera = cam->AddComponent<Camera>();
    camera->_orthographicSize = 5;
    if (perspective) {
      // 5 units of half-height at distance 2, as the orthographic camera shows.
      cam->GetTransform().SetPosition({0, 0, -2});
      camera->_orthographic = false;
      camera->_fieldOfView = 2 * std::atan(2.5f) * Maths::Rad2Deg;
    } else {
      cam->GetTransform().SetPosition({0, 0, -10});
    }

    auto* sheet = content->LoadAsset<SpriteSheet>("sprites/frog.json");
    auto* notes = content->LoadAsset<SpriteSheet>("sprites/notes.json");
    const char* layers[] = {"Default", "Objects", "Sprites"};
    for (int i = 0; i < sprites; ++i) {
      // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
      // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      SceneObject* o = SceneObject::Create("s" + std::to_string(i));
#pragma GCC diagnostic pop
      // A deterministic scatter over the view, some rotated, some flipped.
      float x = float((i * 7919) % 1700) / 100.0f - 8.5f, y = float((i * 104729) % 950) / 100.0f - 4.75f;
      o->GetTransform().SetPosition({x, y, float(i % 5) * 0.1f});
      o->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
      if (i % 4 == 0 && !std::getenv("PW_NO_ROT")) o->GetTransform().SetEulerAngles({0, 0, float(i % 90)});
      auto* r = o->AddComponent<SpriteRenderer>();
      r->SetSprite(i % 2 ? sheet->Frame(i % 4) : notes->Frame(i % 16));
      r->SetFlipX(i % 3 == 0);
      r->SetSortingLayerName(layers[i % 3]);
      r->SetSortingOrder(i % 7);
    }
    // 500 glyphs: ten lines of 50 letters.
    std::string text;
    for (int line = 0; line < glyphs / 50; ++line) {
      for (int k = 0; k < 50; ++k) text += char('a' + (line * 50 + k) % 26);
      text += '\n';
    }
    SceneObject* t = SceneObject::Create("text");
    auto* tr = t->AddComponent<TextRenderer>();
    tr->_size = {16, 9};
    tr->_fontSize = 0.3f;
    tr->_wordWrap = false;
    tr->_sortingLayer = "PickedUpSprites";
    tr->SetText(text);
  }
};

void BM_DrawFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
  scene.engine->Step();
  int calls = scene.render->DrawOffscreen();  // warm: textures uploaded, glyphs rasterised
  for (auto _ : state) {
    calls = scene.render->DrawOffscreen();
    benchmark::DoNotOptimize(calls);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = calls;
}
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"sprites", "glyphs", "perspective"})
    ->Args({2000, 500, 0})
    ->Args({500, 0, 0})
    ->Args({2000, 500, 1})
    ->Unit(benchmark::kMillisecond);

// The whole frame step (sorting, visibility, text layout checks) without rasterising.
void BM_SortAndCull(benchmark::State& state) {
  Scene scene(2000, 500, state.range(0) != 0);
  for (auto _ : state) {
    auto order = scene.render->DrawOrder(*Camera::Main());
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_SortAndCull)->ArgName("perspective")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
