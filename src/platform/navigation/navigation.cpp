/*
 * Keeps the registered polygon data, links and obstacles, bakes them into a single Detour tile,
 * and serves point, edge and path queries and agent movement from it. Changes only set a dirty
 * flag; the next query, generation check or agent step rebuilds the mesh and raises its generation
 * number. Agents compare that number with their own, find their place again and plan anew when it
 * differs. The static NavMesh calls and the components reach the data through the current
 * NavigationSystem and fail or do nothing without one. Game (x, y) maps to Detour (x, 0, y), and
 * depth z plays no part in navigation.
 */
#include "platform/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/navigation/detail/nav_build.h"

NavigationSystem* NavigationSystem::s_current = nullptr;

namespace {

// A function-local static exists from its first use and is shared by the whole process, so renamed
// areas outlast any one NavigationSystem. Slots without a name hold "", which the name lookup
// skips.
std::array<std::string, NavArea::Count>& AreaNames() {
  static std::array<std::string, NavArea::Count> names = {
      "Walkable", "Not Walkable", "Jump", "Water", "Molehill", "Ladder", "SpecialMolehill", "FatFly"};
  return names;
}
std::array<float, NavArea::Count>& AreaCosts() {
  static std::array<float, NavArea::Count> costs = [] {
    std::array<float, NavArea::Count> c{};
    c.fill(1.0f);
    return c;
  }();
  return costs;
}

// Game (x, y) is Detour (x, 0, y).
void ToDt(Vector3 p, float out[3]) {
  out[0] = p.x;
  // The mesh lies at height 0, so depth is discarded here; FromDt takes it back from the caller.
  out[1] = 0.0f;
  out[2] = p.y;
}
// Detour's height is ignored and z comes from the caller; agents pass their own so that snapping
// to the mesh does not change their depth.
Vector3 FromDt(const float p[3], float z = 0) { return {p[0], p[2], z}; }
float PlanarDistance(Vector3 a, Vector3 b) { return Vector2::Distance(a.XY(), b.XY()); }

// Bit a of the mask admits polygons of area a. Only the low 16 bits fit Detour's flags, so -1
// becomes 0xffff and admits all areas; blocked polygons have no flag and are refused even then.
dtQueryFilter MakeFilter(int areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  // Costs are copied into each new filter, so a changed cost affects the next query without a
  // rebuild.
  for (int a = 0; a < NavArea::Count; ++a) f.setAreaCost(a, AreaCosts()[static_cast<size_t>(a)]);
  return f;
}

NavBuildPolygon ToBuild(const NavPolygon& p) {
  NavBuildPolygon b;
  b.area = p._area;
  for (auto& q : p._points) b.points.push_back({q.x, q.y});
  return b;
}

// Separating-axis test of two convex polygons.
bool ConvexOverlap(const std::vector<NavBuildPoint>& a, const std::vector<NavBuildPoint>& b) {
  // Tries the normals of p's edges only, which is why the caller runs it both ways round.
  auto separated = [](const std::vector<NavBuildPoint>& p, const std::vector<NavBuildPoint>& q) {
    for (size_t i = 0; i < p.size(); ++i) {
      NavBuildPoint e{p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].y - p[i].y};
      NavBuildPoint n{-e.y, e.x};
      float pmin = INFINITY, pmax = -INFINITY, qmin = INFINITY, qmax = -INFINITY;
      for (auto& v : p) { float d = v.x * n.x + v.y * n.y; pmin = std::min(pmin, d); pmax = std::max(pmax, d); }
      for (auto& v : q) { float d = v.x * n.x + v.y * n.y; qmin = std::min(qmin, d); qmax = std::max(qmax, d); }
      // Touching is not overlapping: an obstacle spanning x 1 to 2 leaves a polygon spanning 0 to
      // 1 open. The normal is not unit length, so the tolerance is in units scaled by the edge's
      // length.
      if (pmax <= qmin + 1e-6f || qmax <= pmin + 1e-6f) return true;
    }
    return false;
  };
  if (a.size() < 3 || b.size() < 3) return false;
  return !separated(a, b) && !separated(b, a);
}

}  // namespace

// ---------------------------------------------------------------------------
struct NavigationSystem::Impl {
  // One AddData call's worth of polygons, with its cached merge result when merging is on.
  struct DataEntry {
    uint32_t id;
    std::string label;
    std::vector<NavPolygon> polygons;
    NavDataOptions options;
    // Merged data: the rasterised pieces and the obstacles they were carved with.
    std::vector<NavBuildPolygon> merged;
    // The corners of the obstacles that lay over the data when `merged` was made; a different key
    // means the cache is stale.
    std::string mergedKey;
    bool mergedValid = false;
  };
  // Snapshot of a link taken at build time, so a path corner can be traced back to its component
  // and area.
  struct BuiltLink {
    Ref<NavMeshLink> owner;
    Vector3 start, end;
    int area;
  };
  std::vector<DataEntry> data;
  uint32_t nextId = 1;
  // These three lists hold plain pointers and own nothing. Components enter them when enabled and
  // leave when disabled or destroyed.
  std::vector<NavAgent*> agents;
  std::vector<NavMeshLink*> links;
  std::vector<NavMeshObstacle*> obstacles;
  std::vector<BuiltLink> builtLinks;  // userId - 1
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  bool dirty = false;
  // Starts at 1 so that an agent's 0 matches no mesh and forces it to find its place.
  uint64_t generation = 1;
  int polyCount = 0;

