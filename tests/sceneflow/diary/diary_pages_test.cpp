// The diary's pages: the entry text by completion and world facts, paging two
// pages at a time, the page area's switches and slides, and the language.
#include <gtest/gtest.h>

#include "diary_fixture.h"

namespace {

// Every case resets the world facts and the save before building the page, so neither facts nor
// completion leak from one row to the next. Paragraphs are joined by a blank line, and the
// headline stays on top once the entry is completed.
TEST_F(DiaryTest, AnEntryShowsItsHeadlineUntilCompletedThenTheParagraphsWhoseFactsHold) {
  OpenScene(1);
  OpenBook();
  const std::string headline = "<size=150%>The quiet pond</size>";
  struct Case {
    const char* name;
    bool completed;
    std::vector<std::string> facts;
    std::string expected;
  };
  const Case cases[] = {
      {"not completed: the headline alone", false, {"metMolly"}, headline},
      {"completed: the paragraphs without conditions", true, {}, headline + "\n\nI woke up early."},
      {"completed with the required fact", true, {"metMolly"},
       headline + "\n\nI woke up early.\n\nMolly lost her song.\n\nI found every note."},
      {"a forbidden fact leaves its paragraph out", true, {"metMolly", "lostTheSong"},
       headline + "\n\nI woke up early.\n\nMolly lost her song."},
      {"a forbidden fact without the required one", true, {"lostTheSong"}, headline + "\n\nI woke up early."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldFacts::Reset();
    for (const std::string& f : c.facts) WorldFacts::Add(f);
    Save().SetData(SaveData{});
    if (c.completed) Save().CompleteLevel("level01");
    // Level01's page is already up, and this direct switch still has to build its text anew.
    // LoadEntry would not do here, as it changes nothing when the wanted page is the shown one.
    pages->SwitchContentWithoutAnimation(Level("level01"));
    EXPECT_EQ(LeftText(), c.expected);
    EXPECT_EQ(Shown()->_rightPage->GetText(), "") << "one page: the right page stays empty";
    EXPECT_FALSE(Shown()->_pagesButton->ActiveSelf());
  }
}

// A turn moves the left page on by two and goes back to 1 when that would pass the last page. With
// 5 pages it runs 1, 3, 5, and then 7 is too far, so 1 again; with 2 pages, 3 is already too far
// and the left page stays at 1.
TEST_F(DiaryTest, PageTurnsGoTwoPagesAtATimeAndWrapToTheFirstSpread) {
  OpenScene(1);
  OpenBook();
  DiaryContent* c = Shown();
  ASSERT_NE(c, nullptr);
  struct Case {
    int pages;
    bool button;                   // the page-turn button is shown
    std::vector<int> leftPages;    // the left page after each of three turns
  };
  const Case cases[] = {
      {1, false, {1, 1, 1}}, {2, false, {1, 1, 1}}, {3, true, {3, 1, 3}},
      {4, true, {3, 1, 3}},  {5, true, {3, 5, 1}},  {6, true, {3, 5, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.pages) + " pages");
    // One DiaryContent serves all cases, so the page state is put back by hand and the count is
    // forced. That tests the paging arithmetic without needing entries of six different lengths.
    c->_displayedPage = 1;
    c->_leftPage->SetPageToDisplay(1);
    c->_pageCount = k.pages;
    c->UpdatePages(k.pages);
    c->UpdatePageButton(k.pages);
    EXPECT_EQ(c->_pagesButton->ActiveSelf(), k.button);
    // Before any turn the right page holds text only if there is a second page to show.
    EXPECT_EQ(c->_rightPage->GetText().empty(), k.pages < 2);
    if (k.pages >= 2) {
      EXPECT_EQ(c->_rightPage->PageToDisplay(), 2);
    }
    std::vector<int> seen;
    for (int turn = 0; turn < 3; ++turn) {
      c->NextPage();
      seen.push_back(c->_leftPage->PageToDisplay());
      // The right page number follows the left one even past the end: with 5 pages, left 5 goes
      // with right 6.
      EXPECT_EQ(c->_rightPage->PageToDisplay(), seen.back() + 1);
      EXPECT_EQ(c->_rightPage->GetText(), c->_leftPage->GetText());
    }
    EXPECT_EQ(seen, k.leftPages);
  }
}

TEST_F(DiaryTest, ALongEntryIsLaidOutOverSeveralPagesWithTheTurnButton) {
  // Completed before the book opens, so the first page built already has the full entry and not
  // just its headline.
  Save().CompleteLevel("level02");
  OpenScene(2);
  OpenBook();
  DiaryContent* c = Shown();
  ASSERT_NE(c, nullptr);
  // Three is the smallest count that brings up the turn button. The exact number depends on how
  // the text is laid out, so only the lower bound is checked.
  EXPECT_GE(c->_pageCount, 3);
  EXPECT_TRUE(c->_pagesButton->ActiveSelf());
  // Both pages carry the whole text and differ only in the page number they display.
  EXPECT_EQ(c->_rightPage->GetText(), c->_leftPage->GetText());
  EXPECT_EQ(c->_rightPage->PageToDisplay(), 2);
}

// What decides whether to slide is the page record, not the level: level03 and level04 share one,
// so the current level moves on while the page instance stays.
TEST_F(DiaryTest, SwitchingToTheShownPageOrToALevelSharingItChangesNothing) {
  OpenScene(3);
  OpenBook();
  ASSERT_EQ(PageObjects(), 1);
  DiaryContent* shown = Shown();
  diary->LoadEntry("level03");
  EXPECT_TRUE(pages->IsReady()) << "no slide";
  EXPECT_EQ(Shown(), shown) << "no new instance";
  diary->LoadEntry("level04");
  EXPECT_TRUE(pages->IsReady());
  EXPECT_EQ(Shown(), shown) << "level04 names the same page record";
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level04"));
  Step();
  EXPECT_EQ(PageObjects(), 1);
}

// The slide has two halves of 0.25 s each. The old page first drops from 0 to -500, and only then
// does the new one come down from +500 to 0.
TEST_F(DiaryTest, ASlideDropsTheOldPageAndBringsTheNewOneInHalfASecondKeepingTwoPages) {
  OpenScene(1);
  OpenBook();
  // Fetched before the turn, because the new page counts as the shown one as soon as the turn is
  // asked for, while it still waits off the page area.
  RectTransform* old = pages->GetActiveContent();
  diary->LoadNextEntry();
  EXPECT_FALSE(pages->IsReady());
  EXPECT_FALSE(diary->CanSwitch());
  RectTransform* incoming = Shown()->GetComponent<RectTransform>();
  const float h = 500;
  StepSeconds(0.25f);
  EXPECT_NEAR(old->AnchoredPosition().y, -h, 1) << "the old page has dropped out below";
  EXPECT_NEAR(incoming->AnchoredPosition().y, h, 1) << "the new one waits above";
  // This brings the total to 0.52 s, just past the half second, so the resting position can be
  // compared exactly.
  StepSeconds(0.27f);
  EXPECT_TRUE(pages->IsReady());
  EXPECT_EQ(incoming->AnchoredPosition().y, 0);
  EXPECT_FALSE(old->Owner().ActiveSelf()) << "the old page is kept, inactive";
  EXPECT_EQ(pages->GetActiveContent(), incoming);

  // Two more turns: outside a slide only the shown page and the one before it live.
  for (int turn = 0; turn < 2; ++turn) {
    diary->LoadNextEntry();
    StepSeconds(0.55f);
    EXPECT_LE(PageObjects(), 2);
  }
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level04"));
}

// A turn needs both the page area and the bookmark row to be ready. A call refused by either is
// dropped and not queued, which is why the two quick turns end on level02 and not on level03.
TEST_F(DiaryTest, ASecondTurnIsIgnoredUntilTheSlideAndTheBookmarkRowAreReady) {
  OpenScene(1);
  OpenBook();
  diary->LoadNextEntry();
  diary->LoadNextEntry();
  StepSeconds(0.3f);
  diary->LoadPreviousEntry();
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level02")) << "both ignored during the page slide";
  StepSeconds(0.3f);

  // level03 -> level04 share their page, so only the previous arrow moves (it is in on level04).
  diary->LoadEntry("level03");
  StepSeconds(0.6f);
  // With a single bookmark left in the row, its readiness hangs on that arrow alone. As the page
  // does not slide here, the row is the only thing that can refuse the next turn.
  row->_bookmarks = {FindComponent<DiaryBookmark_Relative>("previous")};
  diary->LoadNextEntry();
  EXPECT_TRUE(pages->IsReady());
  EXPECT_FALSE(row->IsReady()) << "the arrow slides in";
  diary->LoadNextEntry();
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level04"));
  StepSeconds(0.55f);
  EXPECT_TRUE(row->IsReady());
  diary->LoadNextEntry();
  EXPECT_EQ(diary->GetCurrentLevel(), Level("credits"));
}

// Left to the implementer: the page area deactivated in the middle of a slide
// finishes it (the incoming page shown, the area ready), then cleans up.
TEST_F(DiaryTest, ABookClosedMidTurnOpensAndTurnsAgain) {
  OpenScene(1);
  OpenBook();
  diary->LoadNextEntry();
  StepSeconds(0.1f);
  Find("book")->SetActive(false);
  // Checked before any frame runs: deactivating the book must finish the slide by itself, since
  // nothing steps it further while the book is off.
  EXPECT_TRUE(pages->IsReady());
  Step();
  EXPECT_EQ(PageObjects(), 0) << "no page object is left behind";

  OpenBook();
  // The interrupted turn was heading for level02, but opening the book takes the level from the
  // scene again.
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level01")) << "the book opens on the scene's level";
  EXPECT_EQ(PageObjects(), 1);
  diary->LoadNextEntry();
  EXPECT_FALSE(pages->IsReady());
  StepSeconds(0.55f);
  EXPECT_TRUE(pages->IsReady());
  EXPECT_EQ(diary->GetCurrentLevel(), Level("level02"));
  EXPECT_EQ(LeftText(), "<size=150%>The reeds</size>");
}

// Going to the settings page and coming back each run a shake, so the page, its buttons and the
// entry are checked only after 0.6 s, when the shake is over.
TEST_F(DiaryTest, SettingsAndBackShakeTheBookAndRebuildTheEntryForItsLevel) {
  OpenScene(1);
  OpenBook();
  diary->GoToSettings();
  EXPECT_TRUE(diary->IsShaking());
  StepSeconds(0.1f);
  EXPECT_NE(Find("book")->GetTransform().LocalScale().x, 1);
  StepSeconds(0.5f);
  EXPECT_FALSE(diary->IsShaking());
  EXPECT_EQ(Find("book")->GetTransform().LocalScale().x, 1);
  EXPECT_TRUE(pages->IsSettings());
  EXPECT_TRUE(Find("settingsPage")->ActiveSelf());
  EXPECT_FALSE(Find("settingsButton")->ActiveSelf());
  EXPECT_TRUE(Find("backButton")->ActiveSelf());
  for (const char* b : {"chapter1", "chapter2", "previous", "next"})
    EXPECT_FALSE(FindComponent<Button>(b)->Interactable()) << b;

  // Completed meanwhile: the entry comes back freshly built for its level.
  Save().CompleteLevel("level01");
  diary->LoadNextEntry();  // on the settings page a turn goes back
  StepSeconds(0.6f);
  EXPECT_FALSE(pages->IsSettings());
  EXPECT_EQ(LeftText(), "<size=150%>The quiet pond</size>\n\nI woke up early.");
  EXPECT_FALSE(Find("settingsPage")->ActiveSelf());
  EXPECT_TRUE(Find("settingsButton")->ActiveSelf());
  EXPECT_EQ(PageObjects(), 1) << "the entry shown before the settings page is gone";
  EXPECT_FALSE(FindComponent<Button>("chapter1")->Interactable()) << "in on its own chapter";
  EXPECT_TRUE(FindComponent<Button>("previous")->Interactable());
}

// The second shake starts 0.2 s in, and 0.1 s later the scale must equal the one sampled 0.1 s
// into the first. After 0.2 s more it has ended, so a shake takes no longer than 0.3 s.
TEST_F(DiaryTest, AShakeAskedDuringAShakeStartsAgain) {
  OpenScene(1);
  OpenBook();
  diary->Shake();
  StepSeconds(0.1f);
  float firstAfter01 = Find("book")->GetTransform().LocalScale().x;
  StepSeconds(0.1f);
  diary->Shake();
  StepSeconds(0.1f);
  EXPECT_FLOAT_EQ(Find("book")->GetTransform().LocalScale().x, firstAfter01);
  StepSeconds(0.2f);
  EXPECT_FALSE(diary->IsShaking());
}

TEST_F(DiaryTest, AnEntryShownAgainAfterALanguageChangeIsRebuiltAndLaidOutAFrameLater) {
  OpenScene(1);
  OpenBook();
  SceneObject* page = &Shown()->Owner();
  // The locale changes while the page is off, so the new text has to come from switching the page
  // on again. The text is there at once; the page count follows with the next frame.
  page->SetActive(false);
  Localization::SetSelectedLocale("de");
  page->SetActive(true);
  EXPECT_EQ(LeftText(), "<size=150%>Der stille Teich</size>");
  // Both languages show just a headline here, so the count read now is also the one the new layout
  // must arrive at.
  int before = Shown()->_pageCount;
  Shown()->_pageCount = 7;  // stale until the layout a frame later
  Step();
  EXPECT_EQ(Shown()->_pageCount, before);
}

}  // namespace
