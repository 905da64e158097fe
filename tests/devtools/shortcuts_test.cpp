// The developer shortcuts on their own keys: the continue key following the new
// level's dialogue runner after a load, and the solve key on the open sections.
#include "../puzzle/puzzle_fixture.h"
#include "../story/dialogue_fixture.h"
#include "devtools/devtools.h"
#include "platform/input/input.h"
#include "sceneflow/scene_handler.h"

namespace {

class ContinueHelperTest : public DialogueTest {
 protected:
  // The devtools types are added before the base set-up, and the input system is created once the
  // engine is there. TearDown releases it again before the base class finishes.
  void SetUp() override {
    RegisterDevtoolsTypes(Registry());
    DialogueTest::SetUp();
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
  }
  void TearDown() override {
    input_.reset();
    DialogueTest::TearDown();
  }
  // Press and release each get a frame of their own, so that the next call counts as a new press
  // and not as a key still held.
  void PressKey() {
    input_->Synthetic().Key("c", true);
    Step();
    input_->Synthetic().Key("c", false);
    Step();
  }
  // Presses the key until the runner shows the line `key` (at most five presses).
  bool PressUntil(const std::string& key) {
    // Reads runner_ afresh on each pass, so it follows whichever runner the last LoadDialogue
    // stored there. LineInfo may be null when no line is shown and is tested before its key is
    // read.
    for (int i = 0; i < 5; ++i) {
      PressKey();
      StepSeconds(0.05f);
      if (runner_->LineInfo() && runner_->LineInfo()->Key == key) return true;
    }
    return false;
  }
  std::unique_ptr<InputEngineSystem> input_;
};

TEST_F(ContinueHelperTest, AfterALoadTheKeyAndTheKnotLogsFollowTheNewLevelsRunner) {
  LoadDialogue();
  // The scene-flow service only needs to be found and to announce the load.
  SceneObject* flowObject = SceneObject::Create("Scene Handler");
  // The handler is never activated in this test. Its event is raised by hand further down.
  flowObject->SetActive(false);
  SceneHandler* flow = flowObject->AddComponent<SceneHandler>();
  SceneObject::DontDestroyOnLoad(flowObject);
  SceneObject* helperObject = SceneObject::Create("Shortcuts");
  // The helper stays inactive until its key binding and log flag are set. It is activated after
  // the scene handler exists, so that it can find it, and both objects are kept across the unload
  // below.
  helperObject->SetActive(false);
  auto* helper = helperObject->AddComponent<ContinueDialogueHelper>();
  ASSERT_TRUE(helper->_keyPress.AddBinding("Keyboard/c"));
  helper->_debugKnotStarted = true;
  SceneObject::DontDestroyOnLoad(helperObject);
  helperObject->SetActive(true);

  // No dialogue: the key does nothing.
  PressKey();
  EXPECT_FALSE(runner_->HasStory());

  Start("chat");
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Dialogue message:</color> Starting knot <b>chat</b>."), 1);
  EXPECT_TRUE(PressUntil("chat_2"));

  // The old level goes with its runner, while the two kept objects stay. LoadDialogue then stores
  // the new runner in runner_.
  GetEngine().UnloadScene(*GetEngine().ActiveScene());
  LoadDialogue();
  DialogueHandler* second = runner_;
  // The scenes were swapped through the engine and not through the scene handler, so the load has
  // to be announced by hand. The helper must have switched to the new runner by the time Raise
  // returns.
  flow->OnSceneLoaded.Raise(1);
  EXPECT_EQ(helper->Runner(), second);
  Start("same");
  // The log was not cleared since the first level, but the knot name differs, so this counts the
  // new runner's message alone. A helper subscribed twice would give two.
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Dialogue message:</color> Starting knot <b>same</b>."), 1);
  EXPECT_TRUE(PressUntil("same_2"));
}

TEST_F(ContinueHelperTest, TheFinishedKnotsAndVariableLogsHaveTheirExactTexts) {
  // Here the helper is part of the scene and gets its flags from the JSON, one for each of the
  // three messages tested.
  LoadDialogue({R"({ "id": "shortcuts", "name": "Shortcuts", "components": [ { "type": "ContinueDialogueHelper", "fields": {
      "_debugDialogueStarted": true, "_debugKnotsFinished": true, "_debugVariableChange": true } } ] })"});
  auto* helper = FindComponent<ContinueDialogueHelper>("Shortcuts");
  Logs().Clear();
  Start("chat");
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Dialogue message:</color> Started dialogue at <b>chat</b>."), 1);
  // No step follows: the message must be logged within the SetVariable call itself.
  story_->SetVariable("pick", 3);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Dialogue message:</color> Changed story variable to <b>3</b>."), 1);
  struct Case {
    std::vector<std::string> knots;
    const char* line;
  };
  const Case cases[] = {
      {{"chat"}, "Finished dialogue with knots: <b>chat</b>."},
      {{"chat", "same"}, "Finished dialogue with knots: <b>chat</b>, <b>same</b>."},
      {{}, "Finished dialogue with knots: <b>"},
  };
  for (const Case& c : cases) {
    // Count also matches part of a message, and the last text is the beginning of the two before
    // it. Without clearing, the last case would find three messages instead of one.
    Logs().Clear();
    helper->DebugKnotsFinished(c.knots);
    EXPECT_EQ(Logs().Count(LogLevel::Info, std::string("<color=blue>Dialogue message:</color> ") + c.line), 1)
        << c.line << "\n" << Logs().Text();
  }
}