  ~Impl() {
    // The query refers to the mesh, so it is freed first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }

  // The current mesh's query, rebuilt first when something changed; null without a mesh.
  dtNavMeshQuery* Query(NavigationSystem& sys) {
    if (dirty) Build(sys);
    // After a failed or empty build the query object may still exist and point at a freed mesh;
    // testing nav keeps it from being handed out.
    return nav ? query : nullptr;
  }

  // Collects obstacles, then polygons, then links, bakes them and swaps the meshes. A failure
  // leaves no mesh at all rather than the previous one.
  void Build(NavigationSystem& sys) {
    // Cleared before the work, so a failing build is not repeated by each query; it is tried again
    // after the next change or an explicit Rebuild.
    dirty = false;
    // Raised even when the build fails, because the old polygon references become invalid either
    // way.
    ++generation;
    std::vector<std::vector<NavBuildPoint>> blockers;
    for (NavMeshObstacle* o : obstacles) {
      std::vector<NavBuildPoint> c;
      for (auto& p : o->WorldCorners()) c.push_back({p.x, p.y});
      blockers.push_back(std::move(c));
    }
    std::vector<NavBuildPolygon> polys;
    for (auto& d : data) {
      if (d.options.mergeOverlaps) {
        AppendMerged(d, blockers, polys);
        continue;
      }
      for (auto& p : d.polygons) {
        // Without merging, an obstacle that overlaps any part of a polygon closes the whole
        // polygon. Only merged data is cut to the obstacle's shape.
        NavBuildPolygon b = ToBuild(p);
        for (auto& o : blockers)
          if (ConvexOverlap(b.points, o)) b.blocked = true;
        polys.push_back(std::move(b));
      }
    }
    // Must be emptied before the links are numbered, since ids are derived from its size.
    builtLinks.clear();
    std::vector<NavBuildLink> buildLinks;
    for (NavMeshLink* l : links) {
      NavBuildLink b;
      Vector3 s = l->WorldStart(), e = l->WorldEnd();
      b.start = {s.x, s.y};
      b.end = {e.x, e.y};
      b.radius = l->_width;
      b.bidirectional = l->_bidirectional;
      b.area = std::clamp(l->_area, 0, NavArea::Count - 1);
      // Ids are the index plus one: the first link gets 1 and sits at builtLinks[0]. Move
      // subtracts the one again.
      b.userId = static_cast<uint32_t>(builtLinks.size() + 1);
      buildLinks.push_back(b);
      builtLinks.push_back({l, s, e, b.area});
    }

    dtNavMesh* fresh = nullptr;
    polyCount = 0;
    // Links alone make no mesh, as there would be no polygon for them to land on.
    if (!polys.empty()) {
      NavBuildSettings settings;
      settings.cellSize = sys.Settings().vertexWeld;
      NavTileData tile = BuildNavTile(polys, buildLinks, settings);
      if (!tile.error.empty()) {
        Log::Error("Navigation mesh build failed: " + tile.error);
      } else {
        fresh = dtAllocNavMesh();
        // On success the mesh owns the tile data and frees it with itself. On failure it does not
        // take it over, hence the explicit dtFree.
        if (!dtStatusSucceed(fresh->init(tile.data, tile.size, DT_TILE_FREE_DATA))) {
          Log::Error("Navigation mesh build failed: Detour could not take the tile");
          dtFree(tile.data);
          dtFreeNavMesh(fresh);
          fresh = nullptr;
        } else {
          polyCount = tile.polyCount;
        }
      }
    }
    // The query holds a raw pointer to the mesh: point it at the new one before
    // the old one goes.
    if (fresh) {
      // The query object is created once and re-initialised for each new mesh.
      if (!query) query = dtAllocNavMeshQuery();
      query->init(fresh, sys.Settings().maxSearchNodes);
    }
    dtFreeNavMesh(nav);
    nav = fresh;
  }

  // Merged data is rasterised with the obstacles over it as holes, so obstacles
  // carve it to their own shape (on the data's grid). The result is kept until
  // the data or the obstacles over it change.
  static void AppendMerged(DataEntry& d, const std::vector<std::vector<NavBuildPoint>>& blockers,
                           std::vector<NavBuildPolygon>& out) {
    // Bounds of this data, used to ignore obstacles elsewhere, so that they do not invalidate the
    // cached result. Data without polygons keeps infinite bounds and no obstacle counts as over
    // it.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (auto& p : d.polygons)
      for (auto& q : p._points) {
        minX = std::min(minX, q.x); minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x); maxY = std::max(maxY, q.y);
      }
    std::vector<const std::vector<NavBuildPoint>*> over;
    std::string key;
    for (auto& b : blockers) {
      float bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
      for (auto& q : b) {
        bx0 = std::min(bx0, q.x); by0 = std::min(by0, q.y);
        bx1 = std::max(bx1, q.x); by1 = std::max(by1, q.y);
      }
      if (bx1 < minX || bx0 > maxX || by1 < minY || by0 > maxY) continue;
      over.push_back(&b);
      // Rounded to thousandths, so x = 1.2341 and x = 1.2344 both give 1234 and such a tiny shift
      // does not cause a new rasterisation.
      for (auto& q : b) key += std::to_string(std::lround(q.x * 1000)) + "," + std::to_string(std::lround(q.y * 1000)) + ";";
    }
    if (!d.mergedValid || key != d.mergedKey) {
      std::vector<NavBuildPolygon> in;
      for (auto& p : d.polygons) in.push_back(ToBuild(p));
      // Passed as blocked polygons, which the rasteriser turns into holes.
      for (auto* b : over) in.push_back(NavBuildPolygon{*b, 0, true});
      std::string err;
      d.merged = in.empty() ? std::vector<NavBuildPolygon>{} : RasteriseNavPolygons(in, d.options.cellSize, &err);
      // An empty result is an error only without obstacles, since obstacles may rightly cover all
      // of the data.
      if (d.merged.empty() && !d.polygons.empty() && over.empty())
        Log::Error("Navigation data '" + d.label + "' could not be merged: " + err);
      d.mergedKey = key;
      // Set after a failure too, so the same input is neither rasterised nor reported again at the
      // next build.
      d.mergedValid = true;
    }
    out.insert(out.end(), d.merged.begin(), d.merged.end());
  }

  // Finds the mesh point nearest to p among polygons the mask admits and returns its polygon, or
  // 0. `extent` acts as a radius in the plane; `dist` is written only on success.
  dtPolyRef Nearest(dtNavMeshQuery* q, Vector3 p, float extent, int mask, float out[3], float* dist = nullptr) {
    float c[3], e[3] = {std::max(extent, 1e-4f), 1.0f, std::max(extent, 1e-4f)};
    ToDt(p, c);
    dtQueryFilter f = MakeFilter(mask);
    dtPolyRef ref = 0;
    // Detour answers "success" with ref 0 when nothing is near: the ref is the answer.
    q->findNearestPoly(c, e, &f, &ref, out);
    if (!ref) return 0;
    // Detour searches a box, so the radius is checked separately: with extent 1, a point 0.9 away
    // on both axes is about 1.27 off and is refused.
    float d = std::hypot(out[0] - c[0], out[2] - c[2]);
    if (d > extent + 1e-3f) return 0;  // in the search box's corner, beyond the radius
    if (dist) *dist = d;
    return ref;
  }

