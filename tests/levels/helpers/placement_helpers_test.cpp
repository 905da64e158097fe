// The animation, placement and decoration helpers on small scenes stepped by
// the fixed clock: eased rotations, the sprite swap, the wiggle, flights,
// repositioning onto markers, the backpack pose, particle mirroring and the
// olm's turn relay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "characters/character_fixture.h"
#include "foundation/motion.h"
#include "levels/levels.h"

namespace {

// Shared by all the helper tests. Several of them load a scene per case under the same ids, so
// they destroy its objects and step once before the next case.
class HelpersTest : public CharacterTest {
 protected:
  // The types are registered before the base set-up runs, so the component names in the scenes can
  // be resolved from the start.
  void SetUp() override {
    RegisterFoundationMotionTypes(Registry());
    RegisterLevelTypes(Registry());
    CharacterTest::SetUp();
  }
  float AngleZ(const std::string& id) {
    // Maps the angle into the range from -180 up to, but not including, 180, so that turns to
    // either side of zero compare directly. A stored 350 becomes 530, wraps to 170 and ends as
    // -10.
    return Maths::Repeat(Find(id)->GetTransform().LocalEulerAngles().z + 180, 360) - 180;
  }
};

// ---------------------------------------------------------------------------
// RotateTransform

TEST_F(HelpersTest, RotationAddsItsDegreesOnceEasedByItsCurve) {
  struct Case {
    const char* name;
    int easing;
    int contentErrors;
    float maxAbove120;  // how far past the target it may swing (at least, when overshooting)
    bool overshoots;
  };
  // Only the third case expects a content error: 40 is no known curve, so the load reports it and
  // the rotation falls back to linear.
  const Case cases[] = {
      {"linear", 0, 0, 0.01f, false},
      {"easeOutBack swings past the target", 28, 0, 5, true},
      {"an easing outside the curves eases linearly", 40, 1, 0.01f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error count grows over the whole test, so each case compares the difference made by its
    // own load.
    int errorsBefore = LoadErrors();
    // The lid starts at 30 degrees and the rotation adds 90, which gives the 120 expected below.
    LoadScene(R"({"objects": [{"id": "lid", "transform": {"rotation": [0, 0, 30]}, "components": [
      {"type": "RotateTransform", "fields": {"_info": {"RotationAxis": "Z", "Degrees": 90, "AnimTime": 1,
                                                        "Easing": )" + std::to_string(c.easing) + "}}}]}]}");
    EXPECT_EQ(LoadErrors() - errorsBefore, c.contentErrors);
    auto* r = FindComponent<RotateTransform>("lid");
    int after = 0;
    Subscription s = r->_eventAfterRotation.AddListener([&] { ++after; });
    r->Rotate();
    float peak = AngleZ("lid"), atHalf = 0;
    // One second of animation is 60 frames; the other ten show that the angle rests once it is
    // done. The peak is taken after every step, since an overshoot is gone again by the end.
    for (int frame = 1; frame <= 70; ++frame) {
      Step();
      peak = std::max(peak, AngleZ("lid"));
      if (frame == 30) atHalf = AngleZ("lid");
      // This request comes in mid-rotation. If it counted, the lid would end beyond 120 or `after`
      // would reach 2.
      if (frame == 40) r->Rotate();  // a second request is ignored
    }
    EXPECT_NEAR(AngleZ("lid"), 120, 1e-3f);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(r->IsRotating());
    if (c.overshoots) {
      EXPECT_GT(peak, 121);
      // The bound works out at 135 degrees. easeOutBack passes its target by about a tenth of the
      // way, here some 9 degrees, so the peak lies near 129.
      EXPECT_LT(peak, 120 + c.maxAbove120 + 10);
    } else {
      EXPECT_LE(peak, 120 + c.maxAbove120);
      // Half of the 90 degrees on top of the starting 30 gives 75; the margin of 2 allows for
      // about a frame of 1.5 degrees.
      EXPECT_NEAR(atHalf, 75, 2) << "half way at half time";
    }
    // The earlier request came during the rotation, this one comes after it has finished. Neither
    // may add another 90 degrees.
    r->Rotate();
    Step(70);
    EXPECT_NEAR(AngleZ("lid"), 120, 1e-3f) << "one rotation per component";
    EXPECT_EQ(after, 1);
    Object::Destroy(Find("lid"));
    Step();
  }
  // Counted over all three cases, so the two valid curves must not log this message.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'lid': RotateTransform: field '_info': Easing 40 is not an easing "
                                          "curve; the rotation eases linearly"),
            1);
}

