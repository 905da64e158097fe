/*
 * Checks how notes are revealed: SwapNotes gives a note's tile a new material and tile index,
 * switches the cannon on and has it celebrate the note. The scenes are built as JSON from small
 * helpers, in which a note's id also leads to its mesh, tile writer and bundle. Two probes stand
 * in for services reached through interfaces, and the names and game times the cannon probe
 * records are what the order and timing checks compare. Further tests cover a decoy that copies a
 * tile, a tutorial that shares its marker material with the scene, and the messages for incomplete
 * content.
 */
#include <cmath>
#include <string>
#include <vector>

#include "../puzzle_fixture.h"
#include "foundation/singleton.h"

namespace {

// The confetti cannon's stand-in: remembers each note it celebrates and when.
class CannonProbe : public Component, public INoteCelebration {
 public:
  // Parallel to times: entry i of both belongs to the same celebration, since CelebrateNote
  // appends to the two together.
  std::vector<std::string> notes;
  std::vector<double> times;
  // A null note is recorded as "none", so such a call would show up in the list and fail a
  // comparison instead of crashing the probe. The game time is read during the call, so it marks
  // the frame of the reveal.
  void CelebrateNote(VevazuNote* note) override {
    notes.push_back(note ? note->Owner().Name() : "none");
    times.push_back(Time::GameTime());
  }
  // The probe has no fields to set from a scene, yet the template is still present for the type's
  // registration.
  template <class B>
  static void Describe(B&) {}
};

// The scene-flow service's stand-in: the object that holds the persistent marker.
class MarkerRootProbe : public Component, public INoteSelectionRoot {
 public:
  // Returns the probe's own object, so whatever is parented under it in the scene, such as the
  // marker, can be found by searching its children.
  SceneObject* NoteSelectionRoot() override { return &Owner(); }
  void Awake() override {
    // Without a referencer the probe simply stays unregistered.
    if (Referencer* r = Referencer::Instance()) r->Register<INoteSelectionRoot>(this);
  }
  template <class B>
  static void Describe(B&) {}
};

// LoadRow serves the tests on rows and on the cannon's countdown; tests that need other bundles or
// a decoy assemble their scenes from the same two JSON helpers.
class NoteRevealTest : public PuzzleTest {
 protected:
  void SetUp() override {
    // The probes are named by type string in the scenes, so they are registered before any scene
    // is loaded.
    Registry().Add<CannonProbe>("CannonProbe");
    Registry().Add<MarkerRootProbe>("MarkerRootProbe");
    PuzzleTest::SetUp();
  }

  // A tile index writer for the note's tile, so bundles and decoys can name it.
  static std::string TileIndex(const std::string& note, int index) {
    // Begins with a comma because NoteJson appends it to an existing component list. The writer
    // has to end up on the note's mesh object, since Bundle refers to it there. TileIndex("n0",
    // 9), for example, makes n0's tile start with _TileIndex 9.
    return R"(, {"type": "SetMaterialPropertyBlock", "fields": {"renderer": "@)" + note +
           R"(_mesh/SpriteRenderer", "tilePosition": )" + std::to_string(index) +
           R"(, "nameOfMaterialProperty": "_TileIndex"}})";
  }
  static std::string Bundle(const std::string& note, int newIndex, const std::string& extra = "") {
    // All references derive from the note's id, so the note must have been built with a TileIndex
    // writer or NoteIndex would point at nothing. The `extra` text goes in before the closing
    // brace and starts with a comma, as in `, "SetActive": "@extra"`.
    return R"({"Note": "@)" + note + R"(/VevazuNote", "MeshRenderer": "@)" + note +
           R"(_mesh/SpriteRenderer", "NoteIndex": "@)" + note + R"(_mesh/SetMaterialPropertyBlock", "NewMaterial": "asset:assets/puzzle/revealed.json", "NewIndex": )" +
           std::to_string(newIndex) + extra + "}";
  }
  // Notes n0..n(count-1) in a visible section, one bundle each (new index 10 + i),
  // the cannon probe (inactive) and the swapper.
  void LoadRow(int count, const std::string& swapFields = "") {
    std::vector<std::string> objects, ids;
    std::string bundles;
    for (int i = 0; i < count; ++i) ids.push_back("n" + std::to_string(i));
    objects.push_back(SectionJson("s", ids, {}, R"(, "_visibleAtStart": true)"));
    for (int i = 0; i < count; ++i) {
      // Note i starts at (i, 0) and is solved at (i, 5), so none is solved at the start. Its tile
      // begins with index i and is revealed as 10 + i, so in a row of four the old values 0 to 3
      // cannot be mistaken for the new ones, 10 to 13.
      objects.push_back(NoteJson(ids[static_cast<size_t>(i)], "s", {static_cast<float>(i), 0, 0}, {static_cast<float>(i), 5, 0},
                                 "", TileIndex(ids[static_cast<size_t>(i)], i)));
      bundles += (i ? ", " : "") + Bundle(ids[static_cast<size_t>(i)], 10 + i);
    }
    // Starting inactive means that a cannon found on later was switched on by a reveal.
    objects.push_back(R"({"id": "cannon", "active": false, "components": [{"type": "CannonProbe"}]})");
    objects.push_back(R"({"id": "swap", "components": [{"type": "SwapNotes", "fields": {"_vazarivivuzave": "@cannon", "_bundles": [)" +
                      bundles + "]" + swapFields + "}}]}");
    LoadScene(SceneJson(objects));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
  }
  SwapNotes* Swapper() const { return FindComponent<SwapNotes>("swap"); }
  CannonProbe* Cannon() const { return FindComponent<CannonProbe>("cannon"); }
  bool CannonOn() const { return Find("cannon")->ActiveSelf(); }
};

