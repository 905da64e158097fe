// StoryWrapper: building the story, moving it, the line-tag convention, variables,
// static events and reset.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ink/ink.h"
#include "story/story_wrapper.h"
#include "support/game_test.h"

namespace {

// The tests drive StoryWrapper assets by hand, with no dialogue runner listening. The fixture
// creates an asset in memory, gives it the text of a JSON fixture and leaves the ink runtime
// unbuilt until a test first moves the story or touches a variable. Most checks then follow one
// path: go to a knot, progress by a line, and compare the returned InkLineInfo, the static events
// and the log. Those events are shared by every wrapper, so their handlers get the sender where it
// matters. The last fixture points the same set-up at the real content folder.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class StoryWrapperTest : public GameTest {
 protected:
  void SetUp() override {
    // Runs ahead of the base set-up, while the asset below is created after it, so Registry() has
    // to be usable before GameTest::SetUp.
    RegisterStoryTypes(Registry());
    GameTest::SetUp();
    story = GetContent().CreateAsset<StoryWrapper>("tags");
    story->Story.path = "tags.json";
    // The path is relative to the working folder. A file that cannot be opened gives empty text
    // here, not an error, so the failure shows up later in the tests.
    story->Story.text = ReadText("tests/story/fixtures/tags.json");
  }
  // Uses EXPECT because gtest's fatal assertions need a void function; after a failure the line is
  // still requested.
  InkLineInfo LineAt(const std::string& knot) {
    story->JumpToKnot(knot);
    EXPECT_TRUE(story->canContinue()) << knot;
    return story->ProgressStory();
  }
  StoryWrapper* story = nullptr;
};

TEST_F(StoryWrapperTest, LineTagConvention) {
  struct Case {
    const char* knot;
    const char* speaker;
    const char* key;
    float pause;
    bool event;
    std::vector<int> sections;
  };
  // Being malformed is not an error: "pausebad" and "pauseempty" expect a pause of 0 and the error
  // count below stays 0. Section numbers reach listeners one lower than in the knot names, so
  // "section3" reveals 2. In "keyevent" the key itself carries the event word, while the same word
  // in the key of "two" counts for nothing.
  const Case cases[] = {
      {"two", "frog", "line_pause_event_section.1", 0.0f, false, {}},  // two tags: nothing else read
      {"pause1", "frog", "line_01", 1.0f, false, {}},
      {"pausenum", "frog", "line_01", 2.5f, false, {}},
      {"pausebad", "frog", "line_01", 0.0f, false, {}},
      {"pauseempty", "frog", "line_01", 0.0f, false, {}},
      {"event", "frog", "line_01", 0.0f, true, {}},
      {"eventcap", "frog", "line_01", 0.0f, false, {}},
      {"section3", "frog", "line_01", 0.0f, false, {2}},
      {"section1cap", "frog", "line_01", 0.0f, false, {0}},
      {"combo", "frog", "line_01", 1.0f, true, {1}},
      {"combonoblank", "frog", "line_01", 1.0f, true, {}},
      {"keyevent", "frog", "shop_event_01", 0.0f, true, {}},
      {"speakerpause", "pause_frog", "line_01", 1.0f, false, {}},
      {"twopauses", "frog", "line_01", 0.5f, false, {}},
  };
  std::vector<int> revealed;
  // The handler holds a reference to the list, which is declared first and so outlives the
  // subscription.
  Subscription sub = StoryWrapper::OnRevealSection.Subscribe([&](int s) { revealed.push_back(s); });
  for (const Case& c : cases) {
    // The list collects across rows; without this the 2 from "section3" would still be there when
    // "section1cap" expects only 0.
    revealed.clear();
    InkLineInfo line = LineAt(c.knot);
    EXPECT_EQ(line.Speaker, c.speaker) << c.knot;
    EXPECT_EQ(line.Key, c.key) << c.knot;
    EXPECT_EQ(line.Knot, c.knot);
    EXPECT_FLOAT_EQ(line.PauseDuration, c.pause) << c.knot;
    EXPECT_EQ(line.HasPause(), c.pause > 0.0f) << c.knot;
    EXPECT_EQ(line.HasEvent(), c.event) << c.knot;
    EXPECT_EQ(line.EventKey, c.event ? line.Key : "") << c.knot;
    EXPECT_EQ(revealed, c.sections) << c.knot;
  }
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
}

