#pragma once
// Navigation on the game's walkable plane over Recast/Detour.
//
// The game's x, y plane is Detour's x, z plane (z = 0 is ignored). The mesh is
// made of walkable polygons with a numbered area each; an area mask has bit i
// set when area i may be crossed (walkable ground samples as mask 1, "Water" as
// 8). Navigation data is added, removed and replaced at run time through a
// handle; everything present at a time (data, enabled links, active obstacles)
// forms one mesh, rebuilt lazily before the next query or agent step after any
// change. A rebuild invalidates every cached polygon: agents re-find their
// place on the new mesh and re-plan their path.
//
// Frame order: `NavigationSystem` steps every agent in OnAfterUpdate (after
// Update, before routines resume), in the order the agents were enabled:
// requests made in an earlier frame are answered first, then the agent moves.
// A request is therefore pending for the rest of the frame it was made in, and
// a routine waiting one frame sees it answered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"

class NavAgent;
class NavMeshLink;
class NavMeshObstacle;

// ---------------------------------------------------------------------------
// Areas. Sixteen areas can be told apart by masks (Detour's 16 polygon flags).
struct NavArea {
  static constexpr int Walkable = 0;
  static constexpr int NotWalkable = 1;
  static constexpr int Jump = 2;
  static constexpr int Water = 3;
  static constexpr int Molehill = 4;
  static constexpr int Ladder = 5;
  static constexpr int SpecialMolehill = 6;
  static constexpr int FatFly = 7;
  static constexpr int Count = 16;
};

// A walkable polygon in world units (convex; either winding).
struct NavPolygon {
  std::vector<Vector2> _points;
  int _area = NavArea::Walkable;  // 0..15
  template <class B>
  static void Describe(B& t) {
    t.Field("_points", &NavPolygon::_points);
    t.Field("_area", &NavPolygon::_area);
  }
};

// Prebaked navigation data (a data asset): convex polygons as they go to Detour.
class NavMeshData : public DataAsset {
 public:
  std::vector<NavPolygon> _polygons;
  template <class B>
  static void Describe(B& t) {
    t.Field("_polygons", &NavMeshData::_polygons);
  }
};

// Names a piece of navigation data added to the navigation system. It reads as
// invalid once removed (and for a default-constructed handle).
class NavMeshDataInstance {
 public:
  NavMeshDataInstance() = default;
  bool Valid() const;
  uint32_t Id() const { return id_; }
  bool operator==(const NavMeshDataInstance&) const = default;

 private:
  friend class NavigationSystem;
  explicit NavMeshDataInstance(uint32_t id) : id_(id) {}
  uint32_t id_ = 0;
};

struct NavMeshHit {
  Vector3 position;          // the point found (z = 0)
  Vector3 normal;            // edge queries: the edge's normal, pointing into the walkable side
  float distance = INFINITY; // from the query point
  int mask = 0;              // area mask of the polygon found (1 << area)
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// Path corners from start to end (link ends are corners too).
struct NavMeshPath {
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void Clear() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

// The link an agent is halted on.
struct OffMeshLinkData {
  bool valid = false;
  Vector3 startPos;          // world, where the agent halted
  Vector3 endPos;            // world, where CompleteOffMeshLink puts it
  int area = NavArea::Jump;  // the link's area type
  Ref<NavMeshLink> owner;    // the link component
};

// Queries and the area table, over the current navigation system's mesh. With
// no navigation system or no mesh every query finds nothing.
class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  // The index of a named area ("Walkable", "Not Walkable", "Jump", "Water",
  // "Molehill", "Ladder", "SpecialMolehill", "FatFly"), or -1.
  static int GetAreaFromName(std::string_view name);
  static std::string GetAreaName(int area);
  static void SetAreaName(int area, std::string name);
  // Path cost per unit length in an area (1 by default).
  static float GetAreaCost(int area);
  static void SetAreaCost(int area, float cost);

  // The nearest point on the mesh within `maxDistance` of `point` in the areas of `areaMask`.
  static bool SamplePosition(Vector3 point, NavMeshHit& hit, float maxDistance, int areaMask);
  // The nearest boundary edge (walls and edges to areas outside the mask) of the
  // polygon under `point`: position, normal and distance.
  static bool FindClosestEdge(Vector3 point, NavMeshHit& hit, int areaMask);
  // Corners of the shortest path; false when no path starts (either end off the mesh).
  static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);

  static NavMeshDataInstance AddNavMeshData(const NavMeshData* data);
  static NavMeshDataInstance AddNavMeshData(std::vector<NavPolygon> polygons);
  static void RemoveNavMeshData(NavMeshDataInstance& instance);
};

