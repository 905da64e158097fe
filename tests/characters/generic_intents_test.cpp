// The generic clickable objects: the edge point beside a collider, the point
// short of a target along a path, walking to an interactable and using it, a
// collectible collected once, and a character sent after another one.
#include <gtest/gtest.h>

#include "../platform/core/probe.h"
#include "character_fixture.h"
#include "foundation/foundation.h"
#include "foundation/motion.h"

namespace {

// Runs walking tests on a navigation mesh, a physics system and a scene written as JSON. The usual
// order is Ground, then Load, then an intent given to a character's facade, then stepping until
// the character rests. Results are read from positions, from the facade's current intent and from
// the journal, which gets a line when an event pings a Probe.
class GenericIntentsTest : public CharacterTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterProbeTypes(Registry());
    CharacterTest::SetUp();
    GetEngine().AddSystem(&physics_);
    Journal().clear();
  }
  // The engine holds the address of physics_, a member of this fixture, so the system has to be
  // taken out before the fixture is destroyed. The mesh is removed too, or this test's ground
  // would still be there for the next one.
  void TearDown() override {
    NavMesh::RemoveNavMeshData(ground_);
    GetEngine().RemoveSystem(&physics_);
    CharacterTest::TearDown();
  }
  // Replaces the ground instead of adding to it, so table cases with different quads don't see
  // each other's mesh. The first call removes a default-constructed handle.
  void Ground(NavPolygon polygon) {
    NavMesh::RemoveNavMeshData(ground_);
    ground_ = NavMesh::AddNavMeshData(std::vector<NavPolygon>{polygon});
  }

  // A walking character with its facade.
  static std::string Walker(const std::string& id, float x, float y) {
    // The id that names the object is also spliced into the facade's reference, so for "frog" it
    // reads @frog/CharacterMovement and the facade steers the movement on its own object.
    return CharacterJson(id, x, y, R"({"_speed": 4})",
                         R"(, {"type": "CharacterEventHandler", "fields": {"_characterMovement": "@)" + id +
                             R"(/CharacterMovement"}})");
  }
  // The fatal assertion returns from Load only: after a load error the calling test still runs on,
  // but without animator controllers and without the first step.
  void Load(const std::string& objects) {
    LoadScene(R"({"objects": [)" + objects + "]}");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    for (Animator* a : FindObjectsOfType<Animator>(true)) a->SetController(controller_);
    Step();
  }
  CharacterEventHandler* Facade(const char* id) { return FindComponent<CharacterEventHandler>(id); }
  Vector3 At(const char* id) { return Find(id)->GetTransform().Position(); }
  // Counts the pings of every label since the journal was last cleared, so a test with several
  // cases has to clear it before each one.
  int Pings() {
    int n = 0;
    for (const std::string& line : Journal()) n += line.find(":Ping") != std::string::npos;
    return n;
  }
  // Steps until the character's movement is at rest (or 10 s).
  void WalkUntilStill(const char* id) {
    // The first two steps let a fresh intent start the movement; asking IsMoving at once could
    // find the character still at rest and end the loop. The last two leave time for the arrival
    // to be handled. Running out of frames fails nothing here, so the caller's own checks must
    // catch it.
    auto* m = FindComponent<CharacterMovement>(id);
    Step(2);
    for (int i = 0; i < 600 && m->IsMoving(); ++i) Step();
    Step(2);
  }

  PhysicsSystem physics_;
  NavMeshDataInstance ground_;
};