TEST_F(StoryWrapperTest, SectionPiecesAreReadOnlyWithListenersAndBadOnesAreLogged) {
  // Has to stay above the subscription. The same knot reveals 2 in the table test, where somebody
  // listens.
  InkLineInfo line = LineAt("section3");  // no listener: nothing raised, nothing logged
  EXPECT_EQ(Logs().Warnings(), 0);
  std::vector<int> revealed;
  Subscription sub = StoryWrapper::OnRevealSection.Subscribe([&](int s) { revealed.push_back(s); });
  LineAt("sectionbad");
  EXPECT_TRUE(revealed.empty());
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "section tag \"section\" has no section number"), 1) << Logs().Text();
}

TEST_F(StoryWrapperTest, StartStopAndJumpAnnounceAsSpecified) {
  std::vector<std::string> started, stopped;
  Subscription a = StoryWrapper::OnStartDialogueAtKnot.Subscribe([&](StoryWrapper* w, const std::string& knot) {
    // The rfind from position 0 below is a starts-with test, since the runtime's path may go on
    // past the knot's name.
    EXPECT_EQ(w, story);
    // The story has already moved when the runner hears of it.
    EXPECT_EQ(w->Runtime()->CurrentPathString().rfind(knot, 0), 0u);
    started.push_back(knot);
  });
  Subscription b = StoryWrapper::OnStopDialogueKnot.Subscribe(
      [&](StoryWrapper*, const std::string& knot) { stopped.push_back(knot); });

  EXPECT_EQ(story->Runtime(), nullptr);  // built lazily
  story->StartStoryAt("dialogue");
  ASSERT_NE(story->Runtime(), nullptr);
  // A jump moves the story silently: "two" is missing from the expected starts.
  story->JumpToKnot("two");
  story->StopDialogue("dialogue");
  // A failed start logs an error and is not announced, so the list still holds one entry.
  story->StartStoryAt("no_such_knot");
  EXPECT_EQ(started, (std::vector<std::string>{"dialogue"}));
  EXPECT_EQ(stopped, (std::vector<std::string>{"dialogue"}));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "cannot start at knot 'no_such_knot'"), 1) << Logs().Text();
}

TEST_F(StoryWrapperTest, ProgressesThroughChoicesAndReportsStitchesByKnot) {
  story->StartStoryAt("dialogue");
  EXPECT_EQ(story->ProgressStory().Key, "d_01");
  InkLineInfo second = story->ProgressStory();
  EXPECT_EQ(second.Speaker, "molly");
  EXPECT_FALSE(story->canContinue());
  ASSERT_TRUE(story->hasChoice());
  // Taking an option uses up the choices but returns no line; the answer comes from the next
  // ProgressStory.
  story->ChooseOption(1);
  EXPECT_FALSE(story->hasChoice());
  InkLineInfo answer = story->ProgressStory();
  EXPECT_EQ(answer.Key, "d_04");
  EXPECT_EQ(answer.Knot, "dialogue");

  // A stitch can be the starting point, yet the line reports only the knot before the dot.
  story->StartStoryAt("dialogue.2ndtime");
  InkLineInfo again = story->ProgressStory();
  EXPECT_EQ(again.Key, "d_05");
  EXPECT_EQ(again.Knot, "dialogue");
  story->ChooseOption(3);  // no choices: logged, not a crash
  EXPECT_EQ(Logs().Count(LogLevel::Error, "cannot take choice 3"), 1);
}