// ---------------------------------------------------------------------------
// TurdSpriteAnimation

TEST_F(HelpersTest, ChangeSpriteSquashesAndSwapsOnce) {
  LoadScene(R"({"objects": [{"id": "turd", "components": [{"type": "TurdSpriteAnimation", "fields": {
                  "_originalSprite": "@plain", "_changedSprite": "@golden"}}]},
              {"id": "plain", "parent": "turd"}, {"id": "golden", "parent": "turd", "active": false}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* turd = FindComponent<TurdSpriteAnimation>("turd");
  int swaps = 0;
  bool wasGolden = false;
  float narrowest = 1;
  // Must run after every step: it counts the moments at which the golden sprite turns from off to
  // on, and keeps the smallest width seen. A change undone between two calls would go unnoticed.
  auto watch = [&] {
    bool golden = Find("golden")->ActiveSelf();
    if (golden && !wasGolden) ++swaps;
    wasGolden = golden;
    narrowest = std::min(narrowest, Find("turd")->GetTransform().LocalScale().x);
  };
  turd->ChangeSprite();
  // The second call in the same frame must not queue another swap.
  turd->ChangeSprite();
  // Ten frames are about 0.17 s, so the squash is still under way and the plain sprite must still
  // be showing.
  for (int i = 0; i < 10; ++i) {
    Step();
    watch();
  }
  EXPECT_FALSE(wasGolden) << "the swap waits for the squash (0.25 s)";
  EXPECT_LT(narrowest, 0.5f) << "easeOutBack overshoots the squash";
  for (int i = 0; i < 30; ++i) {
    Step();
    watch();
    // About 0.35 s in, after the swap. A request at this point must not start the change over.
    if (i == 10) turd->ChangeSprite();
  }
  EXPECT_FALSE(turd->IsChanging());
  EXPECT_EQ(Find("turd")->GetTransform().LocalScale(), Vector3::One());
  // The smallest width is reset so that it covers the last request alone, while `swaps` runs on
  // and must stay at 1 over all four requests.
  narrowest = 1;
  turd->ChangeSprite();
  for (int i = 0; i < 30; ++i) {
    Step();
    watch();
  }
  EXPECT_EQ(swaps, 1);
  EXPECT_FLOAT_EQ(narrowest, 1) << "no second squash";
  EXPECT_FALSE(Find("plain")->ActiveSelf());
}

// ---------------------------------------------------------------------------
// Wiggle