// Settings of the navigation system (units: metres, seconds).
struct NavigationSettings {
  float vertexWeld = 0.01f;          // vertices closer than this are one (and snap to this grid)
  float agentSnapDistance = 0.5f;    // how far an agent may stand off the mesh and still be placed on it
  float destinationSearch = 2.0f;    // how far a destination may lie off the mesh and still be reached (partially)
  float cornerReached = 0.001f;      // an agent within this of a corner has passed it
  int maxPathPolygons = 512;
  int maxSearchNodes = 4096;
};

// How a piece of navigation data goes into the mesh.
struct NavDataOptions {
  // Rasterise the polygons so that overlapping ones merge (later pieces' areas
  // win) and obstacles carve holes of their own shape; otherwise the polygons
  // are convex and go in as they are, and an obstacle blocks each one it touches.
  bool mergeOverlaps = false;
  float cellSize = 0.05f;  // rasteriser grid, metres
};

// The engine system that owns the mesh and steps the agents. One at a time;
// the newest is Current.
class NavigationSystem final : public EngineSystem {
 public:
  explicit NavigationSystem(NavigationSettings settings = {});
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;
  static NavigationSystem* Current() { return s_current; }

  // Adds data; a label names it in messages. Polygons that are not convex make
  // the data merged (with a warning).
  NavMeshDataInstance AddData(std::vector<NavPolygon> polygons, std::string label = {}, NavDataOptions options = {});
  // New polygons for the same handle (and new options when given).
  bool ReplaceData(const NavMeshDataInstance& instance, std::vector<NavPolygon> polygons,
                   const NavDataOptions* options = nullptr);
  void RemoveData(NavMeshDataInstance& instance);
  bool HasData(const NavMeshDataInstance& instance) const;
  // Forces the pending rebuild now (queries and agent steps do it themselves).
  void Rebuild();
  // Counts rebuilds; agents compare it to notice a new mesh.
  uint64_t MeshGeneration() const;
  int PolygonCount() const;  // of the current mesh, links not counted

  void OnAfterUpdate() override;
  int Order() const override { return 0; }

  // Used by the components.
  void AddAgent(NavAgent* agent);
  void RemoveAgent(NavAgent* agent);
  void AddLink(NavMeshLink* link);
  void RemoveLink(NavMeshLink* link);
  void AddObstacle(NavMeshObstacle* obstacle);
  void RemoveObstacle(NavMeshObstacle* obstacle);
  void MarkDirty();
  // Steps every agent by `dt` (OnAfterUpdate does it with the frame time).
  void StepAgents(float dt);

  struct Impl;
  Impl& Internal() { return *impl_; }
  const NavigationSettings& Settings() const { return settings_; }

 private:
  static NavigationSystem* s_current;
  NavigationSettings settings_;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Components.

// Authored walkable polygon, in its object's local space; collected by the
// NavMeshSurface it lies under.
class NavMeshWalkable : public Component {
 public:
  std::vector<Vector2> _points;   // local corners (convex unless the surface merges overlaps)
  int _area = NavArea::Walkable;  // 0..15
  template <class B>
  static void Describe(B& t) {
    t.Field("_points", &NavMeshWalkable::_points);
    t.Field("_area", &NavMeshWalkable::_area);
  }
  // World-space polygon.
  NavPolygon WorldPolygon() const;
};

// A finished or running asynchronous rebuild.
class NavMeshBuildOperation {
 public:
  bool IsDone() const { return done_; }

 private:
  friend class NavMeshSurface;
  bool done_ = false;
};

// A navigation surface: the walkable polygons among its object's active
// children, built into navigation data and added while the surface is active.
class NavMeshSurface : public Component {
 public:
  bool _mergeOverlaps = true;  // rasterise so that overlapping pieces merge (later pieces' areas win)
  float _cellSize = 0.05f;     // rasteriser grid, metres
  bool _buildOnEnable = true;  // build and add when activated
  template <class B>
  static void Describe(B& t) {
    t.Field("_mergeOverlaps", &NavMeshSurface::_mergeOverlaps);
    t.Field("_cellSize", &NavMeshSurface::_cellSize);
    t.Field("_buildOnEnable", &NavMeshSurface::_buildOnEnable);
    t.Operation("BuildNavMesh", &NavMeshSurface::BuildNavMesh);
    t.Operation("RemoveData", &NavMeshSurface::RemoveData);
  }
  void OnEnable() override;
  void OnDisable() override;