// The waits follow a cubic ease-out from 0.8 s to 0.2 s: 0.2 + 0.6 * (1 - t)^3 with t = i / (count
// - 1). For the second of four, t = 1/3 gives 0.2 + 0.6 * 8/27 = 0.3778. A single bundle waits the
// full 0.8 s.
TEST_F(NoteRevealTest, ARowWaitsAlongTheEaseOutBeforeItsCallbackAndARepeatWhileItRunsIsIgnored) {
  struct Case {
    const char* name;
    int count;
    std::vector<float> waits;  // after each reveal; the last one ends in the callback
  };
  const Case cases[] = {
      {"a single bundle", 1, {0.8f}},
      {"a row of four", 4, {0.8f, 0.3778f, 0.2222f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRow(c.count);
    int called = 0, ignoredCalled = 0;
    double calledAt = 0;
    Swapper()->SwapAllNotes([&] {
      ++called;
      calledAt = Time::GameTime();
    });
    // Requested while the first row is running, so both the request and its callback are dropped;
    // the callback is not queued for later.
    Swapper()->SwapAllNotes([&] { ++ignoredCalled; });
    // The row of four takes 0.8 + 0.3778 + 0.2222 + 0.2 = 1.6 s, so 3 s covers either case.
    StepSeconds(3);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(ignoredCalled, 0);
    EXPECT_FALSE(Swapper()->IsSwappingAll());
    ASSERT_EQ(Cannon()->times.size(), static_cast<size_t>(c.count));
    for (size_t i = 0; i < c.waits.size(); ++i) {
      // The last reveal has no successor, so its wait is measured up to the moment the callback
      // ran.
      double next = i + 1 < Cannon()->times.size() ? Cannon()->times[i + 1] : calledAt;
      // Waits end on frame boundaries.
      EXPECT_NEAR(next - Cannon()->times[i], c.waits[i], kFrame + 1e-4) << "wait " << i;
      // The measured gap may be off by a frame, so the formula is also checked directly, with a
      // much tighter tolerance.
      EXPECT_NEAR(SwapNotes::RowWait(static_cast<int>(i), c.count), c.waits[i], 1e-4);
      EXPECT_EQ(Cannon()->notes[i], "n" + std::to_string(i));
      // Every bundle is revealed: its material and tile index are the new ones.
      auto* tile = FindComponent<SpriteRenderer>("n" + std::to_string(i) + "_mesh");
      EXPECT_EQ(tile->SharedMaterial(), GetContent().LoadAsset<Material>("assets/puzzle/revealed.json"));
      EXPECT_EQ(tile->PropertyBlock().GetInt("_TileIndex"), 10 + static_cast<int>(i));
    }
    // Once the row has ended a new request runs again.
    Swapper()->SwapAllNotes(nullptr);
    // An empty callback is accepted. The counts checked after this second row show that neither
    // earlier callback was kept and called again.
    EXPECT_TRUE(Swapper()->IsSwappingAll());
    StepSeconds(3);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(ignoredCalled, 0);
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
}

// The second reveal comes at 3 s, which moves the switch-off from 5 s to 8 s. The checks fall on
// either side of it, at 7.9 s and 8.1 s; a countdown that did not restart would fail the first.
TEST_F(NoteRevealTest, TheCannonStaysOnWhileRevealsComeAndGoesOffFiveSecondsAfterTheLatest) {
  LoadRow(2);
  Swapper()->SwapBundle(0);
  EXPECT_TRUE(CannonOn());
  StepSeconds(3);
  Swapper()->SwapBundle(1);  // 3 s in: the countdown starts again
  StepSeconds(4.9f);
  EXPECT_TRUE(CannonOn());
  EXPECT_TRUE(Swapper()->IsCannonCountingDown());
  StepSeconds(0.2f);
  EXPECT_FALSE(CannonOn());
  EXPECT_FALSE(Swapper()->IsCannonCountingDown());
  EXPECT_EQ(Cannon()->notes, (std::vector<std::string>{"n0", "n1"}));
  // A reveal afterwards switches it on again; with switching off disabled it stays on.
  Swapper()->_disableVazariviVuzave = false;
  Swapper()->SwapBundle(0);
  // Longer than the five-second countdown, so a cannon still on shows that the flag was respected.
  StepSeconds(6);
  EXPECT_TRUE(CannonOn());
}

// A note may own several bundles, and they are applied in array order. Both write n0's tile index,
// first 7 and then 8, so 8 remains, and the cannon is called once for each bundle.
TEST_F(NoteRevealTest, SwapNoteRevealsEveryBundleOfItsNoteAndNothingForOthers) {
  // n0 has two bundles (the second switches an extra object on), n1 none.
  LoadScene(SceneJson({SectionJson("s", {"n0", "n1"}, {}, R"(, "_visibleAtStart": true)"),
                       NoteJson("n0", "s", {0, 0, 0}, {0, 5, 0}, "", TileIndex("n0", 0)),
                       NoteJson("n1", "s", {1, 0, 0}, {1, 5, 0}, "", TileIndex("n1", 1)),
                       R"({"id": "extra", "active": false})",
                       R"({"id": "cannon", "components": [{"type": "CannonProbe"}]})",
                       R"({"id": "swap", "components": [{"type": "SwapNotes", "fields": {"_vazarivivuzave": "@cannon", "_bundles": [)" +
                           Bundle("n0", 7) + ", " + Bundle("n0", 8, R"(, "SetActive": "@extra")") + "]}}]}"}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  Swapper()->SwapNote(Note("n1"));
  // A null note is accepted and matches no bundle. The checks below cover this call and the one
  // for n1, whose tile keeps its index 1.
  Swapper()->SwapNote(nullptr);
  EXPECT_TRUE(Cannon()->notes.empty());
  EXPECT_EQ(FindComponent<SpriteRenderer>("n1_mesh")->PropertyBlock().GetInt("_TileIndex"), 1);
  Swapper()->SwapNote(Note("n0"));
  EXPECT_EQ(Cannon()->notes, (std::vector<std::string>{"n0", "n0"}));
  EXPECT_EQ(FindComponent<SpriteRenderer>("n0_mesh")->PropertyBlock().GetInt("_TileIndex"), 8);
  EXPECT_TRUE(Find("extra")->ActiveSelf());
  // A bundle index outside the array is logged and reveals nothing.
  Swapper()->SwapBundle(2);
  EXPECT_EQ(Cannon()->notes.size(), 2u);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "SwapNotes on 'swap': no bundle 2 (2 bundles)"), 1);
}

TEST_F(NoteRevealTest, ADecoyTakesOnTheNotesTiltSpriteMaterialAndTileIndex) {
  LoadScene(SceneJson({SectionJson("s", {"n0"}, {}, R"(, "_visibleAtStart": true)"),
                       NoteJson("n0", "s", {0, 0, 0}, {0, 5, 0}, "", TileIndex("n0", 9)),
                       R"({"id": "decoy", "components": [{"type": "SpriteRenderer"},
                          {"type": "SetMaterialPropertyBlock", "fields": {"renderer": "@decoy/SpriteRenderer", "nameOfMaterialProperty": "_TileIndex"}},
                          {"type": "CopyNoteAppearance", "fields": {"_original": "@n0/VevazuNote", "_meshRenderer": "@decoy/SpriteRenderer",
                             "_setMaterialPropertyBlock": "@decoy/SetMaterialPropertyBlock"}}]})"}));
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* tile = FindComponent<SpriteRenderer>("n0_mesh");
  tile->SetMaterial(GetContent().LoadAsset<Material>("assets/puzzle/blank.json"));
  tile->_sprite.name = "note_3";
  tile->_sprite.pixelsPerUnit = 64;
  // The tile was changed after loading and the decoy shows the changes after this frame, so the
  // copy is taken during it. Changing the tile later would not test the same thing.
  Step();
  auto* decoy = FindComponent<SpriteRenderer>("decoy");
  // The tilt is on the note's mesh child, not on the note's own transform, while the decoy carries
  // it on its own object.
  float tilt = Find("n0_mesh")->GetTransform().LocalEulerAngles().z;
  EXPECT_NEAR(Find("decoy")->GetTransform().LocalEulerAngles().z, tilt, 1e-4);
  EXPECT_EQ(decoy->SharedMaterial(), tile->SharedMaterial());
  EXPECT_EQ(decoy->GetSprite().name, "note_3");
  EXPECT_EQ(decoy->GetSprite().pixelsPerUnit, 64);
  // Both the writer's stored position and the value in the renderer's property block are checked,
  // since copying the number without applying it would leave the tile looking wrong.
  EXPECT_EQ(FindComponent<SetMaterialPropertyBlock>("decoy")->TilePosition(), 9);
  EXPECT_EQ(decoy->PropertyBlock().GetInt("_TileIndex"), 9);
}

class TutorialTest : public NoteRevealTest {
 protected:
  // The service object "rig" with the marker among its children, note n0 with
  // its hint h0, n1 beside it, and the tutorial.
  void LoadTutorial() {
    // The marker sits under the rig because the tutorial looks for it below the object the
    // registered service returns. Marker and tutorial name the same material asset, which is where
    // the tests read the fade. Note n1 is there as a note the tutorial should ignore.
    LoadScene(SceneJson({R"({"id": "rig", "components": [{"type": "MarkerRootProbe"}]})",
                         R"({"id": "marker", "parent": "rig", "components": [{"type": "NoteSelection",
                            "fields": {"SelectionMaterial": "asset:assets/puzzle/selection.json"}}]})",
                         SectionJson("s", {"n0", "n1"}, {"h0"}, R"(, "_visibleAtStart": true)"),
                         NoteJson("n0", "s", {2, 1, 0}, {4, 1, 0}), NoteJson("n1", "s", {3, 1, 0}, {5, 1, 0}),
                         HintJson("h0", "s", {4, 1, 0}),
                         R"({"id": "tutorial", "components": [{"type": "TutorialHelper", "fields": {
                            "_highlightPickup": "@n0/VevazuNote", "_selectionMaterial": "asset:assets/puzzle/selection.json",
                            "_hint": "@h0/Hint"}}]})"}));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
  }
  TutorialHelper* Tutorial() const { return FindComponent<TutorialHelper>("tutorial"); }
  Material* Selection() { return GetContent().LoadAsset<Material>("assets/puzzle/selection.json"); }
};