  // The single area bit of a polygon, in the form used by area masks; 0 without a mesh or for an
  // invalid reference.
  int MaskOf(dtPolyRef ref) const {
    unsigned char area = 0;
    if (!nav || dtStatusFailed(nav->getPolyArea(ref, &area))) return 0;
    return 1 << area;
  }
};

// ---------------------------------------------------------------------------
bool NavMeshDataInstance::Valid() const {
  // Ids start at 1, so a default handle with id 0 is invalid. A handle also stops being valid once
  // its data is removed.
  return id_ != 0 && NavigationSystem::Current() && NavigationSystem::Current()->HasData(*this);
}

NavigationSystem::NavigationSystem(NavigationSettings settings)
    : settings_(settings), impl_(std::make_unique<Impl>()) {
  // The most recently created system becomes the current one.
  s_current = this;
}
NavigationSystem::~NavigationSystem() {
  if (Engine* e = Engine::Current()) e->RemoveSystem(this);
  // Agents may outlive the system; clearing the mark keeps their destructors from unregistering
  // with another system that has become current.
  for (NavAgent* a : impl_->agents) a->registered_ = false;
  // A newer system may have taken over, and it must stay current.
  if (s_current == this) s_current = nullptr;
}

namespace {
// Checks authored data once, when it arrives: areas outside the table become
// ground, and outlines that are not convex are merged on a grid instead.
void ValidateData(const std::string& label, std::vector<NavPolygon>& polygons, NavDataOptions& options) {
  for (auto& p : polygons)
    if (p._area < 0 || p._area >= NavArea::Count) {
      Log::Error("Navigation data '" + label + "' has area " + std::to_string(p._area) + " outside 0..15; using 0");
      p._area = NavArea::Walkable;
    }
  // Merged data goes through the rasteriser, so its outlines need no convexity check.
  if (options.mergeOverlaps) return;
  for (auto& p : polygons) {
    std::vector<NavBuildPoint> pts;
    for (auto& q : p._points) pts.push_back({q.x, q.y});
    if (!NavIsConvex(pts)) {
      // Bad data carries on: the rasteriser turns any outline into convex pieces.
      Log::Warning("Navigation data '" + label + "' has a non-convex polygon; merging it on a 0.05 grid");
      // One non-convex polygon switches the whole entry to merging. The options are the caller's,
      // and ReplaceData passes the stored ones, so the switch also holds for later replacements
      // that bring no options.
      options.mergeOverlaps = true;
      options.cellSize = 0.05f;
      return;
    }
  }
}
}  // namespace

// Stores the polygons under a new id and marks the mesh dirty; nothing is baked until the mesh is
// next needed.
NavMeshDataInstance NavigationSystem::AddData(std::vector<NavPolygon> polygons, std::string label,
                                              NavDataOptions options) {
  uint32_t id = impl_->nextId++;
  if (label.empty()) label = "data " + std::to_string(id);
  ValidateData(label, polygons, options);
  Impl::DataEntry entry;
  entry.id = id;
  entry.label = std::move(label);
  entry.polygons = std::move(polygons);
  // Copied after ValidateData, which may have turned merging on.
  entry.options = options;
  impl_->data.push_back(std::move(entry));
  MarkDirty();
  return NavMeshDataInstance(id);
}
// Swaps the polygons but keeps the id, so existing handles stay valid. Null options keep the
// previous ones; an unknown id changes nothing and returns false.
bool NavigationSystem::ReplaceData(const NavMeshDataInstance& instance, std::vector<NavPolygon> polygons,
                                   const NavDataOptions* options) {
  for (auto& d : impl_->data)
    if (d.id == instance.Id()) {
      if (options) d.options = *options;
      ValidateData(d.label, polygons, d.options);
      d.polygons = std::move(polygons);
      // The cache key describes only the obstacles, so new polygons have to drop the cached result
      // explicitly.
      d.mergedValid = false;
      MarkDirty();
      return true;
    }
  return false;
}
void NavigationSystem::RemoveData(NavMeshDataInstance& instance) {
  auto& v = impl_->data;
  auto it = std::find_if(v.begin(), v.end(), [&](auto& d) { return d.id == instance.Id(); });
  if (it != v.end()) {
    v.erase(it);
    MarkDirty();
  }
  // The handle is reset even if its data was already gone, so calling this twice does no harm.
  instance = NavMeshDataInstance();
}
bool NavigationSystem::HasData(const NavMeshDataInstance& instance) const {
  return std::any_of(impl_->data.begin(), impl_->data.end(), [&](auto& d) { return d.id == instance.Id(); });
}
void NavigationSystem::Rebuild() { impl_->Build(*this); }
// Builds first when something changed, so the number returned belongs to the mesh that the next
// query will use.
uint64_t NavigationSystem::MeshGeneration() const {
  if (impl_->dirty) impl_->Build(const_cast<NavigationSystem&>(*this));
  return impl_->generation;
}
int NavigationSystem::PolygonCount() const {
  // Called for its side effect: it brings the mesh up to date before the count is read.
  MeshGeneration();
  return impl_->polyCount;
}
void NavigationSystem::MarkDirty() { impl_->dirty = true; }

// Adding twice has no effect. Agents are not part of the mesh, so nothing is marked dirty.
void NavigationSystem::AddAgent(NavAgent* agent) {
  if (std::find(impl_->agents.begin(), impl_->agents.end(), agent) == impl_->agents.end())
    impl_->agents.push_back(agent);
}
void NavigationSystem::RemoveAgent(NavAgent* agent) { std::erase(impl_->agents, agent); }
// Marks the mesh dirty even if the link is already listed; UpdateLink depends on this to bring in
// changed ends.
void NavigationSystem::AddLink(NavMeshLink* link) {
  if (std::find(impl_->links.begin(), impl_->links.end(), link) == impl_->links.end()) impl_->links.push_back(link);
  MarkDirty();
}
void NavigationSystem::RemoveLink(NavMeshLink* link) {
  std::erase(impl_->links, link);
  MarkDirty();
}
void NavigationSystem::AddObstacle(NavMeshObstacle* obstacle) {
  if (std::find(impl_->obstacles.begin(), impl_->obstacles.end(), obstacle) == impl_->obstacles.end())
    impl_->obstacles.push_back(obstacle);
  MarkDirty();
}
void NavigationSystem::RemoveObstacle(NavMeshObstacle* obstacle) {
  std::erase(impl_->obstacles, obstacle);
  MarkDirty();
}

