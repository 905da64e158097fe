// The diary book: opening and closing and its trace line, the bookmark tabs by
// level and completion, the replay tab, the sticker shine at a level's end, the menu
// question, a missing scene-flow service, and the diary's bad content.
#include <gtest/gtest.h>

#include "diary_fixture.h"

namespace {

// OpenDiary works as a toggle, but a call made while the book is still growing is ignored. The
// waits of 0.6 seconds outlast the growing and the shrinking.
TEST_F(DiaryTest, OpenDiaryOpensOnTheCurrentLevelAndClosesAnOpenStillBook) {
  OpenScene(2, BookObjects() + R"(, {"id": "closes", "components": [{"type": "GameEventListener",
      "fields": {"Event": "asset:assets/events/diary_closed.json"}}]})");
  int closed = 0;
  auto sub = FindComponent<GameEventListener>("closes")->Response.AddListener([&] { ++closed; });
  EXPECT_FALSE(Find("book")->ActiveSelf()) << "hidden at start";
  diary->OpenDiary();
  EXPECT_TRUE(Find("book")->ActiveSelf());
  EXPECT_EQ(LeftText(), "<size=150%>The reeds</size>");
  diary->OpenDiary();  // while it grows: no closing
  EXPECT_EQ(closed, 0);
  StepSeconds(0.6f);
  EXPECT_EQ(Find("book")->GetTransform().LocalScale().x, 1);

  diary->OpenDiary();
  // The closed event is raised within the call, before the book has shrunk, as no step lies in
  // between.
  EXPECT_EQ(closed, 1);
  StepSeconds(0.6f);
  EXPECT_FALSE(Find("book")->ActiveSelf());
  Step();
  // PageObjects also finds inactive objects, so a page merely hidden along with the book would
  // still be counted.
  EXPECT_EQ(PageObjects(), 0) << "closing the book removes its level pages";
}

// Three calls give one opening: the first opens, the second falls into the growing, the third
// closes. The level's end then makes the second traced opening.
TEST_F(DiaryTest, UnderTracingEachOpeningIsTracedOnceWithItsLevel) {
  Log::SetTracing(true);
  OpenScene(2);
  diary->OpenDiary();
  diary->OpenDiary();  // while it grows: the same opening
  StepSeconds(0.6f);
  diary->OpenDiary();  // closes
  StepSeconds(0.6f);
  // Equal counts for the bare prefix and for the full text show that no opening was traced with
  // another level.
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Diary opened: "), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Diary opened: level02"), 1) << Logs().Text();
  diary->OnLevelEnd();  // a level's end opens it too
  StepSeconds(0.6f);
  Log::SetTracing(false);
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Diary opened: level02"), 2) << Logs().Text();
  // Closes the book that the level's end opened; the call after the wait is the untraced opening,
  // so the count stays at 2.
  diary->OpenDiary();
  StepSeconds(0.6f);
  diary->OpenDiary();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Diary opened: "), 2) << "nothing is traced without tracing";
}

