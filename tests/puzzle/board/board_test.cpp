/*
 * Drives notes, sections and the playing field through scenes loaded from JSON text and checks the
 * poses, colliders, solved flags, events and visibility that result. A typical test loads a scene,
 * steps once so the objects get their first frame, calls a board method directly, then steps until
 * the motion is over. Solving travels upwards: a finished drop makes the note check itself, which
 * leads its section to check its notes, pin them and raise its events. The motion builders are
 * tested without a scene, and the closing test loads faulty scenes and reads the log.
 */
#include <cmath>

#include "../../platform/core/probe.h"
#include "../puzzle_fixture.h"
#include "story/story_wrapper.h"

namespace {

class BoardTest : public PuzzleTest {
 protected:
  void SetUp() override {
    // The solving test puts a Probe component in its scene, so the type has to be registered
    // before a scene is loaded.
    RegisterProbeTypes(Registry());
    PuzzleTest::SetUp();
  }
  // One visible section "s" with notes a (start 0,0; solved 1,0) and b (already on
  // its solved cell 2,0), a hint on a's target, and a hand with its follower.
  void LoadSection(const std::string& sectionFields = R"(, "_visibleAtStart": true)") {
    LoadScene(SceneJson({SectionJson("s", {"a", "b"}, {"h"}, sectionFields), NoteJson("a", "s", {0, 0, 0}, {1, 0, 0}),
                     NoteJson("b", "s", {2, 0, 0}, {2, 0, 0}), HintJson("h", "s", {1, 0, 0}),
                     R"({"id": "hand", "transform": {"position": [3, 1, 0]}})",
                     R"({"id": "follower", "transform": {"position": [3, 1, 0]}})"}));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    // The first frame matters: a note that starts on its solved cell, as b does, counts as solved
    // from then on.
    Step();
  }
  Transform& T(const std::string& id) { return Find(id)->GetTransform(); }
};

// Each case loads a fresh section, gives the tile a known tilt, makes one move and compares the
// tilt afterwards.
TEST_F(BoardTest, LiftDropAndSwapEndPosesKeepOrRenewTheTilt) {
  struct Case {
    const char* name;
    bool lift;        // into a carrier, else onto a cell
    bool isSwitch;
    bool keepsTilt;   // a swap keeps the earlier tilt; a plain move draws a new one
  };
  const Case cases[] = {
      {"plain lift", true, false, false},
      {"swap lift", true, true, true},
      {"plain drop", false, false, false},
      {"swap drop", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadSection();
    VevazuNote* a = Note("a");
    // A drop needs a carried note, so the note is lifted first and the lift is left to finish.
    if (!c.lift) {
      a->PickUpNote(T("follower"), false);
      Settle();
    }
    // Set after the preparing lift, because a plain lift draws a new tilt and would overwrite it.
    // 0.7 degrees lies inside the permitted range of -1 to 1, so the range check below cannot tell
    // a kept tilt from a new one; only the comparison with 0.7 does.
    a->GetMeshTransform()->SetLocalRotation(Quaternion::Euler(0, 0, 0.7f));
    // The drop point (1.4, -0.2) rounds to cell (1, 0), which is the solved cell of a. That is why
    // the drop cases also expect a solved note.
    if (c.lift) a->PickUpNote(T(c.isSwitch ? "hand" : "follower"), c.isSwitch);
    else a->PlaceNoteAt({1.4f, -0.2f, 0}, c.isSwitch);
    EXPECT_TRUE(a->IsMoving());
    Settle();
    EXPECT_FALSE(a->IsMoving());
    if (c.lift) {
      EXPECT_EQ(a->NoteTransform().Parent(), &T(c.isSwitch ? "hand" : "follower"));
      // A carried note rests 0.1 in front of its carrier on the z axis, and its collider stays off
      // until it is dropped.
      EXPECT_NEAR((a->NoteTransform().LocalPosition() - Vector3{0, 0, -0.1f}).Length(), 0, 1e-5);
      EXPECT_FALSE(a->HasActiveCollider());
    } else {
      EXPECT_EQ(a->NoteTransform().Parent(), &T("s"));
      EXPECT_TRUE(GridCell::Same(a->NoteTransform().LocalPosition(), {1, 0, 0}));
      EXPECT_TRUE(a->HasActiveCollider());
    }
    EXPECT_EQ(a->GetIsSolved(), !c.lift);
    float tilt = TiltOf(*a);
    EXPECT_LE(std::fabs(tilt), 1.0f + 1e-4f);
    if (c.keepsTilt) EXPECT_NEAR(tilt, 0.7f, 1e-3);
    else EXPECT_GT(std::fabs(tilt - 0.7f), 1e-3);
    EXPECT_NEAR(a->GetMeshTransform()->LocalScale().x, 0.96f, 1e-6);
    // The next case loads the same ids again, so this scene has to go first.
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
}

TEST_F(BoardTest, AMoveStartsTheTileAtOnePopsItToAboutOneThirtyFiveAndSettlesAtPointNinetySix) {
  LoadSection();
  VevazuNote* a = Note("a");
  a->PickUpNote(T("follower"), false);
  std::vector<float> scales;
  // The scale is recorded before each step, so the first sample is the tile's scale before any
  // frame of the move has run.
  while (a->IsMoving()) {
    scales.push_back(a->GetMeshTransform()->LocalScale().x);
    Step();
  }
  // Stops the test here when there are too few samples; front() and the dereferenced maximum need
  // a non-empty list.
  ASSERT_GT(scales.size(), 10u);
  EXPECT_NEAR(scales.front(), 1.0f, 1e-5);
  float peak = *std::max_element(scales.begin(), scales.end());
  size_t at = static_cast<size_t>(std::max_element(scales.begin(), scales.end()) - scales.begin());
  EXPECT_NEAR(peak, 1.35f, 0.02f);
  // The peak's index divided by the sample count gives its place in the move. In a move of 15
  // samples one frame is worth about 0.07, so the tolerance of 0.08 lets the peak fall one frame
  // early or late.
  EXPECT_NEAR(static_cast<float>(at) / static_cast<float>(scales.size()), 0.36f, 0.08f);
  EXPECT_NEAR(a->GetMeshTransform()->LocalScale().x, 0.96f, 1e-6);
}

TEST_F(BoardTest, TheLastDropSolvesAtTheEndOfTheMoveWhileTheNoteStillMovesAndOnlyOnce) {
  LoadSection();
  VevazuNote* a = Note("a");
  VevazuNote* b = Note("b");
  // b started on its solved cell: solved from its first frame, yet nothing checked the section.
  EXPECT_TRUE(b->GetIsSolved());
  EXPECT_FALSE(Section("s")->GetIsSolved());
  int celebrations = 0, navMeshUpdates = 0;
  bool movingDuringSolve = false;
  // This event belongs to the class, not to one section, while OnUpdateNavMesh below is subscribed
  // on the section itself. Both handlers write to locals of this test by reference. Whether a is
  // moving has to be recorded inside the handler, because it is at rest once Settle returns.
  auto c = NoteSection::OnCelebrateSolving.Subscribe([&](const std::vector<Ref<VevazuNote>>& notes) {
    ++celebrations;
    EXPECT_EQ(notes.size(), 2u);
    movingDuringSolve = a->IsMoving();
  });
  auto u = Section("s")->OnUpdateNavMesh.Subscribe([&](const std::vector<Ref<NavMeshLink>>&) {
    ++navMeshUpdates;
    // The section is marked solved before the event goes out, so a listener can already rely on
    // the flag.
    EXPECT_TRUE(Section("s")->GetIsSolved());
  });
  a->PickUpNote(T("follower"), false);
  Settle();
  a->PlaceNoteAt({1, 0, 0}, false);
  Step(10);  // 1/6 s into the 0.25 s move
  // The note is heading for its solved cell, but the solve waits for the end of the move.
  EXPECT_EQ(celebrations, 0);
  Settle();
  EXPECT_EQ(celebrations, 1);
  EXPECT_TRUE(movingDuringSolve);
  EXPECT_TRUE(Section("s")->GetIsSolved());
  EXPECT_TRUE(a->IsPinned() && b->IsPinned());
  // A second check of the solved section (a developer shortcut re-placing notes) does nothing.
  Section("s")->CheckForSectionSolved();
  // Both ways into the check are tried, through the section and through a note; neither may raise
  // the events again.
  a->CheckIfSolved();
  EXPECT_EQ(celebrations, 1);
  EXPECT_EQ(navMeshUpdates, 1);
}

TEST_F(BoardTest, SolvingPinsFadesTheHintsAndRaisesEverythingButTheRevealWhenAsked) {
  // Note a starts on its solved cell and is the section's only note, so one CheckIfSolved call
  // solves the section without any move.
  LoadScene(SceneJson({SectionJson("s", {"a"}, {"h"},
                               R"(, "_visibleAtStart": true, "_showNextSectionAfterSolve": false, "_activeOnSolved": ["@bridge"],
                                  "OnSectionSolved": [{"target": "@bridge/Probe", "method": "Ping"}])"),
                   NoteJson("a", "s", {1, 0, 0}, {1, 0, 0}, R"(, "_NavMeshObjects": ["@piece"])"),
                   HintJson("h", "s", {1, 0, 0}), R"({"id": "piece", "parent": "a"})",
                   R"({"id": "bridge", "components": [{"type": "Probe"}]})", SectionJson("next", {}, {}),
                   FieldJson({"s", "next"})}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // Drops what loading and the first step wrote, so the later comparison sees only what the solve
  // causes.
  Journal().clear();
  // Objects listed in _activeOnSolved and _NavMeshObjects are kept off until the solve switches
  // them on.
  EXPECT_FALSE(Find("bridge")->ActiveSelf());
  EXPECT_FALSE(Find("piece")->ActiveSelf());
  HintOf("h")->SetAlpha(2);  // highlighted when the solve comes
  int reveals = 0;
  auto r = Section("s")->OnEnableNextSection.Subscribe([&](NoteSection*) { ++reveals; });
  Note("a")->CheckIfSolved();
  EXPECT_TRUE(Section("s")->GetIsSolved());
  EXPECT_TRUE(Find("bridge")->ActiveSelf());
  EXPECT_TRUE(Find("piece")->ActiveSelf());
  EXPECT_TRUE(Find("a")->IsStatic());
  EXPECT_TRUE(Find("a_mesh")->IsStatic());
  EXPECT_FALSE(FindComponent<SortingGroup>("a")->Enabled());
  // The order is part of the check: the bridge is activated first, and only then does
  // OnSectionSolved call Ping on it.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"bridge:Awake", "bridge:OnEnable", "bridge:Ping"}));
  EXPECT_EQ(reveals, 0);
  EXPECT_FALSE(Find("next")->ActiveSelf());
  EXPECT_FLOAT_EQ(HintOf("h")->Alpha(), 1);  // the fade's first step sets 1 whatever it was
  // Half of a 1.5 s fade gives an alpha of about 0.5. The 0.8 s that follow bring the total to
  // 1.55 s, past the end, where the hint object is also switched off.
  StepSeconds(0.75f);
  EXPECT_NEAR(HintOf("h")->Alpha(), 0.5f, 0.03f);
  StepSeconds(0.8f);
  EXPECT_FLOAT_EQ(HintOf("h")->Alpha(), 0);
  EXPECT_FALSE(Find("h")->ActiveSelf());
}

TEST_F(BoardTest, AnEmptySectionSolvesOnADirectCheck) {
  LoadScene(SceneJson({SectionJson("s", {}, {}, R"(, "_visibleAtStart": true)")}));
  Step();
  // With no notes there is no drop to start the check, so it is called directly. No unsolved note
  // stands in the way, and the section counts as solved.
  Section("s")->CheckForSectionSolved();
  EXPECT_TRUE(Section("s")->GetIsSolved());
}

TEST_F(BoardTest, ShowSectionIgnoresOutOfRangeAndActiveEntriesAndAStoryTagRevealsByIndex) {
  LoadScene(SceneJson({SectionJson("s1", {"a"}, {}, R"(, "_visibleAtStart": true)"), NoteJson("a", "s1", {0, 0, 0}, {1, 0, 0}),
                   SectionJson("s2", {"b", "c"}, {}), NoteJson("b", "s2", {0, 2, 0}, {1, 2, 0}),
                   NoteJson("c", "s2", {1, 3, 0}, {2, 2, 0}), FieldJson({"s1", "s2"})}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  EXPECT_FALSE(Find("s2")->ActiveSelf());
  EXPECT_FALSE(Find("b")->ActiveSelf());
  PlayingField* field = Field();
  // The field has two sections, so 0 and 1 are the valid indices; -1 and 2 lie just outside on
  // either side.
  field->ShowSection(-1);  // the tag "section.0"
  field->ShowSection(2);
  EXPECT_FALSE(Find("s2")->ActiveSelf());
  field->ShowSection(0);  // already active: no sound, no scale-in
  EXPECT_FALSE(Note("a")->IsMoving());
  EXPECT_FLOAT_EQ(Find("a")->GetTransform().LocalScale().x, 1);

  // Tags count from 1 and the event carries an index from 0, so "section.2" arrives as 1 and
  // reveals s2.
  StoryWrapper::OnRevealSection.Raise(1);  // the tag "section.2"
  EXPECT_TRUE(Find("s2")->ActiveSelf());
  EXPECT_TRUE(Section("s2")->IsVisible());
  // Both notes count as moving at once, even if their scale-in is still waiting out its delay. The
  // collider stays off for the whole time.
  EXPECT_TRUE(Note("b")->IsMoving() && Note("c")->IsMoving());
  EXPECT_FALSE(Note("b")->HasActiveCollider());
  EXPECT_NEAR(Find("b")->GetTransform().LocalScale().x, 0.001f, 1e-6);
  // The longest case is 0.25 + 1 = 1.25 s, so 1.3 s is enough for each delay that can be drawn.
  StepSeconds(1.3f);  // up to 0.25 s of delay and 1 s of scale-in
  EXPECT_FALSE(Note("b")->IsMoving());
  EXPECT_FLOAT_EQ(Find("b")->GetTransform().LocalScale().x, 1);
  EXPECT_TRUE(Note("b")->HasActiveCollider());
  EXPECT_EQ(field->IndexOfSection(Section("s2")), 1);
  EXPECT_EQ(field->IndexOfSection(nullptr), -1);
}

TEST_F(BoardTest, GetNoteSkipsPinnedMovingAndInactiveNotesAndGetHintLooksAtNoActivity) {
  LoadScene(SceneJson({SectionJson("s", {"free", "pinned", "moving", "off"}, {"h", "hoff"}, R"(, "_visibleAtStart": true)"),
                   NoteJson("free", "s", {0, 0, 0}, {5, 5, 0}), NoteJson("pinned", "s", {1, 0, 0}, {5, 5, 0}),
                   NoteJson("moving", "s", {2, 0, 0}, {5, 5, 0}), NoteJson("off", "s", {3, 0, 0}, {5, 5, 0}),
                   HintJson("h", "s", {0, 0, 0}), HintJson("hoff", "s", {4, 0, 0}), FieldJson({"s"})}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  Note("pinned")->Pin();
  // A refused pick-up starts the shake, which makes the note moving. No step follows before the
  // lookups, so it is still shaking when they run.
  Note("moving")->TryFailedPickUp();
  Find("off")->SetActive(false);
  Find("hoff")->SetActive(false);
  struct Case {
    const char* name;
    Vector3 at;
    bool returnPinned;
    const char* expected;  // note id, or "" for none
  };
  // Positions are rounded to a cell and depth is ignored: (0.4, -0.5, 0.2) becomes (0, 0), and
  // (0.6, 1.4) becomes (1, 1), which is empty. Asking for pinned notes also lets moving ones
  // through, but not inactive ones.
  const Case cases[] = {
      {"rounded to the free note", {0.4f, -0.5f, 0.2f}, false, "free"},
      {"pinned skipped", {1, 0, 0}, false, ""},
      {"pinned asked for", {1, 0, 0}, true, "pinned"},
      {"moving skipped", {2, 0, 0}, false, ""},
      {"moving asked for", {2, 0, 0}, true, "moving"},
      {"inactive never", {3, 0, 0}, true, ""},
      {"empty cell", {0.6f, 1.4f, 0}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VevazuNote* found = Field()->GetNote(c.at, c.returnPinned);
    EXPECT_EQ(found, *c.expected ? Note(c.expected) : nullptr);
  }
  EXPECT_EQ(Field()->GetHint({0.2f, 0.3f, 0}), HintOf("h"));
  // The hint at (4, 0) was switched off above and is still found, unlike an inactive note.
  EXPECT_EQ(Field()->GetHint({4, 0, 0}), HintOf("hoff"));
  EXPECT_EQ(Field()->GetHint({4, 1, 0}), nullptr);
}

TEST_F(BoardTest, TheRefusalShakeAndTheCelebrationBounceReturnTheTileToRest) {
  LoadSection();
  VevazuNote* a = Note("a");
  a->TryFailedPickUp();
  EXPECT_TRUE(a->IsMoving());
  EXPECT_FALSE(a->CanBePickedUp());
  StepSeconds(0.1f);
  a->TryFailedPickUp();  // ignored while the shake runs
  EXPECT_NE(a->GetMeshTransform()->LocalPosition().x, 0);
  // 0.22 s after the first refusal the shake must be over. The second call at 0.1 s may not
  // restart or extend it.
  StepSeconds(0.12f);
  EXPECT_FALSE(a->IsMoving());
  // An exact comparison: the tile has to come back to its origin without leaving a small offset
  // that repeated shakes could add up.
  EXPECT_EQ(a->GetMeshTransform()->LocalPosition(), Vector3{});
  EXPECT_TRUE(a->CanBePickedUp());

  a->CelebrateSolving();
  EXPECT_FALSE(a->IsMoving());  // the bounce does not make the note moving
  // IsMoving says nothing about the bounce, so the test steps by time: at 0.15 s the tile is up
  // and enlarged, at 0.4 s it is back at its resting scale of 0.96.
  StepSeconds(0.15f);
  EXPECT_GT(a->GetMeshTransform()->LocalPosition().y, 0.03f);
  EXPECT_GT(a->GetMeshTransform()->LocalScale().x, 1.0f);
  StepSeconds(0.25f);
  EXPECT_EQ(a->GetMeshTransform()->LocalPosition(), Vector3{});
  EXPECT_FLOAT_EQ(a->GetMeshTransform()->LocalScale().x, 0.96f);
}

// The builders return functions of progress from 0 to 1, so they can be sampled directly without
// an engine or a scene.
TEST(NoteMotionBuilders, ArcsBowSidewaysAndTheSwapTurnPeaksHalfwayAndReturns) {
  auto arc = VevazuNote::CreateArcPath({0, 0, 0}, {0, 2, 0}, 1.25f);
  EXPECT_NEAR(arc(0.5f).x, -0.625f, 1e-6);  // height/2 beside the chord, towards -x
  EXPECT_NEAR(arc(0.5f).y, 1, 1e-6);
  EXPECT_EQ(arc(1.5f), arc(1));              // clamped
  Quaternion start = Quaternion::Euler(0, 0, 0.5f), end = Quaternion::Euler(0, 0, -0.8f);
  auto turn = VevazuNote::Create3DRotation(start, end, Quaternion::Euler(0, -4, 0));
  Vector3 peak = turn(0.5f).EulerAngles();
  // EulerAngles may report a negative angle as its positive equivalent, for example -4 as 356.
  // Subtracting 360 above 180 brings it back before the comparison; the z check below does the
  // same.
  EXPECT_NEAR(peak.y > 180 ? peak.y - 360 : peak.y, -4, 0.05);
  for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
    float z = turn(t).EulerAngles().z;
    EXPECT_LE(std::fabs(z > 180 ? z - 360 : z), 1.0f + 1e-4f) << t;
  }
  // The swap turn ends at the start rotation of 0.5 degrees and not at the end rotation of -0.8;
  // the flat rotation below does reach its end.
  EXPECT_LT(Quaternion::Angle(turn(1), start), 0.05f);  // a swapped note keeps its tilt
  auto flat = VevazuNote::CreateFlatRotation(start, end);
  EXPECT_LT(Quaternion::Angle(flat(1), end), 0.01f);
  EXPECT_LT(Quaternion::Angle(flat(2), end), 0.01f);   // clamped
}

TEST_F(BoardTest, BadBoardContentIsReportedNamingFileObjectAndField) {
  struct Case {
    const char* name;
    std::string scene;
    int errors, warnings;
    const char* message;
  };
  // Each row gives a scene, the exact error and warning counts, and one message to find. Some
  // messages leave out the file and object, so they match as part of a log line. In the last row
  // the start and the solved position are each off the grid, which makes two warnings and no
  // error.
  const std::vector<Case> cases = {
      {"section off the origin",
       SceneJson({R"({"id": "s", "transform": {"position": [1, 0, 0]}, "components": [{"type": "NoteSection"}]})"}), 1, 0,
       "board.json: object 's': NoteSection: field 'transform': is not the identity"},
      {"scaled section", SceneJson({R"({"id": "s", "transform": {"scale": 2}, "components": [{"type": "NoteSection"}]})"}),
       1, 0, "NoteSection: field 'transform': is not the identity"},
      {"null link entry",
       SceneJson({R"({"id": "s", "components": [{"type": "NoteSection", "fields": {"_NavMeshLinks": [null]}}]})"}), 1, 0,
       "board.json: object 's': NoteSection: field '_NavMeshLinks': entry 0 is not set"},
      {"bare note", SceneJson({R"({"id": "n", "components": [{"type": "VevazuNote"}]})"}), 4, 0,
       "board.json: object 'n': VevazuNote: field '_PickUpProperty': is not set"},
      {"hint without its writer", SceneJson({R"({"id": "h", "components": [{"type": "Hint"}]})"}), 1, 0,
       "board.json: object 'h': Hint: field '_materialPropertyBlock': is not set"},
      {"half cells warn", SceneJson({SectionJson("s", {"a"}, {}), NoteJson("a", "s", {0.5f, 0, 0}, {1, 0.25f, 0})}), 0, 2,
       "board.json: object 'a': VevazuNote: field '_solvedPosition': (1, 0.25, 0) is not a whole-number cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below read the whole log, so entries from the previous case have to be removed
    // first.
    Logs().Clear();
    int errors = 0;
    Scene* s = GetContent().LoadSceneText(c.scene, "board.json", -1, &errors);
    // Errors in the content are counted and logged, but the load still returns a scene, which is
    // unloaded before the next case.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(errors, c.errors) << Logs().Text();
    EXPECT_EQ(Logs().Warnings(), c.warnings) << Logs().Text();
    EXPECT_EQ(Logs().Count(c.message), 1) << Logs().Text();
    GetEngine().UnloadScene(*s);
  }
}

}  // namespace
