// Lead walking, "Interact" and puzzle mode on the input fixture game's content:
// the hub with a plain default state carrying the two add-ons, the puzzle-mode
// state, a board of two sections (t: movable notes m1 at (0, 0) and m2 at (2, 0);
// p: a pinned note at (0, 2)), the hand, the marker, the hover glow and the hint
// highlighter, and a frog whose facade counts its orders. Hub callbacks are raised
// directly: the actions behind them are the hub's own, tested with it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../../puzzle/puzzle_fixture.h"
#include "input/input_game.h"
#include "input/puzzle_mode.h"
#include "story/story.h"
#include "support/game_test.h"

namespace {

// A default state with no handlers of its own: the add-ons beside it are tested.
class PlainState : public InputState {
 public:
  template <class B>
  static void Describe(B& t) {
    InputState::Describe(t);
  }
};

// The frog's facade, counting the intents it is handed.
class CountingPlayer : public PlayerEventHandler {
 public:
  void SetIntent(IntentRef intent) override {
    ++orders;
    PlayerEventHandler::SetIntent(std::move(intent));
  }
  int orders = 0;
  template <class B>
  static void Describe(B& t) {
    PlayerEventHandler::Describe(t);
  }
};

// An intent that is no lead order: it stays until resolved.
class StayIntent : public ICharacterIntent {
 public:
  std::optional<Vector3> GetDestination(CharacterEventHandler&) override { return std::nullopt; }
  void OnAssigned(CharacterEventHandler&) override {}
  void OnArrived(CharacterEventHandler&) override {}
  void OnCancelled(CharacterEventHandler&) override {}
  void Recalculate(CharacterEventHandler&) override {}
  bool IsValid(CharacterEventHandler&) override { return true; }
};

class PuzzleModeTest : public PuzzleTest {
 protected:
  void SetUp() override {
    contentRoot_ = kInputGame;
    RegisterInputGameTypes(Registry());
    RegisterStoryTypes(Registry());
    RegisterDialogueTypes(Registry());
    Registry().Add<PlainState>("PlainState");
    Registry().Add<CountingPlayer>("CountingPlayer");
    PuzzleTest::SetUp();
    GetEngine().AddSystem(&physics_);
    GetEngine().AddSystem(&nav_);
    input_ = std::make_unique<InputEngineSystem>(GetEngine());
  }
  void TearDown() override {
    input_.reset();
    GetEngine().RemoveSystem(&nav_);
    GetEngine().RemoveSystem(&physics_);
    PuzzleTest::TearDown();
  }