// A chapter tab is out when the shown level lies outside its chapter and the chapter's first level
// is completed. Chapter 1 is level01 to level02, chapter 2 level03 to level04. The previous arrow
// is in on its threshold, level04; the next arrow is out on a completed level other than its
// threshold. On level03 with level01 completed, chapter 1 and the previous arrow are therefore
// out, and chapter 2 and the next arrow in.
TEST_F(DiaryTest, BookmarksFollowTheLevelTheChapterAndTheSave) {
  struct Case {
    const char* name;
    int scene;
    std::vector<std::string> completed;
    bool chapter1, chapter2, previous, next, replay;  // out (x 0, usable) / the replay tab shown
  };
  const Case cases[] = {
      {"level01, nothing completed", 1, {}, false, false, true, false, false},
      {"level01 completed: the next arrow and the replay tab", 1, {"level01"}, false, false, true, true, true},
      {"level03 with the first chapter begun", 3, {"level01"}, true, false, true, false, false},
      {"level04: both arrows are in on their threshold", 4, {"level01", "level03", "level04"}, true, false, false, false, true},
      {"credits: both chapters begun", 5, {"level01", "level03"}, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save asset is shared by the cases, so completions of the case before must go. The new
    // ones are set before the scene opens, because the replay tab is decided then.
    Save().SetData(SaveData{});
    for (const std::string& l : c.completed) Save().CompleteLevel(l);
    OpenScene(c.scene);
    OpenBook();  // a hidden bookmark's button is usable; the open book sets it by the bookmark's state
    EXPECT_EQ(Out("chapter1"), c.chapter1);
    EXPECT_EQ(Out("chapter2"), c.chapter2);
    EXPECT_EQ(Out("previous"), c.previous);
    EXPECT_EQ(Out("next"), c.next);
    for (const char* b : {"chapter1", "chapter2", "previous", "next"}) {
      bool out = Out(b);
      // A bookmark that is out rests at x 0, one that is in at x 80.
      EXPECT_EQ(X(b), out ? 0 : 80) << b;
      EXPECT_EQ(FindComponent<Button>(b)->Interactable(), out) << b;
    }
    EXPECT_EQ(Find("replay")->ActiveSelf(), c.replay);
  }
}

// The positions are read before the book opens. Completing level01 would put chapter 1 out
// elsewhere, but here all four tabs stay at 0 and usable whatever the save says.
TEST_F(DiaryTest, InTheMenuTheTabsKeepTheirPlacesAndTheReplayTabIsHidden) {
  Save().CompleteLevel("level01");
  OpenScene(0);
  for (const char* b : {"chapter1", "chapter2", "previous", "next"}) {
    EXPECT_EQ(X(b), 0) << b;
    EXPECT_TRUE(FindComponent<Button>(b)->Interactable()) << b;
  }
  EXPECT_FALSE(Find("replay")->ActiveSelf());
  OpenBook();
  EXPECT_EQ(LeftText(), "<size=150%>My diary</size>");
}

TEST_F(DiaryTest, TurningSlidesATabThatChangesAndTheRowIsReadyAtTheFirstReport) {
  Save().CompleteLevel("level01");
  OpenScene(2);
  OpenBook();
  ASSERT_FALSE(Out("chapter1"));
  // The previous arrow is out on level02 and on level03, so it has nothing to slide and its
  // immediate report makes the row ready while chapter 1 still moves.
  diary->LoadNextEntry();  // level03: outside chapter 1, whose first level is done
  EXPECT_TRUE(row->IsReady()) << "the previous arrow keeps its state and reports at once";
  EXPECT_TRUE(FindComponent<DiaryBookmark>("chapter1")->IsSliding());
  // The slide runs from x 80 to 0: under way at 0.25 seconds, finished by 0.55.
  StepSeconds(0.25f);
  EXPECT_GT(X("chapter1"), 0);
  EXPECT_LT(X("chapter1"), 80);
  StepSeconds(0.3f);
  EXPECT_EQ(X("chapter1"), 0);
  EXPECT_TRUE(FindComponent<Button>("chapter1")->Interactable());
  EXPECT_FALSE(Out("next")) << "level03 is not completed";
}

// Left to the implementer: a row in which no bookmark will call back is ready at
// once, and a relative bookmark whose object is inactive is placed at once and
// still calls back.
TEST_F(DiaryTest, ARowWithoutAReportingBookmarkIsReadyAtOnce) {
  OpenScene(1);
  OpenBook();
  // The replay tab never reports back to the row, so with it alone there is nothing to wait for.
  row->_bookmarks = {FindComponent<DiaryBookmark_LevelLoader>("replay")};
  diary->LoadEntry("level02");
  EXPECT_TRUE(row->IsReady());

  row->_bookmarks = {FindComponent<DiaryBookmark_Relative>("next")};
  Find("next")->SetActive(false);
  // Must come before LoadEntry, which reads the save. The next arrow was in at x 80, and
  // completing level03 makes it due out, so the 0 below proves that it was moved, without a step.
  Save().CompleteLevel("level03");
  diary->LoadEntry("level03");
  EXPECT_TRUE(row->IsReady());
  EXPECT_EQ(X("next"), 0) << "placed out at once";
}

TEST_F(DiaryTest, TheReplayTabShowsForACompletedLevelAndLoadsTheShownOne) {
  Save().CompleteLevel("level01");
  OpenScene(1, BookObjects() + R"(, {"id": "loads", "components": [{"type": "IntGameEventListener",
      "fields": {"Event": "asset:assets/events/load_level.json"}}]})");
  std::vector<int> loads;
  // Collects the build index sent with each load event: 1 for level01, 2 for level02, 0 for the
  // menu.
  auto sub = FindComponent<IntGameEventListener>("loads")->Response.AddListener([&](int v) { loads.push_back(v); });
  ASSERT_TRUE(Find("replay")->ActiveSelf());
  OpenBook();
  FindComponent<DiaryBookmark_LevelLoader>("replay")->LoadLevel();
  diary->LoadNextEntry();
  StepSeconds(0.6f);
  // The shown entry decides, not the opened scene: the scene is still level01, but the diary has
  // turned to level02.
  FindComponent<DiaryBookmark_LevelLoader>("replay")->LoadLevel();
  EXPECT_EQ(loads, (std::vector<int>{1, 2}));

  diary->GoToSettings();
  StepSeconds(0.6f);
  EXPECT_TRUE(FindComponent<Button>("replay")->Interactable()) << "usable on the settings page";
  diary->ReturnToLastEntry();
  StepSeconds(0.6f);
  diary->LoadEntry("menu");
  EXPECT_FALSE(Find("replay")->ActiveSelf()) << "hidden on the menu's entry";

  diary->ReturnToMenu();
  EXPECT_EQ(loads, (std::vector<int>{1, 2, 0}));
}

