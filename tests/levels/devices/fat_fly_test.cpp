// The fat fly on the two-island level: its stops, its landing order and
// landing markers, the frog's ride and a tap that takes the frog off its way
// to the fly, repositioning, and flights that have no length to fly.
#include <gtest/gtest.h>

#include <cmath>

#include "devices_fixture.h"

namespace {

// Drives one fat fly through whole flights and checks what an observer can see: the body's
// position, the state, the fired events and the log. LoadFly builds the level as JSON text and
// then looks up the fly and its body, so a test must call it before using fly_ or body_. A flight
// starts from a tap, a direct call or a RepositionFatFly, and only advances as the test steps
// frames. The table tests rebuild the level for each row, so no state carries over between rows.
// The last test loads its own broken objects and leaves both pointers null.
class FatFlyTest : public DevicesTest {
 protected:
  // A fly at (4, 5) with anchors A (4, 5) and B (7, 5), the moving body a root
  // object of its own, and `more` objects (each preceded by a comma).
  void LoadFly(const std::string& flyFields = "", const std::string& more = "", int expectedErrors = 0) {
    // The text continues an object list that is already open, hence the leading comma. flyFields
    // is spliced in right after "_positionB", so it too must be empty or begin with a comma. The
    // body starts on anchor A, so a test that sets "_state" to PositionB has to move the body
    // itself.
    LoadLevel(R"(, {"id": "fly", "transform": {"position": [4, 5, 0]}, "components": [{"type": "FatFly", "fields": {
        "_fatFly": "@body", "_spriteRenderer": "@body/SpriteRenderer", "_positionA": "@a", "_positionB": "@b")" +
                  flyFields + R"(}}]},
      {"id": "body", "transform": {"position": [4, 5, 0]}, "components": [{"type": "SpriteRenderer"}]},
      {"id": "a", "transform": {"position": [4, 5, 0]}}, {"id": "b", "transform": {"position": [7, 5, 0]}})" +
                  more,
              expectedErrors);
    fly_ = FindComponent<FatFly>("fly");
    body_ = Find("body");
  }
  // Steps until the fly rests; the frames, or -1.
  int StepUntilLanded(int maxFrames = 3000) {
    // The -1 of a timeout fails the callers' ASSERT_GT(..., 0), so a fly that never lands stops
    // the test there.
    return StepUntil([this] { return !fly_->IsFlying(); }, maxFrames);
  }
  // Reads the body, not the fly's own object: the flight moves the body, while the object that is
  // tapped stays where the level put it.
  Vector3 BodyPosition() const { return body_->GetTransform().Position(); }

  FatFly* fly_ = nullptr;
  SceneObject* body_ = nullptr;
};

