// Navigation on small authored meshes: areas and masks, agents, links,
// obstacles, surfaces and run-time data swaps.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/navigation/navigation.h"
#include "support/game_test.h"

namespace {

// Corners run up the left side first and then along the top; the area defaults to plain ground.
NavPolygon Quad(float x0, float y0, float x1, float y1, int area = NavArea::Walkable) {
  return NavPolygon{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, area};
}

// Runs the navigation system inside the engine of the game test. The engine gets a pointer to a
// member of the fixture, so TearDown takes the system out again before the base class cleans up
// and the member is destroyed.
class NavigationTest : public GameTest {
 protected:
  void SetUp() override {
    // Registered ahead of the base set-up, so the navigation components are known by the time a
    // scene names them.
    RegisterNavigationTypes(Registry());
    GameTest::SetUp();
    GetEngine().AddSystem(&nav_);
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&nav_);
    GameTest::TearDown();
  }

  // An agent object at (x, y) with the given fields.
  NavAgent* MakeAgent(const std::string& name, float x, float y, const std::string& fields = "{}") {
    // The fields text is pasted in unchanged and has to be a complete JSON object. Loading adds to
    // what is already there, so a test can call this several times with different names.
    LoadScene(R"({"objects": [{"id": ")" + name + R"(", "transform": {"position": [)" + std::to_string(x) + "," +
              std::to_string(y) + R"(, 0]}, "components": [{"type": "NavAgent", "fields": )" + fields + "}]}]}");
    return FindComponent<NavAgent>(name);
  }
  // Steps until the agent is still at the end of its path (or the frame budget runs out).
  int WalkUntilArrived(NavAgent* a, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      Step();
      // All conditions are needed: a waiting request has no usable distance yet, an agent without
      // a path has not arrived anywhere, and one inside its stopping distance may still be
      // braking.
      if (!a->PathPending() && a->HasPath() && a->RemainingDistance() <= a->StoppingDistance() &&
          a->Velocity().SqrLength() == 0)
        return i + 1;
    }
    // A successful walk returns at least 1, so callers check for a result above 0.
    return -1;
  }

  NavigationSystem nav_;
};

