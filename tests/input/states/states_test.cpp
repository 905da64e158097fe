// The pointer input states driven through the synthetic mouse on the fixed
// clock: where a press leads, what a tap does, holds, two fingers, the menu's
// drag threshold, and carrying, swapping and dropping notes.
#include "input/states/states_fixture.h"

namespace {

// World positions that must agree with where the loaded scene puts its objects. The notes reach
// 0.5 from their centre, so kGround, 1 away from kWalk in both x and y, is clear of it.
const Vector3 kWalk{0, 0, 0}, kPlain{2, 0, 0}, kPinned{-2, 0, 0}, kButton{4, 0, 0}, kRock{5, 0, 0},
    kSpare{2, 2, 0}, kGround{-1, 1, 0}, kMeadow{-5, 3, 0};

// ---------------------------------------------------------------------------
// Default state

TEST_F(StatesTest, WhereAPressLeads) {
  // The edge row sits at 2.509: the note centred on 2 ends at 2.5, which leaves the point 0.009
  // outside it yet still counted as a press on the note.
  struct Case {
    const char* name;
    Vector3 at;
    bool ui, alternative;
    const char* state;
  } cases[] = {{"on a note", kPlain, false, false, "select"},
               {"within 0.01 of a note's edge", {2.509f, 0, 0}, false, false, "select"},
               {"beside the notes", kGround, false, false, "drag"},
               {"on the interface over a note", kPlain, true, false, "default"},
               {"alternative press on a note", kPlain, false, true, "drag"}};
  Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one scene, so a row that failed to return to the default state would spoil
    // the next; the assert stops there.
    ASSERT_EQ(ActiveState(), "default");
    // Set before the pointer moves, so the interface hit is already in place when the button goes
    // down.
    uiHit_ = c.ui;
    MoveTo(c.at);
    if (c.alternative) {
      AlternativePress(true);
    } else {
      input_->Synthetic().MouseButton("left", true);
      Step();
    }
    EXPECT_EQ(ActiveState(), c.state);
    uiHit_ = false;
    if (c.alternative) AlternativePress(false);
    else Release();
    EXPECT_EQ(ActiveState(), "default") << "every release comes back to the default state";
  }
}

TEST_F(StatesTest, ADragBesideTheNotesStartsAndEndsTheCameraDragWithoutAMove) {
  Load();
  Press(kGround);
  EXPECT_EQ(cameraDowns, 1);
  MoveTo({-2, 2, 0}, 3);
  Release();
  EXPECT_EQ(cameraUps, 1);
  EXPECT_EQ(ActiveState(), "default");
  // Releasing a camera drag must not be taken for a tap that sends the frog walking.
  EXPECT_EQ(Raised("player_move"), 0);
}

TEST_F(StatesTest, TheMovableNoteUnderThePointerGlows) {
  Load();
  NoteAt("pinned")->Pin();
  MoveTo(kPlain, 20);
  EXPECT_GT(NoteAt("plain")->Glow(), 0.0f);
  MoveTo(kPinned, 20);
  EXPECT_EQ(NoteAt("pinned")->Glow(), 0.0f) << "pinned notes are skipped";
}

// ---------------------------------------------------------------------------
// Taps

TEST_F(StatesTest, WhatATapDoes) {
  struct Case {
    const char* name;
    Vector3 at;
    int clicks, moves, dust;
  } cases[] = {{"an object that can be clicked", kButton, 1, 0, 0},
               {"an interactive object without a click", kRock, 0, 0, 0},
               {"a note with walkable pieces", kWalk, 0, 1, 1},
               {"a note without", kPlain, 0, 0, 1}};
  Load();
  auto* button = FindComponent<ProbeClickable>("button");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters run on across rows, so each row compares differences. The third row raises
    // player_move once; the fourth expects 0 more although the total is still 1.
    const int clicks = button->clicks, moves = Raised("player_move"), dust = Dust();
    Press(c.at);
    ASSERT_EQ(ActiveState(), "select");
    Release();
    EXPECT_EQ(ActiveState(), "default");
    EXPECT_EQ(button->clicks - clicks, c.clicks);
    EXPECT_EQ(Raised("player_move") - moves, c.moves);
    EXPECT_EQ(Dust() - dust, c.dust);
    if (c.dust) {
      EXPECT_TRUE(Near(Find("dust")->GetTransform().Position(), c.at)) << "the dust puffs at the tap";
    }
  }
  // Only the first row clicks, so the handler recorded there must have survived the other three
  // taps.
  EXPECT_EQ(button->by, FindComponent<PlayerEventHandler>("frog")) << "the click names the frog";
}