TEST_F(TutorialTest, TheMarkerIsFoundUnderTheServiceHiddenAtFirstAndFadedInOverTheNote) {
  LoadTutorial();
  EXPECT_EQ(Tutorial()->FoundNoteSelection(), FindComponent<NoteSelection>("marker"));
  EXPECT_EQ(Selection()->GetFloat("_Alpha"), 0);
  EXPECT_EQ(Selection()->GetFloat("_SelectionTimer"), 0);
  Tutorial()->FadeInSelection();
  Vector3 marker = Find("marker")->GetTransform().LocalPosition();
  EXPECT_NEAR((marker - Vector3{2, 1, 0}).Length(), 0, 1e-5);
  EXPECT_EQ(Selection()->GetFloat("_SelectionTimer"), 1);
  StepSeconds(0.5f);
  // The tolerance is what the alpha gains in one frame, 1.2 / 60 = 0.02, as a fade may begin a
  // frame early or late.
  EXPECT_NEAR(Selection()->GetFloat("_Alpha"), 0.6f, 1.2f * kFrame + 1e-4);
  StepSeconds(0.3f);  // 0.8 s: still rising
  EXPECT_TRUE(Tutorial()->IsFadingIn());
  StepSeconds(0.1f);  // 0.9 s: done (1 / 1.2 = 0.83 s)
  EXPECT_FALSE(Tutorial()->IsFadingIn());
  EXPECT_EQ(Selection()->GetFloat("_Alpha"), 1);
}

