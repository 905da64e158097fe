// The story API the game uses, and how the runtime meets bad input.

#include <gtest/gtest.h>

#include "ink_test_util.h"
#include "platform/ink/ink.h"

namespace {

std::string FixtureJson() { return inktest::ReadFile("tests/platform/ink/fixtures/api.json"); }

class InkStoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(story.LoadJson(FixtureJson(), &error)) << error;
  }
  InkStory story;
};

TEST_F(InkStoryTest, PlaysLinesTagsAndChoices) {
  ASSERT_TRUE(story.CanContinue());
  EXPECT_EQ(story.Continue(), "Start line.\n");
  EXPECT_EQ(story.CurrentTags(), (std::vector<std::string>{"title: Fixture", "speaker", "line_00"}));
  EXPECT_EQ(story.Continue(), "Coins 3, bonus 103.\n");
  EXPECT_EQ(story.CurrentTags(), (std::vector<std::string>{"knot tag"}));
  EXPECT_FALSE(story.CanContinue());
  const auto& choices = story.CurrentChoices();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].text, "Take one");
  EXPECT_EQ(choices[1].text, "Leave");
  EXPECT_EQ(choices[1].tags, (std::vector<std::string>{"choice_tag"}));

  ASSERT_TRUE(story.ChooseChoiceIndex(0));
  EXPECT_EQ(story.Continue(), "Coins 2, bonus 102.\n");
  // "Take one" is once-only: only "Leave" is left, now at index 0.
  ASSERT_EQ(story.CurrentChoices().size(), 1u);
  EXPECT_EQ(story.CurrentChoices()[0].index, 0);
  EXPECT_EQ(story.GetVariable("coins").intValue, 2);
}

TEST_F(InkStoryTest, ChoosePathResetsTheCallStackAndReportsThePath) {
  story.Continue();
  ASSERT_TRUE(story.ChoosePathString("meetmolly02.2ndtime"));
  EXPECT_EQ(story.CurrentPathString(), "meetmolly02.2ndtime.0");
  EXPECT_EQ(story.Continue(), "Molly again (1).\n");
  EXPECT_EQ(story.CurrentTags(), (std::vector<std::string>{"molly", "molly_02"}));
  EXPECT_FALSE(story.CanContinue());
  EXPECT_TRUE(story.CurrentChoices().empty());
  EXPECT_FALSE(story.HasError());

  ASSERT_TRUE(story.ChoosePathString("meetmolly02"));
  EXPECT_EQ(story.CurrentPathString(), "meetmolly02.0");
  EXPECT_EQ(story.Continue(), "Molly says hi.\n");
  EXPECT_EQ(story.CurrentTags(), (std::vector<std::string>{"molly", "molly_01", "pause"}));
  EXPECT_EQ(story.VisitCountAtPath("meetmolly02"), 2);
}

TEST_F(InkStoryTest, BadPathsAndChoiceIndicesAreErrorsNotCrashes) {
  std::string error;
  EXPECT_FALSE(story.ChoosePathString("no_such_knot", &error));
  EXPECT_NE(error.find("Failed to find content at path 'no_such_knot'"), std::string::npos) << error;
  EXPECT_FALSE(story.CanContinue());

  ASSERT_TRUE(story.ChoosePathString("hub"));
  story.Continue();
  error.clear();
  EXPECT_FALSE(story.ChooseChoiceIndex(2, &error));
  EXPECT_EQ(error, "choice out of range");
  EXPECT_FALSE(story.ChooseChoiceIndex(-1));
  EXPECT_TRUE(story.ChooseChoiceIndex(1));
  EXPECT_EQ(story.Continue(), "Leave\n");
}