  // `expectedErrors`: content errors the extra objects are meant to cause.
  void Load(const std::string& extra = "", int expectedErrors = 0) {
    const std::string data = R"("_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json")";
    std::string json = std::string(R"({"objects": [
  {"id": "cam", "name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -2]}, "components": [{"type": "Camera"}]},
  {"id": "input", "name": "Input", "components": [
    {"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}},
    {"type": "InputHandler", "fields": {"_playerInput": "@input/PlayerInput", "_inputData": "asset:input/input_data.json",
                                         "_default": "@default"}}]},
  {"id": "default", "name": "default", "active": false, "components": [
    {"type": "PlainState", "fields": {)").append(data).append(R"(}},
    {"type": "InputState_AddOn_WalkingInteracting", "fields": {"_handler": "@input/InputHandler"}},
    {"type": "InputState_AddOn_SwitchToPuzzleMode", "fields": {"_handler": "@input/InputHandler", "_puzzleMode": "@puzzle"}}]},
  {"id": "puzzle", "name": "puzzle", "active": false, "components": [
    {"type": "InputState_PuzzleMode", "fields": {)").append(data).append(R"(, "_default": "@default",
       "_handler": "@input/InputHandler", "_noteHolder": "@hand/NoteHolder", "_noteSelection": "@marker/NoteSelection",
       "_hintHighlighter": "@highlighter/HintHighlighter", "_noteHoverHandler": "@hover/NoteHoverHandler",
       "_OnNotePlaced": "asset:assets/events/note_placed.json"}}]},
  {"id": "t", "components": [{"type": "NoteSection", "fields": {"_VevazuNotes": ["@m1/VevazuNote", "@m2/VevazuNote"],
                             "_visibleAtStart": true}}]},
  )").append(NoteJson("m1", "t", {0, 0, 0}, {4, 0, 0})).append(",\n").append(NoteJson("m2", "t", {2, 0, 0}, {6, 0, 0})).append(R"(,
  {"id": "p", "components": [{"type": "NoteSection", "fields": {"_VevazuNotes": ["@pin/VevazuNote"], "_visibleAtStart": true,
                             "_showNextSectionAfterSolve": false}}]},
  )").append(NoteJson("pin", "p", {0, 2, 0}, {0, 2, 0})).append(R"(,
  {"id": "field", "components": [{"type": "PlayingField", "fields": {"_Sections": ["@t/NoteSection", "@p/NoteSection"]}},
                                 {"type": "RegisterPlayingField"}]},
  {"id": "hand", "components": [{"type": "NoteHolder", "fields": {"_selection": "@marker/NoteSelection",
                                                                  "_noteHolderFollower": "@follower"}}]},
  {"id": "follower"},
  {"id": "marker", "components": [{"type": "NoteSelection", "fields": {
      "SelectionMaterial": "asset:materials/selection.json", "Settings": "asset:input/settings.json"}}]},
  {"id": "hover", "components": [{"type": "NoteHoverHandler", "fields": {"_inputData": "asset:input/input_data.json"}}]},
  {"id": "highlighter", "components": [{"type": "HintHighlighter", "enabled": false,
                                        "fields": {"_inputData": "asset:input/input_data.json"}}]},
  {"id": "upkeep", "components": [{"type": "NavMeshUpdater", "fields": {
      "_initialNavMesh": "asset:assets/navigation/initial.json",
      "_navMeshes": ["asset:assets/navigation/initial.json", "asset:assets/navigation/initial.json"]}},
    {"type": "RegisterNavMeshUpdater"}]},
  {"id": "holder", "components": [{"type": "ActivePlayer"}]},
  {"id": "frog", "name": "frog", "transform": {"position": [-3, -1, 0]}, "components": [
    {"type": "SpriteRenderer"}, {"type": "NavAgent", "fields": {"_speed": 3}}, {"type": "CharacterMovement"},
    {"type": "CountingPlayer", "fields": {"_characterMovement": "@frog/CharacterMovement",
                                          "_spriteRenderer": "@frog/SpriteRenderer"}},
    {"type": "RegisterPlayerEventHandler"}]})").append(extra).append("\n]}");
    Scene* s = GetContent().LoadSceneText(json, "puzzle_mode.json", 1);
    ASSERT_NE(s, nullptr);
    GetEngine().SetActiveScene(s);
    ASSERT_EQ(Logs().Errors(), expectedErrors) << Logs().Text();
    hub_ = FindComponent<InputHandler>("Input");
    mode_ = FindComponent<InputState_PuzzleMode>("puzzle");
    walking_ = FindComponent<InputState_AddOn_WalkingInteracting>("default");
    frog_ = FindComponent<CountingPlayer>("frog");
    hand_ = FindComponent<NoteHolder>("hand");
    marker_ = FindComponent<NoteSelection>("marker");
    Log::SetTracing(true);
    Step();
    FindComponent<NoteSection>("p")->CheckForSectionSolved();  // its note lies on its solved cell: pinned
    Step();
    ASSERT_TRUE(Active("default"));
  }
  bool Active(const char* id) const { return Find(id)->ActiveSelf(); }
  void EnterPuzzleMode() {
    hub_->OnPuzzleMode.Raise();
    ASSERT_TRUE(Active("puzzle"));
    ASSERT_FALSE(Active("default"));
  }
  // A direction tap: one step, then released and settled.
  void Tap(Vector2 direction) {
    hub_->OnPondWandering.Raise(direction);
    Step();
    hub_->OnStopPondWandering.Raise();
    StepSeconds(1);
  }
  void Interact() {
    hub_->OnTryInteraction.Raise();
    StepSeconds(0.5f);
  }
  int Placed() { return Logs().Count("Game event raised: assets/events/note_placed.json"); }
  Vector2 Cursor() const { return marker_->GetPosition2D(); }