// False for NaN as well as for both infinities, in any one coordinate.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(FatFlyTest, StopsPauseTheFlightUntilTheirOwnContinue) {
  struct Row {
    const char* name;
    std::vector<float> stops;  // one FatFlyStopper each, in this order
    float speed;
    bool continueEarly;        // Continue right after the start
    std::vector<float> pauses;
  };
  // The expected pauses follow the order of the stoppers, not their size: 0.31 is listed before
  // 0.3 and must also pause first. The equal pair gives two registered stops but one pause.
  const Row rows[] = {
      {"a stop at 0 holds the fly on its start anchor", {0}, 5, false, {0}},
      {"a stop above 1 is never reached", {1.5f}, 5, false, {}},
      {"two stops of one fraction pause once", {0.5f, 0.5f}, 5, false, {0.5f}},
      {"stops passed in one frame pause in turn, in list order", {0.31f, 0.3f}, 50, false, {0.31f, 0.3f}},
      {"a Continue before the stop does not pass it", {0.5f}, 5, true, {0.5f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The test framework calls SetUp and TearDown once around the whole test, so each row closes
    // the current level and opens a fresh one. Doing it in this order keeps the calls paired: the
    // last row's SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    std::string stoppers;
    // The event argument is the stopper's index, so the counter can tell two stoppers of the same
    // fraction apart. std::to_string writes six decimals (0.31f becomes 0.310000), enough for
    // these fractions to compare equal as floats later; a finer fraction might not.
    for (size_t i = 0; i < r.stops.size(); ++i)
      stoppers += R"(, {"id": "stopper)" + std::to_string(i) + R"(", "components": [{"type": "FatFlyStopper", "fields": {
          "_fatFly": "@fly/FatFly", "_stop": )" + std::to_string(r.stops[i]) + R"(, "_eventAtStop": [
          {"target": "@counter/Counter", "method": "CountInt", "arg": )" + std::to_string(i) + "}]}}]}";
    LoadFly(R"(, "_speed": )" + std::to_string(r.speed), stoppers);
    // The stops are counted only after one frame has run.
    Step();
    ASSERT_EQ(fly_->_stoppingPoints.size(), r.stops.size()) << "each active stopper adds its stop";
    std::vector<float> pauses;
    std::vector<Vector3> at;
    // Declared after the two vectors its callback captures by reference, so it is destroyed before
    // them.
    Subscription s = fly_->OnReachedStopPoint.Subscribe([&](float v) {
      pauses.push_back(v);
      at.push_back(BodyPosition());
    });
    fly_->TryToFlyToOtherState(nullptr);
    if (r.continueEarly) fly_->Continue();
    size_t handled = 0;
    // handled counts the pauses already answered. With stops 0.31 and 0.3, the first pause makes
    // the size 1 against handled 0; after the Continue, a later step makes it 2 against handled 1.
    // The frame limit turns a fly that never lands into a failure below instead of an endless
    // loop.
    for (int frame = 0; fly_->IsFlying() && frame < 3000; ++frame) {
      Step();
      if (pauses.size() == handled) continue;
      ASSERT_EQ(pauses.size(), handled + 1) << "one pause at a time";
      Vector3 held = BodyPosition();
      // Three frames pass without a Continue, so a fly that resumed by itself would show up as a
      // moved body or an extra pause.
      Step(3);
      EXPECT_EQ(pauses.size(), handled + 1) << "waits for its own Continue";
      EXPECT_EQ(BodyPosition(), held) << "the fly holds still while it waits";
      ++handled;
      fly_->Continue();
    }
    EXPECT_FALSE(fly_->IsFlying());
    EXPECT_EQ(pauses, r.pauses);
    if (!r.pauses.empty() && r.pauses[0] == 0) {
      EXPECT_EQ(at[0], (Vector3{4, 5, 0})) << "paused on anchor A before moving";
    }
    // Every stopper whose fraction paused the fly fired its event once.
    for (size_t i = 0; i < r.stops.size(); ++i) {
      // Looks the fraction up by value, so both stoppers at 0.5 count as paused and each must have
      // fired once, although the fly paused a single time.
      bool paused = std::find(r.pauses.begin(), r.pauses.end(), r.stops[i]) != r.pauses.end();
      EXPECT_EQ(counter_->Count(std::to_string(i)), paused ? 1 : 0) << "stopper " << i;
    }
    EXPECT_EQ(BodyPosition(), (Vector3{7, 5, 0}));
    EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionB);
  }
}

