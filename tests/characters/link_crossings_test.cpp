// Link crossings: the state picked by the link's area type, each crossing's
// timing and hand-over, the movement events at molehill exits and the Bezier
// routine the jump and the flights share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character_fixture.h"
#include "foundation/singleton.h"

namespace {

// A molehill end stand-in: the hill is where its object stands.
class HillStub : public Component, public IMolehillEnd {
 public:
  Vector3 MolehillPosition() const override { return GetTransform().Position(); }
};

// The camera stand-in: counts follow requests.
class CameraStub : public Component, public ICameraFollowRequest {
 public:
  int requests = 0;
  // Starts as a non-null marker that is never dereferenced, so a request with a null target can be
  // told from no request at all.
  Transform* lastTarget = reinterpret_cast<Transform*>(1);
  void RequestFollow(Transform* target) override {
    ++requests;
    lastTarget = target;
  }
};

using Names = std::vector<std::string>;

// Puts a character in front of a gap that only a link spans and records the states it enters.
// Level builds the world, an order to the far island starts the walk, and StepUntil runs frames
// until a wanted state appears. Tests with a table call TearDown and SetUp themselves to get a new
// world for each case.
class CrossingTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    Registry().Add<HillStub>("HillStub");
    // The jump sets this animator parameter, and the water test reads it back, so the shared
    // controller needs it before a character is spawned.
    for (const char* p : {"jumping"}) {
      AnimatorParameter param;
      param._name = p;
      controller_->_parameters.push_back(param);
    }
  }

  // Two islands, x 0..9 and 11..20 (the second of `farArea`), joined by the link
  // "hop" from (8, 5) to (12, 5); the frog at (1, 5), tagged "Player" when asked.
  CharacterMovement* Level(int linkArea, bool player = true, int farArea = NavArea::Walkable) {
    // Members outlive the TearDown and SetUp calls made inside a test, so the states of the
    // previous case have to be dropped here.
    states_.clear();
    NavMesh::AddNavMeshData({TestQuad(0, 0, 9, 10), TestQuad(11, 0, 20, 10, farArea)});
    LoadScene(R"({"objects": [{"id": "hop", "components": [{"type": "NavMeshLink",
        "fields": {"_startPoint": [8, 5, 0], "_endPoint": [12, 5, 0], "_area": )" +
              std::to_string(linkArea) + "}}]}]}");
    CharacterMovement* m = Spawn("frog", 1, 5, R"({"_speed": 4})");
    if (player) Find("frog")->SetTag("Player");
    // Subscribed after the spawn, so the record begins with the first state entered from then on.
    // That is why the expected lists start with Walking and not with Idle.
    subs_ += m->OnStateEntered.Subscribe([this](MovementState& s) { states_.push_back(s.KindName()); });
    return m;
  }
  // Steps until the character is no longer in a crossing of type S (after
  // entering one); the seconds spent in it, or -1.
  template <class S>
  float CrossingSeconds(CharacterMovement* m, int maxFrames = 1200) {
    if (StepUntil([&] { return Is<S>(m); }, maxFrames) < 0) return -1;
    int frames = StepUntil([&] { return !Is<S>(m); }, maxFrames);
    return frames < 0 ? -1 : static_cast<float>(frames) * kFrame;
  }

  // Kind names in the order of entry; tests wait for a third entry to know that the crossing
  // itself has begun.
  std::vector<std::string> states_;
  SubscriptionSet subs_;
};