TEST_F(StoryWrapperTest, VariablesReadWithConversionAndLoggedMismatches) {
  // The two values together pin the rounding: 2.5 giving 2 rules out rounding halves up, and 3.5
  // giving 4 rules out cutting the fraction off.
  EXPECT_EQ(story->GetVariable<int>("half"), 2);         // 2.5 rounds to even
  EXPECT_EQ(story->GetVariable<int>("threehalves"), 4);  // 3.5 rounds to even
  EXPECT_FLOAT_EQ(story->GetVariable<float>("count"), 4.0f);
  EXPECT_DOUBLE_EQ(story->GetVariable<double>("half"), 2.5);
  EXPECT_EQ(story->GetVariable<std::string>("label"), "text");
  EXPECT_TRUE(story->GetVariable<bool>("flag"));
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();

  EXPECT_EQ(story->GetVariable<int>("label"), 0);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Variable 'label' exists but is not of type int. Found type: string"), 1)
      << Logs().Text();
  // A missing variable takes the same route as a mismatch: 0 comes back and the message names an
  // empty type.
  EXPECT_EQ(story->GetVariable<int>("missing"), 0);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Variable 'missing' exists but is not of type int. Found type: "), 1);
}

TEST_F(StoryWrapperTest, SetVariableWritesAnIntAndAnnouncesIt) {
  std::vector<std::pair<std::string, int>> changes;
  Subscription sub = StoryWrapper::OnVariableChanged.Subscribe(
      [&](StoryWrapper* w, const std::string& name, int value) {
        EXPECT_EQ(w, story);
        changes.emplace_back(name, value);
      });
  // The variable held 2.5 until now; the write replaces its type along with its value.
  story->SetVariable("half", 7);
  EXPECT_EQ(story->Runtime()->GetVariable("half").type, InkValueType::Int);
  EXPECT_EQ(story->GetVariable<int>("half"), 7);
  // Goes from 4 to 5 and is announced with the new value, not the step.
  story->IncreaseIntVariable("count");
  EXPECT_EQ(story->GetVariable<int>("count"), 5);
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{"half", 7}, {"count", 5}}));

  story->SetVariable("undeclared", 1);  // logged, not announced
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "cannot set ink variable 'undeclared'"), 1);
}

TEST_F(StoryWrapperTest, ResetStateRebuildsAFreshStory) {
  story->SetVariable("count", 40);
  story->StartStoryAt("dialogue");
  // Drops the runtime, so the next start builds from the text again and the 40 written above gives
  // way to the declared 4.
  story->ResetState();
  EXPECT_EQ(story->Runtime(), nullptr);
  story->StartStoryAt("dialogue");
  EXPECT_EQ(story->GetVariable<int>("count"), 4);
}

TEST_F(StoryWrapperTest, ABrokenStoryIsLoggedOnceAndNothingRuns) {
  StoryWrapper* broken = GetContent().CreateAsset<StoryWrapper>("broken");
  broken->Story.text = "{ not json";
  broken->StartStoryAt("intro");
  broken->JumpToKnot("intro");
  EXPECT_FALSE(broken->canContinue());
  EXPECT_FALSE(broken->hasChoice());
  EXPECT_EQ(broken->ProgressStory().Key, "");
  EXPECT_EQ(broken->GetVariable<int>("x"), 0);
  // Six calls needed the story, but the failed build is reported once; the variable read adds an
  // error of its own.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "the ink story cannot be built"), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Error accessing Ink variable 'x'"), 1) << Logs().Text();
}

class StoryWrapperContentTest : public StoryWrapperTest {
 protected:
  void SetUp() override {
    // Set before the base set-up, which already uses GetContent().
    contentRoot_ = "content";
    StoryWrapperTest::SetUp();
  }
};

TEST_F(StoryWrapperContentTest, TheLevelStoryAssetLoadsFromContent) {
  auto* level = GetContent().LoadAsset<StoryWrapper>("assets/stories/level01.json");
  ASSERT_NE(level, nullptr) << Logs().Text();
  EXPECT_EQ(level->LevelIndex, 1);
  EXPECT_EQ(level->LocalizedStringTable, "story_level01");
  EXPECT_EQ(level->Story.path, "stories/level01.json");
  level->StartStoryAt("meetmolly02");
  InkLineInfo first = level->ProgressStory();
  EXPECT_EQ(first.Speaker, "Molly");
  EXPECT_EQ(first.Key, "level01_meetmolly02_01");
  EXPECT_EQ(first.Knot, "meetmolly02");
  // Read after the knot's first line has run. This test depends on the game's own content, so
  // editing that knot or its tags can break it.
  EXPECT_EQ(level->GetVariable<int>("molly_met"), 1);
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
}

}  // namespace
