/*
 * Turns walkable polygons and links into one Detour tile, and separately reduces overlapping
 * polygons to clean convex ones through Recast. BuildNavTile snaps corners to a 16-bit grid, welds
 * them by index, fixes the winding, cuts large polygons and finds neighbours by looking up
 * reversed edges, so each step relies on the one before it. RasteriseNavPolygons paints its input
 * on a cell grid and reads polygons back in world units, ready to be passed to BuildNavTile.
 * Neither keeps state between calls; failures come back as an error text with empty data.
 */
#include "platform/navigation/detail/nav_build.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace {

// Marks an empty vertex or neighbour slot in the polygon array handed to Detour, so no real index
// may take this value.
constexpr unsigned short kNullIndex = 0xffff;
// Heights: the plane is y = 0 in Detour space, inside a thin slab.
constexpr float kMinY = -1.0f, kMaxY = 1.0f, kCellHeight = 0.1f;

// Twice the signed area of triangle o, a, b: positive when the turn from a to b around o is
// counter-clockwise.
float Cross(NavBuildPoint o, NavBuildPoint a, NavBuildPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

float NavSignedArea(const std::vector<NavBuildPoint>& p) {
  // Summed in double because the products of large coordinates nearly cancel. The unit square
  // (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 and gives +1; listed the other way round it
  // gives -1. An empty list gives 0.
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const NavBuildPoint& a = p[i];
    const NavBuildPoint& b = p[(i + 1) % p.size()];
    s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(s * 0.5);
}

bool NavIsConvex(const std::vector<NavBuildPoint>& p) {
  if (p.size() < 3) return false;
  int sign = 0;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    float c = Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]);
    // Collinear corners have no turning direction and must not decide or contradict the sign.
    if (std::fabs(c) < 1e-9f) continue;
    int s = c > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  // The sign stays 0 when all corners lie on one line, and such an outline is not accepted as a
  // polygon.
  return sign != 0;
}