TEST_F(FatFlyTest, TheFrogRidesToTheOtherAnchorAndIsSetDownBeforeTheLandingMarkersFire) {
  // Markers 0.12 and 0.13 from where the fly lands.
  LoadFly(R"(, "_speed": 4)", R"(,
      {"id": "near", "components": [{"type": "FatFlyEvent", "fields": {"_fatFly": "@fly/FatFly",
         "_fireWhenAtPosition": "@nearMark", "_unityEvent": [{"target": "@counter/Counter", "method": "CountInt", "arg": 12}]}}]},
      {"id": "far", "components": [{"type": "FatFlyEvent", "fields": {"_fatFly": "@fly/FatFly",
         "_fireWhenAtPosition": "@farMark", "_unityEvent": [{"target": "@counter/Counter", "method": "CountInt", "arg": 13}]}}]},
      {"id": "nearMark", "transform": {"position": [7.12, 5, 0]}}, {"id": "farMark", "transform": {"position": [7, 5.13, 0]}})");
  Tap(fly_, frog_);
  ASSERT_GT(StepUntil([&] { return fly_->IsCarrying(); }), 0);
  EXPECT_EQ(frog_->GetTransform().Parent(), &body_->GetTransform()) << "the frog hangs on the fly";
  EXPECT_EQ(frog_->GetIntent(), nullptr) << "the intent resolved on arrival";
  EXPECT_TRUE(frog_->IsIntentLocked());
  EXPECT_FALSE(Find("listener")->ActiveSelf());
  EXPECT_FALSE(FindComponent<SpriteRenderer>("body")->FlipX()) << "the ride goes right";

  // A tap during the ride is refused.
  Step(10);
  // The current intent is already null here, so it staying null shows that the locked frog did not
  // take the new one.
  frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{2, 2, 0}));
  EXPECT_EQ(frog_->GetIntent(), nullptr);

  std::vector<std::string> order;
  // These checks run inside the event, so they see the state at the moment it fires and not at the
  // end of the frame.
  Subscription landed = fly_->OnArriveAtPosition.Subscribe([&](Vector3 p) {
    order.push_back("arrive");
    EXPECT_EQ(p, (Vector3{7, 5, 0}));
    EXPECT_EQ(BodyPosition(), p) << "the fly is at B";
    EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionB) << "state set";
    EXPECT_EQ(frog_->GetTransform().Parent(), nullptr) << "the frog was set down first";
    EXPECT_TRUE(frog_->GetAgent()->Enabled());
  });
  ASSERT_GT(StepUntilLanded(), 0);
  // Dropped before the return ride, whose landing at A would fail the handler's checks for B.
  landed.Reset();
  EXPECT_EQ(order, (std::vector<std::string>{"arrive"}));
  EXPECT_EQ(counter_->calls, (std::vector<std::string>{"12"})) << "0.12 away fires, 0.13 does not";
  EXPECT_FALSE(Find("near")->ActiveSelf()) << "one-shot";
  EXPECT_TRUE(Find("far")->ActiveSelf());
  EXPECT_FALSE(frog_->IsIntentLocked());
  EXPECT_TRUE(Find("listener")->ActiveSelf());
  EXPECT_LT(PlaneDistance(Position(frog_), {7, 5, 0}), 0.3f) << "set down beside B";

  // The way back: the frog walks to the fly's object (at A's old place) and
  // rides back, mirrored.
  Tap(fly_, frog_);
  ASSERT_GT(StepUntil([&] { return fly_->IsCarrying(); }), 0);
  EXPECT_TRUE(FindComponent<SpriteRenderer>("body")->FlipX()) << "the ride goes left";
  ASSERT_GT(StepUntilLanded(), 0);
  EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionA);
  EXPECT_EQ(counter_->calls, (std::vector<std::string>{"12"}));
}