void NavigationSystem::OnAfterUpdate() { StepAgents(Time::DeltaTime()); }

void NavigationSystem::StepAgents(float dt) {
  // Done once up front, so all agents of this step normally see the same mesh.
  if (impl_->dirty) impl_->Build(*this);
  // An agent's step may disable agents (through transforms and callbacks it does
  // not make today, but cheaply guarded): walk a snapshot and skip the gone.
  auto agents = impl_->agents;
  for (NavAgent* a : agents)
    if (std::find(impl_->agents.begin(), impl_->agents.end(), a) != impl_->agents.end()) a->Step(*this, dt);
}

// ---------------------------------------------------------------------------
int NavMesh::GetAreaFromName(std::string_view name) {
  // Compares names exactly. If two areas have the same name the lower index wins; an unknown or
  // empty name gives -1.
  auto& n = AreaNames();
  for (size_t i = 0; i < n.size(); ++i)
    if (!n[i].empty() && n[i] == name) return static_cast<int>(i);
  return -1;
}
std::string NavMesh::GetAreaName(int area) {
  return area >= 0 && area < NavArea::Count ? AreaNames()[static_cast<size_t>(area)] : std::string();
}
void NavMesh::SetAreaName(int area, std::string name) {
  if (area >= 0 && area < NavArea::Count) AreaNames()[static_cast<size_t>(area)] = std::move(name);
}
float NavMesh::GetAreaCost(int area) {
  return area >= 0 && area < NavArea::Count ? AreaCosts()[static_cast<size_t>(area)] : 1.0f;
}
void NavMesh::SetAreaCost(int area, float cost) {
  // Negative costs become 0. An index outside the table is ignored, just as the getters answer it
  // with a neutral value.
  if (area >= 0 && area < NavArea::Count) AreaCosts()[static_cast<size_t>(area)] = std::max(cost, 0.0f);
}

bool NavMesh::SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask) {
  // Reset first, so a failed call leaves no result from an earlier one behind.
  hit = NavMeshHit{};
  auto* sys = NavigationSystem::Current();
  if (!sys) return false;
  auto& impl = sys->Internal();
  dtNavMeshQuery* q = impl.Query(*sys);
  if (!q) return false;
  float pt[3], d = 0;
  dtPolyRef ref = impl.Nearest(q, point, maxDistance, areaMask, pt, &d);
  if (!ref) return false;
  hit.position = FromDt(pt);
  hit.distance = d;
  // The bit of the area found, not the mask that was asked for.
  hit.mask = impl.MaskOf(ref);
  hit.hit = true;
  return true;
}

bool NavMesh::FindClosestEdge(Vector3 point, NavMeshHit& hit, int areaMask) {
  hit = NavMeshHit{};
  auto* sys = NavigationSystem::Current();
  if (!sys) return false;
  auto& impl = sys->Internal();
  dtNavMeshQuery* q = impl.Query(*sys);
  if (!q) return false;
  float pt[3];
  // The point is first snapped to the mesh, since the wall search has to start inside a polygon.
  dtPolyRef ref = impl.Nearest(q, point, sys->Settings().agentSnapDistance, areaMask, pt);
  if (!ref) return false;
  constexpr float kRadius = 100.0f;
  dtQueryFilter f = MakeFilter(areaMask);
  float dist = kRadius, hitPos[3] = {pt[0], pt[1], pt[2]}, normal[3] = {0, 0, 0};
  if (dtStatusFailed(q->findDistanceToWall(ref, pt, kRadius, &f, &dist, hitPos, normal))) return false;
  // Nothing within the radius leaves the hit unwritten and the normal garbage.
  if (!(dist < kRadius)) return false;
  hit.position = FromDt(hitPos);
  hit.normal = Vector3{normal[0], normal[2], 0};
  // Measured from the snapped point, not from the point passed in.
  hit.distance = dist;
  // The area of the polygon the search started in, which may differ from the one at the edge.
  hit.mask = impl.MaskOf(ref);
  hit.hit = true;
  return true;
}

namespace {

// A path as Detour returns it. The arrays run in parallel, with three floats in `corners` for each
// entry of `flags` and `refs`. The status starts as invalid, so an early return needs no further
// marking.
struct RawPath {
  std::vector<float> corners;  // x, y, z triplets (Detour space)
  std::vector<unsigned char> flags;
  std::vector<dtPolyRef> refs;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

// The straight path flags a link's start only where the funnel turns there: a
// link starting exactly at a corner (the start above all, when the agent stands
// on the link's start) passes unflagged, and the agent would walk across the gap.
// Such a corner is flagged here with the link's polygon.
void MarkLinkStartsAtCorners(const dtNavMesh& nav, const dtPolyRef* polys, int n, RawPath& out) {
  // Starts at 1 because a link's direction follows from the polygon before it: a two-way link
  // entered from its far side has its ends swapped.
  for (int k = 1; k < n; ++k) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(nav.getTileAndPolyByRef(polys[k], &tile, &poly)) ||
        poly->getType() != DT_POLYTYPE_OFFMESH_CONNECTION)
      continue;
    size_t count = out.flags.size();
    bool flagged = false;
    // The funnel has already marked this link, so no second corner may be marked for it.
    for (size_t i = 0; i < count && !flagged; ++i)
      flagged = (out.flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) && out.refs[i] == polys[k];
    float start[3], end[3];
    if (flagged || dtStatusFailed(nav.getOffMeshConnectionPolyEndPoints(polys[k - 1], polys[k], start, end)))
      continue;
    for (size_t i = 0; i < count; ++i) {
      // Squared distance: corners within 0.0001 of the link's start count as being on it. Only the
      // first match is marked.
      if (dtVdist2DSqr(&out.corners[i * 3], start) > 1e-8f) continue;
      out.flags[i] |= DT_STRAIGHTPATH_OFFMESH_CONNECTION;
      out.refs[i] = polys[k];
      break;
    }
  }
}