NavTileData BuildNavTile(const std::vector<NavBuildPolygon>& polygons, const std::vector<NavBuildLink>& links,
                         const NavBuildSettings& settings, int* skipped) {
  NavTileData result;
  if (skipped) *skipped = 0;

  // Bounds of everything, links included: a link end outside the tile bounds
  // would be taken for a connection to a neighbouring tile and never land.
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  auto grow = [&](NavBuildPoint q) {
    minX = std::min(minX, q.x); minY = std::min(minY, q.y);
    maxX = std::max(maxX, q.x); maxY = std::max(maxY, q.y);
  };
  for (auto& poly : polygons)
    for (auto& q : poly.points) grow(q);
  for (auto& l : links) { grow(l.start); grow(l.end); }
  // With no points at all the minimum is still +infinity and the maximum -infinity, so the
  // comparison fails. Links alone get past this test and are stopped later, when no output polygon
  // exists.
  if (!(minX <= maxX)) {
    result.error = "no walkable polygons";
    return result;
  }
  const float margin = std::max(settings.snapMargin, 0.0f);
  float cs = std::max(settings.cellSize, 1e-4f);
  const float extent = std::max(maxX - minX, maxY - minY) + 2 * margin;
  // A span of 698 m with a margin of 1 m is 700 m; at 0.01 that would be 70000 cells, so the cell
  // grows to 700 / 60000, about 0.0117 m. Stopping at 60000 leaves room below 65535 for rounding
  // the bounds outwards.
  if (extent / cs > 60000.0f) cs = extent / 60000.0f;  // vertices are 16-bit cells
  // The bounds are rounded outwards to whole cells. Vertices are stored as cell offsets from this
  // corner, so the same values must go into params.bmin below.
  const float bminX = std::floor((minX - margin) / cs) * cs;
  const float bminZ = std::floor((minY - margin) / cs) * cs;
  const float bmaxX = std::ceil((maxX + margin) / cs) * cs;
  const float bmaxZ = std::ceil((maxY + margin) / cs) * cs;

  std::vector<unsigned short> verts;  // x, y, z cells
  std::map<std::pair<int, int>, unsigned short> vertexIndex;
  // The plane's height in cells: (0 - -1) / 0.1 = 10, which Detour turns back into y = 0.
  const unsigned short yCell = static_cast<unsigned short>(std::lround((0.0f - kMinY) / kCellHeight));
  auto vertex = [&](NavBuildPoint q) -> unsigned short {
    // Rounding to the nearest cell is what welds corners. With bminX = -1 and cs = 0.01, x = 1.998
    // and x = 2.003 both become cell 300 and share an index if their other coordinate matches too.
    // Neighbour detection compares indices, so corners that miss each other here leave the
    // polygons unconnected.
    int vx = static_cast<int>(std::lround((q.x - bminX) / cs));
    int vz = static_cast<int>(std::lround((q.y - bminZ) / cs));
    auto key = std::make_pair(vx, vz);
    auto it = vertexIndex.find(key);
    if (it != vertexIndex.end()) return it->second;
    unsigned short idx = static_cast<unsigned short>(verts.size() / 3);
    verts.push_back(static_cast<unsigned short>(vx));
    verts.push_back(yCell);
    verts.push_back(static_cast<unsigned short>(vz));
    vertexIndex.emplace(key, idx);
    return idx;
  };
  // Works in cell units, so the areas computed from these points are in square cells, whatever the
  // cell size.
  auto cellPoint = [&](unsigned short idx) {
    return NavBuildPoint{static_cast<float>(verts[idx * 3u]), static_cast<float>(verts[idx * 3u + 2])};
  };

  struct OutPoly {
    std::vector<unsigned short> v;
    int area;
    bool blocked;
  };
  std::vector<OutPoly> out;
  for (auto& poly : polygons) {
    std::vector<unsigned short> idx;
    for (auto& q : poly.points) {
      unsigned short i = vertex(q);
      if (!idx.empty() && idx.back() == i) continue;  // welded onto the previous corner
      idx.push_back(i);
    }
    while (idx.size() > 1 && idx.front() == idx.back()) idx.pop_back();
    std::vector<NavBuildPoint> cells;
    for (auto i : idx) cells.push_back(cellPoint(i));
    if (idx.size() < 3 || std::fabs(NavSignedArea(cells)) < 0.5f) {  // under half a cell: nothing to walk on
      // Corners of a skipped polygon are already in the vertex table and stay there; they still
      // count towards the vertex limit.
      if (skipped) ++*skipped;
      continue;
    }
    // Detour needs the negative-area order (see the library notes): with the
    // other one raycasts silently return nothing.
    if (NavSignedArea(cells) > 0) std::reverse(idx.begin(), idx.end());
    // Clamped because the area becomes a bit position in the 16-bit polygon flags.
    int area = std::clamp(poly.area, 0, NavBuildMaxAreas - 1);
    // Fans of at most six corners keep every piece convex and share their cut edges.
    if (idx.size() <= static_cast<size_t>(NavBuildMaxVertsPerPoly)) {
      out.push_back({idx, area, poly.blocked});
    } else {
      // Each piece starts at corner 0 and reuses the last corner of the piece before. Eight
      // corners give 0,1,2,3,4,5 and then 0,5,6,7; the cut 0-5 runs in opposite directions in the
      // two, so the edge lookup below joins them again.
      size_t start = 1;
      while (start + 1 < idx.size()) {
        std::vector<unsigned short> piece{idx[0]};
        size_t end = std::min(idx.size() - 1, start + NavBuildMaxVertsPerPoly - 2);
        for (size_t k = start; k <= end; ++k) piece.push_back(idx[k]);
        out.push_back({piece, area, poly.blocked});
        start = end;
      }
    }
  }
  if (out.empty()) {
    result.error = "no walkable polygons";
    return result;
  }
  // Indices are 16 bits wide and the top value is taken by kNullIndex.
  if (out.size() >= 0xfffe || verts.size() / 3 >= 0xfffe) {
    result.error = "too many polygons or vertices for one tile";
    return result;
  }

  const int nvp = NavBuildMaxVertsPerPoly;
  // Each polygon takes 2 * nvp slots: first its vertex indices, then for each edge the index of
  // the polygon across it. Unfilled slots keep kNullIndex, which ends a short polygon and marks an
  // edge without a neighbour.
  std::vector<unsigned short> polys(out.size() * 2 * nvp, kNullIndex);
  std::vector<unsigned short> flags(out.size());
  std::vector<unsigned char> areas(out.size());
  // Shared edges: the reverse edge of one polygon is the edge of its neighbour.
  std::map<std::pair<unsigned short, unsigned short>, std::pair<size_t, int>> edges;
  for (size_t p = 0; p < out.size(); ++p) {
    const auto& v = out[p].v;
    for (size_t j = 0; j < v.size(); ++j) {
      polys[p * 2 * nvp + j] = v[j];
      // Keyed by direction, from corner to next corner. If two overlapping polygons have the same
      // directed edge, emplace keeps the first one.
      edges.emplace(std::make_pair(v[j], v[(j + 1) % v.size()]), std::make_pair(p, static_cast<int>(j)));
    }
    // The flags are what query filters test. A blocked polygon gets 0, which matches no include
    // mask, yet it keeps its place and its area in the tile.
    flags[p] = out[p].blocked ? 0 : static_cast<unsigned short>(1u << out[p].area);
    areas[p] = static_cast<unsigned char>(out[p].area);
  }
  for (size_t p = 0; p < out.size(); ++p) {
    const auto& v = out[p].v;
    for (size_t j = 0; j < v.size(); ++j) {
      // All polygons have the same winding by now, so neighbours walk a shared edge in opposite
      // directions: edge 3-7 here is 7-3 over there. Both end vertices must match; an edge that
      // touches only part of a longer one is not connected.
      auto it = edges.find(std::make_pair(v[(j + 1) % v.size()], v[j]));
      if (it != edges.end() && it->second.first != p)
        polys[p * 2 * nvp + nvp + j] = static_cast<unsigned short>(it->second.first);
    }
  }

  std::vector<float> conVerts;
  std::vector<float> conRad;
  std::vector<unsigned short> conFlags;
  std::vector<unsigned char> conAreas, conDir;
  std::vector<unsigned int> conIds;
  for (auto& l : links) {
    // Link ends are given in world units, unlike the polygon vertices, which are cells.
    conVerts.insert(conVerts.end(), {l.start.x, 0.0f, l.start.y, l.end.x, 0.0f, l.end.y});
    // At least one cell, because snapping can shift the mesh under the link's end by a fraction of
    // a cell.
    conRad.push_back(std::max(l.radius, cs));
    int area = std::clamp(l.area, 0, NavBuildMaxAreas - 1);
    conFlags.push_back(static_cast<unsigned short>(1u << area));
    conAreas.push_back(static_cast<unsigned char>(area));
    conDir.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    conIds.push_back(l.userId);
  }

  // Zero-initialised, so the detail mesh fields stay null and Detour triangulates the polygons
  // itself, which is enough for a flat surface.
  dtNavMeshCreateParams params{};
  params.verts = verts.data();
  params.vertCount = static_cast<int>(verts.size() / 3);
  params.polys = polys.data();
  params.polyFlags = flags.data();
  params.polyAreas = areas.data();
  params.polyCount = static_cast<int>(out.size());
  params.nvp = nvp;
  params.offMeshConCount = static_cast<int>(links.size());
  if (!links.empty()) {
    params.offMeshConVerts = conVerts.data();
    params.offMeshConRad = conRad.data();
    params.offMeshConFlags = conFlags.data();
    params.offMeshConAreas = conAreas.data();
    params.offMeshConDir = conDir.data();
    params.offMeshConUserID = conIds.data();
  }
  params.bmin[0] = bminX; params.bmin[1] = kMinY; params.bmin[2] = bminZ;
  params.bmax[0] = bmaxX; params.bmax[1] = kMaxY; params.bmax[2] = bmaxZ;
  params.walkableHeight = 0.1f;
  params.walkableRadius = 0.0f;
  params.walkableClimb = 0.5f;  // the vertical search range when landing link ends
  params.cs = cs;
  params.ch = kCellHeight;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    result.error = "Detour refused the polygon data";
    return result;
  }
  result.data = data;
  result.size = size;
  result.polyCount = static_cast<int>(out.size());
  // Detour keeps only links whose start lies inside the tile; ours always does.
  result.linkCount = static_cast<int>(links.size());
  return result;
}

