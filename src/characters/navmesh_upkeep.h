#pragma once
// Upkeep of the navigation mesh while a level changes: one prebaked mesh per
// puzzle stage swapped in when a section is solved (NavMeshUpdater), run-time
// rebuilds of the surfaces of one layer when a walkable note piece comes or goes
// (NavMeshNote, NavMeshBaker), and the re-registration and validation of the
// navigation links after such a rebuild (NavMeshLinkUpdater).
//
// The puzzle board sits above this folder: what the updater needs of its
// sections comes through IStageSection and IStageBoard, which the puzzle's
// NoteSection and PlayingField implement.

#include <vector>

#include "foundation/singleton.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/navigation/navigation.h"

// A puzzle section as a stage of the navigation mesh.
class IStageSection {
 public:
  virtual ~IStageSection() = default;
  // Raised with the section's links when it is solved: it counts as solved then,
  // and the next section is not yet revealed.
  Event<const std::vector<Ref<NavMeshLink>>&> OnUpdateNavMesh;
  virtual bool GetIsSolved() const = 0;
  // Its own scene object is active (the section was revealed or placed active).
  virtual bool IsShown() const = 0;
};

// A level's puzzle board as its stages, in reveal order.
class IStageBoard {
 public:
  virtual ~IStageBoard() = default;
  // The sections in reveal order; an entry is null where the content names none.
  virtual std::vector<IStageSection*> GetStageSections() const = 0;
};

// Holds one prebaked mesh per puzzle stage and swaps in the stage reached when a
// section is solved. A swap spans two frames: the old mesh goes and the links are
// switched off at once, the new mesh comes one frame later, and the links come
// back on and OnSwappedNavMesh is raised one frame after that. Exactly one stage
// mesh is installed at a time, even when swaps overlap.
class NavMeshUpdater : public Component {
 public:
  Ref<IStageBoard> _playingField;            // none: the board registered with the Referencer
  Ref<NavMeshSurface> _navMeshSurface;       // authored with the rig; not used by the swap
  Ref<NavMeshData> _initialNavMesh;          // installed when activated
  std::vector<Ref<NavMeshData>> _navMeshes;  // entry k: the mesh once section k is solved

  template <class B>
  static void Describe(B& t) {
    t.Field("_playingField", &NavMeshUpdater::_playingField);
    t.Field("_navMeshSurface", &NavMeshUpdater::_navMeshSurface);
    t.Field("_initialNavMesh", &NavMeshUpdater::_initialNavMesh);
    t.Field("_navMeshes", &NavMeshUpdater::_navMeshes);
    t.Operation("UpdateNavMeshData", ValueKind::Object,
                [](NavMeshUpdater& u, const Value& v) { u.UpdateNavMesh(ValueAs<NavMeshData*>(v)); });
    t.Operation("ClearNavMesh", &NavMeshUpdater::ClearNavMesh);
    t.Operation("AddLinkToList", &NavMeshUpdater::AddLinkToList);
    t.Operation("NavMeshLinksSetActive", &NavMeshUpdater::NavMeshLinksSetActive);
    t.Check(&NavMeshUpdater::CheckContent);
  }

  // Raised after a swap has finished (links back on).
  Event<> OnSwappedNavMesh;