TEST_F(NavigationTest, AreaTableAndSamplingMasks) {
  EXPECT_EQ(NavMesh::GetAreaFromName("Water"), 3);
  EXPECT_EQ(NavMesh::GetAreaFromName("Molehill"), 4);
  EXPECT_EQ(NavMesh::GetAreaFromName("SpecialMolehill"), 6);
  // An unknown name gives -1 and not area 0, which would be walkable ground.
  EXPECT_EQ(NavMesh::GetAreaFromName("Lava"), -1);

  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10), Quad(10, 0, 20, 10, NavArea::Water)});
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({5, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  // The mask holds the single bit of the area that was hit: 1 << 0 is 1 for ground, and 1 << 3 is
  // 8 for water.
  EXPECT_EQ(hit.mask, 1);
  ASSERT_TRUE(NavMesh::SamplePosition({15, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, 8);
  EXPECT_FALSE(NavMesh::SamplePosition({15, 5, 0}, hit, 0.01f, 1)) << "water is outside a ground-only mask";

  // The corner cases show that the distance is a radius and not a box: (-0.35, -0.35) is about
  // 0.495 from the corner and fails at 0.4, although each axis alone is within it, while (-0.25,
  // -0.25) is about 0.354 away and is found.
  struct Case {
    Vector3 point;
    float distance;
    bool found;
  } cases[] = {{{5, 10.3f, 0}, 0.5f, true}, {{5, 10.6f, 0}, 0.5f, false}, {{-0.35f, -0.35f, 0}, 0.4f, false},
               {{-0.25f, -0.25f, 0}, 0.4f, true}};
  for (auto& c : cases) {
    EXPECT_EQ(NavMesh::SamplePosition(c.point, hit, c.distance, NavMesh::AllAreas), c.found)
        << c.point.x << "," << c.point.y << " within " << c.distance;
    if (c.found) {
      EXPECT_LE(hit.distance, c.distance);
    }
  }
}

TEST_F(NavigationTest, PathAcrossTwoAreasHonoursTheMask) {
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10), Quad(10, 0, 20, 10, NavArea::Water), Quad(20, 0, 30, 10)});
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({1, 5, 0}, {29, 5, 0}, 1 | 8, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.back().x, 29, 1e-3);

  // A path that stops short still returns true, so callers have to look at the status to know
  // whether the goal is reached.
  ASSERT_TRUE(NavMesh::CalculatePath({1, 5, 0}, {29, 5, 0}, 1, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_NEAR(path.corners.back().x, 10, 1e-3) << "a ground-only path ends at the water's edge";

  // The agent's own mask decides, and the state can read the mask under it.
  NavAgent* a = MakeAgent("swimmer", 1, 5, R"({"_speed": 10, "_acceleration": 100, "_areaMask": 9})");
  ASSERT_TRUE(a->SetDestination({29, 5, 0}));
  // 90 frames are 1.5 s, so at speed 10 the agent has covered nearly 15 and stands near x 16, well
  // inside the water between 10 and 20.
  Step(90);
  NavMeshHit hit;
  // A distance of 0 asks for the spot the agent is on, and the mask passed here is separate from
  // the one it plans with.
  ASSERT_TRUE(a->SamplePathPosition(NavMesh::AllAreas, 0, hit));
  EXPECT_EQ(hit.mask, 8) << "half way it swims: x=" << a->NextPosition().x;
  ASSERT_GT(WalkUntilArrived(a), 0);
  EXPECT_NEAR(a->NextPosition().x, 29, 1e-3);
}

TEST_F(NavigationTest, RequestIsPendingForOneFrame) {
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10)});
  NavAgent* a = MakeAgent("frog", 1, 1);
  ASSERT_TRUE(a->IsOnNavMesh());
  EXPECT_FALSE(a->HasPath());
  ASSERT_TRUE(a->SetDestination({9, 1, 0}));
  EXPECT_TRUE(a->PathPending());
  // Infinity keeps a comparison with the stopping distance from taking a waiting request for an
  // arrival.
  EXPECT_EQ(a->RemainingDistance(), INFINITY);
  Step();
  EXPECT_FALSE(a->PathPending());
  EXPECT_TRUE(a->HasPath());
  EXPECT_NEAR(a->PathEndPosition().x, 9, 1e-3);
  EXPECT_GT(a->NextPosition().x, 1.0f) << "the agent moves in the frame its path arrives";
  // The transform follows the simulated position within the same frame.
  EXPECT_NEAR(a->GetTransform().Position().x, a->NextPosition().x, 1e-6);

  // A second request replaces the first; a disabled agent takes none.
  a->SetDestination({1, 9, 0});
  Step();
  // Only the second goal has y 9; the first one was at y 1.
  EXPECT_NEAR(a->PathEndPosition().y, 9, 1e-3);
  a->SetEnabled(false);
  EXPECT_FALSE(a->SetDestination({5, 5, 0}));
  // Disabling also takes the agent off the mesh, without a Step in between.
  EXPECT_FALSE(a->IsOnNavMesh());
}

// Renews its agent's destination in every Update, as a follower chasing a moving target does.
class Chaser : public Component {
 public:
  float target = 6;
  void Update() override {
    // The target moves 0.6 per second, slower than the agent, but starts 5 ahead of it. In the 60
    // frames of the test it is not caught, so arriving cannot interrupt the walk.
    target += 0.01f;
    // Each call replaces the request before it, so planning that started its wait afresh with
    // every request would never deliver a path.
    GetComponent<NavAgent>()->SetDestination({target, 5, 0});
  }
};

// A destination renewed in every Update is still planned (for the latest target), and
// the agent walks on its previous path while the new one waits.
TEST_F(NavigationTest, ADestinationRenewedEveryFrameIsPlannedAndWalked) {
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10)});
  NavAgent* a = MakeAgent("chaser", 1, 5, R"({"_speed": 2, "_acceleration": 1000})");
  Chaser* chaser = Find("chaser")->AddComponent<Chaser>();
  float lastX = a->NextPosition().x;
  int framesMoved = 0;
  for (int i = 0; i < 60; ++i) {
    Step();
    if (a->NextPosition().x > lastX) ++framesMoved;
    lastX = a->NextPosition().x;
  }
  // The target moves 0.01 per frame and the tolerance is 0.001, so a path planned for the previous
  // frame's target would fail. Planning therefore has to come after the component updates of the
  // same Step.
  EXPECT_NEAR(a->PathEndPosition().x, chaser->target, 1e-3) << "planned for the latest target";
  EXPECT_GE(framesMoved, 58) << "moves in every frame once its first path arrived";
  // 59 frames at speed 2 give 1 + 1.967, about 2.97. The high acceleration makes the start-up loss
  // negligible, and the tolerance of 0.1 is worth three frames.
  EXPECT_NEAR(lastX, 1 + 2.0f * 59 / 60, 0.1f) << "at full speed";
}