  // Collects, builds and adds (or replaces) the surface's data now.
  void BuildNavMesh();
  // The same, completed on a later frame: the polygons are collected at the
  // next frame and the new data replaces the old one then.
  std::shared_ptr<NavMeshBuildOperation> UpdateNavMesh();
  void RemoveData();
  const NavMeshDataInstance& Instance() const { return instance_; }
  // The polygons the surface would build now.
  std::vector<NavPolygon> CollectPolygons() const;

 private:
  Routine BuildLater(std::shared_ptr<NavMeshBuildOperation> op);
  NavMeshDataInstance instance_;
};

// An off-mesh connection between two points local to the link's transform. Agents
// do not cross links by themselves: an agent that reaches a link's start halts on
// it and `NavAgent::CompleteOffMeshLink` puts it at the end.
class NavMeshLink : public Component {
 public:
  Vector3 _startPoint{0, 0, 0};
  Vector3 _endPoint{0, 0, 1};
  float _width = 0.25f;       // how far an end may lie from the mesh and still connect
  bool _bidirectional = true;
  int _area = NavArea::Jump;  // the link's area type
  template <class B>
  static void Describe(B& t) {
    t.Field("_startPoint", &NavMeshLink::_startPoint);
    t.Field("_endPoint", &NavMeshLink::_endPoint);
    t.Field("_width", &NavMeshLink::_width);
    t.Field("_bidirectional", &NavMeshLink::_bidirectional);
    t.Field("_area", &NavMeshLink::_area);
    t.Operation("UpdateLink", &NavMeshLink::UpdateLink);
  }
  ~NavMeshLink() override;
  void OnEnable() override;
  void OnDisable() override;
  // Re-registers the link with the navigation system (after moving its ends).
  void UpdateLink();
  Vector3 WorldStart() const { return GetTransform().TransformPoint(_startPoint); }
  Vector3 WorldEnd() const { return GetTransform().TransformPoint(_endPoint); }
  Vector3 StartPoint() const { return _startPoint; }
  Vector3 EndPoint() const { return _endPoint; }
  void SetStartPoint(Vector3 p) { _startPoint = p; UpdateLink(); }
  void SetEndPoint(Vector3 p) { _endPoint = p; UpdateLink(); }
  int Area() const { return _area; }
  void SetArea(int area) { _area = area; UpdateLink(); }
};

// While active and enabled: carves its box out of merged data (surfaces that
// merge overlaps) and blocks every polygon of other data that the box touches.
class NavMeshObstacle : public Component {
 public:
  Vector3 _center{0, 0, 0};  // local
  Vector3 _size{1, 1, 1};    // local box; x and y matter
  template <class B>
  static void Describe(B& t) {
    t.Field("_center", &NavMeshObstacle::_center);
    t.Field("_size", &NavMeshObstacle::_size);
  }
  ~NavMeshObstacle() override;
  void OnEnable() override;
  void OnDisable() override;
  // World-space box corners (the box may be rotated).
  std::vector<Vector2> WorldCorners() const;
};

// A character's navigation agent.
class NavAgent : public Component {
 public:
  float _speed = 2.0f;             // metres per second
  float _acceleration = 8.0f;      // metres per second squared
  float _stoppingDistance = 0.0f;  // the agent stops this far (along the path) before the end
  bool _autoBraking = true;        // slow down before the end
  int _areaMask = NavMesh::AllAreas;
  bool _autoTraverseOffMeshLink = false;  // cross links at once instead of halting
  template <class B>
  static void Describe(B& t) {
    t.Field("_speed", &NavAgent::_speed);
    t.Field("_acceleration", &NavAgent::_acceleration);
    t.Field("_stoppingDistance", &NavAgent::_stoppingDistance);
    t.Field("_autoBraking", &NavAgent::_autoBraking);
    t.Field("_areaMask", &NavAgent::_areaMask);
    t.Field("_autoTraverseOffMeshLink", &NavAgent::_autoTraverseOffMeshLink);
    t.Operation("ResetPath", &NavAgent::ResetPath);
    t.Operation("CompleteOffMeshLink", &NavAgent::CompleteOffMeshLink);
  }
  ~NavAgent() override;
  void OnEnable() override;
  void OnDisable() override;

