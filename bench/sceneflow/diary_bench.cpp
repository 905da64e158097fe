// Opening the diary on a level page: the book shows, the page template is
// instantiated, the entry's headline and paragraph are looked up in the string
// table and the 2,000-character text is laid out over four pages. Target: under
// 5 ms. Run from the repository root (it copies the fixture game tests/fixtures/diary).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "foundation/world_facts.h"
#include "persistence/persistence.h"
#include "platform/content/content.h"
#include "platform/localization/localization.h"
#include "platform/ui/ui.h"
#include "sceneflow/sceneflow.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntryCharacters = 2000;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture game in a temporary folder, its level 02 entry one long paragraph
// and level 02's scene the book with its page area.
struct DiaryGame {
  fs::path root;
  DiaryGame() {
    std::string pattern = (fs::temp_directory_path() / "pw-bench-XXXXXX").string();
    root = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path(".");
    fs::copy("tests/fixtures/diary", root / "content", fs::copy_options::recursive);
    std::string entry;
    while (entry.size() < kEntryCharacters) entry += "The pond was quiet and the reeds were tall. ";
    entry.resize(kEntryCharacters);
    for (const char* locale : {"en", "de"}) {
      fs::path table = root / "content/strings" / (std::string("diary.") + locale + ".json");
      std::string text = Slurp(table);
      size_t key = text.find("\"level02_1\": \"");
      size_t start = key + 14, end = text.find('"', start);
      text.replace(start, end - start, entry);
      std::ofstream(table) << text;
    }
    // The fixture's page (20-point text on two 360 x 460 fields) holds it on four pages.
    std::ofstream(root / "content/scenes/level02.json") << R"({ "objects": [
      {"id": "flow", "components": [{"type": "SceneHandler", "fields": {"_persistent": false,
        "_sceneDataBundle": "asset:assets/levels/level_list.json"}}]},
      {"id": "ui", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
      {"id": "diaryRoot", "parent": "ui", "components": [
        {"type": "RectTransform", "fields": {"_sizeDelta": [800, 500]}},
        {"type": "Diary", "fields": {"_diary": "@book/RectTransform", "_toggleScale": "@book/ToggleRectTransformScale",
          "_backToMenu": "@question/ToggleRectTransformScale", "_sceneDataBundle": "asset:assets/levels/level_list.json",
          "_content": "@pages/DiaryContentHandler", "_buttons": "@row/DiaryButtons"}}]},
      {"id": "book", "parent": "diaryRoot", "transform": {"scale": 0}, "components": [
        {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
        {"type": "ToggleRectTransformScale", "fields": {"_interfaceObject": "@book"}}]},
      {"id": "pages", "parent": "book", "components": [
        {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
        {"type": "DiaryContentHandler"}]},
      {"id": "row", "parent": "book", "components": [{"type": "RectTransform"}, {"type": "DiaryButtons"}]},
      {"id": "question", "parent": "diaryRoot", "active": false, "components": [{"type": "RectTransform"},
        {"type": "ToggleRectTransformScale", "fields": {"_interfaceObject": "@question"}}]} ] })";
  }
  ~DiaryGame() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

FrameClockConfig Fixed() {
  FrameClockConfig c;
  c.fixed = true;
  c.fixedFrameSeconds = 1.0f / 60.0f;
  return c;
}

void BM_OpenDiaryOnALevelPage(benchmark::State& state) {
  DiaryGame game;
  Engine engine(Fixed());
  ContentConfig cc;
  cc.root = (game.root / "content").string();
  Content content(engine, TypeRegistry::Global(), cc);
  UiConfig ui;
  ui.screenSize = {1280, 720};
  UiSystem uiSystem(ui);
  engine.AddSystem(&uiSystem);
  LocalizationConfig lc;
  lc.folder = (game.root / "content/strings").string();
  lc.useSystemLanguage = false;
  Localization::Initialize(lc);
  WorldFacts::Reset();
  auto finish = [&] {
    engine.DestroyAllObjects();
    engine.RemoveSystem(&uiSystem);
    Localization::Shutdown();
  };
  if (!content.LoadBuildList() || !content.LoadSceneNow(2)) {
    state.SkipWithError("run from the repository root: the fixture game is missing");
    finish();
    return;
  }
  // Completed, so the page shows its paragraph and not the headline alone.
  content.LoadAsset<SaveDataAsset>("assets/save_data.json")->CompleteLevel("level02");
  engine.Step();
  engine.Step();
  Diary* diary = engine.FindObject("diaryRoot", true)->GetComponent<Diary>();
  DiaryContentHandler* pages = engine.FindObject("pages", true)->GetComponent<DiaryContentHandler>();
  SceneObject* book = engine.FindObject("book", true);
  int pageCount = 0;
  for (auto _ : state) {
    diary->OpenDiary();
    state.PauseTiming();
    auto* shown = dynamic_cast<DiaryContent*>(pages->GetDiaryEntries());
    pageCount = shown ? shown->_pageCount : 0;
    // Closed again, and the page's object gone, before the next opening.
    diary->ReturnToGame();
    for (int i = 0; i < 60 && book->ActiveSelf(); ++i) engine.Step();
    engine.Step();
    state.ResumeTiming();
  }
  if (pageCount != 4) state.SkipWithError(("the entry was laid out over " + std::to_string(pageCount) + " pages, not 4").c_str());
  state.SetLabel(std::to_string(kEntryCharacters) + " characters over " + std::to_string(pageCount) + " pages");
  finish();
}
BENCHMARK(BM_OpenDiaryOnALevelPage)->Unit(benchmark::kMillisecond);

}  // namespace