TEST_F(NavigationTest, ArrivesWithinTheStoppingDistanceAndStandsStill) {
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10)});
  // Each round gets its own agent, starting from the same place; the one before has been disabled
  // by then.
  for (float stopping : {0.0f, 0.5f}) {
    NavAgent* a = MakeAgent(stopping == 0 ? "exact" : "short", 1, 5,
                            R"({"_speed": 2, "_stoppingDistance": )" + std::to_string(stopping) + "}");
    a->SetDestination({6, 5, 0});
    int frames = WalkUntilArrived(a);
    ASSERT_GT(frames, 0);
    // At full speed 5 m would take 150 frames, but with a stopping distance of 0.5 only 4.5 m are
    // walked, or 135 frames. The second round passes 140 only with the time spent speeding up and
    // braking.
    EXPECT_GT(frames, 140) << "5 m at 2 m/s takes at least 2.5 s";
    EXPECT_LE(a->RemainingDistance(), stopping + 1e-4f);
    EXPECT_NEAR(a->NextPosition().x, 6 - stopping, 0.01f);
    EXPECT_EQ(a->Velocity().SqrLength(), 0.0f);
    // Arriving does not clear the path, which is what lets WalkUntilArrived tell an arrival from
    // an agent without a destination.
    EXPECT_TRUE(a->HasPath());
    Step(10);
    EXPECT_NEAR(a->NextPosition().x, 6 - stopping, 0.01f) << "stays put";
    a->SetEnabled(false);
  }
}