TEST_F(StatesTest, ATapOnAnIntentActionStandingOnANoteWalksTheFrogThereAndItsActionFires) {
  Load();
  Press({-3, 1, 0});
  Release();
  // The intent takes the place of the ordinary tap result: neither a move event nor dust, though
  // the object stands on a note.
  EXPECT_EQ(Raised("player_move"), 0);
  EXPECT_EQ(Dust(), 0);
  auto* frog = FindComponent<PlayerEventHandler>("frog");
  ASSERT_EQ(frog->GetIntent(), FindComponent<MovementAction>("well"));
  // Stops on the frame the action fires, so the distance below is measured at that moment. The 300
  // steps only bound the wait if the frog never arrives.
  for (int i = 0; i < 300 && Raised("lamp_lit") == 0; ++i) Step();
  EXPECT_EQ(Raised("lamp_lit"), 1);
  EXPECT_LT((frog->GetTransform().Position() - Vector3{-3, 1, 0}).Length(), 0.15f) << "the frog walked to it";
  EXPECT_EQ(frog->GetIntent(), nullptr);
}

TEST_F(StatesTest, APressWhoseRayFindsNoNoteSelectsNothing) {
  Load();
  MoveTo(kGround);
  auto* def = FindComponent<InputState_Default>("default");
  // The change is forced because a real press on kGround leads to the camera drag; this is how the
  // selection state gets entered with no note under the pointer.
  def->ChangeState(FindComponent<InputState_NoteSelection>("select"));
  EXPECT_EQ(FindComponent<InputState_NoteSelection>("select")->SelectedNote(), nullptr);
  input_->Synthetic().MouseButton("left", true);
  StepSeconds(0.45f);
  EXPECT_EQ(ActiveState(), "select") << "the hold does nothing";
  EXPECT_FALSE(Hand()->isUsed);
  Release();
  EXPECT_EQ(Raised("player_move"), 0);
  EXPECT_EQ(ActiveState(), "default");
}

// ---------------------------------------------------------------------------
// Holds

TEST_F(StatesTest, AHoldLiftsAMovableNoteAndRefusesAPinnedOne) {
  Load();
  Hold(kPlain);
  EXPECT_EQ(ActiveState(), "carry");
  EXPECT_EQ(Hand()->_noteInHand(), NoteAt("plain"));
  EXPECT_EQ(Raised("note_picked_up"), 1);
  EXPECT_TRUE(FindComponent<HintHighlighter>("highlighter")->Enabled());
  Release();  // dropped where it was lifted
  EXPECT_EQ(ActiveState(), "default");
  EXPECT_FALSE(Hand()->isUsed);
  // Lets the dropped note settle before the next hold begins.
  StepSeconds(0.5f);

  NoteAt("pinned")->Pin();
  Hold(kPinned);
  // The refusal ends the selection while the button is still down, so the later release arrives in
  // the default state and finds nothing to tap.
  EXPECT_EQ(ActiveState(), "default");
  EXPECT_EQ(Raised("note_pickup_failed"), 1);
  EXPECT_TRUE(NoteAt("pinned")->IsMoving()) << "the refusal shake";
  EXPECT_FALSE(FindComponent<NoteSelection>("marker")->activeSelection);
  Release();
  EXPECT_EQ(Raised("player_move"), 0) << "the release after a refused hold is no tap";
}

TEST_F(StatesTest, TwoFingersTurnASelectionIntoACameraDrag) {
  Load();
  Press(kPlain);
  ASSERT_EQ(ActiveState(), "select");
  // The flag is set directly in the shared input data while the mouse button stays down, and the
  // next step acts on it.
  data->HasTwoFingers = true;
  Step();
  EXPECT_EQ(ActiveState(), "drag");
  EXPECT_FALSE(FindComponent<NoteSelection>("marker")->startSelection);
  EXPECT_EQ(cameraDowns, 1);
  data->HasTwoFingers = false;
  Release();
  EXPECT_EQ(ActiveState(), "default");
  EXPECT_FALSE(Hand()->isUsed);
}