// Snaps both ends to the mesh, searches the polygon chain and pulls it straight into corners. An
// invalid status means that no usable path came out.
RawPath FindRawPath(NavigationSystem& sys, Vector3 from, Vector3 to, int mask) {
  RawPath out;
  auto& impl = sys.Internal();
  dtNavMeshQuery* q = impl.Query(sys);
  if (!q) return out;
  float s[3], e[3];
  dtPolyRef startRef = impl.Nearest(q, from, sys.Settings().agentSnapDistance, mask, s);
  // The destination has its own search distance. A target off the mesh is replaced by the nearest
  // mesh point, and reaching that point still counts as a complete path.
  dtPolyRef endRef = impl.Nearest(q, to, sys.Settings().destinationSearch, mask, e);
  if (!startRef || !endRef) return out;
  dtQueryFilter f = MakeFilter(mask);
  const int maxPolys = std::max(sys.Settings().maxPathPolygons, 8);
  std::vector<dtPolyRef> polys(static_cast<size_t>(maxPolys));
  int n = 0;
  dtStatus st = q->findPath(startRef, endRef, s, e, &f, polys.data(), &n, maxPolys);
  if (dtStatusFailed(st) || n == 0) return out;
  // The second test also catches a chain cut off by the polygon limit: if its last polygon is not
  // the target's, the path is partial.
  bool partial = (st & DT_PARTIAL_RESULT) != 0 || polys[static_cast<size_t>(n - 1)] != endRef;
  if (partial) {
    // The search ended short: aim at the nearest point of the polygon reached.
    float c[3];
    if (dtStatusSucceed(q->closestPointOnPoly(polys[static_cast<size_t>(n - 1)], e, c, nullptr))) dtVcopy(e, c);
  }
  // Room for the corners of the longest chain plus both ends.
  const int maxCorners = maxPolys + 2;
  out.corners.resize(static_cast<size_t>(maxCorners) * 3);
  out.flags.resize(static_cast<size_t>(maxCorners));
  out.refs.resize(static_cast<size_t>(maxCorners));
  int nc = 0;
  if (dtStatusFailed(q->findStraightPath(s, e, polys.data(), n, out.corners.data(), out.flags.data(),
                                         out.refs.data(), &nc, maxCorners))) {
    out.corners.clear();
    return out;
  }
  // Trimmed to the corners written. This must come before the marking below, which goes by the
  // arrays' sizes and would otherwise take zero-filled entries for corners at the origin.
  out.corners.resize(static_cast<size_t>(nc) * 3);
  out.flags.resize(static_cast<size_t>(nc));
  out.refs.resize(static_cast<size_t>(nc));
  MarkLinkStartsAtCorners(*impl.nav, polys.data(), n, out);
  out.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return out;
}

}  // namespace

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) {
  path.Clear();
  auto* sys = NavigationSystem::Current();
  if (!sys) return false;
  RawPath raw = FindRawPath(*sys, from, to, areaMask);
  if (raw.status == NavMeshPathStatus::PathInvalid) return false;
  // The first corner is the start snapped to the mesh; all corners have z = 0.
  for (size_t i = 0; i < raw.flags.size(); ++i) path.corners.push_back(FromDt(&raw.corners[i * 3]));
  path.status = raw.status;
  return true;
}

NavMeshDataInstance NavMesh::AddNavMeshData(const NavMeshData* data) {
  auto* sys = NavigationSystem::Current();
  if (!sys || !data) {
    if (!sys) Log::Error("No navigation system: navigation data cannot be added");
    return {};
  }
  // The polygons are copied, so the asset can go away or change without affecting the mesh. The
  // label, used in log messages, is the asset's path, or its name when the path is empty.
  return sys->AddData(data->_polygons, data->Path().empty() ? data->Name() : data->Path());
}
NavMeshDataInstance NavMesh::AddNavMeshData(std::vector<NavPolygon> polygons) {
  auto* sys = NavigationSystem::Current();
  if (!sys) {
    Log::Error("No navigation system: navigation data cannot be added");
    return {};
  }
  return sys->AddData(std::move(polygons));
}
void NavMesh::RemoveNavMeshData(NavMeshDataInstance& instance) {
  if (auto* sys = NavigationSystem::Current()) sys->RemoveData(instance);
  // Resets the handle also when there is no system to remove it from.
  instance = NavMeshDataInstance();
}

// ---------------------------------------------------------------------------
NavPolygon NavMeshWalkable::WorldPolygon() const {
  NavPolygon p;
  p._area = _area;
  // Converted to world space at the time of collection, so moving the object afterwards has no
  // effect until the surface is built again.
  for (auto& q : _points) p._points.push_back(GetTransform().TransformPoint(Vector3{q.x, q.y, 0}).XY());
  return p;
}

std::vector<NavPolygon> NavMeshSurface::CollectPolygons() const {
  std::vector<NavPolygon> polys;
  for (NavMeshWalkable* w : Owner().GetComponentsInChildren<NavMeshWalkable>(false))
    if (w->Enabled()) polys.push_back(w->WorldPolygon());
  return polys;
}

void NavMeshSurface::OnEnable() {
  if (_buildOnEnable) BuildNavMesh();
}
void NavMeshSurface::OnDisable() { RemoveData(); }

// Collects the child polygons and registers them under the surface's single handle. The mesh
// itself is baked later, at the next query or agent step.
void NavMeshSurface::BuildNavMesh() {
  auto* sys = NavigationSystem::Current();
  if (!sys) {
    Log::Error("NavMeshSurface '" + Owner().Name() + "': no navigation system");
    return;
  }
  NavDataOptions options;
  options.mergeOverlaps = _mergeOverlaps;
  options.cellSize = _cellSize;
  // Replacing keeps the handle and avoids a second copy of the same surface lying on top of the
  // first.
  if (instance_.Valid()) sys->ReplaceData(instance_, CollectPolygons(), &options);
  else instance_ = sys->AddData(CollectPolygons(), "surface '" + Owner().Name() + "'", options);
}

