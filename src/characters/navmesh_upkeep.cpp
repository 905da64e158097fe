/*
 * Keeps the navigation mesh and its links in step with a changing level, along two separate paths.
 * A solved section's event makes the updater pick a prebaked mesh and swap it in over two frames
 * while the links are off. A note coming or going raises a static event with its layer; the baker
 * then rebuilds that layer's surfaces one after another, and its finished event starts the link
 * validation. Work that spans frames runs in routines, which test their references again after
 * waiting because an object may be destroyed in between.
 */
#include "characters/navmesh_upkeep.h"

#include <string>

namespace {
std::string MeshName(const NavMeshData& data) { return data.Path().empty() ? data.Name() : data.Path(); }

// The board a content check measures the updater's meshes against: the configured
// one, else the one placed in the same scene.
const IStageBoard* BoardInScene(const SceneObject& owner) {
  Scene* scene = owner.GetScene();
  if (!scene) return nullptr;
  // Inactive objects are searched too, and the first board found in root order is returned.
  for (SceneObject* root : scene->RootObjects())
    for (IStageBoard* board : root->GetComponentsInChildren<IStageBoard>(true)) return board;
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// NavMeshUpdater

void NavMeshUpdater::OnEnable() {
  subs_.Clear();
  IStageBoard* board = _playingField.Get();
  if (!board)
    if (Referencer* r = Referencer::Instance()) board = r->Resolve<IStageBoard>();  // it logs a missing board
  // Null sections are kept as entries, so a section's position here still matches its position in
  // `_navMeshes`.
  _sections.clear();
  if (board)
    for (IStageSection* s : board->GetStageSections()) _sections.emplace_back(s);
  if (NavMeshData* initial = _initialNavMesh.Get()) {
    Install(initial);
  } else {
    Log::Error("NavMeshUpdater on '" + Owner().Name() + "': _initialNavMesh is not set; the level starts without a "
               "stage mesh");
  }
  for (auto& s : _sections)
    if (IStageSection* section = s.Get())
      subs_ += section->OnUpdateNavMesh.Subscribe(
          [this](const std::vector<Ref<NavMeshLink>>& links) { UpdateNavMesh(links); });
}

void NavMeshUpdater::OnDisable() {
  subs_.Clear();
  // Disabling only the component leaves its routines running: a swap still in
  // flight would add its mesh after the level has let go of it.
  StopAllRoutines();
  // A stopped routine never reaches its own decrement, so without this reset IsSwapping would stay
  // true.
  swapsRunning_ = 0;
  ClearNavMesh();
}

// Scans from section 1 because the result is the index before the section found. With sections 0
// and 1 solved and 2 still hidden, the scan stops at i = 2 and picks `_navMeshes[1]`. With no
// hidden section left, the last entry is taken. An empty list gives index 0, which fails the
// bounds check and ends in the error.
bool NavMeshUpdater::ChooseStageMesh(NavMeshData*& mesh, size_t& index) const {
  bool found = false;
  for (size_t i = 1; i < _sections.size(); ++i) {
    const IStageSection* s = _sections[i].Get();
    if (!s || s->GetIsSolved() || s->IsShown()) continue;
    index = i - 1;
    found = true;
    break;
  }
  if (!found) index = _navMeshes.empty() ? 0 : _navMeshes.size() - 1;
  mesh = index < _navMeshes.size() ? _navMeshes[index].Get() : nullptr;
  if (mesh) return true;
  Log::Error("NavMeshUpdater on '" + Owner().Name() + "': no stage mesh at _navMeshes[" + std::to_string(index) +
             "] (" + std::to_string(_navMeshes.size()) + " entries); the current mesh stays");
  return false;
}

void NavMeshUpdater::UpdateNavMesh(const std::vector<Ref<NavMeshLink>>& links) {
  NavMeshData* mesh = nullptr;
  size_t index = 0;
  // The index is checked before anything is removed: bad content keeps the mesh the level has.
  bool chosen = ChooseStageMesh(mesh, index);
  if (chosen && _currentInstance.Valid()) NavMesh::RemoveNavMeshData(_currentInstance);
  AddLinksToList(links);
  // Without a chosen mesh the routine still runs on an empty reference: the links go off and come
  // back re-registered and OnSwappedNavMesh is raised, but nothing is installed.
  StartRoutine(SwapRoutine(Ref<NavMeshData>(chosen ? mesh : nullptr)));
}

Routine NavMeshUpdater::SwapRoutine(Ref<NavMeshData> mesh) {
  // A count rather than a flag, since two sections solved in the same frame run two swaps and
  // IsSwapping must hold until both are done.
  ++swapsRunning_;
  NavMeshLinksSetActive(false);
  co_await NextFrame{};
  if (NavMeshData* data = mesh.Get()) {
    Install(data);
    Log::Info("NavMeshUpdater on '" + Owner().Name() + "': stage mesh " + MeshName(*data) + " swapped in");
    if (Log::Tracing()) Log::Trace("Stage swap: " + MeshName(*data));
  }
  co_await NextFrame{};
  NavMeshLinksSetActive(true);
  // Lowered before the event, so a listener no longer sees this swap as running.
  --swapsRunning_;
  OnSwappedNavMesh.Raise();
}

void NavMeshUpdater::Install(NavMeshData* data) {
  // A swap that overlaps an earlier one finds that one's mesh installed: it goes
  // first, so exactly one stage mesh is installed and its handle kept.
  if (_currentInstance.Valid()) NavMesh::RemoveNavMeshData(_currentInstance);
  // Null data is accepted: the previous mesh has been removed and nothing replaces it.
  currentData_ = data;
  if (data) _currentInstance = NavMesh::AddNavMeshData(data);
}

void NavMeshUpdater::UpdateNavMesh(NavMeshData* data) { Install(data); }

void NavMeshUpdater::ClearNavMesh() {
  if (_currentInstance.Valid()) NavMesh::RemoveNavMeshData(_currentInstance);
  currentData_ = nullptr;
}

void NavMeshUpdater::AddLinksToList(const std::vector<Ref<NavMeshLink>>& links) {
  _linksList.insert(_linksList.end(), links.begin(), links.end());
}

void NavMeshUpdater::AddLinkToList(NavMeshLink* link) {
  // A null link is listed as well; NavMeshLinksSetActive passes over it.
  _linksList.emplace_back(link);
  if (link) link->Owner().SetActive(true);
}

void NavMeshUpdater::NavMeshLinksSetActive(bool active) {
  // Links destroyed with their objects (a level script's, say) are skipped.
  for (size_t i = 0; i < _linksList.size(); ++i) {
    // Read by index because switching an object on can run code that appends to the list, which
    // would invalidate iterators.
    NavMeshLink* link = _linksList[i].Get();
    if (!link) continue;
    link->Owner().SetActive(active);
    link->SetEnabled(active);
    if (active) link->UpdateLink();
  }
}

void NavMeshUpdater::CheckContent(ContentCheck& check) const {
  if (!_initialNavMesh) check.Error("_initialNavMesh", "is not set; the level would start without a navigation mesh");
  for (size_t k = 0; k < _navMeshes.size(); ++k)
    if (!_navMeshes[k]) check.Error("_navMeshes", "entry " + std::to_string(k) + " is not set");
  const IStageBoard* board = _playingField.Get();
  if (!board && check.Owner()) board = BoardInScene(*check.Owner());
  // With no board there is no section count to compare; the missing entries have been reported by
  // now.
  if (!board) return;
  size_t sections = board->GetStageSections().size();
  // Only a shortage is an error: 2 meshes for 3 sections is reported, 4 for 3 passes.
  if (_navMeshes.size() < sections)
    check.Error("_navMeshes", "has " + std::to_string(_navMeshes.size()) + " entries for " +
                                  std::to_string(sections) + " sections; each section needs the mesh its solve installs");
}

// ---------------------------------------------------------------------------
// NavMeshBaker

void NavMeshBaker::OnEnable() {
  rebake_ = NavMeshNote::OnRebakeMeshes.Subscribe([this](int layer) { RebakeMeshes(layer); });
}

void NavMeshBaker::OnDisable() { rebake_.Reset(); }

void NavMeshBaker::RebakeMeshes(int layer) {
  if (rebuild_.IsRunning()) return;  // one rebuild at a time, whatever the layer
  rebuild_ = StartRoutine(RebuildRoutine(layer));
}

Routine NavMeshBaker::RebuildRoutine(int layer) {
  co_await NextFrame{};  // notes switched in the same frame share this rebuild
  for (size_t i = 0; i < _navMeshSurfaces.size(); ++i) {
    // A copy of the reference, so the waits below don't depend on the list's storage staying put.
    Ref<NavMeshSurface> surface = _navMeshSurfaces[i];
    if (!surface || surface->Owner().Layer() != layer) continue;
    auto op = surface->UpdateNavMesh();
    // A surface switched off mid-build never finishes its operation: stop waiting then.
    while (!op->IsDone() && surface && surface->Owner().ActiveInHierarchy()) co_await NextFrame{};
    co_await NextFrame{};
  }
  // Cleared before the event: a listener that asks for another rebuild would otherwise be turned
  // away by the IsRunning test in RebakeMeshes.
  rebuild_.Clear();
  OnRebuildNavmesh.Raise();
}

// ---------------------------------------------------------------------------
// NavMeshLinkUpdater

void NavMeshLinkUpdater::Start() {
  if (_links.empty()) {
    Log::Warning("Links was empty, looking for links");
    // Inactive links are collected too; validation skips them until their objects are switched on.
    for (NavMeshLink* link : FindObjectsOfType<NavMeshLink>(true)) _links.emplace_back(link);
  }
  if (Referencer* r = Referencer::Instance()) _playingField = r->Resolve<IStageBoard>();
}

void NavMeshLinkUpdater::OnEnable() {
  if (NavMeshBaker* baker = _navMeshBaker.Get()) rebuilt_ = baker->OnRebuildNavmesh.Subscribe([this] { UpdateLinks(); });
  else Log::Error("NavMeshLinkUpdater on '" + Owner().Name() + "': _navMeshBaker is not set; links are never checked");
}

void NavMeshLinkUpdater::OnDisable() { rebuilt_.Reset(); }

void NavMeshLinkUpdater::UpdateLinks() {
  StopAllRoutines();
  validation_ = StartRoutine(ValidateRoutine());
}

bool NavMeshLinkUpdater::IsLinkValid(const NavMeshLink& link) {
  NavMeshHit hit;
  return NavMesh::SamplePosition(link.WorldStart(), hit, kLinkEndDistance, NavMesh::AllAreas) &&
         NavMesh::SamplePosition(link.WorldEnd(), hit, kLinkEndDistance, NavMesh::AllAreas);
}

// A pass ends at its first failing link, and the next pass starts again from the first one. Each
// active link costs two frames and a failed pass one more: if the second of three active links
// keeps failing, a pass takes 2 + 2 + 1 = 5 frames, and validation gives up after 30 passes, or
// 150 frames. A pass without a failure ends it at once, as does an empty list.
Routine NavMeshLinkUpdater::ValidateRoutine() {
  attempts_ = 0;
  while (true) {
    bool failed = false;
    for (size_t i = 0; i < _links.size() && !failed; ++i) {
      Ref<NavMeshLink> link = _links[i];
      if (!link || !link->Owner().ActiveSelf()) continue;
      std::string name = link->Owner().Name();
      Log::Info("Checking for " + name);
      link->UpdateLink();
      co_await NextFrame{};
      co_await NextFrame{};
      if (!link || IsLinkValid(*link)) continue;  // a link gone meanwhile has nothing left to check
      Log::Info("Failed to validate " + name);
      failed = true;
    }
    if (!failed) break;
    ++attempts_;
    Log::Info("Tried linking navmeshes, now at attempt " + std::to_string(attempts_));
    co_await NextFrame{};
    if (attempts_ >= kMaxAttempts) break;
  }
  validation_.Clear();
}

void NavMeshLinkUpdater::CheckContent(ContentCheck& check) const {
  for (size_t k = 0; k < _links.size(); ++k)
    if (!_links[k]) check.Error("_links", "entry " + std::to_string(k) + " is not set");
}

// ---------------------------------------------------------------------------
// NavMeshNote

void NavMeshNote::Awake() { _layer = Owner().Layer(); }

// Awake has run by now, so the layer is already stored.
void NavMeshNote::OnEnable() { OnRebakeMeshes.Raise(_layer); }

void NavMeshNote::OnDisable() {
  if (_isQuitting || Singleton<>::Quitting) return;  // the level is going; nothing to rebuild for
  // Uses the stored layer, so leaving rebuilds the same layer as arriving, even if the object's
  // layer has changed since.
  OnRebakeMeshes.Raise(_layer);
}
