/*
 * Writes per-renderer material values for notes and moves notes and nearby sprites between board
 * and picked-up sorting layers. UpdateSortingGroup follows a note's motion in a routine, turning
 * its depth into a sorting order and changing layer when that order crosses 50. It announces the
 * lift with the note's position and the landing without one; UpdateSpriteSortingGroup listens and
 * moves the sprites in the lifted note's cell along. Both use one static layer table, which must
 * be filled before a layer is set. NoteForeground borrows its parent's mesh and sets its own
 * texture.
 */
#include "puzzle/note_visuals.h"

namespace {
// The order matters: entries 0 to 2 are the board layers, and adding 3 gives the picked-up layer
// of the same kind, so 1 (Objects) pairs with 4 (PickedUpObjects).
const char* const kLayerNames[6] = {"Default", "Objects", "Sprites", "PickedUpNote", "PickedUpObjects",
                                    "PickedUpSprites"};
}

// ---------------------------------------------------------------------------
// Property writers

void SetFloatMaterialPropertyBlock::Awake() {
  mBlock = MaterialPropertyBlock{};
  hasBlock_ = true;
  SetProperty(floatValue);
}

void SetFloatMaterialPropertyBlock::OnEnable() {
  // Awake has normally created the block and written the value already; this covers an enable that
  // finds the block flag unset.
  if (hasBlock_) return;
  mBlock = MaterialPropertyBlock{};
  hasBlock_ = true;
  SetProperty(floatValue);
}

void SetFloatMaterialPropertyBlock::SetFloatValue(float v) {
  SetProperty(v);
  floatValue = v;
}

void SetFloatMaterialPropertyBlock::SetProperty(float v) {
  Renderer* r = renderer.Get();
  if (!r) {
    Log::Warning("SetFloatMaterialPropertyBlock on " + Owner().Name() + " has no renderer");
    return;
  }
  hasBlock_ = true;
  // Read back what the renderer holds, so overrides written by others stay.
  r->GetPropertyBlock(mBlock);
  mBlock.SetFloat(nameOfMaterialProperty, v);
  r->SetPropertyBlock(mBlock);
}

void SetMaterialPropertyBlock::Awake() {
  mBlock = MaterialPropertyBlock{};
  SetProperty(tilePosition);
}

// The value is stored even when no renderer takes it, so tilePosition holds the latest request.
void SetMaterialPropertyBlock::SetTilePosition(int v) {
  SetProperty(v);
  tilePosition = v;
}

void SetMaterialPropertyBlock::SetProperty(int v) {
  Renderer* r = renderer.Get();
  if (!r) {
    Log::Warning("SetMaterialPropertyBlock on " + Owner().Name() + " has no renderer");
    return;
  }
  r->GetPropertyBlock(mBlock);
  mBlock.SetInt(nameOfMaterialProperty, v);
  r->SetPropertyBlock(mBlock);
}

// ---------------------------------------------------------------------------
// UpdateSortingGroup

Event<Vector2> UpdateSortingGroup::OnPickUp;
Event<> UpdateSortingGroup::OnPlacement;
std::array<int, 6> UpdateSortingGroup::S_LayerArray = {0, 0, 0, 0, 0, 0};

void UpdateSortingGroup::FillDictionary() { FillLayers(); }

void UpdateSortingGroup::FillLayers() {
  for (int i = 0; i < 6; ++i) {
    int id = SortingLayers::NameToId(kLayerNames[i]);
    if (id < 0) {
      Log::Error(std::string("UpdateSortingGroup: no sorting layer \"") + kLayerNames[i] + "\"");
      // A missing layer falls back to id 0 so the table still has six usable entries.
      id = 0;
    }
    S_LayerArray[static_cast<size_t>(i)] = id;
  }
  s_filled = true;
}

void UpdateSortingGroup::Awake() {
  if (!s_filled) FillDictionary();
  // Layer() indexes the table unchecked, with _id or _id + 3; keeping _id within 0..2 keeps both
  // inside its six entries.
  if (_id < 0 || _id > 2) {
    Log::Warning("UpdateSortingGroup on " + Owner().Name() + ": board layer index " + std::to_string(_id) +
                 " is not 0..2; using 0");
    _id = 0;
  }
}

void UpdateSortingGroup::OnEnable() { Set(0, _id); }

int UpdateSortingGroup::Layer(int index) const { return S_LayerArray[static_cast<size_t>(index)]; }

// Smaller z means further in front: z = -0.05 gives order 50 and z = -0.2 gives 200.
int UpdateSortingGroup::OrderFromDepth() const {
  return static_cast<int>(Maths::RoundHalfToEven(GetTransform().Position().z * -1000.0f));
}

// A negative layerIndex changes the order only and leaves the layer as it is.
void UpdateSortingGroup::Set(int order, int layerIndex) {
  SortingGroup* g = _sortingGroup.Get();
  if (!g) return;
  g->SetSortingOrder(order);
  if (layerIndex >= 0) g->SetSortingLayerId(Layer(layerIndex));
}

void UpdateSortingGroup::PickUp(INoteMotion* note) {
  // Lift and landing share one handle, so starting either stops the other and they never write the
  // order in turn.
  StopRoutine(_orderingRoutine);
  _orderingRoutine = StartRoutine(LiftRoutine(Ref<INoteMotion>(note)));
}

void UpdateSortingGroup::Place(INoteMotion* note) {
  StopRoutine(_orderingRoutine);
  _orderingRoutine = StartRoutine(LandingRoutine(Ref<INoteMotion>(note)));
}