TEST_F(CrossingTest, EachAreaTypeHasItsCrossingAndOnlyTheJumpKeepsAnOrder) {
  struct Case {
    const char* name;
    int area;
    const char* crossing;
    // A negative value means the duration is not checked, as for the flight, whose length follows
    // from its arc.
    float seconds;  // in the crossing state
    bool orderKept;
  };
  const Case cases[] = {
      {"jump", 2, "MovementState_Jumping", 4.0f / 3.0f, true},
      {"molehill", 4, "MovementState_MoleHill", 2.0f, false},
      {"ladder", 5, "MovementState_Ladder", 2.0f, false},
      // 4.6 units of arc at 0.5 per second
      {"fat fly", 7, "MovementState_FatFlying", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp before the first pass and calls TearDown after the
    // last, so tearing down first keeps the calls paired.
    TearDown();
    SetUp();
    CharacterMovement* m = Level(c.area);
    m->MoveCharacterTo(Vector3{19, 5, 0});
    ASSERT_GT(StepUntil([&] { return states_.size() >= 3; }), 0);
    EXPECT_EQ(states_, (Names{"MovementState_Walking", "MovementState_NavMeshLink", c.crossing}))
        << "announced in the order of the switches";
    EXPECT_STREQ(m->GetState()->KindName(), c.crossing);
    // Given just as the crossing starts, and different from the first order, so the final position
    // shows which of the two survived: (15, 8) after a jump, (19, 5) after the others.
    m->MoveCharacterTo(Vector3{15, 8, 0});  // an order at take-off
    int frames = StepUntil([&] { return Is<MovementState_Walking>(m); });
    ASSERT_GT(frames, 0);
    if (c.seconds > 0) {
      EXPECT_NEAR(static_cast<float>(frames) * kFrame, c.seconds, 3 * kFrame);
    }
    EXPECT_NEAR(m->GetTransform().Position().x, 12, 0.01f) << "at the link's end";
    // An exact comparison: a scale worked back step by step could end a rounding error away from
    // one and would fail here.
    EXPECT_EQ(m->GetTransform().LocalScale(), Vector3::One()) << "the sprite's scale restored exactly";
    // The walker needs the agent back as it was: switched on, writing its position and off the
    // link. A crossing that left one of these undone would stall or misplace the walk that
    // follows.
    EXPECT_TRUE(m->GetAgent()->Enabled());
    EXPECT_TRUE(m->GetAgent()->UpdatePosition());
    EXPECT_FALSE(m->GetAgent()->IsOnOffMeshLink());
    ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
    Vector3 at = m->GetTransform().Position();
    Vector2 expected = c.orderKept ? Vector2{15, 8} : Vector2{19, 5};
    EXPECT_NEAR(Vector2::Distance(at.XY(), expected), 0, 0.05f) << (c.orderKept ? "the order kept" : "the order lost");
  }
}

// Follows a crossing frame by frame and derives its phases from the agent's flags. For the frog
// the middle phase lasts 1 s between two of 0.5 s. Another character in a molehill has no middle
// phase: it is moved to the far end after the first 0.5 s and the crossing takes 1 s in all.
TEST_F(CrossingTest, PhasesOfTheMolehillAndTheLadder) {
  // Phase 2 shows as the agent switched off (molehill, the frog only) or not
  // writing its position (ladder, everyone).
  struct Case {
    const char* name;
    int area;
    bool player;
    float phase1, phase2, phase3;
  };
  const Case cases[] = {
      {"frog through a molehill", 4, true, 0.5f, 1.0f, 0.5f},
      {"other character through a molehill", 4, false, 0.5f, 0.0f, 0.5f},
      {"frog up a ladder", 5, true, 0.5f, 1.0f, 0.5f},
      {"other character up a ladder", 5, false, 0.5f, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    CharacterMovement* m = Level(c.area, c.player);
    NavAgent* agent = m->GetAgent();
    m->MoveCharacterTo(Vector3{19, 5, 0});
    ASSERT_GT(StepUntil([&] { return states_.size() >= 3; }), 0);
    int frame = 0, phase2Start = -1, phase2End = -1;
    float midX = -1, xAfterPhase1 = -1;
    // The limit of 400 frames is more than three times the longest crossing, so a character that
    // never gets out ends the loop and fails the check of the total.
    while (!Is<MovementState_Walking>(m) && frame < 400) {
      Step();
      ++frame;
      // Either flag counts, since the molehill switches the agent off while the ladder only stops
      // it writing its position.
      bool inPhase2 = !agent->Enabled() || !agent->UpdatePosition();
      if (inPhase2 && phase2Start < 0) phase2Start = frame;
      if (!inPhase2 && phase2Start >= 0 && phase2End < 0) phase2End = frame;
      // Frame 31 is the first after 0.5 s, when a character without a middle phase must already be
      // at the far end. Frame 60 is 1 s, halfway through the middle phase from 0.5 to 1.5 s, so
      // the frog should be halfway between 8 and 12, at 10.
      if (frame == 31) xAfterPhase1 = m->GetTransform().Position().x;
      if (frame == 60) midX = m->GetTransform().Position().x;
    }
    float total = static_cast<float>(frame) * kFrame;
    EXPECT_NEAR(total, c.phase1 + c.phase2 + c.phase3, 3 * kFrame);
    if (c.phase2 > 0) {
      ASSERT_GT(phase2Start, 0);
      EXPECT_NEAR(static_cast<float>(phase2Start) * kFrame, c.phase1, 2 * kFrame);
      EXPECT_NEAR(static_cast<float>(phase2End - phase2Start) * kFrame, c.phase2, 2 * kFrame);
      EXPECT_NEAR(midX, 10, 0.3f) << "on the way between the ends";
    } else {
      EXPECT_EQ(phase2Start, -1) << "never switched off";
      EXPECT_NEAR(xAfterPhase1, 12, 0.01f) << "reappears at the far end at once";
    }
  }
}

TEST_F(CrossingTest, OnlyTheFrogOnALadderAsksTheCameraToFollowAgain) {
  for (bool player : {true, false}) {
    SCOPED_TRACE(player ? "frog" : "other");
    TearDown();
    SetUp();
    CharacterMovement* m = Level(NavArea::Ladder, player);
    // Made after Level because each pass builds a new world, and registered under the interface,
    // which is how the ladder looks it up.
    auto* camera = SceneObject::Create("camera")->AddComponent<CameraStub>();
    Referencer::Instance()->Register<ICameraFollowRequest>(camera);
    m->MoveCharacterTo(Vector3{19, 5, 0});
    ASSERT_GT(StepUntil([&] { return Is<MovementState_Ladder>(m); }), 0);
    // 20 frames are about 0.33 s, still inside the ladder's first phase of 0.5 s.
    Step(20);
    EXPECT_EQ(camera->requests, 0) << "not before the climb";
    ASSERT_GT(StepUntil([&] { return Is<MovementState_Walking>(m); }), 0);
    EXPECT_EQ(camera->requests, player ? 1 : 0);
    if (player) {
      EXPECT_EQ(camera->lastTarget, nullptr) << "no target: the camera keeps its own";
    }
  }
}

TEST_F(CrossingTest, AJumpOntoWaterSetsSwimmingAndTheWalkerSwimsOn) {
  CharacterMovement* m = Level(NavArea::Jump, true, NavArea::Water);
  Animator* anim = FindComponent<Animator>("frog");
  m->MoveCharacterTo(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Jumping>(m); }), 0);
  EXPECT_TRUE(anim->GetBool("swimming")) << "set at take-off";
  EXPECT_TRUE(anim->GetBool("jumping"));
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Walking>(m); }), 0);
  EXPECT_FALSE(anim->GetBool("jumping"));
  // Landing enters Walking first, and the change to Swimming has to follow within six frames. The
  // crossing itself never enters the swimming state.
  EXPECT_GT(StepUntil([&] { return Is<MovementState_Swimming>(m); }, 6), 0) << "by the walker's own area test";
}