// The level the scene was opened on decides. level01 is not completed, so turning to the completed
// level02 does not bring the tab back.
TEST_F(DiaryTest, TheReplayTabOfAnUncompletedLevelStaysHiddenForTheVisit) {
  Save().CompleteLevel("level02");
  OpenScene(1);
  OpenBook();
  diary->LoadNextEntry();
  StepSeconds(0.6f);
  EXPECT_FALSE(Find("replay")->ActiveSelf());
}

TEST_F(DiaryTest, ALevelEndOpensTheBookAndTheStickerShinesForThreeSeconds) {
  OpenScene(1);
  // The effect in the scene names the same asset path, so what it writes can be read through this
  // pointer.
  Material* sticker = GetContent().LoadAsset<Material>("materials/sticker.json");
  auto* shine = FindComponent<StickerShineEffect>("shine");
  diary->OnLevelEnd();
  EXPECT_TRUE(Find("book")->ActiveSelf());
  EXPECT_TRUE(shine->IsShining());
  // The curve runs over the three seconds: 1.5 / 3 = 0.5, the place of its key with value 1.
  StepSeconds(1.5f);
  EXPECT_NEAR(sticker->GetFloat("_ShineIntensity"), 1, 0.05f) << "the curve's peak, halfway";
  shine->Shine();  // ignored while it runs
  StepSeconds(1.4f);
  EXPECT_TRUE(shine->IsShining());
  // Now 3.1 seconds after the start. Had the second Shine restarted the effect, it would be only
  // 1.6 seconds in and still running.
  StepSeconds(0.2f);
  EXPECT_FALSE(shine->IsShining());
  EXPECT_EQ(sticker->GetFloat("_ShineIntensity"), 0);

  // Open and still: the level end closes the book, and the sticker shines all the same.
  diary->OnLevelEnd();
  EXPECT_TRUE(shine->IsShining());
  StepSeconds(0.6f);
  EXPECT_FALSE(Find("book")->ActiveSelf());
}