std::vector<NavBuildPolygon> RasteriseNavPolygons(const std::vector<NavBuildPolygon>& polygons, float cellSize,
                                                  std::string* error) {
  std::vector<NavBuildPolygon> result;
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return std::vector<NavBuildPolygon>{};
  };
  // A lower limit on the cell size keeps a zero or negative value from reaching the divisions
  // below.
  const float cs = std::max(cellSize, 0.005f);
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (auto& p : polygons)
    for (auto& q : p.points) {
      minX = std::min(minX, q.x); minY = std::min(minY, q.y);
      maxX = std::max(maxX, q.x); maxY = std::max(maxY, q.y);
    }
  if (!(minX <= maxX)) return fail("no walkable polygons");

  rcContext ctx(false);
  // Grid-aligned bounds with a border of two cells, so that the polygons' outer
  // corners land exactly on cell corners and nothing is clipped.
  float bmin[3] = {std::floor(minX / cs) * cs - 2 * cs, kMinY, std::floor(minY / cs) * cs - 2 * cs};
  float bmax[3] = {std::ceil(maxX / cs) * cs + 2 * cs, kMaxY, std::ceil(maxY / cs) * cs + 2 * cs};
  // Rounded rather than truncated: the bounds are whole multiples of cs, but float division may
  // land just under the integer.
  int width = static_cast<int>(std::lround((bmax[0] - bmin[0]) / cs));
  int height = static_cast<int>(std::lround((bmax[2] - bmin[2]) / cs));
  // Multiplied as double so that the product cannot overflow int. A 400 m square at 0.05 needs
  // about 8004 x 8004 cells, just over the limit.
  if (static_cast<double>(width) * height > 64.0e6) return fail("surface too large for its cell size");

  struct Deleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  };
  std::unique_ptr<rcHeightfield, Deleter> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, width, height, bmin, bmax, cs, kCellHeight))
    return fail("could not create the heightfield");

  // Every polygon is ground first; areas are painted afterwards in authored order.
  std::vector<float> tv;
  std::vector<unsigned char> ta;
  for (auto& p : polygons) {
    // Blocked polygons add no ground; they only remove it in the painting step. Input made up of
    // blocked polygons alone therefore ends as "no walkable polygons".
    if (p.blocked || p.points.size() < 3) continue;
    for (size_t i = 1; i + 1 < p.points.size(); ++i) {
      const NavBuildPoint tri[3] = {p.points[0], p.points[i], p.points[i + 1]};
      for (auto& q : tri) tv.insert(tv.end(), {q.x, 0.0f, q.y});
      // This value lies outside the painted ids 1 to 16, so ground that no polygon paints later
      // can still be told apart when the result is read back.
      ta.push_back(RC_WALKABLE_AREA);
    }
  }
  if (ta.empty()) return fail("no walkable polygons");
  if (!rcRasterizeTriangles(&ctx, tv.data(), ta.data(), static_cast<int>(ta.size()), *hf, 1))
    return fail("rasterisation failed");
  // No ledge filter: on flat input it would eat one cell along every open edge.

  std::unique_ptr<rcCompactHeightfield, Deleter> chf(rcAllocCompactHeightfield());
  // All ground lies at y = 0, so one cell of clearance and five cells of climb do not separate
  // neighbouring cells.
  if (!chf || !rcBuildCompactHeightfield(&ctx, 1, 5, *hf, *chf)) return fail("compaction failed");

  // Recast's area 0 means unwalkable, so game area a is painted as a + 1.
  for (auto& p : polygons) {
    if (p.points.size() < 3) continue;
    std::vector<float> pv;
    for (auto& q : p.points) pv.insert(pv.end(), {q.x, 0.0f, q.y});
    // Painting with the null area cuts a hole. Recast skips cells that are already null, so a hole
    // stays open even when a later polygon covers it.
    unsigned char id = p.blocked ? RC_NULL_AREA
                                 : static_cast<unsigned char>(std::clamp(p.area, 0, NavBuildMaxAreas - 1) + 1);
    rcMarkConvexPolyArea(&ctx, pv.data(), static_cast<int>(p.points.size()), kMinY, kMaxY, id, *chf);
  }

  if (!rcBuildDistanceField(&ctx, *chf)) return fail("distance field failed");
  // No border, and zero for the minimum and merge sizes, so small islands are kept instead of
  // being filtered out.
  if (!rcBuildRegions(&ctx, *chf, 0, 0, 0)) return fail("region build failed");
  std::unique_ptr<rcContourSet, Deleter> cset(rcAllocContourSet());
  // A maximum edge length of 0 leaves long straight borders unsplit.
  if (!cset || !rcBuildContours(&ctx, *chf, cs * 0.5f, 0, *cset)) return fail("contour build failed");
  std::unique_ptr<rcPolyMesh, Deleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, NavBuildMaxVertsPerPoly, *pmesh)) return fail("polygon build failed");

  const int nvp = pmesh->nvp;
  for (int i = 0; i < pmesh->npolys; ++i) {
    const unsigned short* p = &pmesh->polys[i * 2 * nvp];
    NavBuildPolygon poly;
    // Undoes the shift by one: painted id 3 is game area 2. Ground left unpainted still has the
    // rasteriser's own value and becomes area 0.
    poly.area = pmesh->areas[i] == RC_WALKABLE_AREA ? 0 : std::max(0, pmesh->areas[i] - 1);
    for (int j = 0; j < nvp && p[j] != RC_MESH_NULL_IDX; ++j) {
      const unsigned short* v = &pmesh->verts[p[j] * 3];
      // Vertices are cell offsets from the mesh's minimum corner; the middle component is height
      // and is dropped.
      poly.points.push_back({pmesh->bmin[0] + v[0] * cs, pmesh->bmin[2] + v[2] * cs});
    }
    if (poly.points.size() >= 3) result.push_back(std::move(poly));
  }
  // Also reached when blocked polygons cover everything, so an empty result is not necessarily bad
  // input; AppendMerged makes that distinction.
  if (result.empty()) return fail("nothing walkable after merging");
  return result;
}