// The scene has no NoteHolder; the tests raise its shared event themselves, so the tutorial reacts
// to the event and not to a real carry.
TEST_F(TutorialTest, LiftingTheNoteMakesItsHintGlowAndTheFirstUpdateAfterThePinRetiresTheTutorial) {
  LoadTutorial();
  Hint* hint = HintOf("h0");
  NoteHolder::OnNoteHolderUpdate.Raise(Note("n1"));
  EXPECT_FALSE(Tutorial()->IsGlowing());
  NoteHolder::OnNoteHolderUpdate.Raise(Note("n0"));
  EXPECT_TRUE(Tutorial()->IsGlowing());
  Step(25);  // progress 1.2 * 25 / 60 = 0.5: halfway up the eased glow from 1
  EXPECT_NEAR(hint->Alpha(), 1.5f, 1e-3);
  // That makes 51 frames, and 1.2 * 51 / 60 = 1.02 passes the end of the glow, which stops at
  // exactly 2.
  Step(26);
  EXPECT_FALSE(Tutorial()->IsGlowing());
  EXPECT_EQ(hint->Alpha(), 2);
  // Pinned: the next holder update switches the tutorial off, and it hears no more.
  Note("n0")->Pin();
  EXPECT_TRUE(Find("tutorial")->ActiveSelf());
  // An update without a note is enough, because what counts is that the tutorial's note is pinned
  // by then. Pinning alone left the tutorial on.
  NoteHolder::OnNoteHolderUpdate.Raise(nullptr);
  EXPECT_FALSE(Find("tutorial")->ActiveSelf());
  // Put back to 1 so that a glow started by the next event would be visible.
  hint->SetAlpha(1);
  NoteHolder::OnNoteHolderUpdate.Raise(Note("n0"));
  EXPECT_FALSE(Tutorial()->IsGlowing());
  EXPECT_EQ(hint->Alpha(), 1);
}

