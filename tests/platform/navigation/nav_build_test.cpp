// The tile builder against Detour itself: winding, welding, shared edges,
// links and the rasterised merge of overlapping pieces.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/navigation/detail/nav_build.h"

namespace {

// The flag only picks between two opposite corner orders of the same rectangle, so a test can feed
// the builder both.
NavBuildPolygon Rect(float x0, float y0, float x1, float y1, int area = 0, bool clockwise = false) {
  NavBuildPolygon p;
  p.area = area;
  if (clockwise) p.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  else p.points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  return p;
}

// Loads one tile into a Detour mesh and owns both the mesh and its query. Plane coordinates x, y
// go to Detour's x and z, with height 0.
struct Mesh {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  explicit Mesh(NavTileData tile) {
    EXPECT_TRUE(tile.error.empty()) << tile.error;
    nav = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands the tile memory to the mesh, so nothing here frees it and a tile can
    // go into one Mesh only.
    EXPECT_TRUE(dtStatusSucceed(nav->init(tile.data, tile.size, DT_TILE_FREE_DATA)));
    query = dtAllocNavMeshQuery();
    EXPECT_TRUE(dtStatusSucceed(query->init(nav, 2048)));
  }
  ~Mesh() {
    // The query refers to the mesh, so it is released first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }
  // Returns 0 if no polygon with an included flag lies within ext of the point. An area is matched
  // by the bit 1 << area, so area 3 needs 8.
  dtPolyRef Nearest(float x, float y, unsigned short include = 0xffff, float ext = 0.1f) {
    dtQueryFilter f;
    f.setIncludeFlags(include);
    float c[3] = {x, 0, y}, e[3] = {ext, 1, ext}, pt[3];
    dtPolyRef ref = 0;
    query->findNearestPoly(c, e, &f, &ref, pt);
    return ref;
  }
  // Counts the polygons on the path. If either end is off the mesh it returns 0 and leaves partial
  // untouched.
  int PathLength(float x0, float y0, float x1, float y1, unsigned short include, bool* partial = nullptr) {
    dtQueryFilter f;
    f.setIncludeFlags(include);
    dtPolyRef a = Nearest(x0, y0, include), b = Nearest(x1, y1, include);
    if (!a || !b) return 0;
    float s[3] = {x0, 0, y0}, e[3] = {x1, 0, y1};
    dtPolyRef path[64];
    int n = 0;
    dtStatus st = query->findPath(a, b, s, e, &f, path, &n, 64);
    if (partial) *partial = (st & DT_PARTIAL_RESULT) != 0;
    return n;
  }
};

}  // namespace

TEST(NavBuild, WindingIsNormalisedSoRaycastsWork) {
  for (bool clockwise : {false, true}) {
    Mesh m(BuildNavTile({Rect(0, 0, 10, 10, 0, clockwise)}, {}));
    dtQueryFilter f;
    dtPolyRef start = m.Nearest(2, 5);
    ASSERT_NE(start, 0u);
    float s[3] = {2, 0, 5}, e[3] = {30, 0, 5}, t = 0, n[3];
    dtPolyRef path[8];
    int count = 0;
    ASSERT_TRUE(dtStatusSucceed(m.query->raycast(start, s, e, &f, &t, n, path, &count, 8)));
    // The ray runs 28 units from x 2 to x 30 and meets the border at x 10, after 8 of them, so t
    // is 8/28, about 0.286.
    EXPECT_NEAR(t, 8.0f / 28.0f, 1e-3) << "clockwise input " << clockwise;
  }
}

TEST(NavBuild, SharedEdgesConnectAndMasksFilterAreas) {
  // Ground | water | ground, authored as separate pieces sharing edges.
  Mesh m(BuildNavTile({Rect(0, 0, 10, 10, 0), Rect(10, 0, 20, 10, 3), Rect(20, 0, 30, 10, 0)}, {}));
  EXPECT_EQ(m.PathLength(1, 5, 29, 5, 1 | 8), 3);
  bool partial = false;
  // The search gives the part it can reach, which is the first ground polygon alone, hence a count
  // of 1.
  EXPECT_EQ(m.PathLength(1, 5, 29, 5, 1, &partial), 1) << "the far ground is only reachable through water";
  EXPECT_TRUE(partial);
  EXPECT_EQ(m.Nearest(15, 5, 1), 0u) << "water excluded by a ground-only mask";
  EXPECT_NE(m.Nearest(15, 5, 8), 0u);
}

TEST(NavBuild, LargePolygonsAreSplitAndDegenerateOnesSkipped) {
  NavBuildPolygon octagon;
  // Eight corners exceed the six Detour allows in a polygon, so the builder has to cut the shape
  // in two.
  for (int i = 0; i < 8; ++i) {
    float a = static_cast<float>(i) * 3.14159265f / 4;
    octagon.points.push_back({5 + 5 * std::cos(a), 5 + 5 * std::sin(a)});
  }
  // Its area is about 5e-7, too little to keep, so it is counted as skipped and adds no polygon.
  NavBuildPolygon sliver{{{50, 50}, {50.001f, 50}, {50, 50.001f}}, 0, false};
  int skipped = 0;
  NavTileData tile = BuildNavTile({octagon, sliver}, {}, {}, &skipped);
  EXPECT_EQ(tile.polyCount, 2);
  EXPECT_EQ(skipped, 1);
  Mesh m(tile);
  EXPECT_EQ(m.PathLength(1, 5, 9, 5, 0xffff), 2) << "the two halves of the octagon are connected";
}

TEST(NavBuild, LinksBecomeOffMeshCornersWithTheirId) {
  NavBuildLink link;
  link.start = {8, 5};
  link.end = {12, 5};
  link.area = 2;
  link.userId = 77;
  link.bidirectional = false;
  // The pieces leave a gap from x 9 to 11, and the link ends at 8 and 12 lie inside them, so the
  // link is the only connection.
  Mesh m(BuildNavTile({Rect(0, 0, 9, 10), Rect(11, 0, 20, 10)}, {link}));
  dtQueryFilter f;
  dtPolyRef a = m.Nearest(1, 5), b = m.Nearest(19, 5);
  float s[3] = {1, 0, 5}, e[3] = {19, 0, 5};
  dtPolyRef path[16];
  int n = 0;
  m.query->findPath(a, b, s, e, &f, path, &n, 16);
  // Left ground, the link as a polygon of its own, right ground.
  ASSERT_EQ(n, 3);
  float corners[16 * 3];
  unsigned char flags[16];
  dtPolyRef refs[16];
  int nc = 0;
  m.query->findStraightPath(s, e, path, n, corners, flags, refs, &nc, 16);
  // Start, link start, link end and goal. Index 1 is therefore the entry to the link, and its x
  // sits at corners[3].
  ASSERT_EQ(nc, 4);
  EXPECT_TRUE(flags[1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION);
  EXPECT_NEAR(corners[1 * 3 + 0], 8, 1e-3);
  const dtOffMeshConnection* con = m.nav->getOffMeshConnectionByRef(refs[1]);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(con->userId, 77u);
  // One way only: no way back.
  bool partial = false;
  m.PathLength(19, 5, 1, 5, 0xffff, &partial);
  EXPECT_TRUE(partial);
}

TEST(NavBuild, RasteriserMergesOverlapsAndLaterAreasWin) {
  // A note (area 3) lying over the ground, overlapping it.
  std::string error;
  // The third piece shares the strip from x 9 to 10 with the ground and has the same area, so the
  // two must become one connected surface.
  auto merged = RasteriseNavPolygons({Rect(0, 0, 10, 10, 0), Rect(4, 4, 6, 6, 3), Rect(9, 4, 12, 6, 0)}, 0.05f, &error);
  ASSERT_FALSE(merged.empty()) << error;
  Mesh m(BuildNavTile(merged, {}));
  // The small extent keeps the search from reaching a neighbouring polygon, so the result tells
  // what lies under the point itself.
  EXPECT_NE(m.Nearest(5, 5, 8, 0.01f), 0u);
  EXPECT_EQ(m.Nearest(5, 5, 1, 0.01f), 0u);
  EXPECT_NE(m.Nearest(11.5f, 5, 1, 0.01f), 0u);
  // Starts as true so that the check below passes only if PathLength really wrote a result.
  bool partial = true;
  EXPECT_GT(m.PathLength(1, 1, 11.5f, 5, 1, &partial), 0);
  EXPECT_FALSE(partial) << "the overhang is connected to the ground around the note";
  // The outer corner stays exact on the grid.
  dtQueryFilter f;
  float c[3] = {0.01f, 0, 0.01f}, e[3] = {0.05f, 1, 0.05f}, pt[3];
  dtPolyRef ref = 0;
  m.query->findNearestPoly(c, e, &f, &ref, pt);
  EXPECT_NE(ref, 0u);
}

TEST(NavBuild, BlockedPolygonsCarveHolesWhenRasterised) {
  // The hole spans the full height of the ground and separates x 0 to 4 from x 6 to 10, so no way
  // round is left.
  NavBuildPolygon hole = Rect(4, 0, 6, 10);
  hole.blocked = true;
  auto merged = RasteriseNavPolygons({Rect(0, 0, 10, 10, 0), hole}, 0.1f);
  ASSERT_FALSE(merged.empty());
  Mesh m(BuildNavTile(merged, {}));
  EXPECT_EQ(m.Nearest(5, 5, 0xffff, 0.01f), 0u);
  bool partial = false;
  m.PathLength(1, 5, 9, 5, 0xffff, &partial);
  EXPECT_TRUE(partial);
}