// Postpones the collection to the next frame and returns an operation that can be polled for
// completion.
std::shared_ptr<NavMeshBuildOperation> NavMeshSurface::UpdateNavMesh() {
  auto op = std::make_shared<NavMeshBuildOperation>();
  if (!Owner().ActiveInHierarchy()) {
    op->done_ = true;  // an inactive surface has no data to rebuild
    return op;
  }
  StartRoutine(BuildLater(op));
  return op;
}

Routine NavMeshSurface::BuildLater(std::shared_ptr<NavMeshBuildOperation> op) {
  // The polygons are collected after this wait, so edits made later in the requesting frame are
  // included.
  co_await NextFrame{};
  BuildNavMesh();
  // Set even if no system was found; it says that the attempt was made, not that a mesh exists.
  op->done_ = true;
}

void NavMeshSurface::RemoveData() {
  if (auto* sys = NavigationSystem::Current()) sys->RemoveData(instance_);
  instance_ = NavMeshDataInstance();
}

// ---------------------------------------------------------------------------
NavMeshLink::~NavMeshLink() {
  // Removal looks up the pointer and ignores it when absent, so this is harmless after OnDisable
  // has already run. Without it the list could keep a pointer to a destroyed link.
  if (auto* sys = NavigationSystem::Current()) sys->RemoveLink(this);
}
void NavMeshLink::OnEnable() {
  if (auto* sys = NavigationSystem::Current()) sys->AddLink(this);
}
void NavMeshLink::OnDisable() {
  if (auto* sys = NavigationSystem::Current()) sys->RemoveLink(this);
}
void NavMeshLink::UpdateLink() {
  // An inactive link needs no update, because its ends are read again in the build that follows
  // OnEnable.
  if (!IsActiveAndEnabled()) return;
  if (auto* sys = NavigationSystem::Current()) {
    sys->AddLink(this);
    sys->MarkDirty();
  }
}

NavMeshObstacle::~NavMeshObstacle() {
  if (auto* sys = NavigationSystem::Current()) sys->RemoveObstacle(this);
}
void NavMeshObstacle::OnEnable() {
  if (auto* sys = NavigationSystem::Current()) sys->AddObstacle(this);
}
void NavMeshObstacle::OnDisable() {
  if (auto* sys = NavigationSystem::Current()) sys->RemoveObstacle(this);
}
// The box as four world points in outline order. Size (2, 1) around the origin gives (-1,-0.5),
// (-1,0.5), (1,0.5), (1,-0.5). Each corner is transformed on its own, so a rotated obstacle keeps
// its true shape.
std::vector<Vector2> NavMeshObstacle::WorldCorners() const {
  Vector3 h = _size * 0.5f;
  std::vector<Vector2> c;
  for (auto [sx, sy] : {std::pair{-1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}})
    c.push_back(GetTransform().TransformPoint(_center + Vector3{h.x * sx, h.y * sy, 0}).XY());
  return c;
}

// ---------------------------------------------------------------------------
NavAgent::~NavAgent() {
  // The mark is false once the agent was disabled or its system was destroyed, and then there is
  // nothing to leave.
  if (registered_)
    if (auto* sys = NavigationSystem::Current()) sys->RemoveAgent(this);
}

void NavAgent::OnEnable() {
  auto* sys = NavigationSystem::Current();
  if (!sys) {
    Log::Warning("NavAgent '" + Owner().Name() + "': no navigation system; the agent stays put");
    return;
  }
  sys->AddAgent(this);
  registered_ = true;
  position_ = GetTransform().Position();
  // Step compares the transform with this value to notice moves from outside, so it has to start
  // equal to the position.
  lastWritten_ = position_;
  corners_.clear();
  pending_ = false;
  onLink_ = false;
  link_ = {};
  velocity_ = {};
  generation_ = 0;  // place it on the mesh at its first step (or now, below)
  Relocate(*sys);
}

void NavAgent::OnDisable() {
  if (registered_)
    if (auto* sys = NavigationSystem::Current()) sys->RemoveAgent(this);
  registered_ = false;
  corners_.clear();
  pending_ = false;
  onMesh_ = false;
  onLink_ = false;
  link_ = {};
  velocity_ = {};
  status_ = NavMeshPathStatus::PathInvalid;
}

// Only records the request. The path is planned in a Step of a later frame, and until then an
// existing path is still followed. Returns false while the agent is not registered with a system.
bool NavAgent::SetDestination(Vector3 target) {
  if (!registered_) return false;
  destination_ = target;
  // A request made again while one is pending keeps the first request's frame, so a
  // destination renewed every frame is still planned at the next step (for the latest
  // target) instead of being put off for good.
  if (!pending_) requestFrame_ = Time::FrameCount();
  pending_ = true;
  return true;
}

Vector3 NavAgent::PathEndPosition() const { return corners_.empty() ? position_ : corners_.back().point; }

float NavAgent::RemainingDistance() const {
  // The length is unknown until the path is planned. Infinity keeps a check for arrival from
  // succeeding right after SetDestination.
  if (pending_) return INFINITY;
  if (corners_.empty()) return 0;
  float d = 0;
  // On a link the count starts at its far end, so the gap itself adds nothing. From (0,0) with
  // corners (3,0) and (3,4) the result is 3 + 4 = 7.
  Vector3 at = onLink_ ? link_.endPos : position_;
  for (auto& c : corners_) {
    d += PlanarDistance(at, c.point);
    at = c.point;
  }
  return d;
}

// Drops the path and any pending request but leaves an agent on a link where it is.
void NavAgent::ResetPath() {
  corners_.clear();
  pending_ = false;
  status_ = NavMeshPathStatus::PathInvalid;
  velocity_ = {};
}

std::vector<Vector3> NavAgent::PathCorners() const {
  // The current position comes first, so element 1 is the next corner; SmoothRotation2D relies on
  // that.
  std::vector<Vector3> out{position_};
  for (auto& c : corners_) out.push_back(c.point);
  return out;
}

bool NavAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
  // An agent on a link plans from the link's far end, as if it had already crossed.
  return NavMesh::CalculatePath(onLink_ ? link_.endPos : position_, target, _areaMask, path);
}

