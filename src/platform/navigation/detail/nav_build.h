#pragma once
// Building Detour tile data from walkable polygons and links, and merging
// overlapping polygons through Recast's rasteriser. Plain data in world units,
// game plane (x, y); no engine objects, so the builder can run anywhere.

#include <cstdint>
#include <string>
#include <vector>

struct NavBuildPoint {
  float x = 0, y = 0;
};

struct NavBuildPolygon {
  std::vector<NavBuildPoint> points;  // convex, either winding
  int area = 0;                       // 0..NavBuildMaxAreas-1
  bool blocked = false;               // excluded by every filter (an obstacle covers it)
};

struct NavBuildLink {
  NavBuildPoint start, end;
  float radius = 0.25f;      // how far an end may lie from the mesh and still connect
  bool bidirectional = true;
  int area = 2;
  uint32_t userId = 0;       // handed back by path corners on the link
};

// Areas map to Detour polygon flags 1 << area, so only 16 areas can be masked.
constexpr int NavBuildMaxAreas = 16;
// Detour's vertex limit per polygon; larger convex polygons are split.
constexpr int NavBuildMaxVertsPerPoly = 6;

struct NavBuildSettings {
  float cellSize = 0.01f;    // vertex grid of the tile (metres); grows for very large meshes
  float snapMargin = 1.0f;   // bounds margin around the geometry (metres)
};

struct NavTileData {
  unsigned char* data = nullptr;  // dtAlloc'ed tile data, owned by whoever adds it to a dtNavMesh
  int size = 0;
  int polyCount = 0;              // walkable polygons (links not counted)
  int linkCount = 0;              // links stored (a link whose start misses the bounds is dropped)
  std::string error;              // empty on success
};

// Welds coincident vertices (on the cell grid), normalises the winding, splits
// polygons above the vertex limit, connects polygons sharing an edge, and adds
// the links as off-mesh connections. Returns empty data (and `error`) when
// nothing walkable remains. Degenerate polygons are skipped and counted in
// `skipped` when given.
NavTileData BuildNavTile(const std::vector<NavBuildPolygon>& polygons, const std::vector<NavBuildLink>& links,
                         const NavBuildSettings& settings = {}, int* skipped = nullptr);

// Merges (possibly overlapping) polygons into convex, non-overlapping ones on a
// grid of `cellSize`: every polygon is rasterised as walkable, then polygons mark
// their area in authored order, so where pieces overlap the later piece's area
// holds. Blocked polygons carve holes. Returns an empty list and sets `error` on failure.
std::vector<NavBuildPolygon> RasteriseNavPolygons(const std::vector<NavBuildPolygon>& polygons, float cellSize,
                                                  std::string* error = nullptr);

// Signed area (x_i*y_{i+1} - x_{i+1}*y_i summed, halved); Detour wants it negative.
float NavSignedArea(const std::vector<NavBuildPoint>& points);
// True when the polygon is convex (collinear vertices allowed) with at least 3 corners.
bool NavIsConvex(const std::vector<NavBuildPoint>& points);