TEST_F(CrossingTest, ALinkOfAnotherTypeIsCrossedAtOnceWithOneWarning) {
  CharacterMovement* m = Level(9);
  m->MoveCharacterTo(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  // The link state is entered but gives way to Walking directly, with no crossing state in
  // between.
  EXPECT_EQ(states_, (Names{"MovementState_Walking", "MovementState_NavMeshLink", "MovementState_Walking",
                            "MovementState_Idle"}));
  EXPECT_NEAR(m->GetTransform().Position().x, 19, 0.01f);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "NavMeshLink on 'hop': area type 9 has no crossing"), 1)
      << Logs().Text();
  // The way back runs from the link's end to its start. The count below leaves out the area type,
  // so a second warning about this link in other words would show too.
  m->MoveCharacterTo(Vector3{1, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_NEAR(m->GetTransform().Position().x, 1, 0.01f) << "back over the same link";
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "NavMeshLink on 'hop'"), 1) << "warned once per link";
}

TEST_F(CrossingTest, AFlightEndingWhereItStartsRisesAndLandsWithFinitePositions) {
  // Made where no link is: the flight's end is the origin, where the character
  // stands. The inner control points lie 0.75 above it, so the arc rises 0.5625
  // and comes back (1.125 units) instead of having length 0.
  NavMesh::AddNavMeshData({TestQuad(-5, -5, 5, 5)});
  CharacterMovement* m = Spawn("frog", 0, 0);
  // Set before the flight, which must leave it alone: the last check expects the character to walk
  // on to x = 3.
  m->GetAgent()->SetDestination({3, 0, 0});
  m->SetNewState(m->MakeState<MovementState_FatFlying>());
  EXPECT_FALSE(m->GetAgent()->Enabled());
  float highest = 0;
  // Gathered over every frame, since one bad position in mid-air could be overwritten by the
  // landing. Dividing by an arc length of 0 would show up here as NaN.
  bool finite = true;
  int frames = StepUntil([&] {
    Vector3 p = m->GetTransform().Position();
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    highest = std::max(highest, p.y);
    return Is<MovementState_Walking>(m);
  });
  EXPECT_TRUE(finite);
  // With inner control points at 0.75 the curve peaks halfway at 3/4 of that, 0.5625. Up and down
  // again makes 1.125 units, and dividing by the arc speed gives the flight time.
  EXPECT_NEAR(highest, 0.5625f, 0.01f);
  EXPECT_NEAR(static_cast<float>(frames) * kFrame, 1.125f / MovementState_FatFlying::kArcSpeed, 2 * kFrame);
  EXPECT_TRUE(m->GetAgent()->Enabled());
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_NEAR(m->GetTransform().Position().x, 3, 0.01f) << "walks on to the destination it had";
}

