#pragma once
// The diary in a running engine on the fixture game tests/fixtures/diary: six
// levels in the list (menu, level01 to level04, credits; level03 and level04 share
// one page record, credits has none), page templates with a headline and fact-gated
// paragraphs in the "diary" table (English and German), and a book scene: the book
// with its page area and settings page, a bookmark row (two chapter tabs, the
// previous and next arrows, both in on level04, and the replay tab), the settings
// and back buttons, the menu question and the sticker shine. The scene-flow
// service is the real one, on the scene's object list, so its current level is
// the record of the opened scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "foundation/world_facts.h"
#include "persistence/persistence.h"
#include "platform/localization/localization.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "sceneflow/sceneflow.h"
#include "support/game_test.h"

class DiaryTest : public GameTest {
 protected:
  void SetUp() override {
    contentRoot_ = "tests/fixtures/diary";
    RegisterFoundationTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterPersistenceTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterSceneflowTypes(Registry());
    Singleton<>::Quitting = false;
    GameTest::SetUp();
    LocalizationConfig lc;
    lc.folder = "tests/fixtures/diary/strings";
    lc.useSystemLanguage = false;
    Localization::Initialize(lc);
    ASSERT_TRUE(GetContent().LoadBuildList());
    UiConfig ui;
    ui.screenSize = {1280, 720};
    ui_ = std::make_unique<UiSystem>(ui);
    GetEngine().AddSystem(ui_.get());
    WorldFacts::Reset();
    Save().SetData(SaveData{});
  }
  void TearDown() override {
    GetEngine().RemoveSystem(ui_.get());
    ui_.reset();
    GameTest::TearDown();
    Localization::Shutdown();
    WorldFacts::Reset();
  }

  SaveDataAsset& Save() { return *GetContent().LoadAsset<SaveDataAsset>("assets/save_data.json"); }
  LevelDataBundle* Level(const std::string& id) {
    return GetContent().LoadAsset<LevelDataBundle>("assets/levels/" + id + ".json");
  }