TEST_F(HelpersTest, AWiggleStoppedMidWayRestoresTheInitialRotationAtOnce) {
  // Switching off the object and switching off just the component are separate ways to stop a
  // wiggle, and both have to restore the pose.
  for (bool wholeObject : {true, false}) {
    SCOPED_TRACE(wholeObject ? "object deactivated" : "component disabled");
    LoadScene(R"({"objects": [{"id": "reed", "transform": {"rotation": [0, 0, 10]}, "components": [
      {"type": "Wiggle", "fields": {"_interval": 0.2, "_wiggleDuration": 1, "_angle": 20}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    auto* w = FindComponent<Wiggle>("reed");
    StepSeconds(0.2f + 0.5f);  // the pause, then half a wiggle: the top of the swing
    // Measured from the resting angle of 10, whichever way the reed swings first: at the full 20
    // degrees it stands at 30 or -10, and both give 20.
    float swing = std::fabs(AngleZ("reed") - 10);
    EXPECT_GT(swing, 14.9f);
    EXPECT_LE(swing, 20.01f);
    if (wholeObject) Find("reed")->SetActive(false);
    else w->SetEnabled(false);
    // No step lies between the switch-off and this check. The rotation has to be restored by the
    // switch-off itself, because a disabled component gets no later frame to do it in.
    EXPECT_NEAR(AngleZ("reed"), 10, 1e-4f);
    // Half a second of frames shows that no leftover of the stopped wiggle moves the reed again.
    Step(30);
    EXPECT_NEAR(AngleZ("reed"), 10, 1e-4f);
    EXPECT_FALSE(w->IsWiggling());
    if (wholeObject) Find("reed")->SetActive(true);
    else w->SetEnabled(true);
    // The wiggle begins afresh with its pause: 0.2 s of waiting and 0.5 s of swinging reach the
    // top again.
    StepSeconds(0.7f);
    EXPECT_GT(std::fabs(AngleZ("reed") - 10), 14.9f) << "wiggling again once reactivated";
    Object::Destroy(Find("reed"));
    Step();
  }
}

// ---------------------------------------------------------------------------
// FlyToDestination

TEST_F(HelpersTest, FlightStopsWithinATenthOfTheWorldDestinationAtAnyFrameRate) {
  struct Case {
    const char* name;
    float dt;
    const char* parentTransform;
  };
  // At 2 frames per second a step is 1.5 * 0.5 = 0.75 units, far more than the 0.1 allowed. The
  // way is about 4.25 units: five steps leave 0.5, and a full sixth would end 0.25 beyond the
  // goal, so the last step must be cut short. The third case makes local and world coordinates
  // differ.
  const Case cases[] = {
      {"60 frames per second", 1.0f / 60, R"({"position": [0, 0, 0]})"},
      {"2 frames per second", 0.5f, R"({"position": [0, 0, 0]})"},
      {"2 frames per second under a moved, turned and scaled parent", 0.5f,
       R"({"position": [3, -2, 0], "rotation": [0, 0, 40], "scale": [2, 0.5, 1]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadScene(R"({"objects": [{"id": "nest", "transform": )" + std::string(c.parentTransform) + R"(},
      {"id": "fly", "parent": "nest", "components": [
        {"type": "FlyToDestination", "fields": {"_speed": 1.5, "_destination": [4.05, 1.3, 0]}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    auto* fly = FindComponent<FlyToDestination>("fly");
    int frames = 0;
    // The limit keeps a flight that misses its goal from looping for ever. At 60 frames per second
    // the flight needs about 167 frames, so a longer way or a lower speed would need a higher
    // limit.
    while (fly->Enabled() && frames < 200) {
      StepDt(c.dt);
      ++frames;
    }
    EXPECT_FALSE(fly->Enabled()) << "it must arrive and switch itself off";
    // Position is the world position, so the check also holds under the turned and scaled parent.
    EXPECT_LE(Vector3::Distance(Find("fly")->GetTransform().Position(), {4.05f, 1.3f, 0}), 0.1f);
    Object::Destroy(Find("nest"));
    Step();
  }
}

// ---------------------------------------------------------------------------
// MovingSecondOrderDynamicsTarget

TEST_F(HelpersTest, TargetWalksItsWaypointsAndTheFollowerTrailsIt) {
  struct Case {
    const char* name;
    float speed;
    int contentErrors;
    float firstArrival, secondArrival;  // seconds after the start
  };
  // The first waypoint waits 0.5 s, then 2 units at speed 2 take 1 s, so it is reached at 1.5 s.
  // The second has no delay and lies 3 units on, which adds 1.5 s and makes 3 s. At speed 0 the
  // legs take no time and just the delay of 0.5 s is left.
  const Case cases[] = {
      {"at 2 units per second", 2, 0, 0.5f + 1.0f, 0.5f + 1.0f + 1.5f},
      {"a speed of 0 ends each leg at once", 0, 1, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int errorsBefore = LoadErrors();
    // The lure is placed away at (9, 9) so that its jump onto the bee at the start can be seen.
    LoadScene(R"({"objects": [
      {"id": "bee", "transform": {"position": [0, 0, 0]}, "components": [
        {"type": "SecondOrderDynamicsObject2D", "fields": {"f": 2, "z": 1, "r": 0}}]},
      {"id": "lure", "transform": {"position": [9, 9, 0]}, "components": [
        {"type": "MovingSecondOrderDynamicsTarget", "fields": {"_speed": )" + std::to_string(c.speed) + R"(,
            "_actions": ["@wp1/MovementAction", "@wp2/MovementAction"]}}]},
      {"id": "wp1", "components": [{"type": "MovementAction", "fields": {"_destination": "@p1", "_delay": 0.5}}]},
      {"id": "wp2", "components": [{"type": "MovementAction", "fields": {"_destination": "@p2"}}]},
      {"id": "p1", "transform": {"position": [2, 0, 0]}},
      {"id": "p2", "transform": {"position": [2, 3, 0]}}]})");
    EXPECT_EQ(LoadErrors() - errorsBefore, c.contentErrors) << Logs().Text();
    std::vector<float> arrivals;
    float clock = 0;
    // The clock is advanced after each step, so an arrival is stamped with the time before its
    // frame, one frame early. The tolerance of 0.05 s covers that.
    Subscription a1 = FindComponent<MovementAction>("wp1")->_action.AddListener([&] { arrivals.push_back(clock); });
    Subscription a2 = FindComponent<MovementAction>("wp2")->_action.AddListener([&] { arrivals.push_back(clock); });
    Step();
    auto* lure = FindComponent<MovingSecondOrderDynamicsTarget>("lure");
    // The clock is still 0 here, so the arrival times count from this call and not from the load.
    lure->MoveThroughAllData(FindComponent<SecondOrderDynamicsObject2D>("bee"));
    EXPECT_EQ(Find("lure")->GetTransform().Position(), Vector3{}) << "it starts on the follower";
    Vector3 atFirst, atSecond;
    while (arrivals.size() < 2 && clock < 6) {
      Step();
      clock += kFrame;
      // A zero vector stands for "not sampled yet", which works because the first waypoint is not
      // at the origin. The sample needs a frame with exactly one arrival, so the two legs must end
      // in different frames even at speed 0.
      if (arrivals.size() == 1 && atFirst == Vector3{}) atFirst = Find("lure")->GetTransform().Position();
    }
    atSecond = Find("lure")->GetTransform().Position();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_NEAR(arrivals[0], c.firstArrival, 0.05f);
    EXPECT_NEAR(arrivals[1], c.secondArrival, 0.05f);
    EXPECT_EQ(atFirst, (Vector3{2, 0, 0}));
    EXPECT_EQ(atSecond, (Vector3{2, 3, 0}));
    EXPECT_FALSE(lure->IsMoving());
    // The bee lags behind the lure, so it is given five seconds to settle before its distance is
    // measured.
    StepSeconds(5);
    EXPECT_LT(Vector3::Distance(Find("bee")->GetTransform().Position(), {2, 3, 0}), 0.05f) << "the follower trails it";
    for (const char* id : {"bee", "lure", "wp1", "wp2", "p1", "p2"}) Object::Destroy(Find(id));
    Step();
  }
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'lure': MovingSecondOrderDynamicsTarget: field '_speed': is not "
                                          "positive"),
            1);
}

// ---------------------------------------------------------------------------
// PlaceObject

TEST_F(HelpersTest, PlaceInFrontOfSnapsToTheMeshOnlyWithinAQuarter) {
  // The walkable square ends at x = 10, the edge that the last two cases step over.
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  LoadScene(R"({"objects": [)" + CharacterJson("frog", 5, 5, "{}",
                                            R"(, {"type": "CharacterEventHandler", "fields": {
                                                "_characterMovement": "@frog/CharacterMovement"}})") + R"(,
    {"id": "placer", "components": [{"type": "PlaceObject", "fields": {"_placing": "@flower"}}]},
    {"id": "flower", "active": false}]})");
  Step();
  auto* placer = FindComponent<PlaceObject>("placer");
  auto* frog = FindComponent<CharacterEventHandler>("frog");
  struct Case {
    const char* name;
    bool mirrored;
    float distance;
    Vector3 placed;
  };
  // The frog stands at x = 5. With 5.15 the flower would land at 10.15, which is within a quarter
  // of the edge and snaps back to 10. With 5.45 it would land at 10.45, too far from the mesh, and
  // stays there.
  const Case cases[] = {
      {"facing right: behind it along -x", false, 0.15f, {4.85f, 5, 0}},
      {"mirrored: along +x", true, 0.15f, {5.15f, 5, 0}},
      {"off the mesh by 0.15: onto its edge", true, 5.15f, {10, 5, 0}},
      {"off the mesh by 0.45: where it is", true, 5.45f, {10.45f, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Switched off before each case, so that finding it active shows that this very call activated
    // it.
    Find("flower")->SetActive(false);
    FindComponent<SpriteRenderer>("frog")->SetFlipX(c.mirrored);
    placer->_distance = c.distance;
    placer->PlaceInFrontOf(frog);
    EXPECT_TRUE(Find("flower")->ActiveSelf());
    Vector3 at = Find("flower")->GetTransform().Position();
    EXPECT_NEAR(at.x, c.placed.x, 1e-3f);
    EXPECT_NEAR(at.y, c.placed.y, 1e-3f);
  }
  // Content names the character by its object.
  placer->_distance = 0.15f;
  // The last case left the frog mirrored and the flower at x = 10.45. With the mirroring undone
  // and the distance back at 0.15, the 4.85 below can come from the wired call alone.
  FindComponent<SpriteRenderer>("frog")->SetFlipX(false);
  ConfiguredEvent<> wired;
  // The argument is the frog's object, while the direct calls above pass its
  // CharacterEventHandler. The event has to find the component on the object for the call to work.
  wired.AddCall(placer, "PlaceInFrontOf", Value(Ref<Object>(Find("frog"))));
  wired.Invoke();
  EXPECT_NEAR(Find("flower")->GetTransform().Position().x, 4.85f, 1e-3f);
}

// ---------------------------------------------------------------------------
// RepositionTransforms and its marker actions

TEST_F(HelpersTest, RepositionMovesOntoMarkersAndAppliesTheirActions) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  // Each bundle covers another situation: the bird has its sprite on an inactive child, the toad
  // has an agent and no sprite for the stone's flip action to act on, and the newt goes to a
  // marker without actions.
  LoadScene(R"({"objects": [
    {"id": "stage", "components": [{"type": "RepositionTransforms", "fields": {"_bundles": [
        {"Reposition": "@bird", "Destination": "@branch"},
        {"Reposition": "@toad", "Destination": "@stone"},
        {"Reposition": "@newt", "Destination": "@bank"}]}}]},
    {"id": "bird", "active": false},
    {"id": "birdSprite", "parent": "bird", "active": false, "components": [{"type": "SpriteRenderer"}]},
    {"id": "toad", "transform": {"position": [1, 1, 0]}, "components": [{"type": "NavAgent"}]},
    {"id": "newt", "active": false, "components": [{"type": "SpriteRenderer", "fields": {"_flipX": true}}]},
    {"id": "branch", "transform": {"position": [-4, 6, 0.5]},
     "components": [{"type": "FlipSpriteRepositionAction", "fields": {"_flipX": true}}]},
    {"id": "stone", "transform": {"position": [7, 3, 0]},
     "components": [{"type": "WarpRepositionAction"}, {"type": "FlipSpriteRepositionAction"}]},
    {"id": "bank", "transform": {"position": [2, 8, 0]}}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // The flag decides whether the moved objects are also activated. With false, the inactive bird
  // and newt change place but stay off.
  FindComponent<RepositionTransforms>("stage")->Reposition(false);
  EXPECT_EQ(Find("bird")->GetTransform().Position(), (Vector3{-4, 6, 0.5f}));
  EXPECT_FALSE(Find("bird")->ActiveSelf()) << "moved, not activated";
  EXPECT_TRUE(FindComponent<SpriteRenderer>("birdSprite")->FlipX()) << "the inactive child sprite is mirrored";
  EXPECT_EQ(Find("newt")->GetTransform().Position(), (Vector3{2, 8, 0}));
  // The newt was loaded mirrored, so a flip applied by default would show here as false.
  EXPECT_TRUE(FindComponent<SpriteRenderer>("newt")->FlipX()) << "a marker without actions only moves";
  NavAgent* toad = FindComponent<NavAgent>("toad");
  EXPECT_NEAR(toad->NextPosition().x, 7, 1e-4f) << "the agent is warped to the marker";
  EXPECT_NEAR(toad->NextPosition().y, 3, 1e-4f);
  // An agent keeps a position of its own. If just the transform had been moved, the agent could
  // pull the toad back towards (1, 1) in the following frames.
  Step(3);
  EXPECT_NEAR(Find("toad")->GetTransform().Position().x, 7, 1e-4f) << "and stays there";

  // The same bundles can be applied again; this time the objects are switched on as well.
  FindComponent<RepositionTransforms>("stage")->Reposition(true);
  EXPECT_TRUE(Find("bird")->ActiveSelf());
  EXPECT_TRUE(Find("newt")->ActiveSelf());
}

TEST_F(HelpersTest, ABundleWithoutItsObjectsIsAContentErrorAndIsSkipped) {
  LoadScene(R"({"objects": [
    {"id": "stage", "components": [{"type": "RepositionTransforms", "fields": {"_bundles": [
        {"Destination": "@bank"}, {"Reposition": "@newt", "Destination": "@bank"}]}}]},
    {"id": "newt"}, {"id": "bank", "transform": {"position": [2, 8, 0]}}]})");
  EXPECT_EQ(LoadErrors(), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'stage': RepositionTransforms: field '_bundles': bundle 0 has no "
                                          "Reposition; it is skipped"),
            1);
  // The faulty bundle comes first, so the newt's move proves that skipping it does not end the
  // loop.
  FindComponent<RepositionTransforms>("stage")->Reposition(false);
  EXPECT_EQ(Find("newt")->GetTransform().Position(), (Vector3{2, 8, 0}));
}

// ---------------------------------------------------------------------------
// BackpackSprite

TEST_F(HelpersTest, BackpackFollowsItsParentsMirroring) {
  LoadScene(R"({"objects": [
    {"id": "beetle", "components": [{"type": "SpriteRenderer"}]},
    {"id": "pack", "parent": "beetle", "components": [{"type": "SpriteRenderer"}, {"type": "BackpackSprite", "fields": {
        "_parentSprite": "@beetle/SpriteRenderer", "_sprite": "@pack/SpriteRenderer",
        "position": {"Position": [0.2, 0.1, 0], "EulerRotations": [0, 0, 10]},
        "flippedPosition": {"Position": [-0.2, 0.1, 0], "EulerRotations": [0, 0, -10]}}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* beetle = FindComponent<SpriteRenderer>("beetle");
  auto* pack = FindComponent<SpriteRenderer>("pack");
  Transform& t = Find("pack")->GetTransform();
  Step();
  // The pack's FlipY is the opposite of the parent's FlipX. That differs on the first frame, so
  // the first step sets the flip and writes the pose with it.
  EXPECT_TRUE(pack->FlipY()) << "the parent faces right: the pack is flipped";
  EXPECT_EQ(t.LocalPosition(), (Vector3{0.2f, 0.1f, 0}));
  EXPECT_NEAR(AngleZ("pack"), 10, 1e-3f);
  // A position that neither pose contains, so a write to the transform in the next step would
  // show.
  t.SetLocalPosition({5, 5, 0});
  Step();
  EXPECT_EQ(t.LocalPosition(), (Vector3{5, 5, 0})) << "nothing is written while the flip matches";
  // Mirroring the parent breaks the match, so the next step writes the other pose over the (5, 5)
  // set by hand.
  beetle->SetFlipX(true);
  Step();
  EXPECT_FALSE(pack->FlipY());
  EXPECT_EQ(t.LocalPosition(), (Vector3{-0.2f, 0.1f, 0}));
  EXPECT_NEAR(AngleZ("pack"), -10, 1e-3f);
}

// ---------------------------------------------------------------------------
// ParticleFlipByVelocity

TEST_F(HelpersTest, ParticlesFaceTheWayTheyTravel) {
  // With no play on awake and a lifetime of 10 s, the four particles emitted below are the ones
  // there are, and none expires during the step.
  LoadScene(R"({"objects": [{"id": "leaves", "components": [
    {"type": "ParticleSystem", "fields": {"_playOnAwake": false, "_startLifetime": 10}},
    {"type": "ParticleFlipByVelocity", "fields": {"_particleSystem": "@leaves/ParticleSystem"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* ps = FindComponent<ParticleSystem>("leaves");
  struct Case {
    Vector3 velocity, animated;
    float width, widthAfter;
  };
  // The sign of the width is what mirrors a particle. The widths that should change start with the
  // wrong sign, so leaving them alone would fail. In the last row the sideways speed is 0 + -2 =
  // -2, which turns 0.5 into -0.5.
  const Case cases[] = {
      {{1, 0, 0}, {}, -0.2f, 0.2f},       // moving right: positive
      {{-1, 0, 0}, {}, 0.3f, -0.3f},      // moving left: negative, drawn mirrored
      {{0.005f, 1, 0}, {}, -0.4f, -0.4f}, // hardly sideways: left as it is
      {{0, 0, 0}, {-2, 0, 0}, 0.5f, -0.5f},  // the velocity over lifetime counts too
  };
  ps->Emit(4);
  std::vector<Particle> parts;
  ps->GetParticles(parts);
  for (size_t i = 0; i < 4; ++i) {
    parts[i].velocity = cases[i].velocity;
    parts[i].animatedVelocity = cases[i].animated;
    parts[i].startSize3D = {cases[i].width, 0.2f, 0.2f};
  }
  // `parts` is a separate list, so the edits reach the system through this call and the results
  // have to be read back after the step.
  ps->SetParticles(parts);
  Step();
  ps->GetParticles(parts);
  // The loop indexes four particles and pairs them with the cases by position, so a different
  // number must end the test here.
  ASSERT_EQ(parts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(parts[i].startSize3D.x, cases[i].widthAfter) << "particle " << i;
}

// ---------------------------------------------------------------------------
// VuvivavaruTurnHelper

TEST_F(HelpersTest, TheTurnAnimationsEventEndsTheOlmsTurnThroughTheRelay) {
  NavMesh::AddNavMeshData({TestQuad(-5, 0, 10, 10)});
  LoadScene(R"({"objects": [
    {"id": "olm", "transform": {"position": [1, 5, 0]}, "components": [
      {"type": "NavAgent", "fields": {"_speed": 4}}, {"type": "Animator"}, {"type": "SpriteRenderer"},
      {"type": "VuvivavaruMovement", "fields": {"_animator": "@olm/Animator", "_sprite": "@olm/SpriteRenderer",
                                                "_idleDuration": 0.2}},
      {"type": "VuvivavaruTurnHelper", "fields": {"_movement": "@olm/VuvivavaruMovement"}}]},
    {"id": "behind", "transform": {"position": [-3, 5, 0]}}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* c = GetContent().CreateAsset<AnimatorController>("olm");
  AnimatorState idle, turn;
  idle._name = "Idle";
  idle._clip._frames.resize(1);
  turn._name = "Vuvivavaru_turn";
  turn._clip._frames.resize(3);
  turn._clip._loop = false;
  AnimationEvent end;
  // Frames count from 0, so 2 is the last of the clip's three frames and the event fires at the
  // end of the turn.
  end._frame = 2;
  // The animation event names its method by text. The olm's VuvivavaruTurnHelper is there to take
  // the call and pass it on to the movement.
  end._method = "FlipVuvivavaru";
  turn._clip._events = {end};
  AnimatorTransition back;
  back._from = "Vuvivavaru_turn";
  back._to = "Idle";
  back._hasExitTime = true;
  // The states are copied into the controller, so the event has to be in the clip before this
  // line. The transition refers to them by name and must match their _name exactly.
  c->_states = {idle, turn};
  c->_transitions = {back};
  FindComponent<Animator>("olm")->SetController(c);
  auto* olm = FindComponent<VuvivavaruMovement>("olm");
  Step();
  // The olm stands at x = 1 facing right and the target is at x = -3, so the patrol has to open
  // with a turn, and it does so within this call.
  olm->StartVuvivavaruPatrol(Find("behind"));
  EXPECT_TRUE(Is<MovementState_Turning>(olm)) << "the target is behind it";
  ASSERT_GT(StepUntil([&] { return !Is<MovementState_Turning>(olm); }, 60), 0);
  EXPECT_TRUE(olm->GetSpriteRenderer()->FlipX()) << "the relay ended the turn";
  ASSERT_GT(StepUntil([&] { return !olm->IsPatrolling(); }, 1200), 0);
  // The patrol is a round trip: it ends near x = 1, where the olm began, and not at the target.
  EXPECT_NEAR(olm->GetTransform().Position().x, 1, 0.5f);
}

}  // namespace