TEST_F(InkStoryTest, ReadsAndWritesGlobals) {
  InkValue coins = story.GetVariable("coins");
  EXPECT_EQ(coins.type, InkValueType::Int);
  EXPECT_EQ(coins.intValue, 3);
  EXPECT_EQ(story.GetVariable("ratio").type, InkValueType::Float);
  EXPECT_FLOAT_EQ(story.GetVariable("ratio").floatValue, 2.5f);
  EXPECT_EQ(story.GetVariable("name").text, "Vevazu");
  EXPECT_TRUE(story.GetVariable("happy").boolValue);
  EXPECT_EQ(story.GetVariable("mood").type, InkValueType::List);
  EXPECT_EQ(story.GetVariable("mood").text, "cheerful");
  EXPECT_TRUE(story.GetVariable("missing").IsNone());

  // An int replaces whatever the variable held, and the story sees it at once.
  EXPECT_TRUE(story.SetVariable("ratio", 7));
  EXPECT_EQ(story.GetVariable("ratio").type, InkValueType::Int);
  EXPECT_TRUE(story.SetVariable("coins", 40));
  story.Continue();
  EXPECT_EQ(story.Continue(), "Coins 40, bonus 140.\n");

  std::string error;
  EXPECT_FALSE(story.SetVariable("missing", 1, &error));
  EXPECT_NE(error.find("hasn't been declared"), std::string::npos);
}

TEST_F(InkStoryTest, ResetStateRestoresInitialValuesAndCounts) {
  story.SetVariable("coins", 9);
  story.ChoosePathString("meetmolly02");
  story.Continue();
  story.ResetState();
  EXPECT_EQ(story.GetVariable("coins").intValue, 3);
  EXPECT_EQ(story.VisitCountAtPath("meetmolly02"), 0);
  EXPECT_EQ(story.Continue(), "Start line.\n");
}

TEST_F(InkStoryTest, ExternalFunctionsBindOrFallBack) {
  story.Continue();
  EXPECT_EQ(story.Continue(), "Coins 3, bonus 103.\n");  // the ink fallback

  InkStory bound;
  std::vector<InkValue> seen;
  bound.BindExternalFunction("bonus", [&](const std::vector<InkValue>& args) {
    seen = args;
    return InkValue::Int(args.at(0).intValue * 2);
  });
  ASSERT_TRUE(bound.LoadJson(FixtureJson()));
  bound.Continue();
  EXPECT_EQ(bound.Continue(), "Coins 3, bonus 6.\n");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].intValue, 3);

  InkStory strict;
  strict.SetAllowExternalFunctionFallbacks(false);
  ASSERT_TRUE(strict.LoadJson(FixtureJson()));
  strict.Continue();
  strict.Continue();
  ASSERT_TRUE(strict.HasError());
  EXPECT_NE(strict.CurrentErrors()[0].find("has not been bound (and ink fallbacks disabled)"), std::string::npos);
}

TEST_F(InkStoryTest, RuntimeErrorsStopTheStoryWithAMessage) {
  ASSERT_TRUE(story.ChoosePathString("divide"));
  story.Continue();
  ASSERT_TRUE(story.HasError());
  EXPECT_NE(story.CurrentErrors()[0].find("RUNTIME ERROR"), std::string::npos);
  EXPECT_NE(story.CurrentErrors()[0].find("Divide by zero"), std::string::npos);
  EXPECT_FALSE(story.CanContinue());
  // Continuing anyway is an error, not a crash.
  EXPECT_EQ(story.Continue(), "");
  EXPECT_TRUE(story.HasError());
}