  PhysicsSystem physics_;
  NavigationSystem nav_;
  std::unique_ptr<InputEngineSystem> input_;
  InputHandler* hub_ = nullptr;
  InputState_PuzzleMode* mode_ = nullptr;
  InputState_AddOn_WalkingInteracting* walking_ = nullptr;
  CountingPlayer* frog_ = nullptr;
  NoteHolder* hand_ = nullptr;
  NoteSelection* marker_ = nullptr;
};

TEST_F(PuzzleModeTest, HoldingALeadDirectionOrdersAtOnceAndThenEveryQuarterSecond) {
  Load();
  std::vector<int> orderFrames;
  int seen = frog_->orders;
  hub_->OnPondWandering.Raise({1, 0});
  for (int frame = 0; frame < 50; ++frame) {
    if (frog_->orders != seen) orderFrames.push_back(frame);
    seen = frog_->orders;
    Step();
  }
  ASSERT_GE(orderFrames.size(), 3u);
  EXPECT_EQ(orderFrames[0], 0);
  // The starting frame's time counts: the second order comes 14 or 15 frames on.
  EXPECT_NEAR(orderFrames[1] - orderFrames[0], 15, 1);
  EXPECT_NEAR(orderFrames[2] - orderFrames[1], 15, 1);
  auto* order = dynamic_cast<MoveToPositionIntent*>(frog_->GetIntent());
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(Logs().Count("No player event handler found."), 0);
}

TEST_F(PuzzleModeTest, ReleasingStopsTheFrogOnlyWhileItsOrderIsALeadOrder) {
  struct Case {
    const char* name;
    bool otherIntent;  // an object's intent replaced the lead order meanwhile
  };
  for (const Case& c : {Case{"lead order", false}, Case{"another intent", true}}) {
    SCOPED_TRACE(c.name);
    Load();
    hub_->OnPondWandering.Raise({1, 0});
    Step(3);
    auto stay = std::make_shared<StayIntent>();
    if (c.otherIntent) frog_->SetIntent(stay);
    hub_->OnStopPondWandering.Raise();
    EXPECT_FALSE(walking_->IsWalking());
    if (c.otherIntent) EXPECT_EQ(frog_->GetIntent(), stay.get());
    else EXPECT_EQ(frog_->GetIntent(), nullptr);
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
}

TEST_F(PuzzleModeTest, LeavingTheDefaultStateEndsTheWalkAndHoldingAgainStartsANewOneAtOnce) {
  Load();
  hub_->OnPondWandering.Raise({1, 0});
  Step(3);
  EnterPuzzleMode();
  EXPECT_FALSE(walking_->IsWalking());
  int before = frog_->orders;
  StepSeconds(0.6f);
  EXPECT_EQ(frog_->orders, before);
  mode_->QuitPuzzleMode();
  ASSERT_TRUE(Active("default"));
  hub_->OnPondWandering.Raise({0, 1});
  EXPECT_EQ(frog_->orders, before + 1);
}

TEST_F(PuzzleModeTest, InteractContinuesAHeldStoryBeforeAnythingElse) {
  // A runner without bubbles shows each line at once: every continue shows the next one.
  Load(R"(,
  {"id": "runner", "name": "Dialogue", "components": [{"type": "DialogueHandler"}, {"type": "RegisterDialogueHandler"}]})",
       2);
  std::ifstream in("tests/fixtures/dialogue/stories/dialogue.json");
  std::stringstream text;
  text << in.rdbuf();
  auto* story = GetContent().CreateAsset<StoryWrapper>("dialogue");
  story->Story.path = "stories/dialogue.json";
  story->Story.text = text.str();
  story->StartStoryAt("chat");
  auto* runner = FindComponent<DialogueHandler>("Dialogue");
  ASSERT_TRUE(runner->HasStory());
  ASSERT_EQ(runner->LineInfo()->Key, "chat_1");
  Logs().Clear();
  hub_->OnTryInteraction.Raise();
  EXPECT_EQ(runner->LineInfo()->Key, "chat_2");
  // The story came first: no selector was asked for.
  EXPECT_EQ(Logs().Count("could not find InteractableHandler."), 0) << Logs().Text();
  runner->StopDialogue();
  hub_->OnTryInteraction.Raise();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "default could not find InteractableHandler."), 1) << Logs().Text();
}