class SolveHelperTest : public PuzzleTest {
 protected:
  // Same order as in the fixture above: types first, then the base set-up, then the input system
  // on the finished engine.
  void SetUp() override {
    RegisterDevtoolsTypes(Registry());
    PuzzleTest::SetUp();
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
  }
  void TearDown() override {
    input_.reset();
    PuzzleTest::TearDown();
  }
  std::unique_ptr<InputEngineSystem> input_;
};

TEST_F(SolveHelperTest, TheKeySolvesEveryOpenUnsolvedSectionInParallelOneNoteEveryTwoFrames) {
  const std::string shown = R"(, "_visibleAtStart": true)";
  // Each note gets two cells, and a note whose cells are equal, like e, is already in place. The
  // scene thus holds two open sections of different size, one that is not visible at the start and
  // one that gets solved before the key is pressed.
  LoadScene(SceneJson({SectionJson("s1", {"a", "b"}, {}, shown), NoteJson("a", "s1", {0, 0, 0}, {1, 0, 0}),
                       NoteJson("b", "s1", {2, 0, 0}, {3, 0, 0}),
                       SectionJson("s2", {"c"}, {}, shown), NoteJson("c", "s2", {0, 3, 0}, {1, 3, 0}),
                       SectionJson("hidden", {"d"}, {}), NoteJson("d", "hidden", {0, 6, 0}, {1, 6, 0}),
                       SectionJson("done", {"e"}, {}, shown), NoteJson("e", "done", {5, 5, 0}, {5, 5, 0}),
                       FieldJson({"s1", "s2", "hidden", "done"}),
                       R"({"id": "shortcuts", "components": [{"type": "SolveActiveSectionHelper", "fields": {
                           "_keyPress": {"type": "Button", "bindings": ["Keyboard/k"]}, "_debugMessage": true}}]})"}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step(2);
  // Nothing moves this note, so the check that marks the section as solved is called by hand.
  Section("done")->CheckForSectionSolved();  // its only note starts on its solved cell
  ASSERT_TRUE(Section("done")->GetIsSolved());
  ASSERT_FALSE(Find("hidden")->ActiveSelf());
  Logs().Clear();
  // The key stays down for three frames before it is released. The counts below expect one message
  // per section all the same.
  input_->Synthetic().Key("k", true);
  Step();
  // Both open sections start at once; the second note of s1 waits two frames.
  EXPECT_TRUE(Note("a")->IsMoving());
  EXPECT_TRUE(Note("c")->IsMoving());
  EXPECT_FALSE(Note("b")->IsMoving());
  // Notes a and c move from the first frame after the press and b from the third. Section s2 does
  // not wait for s1, as the delay runs within a section.
  Step(2);
  EXPECT_TRUE(Note("b")->IsMoving());
  input_->Synthetic().Key("k", false);
  Settle();
  EXPECT_TRUE(Section("s1")->GetIsSolved());
  EXPECT_TRUE(Section("s2")->GetIsSolved());
  EXPECT_FALSE(Section("hidden")->GetIsSolved());
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Section message:</color> Solved <b>s1</b> by helper."), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Section message:</color> Solved <b>s2</b> by helper."), 1);
  // The shared beginning of the messages matches for any section, so a total of two shows that
  // neither the hidden nor the already solved section was reported.
  EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Section message:</color>"), 2) << Logs().Text();
  // The solve of s2 revealed the hidden section: the next press solves it alone,
  // and once nothing open is unsolved a press does nothing.
  ASSERT_TRUE(Find("hidden")->ActiveSelf());
  for (const char* expected : {"<color=blue>Section message:</color> Solved <b>hidden</b> by helper.", ""}) {
    // Cleared before each press, so that the messages of s1 and s2, or of the press before, are
    // not counted again.
    Logs().Clear();
    input_->Synthetic().Key("k", true);
    Step();
    input_->Synthetic().Key("k", false);
    Settle();
    EXPECT_EQ(Logs().Count(LogLevel::Info, "<color=blue>Section message:</color>"), *expected ? 1 : 0) << Logs().Text();
    if (*expected) {
      EXPECT_EQ(Logs().Count(LogLevel::Info, expected), 1);
    }
  }
}

}  // namespace
