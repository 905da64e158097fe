// Contacts and queries of both physics worlds, driven by the fixed frame clock.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "support/game_test.h"

namespace {

// Writes every contact hook it receives as "enter other" / "exit other".
class ContactLog : public Component {
 public:
  // Every hook appends here in arrival order, and the tests compare whole lists, so a repeated,
  // missing or misplaced contact fails them. The 3D and 2D hooks share the list and differ by the
  // "2D" in the verb.
  std::vector<std::string> events;
  int taps = 0;
  void OnTriggerEnter(Collider& c) override { events.push_back("enter " + c.Owner().Name()); }
  void OnTriggerExit(Collider& c) override { events.push_back("exit " + c.Owner().Name()); }
  void OnTriggerEnter2D(Collider2D& c) override { events.push_back("enter2D " + c.Owner().Name()); }
  void OnTriggerExit2D(Collider2D& c) override { events.push_back("exit2D " + c.Owner().Name()); }
  void OnColliderTapped() override { ++taps; }
};

using Events = std::vector<std::string>;

// The fixture runs a real PhysicsSystem inside the test engine. Tests load a scene, move
// transforms, and let Step() or a query carry the change into the physics worlds.
class PhysicsTest : public GameTest {
 protected:
  // Scenes name components by their registered string, so the physics types and ContactLog go into
  // the registry before any test loads a scene.
  void SetUp() override {
    RegisterPhysicsTypes(Registry());
    Registry().Add<ContactLog>("ContactLog");
    GameTest::SetUp();
    // The engine is handed the address of a fixture member, which stays alive until after
    // TearDown().
    GetEngine().AddSystem(&physics_);
  }
  void TearDown() override {
    GameTest::TearDown();
  }
  ContactLog* LogOf(const std::string& name) { return FindComponent<ContactLog>(name); }
  // Replaces the whole position: an omitted y becomes 0, and z becomes 0 whatever it was. It sets
  // the transform, not the body, so contacts follow only once physics has run.
  void MoveTo(const std::string& name, float x, float y = 0) { Find(name)->GetTransform().SetPosition({x, y, 0}); }

  // A static trigger box around x = 5 and a kinematic ball at x = 0.
  void LoadZoneAndBall(bool ballHasBody = true) {
    // The fragment carries its own trailing comma because it sits in front of the SphereCollider
    // entry. The empty string therefore still leaves valid JSON.
    std::string body = ballHasBody ? R"({"type": "Rigidbody", "fields": {"_isKinematic": true}},)" : "";
    // The box covers x 4 to 6 and the ball has radius 0.5, so the two overlap while the ball's
    // centre is between 3.5 and 6.5. The zone has no body, so the pair has one only through the
    // ball.
    LoadScene(R"({"objects": [
      {"id": "zone", "transform": {"position": [5, 0, 0]},
       "components": [{"type": "BoxCollider", "fields": {"_isTrigger": true, "_size": [2, 2, 2]}}, {"type": "ContactLog"}]},
      {"id": "ball", "components": [)" + body + R"(
        {"type": "SphereCollider", "fields": {"_radius": 0.5}}, {"type": "ContactLog"}]}]})");
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  }

  // Kept in the fixture so tests can reach World2D(), World3D() and the pointer calls directly.
  PhysicsSystem physics_;
};