// Full speed towards the next corner, whatever acceleration or braking currently allow. An offset
// of (3, 4) at speed 10 gives (6, 8).
Vector3 NavAgent::DesiredVelocity() const {
  if (corners_.empty() || onLink_ || stopped_) return {};
  Vector2 d = corners_.front().point.XY() - position_.XY();
  float len = d.Length();
  if (len < 1e-6f) return {};
  return Vector3(d / len * _speed);
}

// The current path is kept; the new mask is used from the next planning on.
void NavAgent::SetAreaMask(int mask) { _areaMask = mask; }

// Places the agent on the nearest mesh point and drops its path and link. If no mesh lies within
// the snap distance, nothing changes and the result is false.
bool NavAgent::Warp(Vector3 position) {
  auto* sys = NavigationSystem::Current();
  if (!registered_ || !sys) return false;
  auto& impl = sys->Internal();
  dtNavMeshQuery* q = impl.Query(*sys);
  if (!q) return false;
  float pt[3];
  // Searched with all areas, so an agent can be placed on ground that its own mask excludes from
  // paths.
  dtPolyRef ref = impl.Nearest(q, position, sys->Settings().agentSnapDistance, NavMesh::AllAreas, pt);
  if (!ref) return false;
  position_ = FromDt(pt, position.z);
  poly_ = ref;
  onMesh_ = true;
  // Recorded so that the next Step does not take this mesh for a new one and place the agent
  // again.
  generation_ = sys->MeshGeneration();
  onLink_ = false;
  link_ = {};
  ResetPath();
  WriteTransform();
  return true;
}

// Puts the agent at the link's far end and lets it resume the corner list from there. Does nothing
// when it is not on a link.
void NavAgent::CompleteOffMeshLink() {
  if (!onLink_) return;
  position_ = Vector3{link_.endPos.x, link_.endPos.y, position_.z};
  onLink_ = false;
  link_ = {};
  // The corner list already continues from the link's end.
  if (!corners_.empty() && PlanarDistance(corners_.front().point, position_) < 1e-4f && corners_.size() > 1)
    corners_.erase(corners_.begin());
  if (auto* sys = NavigationSystem::Current()) {
    auto& impl = sys->Internal();
    if (dtNavMeshQuery* q = impl.Query(*sys)) {
      float pt[3];
      // The position jumped, so the polygon below it has to be looked up again. If none is near,
      // the agent counts as off the mesh and Step tries to relocate it.
      poly_ = impl.Nearest(q, position_, sys->Settings().agentSnapDistance, NavMesh::AllAreas, pt);
      onMesh_ = poly_ != 0;
    }
  }
  WriteTransform();
}

bool NavAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit) const {
  return NavMesh::SamplePosition(onLink_ ? link_.startPos : position_, hit, maxDistance, areaMask);
}

void NavAgent::WriteTransform() {
  // With position updates off, the agent's own position advances while the transform is left to
  // other code.
  if (!updatePosition_) return;
  Vector3 p = GetTransform().Position();
  Vector3 np{position_.x, position_.y, p.z};
  GetTransform().SetPosition(np);
  // Remembered so that Step does not take the agent's own write for a move from outside.
  lastWritten_ = np;
}

// Looks up the polygon under the agent in the current mesh and snaps the agent to it. If nothing
// is near, the agent stays where it is, marked as off the mesh.
void NavAgent::Relocate(NavigationSystem& sys) {
  auto& impl = sys.Internal();
  generation_ = sys.MeshGeneration();
  poly_ = 0;
  onMesh_ = false;
  dtNavMeshQuery* q = impl.Query(sys);
  if (!q) return;
  float pt[3];
  // An agent on a link stands over a gap, so the link's start is used for the lookup and the
  // position is left alone.
  dtPolyRef ref = impl.Nearest(q, onLink_ ? link_.startPos : position_, sys.Settings().agentSnapDistance,
                               NavMesh::AllAreas, pt);
  if (!ref) return;
  poly_ = ref;
  onMesh_ = true;
  if (!onLink_) {
    position_ = FromDt(pt, position_.z);
    WriteTransform();
  }
}