TEST_F(CrossingTest, FindClosestTakesTheFirstAcceptingEvent) {
  LoadScene(R"({"objects": [
    {"id": "hillA", "transform": {"position": [0, 0, 0]}, "components": [{"type": "HillStub"}]},
    {"id": "hillB", "transform": {"position": [0.2, 0, 0]}, "components": [{"type": "HillStub"}]},
    {"id": "eventA", "components": [{"type": "MoleHillEvent", "fields": {"_moleHill": "@hillA/HillStub"}}]},
    {"id": "eventB", "components": [{"type": "MoleHillEvent", "fields": {"_moleHill": "@hillB/HillStub"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* a = FindComponent<MoleHillEvent>("eventA");
  auto* b = FindComponent<MoleHillEvent>("eventB");
  using Finder = MovementEventFinder<MoleHillEvent>;
  // An event accepts when the squared distance to its hill is below 0.15. At x = 0.2 hill A gives
  // 0.04 and accepts first, although hill B is at distance 0. At 0.5 hill A gives 0.25 and
  // refuses, and B gives 0.09.
  EXPECT_EQ(Finder::FindClosest({0.2f, 0, 0}), a) << "the first accepting, not the nearest";
  EXPECT_EQ(Finder::FindClosest({0.5f, 0, 0}), b);
  EXPECT_EQ(Finder::FindClosest({5, 5, 0}), nullptr);
  // Exactly 0.15 squared from hill A does not accept.
  float x = std::sqrt(0.15f);
  while (x * x < 0.15f) x = std::nextafter(x, 1.0f);
  ASSERT_EQ(x * x, 0.15f);
  EXPECT_FALSE(a->ExitAt({-x, 0, 0}));
  EXPECT_TRUE(a->ExitAt({-std::nextafter(x, 0.0f), 0, 0}));
  Find("eventA")->SetActive(false);
  EXPECT_EQ(Finder::FindClosest({0.2f, 0, 0}), b) << "an inactive event is not listed";
  // Switching the event on again puts A behind B in the list, so the query that found A at first
  // now finds B.
  Find("eventA")->SetActive(true);
  EXPECT_EQ(Finder::FindClosest({0.2f, 0, 0}), b) << "registered again, at the end";
}

TEST_F(CrossingTest, AMolehillEventFiresOnceForItsCharacterAtTheExit) {
  CharacterMovement* m = Level(NavArea::Molehill);
  // Loaded on top of the level, with forOther before forAnyone, so that the restricted event is
  // the first to be asked. The hill stands exactly at the link's far end.
  LoadScene(R"({"objects": [
    {"id": "farHill", "transform": {"position": [12, 5, 0]}, "components": [{"type": "HillStub"}]},
    {"id": "other", "name": "OtherCharacter"},
    {"id": "forOther", "components": [{"type": "MoleHillEvent",
        "fields": {"_moleHill": "@farHill/HillStub", "_onlyRaisedBy": "@other"}}]},
    {"id": "forAnyone", "components": [{"type": "MoleHillEvent", "fields": {"_moleHill": "@farHill/HillStub"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  int forOther = 0, forAnyone = 0;
  Subscription s1 = FindComponent<MoleHillEvent>("forOther")->_unityEvent.AddListener([&] { ++forOther; });
  Subscription s2 = FindComponent<MoleHillEvent>("forAnyone")->_unityEvent.AddListener([&] { ++forAnyone; });
  m->MoveCharacterTo(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_MoleHill>(m); }), 0);
  // One second in, the frog is in the middle phase and has not come out yet.
  Step(60);
  EXPECT_EQ(forAnyone, 0) << "not before the character is out";
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Walking>(m); }), 0);
  // forOther accepts the place and so is the one chosen, but then ignores the frog because of
  // _onlyRaisedBy. The search does not go on to forAnyone.
  EXPECT_EQ(forOther, 0) << "restricted to another character: the first listed ignores the exit";
  EXPECT_EQ(forAnyone, 0) << "and the exit goes to the first accepting event only";
  EXPECT_TRUE(Find("forOther")->ActiveSelf());

  // Taking the restricted event off the list leaves forAnyone as the first to accept the far exit.
  Find("forOther")->SetActive(false);
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  m->MoveCharacterTo(Vector3{1, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  // The way back comes out at x = 8, 4 units from the hill; 16 squared is far above the limit of
  // 0.15.
  EXPECT_EQ(forAnyone, 0) << "the exit at the near end is far from the hill";
  m->MoveCharacterTo(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_EQ(forAnyone, 1);
  EXPECT_FALSE(Find("forAnyone")->ActiveSelf()) << "fired: deactivated and unregistered";
  EXPECT_EQ(MovementEventFinder<MoleHillEvent>::FindClosest({12, 5, 0}), nullptr);
}

TEST(Bezier, PointsAndArcLengths) {
  Vector3 a{0, 0, 0}, b{0, 1, 0}, c{10, 1, 0}, d{10, 0, 0};
  EXPECT_EQ(GetPointOnBezierCurve(a, b, c, d, 0), a);
  EXPECT_EQ(GetPointOnBezierCurve(a, b, c, d, 1), d);
  // Halfway the four points weigh 1/8, 3/8, 3/8 and 1/8, so x is 3.75 + 1.25 = 5 and y is 0.375 +
  // 0.375 = 0.75.
  Vector3 mid = GetPointOnBezierCurve(a, b, c, d, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 5);
  EXPECT_FLOAT_EQ(mid.y, 0.75f);

  // A fine polyline as the reference length of the fat-fly arc.
  float reference = 0;
  for (int i = 0; i < 10000; ++i)
    reference += Vector3::Distance(GetPointOnBezierCurve(a, b, c, d, i / 10000.0f),
                                   GetPointOnBezierCurve(a, b, c, d, (i + 1) / 10000.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vector3 p0, p1, p2, p3;
    float tolerance;
    float expected;  // NaN: not finite
    float within;
  };
  // The arc is measured with a coarse and a fine tolerance against the same reference, so the
  // error has to shrink with the tolerance. In the straight case the control polygon is as long as
  // the chord, and no halving is needed.
  const Case cases[] = {
      {"straight and evenly spaced: one span", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1e-4f, 3, 1e-5f},
      {"10-unit fat-fly arc", a, b, c, d, 0.5f, reference, 0.5f},
      {"the same, finely", a, b, c, d, 1e-4f, reference, 1e-3f},
      {"a NaN point", a, {nan, 1, 0}, c, d, 0.5f, nan, 0},
      {"an infinite point", a, b, {inf, 1, 0}, d, 0.5f, nan, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Reaching the next line is part of the test: with NaN or infinite points no span ever meets
    // the tolerance, and only the depth cap ends the halving.
    float length = ApproximateBezierLength(k.p0, k.p1, k.p2, k.p3, k.tolerance);  // returns
    // NaN in the table stands for any result that is not finite, so infinity passes as well. It is
    // found with isnan because NaN compares unequal even to itself.
    if (std::isnan(k.expected)) {
      EXPECT_FALSE(std::isfinite(length));
    } else {
      EXPECT_NEAR(length, k.expected, k.within);
    }
  }
  // Starting at the cap leaves no halving to do, so the span is measured by its control points
  // alone: 1 + 1 + 1 = 3.
  EXPECT_FLOAT_EQ(ApproximateBezierLengthRecursive({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 1e-4f, 0, 1,
                                                   kMaxBezierHalvings),
                  3)
      << "a span at the depth cap is its polyline";
}

}  // namespace