TEST_F(FatFlyTest, ANewOrderOnTheWayToTheFlySetsTheFrogFree) {
  LoadFly();
  Tap(fly_, frog_);
  Step(5);
  ASSERT_NE(dynamic_cast<FatFlyIntent*>(frog_->GetIntent()), nullptr);
  frog_->AllowInput(false);  // as a ride would have left it
  // The lock has to be off, because a locked frog refuses a new intent and the ride would not be
  // cancelled.
  frog_->LockIntent(false);
  frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{2, 2, 0}));
  EXPECT_NE(dynamic_cast<MoveToPositionIntent*>(frog_->GetIntent()), nullptr) << "the new order is current";
  EXPECT_TRUE(Find("listener")->ActiveSelf()) << "the cancelled ride's DetachPlayer switched input on";
  EXPECT_EQ(frog_->GetTransform().Parent(), nullptr);
  ASSERT_GT(StepUntilSettled(frog_), 0);
  EXPECT_LT(PlaneDistance(Position(frog_), {2, 2, 0}), 0.2f);
  EXPECT_FALSE(fly_->IsFlying());

  // Another character arriving at the fly does nothing there.
  Tap(fly_, newt_);
  ASSERT_GT(StepUntil([&] { return PlaneDistance(Position(newt_), {4, 5, 0}) < 0.2f; }), 0);
  Step(30);
  EXPECT_FALSE(fly_->IsFlying());
  EXPECT_NE(dynamic_cast<FatFlyIntent*>(newt_->GetIntent()), nullptr) << "nothing happens, not even a resolve";
}

TEST_F(FatFlyTest, RepositionBothFromBFliesFromTheOldBToTheNewA) {
  LoadFly(R"(, "_speed": 6, "_state": "PositionB")", R"(,
      {"id": "move", "components": [{"type": "RepositionFatFly", "fields": {"_fatFly": "@fly/FatFly",
         "_positionA": "@newA", "_positionB": "@newB"}}]},
      {"id": "newA", "transform": {"position": [3, 7, 0]}}, {"id": "newB", "transform": {"position": [8, 7, 0]}})");
  // "_state" alone does not place the body, which LoadFly put at A, so it is moved to B by hand
  // before the flight.
  body_->GetTransform().SetPosition({7, 5, 0});
  auto* move = FindComponent<RepositionFatFly>("move");
  move->RepositionBoth(true);
  // Checked before any frame runs: the call itself must not carry the body along to the new B at
  // (8, 7).
  EXPECT_EQ(BodyPosition(), (Vector3{7, 5, 0})) << "the flight leaves from the old B";
  EXPECT_EQ(fly_->AnchorPosition(FatFly::FlyState::PositionB), (Vector3{8, 7, 0})) << "B moved afterwards";
  ASSERT_GT(StepUntilLanded(), 0);
  EXPECT_EQ(BodyPosition(), (Vector3{3, 7, 0}));
  EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionA);
  fly_->TryToFlyToOtherState(nullptr);
  ASSERT_GT(StepUntilLanded(), 0);
  EXPECT_EQ(BodyPosition(), (Vector3{8, 7, 0})) << "the new B counts for the next flight";

  // Without an argument the anchors move and nothing flies.
  Find("newA")->GetTransform().SetPosition({1, 1, 0});
  move->RepositionBoth();
  EXPECT_FALSE(fly_->IsFlying());
  EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionA);
  EXPECT_EQ(fly_->AnchorPosition(FatFly::FlyState::PositionA), (Vector3{1, 1, 0}));
}