// The start menu has no dialogue runner: "Interact" goes to the selector without
// an error about the missing runner at every press.
TEST_F(PuzzleModeTest, WithoutADialogueRunnerInteractAsksOnlyTheSelector) {
  Load();
  Logs().Clear();
  hub_->OnTryInteraction.Raise();
  hub_->OnTryInteraction.Raise();
  EXPECT_EQ(Logs().Count("Missing reference for type DialogueHandler"), 0) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "default could not find InteractableHandler."), 2) << Logs().Text();
}

TEST_F(PuzzleModeTest, ADeflectionStepsNoneOneOrTwoCellsOnItsDominantAxis) {
  struct Case {
    Vector2 input;
    Vector2 step;
  };
  const Case cases[] = {
      {{0.2f, 0}, {0, 0}},     {{0.25f, 0}, {0, 0}},  {{0.3f, 0}, {1, 0}},    {{0.74f, 0}, {1, 0}},
      {{0.75f, 0}, {2, 0}},    {{1, 0}, {2, 0}},      {{-0.3f, 0.1f}, {-1, 0}}, {{0, -1}, {0, -2}},
      {{0.70710677f, 0.70710677f}, {0, 1}},  // 45 degrees: the tie goes vertical
      {{-0.5f, 0.5f}, {0, 1}},
  };
  for (const Case& c : cases) {
    Vector2 s = InputState_PuzzleMode::StepOf(c.input);
    EXPECT_EQ(s.x, c.step.x) << c.input.x << ", " << c.input.y;
    EXPECT_EQ(s.y, c.step.y) << c.input.x << ", " << c.input.y;
  }
}

TEST_F(PuzzleModeTest, AHeldDirectionAcceleratesAndTheCursorSettlesExactlyOnWholeCells) {
  Load();
  EnterPuzzleMode();
  std::vector<int> steps;  // frames at which the target moved
  Vector2 target = mode_->Target();
  hub_->OnPondWandering.Raise({0.3f, 0});  // one cell a step
  for (int frame = 0; frame < 90; ++frame) {
    if (mode_->Target().x != target.x) steps.push_back(frame);
    target = mode_->Target();
    Step();
  }
  ASSERT_GE(steps.size(), 6u);
  EXPECT_EQ(steps[0], 0);
  // 0.4 s, 0.8/3 s and 0.16 s, then every 0.1 s (frames of 1/60 s).
  const int gaps[] = {24, 16, 10, 6, 6};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(steps[i + 1] - steps[i], gaps[i], 1) << i;
  hub_->OnStopPondWandering.Raise();
  StepSeconds(2);
  EXPECT_FALSE(mode_->CursorMoving());
  Vector3 at = marker_->GetTransform().Position();
  EXPECT_EQ(at.x, std::round(at.x));
  EXPECT_EQ(at.y, std::round(at.y));
  EXPECT_EQ(at.x, mode_->Target().x);
  EXPECT_EQ(hand_->GetTransform().Position().x, at.x);
}