TEST_F(InkStoryTest, ContentThatLoopsWithoutOutputStopsInsteadOfHanging) {
  story.SetStepLimitPerContinue(10'000);
  ASSERT_TRUE(story.ChoosePathString("spin"));
  story.Continue();
  ASSERT_TRUE(story.HasError());
  EXPECT_NE(story.CurrentErrors()[0].find("without finishing a line"), std::string::npos);
}

// The runtime evaluates the opening of the next line to know where a line ends; what
// the game does between two lines must still count for the next one.
TEST(InkStoryLookahead, TheGameChangingThingsBetweenLinesIsSeenByTheNextLine) {
  InkStory story;
  int apples = 3;
  story.BindExternalFunction("apples", [&](const std::vector<InkValue>&) { return InkValue::Int(apples); });
  ASSERT_TRUE(story.LoadJson(inktest::ReadFile("tests/platform/ink/fixtures/lookahead.json")));

  EXPECT_EQ(story.Continue(), "First line.\n");
  ASSERT_TRUE(story.SetVariable("mood", 1));  // read by the second line's first step
  EXPECT_EQ(story.Continue(), "Happy on the second line.\n");
  // The third line's assignment has run ahead, but the game sees the second line's end.
  EXPECT_EQ(story.GetVariable("steps").intValue, 0);
  EXPECT_EQ(story.Continue(), "Steps 1 on the third line.\n");
  EXPECT_EQ(story.GetVariable("steps").intValue, 1);
  apples = 8;  // the game's function answers differently now
  EXPECT_EQ(story.Continue(), "8 apples on the fourth line.\n");
  EXPECT_FALSE(story.CanContinue());
  EXPECT_FALSE(story.HasError());
}

TEST(InkStoryLoad, GlobalTagsAndByteOrderMark) {
  InkStory story;
  std::string json = FixtureJson();
  ASSERT_EQ(json.compare(0, 3, "\xEF\xBB\xBF"), 0);  // the compiler writes one
  ASSERT_TRUE(story.LoadJson(json));
  EXPECT_EQ(story.GlobalTags(), (std::vector<std::string>{"title: Fixture"}));
  EXPECT_EQ(story.TagsForContentAtPath("hub"), (std::vector<std::string>{"knot tag"}));
  ASSERT_TRUE(story.LoadJson(json.substr(3)));
}

TEST(InkStoryLoad, RejectsBadInputWithClearMessages) {
  struct Bad {
    std::string json;
    std::string message;
  };
  const Bad cases[] = {
      {"", "could not be parsed"},
      {"{\"inkVersion\": 21, \"root\": [", "could not be parsed"},
      {"[1, 2]", "not an object"},
      {"{\"root\": [\"done\", null]}", "ink version number not found"},
      {"{\"inkVersion\": 22, \"root\": [\"done\", null]}", "newer than the current version"},
      {"{\"inkVersion\": 18, \"root\": [\"done\", null]}", "too old"},
      {"{\"inkVersion\": 21}", "Root node for ink not found"},
      {"{\"inkVersion\": 21, \"root\": [\"bogus\", null]}", "Failed to convert token"},
      {"{\"inkVersion\": 21, \"root\": [{\"->\": 5}, null]}", "malformed divert"},
      {"{\"inkVersion\": 21, \"root\": [\"done\", {\"named\": 3}]}", "must be a container"},
      // Content read in the terminator's place is let go (a divert target holds text).
      {"{\"inkVersion\": 21, \"root\": [\"done\", [{\"^->\": \"x\"}, null]]}", "terminator must be null or an object"},
      {"{\"inkVersion\": 21, \"root\": [\"done\", null], \"listDefs\": {\"a\": {\"x\": \"y\"}}}", "list definition"},
      {"{\"inkVersion\": 21, \"root\": [\"^\xff\", \"done\", null]}", "could not be parsed"},
      {"{\"inkVersion\": 21, \"root\": [\"^\\ud800\", \"done\", null]}", "could not be parsed"},
      {"{\"inkVersion\": 21, \"root\": [\"done\", null]} x", "could not be parsed"},
      {"{\"inkVersion\": 21, \"root\": [\"done\", null], \"x\": [1,]}", "could not be parsed"},
      // The kinds of error are told in one order whatever the order of the keys: the
      // syntax before the content, the version before the content.
      {"{\"inkVersion\": 21, \"root\": [\"bogus\", null], \"x\": [}", "could not be parsed"},
      {"{\"root\": [\"bogus\", null], \"inkVersion\": 22}", "newer than the current version"},
  };
  for (const Bad& c : cases) {
    InkStory story;
    std::string error;
    EXPECT_FALSE(story.LoadJson(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " -> " << error;
    EXPECT_FALSE(story.IsLoaded());
    EXPECT_FALSE(story.CanContinue());
    EXPECT_EQ(story.Continue(), "");
    EXPECT_TRUE(story.CurrentChoices().empty());
    EXPECT_TRUE(story.GetVariable("x").IsNone());
  }
}

// Stories written by hand to reach what a compiler rarely writes; what they print is what
// inkjs prints for them.
TEST(InkStoryLoad, ReadsEscapesNumbersNamesAndKeysInAnyOrder) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      // Escapes (a surrogate pair among them), numbers past int and in exponent form, the
      // root before the version, and of two named containers of one name the last.
      {R"({"root":[["^caf\u00e9 \"q\" \\ \/|\ud83d\ude00|","\n","ev",3000000000,"out","/ev","\n","ev",1.5e2,"out",)"
       R"("/ev","\n",{"->":"x"},null],"done",{"x":["^one","\n","done",null],"x":["^two","\n","done",null]}],)"
       R"("inkVersion":21})",
       "caf\u00e9 \"q\" \\ /|\U0001F600|\n3000000000\n150\ntwo\n"},
      // A container's named content wins over its content container of the same name.
      {R"({"inkVersion":21,"root":[[{"->":"y.z"},null],"done",{"y":[["^content","\n","done",{"#n":"z"}],)"
       R"({"z":["^named","\n","done",null]}]}]})",
       "named\n"},
  };
  for (const Case& c : cases) {
    InkStory story;
    std::string error;
    ASSERT_TRUE(story.LoadJson(c.json, &error)) << error;
    EXPECT_EQ(story.ContinueMaximally(), c.text) << c.json;
    EXPECT_FALSE(story.HasError()) << c.json;
  }
}

