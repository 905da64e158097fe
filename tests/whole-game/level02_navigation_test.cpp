// Level 2's two stage meshes as the scene installs them: the yard with the plank up
// to the gate until the beetle lord's story sets "gate_open", then the far bank
// too. The frog's start must reach the board's cells and the lever only through
// the second, and every piece must join its neighbour (pieces of unmerged data join
// only where they share both corners of an edge).
#include <gtest/gtest.h>

#include <string>

#include "platform/navigation/navigation.h"
#include "support/game_test.h"

namespace {

class Level02Navigation : public GameTest {
 protected:
  void SetUp() override {
    RegisterNavigationTypes(Registry());
    contentRoot_ = "content";
    GameTest::SetUp();
    GetEngine().AddSystem(&nav_);
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&nav_);
    GameTest::TearDown();
  }
  // Whether the mesh of `asset` alone leads from `from` right to `to` (a point off
  // the mesh gets a path to the nearest point on it, which does not count).
  bool Reaches(const std::string& asset, Vector3 from, Vector3 to) {
    const NavMeshData* data = GetContent().LoadAsset<NavMeshData>(asset);
    EXPECT_NE(data, nullptr) << asset;
    if (!data) return false;
    NavMeshDataInstance mesh = NavMesh::AddNavMeshData(data);
    NavMeshPath path;
    bool found = NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path);
    NavMesh::RemoveNavMeshData(mesh);
    if (!found || path.status != NavMeshPathStatus::PathComplete || path.corners.empty()) return false;
    Vector3 end = path.corners.back();
    return (end.x - to.x) * (end.x - to.x) + (end.y - to.y) * (end.y - to.y) < 0.01f;
  }
  NavigationSystem nav_;
};

TEST_F(Level02Navigation, TheGateHoldsTheFarBankUntilTheStoryOpensIt) {
  const Vector3 frog{-7.2f, -0.2f, 0};  // where the scene places the frog
  struct Case {
    const char* name;
    Vector3 to;
    bool closed, open;  // reached on the yard's mesh, on the whole ground
  };
  const Case cases[] = {
      {"the yard's far corner above", {-1, 3.5f, 0}, true, true},
      {"the yard's far corner below", {-1, -3.5f, 0}, true, true},
      {"the plank's end at the gate", {0.9f, -0.2f, 0}, true, true},
      {"the lever", {2.2f, -0.2f, 0}, false, true},
      {"the level-end note's cell", {4, -2, 0}, false, true},
      {"the board's last cell", {6, -2, 0}, false, true},
      {"the mill", {5.5f, 2.2f, 0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reaches("assets/navigation/level02_yard.json", frog, c.to), c.closed);
    EXPECT_EQ(Reaches("assets/navigation/level02_ground.json", frog, c.to), c.open);
  }
}

}  // namespace