// The 1 by 1 box at the origin has its edges 0.5 from the centre, so a caller on the right gets
// 0.55. The point is then fitted to the mesh if one lies within 0.1: a quad starting at 0.6 is
// 0.05 away and moves the point to 0.6, while one starting at 0.7 is 0.15 away and the centre
// comes back instead.
TEST_F(GenericIntentsTest, TheEdgePointLiesJustOutsideTheColliderFacingTheCaller) {
  Load(R"({"id": "box", "components": [{"type": "BoxCollider2D", "fields": {"_size": [1, 1]}}]})");
  auto* box = FindComponent<BoxCollider2D>("box");
  struct Case {
    const char* name;
    NavPolygon ground;
    Vector3 from, expected;
  };
  // From the corner the 0.05 is split over both axes: 0.05 * 0.7071 is about 0.035, giving 0.535
  // on each. A caller inside at 0.3 gets a point 0.05 nearer the centre, 0.25. At the centre there
  // is no direction to step in.
  const Case cases[] = {
      {"from the right: 0.05 beyond the edge", TestQuad(-5, -5, 5, 5), {3, 0, 0}, {0.55f, 0, 0}},
      {"from below", TestQuad(-5, -5, 5, 5), {0, -3, 0}, {0, -0.55f, 0}},
      {"from a corner's side, off the plane", TestQuad(-5, -5, 5, 5), {2, 2, 4}, {0.5f + 0.05f * 0.7071f, 0.5f + 0.05f * 0.7071f, 0}},
      {"from inside: towards the centre", TestQuad(-5, -5, 5, 5), {0.3f, 0, 0}, {0.25f, 0, 0}},
      {"from the centre: the centre", TestQuad(-5, -5, 5, 5), {0, 0, 0}, {0, 0, 0}},
      {"no mesh within 0.1: the bounds' centre", TestQuad(0.7f, -5, 5, 5), {3, 0, 0}, {0, 0, 0}},
      {"a mesh just within 0.1 is taken", TestQuad(0.6f, -5, 5, 5), {3, 0, 0}, {0.6f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ground(c.ground);
    Vector3 p = NavMeshUtility::GetEdgePoint(*box, c.from);
    EXPECT_NEAR(p.x, c.expected.x, 0.002f);
    EXPECT_NEAR(p.y, c.expected.y, 0.002f);
    // Holds for the caller at z = 4 as well: its height must not carry over into the result.
    EXPECT_NEAR(p.z, 0, 1e-6f);
  }
}

TEST_F(GenericIntentsTest, ThePointShortOfTheTargetWalksThePathBackFromItsEnd) {
  struct Case {
    const char* name;
    std::vector<Vector3> corners;
    float distance;
    Vector3 expected;
  };
  // The distance is used up segment by segment from the last corner. For 2.5 on the bent path the
  // last segment takes 2, and the remaining 0.5 is measured back from (1, 0), giving (0.5, 0).
  // That path is 3 long, so 5 runs out at the first corner. A repeated corner has no direction and
  // uses up nothing.
  const Case cases[] = {
      {"no corners: the origin", {}, 0.5f, {0, 0, 0}},
      {"one straight segment", {{0, 0, 0}, {2, 0, 0}}, 0.5f, {1.5f, 0, 0}},
      {"within the last segment", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 0.5f, {1, 1.5f, 0}},
      {"exactly the last segment", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 2.0f, {1, 0, 0}},
      {"across a corner", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 2.5f, {0.5f, 0, 0}},
      {"a path shorter than the distance: where the character stands", {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 5, {0, 0, 0}},
      {"a zero-length segment is passed over", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0.5f, {0.5f, 0, 0}},
      {"distance 0: the target", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 p = MoveToCharacterIntent::GetPointAlongPathFromTarget(c.corners, c.distance);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
  }
}

TEST_F(GenericIntentsTest, AnInteractableIsReachedAtItsPositionOrItsEdgeAndUsedOnceOrAgain) {
  struct Case {
    const char* name;
    bool walkClose, disableAfterwards;
    float arriveX;  // where the frog stops
  };
  // 2.0 is the lever's own position. With _walkClose the frog stops 0.05 outside the box on its
  // own side: 2 - 0.5 - 0.05 = 1.45.
  const Case cases[] = {
      {"its position, then gone", false, true, 2.0f},
      {"its edge facing the frog, then gone", true, true, 1.45f},
      {"usable again", false, false, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal().clear();
    Ground(TestQuad(-5, -3, 5, 3));
    Load(Walker("frog", -3, 0) + R"(, {"id": "lever", "transform": {"position": [2, 0, 0]}, "components": [
           {"type": "BoxCollider2D", "fields": {"_size": [1, 1]}}, {"type": "Probe", "fields": {"_label": "lever"}},
           {"type": "Interactable", "fields": {"_collider": "@lever/BoxCollider2D", "_walkClose": )" +
         (c.walkClose ? "true" : "false") + R"(, "_disableAfterwards": )" + (c.disableAfterwards ? "true" : "false") +
         R"(, "_event": [{"target": "@lever/Probe", "method": "Ping"}]}}]})");
    auto* lever = FindComponent<Interactable>("lever");
    Facade("frog")->SetIntent(lever->GetIntent());
    WalkUntilStill("frog");
    EXPECT_NEAR(At("frog").x, c.arriveX, 0.06f);
    EXPECT_EQ(Pings(), 1);
    EXPECT_EQ(Facade("frog")->GetIntent(), nullptr) << "the intent resolved itself";
    EXPECT_EQ(Find("lever")->ActiveSelf(), !c.disableAfterwards);
    if (!c.disableAfterwards) {
      // Object and agent both go back to the start, so the second use is a full walk again and not
      // an arrival on the spot.
      Find("frog")->GetTransform().SetPosition({-3, 0, 0});
      FindComponent<NavAgent>("frog")->Warp({-3, 0, 0});
      Facade("frog")->SetIntent(lever->GetIntent());
      WalkUntilStill("frog");
      EXPECT_EQ(Pings(), 2);
    }
    // Each case loads the same ids, so the old frog and lever must be gone before the next Load,
    // or a lookup by id could find the wrong one.
    GetEngine().UnloadScene(*Find("frog")->GetScene());
    Step();
  }
}

TEST_F(GenericIntentsTest, AnInteractableWhoseEventGivesTheNextOrderKeepsThatOrder) {
  Ground(TestQuad(-5, -3, 5, 3));
  Load(Walker("frog", -3, 0) + R"(, {"id": "post", "transform": {"position": [0, 2, 0]}},
       {"id": "next", "components": [{"type": "MovementAction", "fields": {"_destination": "@post"}}]},
       {"id": "lever", "transform": {"position": [2, 0, 0]}, "components": [
         {"type": "Interactable", "fields": {"_event": [
           {"target": "@frog/CharacterEventHandler", "method": "SetDestinationToAction", "arg": "@next/MovementAction"}]}}]})");
  // The lever's event gives the frog a new intent while the lever's own is finishing. Clearing the
  // current intent without checking whose it is would throw the new order away.
  Facade("frog")->SetIntent(FindComponent<Interactable>("lever")->GetIntent());
  WalkUntilStill("frog");
  EXPECT_EQ(Facade("frog")->GetIntent(), FindComponent<MovementAction>("next"))
      << "the order given by the lever's event stays current";
}

TEST_F(GenericIntentsTest, AnItemIsCollectedOnceAndNeverDrawsTheCharacterBack) {
  Ground(TestQuad(-5, -3, 5, 3));
  // The easing scales a child: a collider scaled with it would vanish under the frog.
  Load(Walker("frog", -3, 0) + R"(, {"id": "berry", "transform": {"position": [2, 0, 0]}, "components": [
         {"type": "Probe", "fields": {"_label": "berry"}},
         {"type": "Collectible", "fields": {"_easingOnEnable": "@berryLook/EasingOnEnable",
           "_collider": "@berryBody/BoxCollider2D", "_event": [{"target": "@berry/Probe", "method": "Ping"}]}}]},
       {"id": "berryLook", "parent": "berry", "components": [
         {"type": "EasingOnEnable", "fields": {"_startsDisabled": false, "_randomOffset": 0, "_lerpTime": 0.3}}]},
       {"id": "berryBody", "parent": "berry", "components": [{"type": "BoxCollider2D", "fields": {"_size": [1, 1]}}]})");
  // 0.5 s outlasts the 0.3 s easing, and the random offset of 0 keeps its timing fixed.
  StepSeconds(0.5f);  // the berry has eased in
  CharacterEventHandler* frog = Facade("frog");
  frog->SetIntent(FindComponent<Collectible>("berry")->GetIntent());
  // Kept to check later that this very intent is still current, not merely some intent.
  auto* intent = dynamic_cast<CollectibleIntent*>(frog->GetIntent());
  ASSERT_NE(intent, nullptr);
  WalkUntilStill("frog");
  EXPECT_NEAR(At("frog").x, 1.45f, 0.06f) << "at the item's edge";
  EXPECT_EQ(Pings(), 1);
  EXPECT_TRUE(intent->HasArrived());
  EXPECT_FALSE(Find("berryBody")->ActiveSelf()) << "its collider is switched off";
  EXPECT_EQ(frog->GetIntent(), intent) << "the intent stays current after collecting";
  StepSeconds(0.5f);
  EXPECT_FALSE(Find("berryLook")->ActiveSelf()) << "the item scaled out";

  // A later arrival report near the item, and a mesh swap from elsewhere: nothing happens.
  frog->DestinationReached();
  EXPECT_EQ(Pings(), 1) << "counted once";
  // The collected berry's intent is still current when the swap is handled. If the swap sent the
  // frog to its goal again, a second at speed 4 would take it well away from -2.
  Find("frog")->GetTransform().SetPosition({-2, 0, 0});
  FindComponent<NavAgent>("frog")->Warp({-2, 0, 0});
  frog->HandleNavMeshSwap();
  StepSeconds(1);
  EXPECT_NEAR(At("frog").x, -2, 0.01f) << "a collected item does not draw the frog back";
  EXPECT_EQ(Pings(), 1);
}

TEST_F(GenericIntentsTest, ACharacterSentAfterAnotherFollowsItEveryHalfSecondAndStopsShortOfIt) {
  Ground(TestQuad(-6, -4, 6, 4));
  Load(Walker("frog", -4, 0) + "," + Walker("newt", 3, 0) + R"(, {"id": "sender", "components": [
         {"type": "MoveToCharacter", "fields": {"_following": "@frog/CharacterEventHandler",
           "_moveTo": "@newt/CharacterEventHandler", "_desiredDistance": 1}}]})");
  FindComponent<MoveToCharacter>("sender")->SetIntentToFollowing();
  CharacterEventHandler* frog = Facade("frog");
  auto* intent = dynamic_cast<MoveToCharacterIntent*>(frog->GetIntent());
  ASSERT_NE(intent, nullptr);
  EXPECT_NEAR(intent->GetDestination(*frog)->x, 2, 1e-3f) << "1 short of the newt along the path";
  EXPECT_TRUE(intent->IsTracking());

  // The newt moves off; the frog's goal follows at the next half second, not before.
  Step(5);
  Find("newt")->GetTransform().SetPosition({3, 3, 0});
  FindComponent<NavAgent>("newt")->Warp({3, 3, 0});
  StepSeconds(0.3f);
  EXPECT_NEAR(intent->GetDestination(*frog)->y, 0, 1e-3f);
  StepSeconds(0.25f);
  Vector3 goal = *intent->GetDestination(*frog);
  EXPECT_GT(goal.y, 1) << "the new goal lies toward the newt";
  EXPECT_NEAR(Vector3::Distance(goal, At("newt")), 1, 0.01f) << "1 short of it along the (straight) path";

  WalkUntilStill("frog");
  EXPECT_EQ(frog->GetIntent(), nullptr) << "arrived: the intent resolved itself";
  EXPECT_NEAR(Vector3::Distance(At("frog"), At("newt")), 1, 0.06f);

  // Already within the distance: the frog stays where it is.
  Vector3 before = At("frog");
  FindComponent<MoveToCharacter>("sender")->SetIntentToFollowing();
  WalkUntilStill("frog");
  EXPECT_NEAR(Vector3::Distance(At("frog"), before), 0, 0.02f);
  EXPECT_EQ(frog->GetIntent(), nullptr);
}

TEST_F(GenericIntentsTest, FollowingAVanishedCharacterKeepsTheLastGoalAndIsDroppedAtTheSwap) {
  Ground(TestQuad(-6, -4, 6, 4));
  Load(Walker("frog", -4, 0) + "," + Walker("newt", 3, 0) + R"(, {"id": "sender", "components": [
         {"type": "MoveToCharacter", "fields": {"_following": "@frog/CharacterEventHandler",
           "_moveTo": "@newt/CharacterEventHandler"}}]})");
  FindComponent<MoveToCharacter>("sender")->SetIntentToFollowing();
  CharacterEventHandler* frog = Facade("frog");
  auto* intent = dynamic_cast<MoveToCharacterIntent*>(frog->GetIntent());
  ASSERT_NE(intent, nullptr);
  // The newt goes while the frog is still under way: 6.5 units at speed 4 take over 1.6 s. The 1.1
  // s wait covers two half-second refreshes with no one to follow. The goal of 2.5 is the newt's 3
  // less a distance of 0.5, which applies when the scene sets none.
  Object::Destroy(Find("newt"));
  StepSeconds(1.1f);
  EXPECT_NEAR(intent->GetDestination(*frog)->x, 2.5f, 1e-3f) << "the last goal stays";
  EXPECT_FALSE(intent->IsValid(*frog));
  frog->HandleNavMeshSwap();
  EXPECT_EQ(frog->GetIntent(), nullptr) << "an invalid intent is cancelled at the swap";
}

}  // namespace