TEST_F(NoteRevealTest, BadRevealContentIsReportedNamingTheField) {
  struct Case {
    const char* name;
    std::string object;
    std::string message;
  };
  // Each message names the file, the object, the component and the field, and for a bundle also
  // its position in the array, here [0]. The decoy case does set _meshRenderer, so that its
  // missing note is what gets reported.
  const Case cases[] = {
      {"bundle without its pieces",
       R"({"id": "o", "components": [{"type": "SwapNotes", "fields": {"_bundles": [{"NewIndex": 3}]}}]})",
       "test-scene.json: object 'o': SwapNotes: field '_bundles': [0].NoteIndex is not set; the reveal keeps the blank tile"},
      {"decoy without a note",
       R"({"id": "o", "components": [{"type": "SpriteRenderer"}, {"type": "CopyNoteAppearance", "fields": {"_meshRenderer": "@o/SpriteRenderer"}}]})",
       "test-scene.json: object 'o': CopyNoteAppearance: field '_original': is not set; the decoy copies nothing"},
      {"tutorial without its note",
       R"({"id": "o", "components": [{"type": "TutorialHelper"}]})",
       "test-scene.json: object 'o': TutorialHelper: field '_highlightPickup': is not set; the tutorial has no note"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for every case, so the expected count of 1 concerns the content just loaded.
    Logs().Clear();
    LoadScene(SceneJson({c.object}));
    EXPECT_EQ(Logs().Count(LogLevel::Error, c.message), 1) << Logs().Text();
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
  // A swapper without a cannon is only warned about: reveals still swap, without confetti.
  Logs().Clear();
  LoadScene(SceneJson({R"({"id": "o", "components": [{"type": "SwapNotes"}]})"}));
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "SwapNotes: field '_vazarivivuzave': is not set"), 1) << Logs().Text();
}

}  // namespace
