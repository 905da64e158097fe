// The water level on small scenes stepped by the fixed clock: a line's animated
// and immediate changes, the fact added on arrival, the garbage on the line, the
// pond finale's threshold wait and its two phases, the drain, and the small scene
// pieces around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/facade_fixture.h"
#include "foundation/foundation.h"
#include "levels/levels.h"
#include "puzzle/puzzle.h"

namespace {

// Shared base of the water tests. WorldFacts is reached through static calls, so it is emptied
// both before and after a test; a fact left by one test would otherwise satisfy or spoil the
// checks of the next. Scenes are built from JSON text, then the parts that need code (the notes'
// material, the subscriptions) are attached before the clock is stepped.
class WaterTest : public FacadeTest {
 protected:
  // The puzzle and level types have to be in the registry before a scene names them in a "type"
  // field, so they are registered ahead of the base setup and of the first LoadScene.
  void SetUp() override {
    RegisterPuzzleTypes(Registry());
    RegisterLevelTypes(Registry());
    FacadeTest::SetUp();
    WorldFacts::Reset();
    notes_ = GetContent().CreateAsset<Material>("note-material");
  }
  void TearDown() override {
    WorldFacts::Reset();
    FacadeTest::TearDown();
  }

  // A water line object `id` at `initial` moving `speed` units per second, its
  // heights written to the notes' material.
  static std::string LineJson(const std::string& id, float initial, float speed = 0.1f) {
    // The id is used three times: as the object's own name, as a plain object reference ("@pond")
    // and as a reference to one component on it ("@pond/SetWaterVevazuNotes"). A raw string piece
    // ends at the first )" so the id can be spliced between the pieces. std::to_string writes six
    // decimals, for example -2 becomes -2.000000.
    return R"({"id": ")" + id + R"(", "components": [
        {"type": "SetWaterVevazuNotes", "fields": {"_vevazuPosition": "@)" + id + R"("}},
        {"type": "WaterheightController", "fields": {"_setWaterVevazuNotes": "@)" + id +
           R"(/SetWaterVevazuNotes", "_initialWaterLine": )" + std::to_string(initial) +
           R"(, "_speed": )" + std::to_string(speed) + "}}]}";
  }
  // Call this before the first Step when a test checks the start height in the notes, since the
  // material is attached here and not in the JSON. The lines of a scene share the single notes_
  // material, so with two lines it holds whichever height was written last. Calling it again for
  // the same id only assigns the same list once more.
  WaterheightController* Line(const std::string& id) {
    auto* line = FindComponent<WaterheightController>(id);
    FindComponent<SetWaterVevazuNotes>(id)->_sharedMaterials = {notes_};
    return line;
  }
  // Heights each line reported on arrival, in order.
  void Journal(WaterheightController* line, const std::string& id) {
    // The id is captured by value, so the callback does not depend on the caller's string. The
    // height is formatted with six decimals, which is why the expected entries read like "pond
    // -1.000000". Several lines may write to the one list, and that makes the order between them
    // testable.
    reports_ += line->OnWaterHeightReached.Subscribe(
        [this, id](float h) { arrivals_.push_back(id + " " + std::to_string(h)); });
  }

  Material* notes_ = nullptr;
  // Holds the journal subscriptions; clearing it detaches the callbacks, which a test that loads a
  // second scene does between its passes.
  SubscriptionSet reports_;
  std::vector<std::string> arrivals_;
};

// ---------------------------------------------------------------------------
// WaterheightController

TEST_F(WaterTest, ALineMovesAtItsSpeedAndReportsTheExactHeightOnArrival) {
  LoadScene(R"({"objects": [)" + LineJson("pond", -2) + "]}");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  WaterheightController* line = Line("pond");
  // No Step has run yet, so this height comes from the authored field and not from a frame update.
  EXPECT_FLOAT_EQ(line->Waterline(), -2) << "readable before the line first runs";
  Step();
  EXPECT_FLOAT_EQ(notes_->GetFloat("_Waterline", 0), -2) << "the start height reaches the notes";
  Journal(line, "pond");

  // To the height it stands at: reported inside the call.
  line->SetNewWaterline(-2);
  // There is no Step between the call and this check, so the report must have come from inside
  // SetNewWaterline.
  EXPECT_EQ(arrivals_, (std::vector<std::string>{"pond -2.000000"}));
  arrivals_.clear();

  // -2 to -1 at 0.1 units per second: 10 s, rising all the way, ending exactly.
  line->SetNewWaterline(-1);
  float previous = line->Waterline(), atFive = 0;
  int frames = 0;
  // The trip should take 600 frames. The cap of 700 ends the loop if the line never arrives, and
  // the checks below then fail instead of the test hanging.
  while (arrivals_.empty() && frames < 700) {
    Step();
    ++frames;
    EXPECT_GE(line->Waterline(), previous);
    previous = line->Waterline();
    // Frame 300 is 5 s into the trip: -2 + 5 × 0.1 = -1.5, the halfway height. This catches a line
    // that arrives on time but does not move evenly.
    if (frames == 300) atFive = line->Waterline();
  }
  EXPECT_NEAR(frames * kFrame, 10.0f, 2 * kFrame);
  EXPECT_NEAR(atFive, -1.5f, 0.01f);
  EXPECT_EQ(arrivals_, (std::vector<std::string>{"pond -1.000000"}));
  // Compared exactly on purpose: the last frame has to put the line on the target itself, not on a
  // sum of 600 small steps that ends close to it.
  EXPECT_EQ(line->Waterline(), -1.0f);
  EXPECT_EQ(notes_->GetFloat("_Waterline", 0), -1.0f);

  // At once: the notes follow, nothing is reported.
  line->SetNewWaterlineImmediately(-0.25f);
  // Checked without a Step, so the material is written within the immediate change and not on the
  // next frame.
  EXPECT_FLOAT_EQ(notes_->GetFloat("_Waterline", 0), -0.25f);
  Step(3);
  // The one entry is the arrival at -1 from above, as the list was not cleared; the extra frames
  // show that no late report follows the immediate change.
  EXPECT_EQ(arrivals_.size(), 1u);
}

// Both changes run side by side from 0.5 s on. The first ends at 1 s and reports 1, the second
// ends at about 2 s and reports -1. As the second finishes last, its height is the one that
// remains.
TEST_F(WaterTest, ASecondChangeDoesNotStopTheFirstBothArriveAndTheLaterStands) {
  LoadScene(R"({"objects": [)" + LineJson("pond", 0, 1) + "]}");
  WaterheightController* line = Line("pond");
  Step();
  Journal(line, "pond");
  line->SetNewWaterline(1);      // 1 s
  StepSeconds(0.5f);
  line->SetNewWaterline(-1);     // from about 0.5: 1.5 s
  // This brings the total to 2.5 s, half a second past the second arrival, so both reports fall
  // within this one stretch.
  StepSeconds(2.0f);
  EXPECT_EQ(arrivals_, (std::vector<std::string>{"pond 1.000000", "pond -1.000000"}));
  EXPECT_EQ(line->Waterline(), -1.0f);
}

TEST_F(WaterTest, ASpeedOfZeroOrLessIsAContentErrorAndItsChangesArriveAtOnce) {
  // Zero and a negative speed take the same path, each with its own object id so that the log
  // message can be matched to its pass.
  for (float speed : {0.0f, -0.5f}) {
    SCOPED_TRACE(speed);
    Logs().Clear();
    // The count of load errors keeps growing over the two passes, so each pass looks at the
    // difference from its own start and expects one more.
    int errorsBefore = LoadErrors();
    const std::string id = speed == 0 ? "still" : "backwards";
    LoadScene(R"({"objects": [)" + LineJson(id, -1, speed) + "]}", "water.json");
    EXPECT_EQ(LoadErrors() - errorsBefore, 1);
    EXPECT_TRUE(Logs().Contains("water.json: object '" + id + "': WaterheightController: field '_speed'")) << Logs().Text();
    WaterheightController* line = Line(id);
    Step();
    Journal(line, id);
    // With no usable speed no duration can be worked out, so each change finishes inside its call.
    // Two calls are made without a Step between them to show that both report, in order, and that
    // the warning is still logged once.
    line->SetNewWaterline(-0.5f);
    line->SetNewWaterline(0.5f);
    EXPECT_EQ(arrivals_, (std::vector<std::string>{id + " -0.500000", id + " 0.500000"}));
    EXPECT_FLOAT_EQ(notes_->GetFloat("_Waterline", 0), 0.5f);
    EXPECT_EQ(Logs().Count(LogLevel::Warning, "_speed is"), 1) << "said once, not per change";
    arrivals_.clear();
    // The old line's callbacks are dropped and the list is emptied, so the second pass sees only
    // the reports of its own line.
    reports_.Clear();
  }
}

// ---------------------------------------------------------------------------
// ApplyWaterheightChange and AddWorldFactByWaterheight

TEST_F(WaterTest, TheFactIsAddedWhenAHighEnoughChangeArrivesNotOnTheWayNorByAnImmediateChange) {
  // Pond and cave start at the same height and their listeners share the same minimum of -1.0.
  // Only the targets differ: -0.8 lies above the minimum and -1.2 below it, so one arrival adds
  // its fact and the other does not.
  LoadScene(R"({"objects": [)" + LineJson("pond", -1.3f) + "," + LineJson("cave", -1.3f) + R"(,
      {"id": "fill", "components": [{"type": "ApplyWaterheightChange", "fields": {"_waterheightController": "@pond/WaterheightController", "_newHeight": -0.8}}]},
      {"id": "low", "components": [{"type": "ApplyWaterheightChange", "fields": {"_waterheightController": "@cave/WaterheightController", "_newHeight": -1.2}}]},
      {"id": "pondFact", "components": [{"type": "AddWorldFactByWaterheight", "fields": {"fact": "pond_full", "_controller": "@pond/WaterheightController", "_minimumHeight": -1.0}}]},
      {"id": "caveFact", "components": [{"type": "AddWorldFactByWaterheight", "fields": {"fact": "cave_full", "_controller": "@cave/WaterheightController", "_minimumHeight": -1.0}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  WaterheightController* pond = Line("pond");
  WaterheightController* cave = Line("cave");
  Step();

  FindComponent<ApplyWaterheightChange>("fill")->ApplyChange();
  // After 4 s the pond stands at about -1.3 + 0.4 = -0.9, already above the minimum of -1.0 but
  // still short of its target of -0.8.
  StepSeconds(4.0f);  // 0.5 units: 5 s
  EXPECT_GT(pond->Waterline(), -1.0f) << "past the threshold";
  EXPECT_FALSE(WorldFacts::Has("pond_full")) << "only an arrival counts";
  StepSeconds(1.1f);
  EXPECT_TRUE(WorldFacts::Has("pond_full"));
  EXPECT_FALSE(Find("pondFact")->ActiveSelf()) << "acting switches the listener off";

  // Height 0 is well above the minimum, yet an immediate change sends no report, so the listener
  // hears nothing of it. It also makes the next change start from above the minimum and end below
  // it.
  cave->SetNewWaterlineImmediately(0);
  FindComponent<ApplyWaterheightChange>("low")->ApplyChange();  // arrives at -1.2, below the threshold
  // From 0 to -1.2 at 0.1 units per second takes 12 s; 15 s leaves room for the arrival.
  StepSeconds(15.0f);
  EXPECT_FLOAT_EQ(cave->Waterline(), -1.2f);
  EXPECT_FALSE(WorldFacts::Has("cave_full"));
  // An arrival that is too low leaves the listener in place, so a later and higher one could still
  // add the fact.
  EXPECT_TRUE(Find("caveFact")->ActiveSelf());
}

// ---------------------------------------------------------------------------
// FloatingGarbage

TEST_F(WaterTest, GarbageBobsOnTheLineAndStopsOnTheFrameTheLineReachesTheFloor) {
  LoadScene(R"({"objects": [)" + LineJson("pond", -1, 0.5f) + R"(,
      {"id": "garbage", "transform": {"position": [3, 0.5, 0]}, "components": [
        {"type": "FloatingGarbage", "fields": {"_waterHeightController": "@pond/WaterheightController", "_sprite": "@can/SpriteRenderer", "_floorHeight": -2}}]},
      {"id": "can", "parent": "garbage", "transform": {"position": [0, 0, 0.3]}, "components": [{"type": "SpriteRenderer"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  WaterheightController* line = Line("pond");
  auto* garbage = FindComponent<FloatingGarbage>("garbage");
  Transform& can = Find("can")->GetTransform();
  // The offset shifts the phase of the sway. At zero the expected position depends on the game
  // time alone and can be computed in the test.
  garbage->SetOffset(0);
  Step(30);
  const float t = static_cast<float>(Time::GameTime());
  // The garbage object stands at y 0.5, so a line at -1 is -1.5 in its own frame. The sway is
  // added to that: sideways with twice the time, up and down with the time itself at half a unit.
  // The sprite's authored depth of 0.3 is not touched.
  EXPECT_NEAR(can.LocalPosition().x, std::sin(t * 2), 1e-4);
  EXPECT_NEAR(can.LocalPosition().y, -1.5f + 0.5f * std::sin(t), 1e-4) << "the line in the garbage's frame";
  EXPECT_FLOAT_EQ(can.LocalPosition().z, 0.3f);

  // Without the sway the sprite sits on the line, 0.5 below in the garbage's frame.
  garbage->_xWidth = garbage->_yWidth = 0;
  // The line passes the floor height of -2 after 1 unit at 0.5 per second, that is 2 s or about
  // 120 frames, well within the limit of 300. It goes on to -3 afterwards.
  line->SetNewWaterline(-3);
  int frames = StepUntil([&] { return !garbage->Enabled(); }, 300);
  ASSERT_GT(frames, 0);
  // The floor at -2 is -2.5 in the garbage's frame. The line drops at most 0.5 × kFrame in one
  // frame, so a sprite between these two bounds was last placed on the first frame at or below the
  // floor.
  EXPECT_LE(can.LocalPosition().y, -2.5f + 1e-5f) << "put on the floor's line";
  EXPECT_GT(can.LocalPosition().y, -2.5f - 0.5f * kFrame - 1e-5f) << "switched off on the first frame at the floor";
  const Vector3 last = can.LocalPosition();
  // The line sinks another unit in these 2 s; a garbage that still followed it would move the
  // sprite well away from its last place.
  StepSeconds(2.0f);
  EXPECT_EQ(can.LocalPosition(), last) << "the sprite stays where it was last put";
}

// ---------------------------------------------------------------------------
// PondFiller

class PondFillerTest : public WaterTest {
 protected:
  // The pond's lines, the cave, both rows (each revealing one marker object) and
  // the filler.
  void LoadPond(const std::string& lines, const std::string& controllers) {
    // The second argument is pasted straight into the JSON array, so it must be a list of quoted
    // references; an empty string gives the filler no lines. The cave is added here for each scene
    // and does not belong to the filler's own lines.
    LoadScene(R"({"objects": [)" + lines + "," + LineJson("cave", -1) + R"(,
        {"id": "lowerShown", "active": false}, {"id": "middleShown", "active": false},
        {"id": "lower", "components": [{"type": "SwapNotes"}]}, {"id": "middle", "components": [{"type": "SwapNotes"}]},
        {"id": "filler", "components": [{"type": "PondFiller", "fields": {"_controllers": [)" + controllers + R"(],
          "_hoehleWaterline": "@cave/WaterheightController", "_lowerRow": "@lower/SwapNotes", "_middleRow": "@middle/SwapNotes",
          "_filledPondHeight": -0.5}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    for (const char* row : {"lower", "middle"}) {
      // The rows have no bundles in the JSON. Each gets one here, before the first Step, whose
      // only effect is to activate its marker, so "lowerShown" or "middleShown" being active means
      // that the row was revealed.
      SwapNotes::NoteGraphicBundle reveal;
      reveal.SetActive = Ref<SceneObject>(Find(std::string(row) + "Shown"));
      FindComponent<SwapNotes>(row)->_bundles = {reveal};
    }
    filler_ = FindComponent<PondFiller>("filler");
    // The returned subscription is kept in a member so that the listener lasts as long as the
    // test; it counts calls, which would expose an event fired twice.
    finished_ = filler_->_finishedEvent.AddListener([this] { ++finishedCount_; });
  }

  PondFiller* filler_ = nullptr;
  Subscription finished_;
  int finishedCount_ = 0;
};

TEST_F(PondFillerTest, TheLowerRowWaitsUntilNoLineIsBelowTheThreshold) {
  // Line a starts 0.1 below -1.5 and b above it, so a alone holds the row back. Reaching -1.5
  // exactly is enough to end the wait.
  LoadPond(LineJson("a", -1.6f) + "," + LineJson("b", -1.4f), R"("@a/WaterheightController", "@b/WaterheightController")");
  Step();
  EXPECT_TRUE(filler_->IsWaitingForThreshold());
  Line("a")->SetNewWaterline(-1.5f);  // 1 s
  // At 0.9 s line a is at about -1.51, just short. The next 0.15 s takes it past its arrival at 1
  // s.
  StepSeconds(0.9f);
  EXPECT_FALSE(Find("lowerShown")->ActiveSelf());
  StepSeconds(0.15f);
  EXPECT_TRUE(Find("lowerShown")->ActiveSelf());
  EXPECT_FALSE(filler_->IsWaitingForThreshold());
  EXPECT_FALSE(Find("middleShown")->ActiveSelf());
}

TEST_F(PondFillerTest, WithoutPondLinesTheLowerRowShowsAtOnceAndTheFinaleDoesNothing) {
  // Line c exists in the scene but is not handed to the filler, so there is nothing to wait for
  // and nothing to raise. The finale must then leave the cave alone too, although it drains the
  // cave at once when it has lines.
  LoadPond(LineJson("c", -2), "");
  Step();
  EXPECT_TRUE(Find("lowerShown")->ActiveSelf());
  filler_->FillPond();
  StepSeconds(2.0f);
  EXPECT_FLOAT_EQ(Line("cave")->Waterline(), -1) << "the cave keeps its line";
  EXPECT_FALSE(Find("middleShown")->ActiveSelf());
  EXPECT_EQ(finishedCount_, 0);
}

// The first phase levels the pond: each line goes to the height of the highest one, here a at
// -1.0. Only when they are there does the second phase raise them together to -0.5. The filler
// therefore has to tell a report of the phase's height from another report, or the leftover change
// on b would start the second phase too soon.
TEST_F(PondFillerTest, EachPhaseWaitsForEveryLineAtItsHeightAndIgnoresAStaleReport) {
  LoadPond(LineJson("a", -1.0f) + "," + LineJson("b", -1.4f), R"("@a/WaterheightController", "@b/WaterheightController")");
  Step();
  WaterheightController* a = Line("a");
  WaterheightController* b = Line("b");
  Journal(a, "a");
  Journal(b, "b");
  // An earlier change still runs on b when the finale starts; it reports -1.3
  // after 1 s, in the middle of the first phase.
  b->SetNewWaterline(-1.3f);
  filler_->FillPond();
  EXPECT_FLOAT_EQ(Line("cave")->Waterline(), -2.5f) << "the cave is drained at once";
  // Line a is already at the phase's height, so its change has no way to go and reports inside
  // FillPond, before a frame has run.
  EXPECT_EQ(arrivals_, (std::vector<std::string>{"a -1.000000"})) << "a line at the phase's height reports at once";

  StepSeconds(3.9f);  // b: 0.4 units to the highest line, 4 s
  EXPECT_EQ(arrivals_, (std::vector<std::string>{"a -1.000000", "b -1.300000"}));
  // Had the report of -1.3 been counted, the second phase would have begun at 1 s and a would be
  // above -1.0 by now.
  EXPECT_FLOAT_EQ(a->Waterline(), -1.0f) << "the stale report did not end the first phase";
  StepSeconds(0.2f);
  EXPECT_EQ(arrivals_.back(), "b -1.000000");

  // The second phase starts about 4 s after FillPond and ends at about 9 s. This step ends at 8.9
  // s and the next one at 9.2 s, one on each side of the reveal.
  StepSeconds(4.8f);  // both 0.5 units to the filled height, 5 s
  EXPECT_FALSE(Find("middleShown")->ActiveSelf());
  StepSeconds(0.3f);
  EXPECT_FLOAT_EQ(a->Waterline(), -0.5f);
  EXPECT_FLOAT_EQ(b->Waterline(), -0.5f);
  EXPECT_TRUE(Find("middleShown")->ActiveSelf());
  EXPECT_EQ(finishedCount_, 0) << "the event follows the row's reveal";
  StepSeconds(1.0f);
  EXPECT_EQ(finishedCount_, 1);
  // The remaining subscriber is the test's own journal; the filler's handlers from both phases are
  // gone.
  EXPECT_EQ(a->OnWaterHeightReached.Count(), 1u) << "the phases let go of the lines";
}

// ---------------------------------------------------------------------------
// WaterDrainController

TEST_F(WaterTest, TheDrainWalksTheFrogThenOpensTheLinksAndInstallsTheFinalMeshOnce) {
  // LoadCast brings the frog, the updater and the input listener; the text given here is appended
  // to its object list, hence the leading comma. Both links start inactive so that opening them
  // can be seen.
  LoadCast(R"(, {"id": "spot", "transform": {"position": [8, 5, 0]}},
      {"id": "walk", "components": [{"type": "MovementAction", "fields": {"_destination": "@spot"}}]},
      {"id": "link1", "active": false, "components": [{"type": "NavMeshLink"}]},
      {"id": "link2", "active": false, "components": [{"type": "NavMeshLink"}]},
      {"id": "drain", "components": [{"type": "WaterDrainController", "fields": {"_playerEventHandler": "@frog/PlayerEventHandler",
        "_movementAction": "@walk/MovementAction", "_navMeshUpdater": "@updater/NavMeshUpdater",
        "_finalNavMesh": "asset:assets/navigation/water_pond.json", "_links": ["@link1/NavMeshLink", "@link2/NavMeshLink"]}}]})");
  auto* drain = FindComponent<WaterDrainController>("drain");
  NavMeshData* initial = updater_->CurrentData();
  Step();

  drain->StartDraining();
  EXPECT_EQ(frog_->GetIntent(), FindComponent<MovementAction>("walk"));
  EXPECT_FALSE(Find("listener")->ActiveSelf()) << "input blocked";
  // A few frames pass with the walk unfinished. Mesh and links must stay as they were, since they
  // change on the arrival and not on a timer.
  Step(5);
  EXPECT_EQ(updater_->CurrentData(), initial) << "nothing before the arrival";
  EXPECT_FALSE(Find("link1")->ActiveSelf());

  // The arrival is reported by hand instead of walking the distance. The checks that follow run
  // without a Step, so links, mesh and input are handled within the report.
  ReportArrival(frog_);
  EXPECT_TRUE(drain->IsContentFinished());
  EXPECT_TRUE(Find("link1")->ActiveSelf());
  EXPECT_TRUE(Find("link2")->ActiveSelf());
  ASSERT_NE(updater_->CurrentData(), nullptr);
  EXPECT_NE(updater_->CurrentData(), initial);
  EXPECT_EQ(updater_->GetLinks().size(), 2u);
  EXPECT_TRUE(Find("listener")->ActiveSelf()) << "input back";
  EXPECT_FALSE(frog_->IsIntentLocked());

  // Acts once: later arrivals change nothing.
  NavMeshData* final = updater_->CurrentData();
  // One link is switched off by hand as a tripwire: if a later arrival or a direct call ran the
  // drain again, it would be active once more.
  Find("link1")->SetActive(false);
  ReportArrival(frog_);
  drain->VevazuArrived();
  drain->Backup();
  EXPECT_EQ(updater_->CurrentData(), final);
  EXPECT_EQ(updater_->GetLinks().size(), 2u);
  EXPECT_FALSE(Find("link1")->ActiveSelf());
}

// ---------------------------------------------------------------------------
// Small scene pieces

TEST_F(WaterTest, TheShownObjectFollowsWhetherTheTargetStandsOffWaterCheckedEveryFifthFrame) {
  // The target starts on water and the boots start active, so the first check has a visible
  // effect.
  LoadScene(R"({"objects": [
      {"id": "updater", "components": [{"type": "NavMeshUpdater", "fields": {"_initialNavMesh": "asset:assets/navigation/water_pond.json"}}]},
      {"id": "target", "transform": {"position": [5, 8, 0]}}, {"id": "boots"},
      {"id": "check", "components": [{"type": "ActivateByPosition", "fields": {"_target": "@target", "_enable": "@boots"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  SceneObject* boots = Find("boots");
  Step(4);
  EXPECT_TRUE(boots->ActiveSelf()) << "not yet checked";
  Step();
  EXPECT_FALSE(boots->ActiveSelf()) << "the fifth frame: on water";

  struct Case { const char* name; Vector3 at; bool shown; };
  // The order matters. A position off the mesh expects the state left by the case before it, once
  // shown and once hidden, which proves that the state is kept and not set to a fixed value.
  const Case cases[] = {{"on ground", {5, 2, 0}, true}, {"off the mesh keeps the state", {5, 5, 0}, true},
                        {"on water", {2, 9, 0}, false}, {"off the mesh again", {20, 20, 0}, false}};
  // Carries the state from one case to the next, starting with the result of the fifth frame
  // above. Each case steps 4 + 1 frames, so the check falls on its last Step.
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Find("target")->GetTransform().SetPosition(c.at);
    Step(4);
    EXPECT_EQ(boots->ActiveSelf(), shown) << "only the check frame changes it";
    Step();
    EXPECT_EQ(boots->ActiveSelf(), c.shown);
    shown = c.shown;
  }
}

TEST_F(WaterTest, ThePipeTricklesThenFlowsAndTheFishSkipInactiveAnimations) {
  LoadScene(R"({"objects": [
      {"id": "trickle", "components": [{"type": "ParticleSystem"}]}, {"id": "flow", "components": [{"type": "ParticleSystem"}]},
      {"id": "pipe", "components": [{"type": "BlockedWaterPipe", "fields": {"_waterParticles": "@trickle/ParticleSystem", "_waterParticlesFull": "@flow/ParticleSystem"}}]},
      {"id": "fish1", "components": [{"type": "Animator"}]}, {"id": "fish2", "active": false, "components": [{"type": "Animator"}]},
      {"id": "school", "components": [{"type": "FrightenedFish", "fields": {"_animator": ["@fish1/Animator", "@fish2/Animator"]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // Both particle objects are loaded active; the pipe switches them off on the first frame.
  // Without this Step the two checks below would fail.
  Step();
  EXPECT_FALSE(Find("trickle")->ActiveSelf());
  EXPECT_FALSE(Find("flow")->ActiveSelf());
  auto* pipe = FindComponent<BlockedWaterPipe>("pipe");
  pipe->FirstWiggle();
  EXPECT_TRUE(Find("trickle")->ActiveSelf());
  EXPECT_TRUE(FindComponent<ParticleSystem>("trickle")->IsPlaying());
  EXPECT_FALSE(Find("flow")->ActiveSelf());
  pipe->Falling();
  EXPECT_FALSE(FindComponent<ParticleSystem>("trickle")->IsPlaying());
  EXPECT_TRUE(Find("flow")->ActiveSelf());
  EXPECT_TRUE(FindComponent<ParticleSystem>("flow")->IsPlaying());

  // One controller serves both animators and declares the two parameters, so a false value on the
  // inactive fish comes from its being skipped and not from a missing parameter.
  AnimatorController* fish = GetContent().CreateAsset<AnimatorController>("fish-controller");
  for (const char* p : {"frightened", "swimming"}) {
    AnimatorParameter param;
    param._name = p;
    fish->_parameters.push_back(param);
  }
  for (const char* id : {"fish1", "fish2"}) FindComponent<Animator>(id)->SetController(fish);
  auto* school = FindComponent<FrightenedFish>("school");
  school->SetFrightened(true);
  school->SetSwimming(true);
  EXPECT_TRUE(FindComponent<Animator>("fish1")->GetBool("frightened"));
  EXPECT_TRUE(FindComponent<Animator>("fish1")->GetBool("swimming"));
  EXPECT_FALSE(FindComponent<Animator>("fish2")->GetBool("frightened"));
  EXPECT_FALSE(FindComponent<Animator>("fish2")->GetBool("swimming"));
}

}  // namespace