  // Requests a path; it is computed in the next frame's agent step, and
  // PathPending is true until then. False when there is no navigation system
  // or the agent is not active and enabled.
  bool SetDestination(Vector3 target);
  Vector3 Destination() const { return destination_; }
  bool PathPending() const { return pending_; }
  bool HasPath() const { return !corners_.empty(); }
  NavMeshPathStatus PathStatus() const { return status_; }
  // The last corner of the current path (the agent's position without one).
  Vector3 PathEndPosition() const;
  // Distance along the rest of the path (0 without one; infinity while pending).
  float RemainingDistance() const;
  // Drops the path; the agent stops where it is.
  void ResetPath();
  // Corners of a path from the agent to `target` without moving.
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;
  // The remaining corners (the agent's position first).
  std::vector<Vector3> PathCorners() const;

  float Speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }
  float StoppingDistance() const { return _stoppingDistance; }
  void SetStoppingDistance(float d) { _stoppingDistance = d; }
  float Acceleration() const { return _acceleration; }
  Vector3 Velocity() const { return velocity_; }
  // Overrides the current velocity (kept as the start speed along the path;
  // without a path the agent glides with it along the surface).
  void SetVelocity(Vector3 v) { velocity_ = v; }
  Vector3 DesiredVelocity() const;
  bool IsStopped() const { return stopped_; }
  void SetIsStopped(bool stopped) { stopped_ = stopped; }
  int AreaMask() const { return _areaMask; }
  void SetAreaMask(int mask);

  // Rotation and up-axis are never changed by the agent in this 2D game; the
  // switches are kept for callers that state their intent.
  bool UpdateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool b) { updateRotation_ = b; }
  bool UpdateUpAxis() const { return updateUpAxis_; }
  void SetUpdateUpAxis(bool b) { updateUpAxis_ = b; }
  // With the switch off the simulated position moves but the transform does not.
  bool UpdatePosition() const { return updatePosition_; }
  void SetUpdatePosition(bool b) { updatePosition_ = b; }
  Vector3 NextPosition() const { return position_; }

  // Moves the agent to the nearest mesh point and drops its path; false when no mesh is near.
  bool Warp(Vector3 position);
  bool IsOnNavMesh() const { return onMesh_; }
  bool IsOnOffMeshLink() const { return onLink_; }
  const OffMeshLinkData& CurrentOffMeshLinkData() const { return link_; }
  // Puts a halted agent at the link's end and continues its path from there.
  void CompleteOffMeshLink();
  // Area mask of the polygon at the agent's position, searched within `maxDistance`
  // in `areaMask`; false (mask 0) when none is found.
  bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit) const;

  // Internal: one agent step, run by the navigation system.
  void Step(NavigationSystem& system, float dt);

 private:
  friend class NavigationSystem;
  struct Corner {
    Vector3 point;
    bool linkStart = false;
    uint32_t linkId = 0;
  };
  void Relocate(NavigationSystem& system);
  void ComputePath(NavigationSystem& system);
  void Move(NavigationSystem& system, float dt);
  void WriteTransform();

  Vector3 destination_;
  Vector3 position_;
  Vector3 velocity_;
  Vector3 lastWritten_;
  std::vector<Corner> corners_;  // remaining corners; the first is the next target
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
  OffMeshLinkData link_;
  uint32_t poly_ = 0;
  uint64_t generation_ = 0;
  int64_t requestFrame_ = 0;
  bool pending_ = false;
  bool stopped_ = false;
  bool onMesh_ = false;
  bool onLink_ = false;
  bool updateRotation_ = true, updateUpAxis_ = true, updatePosition_ = true;
  bool registered_ = false;
};

// How a 2D agent's transform turns while it moves.
class AgentRotation2D {
 public:
  virtual ~AgentRotation2D() = default;
  virtual void Apply(NavAgent& agent, Transform& transform, float dt) = 0;
};
// Turns the transform about z so that its local up (+y) faces the next path
// corner, at up to `degreesPerSecond`.
class SmoothRotation2D final : public AgentRotation2D {
 public:
  explicit SmoothRotation2D(float degreesPerSecond) : rate_(degreesPerSecond) {}
  void Apply(NavAgent& agent, Transform& transform, float dt) override;

 private:
  float rate_;
};

// The replaceable rotation behaviour of the agent on the same object. None
// installed (the default) leaves the rotation alone. Applied in LateUpdate.
class NavAgentRotation2D : public Component {
 public:
  void SetBehaviour(std::unique_ptr<AgentRotation2D> behaviour) { behaviour_ = std::move(behaviour); }
  void SetDefaultBehaviour() { behaviour_.reset(); }
  AgentRotation2D* Behaviour() const { return behaviour_.get(); }
  void LateUpdate() override;

 private:
  std::unique_ptr<AgentRotation2D> behaviour_;
};

void RegisterNavigationTypes(TypeRegistry& registry);