  // The reaction to a solved section with its links (see the class comment).
  void UpdateNavMesh(const std::vector<Ref<NavMeshLink>>& links);
  // Replaces the current mesh at once: no link handling, no OnSwappedNavMesh.
  void UpdateNavMesh(NavMeshData* data);
  // Removes the current mesh when it is installed.
  void ClearNavMesh();
  void AddLinksToList(const std::vector<Ref<NavMeshLink>>& links);
  // Appends one link and activates its object.
  void AddLinkToList(NavMeshLink* link);
  // Every listed link that still exists: its object and component on or off, and
  // re-registered when switched on.
  void NavMeshLinksSetActive(bool active);
  const std::vector<Ref<NavMeshLink>>& GetLinks() const { return _linksList; }
  const NavMeshDataInstance& CurrentInstance() const { return _currentInstance; }
  // The mesh data the current instance was made from (none once removed).
  NavMeshData* CurrentData() const { return _currentInstance.Valid() ? currentData_.Get() : nullptr; }
  bool IsSwapping() const { return swapsRunning_ > 0; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  // The stage mesh to install after a solve: the mesh before the first later
  // section that is neither solved nor shown, else the last one. False (with an
  // error) when the content has no such entry.
  bool ChooseStageMesh(NavMeshData*& mesh, size_t& index) const;
  void Install(NavMeshData* data);
  Routine SwapRoutine(Ref<NavMeshData> mesh);
  void CheckContent(ContentCheck& check) const;

  std::vector<Ref<IStageSection>> _sections;  // the board's sections, taken when activated
  NavMeshDataInstance _currentInstance;
  std::vector<Ref<NavMeshLink>> _linksList;   // every link handed over; only grows
  Ref<NavMeshData> currentData_;
  int swapsRunning_ = 0;
  SubscriptionSet subs_;
};

// Registers the scene's NavMeshUpdater with the Referencer.
class RegisterNavMeshUpdater : public ReferenceRegister<NavMeshUpdater> {};

// Rebuilds the navigation surfaces of one layer on request of a NavMeshNote. One
// rebuild at a time: requests while one is queued or running are dropped, so
// several notes switched in one frame cause one rebuild.
class NavMeshBaker : public Component {
 public:
  std::vector<Ref<NavMeshSurface>> _navMeshSurfaces;

  template <class B>
  static void Describe(B& t) {
    t.Field("_navMeshSurfaces", &NavMeshBaker::_navMeshSurfaces);
    t.Operation("RebakeMeshes", &NavMeshBaker::RebakeMeshes);
  }

  // Raised when a rebuild has finished.
  Event<> OnRebuildNavmesh;

  void RebakeMeshes(int layer);
  // A rebuild is queued or running.
  bool _updateQueued() const { return rebuild_.IsRunning(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine RebuildRoutine(int layer);
  RoutineHandle rebuild_;
  Subscription rebake_;
};

// After every rebuild, re-registers the active links and checks that both ends of
// each find the mesh, making up to 30 failed passes.
class NavMeshLinkUpdater : public Component {
 public:
  Ref<NavMeshBaker> _navMeshBaker;
  std::vector<Ref<NavMeshLink>> _links;  // none: every link of the loaded scenes, taken at start

  static constexpr int kMaxAttempts = 30;
  static constexpr float kLinkEndDistance = 0.1f;  // how far an end may lie off the mesh

  template <class B>
  static void Describe(B& t) {
    t.Field("_navMeshBaker", &NavMeshLinkUpdater::_navMeshBaker);
    t.Field("_links", &NavMeshLinkUpdater::_links);
    t.Operation("UpdateLinks", &NavMeshLinkUpdater::UpdateLinks);
    t.Check(&NavMeshLinkUpdater::CheckContent);
  }

  // Stops a running validation and starts it anew.
  void UpdateLinks();
  // Both ends of the link find the mesh within 0.1, in any area.
  static bool IsLinkValid(const NavMeshLink& link);
  // Failed passes of the running or last validation.
  int Attempts() const { return attempts_; }
  bool IsValidating() const { return validation_.IsRunning(); }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine ValidateRoutine();
  void CheckContent(ContentCheck& check) const;
  Ref<IStageBoard> _playingField;  // found at start, as the board's other users do; not used further
  RoutineHandle validation_;
  int attempts_ = 0;
  Subscription rebuilt_;
};

// A walkable note piece: asks for a rebuild of its layer when it comes and goes.
class NavMeshNote : public Component {
 public:
  // Raised with the layer to rebuild.
  static inline Event<int> OnRebakeMeshes;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 private:
  bool _isQuitting = false;
  int _layer = 0;  // its object's layer when created
};