// Replaces the corner list with a new plan to the stored destination. The request counts as
// answered even if no path is found; the status then stays invalid.
void NavAgent::ComputePath(NavigationSystem& sys) {
  pending_ = false;
  corners_.clear();
  status_ = NavMeshPathStatus::PathInvalid;
  if (!onMesh_) return;
  Vector3 from = onLink_ ? link_.endPos : position_;
  RawPath raw = FindRawPath(sys, from, destination_, _areaMask);
  if (raw.status == NavMeshPathStatus::PathInvalid) return;
  auto& impl = sys.Internal();
  if (onLink_) corners_.push_back({link_.endPos});  // CompleteOffMeshLink steps past it
  for (size_t i = 0; i < raw.flags.size(); ++i) {
    Corner c{FromDt(&raw.corners[i * 3], position_.z)};
    bool linkStart = (raw.flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0;
    // The start itself is no corner, unless a link starts right there: an agent
    // standing on a link's start must still halt on the link, not walk across.
    if (i == 0 && !linkStart && PlanarDistance(c.point, from) < 1e-5f) continue;
    if (linkStart) {
      // If Detour finds no connection for the reference, the corner is kept as an ordinary one.
      if (const dtOffMeshConnection* con = impl.nav->getOffMeshConnectionByRef(raw.refs[i])) {
        c.linkStart = true;
        c.linkId = con->userId;
      }
    }
    corners_.push_back(c);
  }
  if (corners_.empty()) corners_.push_back({from});  // already there: a path of one point
  status_ = raw.status;
}

// First adapts to a new mesh, then to a transform moved from outside, then returns to the mesh if
// off it, then plans, then moves. Planning needs a valid place on the current mesh, so it cannot
// come earlier.
void NavAgent::Step(NavigationSystem& sys, float dt) {
  if (generation_ != sys.MeshGeneration()) {
    // A new mesh: every cached polygon is gone. Find our place again and re-plan.
    bool hadPath = HasPath();
    // Also stores the new generation, so this branch runs once for each new mesh.
    Relocate(sys);
    if (hadPath && !onLink_) {
      pending_ = true;
      // Below any frame number, so the new plan is made in this same step instead of a frame
      // later.
      requestFrame_ = -1;
    }
  }
  if (updatePosition_ && !onLink_) {
    Vector3 t = GetTransform().Position();
    if (PlanarDistance(t, lastWritten_) > 1e-5f) {
      // Moved from outside (carried, placed): the agent follows its transform.
      position_ = t;
      lastWritten_ = t;
      Relocate(sys);
    }
  }
  if (!onMesh_) {
    // Tried again in each step, so an agent without ground picks up as soon as a mesh appears near
    // it.
    Relocate(sys);
    if (!onMesh_) {
      velocity_ = {};
      // ComputePath gives up at once off the mesh, which turns the waiting request into an invalid
      // path instead of leaving it pending.
      if (pending_ && Time::FrameCount() > requestFrame_) ComputePath(sys);
      return;
    }
  }
  // A request made in this very frame waits; one from an earlier frame is planned now.
  if (pending_ && Time::FrameCount() > requestFrame_) ComputePath(sys);
  Move(sys, dt);
}

void NavAgent::Move(NavigationSystem& sys, float dt) {
  // While a new path is pending the agent goes on along the one it has.
  if (corners_.empty() || onLink_ || stopped_ || dt <= 0) {
    velocity_ = {};
    return;
  }
  float remaining = RemainingDistance();
  float toGo = remaining - _stoppingDistance;
  if (toGo <= 0) {
    velocity_ = {};  // arrived: exactly still
    return;
  }
  // Speeds up from the velocity actually reached last time: from rest, with acceleration 8 and dt
  // 0.1, this step runs at 0.8.
  float speed = std::min(_speed, Vector2(velocity_.x, velocity_.y).Length() + _acceleration * dt);
  // The highest speed from which the agent can still stop in the distance left, v = sqrt(2 * a *
  // s). With acceleration 8 that is 4 at one unit to go and 2 at a quarter unit.
  if (_autoBraking && _acceleration > 0) speed = std::min(speed, std::sqrt(2.0f * _acceleration * toGo));
  float step = std::min(speed * dt, toGo);
  // The last step goes a hair past the stopping distance, so that the remaining
  // distance reads as within it despite rounding, and the agent stands still.
  if (toGo - step < sys.Settings().cornerReached) step = std::min(remaining, toGo + 1e-4f);
  Vector3 before = position_;
  while (step > 0 && !corners_.empty()) {
    Corner& c = corners_.front();
    float d = PlanarDistance(position_, c.point);
    if (d <= step + sys.Settings().cornerReached) {
      position_ = Vector3{c.point.x, c.point.y, position_.z};
      // What is left of the step carries over to the next corner: a step of 0.5 with a corner 0.2
      // away leaves 0.3. It can end slightly below zero when the corner was only just within
      // reach, which ends the loop.
      step -= d;
      if (c.linkStart) {
        // Halt on the link: the corner list continues at the link's end.
        OffMeshLinkData data;
        data.valid = true;
        data.startPos = c.point;
        // Undoes the plus one from the build. The range check below covers an id that has no entry
        // in the current list.
        size_t index = c.linkId - 1;
        auto& built = sys.Internal().builtLinks;
        if (index < built.size()) {
          data.owner = built[index].owner;
          data.area = built[index].area;
        }
        corners_.erase(corners_.begin());
        data.endPos = corners_.empty() ? c.point : corners_.front().point;
        link_ = data;
        onLink_ = true;
        velocity_ = {};
        WriteTransform();
        // Crosses at once, within this step; the rest of the step's distance is dropped. Otherwise
        // the agent waits on the link until CompleteOffMeshLink is called.
        if (_autoTraverseOffMeshLink) CompleteOffMeshLink();
        return;
      }
      // Keeping it lets PathEndPosition go on reporting the goal and RemainingDistance read about
      // 0 after arrival.
      if (corners_.size() == 1) break;  // the end stays as the path's last corner
      corners_.erase(corners_.begin());
    } else {
      Vector2 dir = (c.point.XY() - position_.XY()) / d;
      position_ = Vector3{position_.x + dir.x * step, position_.y + dir.y * step, position_.z};
      step = 0;
    }
  }
  Vector2 moved = position_.XY() - before.XY();
  // Taken from the straight line between start and end of the step, so it comes out lower when the
  // step bends round a corner, and the next step accelerates from that lower speed.
  velocity_ = Vector3(moved / dt);
  if (RemainingDistance() - _stoppingDistance <= 0) velocity_ = {};
  WriteTransform();
}

// ---------------------------------------------------------------------------
void SmoothRotation2D::Apply(NavAgent& agent, Transform& transform, float dt) {
  auto corners = agent.PathCorners();
  // Only the position itself is listed, so there is no corner to face.
  if (corners.size() < 2) return;
  Vector2 d = corners[1].XY() - corners[0].XY();
  // On top of the next corner the direction is undefined, so the present rotation is kept.
  if (d.SqrLength() < 1e-10f) return;
  // A corner to the right has angle 0 and gives -90, which turns local up to the right; a corner
  // straight above gives 0.
  float target = std::atan2(d.y, d.x) * Maths::Rad2Deg - 90.0f;  // local up faces the corner
  float current = transform.LocalEulerAngles().z;
  // The shorter way round: from 350 to 10 is +20, not -340.
  float delta = Maths::DeltaAngle(current, target);
  // The rate is in degrees per second: at 180, a step of 0.1 s turns by at most 18 degrees, and
  // the clamp stops at the target without overshooting.
  float maxStep = rate_ * dt;
  float next = current + std::clamp(delta, -maxStep, maxStep);
  transform.SetLocalRotation(Quaternion::Euler(0, 0, next));
}

void NavAgentRotation2D::LateUpdate() {
  if (!behaviour_) return;
  if (auto* agent = GetComponent<NavAgent>()) behaviour_->Apply(*agent, GetTransform(), Time::DeltaTime());
}

// ---------------------------------------------------------------------------
void RegisterNavigationTypes(TypeRegistry& registry) {
  registry.Add<NavMeshData>("NavMeshData");
  registry.Add<NavMeshWalkable>("NavMeshWalkable");
  registry.Add<NavMeshSurface>("NavMeshSurface");
  registry.Add<NavMeshLink>("NavMeshLink");
  registry.Add<NavMeshObstacle>("NavMeshObstacle");
  registry.Add<NavAgent>("NavAgent");
  registry.Add<NavAgentRotation2D>("NavAgentRotation2D");
}