// The leaf's own transform is never touched: only its grandparent moves and its parent scales.
// There is no step after the first one, so each later query has to pick up the ancestors' changes
// by itself.
TEST_F(PhysicsTest, QueriesSeeAColliderWhoseAncestorMovedAndOnlyItsPlace) {
  LoadScene(R"({"objects": [
    {"id": "root"}, {"id": "mid", "parent": "root"},
    {"id": "leaf", "parent": "mid", "components": [{"type": "CircleCollider2D", "fields": {"_radius": 0.25}}]},
    {"id": "still", "transform": {"position": [-3, 0, 0]}, "components": [{"type": "CircleCollider2D", "fields": {"_radius": 0.25}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), FindComponent<Collider2D>("leaf"));
  Find("root")->GetTransform().SetPosition({2, 0, 0});
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr) << "a query right after the move sees it";
  EXPECT_EQ(Physics2D::OverlapPoint({2, 0}), FindComponent<Collider2D>("leaf"));
  Find("mid")->GetTransform().SetLocalScale({4, 4, 1});
  // The parent's scale of 4 turns radius 0.25 into 1, so the leaf at x = 2 now reaches to 3.
  // Unscaled it would end at 2.25 and miss 2.9.
  EXPECT_EQ(Physics2D::OverlapPoint({2.9f, 0}), FindComponent<Collider2D>("leaf")) << "and a scaled parent";
  // The collider outside that hierarchy must still be found where it was.
  EXPECT_EQ(Physics2D::OverlapPoint({-3, 0}), FindComponent<Collider2D>("still"));
}

TEST_F(PhysicsTest, TriggerEnterAndExitReachBothSidesOnce) {
  LoadZoneAndBall();
  // The overlap is 3 units long, so steps of 0.25 spend about a dozen frames inside it. A hook
  // fired on each touching frame, not just on the change, would show up as extra entries.
  for (float x = 0; x <= 10.01f; x += 0.25f) {
    MoveTo("ball", x);
    Step();
  }
  EXPECT_EQ(LogOf("zone")->events, (Events{"enter ball", "exit ball"}));
  EXPECT_EQ(LogOf("ball")->events, (Events{"enter zone", "exit zone"}));
}

// The body sits on "frog" and the collider on its child "feet", so this covers how contacts travel
// from a child collider to the object that owns the body. It also separates trigger hooks from
// collision events.
TEST_F(PhysicsTest, ContactsReachTheRigidbodysObjectAndSolidPairsCollide) {
  LoadScene(R"({"objects": [
    {"id": "wall", "transform": {"position": [5, 0, 0]},
     "components": [{"type": "BoxCollider", "fields": {"_size": [2, 2, 2]}}]},
    {"id": "zone", "transform": {"position": [5, 5, 0]},
     "components": [{"type": "BoxCollider", "fields": {"_isTrigger": true, "_size": [2, 2, 2]}}, {"type": "ContactLog"}]},
    {"id": "frog", "components": [{"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "ContactLog"}]},
    {"id": "feet", "parent": "frog", "components": [{"type": "SphereCollider"}, {"type": "ContactLog"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* feet = FindComponent<SphereCollider>("feet");
  EXPECT_EQ(feet->AttachedRigidbody(), FindComponent<Rigidbody>("frog"));
  std::vector<std::string> hits;
  // Both handlers capture hits by reference. The subscriptions are declared after it, so they are
  // destroyed before it.
  Subscription in = feet->OnCollisionEnter.Subscribe([&](ColliderBase& c) { hits.push_back("in " + c.Owner().Name()); });
  Subscription out = feet->OnCollisionExit.Subscribe([&](ColliderBase& c) { hits.push_back("out " + c.Owner().Name()); });
  // The zone covers y 4 to 6 and the wall y -1 to 1, so at (5, 5) the centre of "feet" is inside
  // the trigger and well above the wall.
  MoveTo("frog", 5, 5);
  Step(2);
  EXPECT_EQ(LogOf("feet")->events, (Events{"enter zone"}));
  EXPECT_EQ(LogOf("frog")->events, (Events{"enter zone"})) << "the rigidbody's object hears its child's contacts";
  // One move leaves the zone and puts the centre inside the wall, which starts at x = 4. The
  // bodies overlap deeply, yet the kinematic frog must not be pushed out.
  MoveTo("frog", 4.2f, 0);
  Step(2);
  MoveTo("frog", 0, 0);
  Step(2);
  // The zone is absent from this list: a trigger contact reaches the OnTrigger hooks but raises no
  // collision event.
  EXPECT_EQ(hits, (std::vector<std::string>{"in wall", "out wall"}));
  EXPECT_EQ(LogOf("feet")->events, (Events{"enter zone", "exit zone"}));
  EXPECT_NEAR(Find("frog")->GetTransform().Position().x, 0, 1e-6) << "a kinematic body goes where it is put";
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverTouch) {
  LoadZoneAndBall(false);
  // The ball is put at the very centre of the zone, so only the lack of a Rigidbody on both sides
  // can explain the silence.
  MoveTo("ball", 5);
  Step(5);
  EXPECT_TRUE(LogOf("zone")->events.empty());
  // The pair must not even be tracked, which the empty event list alone would not show.
  EXPECT_EQ(physics_.World3D().TouchingPairCount(), 0);
}

// Covers three ways for a touching collider to vanish: component disabled, object deactivated,
// object destroyed. Each must close the contact with exactly one exit, so that enters and exits
// stay paired.
TEST_F(PhysicsTest, DisablingOrDestroyingATouchingColliderReportsItsExit) {
  LoadZoneAndBall();
  MoveTo("ball", 5);
  Step(2);
  ASSERT_EQ(LogOf("zone")->events, (Events{"enter ball"}));

  // The collider component alone: both sides hear the exit at once.
  Find("ball")->GetComponent<SphereCollider>()->SetEnabled(false);
  // No step runs between SetEnabled(false) and this check, so the exit has to be delivered inside
  // that call.
  EXPECT_EQ(LogOf("zone")->events, (Events{"enter ball", "exit ball"}));
  EXPECT_EQ(LogOf("ball")->events, (Events{"enter zone", "exit zone"}));
  Step(2);
  EXPECT_EQ(LogOf("zone")->events.size(), 2u) << "nothing more while disabled";
  Find("ball")->GetComponent<SphereCollider>()->SetEnabled(true);
  // The ball has not moved, so the new enter comes from the overlap itself and needs no motion
  // across the zone's edge.
  Step(2);
  EXPECT_EQ(LogOf("zone")->events.back(), "enter ball") << "enabled again inside: a new enter";

  // The whole object deactivated: its own components are off, the zone hears it.
  Find("ball")->SetActive(false);
  EXPECT_EQ(LogOf("zone")->events.back(), "exit ball");
  // The ball has logged enter, exit, enter. The second exit is missing because its ContactLog was
  // switched off together with the object.
  EXPECT_EQ(LogOf("ball")->events.size(), 3u);
  Find("ball")->SetActive(true);
  Step(2);
  ASSERT_EQ(LogOf("zone")->events.back(), "enter ball");

  // Destroyed: the exit arrives while the ball still exists, and never again.
  Object::Destroy(Find("ball"));
  Step(1);
  // One enter and exit pair for each way of vanishing. The log reads the name through c.Owner(),
  // so the last exit can only be written while the ball still exists.
  EXPECT_EQ(LogOf("zone")->events, (Events{"enter ball", "exit ball", "enter ball", "exit ball", "enter ball", "exit ball"}));
  Step(3);
  EXPECT_EQ(LogOf("zone")->events.size(), 6u);
  // A destroyed collider must not leave a pair behind in the world.
  EXPECT_EQ(physics_.World3D().TouchingPairCount(), 0);
}

// The ghost overlaps the button in space, but its collider and body are 3D. Only the 2D finger may
// trigger the button, and only through the 2D hooks.
TEST_F(PhysicsTest, TwoDimensionalTriggersUseTheirOwnWorldAndHooks) {
  LoadScene(R"({"objects": [
    {"id": "button", "transform": {"position": [0, 0, 0]},
     "components": [{"type": "BoxCollider2D", "fields": {"_isTrigger": true, "_size": [1, 1]}}, {"type": "ContactLog"}]},
    {"id": "finger", "transform": {"position": [3, 0, 0]},
     "components": [{"type": "Rigidbody2D", "fields": {"_bodyType": "Kinematic"}},
                    {"type": "CircleCollider2D", "fields": {"_radius": 0.25}}, {"type": "ContactLog"}]},
    {"id": "ghost", "transform": {"position": [0, 0, 0]},
     "components": [{"type": "SphereCollider"}, {"type": "Rigidbody", "fields": {"_isKinematic": true}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // The button ends at x = 0.5 and the finger, with radius 0.25, covers 0.35 to 0.85. The shapes
  // overlap although the finger's centre is outside the box.
  MoveTo("finger", 0.6f);
  Step(2);
  EXPECT_EQ(LogOf("button")->events, (Events{"enter2D finger"})) << "the 3D ghost lives in the other world";
  MoveTo("finger", 3);
  Step(2);
  EXPECT_EQ(LogOf("finger")->events, (Events{"enter2D button", "exit2D button"}));
}

// The same zone and ball show who advances the simulation: nobody but the caller in Script mode,
// the frame in Update mode.
TEST_F(PhysicsTest, SimulationModes) {
  LoadZoneAndBall();
  Physics::SetSimulationMode(SimulationMode::Script);
  MoveTo("ball", 5);
  Step(5);
  EXPECT_TRUE(LogOf("zone")->events.empty()) << "no steps in script mode";
  // One explicit call is enough to find the overlap and deliver the hook before it returns.
  Physics::Simulate(0.02f);
  EXPECT_EQ(LogOf("zone")->events, (Events{"enter ball"}));

  Physics::SetSimulationMode(SimulationMode::Update);
  MoveTo("ball", 10);
  Time::SetFixedDeltaTime(10.0f);  // no fixed step will come
  Step();
  EXPECT_EQ(LogOf("zone")->events.back(), "exit ball") << "stepped with the frame";
  // The fixed step is changed through a static call, so it is put back here and not left for later
  // code.
  Time::SetFixedDeltaTime(0.02f);
}

// The ids, layers and positions are arranged so that creation order (b, a, t) differs from
// alphabetical order and from nearest first.
TEST_F(PhysicsTest, OverlapsAreExactInCreationOrderAndMasked) {
  LoadScene(R"({"objects": [
    {"id": "b", "layer": 0, "transform": {"position": [1.5, 0.9, 0]}, "components": [{"type": "CircleCollider2D", "fields": {"_radius": 0.6}}]},
    {"id": "a", "layer": 3, "transform": {"position": [0, 0, 0]}, "components": [{"type": "CircleCollider2D", "fields": {"_radius": 0.5}}]},
    {"id": "t", "layer": 0, "transform": {"position": [0, -0.2, 0]}, "components": [{"type": "BoxCollider2D", "fields": {"_isTrigger": true}}]},
    {"id": "far", "transform": {"position": [9, 9, 0]}, "components": [{"type": "CircleCollider2D"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto names = [](const std::vector<Collider2D*>& v) {
    std::vector<std::string> n;
    for (auto* c : v) n.push_back(c->Owner().Name());
    return n;
  };
  // The circle at (0.4, 0.2) r=0.3: its box reaches b's fattened box, but not b.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll({0.4f, 0.2f}, 0.3f)), (std::vector<std::string>{"a", "t"}));
  // The query centre is about 1.30 from b's centre. Radius 0.3 plus b's 0.6 gives 0.9 and misses,
  // while 1.0 plus 0.6 gives 1.6 and reaches it.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll({0.4f, 0.2f}, 1.0f)), (std::vector<std::string>{"b", "a", "t"}));
  // The mask has one bit per layer: 1 << 3 keeps layer 3, which is a alone.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll({0.4f, 0.2f}, 1.0f, 1 << 3)), (std::vector<std::string>{"a"}));
  // The last argument turns triggers off, which drops t.
  EXPECT_EQ(names(Physics2D::OverlapCircleAll({0.4f, 0.2f}, 1.0f, AllLayers, false)),
            (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(Physics2D::OverlapPoint({9.2f, 9}), FindComponent<CircleCollider2D>("far"));
  EXPECT_EQ(Physics2D::OverlapPoint({20, 20}), nullptr);
  // Moving an object is seen by the next query, without a step.
  MoveTo("far", 0, 0);
  // "far" now sits at the origin and joins a and t.
  EXPECT_EQ(Physics2D::OverlapCircleAll({0.4f, 0.2f}, 0.3f).size(), 3u);
}

TEST_F(PhysicsTest, RaysClosestPointsAndBounds) {
  LoadScene(R"({"objects": [
    {"id": "wall", "transform": {"position": [8, 0, 0]}, "components": [{"type": "BoxCollider2D", "fields": {"_size": [1, 4]}}, {"type": "ContactLog"}]},
    {"id": "coin", "transform": {"position": [0, 3, 2]}, "components": [{"type": "CircleCollider2D", "fields": {"_radius": 1}}, {"type": "ContactLog"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // The wall is 1 wide around x = 8, so its near face is at 7.5. A ray of length 20 hits it there
  // with a normal pointing back along the ray, and one of length 7 falls short.
  RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->Owner(), Find("wall"));
  EXPECT_NEAR(hit.point.x, 7.5f, 0.02f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-4);
  EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 7));

  // A camera ray through the coin's screen point, met at the coin's depth.
  Ray camera{{0.5f, 3.2f, -10}, {0, 0, 1}};
  // The ray passes about 0.54 from the coin's centre, inside its radius of 1. It starts at z = -10
  // and the coin lies at z = 2, so the distance is 12: the object's depth counts although its
  // shape is 2D.
  hit = Physics2D::GetRayIntersection(camera, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->Owner(), Find("coin"));
  EXPECT_NEAR(hit.distance, 12, 1e-4);
  EXPECT_FALSE(Physics2D::GetRayIntersection(camera, 11)) << "too short to reach it";
  EXPECT_FALSE(Physics2D::GetRayIntersection(Ray{{3, 3, -10}, {0, 0, 1}}, 20));

  auto* wall = FindComponent<BoxCollider2D>("wall");
  // From x = 12 the nearest point is on the right face at 8.5. The y of 1 is kept because it lies
  // within the wall's span of -2 to 2.
  Vector3 p = wall->ClosestPoint({12, 1, 0});
  EXPECT_NEAR(p.x, 8.5f, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_EQ(wall->ClosestPoint({8, 0.5f, 0}), (Vector3{8, 0.5f, 0})) << "inside: the point itself";
  Vector3 c = FindComponent<CircleCollider2D>("coin")->ClosestPoint({3, 3, 0});
  EXPECT_NEAR(c.x, 1, 1e-4);
  Bounds b = wall->GetBounds();
  EXPECT_NEAR(b.center.x, 8, 1e-4);
  // Extents are half sizes: the 1 by 4 box gives 0.5 and 2.
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-4);
  EXPECT_NEAR(b.extents.y, 2, 1e-4);

  // Taps: press and release on the same collider.
  physics_.PointerPressed(camera);
  physics_.PointerReleased(camera);
  EXPECT_EQ(LogOf("coin")->taps, 1);
  physics_.PointerPressed(camera);
  // This release lands on the wall, another collider that would accept a tap, so the test covers
  // more than a release over empty space.
  physics_.PointerReleased(Ray{{8, 0, -10}, {0, 0, 1}});
  EXPECT_EQ(LogOf("coin")->taps, 1);
  EXPECT_EQ(LogOf("wall")->taps, 0) << "released elsewhere: nobody was tapped";
}

TEST_F(PhysicsTest, DynamicBodiesAreSimulatedAndWrittenBack) {
  LoadScene(R"({"objects": [
    {"id": "rock", "transform": {"position": [0, 5, 1]},
     "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "fields": {"_radius": 0.5}}]},
    {"id": "floor", "components": [{"type": "EdgeCollider2D", "fields": {"_points": [[-5, 0], [5, 0]]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  physics_.World2D().SetGravity({0, -10});
  // Falling 4.5 units at 10 units per second squared takes about 0.95 seconds, which leaves two
  // seconds to settle.
  StepSeconds(3);
  Vector3 p = Find("rock")->GetTransform().Position();
  EXPECT_NEAR(p.y, 0.5f, 0.05f) << "fell and rests on the floor";
  // Compared exactly: the 2D world writes back x and y, and z must not pass through any
  // arithmetic.
  EXPECT_EQ(p.z, 1.0f) << "depth untouched";
}

TEST_F(PhysicsTest, ConcavePolygonsAreCutIntoPieces) {
  // An L whose missing corner is the square from (1, 1) to (2, 2). Box2D polygons are convex, so
  // the outline needs several pieces; the first two queries probe one arm each.
  LoadScene(R"({"objects": [{"id": "ell", "components": [{"type": "PolygonCollider2D",
     "fields": {"_points": [[0, 0], [2, 0], [2, 1], [1, 1], [1, 2], [0, 2]]}}]}]})");
  EXPECT_NE(Physics2D::OverlapPoint({0.5f, 1.5f}), nullptr);
  EXPECT_NE(Physics2D::OverlapPoint({1.5f, 0.5f}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({1.5f, 1.5f}), nullptr) << "the notch is empty";
}

// An object that scales out (to 0.001) takes its colliders' corners within Box2D's
// weld distance of each other: the pieces are skipped with a warning, never handed
// on, and the collider works again at full size.
TEST_F(PhysicsTest, ACollidersPiecesScaledAlmostToNothingAreSkipped) {
  LoadScene(R"({"objects": [{"id": "berry", "transform": {"scale": 0.001}, "components": [
     {"type": "BoxCollider2D", "fields": {"_size": [1, 1]}}]}]})");
  Step();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  // One warning only, although both a step and a query have run since the load.
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "degenerate polygon piece"), 1);
  Find("berry")->GetTransform().SetLocalScale(Vector3::One());
  FindComponent<BoxCollider2D>("berry")->Refresh();
  Step();
  // The point is close to the corner at (0.5, 0.5), so finding it shows the box is back at its
  // full size.
  EXPECT_NE(Physics2D::OverlapPoint({0.4f, 0.4f}), nullptr);
}

}  // namespace