TEST_F(PuzzleModeTest, InteractLiftsDropsAndSwapsAndRefusesPinnedNotes) {
  Load();
  EnterPuzzleMode();
  // Hand empty over nothing: nothing.
  Tap({0, -0.3f});  // (0, -1)
  Interact();
  EXPECT_FALSE(hand_->_isUsed());
  EXPECT_EQ(Placed(), 0);
  // Hand empty over the pinned note: the refusal, nothing lifted.
  Tap({0, 1});  // (0, 1)
  Tap({0, 0.3f});  // (0, 2)
  Interact();
  EXPECT_FALSE(hand_->_isUsed());
  EXPECT_EQ(Placed(), 0);
  // Hand empty over a movable note: lifted.
  Tap({0, -1});  // (0, 0)
  Interact();
  EXPECT_EQ(hand_->_noteInHand(), Note("m1"));
  EXPECT_EQ(Placed(), 1);
  // Hand full over the pinned note: the refusal, the note stays in the hand.
  Tap({0, 1});  // (0, 2)
  Interact();
  EXPECT_EQ(hand_->_noteInHand(), Note("m1"));
  EXPECT_EQ(Placed(), 1);
  // Hand full over a movable note: swapped.
  Tap({1, 0});  // (2, 2)
  Tap({0, -1});  // (2, 0)
  Interact();
  EXPECT_EQ(hand_->_noteInHand(), Note("m2"));
  EXPECT_EQ(Placed(), 2);
  // Hand full over a free cell: dropped there.
  Tap({0, -1});  // (2, -2)
  Interact();
  EXPECT_FALSE(hand_->_isUsed());
  EXPECT_EQ(Placed(), 3);
  EXPECT_TRUE(GridCell::Same(Note("m2")->NoteTransform().Position(), {2, -2, 0}));
  EXPECT_FALSE(FindComponent<HintHighlighter>("highlighter")->_noteInHand);
}

TEST_F(PuzzleModeTest, QuittingWithANoteInTheHandIsRefusedOverANoteAndDropsOnAFreeCell) {
  Load();
  EnterPuzzleMode();
  Interact();  // lifts m1 at (0, 0)
  ASSERT_TRUE(hand_->_isUsed());
  Tap({0, 1});  // over the pinned note at (0, 2)
  hub_->OnPuzzleMode.Raise();
  EXPECT_TRUE(Active("puzzle"));
  EXPECT_TRUE(hand_->_isUsed());
  Tap({-1, 0});  // (-2, 2), free
  hub_->OnPuzzleMode.Raise();
  EXPECT_TRUE(Active("default"));
  EXPECT_FALSE(Active("puzzle"));
  EXPECT_FALSE(hand_->_isUsed());
  EXPECT_EQ(Placed(), 2);
  StepSeconds(0.5f);
  EXPECT_TRUE(GridCell::Same(Note("m1")->NoteTransform().Position(), {-2, 2, 0}));
}

TEST_F(PuzzleModeTest, SolvingASectionInPuzzleModeReturnsToTheDefaultState) {
  Load();
  EnterPuzzleMode();
  // m1 (0, 0) to (4, 0) and m2 (2, 0) to (6, 0): carry m2 first, then m1.
  Tap({1, 0});  // (2, 0)
  Interact();
  Tap({1, 0});  // (4, 0)
  Tap({1, 0});  // (6, 0)
  Interact();
  EXPECT_TRUE(Active("puzzle"));
  Tap({-1, 0});  // (4, 0)
  Tap({-1, 0});  // (2, 0)
  Tap({-1, 0});  // (0, 0)
  Interact();
  Tap({1, 0});  // (2, 0)
  Tap({1, 0});  // (4, 0)
  Interact();
  EXPECT_TRUE(FindComponent<NoteSection>("t")->GetIsSolved());
  EXPECT_TRUE(Active("default"));
  EXPECT_FALSE(Active("puzzle"));
}

TEST_F(PuzzleModeTest, ALoadDuringACursorMotionEndsItAndANewDirectionMovesTheCursorAgain) {
  Load();
  EnterPuzzleMode();
  hub_->OnPondWandering.Raise({1, 0});
  Step(5);
  ASSERT_TRUE(mode_->CursorMoving());
  // A load switches the hub's object off and on again: its routines end.
  hub_->Owner().SetActive(false);
  EXPECT_FALSE(mode_->CursorMoving());
  hub_->Owner().SetActive(true);
  if (!Active("puzzle")) EnterPuzzleMode();  // the hub starts in its entry state again
  Vector2 from = Cursor();
  hub_->OnPondWandering.Raise({0, 1});
  EXPECT_TRUE(mode_->CursorMoving());
  hub_->OnStopPondWandering.Raise();
  StepSeconds(1.5f);
  EXPECT_FALSE(mode_->CursorMoving());
  EXPECT_GT(Cursor().y, from.y + 1.5f);
}

}  // namespace