// ---------------------------------------------------------------------------
// Note in the hand

TEST_F(StatesTest, AReleaseOverAMovableNoteSwapsThenReleasesAreIgnoredUntilAPress) {
  Load();
  Hold(kPlain);
  ASSERT_EQ(ActiveState(), "carry");
  MoveTo(kSpare);
  EXPECT_TRUE(Near(Hand()->GetTransform().Position(), kSpare)) << "the hand follows the pointer";
  // The button has been down since the hold, so this release is the one that ends the carry, and
  // over a movable note it swaps instead of dropping.
  Release();
  EXPECT_EQ(ActiveState(), "carry");
  EXPECT_EQ(Hand()->_noteInHand(), NoteAt("spare"));
  EXPECT_TRUE(FindComponent<InputState_NotePickedUp>("carry")->HasSwapped());
  StepSeconds(0.5f);
  EXPECT_TRUE(Near(NoteAt("plain")->NoteTransform().Position(), kSpare)) << "the held note took the other's cell";

  // The mouse button is already up, so a second release without a press in between is handed
  // straight to the state's handler.
  InputActionContext release;
  FindComponent<InputState_NotePickedUp>("carry")->OnPointerUp(release);
  EXPECT_EQ(Hand()->_noteInHand(), NoteAt("spare")) << "a release after a swap is ignored";
  MoveTo({1, -2, 0});
  // The press itself puts the note down: the state is back to default before the button is
  // released.
  Press({1, -2, 0});
  EXPECT_EQ(ActiveState(), "default");
  EXPECT_FALSE(Hand()->isUsed);
  StepSeconds(0.5f);
  EXPECT_TRUE(Near(NoteAt("spare")->NoteTransform().Position(), {1, -2, 0}));
  // One for the swap and one for the final drop; the ignored release adds none.
  EXPECT_EQ(Raised("note_placed"), 2);
  Release();
}

TEST_F(StatesTest, APressOverAPinnedNoteKeepsTheNoteInTheHand) {
  Load();
  NoteAt("pinned")->Pin();
  Hold(kPlain);
  Release();  // dropped back at once: lift it again and carry it over the pinned note
  StepSeconds(0.5f);
  Hold(kPlain);
  MoveTo(kPinned);
  // A pinned note can neither be swapped nor make room, so the release leaves the state and the
  // held note as they were.
  Release();
  EXPECT_EQ(ActiveState(), "carry");
  EXPECT_EQ(Hand()->_noteInHand(), NoteAt("plain"));
}

// ---------------------------------------------------------------------------
// Menu

TEST_F(StatesTest, InTheMenuATapOnWalkableGroundMovesAndADragDoesNot) {
  // The rows put the drag threshold between 40 and 60 pixels. The pointer returns to its start
  // each time, so comparing only the press and release points would take the 60 pixel drag for a
  // tap.
  struct Case {
    const char* name;
    Vector3 at;
    float travel;  // pixels the pointer goes right before coming back
    bool ui;
    int moves;
  } cases[] = {{"a tap on the meadow", kMeadow, 0, false, 1},
               {"within 0.5 of it", {-5.9f, 4.45f, 0}, 0, false, 1},
               {"farther away", {-5, 0, 0}, 0, false, 0},
               {"a wobble of 40 pixels", kMeadow, 40, false, 1},
               {"a drag of 60 pixels, back again", kMeadow, 60, false, 0},
               {"a press on the interface", kMeadow, 0, true, 0}};
  Load(0);
  ASSERT_EQ(ActiveState(), "menu");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int moves = Raised("menu_move_player"), downs = cameraDowns, ups = cameraUps;
    uiHit_ = c.ui;
    Press(c.at);
    if (c.travel > 0) {
      Vector2 p = Screen(c.at);
      input_->Synthetic().MouseMove({p.x + c.travel, p.y});
      // A step after each move lets the state see the far point; without it only the return
      // position would be noticed.
      Step();
      input_->Synthetic().MouseMove(p);
      Step();
    }
    // Cleared before the release, so swallowing it has to come from remembering where the press
    // began, not from what is under the pointer now.
    uiHit_ = false;
    Release();
    EXPECT_EQ(Raised("menu_move_player") - moves, c.moves);
    // The camera drag starts on each press outside the interface, even one that turns out to be a
    // tap.
    EXPECT_EQ(cameraDowns - downs, c.ui ? 0 : 1);
    EXPECT_EQ(cameraUps - ups, c.ui ? 0 : 1) << "a release after a press on the interface is swallowed";
    // This count is a total, not a difference, so the interface row has to stay last: a row after
    // it would expect 0 and find 1.
    EXPECT_EQ(Raised("reset_camera_timing"), c.ui ? 1 : 0);
    EXPECT_EQ(ActiveState(), "menu");
  }
}