void UpdateSortingGroup::DisableSortingGroup() {
  if (SortingGroup* g = _sortingGroup.Get()) g->SetEnabled(false);
}

Routine UpdateSortingGroup::LiftRoutine(Ref<INoteMotion> note) {
  co_await NextFrame{};  // the note's motion has started by then
  bool lifted = false;
  while (true) {
    // Once the motion ends, or the note is gone, the order returns to 0 on the picked-up layer;
    // depth no longer counts.
    if (!note || !note->IsMoving()) {
      Set(0, _id + 3);
      _orderingRoutine.Clear();
      co_return;
    }
    int order = OrderFromDepth();
    Set(order, -1);
    // The layer changes only above order 50, that is past z = -0.05, and the flag limits the
    // change and the event to once per lift.
    if (!lifted && order > 50) {
      lifted = true;
      Set(order, _id + 3);
      Vector3 p = GetTransform().Position();
      OnPickUp.Raise(Vector2{p.x, p.y});
    }
    co_await NextFrame{};
  }
}

Routine UpdateSortingGroup::LandingRoutine(Ref<INoteMotion> note) {
  co_await NextFrame{};
  bool lowered = false;
  while (note && note->IsMoving()) {
    int order = OrderFromDepth();
    Set(order, -1);
    if (!lowered && order < 50) {
      lowered = true;
      Set(order, _id);
    }
    co_await NextFrame{};
  }
  // Runs however the motion ended, so the note reaches its board layer even if it never passed
  // below 50. Listeners hear of the landing only after that.
  Set(0, _id);
  OnPlacement.Raise();
  _orderingRoutine.Clear();
}

// ---------------------------------------------------------------------------
// UpdateSpriteSortingGroup

void UpdateSpriteSortingGroup::OnEnable() {
  if (!UpdateSortingGroup::LayersFilled()) UpdateSortingGroup::FillLayers();  // no note made the table yet
  pickUp_ = UpdateSortingGroup::OnPickUp.Subscribe([this](Vector2 p) { CheckPickup(p); });
}

void UpdateSpriteSortingGroup::OnDisable() {
  pickUp_.Reset();
  // Disabling drops the pick-up subscription, so a sprite still raised is put back on its board
  // layer here.
  if (_isPickedUp) Placing();
}

// Runs after the frame's updates, so whatever moved the sprite, it ends the frame at the same
// depth.
void UpdateSpriteSortingGroup::LateUpdate() {
  Vector3 p = GetTransform().Position();
  GetTransform().SetPosition({p.x, p.y, -0.01f});
}

void UpdateSpriteSortingGroup::CheckPickup(Vector2 p) {
  Vector3 w = GetTransform().Position();
  // The cell is half open: for a note at x = 2 it takes 1.5 up to but not including 2.5, so a
  // sprite on a shared edge belongs to one cell only.
  if (w.x >= p.x - 0.5f && w.x < p.x + 0.5f && w.y >= p.y - 0.5f && w.y < p.y + 0.5f) PickUp();
}

void UpdateSpriteSortingGroup::PickUp() {
  _isPickedUp = true;
  int index = Maths::Clamp(_id, 0, 2);
  if (Renderer* r = _renderer.Get()) r->SetSortingLayerId(UpdateSortingGroup::S_LayerArray[static_cast<size_t>(index + 3)]);
  // OnPlacement carries no position, so a sprite listens only while raised, and the next landing
  // of any note lowers it.
  placement_ = UpdateSortingGroup::OnPlacement.Subscribe([this] { Placing(); });
}

void UpdateSpriteSortingGroup::Placing() {
  _isPickedUp = false;
  int index = Maths::Clamp(_id, 0, 2);
  if (Renderer* r = _renderer.Get()) r->SetSortingLayerId(UpdateSortingGroup::S_LayerArray[static_cast<size_t>(index)]);
  placement_.Reset();
}

// ---------------------------------------------------------------------------
// NoteForeground

void NoteForeground::Start() {
  Transform* parent = GetTransform().Parent();
  MeshFilter* parentMesh = parent ? parent->Owner().GetComponent<MeshFilter>() : nullptr;
  if (!parentMesh) {
    Log::Error(Owner().Name() + " was unable to find mesh filter in parent, disabling itself.");
    Owner().SetActive(false);
    return;
  }
  if (MeshFilter* own = _meshFilter.Get()) own->SetSharedMesh(parentMesh->SharedMesh());
  UpdateMaterialPropertyBlock();
}

void NoteForeground::UpdateMaterialPropertyBlock() {
  MeshRenderer* r = _meshRenderer.Get();
  if (!r) return;
  // A fresh block, not one read back from the renderer as in the property writers above, so
  // overrides set earlier on this renderer are replaced.
  MaterialPropertyBlock block;
  block.SetTexture("_BaseMap", _texture.empty() ? nullptr : Texture::Load(_texture));
  r->SetPropertyBlock(block);
}

// The registered names are separate strings: renaming a class does not change the name it is
// registered under.
void RegisterNoteVisualTypes(TypeRegistry& r) {
  r.Add<SetFloatMaterialPropertyBlock>("SetFloatMaterialPropertyBlock");
  r.Add<SetMaterialPropertyBlock>("SetMaterialPropertyBlock");
  r.Add<UpdateSortingGroup>("UpdateSortingGroup");
  r.Add<UpdateSpriteSortingGroup>("UpdateSpriteSortingGroup");
  r.Add<NoteForeground>("NoteForeground");
}
