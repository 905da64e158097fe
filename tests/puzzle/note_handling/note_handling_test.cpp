#include <cmath>

#include "../puzzle_fixture.h"

namespace {

// A board of two notes and two hints, the hand with its follower and marker, the
// hover and hint feedback, and the shared pointer state.
class NoteHandlingTest : public PuzzleTest {
 protected:
  void SetUp() override {
    PuzzleTest::SetUp();
    input_ = GetContent().CreateAsset<InputData>("input");
    settings_ = GetContent().CreateAsset<InputSettings>("input-settings");
    material_ = GetContent().CreateAsset<Material>("selection");
  }
  void LoadRig() {
    LoadScene(SceneJson({SectionJson("s", {"a", "b"}, {"ha", "hb"}, R"(, "_visibleAtStart": true)"),
                         NoteJson("a", "s", {0, 0, 0}, {2, 0, 0}), NoteJson("b", "s", {1, 0, 0}, {3, 0, 0}),
                         HintJson("ha", "s", {2, 0, 0}), HintJson("hb", "s", {3, 0, 0}), FieldJson({"s"}),
                         R"({"id": "rig", "components": [{"type": "NoteHoverHandler"}, {"type": "HintHighlighter"}]},
                            {"id": "marker", "components": [{"type": "NoteSelection"}]},
                            {"id": "hand", "components": [{"type": "NoteHolder", "fields": {
                               "_selection": "@marker/NoteSelection", "_noteHolderFollower": "@follower"}}]},
                            {"id": "follower"})"}));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    holder_ = FindComponent<NoteHolder>("hand");
    selection_ = FindComponent<NoteSelection>("marker");
    selection_->SelectionMaterial = material_;
    selection_->Settings = settings_;
    hover_ = FindComponent<NoteHoverHandler>("rig");
    hover_->_inputData = input_;
    highlighter_ = FindComponent<HintHighlighter>("rig");
    highlighter_->_inputData = input_;
    Step();
  }
  void MoveHand(Vector3 p) { Find("hand")->GetTransform().SetPosition(p); }

  InputData* input_ = nullptr;
  InputSettings* settings_ = nullptr;
  Material* material_ = nullptr;
  NoteHolder* holder_ = nullptr;
  NoteSelection* selection_ = nullptr;
  NoteHoverHandler* hover_ = nullptr;
  HintHighlighter* highlighter_ = nullptr;
};

TEST_F(NoteHandlingTest, APlainPickUpRidesTheFollowerAndASwapRidesTheHandAndEachTellsTheListeners) {
  LoadRig();
  std::vector<VevazuNote*> told;
  auto sub = NoteHolder::OnNoteHolderUpdate.Subscribe([&](VevazuNote* n) { told.push_back(n); });
  MoveHand({0.2f, 0.1f, 0});
  holder_->PickUpNote(Note("a"));
  EXPECT_TRUE(holder_->_isUsed());
  EXPECT_EQ(holder_->_noteInHand(), Note("a"));
  EXPECT_EQ(Note("a")->NoteTransform().Parent(), &Find("follower")->GetTransform());
  EXPECT_EQ(Find("follower")->GetTransform().Position(), (Vector3{0.2f, 0.1f, 0}));  // put at the hand
  Settle();

  holder_->SwitchNotes(Note("b"), {3.4f, 0.2f, -5});
  EXPECT_EQ(holder_->_noteInHand(), Note("b"));
  EXPECT_TRUE(holder_->_isUsed());
  EXPECT_EQ(Note("b")->NoteTransform().Parent(), &Find("hand")->GetTransform());
  Settle();
  EXPECT_TRUE(GridCell::Same(Note("a")->NoteTransform().Position(), {3, 0, 0}));  // z dropped to the board
  MoveHand({5, 2, 0});
  EXPECT_NEAR((Note("b")->NoteTransform().Position() - Vector3{5, 2, -0.1f}).Length(), 0, 1e-5);  // exactly with the hand

  holder_->PlaceNoteAt({3, 0, 0});
  Settle();
  EXPECT_FALSE(holder_->_isUsed());
  EXPECT_EQ(holder_->_noteInHand(), nullptr);
  EXPECT_TRUE(GridCell::Same(Note("b")->NoteTransform().Position(), {3, 0, 0}));
  EXPECT_TRUE(Note("b")->GetIsSolved());
  holder_->PlaceNoteAt({1, 1, 0});  // nothing held: nothing happens, nobody is told
  EXPECT_EQ(told, (std::vector<VevazuNote*>{Note("a"), Note("b"), nullptr}));

  // A swap for a note that may not be taken (b is moving) is refused.
  holder_->PickUpNote(Note("a"));
  Note("b")->TryFailedPickUp();
  holder_->TrySwitchNotes(Note("b"), {0, 0, 0});
  EXPECT_EQ(holder_->_noteInHand(), Note("a"));
}

TEST_F(NoteHandlingTest, AnEmergencyPlaceLeavesTheNoteWhereItIsWithoutMotionOrEvent) {
  LoadRig();
  holder_->PickUpNote(Note("a"));
  Settle();
  int told = 0;
  auto sub = NoteHolder::OnNoteHolderUpdate.Subscribe([&](VevazuNote*) { ++told; });
  Vector3 where = Note("a")->NoteTransform().Position();
  holder_->EmergencyPlaceNote();
  EXPECT_FALSE(holder_->_isUsed());
  EXPECT_EQ(holder_->_noteInHand(), nullptr);
  EXPECT_EQ(Note("a")->NoteTransform().Parent(), nullptr);
  EXPECT_NEAR((Note("a")->NoteTransform().Position() - where).Length(), 0, 1e-5);
  EXPECT_FALSE(Note("a")->IsMoving());
  EXPECT_EQ(told, 0);
}

TEST_F(NoteHandlingTest, TheCarriedNoteSwingsAgainstAMovingHandAndSpringsBackAtRest) {
  LoadRig();
  holder_->PickUpNote(Note("a"));
  Settle();
  // The hand moves towards +x at 1 unit per second: the note swings to negative angles.
  for (int i = 0; i < 60; ++i) {
    MoveHand(Find("hand")->GetTransform().Position() + Vector3{1.0f / 60, 0, 0});
    Step();
  }
  float swinging = holder_->_xDisplacement;
  EXPECT_LT(swinging, -5);
  EXPECT_GT(swinging, -15);  // the steady swing of that speed is -9 degrees
  EXPECT_NEAR(TiltOf(*Note("a")), swinging, 1e-3);
  // At rest it springs back with damping.
  Step(60);
  EXPECT_LT(std::fabs(holder_->_xDisplacement), 0.5f);

  // Between carries the hand's last position stays: the first step of the next carry
  // measures the whole jump since then.
  holder_->PlaceNoteAt({0, 0, 0});
  Settle();
  MoveHand(Find("hand")->GetTransform().Position() + Vector3{1, 0, 0});
  Step(30);
  holder_->PickUpNote(Note("a"));
  float before = holder_->_xDisplacement;
  Step(2);
  EXPECT_LT(holder_->_xDisplacement - before, -45);
}

TEST_F(NoteHandlingTest, ThePressFillsOverTheHoldTimeAnEarlyReleaseFadesAtThreePerSecond) {
  LoadRig();
  settings_->_defaultHoldTime = 0.6f;
  selection_->StartSelecting(Note("a"));
  EXPECT_TRUE(selection_->routineIsRunning());
  EXPECT_NEAR((Find("marker")->GetTransform().Position() - Vector3{0, 0, -0.001f}).Length(), 0, 1e-6);
  StepSeconds(0.3f);
  float alpha = selection_->Alpha();
  EXPECT_NEAR(alpha, 0.5f, 0.05f);
  EXPECT_NEAR(selection_->SelectionTimer(), alpha, 1e-6);
  EXPECT_NEAR(Note("a")->Glow(), alpha, 1e-6);  // from glow 0 towards 1

  selection_->StartSelecting(Note("b"));  // a second press during the fill is ignored
  EXPECT_NEAR(Find("marker")->GetTransform().Position().x, 0, 1e-6);

  // The input state releases early: the fill ends at its next step, the fade takes over.
  selection_->startSelection = false;
  selection_->activeSelection = false;
  selection_->StartRoutine(selection_->FadeOutSelection());
  Step();
  EXPECT_FALSE(selection_->routineIsRunning());
  StepSeconds(alpha / 3 - 0.05f);
  EXPECT_GT(selection_->Alpha(), 0);
  EXPECT_LT(selection_->Alpha(), 0.2f);
  StepSeconds(0.1f);
  EXPECT_FLOAT_EQ(selection_->Alpha(), 0);
}

TEST_F(NoteHandlingTest, ACompletedHoldIdlesUntilTheSelectionEndsAndPuzzleModeIsACursorUntilStopped) {
  LoadRig();
  selection_->StartSelecting(Note("a"));
  StepSeconds(0.45f);  // the settings' 0.4 s
  EXPECT_FALSE(selection_->routineIsRunning());
  EXPECT_TRUE(selection_->activeSelection);
  EXPECT_FLOAT_EQ(selection_->SelectionTimer(), 1);
  EXPECT_NEAR(Note("a")->Glow(), 1, 0.05f);
  selection_->EndSelection();
  StepSeconds(0.5f);
  EXPECT_FALSE(selection_->startSelection);
  EXPECT_FLOAT_EQ(selection_->Alpha(), 0);

  selection_->StartPuzzleMode();
  EXPECT_FLOAT_EQ(selection_->SelectionTimer(), 1);
  StepSeconds(0.5f);
  EXPECT_NEAR(selection_->Alpha(), 0.5f, 0.03f);
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(selection_->Alpha(), 1);  // it never leaves puzzle mode by itself
  selection_->StopPuzzleMode();
  StepSeconds(0.4f);
  EXPECT_FLOAT_EQ(selection_->Alpha(), 0);

  Find("marker")->GetTransform().SetPosition({4, 2, 0});
  EXPECT_EQ(selection_->GetPosition2D(), (Vector2{4, 2}));
  selection_->ResetPosition(3);
  EXPECT_EQ(Find("marker")->GetTransform().Position(), Vector3{});
  material_->SetFloat("_Alpha", 0.7f);
  Object::Destroy(Find("marker"));
  Step();
  EXPECT_FLOAT_EQ(material_->GetFloat("_Alpha", -1), 0);
  EXPECT_FLOAT_EQ(material_->GetFloat("_SelectionTimer", -1), 0);
}

TEST_F(NoteHandlingTest, HoverGlowStaysWithinZeroAndItsMaximumAndALiftedNoteFadesOut) {
  LoadRig();
  input_->PointerWorldPoint = {0.1f, -0.2f, 0};  // over a
  hover_->AddNoteToHover(Note("a"));
  hover_->AddNoteToHover(Note("a"));
  hover_->AddNoteToHover(Note("b"));
  EXPECT_EQ(hover_->HoveredNotes().size(), 2u);
  StepSeconds(1);
  EXPECT_FLOAT_EQ(Note("a")->Glow(), 0.4f);  // capped
  EXPECT_FLOAT_EQ(Note("b")->Glow(), 0);     // never lit, left the list
  EXPECT_EQ(hover_->HoveredNotes().size(), 1u);
  input_->PointerWorldPoint = {5, 5, 0};
  StepSeconds(0.3f);
  EXPECT_NEAR(Note("a")->Glow(), 0.1f, 0.02f);
  StepSeconds(0.2f);
  EXPECT_FLOAT_EQ(Note("a")->Glow(), 0);
  EXPECT_TRUE(hover_->HoveredNotes().empty());

  // The press takes the glow away from the hover; the lifted note loses its glow at 3 per second.
  input_->PointerWorldPoint = {0, 0, 0};
  hover_->AddNoteToHover(Note("a"));
  hover_->NoteSelectionStart();
  EXPECT_TRUE(hover_->HoveredNotes().empty());
  Note("a")->SetGlow(0.9f);
  holder_->PickUpNote(Note("a"));
  StepSeconds(0.2f);
  EXPECT_NEAR(Note("a")->Glow(), 0.3f, 0.06f);
  StepSeconds(0.15f);
  EXPECT_FLOAT_EQ(Note("a")->Glow(), 0);
}

TEST_F(NoteHandlingTest, TheHintUnderACarriedNoteClimbsToTwoAndEveryListedHintSinksBackToOne) {
  LoadRig();
  input_->PointerWorldPoint = {2.2f, 0.1f, 0};  // over ha
  highlighter_->TryAddHint(HintOf("ha"));
  highlighter_->TryAddHint(HintOf("hb"));
  highlighter_->TryAddHint(nullptr);
  EXPECT_EQ(highlighter_->Hints().size(), 2u);
  Step();
  EXPECT_EQ(highlighter_->Hints().size(), 1u);  // hb, not under the pointer, fell to 1 and left
  EXPECT_FLOAT_EQ(HintOf("hb")->Alpha(), 1);
  StepSeconds(0.25f);
  EXPECT_NEAR(HintOf("ha")->Alpha(), 1.5f, 0.05f);
  StepSeconds(0.5f);
  EXPECT_FLOAT_EQ(HintOf("ha")->Alpha(), 2);  // capped
  highlighter_->StopHighlights();             // the note is put down
  StepSeconds(0.5f);
  EXPECT_NEAR(HintOf("ha")->Alpha(), 1.5f, 0.05f);
  StepSeconds(0.6f);
  EXPECT_FLOAT_EQ(HintOf("ha")->Alpha(), 1);
  EXPECT_TRUE(highlighter_->Hints().empty());

  // Without a carried note a listed hint under the pointer only decays.
  HintOf("ha")->SetAlpha(1.2f);
  highlighter_->TryAddHint(HintOf("ha"));
  highlighter_->_noteInHand = false;
  Step(3);
  EXPECT_LT(HintOf("ha")->Alpha(), 1.2f);
}

TEST_F(NoteHandlingTest, TheGlowAndHighlightListsEmptyOnASceneUnloadAndDropDestroyedEntries) {
  LoadRig();
  Scene* rig = GetEngine().ActiveScene();
  for (SceneObject* root : rig->RootObjects())
    if (root->Name() == "rig") Object::DontDestroyOnLoad(root);
  input_->PointerWorldPoint = {2, 0, 0};  // over ha; a and b fade from their glow
  Note("a")->SetGlow(0.4f);
  Note("b")->SetGlow(0.4f);
  hover_->AddNoteToHover(Note("a"));
  hover_->AddNoteToHover(Note("b"));
  highlighter_->TryAddHint(HintOf("ha"));
  Object::Destroy(Find("b"));
  Step(2);
  EXPECT_EQ(hover_->HoveredNotes().size(), 1u);
  ASSERT_FALSE(hover_->HoveredNotes().empty());
  ASSERT_FALSE(highlighter_->Hints().empty());
  GetContent().SetBuildList({"scenes/a.json"});
  GetContent().LoadSceneNow(0);
  EXPECT_TRUE(hover_->HoveredNotes().empty());
  EXPECT_TRUE(highlighter_->Hints().empty());
}

}  // namespace