// ---------------------------------------------------------------------------
// Bits and bad content

TEST_F(StatesTest, LayerMasksTakeTheLayerModuloThirtyTwo) {
  // Layer 35 wraps to 35 % 32 = 3 and so matches bit 3. With mask -1, layer 31 selects the sign
  // bit, where a test for a result above 0 instead of nonzero would fail.
  struct Case {
    int mask, layer;
    bool in;
  } cases[] = {{1 << 3, 3, true}, {1 << 3, 35, true}, {1 << 3, 4, false}, {-1, 31, true}, {0, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(InputState_NoteSelection::LayerMaskContains(c.mask, c.layer), c.in) << c.mask << " " << c.layer;
}

TEST_F(StatesTest, UnsetStatesMasksAndEventsAreContentErrors) {
  struct Case {
    const char* type;
    std::vector<std::string> fields;
  } cases[] = {
      {"InputState_Default", {"_MoveCamera", "_NoteSelection", "_vevazuNotes", "_noteHoverHandler"}},
      {"InputState_MoveCamera", {"_Default"}},
      {"InputState_Menu", {"_NavMesh", "_OnMovePlayer", "_OnResetCameraTiming"}},
      {"InputState_NoteSelection",
       {"_Default", "_MoveCamera", "_NotePickedUp", "_vevazuNoteMask", "_interactionMask", "_interactableMask",
        "_noteSelection", "_noteHolder", "_OnStartSelection", "_OnPlayerMove", "_OnNotePickedUp",
        "_OnNotePickedUpFailed"}},
      {"InputState_NotePickedUp",
       {"_Default", "_noteSelection", "_noteHolder", "_vevazuNotes", "_hintHighlighter", "_OnNotePlaced",
        "_OnResetCameraTimer"}},
      {"IntentAction", {"_intentSource"}},
      {"InteractableHandler", {"_highlightTemplate", "_interactableSelector"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Keeps the messages of the previous type out of this row's counts.
    Logs().Clear();
    int errors = 0;
    // The component is loaded with no fields at all, so each required reference should report
    // itself once.
    GetContent().LoadSceneText(std::string(R"({"objects": [{"id": "s", "active": false, "components": [{"type": ")") +
                                   c.type + R"("}]}]})",
                               "bad.json", -1, &errors, false);
    // The total catches an error beyond the listed fields, which the loop below would miss.
    EXPECT_EQ(errors, static_cast<int>(c.fields.size())) << Logs().Text();
    // The closing quote in the searched text matters: without it '_OnNotePickedUp' would also
    // match the message for '_OnNotePickedUpFailed' and count 2.
    for (const std::string& f : c.fields)
      EXPECT_EQ(Logs().Count(LogLevel::Error, std::string("bad.json: object 's': ") + c.type + ": field '" + f + "'"), 1)
          << f << "\n" << Logs().Text();
  }
}

TEST_F(StatesTest, AStateLeftUnsetAtRunTimeIsLoggedOnceAndTheMachineStays) {
  Load();
  // Cleared after loading, so the content check has already passed and the missing state is only
  // met when a press beside the notes needs it.
  FindComponent<InputState_Default>("default")->_MoveCamera = nullptr;
  // The second press meets the same missing state, which shows that the error is not logged again.
  for (int i = 0; i < 2; ++i) {
    Press(kGround);
    Release();
  }
  EXPECT_EQ(ActiveState(), "default");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "InputState_Default on 'default': _MoveCamera is not set"), 1) << Logs().Text();
}

}  // namespace