  // The book's objects; `flow` false leaves the scene-flow service out.
  static std::string BookObjects(bool flow = true) {
    const std::string save = R"("_saveData": "asset:assets/save_data.json")";
    auto bookmark = [&](const std::string& id, float y, const std::string& type, const std::string& fields) {
      return R"(, {"id": ")" + id + R"(", "parent": "row", "components": [
        {"type": "RectTransform", "fields": {"_anchoredPosition": [0, )" + std::to_string(y) + R"(], "_sizeDelta": [60, 40]}},
        {"type": "Image"}, {"type": "Button"}, {"type": ")" + type + R"(", "fields": {"_button": "@)" + id + "/Button\", " +
             save + (fields.empty() ? "" : ", " + fields) + "}}]}";
    };
    return std::string(flow ? R"({"id": "flow", "components": [{"type": "SceneHandler", "fields": {"_persistent": false,
        "_sceneDataBundle": "asset:assets/levels/level_list.json"}}]},)" : "") + R"(
      {"id": "events", "components": [{"type": "EventSystem"}]},
      {"id": "ui", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
      {"id": "diaryRoot", "parent": "ui", "components": [
        {"type": "RectTransform", "fields": {"_sizeDelta": [800, 500]}},
        {"type": "Diary", "fields": {"_diary": "@book/RectTransform", "_toggleScale": "@book/ToggleRectTransformScale",
          "_backToMenu": "@question/ToggleRectTransformScale", "_sceneDataBundle": "asset:assets/levels/level_list.json",
          "_content": "@pages/DiaryContentHandler", "_buttons": "@row/DiaryButtons", "_stickerShine": "@shine/StickerShineEffect",
          "_loadScene": "asset:assets/events/load_level.json", "_onDiaryClose": "asset:assets/events/diary_closed.json"}}]},
      {"id": "book", "parent": "diaryRoot", "transform": {"scale": 0}, "components": [
        {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
        {"type": "ToggleRectTransformScale", "fields": {"_interfaceObject": "@book"}}]},
      {"id": "pages", "parent": "book", "components": [
        {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}},
        {"type": "DiaryContentHandler", "fields": {"_settingsPage": "asset:assets/diary/settings.json",
          "_settings": "@settingsPage/RectTransform"}}]},
      {"id": "settingsPage", "parent": "pages", "active": false, "components": [
        {"type": "RectTransform", "fields": {"_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]}}]},
      {"id": "row", "parent": "book", "components": [{"type": "RectTransform"},
        {"type": "DiaryButtons", "fields": {"_bookmarks": ["@chapter1/DiaryBookmark_Chapter", "@chapter2/DiaryBookmark_Chapter",
          "@previous/DiaryBookmark_Relative", "@next/DiaryBookmark_Relative", "@replay/DiaryBookmark_LevelLoader"],
          "_settingsButton": "@settingsButton/RectTransform", "_backToLast": "@backButton/RectTransform"}}]})" +
           bookmark("chapter1", 200, "DiaryBookmark_Chapter",
                    R"("_minLevel": "asset:assets/levels/level01.json", "_maxLevel": "asset:assets/levels/level02.json")") +
           bookmark("chapter2", 150, "DiaryBookmark_Chapter",
                    R"("_minLevel": "asset:assets/levels/level03.json", "_maxLevel": "asset:assets/levels/level04.json")") +
           bookmark("previous", 100, "DiaryBookmark_Relative",
                    R"("_isPrevious": true, "_threshold": "asset:assets/levels/level04.json")") +
           bookmark("next", 50, "DiaryBookmark_Relative", R"("_threshold": "asset:assets/levels/level04.json")") +
           bookmark("replay", 0, "DiaryBookmark_LevelLoader",
                    R"("_image": "@replay/Image", "_loadLevelEvent": "asset:assets/events/load_level.json")") + R"(,
      {"id": "settingsButton", "parent": "book", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"id": "backButton", "parent": "book", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"id": "question", "parent": "diaryRoot", "active": false, "components": [{"type": "RectTransform"},
        {"type": "ToggleRectTransformScale", "fields": {"_interfaceObject": "@question"}}]},
      {"id": "shine", "components": [{"type": "StickerShineEffect", "fields": {"_shineMaterial": "asset:materials/sticker.json",
        "_curve": [[0, 0], [0.5, 1], [1, 0]]}}]})";
  }

  // Opens the fixture scene of that build index with the book in it and runs its first frame.
  void OpenScene(int buildIndex, const std::string& objects = BookObjects(), int expectedErrors = 0) {
    ASSERT_NE(GetContent().LoadSceneNow(buildIndex), nullptr);
    int errors = 0;
    GetContent().LoadObjectsText(R"({"objects": [)" + objects + "]}", "book.json", nullptr, &errors);
    ASSERT_EQ(errors, expectedErrors) << Logs().Text();
    diary = FindComponent<Diary>("diaryRoot");
    pages = FindComponent<DiaryContentHandler>("pages");
    row = FindComponent<DiaryButtons>("row");
    Step();
  }
  // Opens the book and lets it finish growing.
  void OpenBook() {
    diary->OpenDiary();
    StepSeconds(0.6f);
  }
  DiaryContent* Shown() { return dynamic_cast<DiaryContent*>(pages->GetDiaryEntries()); }
  std::string LeftText() {
    DiaryContent* c = Shown();
    return c && c->_leftPage ? c->_leftPage->GetText() : "";
  }
  // Level page objects alive (the settings page is not one).
  int PageObjects() { return static_cast<int>(FindObjectsOfType<DiaryContent>(true).size()); }
  bool Out(const char* bookmark) { return FindComponent<DiaryBookmark>(bookmark)->IsActive(); }
  float X(const char* id) { return FindComponent<RectTransform>(id)->AnchoredPosition().x; }

  Diary* diary = nullptr;
  DiaryContentHandler* pages = nullptr;
  DiaryButtons* row = nullptr;
  std::unique_ptr<UiSystem> ui_;
};