TEST_F(NavigationTest, AgentHaltsOnALinkAndResumesAfterCompleteLink) {
  // The gap from x 9 to 11 can be crossed only by the link. Its end points are relative to its
  // object at x 10, so -2 and 2 become 8 and 12, both on the ground.
  NavMesh::AddNavMeshData({Quad(0, 0, 9, 10), Quad(11, 0, 20, 10)});
  LoadScene(R"({"objects": [
    {"id": "hop", "transform": {"position": [10, 5, 0]},
     "components": [{"type": "NavMeshLink", "fields": {"_startPoint": [-2, 0, 0], "_endPoint": [2, 0, 0], "_area": 2}}]},
    {"id": "frog", "transform": {"position": [1, 5, 0]},
     "components": [{"type": "NavAgent", "fields": {"_speed": 4}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* a = FindComponent<NavAgent>("frog");
  auto* link = FindComponent<NavMeshLink>("hop");
  a->SetDestination({19, 5, 0});
  int frames = 0;
  // Walking from x 1 to 8 at speed 4 takes about 105 frames, so the limit is reached only if the
  // agent never halts.
  while (!a->IsOnOffMeshLink() && frames < 600) {
    Step();
    ++frames;
  }
  ASSERT_TRUE(a->IsOnOffMeshLink());
  const OffMeshLinkData& data = a->CurrentOffMeshLinkData();
  EXPECT_TRUE(data.valid);
  // The data leads back to the component, so game code can tell which link it has to animate.
  EXPECT_EQ(data.owner.Get(), link);
  EXPECT_EQ(data.area, 2);
  EXPECT_NEAR(data.startPos.x, 8, 1e-3);
  EXPECT_NEAR(data.endPos.x, 12, 1e-3);
  EXPECT_NEAR(a->NextPosition().x, 8, 1e-3);
  EXPECT_EQ(a->Velocity().SqrLength(), 0.0f);

  Step(30);
  // Game code is expected to carry the agent across and then report it; until that happens the
  // agent waits at the entry.
  EXPECT_TRUE(a->IsOnOffMeshLink()) << "links are never crossed by the agent itself";
  EXPECT_NEAR(a->NextPosition().x, 8, 1e-3);

  a->CompleteOffMeshLink();
  EXPECT_FALSE(a->IsOnOffMeshLink());
  // Completing the link places the agent, and its object with it, at the far end at once, without
  // a Step.
  EXPECT_NEAR(a->GetTransform().Position().x, 12, 1e-3);
  // No new destination is set: the rest of the path to x 19 has survived the crossing.
  ASSERT_GT(WalkUntilArrived(a), 0);
  EXPECT_NEAR(a->NextPosition().x, 19, 1e-3);

  // An agent standing exactly on a link's start halts on the link at once
  // rather than walking across the gap.
  a->Warp({6, 5, 0});
  a->SetDestination({8, 5, 0});
  ASSERT_GT(WalkUntilArrived(a), 0);
  // Walking to the point where a link begins does not enter it; only a path that leads across
  // does.
  ASSERT_FALSE(a->IsOnOffMeshLink());
  a->SetDestination({15, 5, 0});
  Step(2);
  EXPECT_TRUE(a->IsOnOffMeshLink());
  EXPECT_NEAR(a->NextPosition().x, 8, 1e-3);
  a->CompleteOffMeshLink();

  // A disabled link is no way across.
  link->SetEnabled(false);
  NavMeshPath path;
  // There is no Step since the link was disabled, so the change must already hold for the next
  // query. The route runs from right to left, against the link's start and end, so completing it
  // below also shows that the link works both ways.
  ASSERT_TRUE(NavMesh::CalculatePath({19, 5, 0}, {1, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  link->SetEnabled(true);
  ASSERT_TRUE(NavMesh::CalculatePath({19, 5, 0}, {1, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // A link area outside the mask is no way either.
  ASSERT_TRUE(NavMesh::CalculatePath({19, 5, 0}, {1, 5, 0}, 1, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
}

TEST_F(NavigationTest, ReplacingMeshDataWhileAgentsWalkKeepsThemOnTheMesh) {
  // The two agents walk in opposite directions on separate rows, so the swap meets them in
  // different parts of the new division.
  NavMeshDataInstance instance = NavMesh::AddNavMeshData({Quad(0, 0, 20, 10)});
  ASSERT_TRUE(instance.Valid());
  NavAgent* a = MakeAgent("a", 1, 2, R"({"_speed": 3})");
  NavAgent* b = MakeAgent("b", 19, 8, R"({"_speed": 3})");
  a->SetDestination({19, 2, 0});
  b->SetDestination({1, 8, 0});
  Step(60);
  float ax = a->NextPosition().x;
  ASSERT_GT(ax, 2);
  // The same ground cut differently (the refs of the old mesh now name other polygons).
  ASSERT_TRUE(nav_.ReplaceData(instance, {Quad(0, 0, 7, 10), Quad(7, 0, 13, 10), Quad(13, 0, 20, 10)}));
  // Checked after every frame, because an agent that lost the mesh briefly and was put back would
  // go unnoticed at the end.
  for (int i = 0; i < 5; ++i) {
    Step();
    EXPECT_TRUE(a->IsOnNavMesh());
    EXPECT_TRUE(b->IsOnNavMesh());
  }
  EXPECT_GT(a->NextPosition().x, ax) << "still walking";
  EXPECT_GT(WalkUntilArrived(a), 0);
  // The first wait steps the whole world, so b has been walking too and may already be there; the
  // call then still returns 1.
  EXPECT_GT(WalkUntilArrived(b), 0);
  EXPECT_NEAR(a->NextPosition().x, 19, 1e-3);
  EXPECT_NEAR(b->NextPosition().x, 1, 1e-3);

  // Without any data nobody is on a mesh; data back, everybody is again.
  NavMesh::RemoveNavMeshData(instance);
  // Removing clears the handle that was passed in.
  EXPECT_FALSE(instance.Valid());
  Step();
  // Agents notice the loss on the next Step.
  EXPECT_FALSE(a->IsOnNavMesh());
  a->SetDestination({10, 5, 0});
  Step();
  // A request made without a mesh leaves no path behind once its frame has passed.
  EXPECT_FALSE(a->HasPath());
  NavMesh::AddNavMeshData({Quad(0, 0, 20, 10)});
  Step();
  // The agent finds its place on the new data by itself, without a Warp or a new request.
  EXPECT_TRUE(a->IsOnNavMesh());
}

TEST_F(NavigationTest, WarpAndNearestEdge) {
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10), Quad(10, 0, 20, 10, NavArea::Water)});
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::FindClosestEdge({3, 5, 0}, hit, NavMesh::AllAreas));
  // From (3, 5) the left border is 3 away, while top and bottom are 5 away. The seam to the water
  // is no edge here, since all areas are allowed. The normal points back into the mesh.
  EXPECT_NEAR(hit.distance, 3, 1e-3);
  EXPECT_NEAR(hit.position.x, 0, 1e-3);
  EXPECT_NEAR(hit.normal.x, 1, 1e-3);
  ASSERT_TRUE(NavMesh::FindClosestEdge({8, 5, 0}, hit, 1));
  // With water excluded, the seam at x 10 is only 2 away and becomes the nearest edge, its normal
  // pointing back to the ground.
  EXPECT_NEAR(hit.position.x, 10, 1e-3) << "the water's edge counts as a wall for a ground-only mask";
  EXPECT_NEAR(hit.normal.x, -1, 1e-3);
  // The starting point itself has to be on the mesh.
  EXPECT_FALSE(NavMesh::FindClosestEdge({50, 50, 0}, hit, NavMesh::AllAreas));

  NavAgent* a = MakeAgent("frog", 1, 1);
  a->SetDestination({9, 9, 0});
  Step(10);
  ASSERT_TRUE(a->HasPath());
  ASSERT_TRUE(a->Warp({5, 5, 0}));
  // A Warp drops the path, so the agent does not walk on towards the old goal from its new place.
  EXPECT_FALSE(a->HasPath());
  EXPECT_NEAR(a->GetTransform().Position().x, 5, 1e-3);
  EXPECT_FALSE(a->Warp({40, 40, 0}));
  // A failed Warp leaves the agent where it was.
  EXPECT_NEAR(a->NextPosition().x, 5, 1e-3);
}

TEST_F(NavigationTest, ObstaclesBlockTheMeshWhileActive) {
  // The middle strip is a polygon of its own and the only connection between the two sides. On
  // authored data an obstacle blocks every polygon it touches as a whole, so a rock of size 1
  // closes the entire strip.
  NavMesh::AddNavMeshData({Quad(0, 0, 10, 10), Quad(10, 0, 12, 10), Quad(12, 0, 22, 10)});
  LoadScene(R"({"objects": [{"id": "rock", "transform": {"position": [11, 5, 0]},
     "components": [{"type": "NavMeshObstacle", "fields": {"_size": [1, 1, 1]}}]}]})");
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({1, 5, 0}, {21, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  NavMeshHit hit;
  // This point is 4 above the rock's centre and clear of it, yet it is gone with the rest of the
  // strip.
  EXPECT_FALSE(NavMesh::SamplePosition({11, 9, 0}, hit, 0.01f, NavMesh::AllAreas));
  Find("rock")->SetActive(false);
  // Switching the rock off must count for the very next query, without a Step.
  ASSERT_TRUE(NavMesh::CalculatePath({1, 5, 0}, {21, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(NavigationTest, ObstaclesCarveMergedSurfacesToTheirShape) {
  LoadScene(R"({"objects": [
    {"id": "surface", "components": [{"type": "NavMeshSurface", "fields": {"_cellSize": 0.1}}]},
    {"id": "ground", "parent": "surface",
     "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[0, 0], [0, 10], [20, 10], [20, 0]]}}]},
    {"id": "rock", "transform": {"position": [10, 5, 0]},
     "components": [{"type": "NavMeshObstacle", "fields": {"_size": [2, 2, 1]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  NavMeshHit hit;
  // Unlike authored polygons, a surface is rasterised, so only the rock's own square is cut out: x
  // 9 to 11 and y 4 to 6.
  EXPECT_FALSE(NavMesh::SamplePosition({10, 5, 0}, hit, 0.01f, NavMesh::AllAreas)) << "a hole where the rock is";
  // The rock ends at y 6, so this point is 0.3 clear of it, three cells of 0.1.
  EXPECT_TRUE(NavMesh::SamplePosition({10, 6.3f, 0}, hit, 0.01f, NavMesh::AllAreas)) << "ground right beside it";
  EXPECT_TRUE(NavMesh::SamplePosition({8.7f, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({5, 5, 0}, {15, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // A straight path has just its start and end; more corners mean it bends.
  EXPECT_GT(path.corners.size(), 2u) << "around the rock";
  // Kept for comparison: ground with a hole needs more polygons than the plain rectangle it
  // becomes again.
  int polys = nav_.PolygonCount();
  Find("rock")->SetActive(false);
  EXPECT_TRUE(NavMesh::SamplePosition({10, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  EXPECT_LT(nav_.PolygonCount(), polys);
  ASSERT_TRUE(NavMesh::CalculatePath({5, 5, 0}, {15, 5, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.corners.size(), 2u) << "straight across again";
}

TEST_F(NavigationTest, SurfacesMergeTheirPiecesAndRebuildOnALaterFrame) {
  // The pond lies on the ground from 4 to 6 on both axes. The note starts out inactive and would
  // cover x 9 to 13, one unit of it over the ground, so x 12.5 can only ever come from the note.
  LoadScene(R"({"objects": [
    {"id": "surface", "components": [{"type": "NavMeshSurface", "fields": {"_cellSize": 0.1}}]},
    {"id": "ground", "parent": "surface",
     "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[0, 0], [0, 10], [10, 10], [10, 0]]}}]},
    {"id": "pond", "parent": "surface", "transform": {"position": [5, 5, 0]},
     "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[-1, -1], [-1, 1], [1, 1], [1, -1]], "_area": 3}}]},
    {"id": "note", "parent": "surface", "active": false, "transform": {"position": [11, 5, 0]},
     "components": [{"type": "NavMeshWalkable", "fields": {"_points": [[-2, -1], [-2, 1], [2, 1], [2, -1]]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* surface = FindComponent<NavMeshSurface>("surface");
  // Loading the scene already builds the surface; UpdateNavMesh is needed only for later changes.
  ASSERT_TRUE(surface->Instance().Valid());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({5, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, 8) << "the pond painted over the ground";
  ASSERT_TRUE(NavMesh::SamplePosition({2, 2, 0}, hit, 0.01f, NavMesh::AllAreas));
  EXPECT_EQ(hit.mask, 1);
  EXPECT_FALSE(NavMesh::SamplePosition({12.5f, 5, 0}, hit, 0.01f, NavMesh::AllAreas));

  Find("note")->SetActive(true);
  auto op = surface->UpdateNavMesh();
  EXPECT_FALSE(op->IsDone());
  // Until the rebuild has run, queries are still answered by the old mesh.
  EXPECT_FALSE(NavMesh::SamplePosition({12.5f, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  Step();
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(NavMesh::SamplePosition({12.5f, 5, 0}, hit, 0.01f, NavMesh::AllAreas));
  NavMeshPath path;
  // With mask 1 the route may not use the pond, and reaching x 12.5 requires the note to be joined
  // to the ground where they overlap.
  ASSERT_TRUE(NavMesh::CalculatePath({1, 1, 0}, {12.5f, 5, 0}, 1, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << "the overlapping note joined the ground";

  Find("surface")->SetActive(false);
  // Switching the surface off takes its mesh away at once, with no rebuild and no Step.
  EXPECT_FALSE(NavMesh::SamplePosition({2, 2, 0}, hit, 0.01f, NavMesh::AllAreas));
}

TEST_F(NavigationTest, PrebakedDataAssetIsAddedAndRemovedThroughItsHandle) {
  auto* data = GetContent().CreateAsset<NavMeshData>("stage1");
  // Polygons from an asset are added as they are, without merging, so the two quads count as two
  // polygons.
  data->_polygons = {Quad(0, 0, 4, 4), Quad(4, 0, 8, 4, NavArea::Water)};
  NavMeshDataInstance handle = NavMesh::AddNavMeshData(data);
  EXPECT_TRUE(handle.Valid());
  EXPECT_EQ(nav_.PolygonCount(), 2);
  // The copy is taken before the removal, so it can read as invalid only if validity is looked up
  // and not stored in each handle.
  NavMeshDataInstance copy = handle;
  NavMesh::RemoveNavMeshData(handle);
  EXPECT_FALSE(handle.Valid());
  EXPECT_FALSE(copy.Valid()) << "every copy of the handle reads as removed";
  EXPECT_EQ(nav_.PolygonCount(), 0);
  NavMesh::RemoveNavMeshData(copy);  // removing twice is harmless
}

}  // namespace