TEST_F(DiaryTest, TheMenuQuestionAndTheChapterJumps) {
  Save().CompleteLevel("level01");
  OpenScene(1);
  // The scene text gives the question no scale, so this 0 was set at start, although the object is
  // inactive.
  EXPECT_EQ(Find("question")->GetTransform().LocalScale().x, 0);
  OpenBook();
  diary->OpenMenuConfirmation();
  EXPECT_TRUE(Find("question")->ActiveSelf());
  StepSeconds(0.6f);
  EXPECT_EQ(Find("question")->GetTransform().LocalScale().x, 1);

  diary->JumpToChapter(3);
  // The pages stay ready because no turn was started. The overload that takes a level record, used
  // next, changes the current level within the call, even for an uncompleted level.
  EXPECT_TRUE(pages->IsReady()) << "a chapter by index does nothing";
  diary->JumpToChapter(Level("level03"));
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level03"));
}

// Leaving the service out is no load error, so OpenScene still expects none. The missing reference
// is logged instead, perhaps more than once, hence the lower bound.
TEST_F(DiaryTest, WithoutTheSceneFlowServiceTheBookDoesNotOpen) {
  OpenScene(1, BookObjects(false));
  diary->OpenDiary();
  EXPECT_FALSE(Find("book")->ActiveSelf());
  EXPECT_EQ(PageObjects(), 0);
  EXPECT_GE(Logs().Count(LogLevel::Error, "Missing reference for type SceneHandler"), 1);
}

// Each case lists all the errors its content must raise. A missing headline counts once per
// language, so that case has two.
TEST_F(DiaryTest, BadDiaryContentIsNamedWithItsObjectAndField) {
  struct Case {
    const char* name;
    std::string objects;  // or an asset path
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"a level page template without its content component", "asset:assets/diary/bad_without_content.json",
       {"assets/diary/bad_without_content.json: DiaryPage: field 'PageTemplate': 'templates/diary/page_without_content.json': "
        "its root object has no page content component (DiaryContent); the page stays empty"}},
      {"a level page without a template", "asset:assets/diary/bad_without_template.json",
       {"DiaryPage: field 'PageTemplate': is not set; a level's page needs its template"}},
      {"a page key without its headline entry", R"({"id": "entry", "components": [{"type": "DiaryContent",
          "fields": {"_key": "level09", "_localisedDiaryEntires": "diary"}}]})",
       {"object 'entry': DiaryContent: field '_key': the headline 'level09_name' is missing from table 'diary' in 'en'",
        "object 'entry': DiaryContent: field '_key': the headline 'level09_name' is missing from table 'diary' in 'de'"}},
      {"a chapter tab without its levels", R"({"id": "tab", "components": [{"type": "DiaryBookmark_Chapter",
          "fields": {"_saveData": "asset:assets/save_data.json"}}]})",
       {"object 'tab': DiaryBookmark_Chapter: field '_minLevel': is not set; a chapter tab needs its first and last level",
        "object 'tab': DiaryBookmark_Chapter: field '_maxLevel': is not set; a chapter tab needs its first and last level"}},
      {"an arrow without its threshold", R"({"id": "arrow", "components": [{"type": "DiaryBookmark_Relative",
          "fields": {"_saveData": "asset:assets/save_data.json", "_isPrevious": true}}]})",
       {"object 'arrow': DiaryBookmark_Relative: field '_threshold': is not set; the previous arrow needs the level on "
        "which it is in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log's error total runs on across the cases, so the asset branch takes the difference.
    // The scene branch gets its count from the loader.
    int errors = 0, before = Logs().Errors();
    // rfind with position 0 tests for the prefix alone; substr(6) then drops the six characters of
    // "asset:".
    if (c.objects.rfind("asset:", 0) == 0) {
      GetContent().LoadAsset<DiaryPage>(c.objects.substr(6));
      errors = Logs().Errors() - before;
    } else {
      GetContent().LoadSceneText(R"({"objects": [)" + c.objects + "]}", "bad.json", -1, &errors);
    }
    EXPECT_EQ(errors, static_cast<int>(c.messages.size())) << Logs().Text();
    // Searches the log of all cases so far, so a message must not appear in two of them.
    for (const std::string& m : c.messages) EXPECT_EQ(Logs().Count(LogLevel::Error, m), 1) << m << "\n" << Logs().Text();
  }
}

}  // namespace