TEST_F(FatFlyTest, FlightsWithoutLengthOrSpeedLandAtOnceAndNeverWriteANonFinitePosition) {
  struct Row {
    const char* name;
    std::string fields;
    Vector3 b;        // anchor B
    int maxFrames;    // the landing comes within these frames
    const char* warning;
  };
  const Row rows[] = {
      {"both anchors at one point, no lift: length 0", R"(, "_offsetY": 0)", {4, 5, 0}, 2, nullptr},
      {"both anchors at one point with the lift: a short loop", "", {4, 5, 0}, 200, nullptr},
      {"a speed of 0", R"(, "_speed": 0)", {7, 5, 0}, 2,
       "FatFly on 'fly': _speed is not positive; the flight lands at once"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TearDown();
    SetUp();
    // A speed of 0 is also reported as a content error on loading, so the row with a warning
    // expects one error.
    LoadFly(r.fields, "", r.warning ? 1 : 0);
    // LoadFly always puts B at (7, 5), so the row's own anchor is set after loading and before the
    // flight starts.
    Find("b")->GetTransform().SetPosition(r.b);
    int landedAfter = -1;
    bool finite = true;
    // Samples the position at the landing event too, which the check after each step could miss.
    Subscription s = fly_->OnArriveAtPosition.Subscribe([&](Vector3) { finite = finite && Finite(BodyPosition()); });
    fly_->TryToFlyToOtherState(nullptr);
    // The limit lies well above every maxFrames, so a late landing is reported with its frame
    // number rather than as no landing.
    for (int frame = 1; frame <= 1000 && landedAfter < 0; ++frame) {
      Step();
      finite = finite && Finite(BodyPosition()) && Finite(Position(frog_));
      if (!fly_->IsFlying()) landedAfter = frame;
    }
    EXPECT_GT(landedAfter, 0);
    EXPECT_LE(landedAfter, r.maxFrames);
    EXPECT_TRUE(finite);
    EXPECT_EQ(BodyPosition(), r.b);
    EXPECT_EQ(fly_->State(), FatFly::FlyState::PositionB);
    if (r.warning) {
      // A second flight, back towards A, meets the same speed again; the count must still be 1.
      fly_->TryToFlyToOtherState(nullptr);
      StepUntilLanded();
      EXPECT_EQ(Logs().Count(LogLevel::Warning, r.warning), 1) << "warned once";
    }
  }
}

TEST_F(FatFlyTest, RepositioningDuringARideWarnsNamingTheFlyAndLeavesTheFrogOnIt) {
  LoadFly(R"(, "_speed": 4)", R"(,
      {"id": "move", "components": [{"type": "RepositionFatFly", "fields": {"_fatFly": "@fly/FatFly",
         "_positionA": "@a", "_positionB": "@b"}}]})");
  Tap(fly_, frog_);
  ASSERT_GT(StepUntil([&] { return fly_->IsCarrying(); }), 0);
  Step(20);
  // "_positionB" names the anchor the fly already uses, so B stays in place and what is tested is
  // the new flight order given in the middle of a ride.
  FindComponent<RepositionFatFly>("move")->RepositionB();
  EXPECT_EQ(Logs().Count(LogLevel::Warning,
                         "FatFly on 'fly': FlyTo during a ride drops the ride's landing; the frog stays on the fly"),
            1);
  ASSERT_GT(StepUntilLanded(), 0);
  EXPECT_EQ(frog_->GetTransform().Parent(), &body_->GetTransform()) << "content must set the frog down itself";
}

TEST_F(FatFlyTest, AFlyWithoutAnchorsBodyOrSpeedIsAContentError) {
  // Seven errors are expected: four from the bare fly, one from the stopper and two from the
  // marker. As each line below must appear exactly once, they account for the whole total.
  LoadLevel(R"(, {"id": "bare", "components": [{"type": "FatFly", "fields": {"_speed": -1}}]},
      {"id": "lonelyStop", "components": [{"type": "FatFlyStopper"}]},
      {"id": "lonelyMark", "components": [{"type": "FatFlyEvent"}]})",
            7);
  for (const char* line : {"object 'bare': FatFly: field '_speed': is not positive",
                           "object 'bare': FatFly: field '_positionA': is not set",
                           "object 'bare': FatFly: field '_positionB': is not set",
                           "object 'bare': FatFly: field '_fatFly': is not set",
                           "object 'lonelyStop': FatFlyStopper: field '_fatFly': is not set",
                           "object 'lonelyMark': FatFlyEvent: field '_fatFly': is not set",
                           "object 'lonelyMark': FatFlyEvent: field '_fireWhenAtPosition': is not set"})
    EXPECT_EQ(Logs().Count(LogLevel::Error, line), 1) << line;
  // At run time it flies its own object from where it is and lands at once.
  auto* bare = FindComponent<FatFly>("bare");
  bare->TryToFlyToOtherState(nullptr);
  Step(3);
  EXPECT_FALSE(bare->IsFlying());
  EXPECT_TRUE(Finite(Find("bare")->GetTransform().Position()));
}

}  // namespace