// A container counted only when entered at its start: a divert into it past its first
// content is no visit, even when that content is the same command as its first.
TEST(InkStoryCounts, EnteringPastTheStartIsNoVisitFromTheStart) {
  const std::string knot = R"("done",{"knot":["nop","nop","ev",{"CNT?":".^"},"out","/ev","\n","end",{"#f":5}]}]})";
  std::string pastJson = R"({"inkVersion":21,"root":[[{"->":"knot.1"},null],)";
  std::string atStartJson = R"({"inkVersion":21,"root":[[{"->":"knot"},null],)";
  pastJson += knot;
  atStartJson += knot;
  InkStory past, atStart;
  ASSERT_TRUE(past.LoadJson(pastJson));
  ASSERT_TRUE(atStart.LoadJson(atStartJson));
  EXPECT_EQ(past.ContinueMaximally(), "0\n");
  EXPECT_EQ(atStart.ContinueMaximally(), "1\n");
}

TEST(InkStoryLoad, OlderFormatsLoadWithAWarning) {
  InkStory story;
  ASSERT_TRUE(story.LoadJson("{\"inkVersion\": 20, \"root\": [{\"#\": \"legacy\"}, \"^Old.\", \"\\n\", \"done\", null]}"));
  ASSERT_EQ(story.LoadWarnings().size(), 1u);
  EXPECT_EQ(story.Continue(), "Old.\n");
  EXPECT_EQ(story.CurrentTags(), (std::vector<std::string>{"legacy"}));
}

TEST(InkStoryLoad, DivertsToMissingContentFailAtRunTime) {
  InkStory story;
  ASSERT_TRUE(story.LoadJson("{\"inkVersion\": 21, \"root\": [\"^A\", \"\\n\", {\"->\": \"nowhere\"}, null]}"));
  EXPECT_EQ(story.Continue(), "A\n");
  // As in the reference player, the failure belongs to the next line.
  EXPECT_EQ(story.Continue(), "");
  EXPECT_FALSE(story.CanContinue());
  ASSERT_TRUE(story.HasError());
  EXPECT_NE(story.CurrentErrors()[0].find("Divert resolution failed: nowhere"), std::string::npos);
}

TEST(InkValueFormat, FloatsPrintLikeTheReferencePlayer) {
  EXPECT_EQ(InkValue::Float(7.0f / 3.0f).ToString(), "2.3333333");
  EXPECT_EQ(InkValue::Float(2.5f).ToString(), "2.5");
  EXPECT_EQ(InkValue::Float(2.0f).ToString(), "2");
  EXPECT_EQ(InkValue::Float(-0.125f).ToString(), "-0.125");
  EXPECT_EQ(InkValue::Float(0.1f).ToString(), "0.1");
  EXPECT_EQ(InkValue::Float(1234567.0f).ToString(), "1234567");
  EXPECT_EQ(InkValue::Float(0.0001f).ToString(), "0.0001");
}

}  // namespace
