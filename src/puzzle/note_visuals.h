#pragma once
// How notes are drawn: writers of one named shader value on one renderer (through
// its override block, so the shared material stays untouched), the sorting lift
// of a note into the picked-up layers and back, board sprites that ride along
// with a lifted note, and a foreground overlay on a note's mesh.
//
// Sorting layers by index: 0 "Default", 1 "Objects", 2 "Sprites", 3 "PickedUpNote",
// 4 "PickedUpObjects", 5 "PickedUpSprites". A component with layer index i draws
// on layer i while on the board and on layer i + 3 while lifted.

#include <array>
#include <string>

#include "platform/content/content.h"
#include "platform/render/render.h"

// Writes one named float of one renderer's override block (note glow, hint alpha,
// darkness masks).
class SetFloatMaterialPropertyBlock : public Component {
 public:
  Ref<Renderer> renderer;
  float floatValue = 0;               // applied when created
  std::string nameOfMaterialProperty; // the shader property

  template <class B>
  static void Describe(B& t) {
    t.Field("renderer", &SetFloatMaterialPropertyBlock::renderer);
    t.Field("floatValue", &SetFloatMaterialPropertyBlock::floatValue);
    t.Field("nameOfMaterialProperty", &SetFloatMaterialPropertyBlock::nameOfMaterialProperty);
    t.Operation("SetProperty", &SetFloatMaterialPropertyBlock::SetProperty);
    t.Operation("SetFloatValue", &SetFloatMaterialPropertyBlock::SetFloatValue);
  }

  void Awake() override;
  void OnEnable() override;

  float FloatValue() const { return floatValue; }
  // Applies the value to the renderer, then stores it.
  void SetFloatValue(float v);
  // Applies without storing.
  void SetProperty(float in_floatValue);

 protected:
  MaterialPropertyBlock mBlock;
  bool hasBlock_ = false;
};

// Writes one named int of one renderer's override block (a note's tile index).
class SetMaterialPropertyBlock : public Component {
 public:
  Ref<Renderer> renderer;
  int tilePosition = 0;
  std::string nameOfMaterialProperty;

  template <class B>
  static void Describe(B& t) {
    t.Field("renderer", &SetMaterialPropertyBlock::renderer);
    t.Field("tilePosition", &SetMaterialPropertyBlock::tilePosition);
    t.Field("nameOfMaterialProperty", &SetMaterialPropertyBlock::nameOfMaterialProperty);
    t.Operation("SetProperty", &SetMaterialPropertyBlock::SetProperty);
    t.Operation("SetTilePosition", &SetMaterialPropertyBlock::SetTilePosition);
  }

  void Awake() override;

  int TilePosition() const { return tilePosition; }
  void SetTilePosition(int v);
  void SetProperty(int tilePos);

 protected:
  MaterialPropertyBlock mBlock;
};

// What the sorting lift asks of the note it lifts (the puzzle's note implements it).
class INoteMotion {
 public:
  virtual ~INoteMotion() = default;
  virtual bool IsMoving() const = 0;
};

// Moves a note's sorting group to the picked-up layer while it rises into the hand
// and back to its board layer when it lands.
class UpdateSortingGroup : public Component {
 public:
  Ref<SortingGroup> _sortingGroup;
  int _id = 0;  // the board layer index (0..2)

  template <class B>
  static void Describe(B& t) {
    t.Field("_sortingGroup", &UpdateSortingGroup::_sortingGroup);
    t.Field("_id", &UpdateSortingGroup::_id);
    t.Operation("DisableSortingGroup", &UpdateSortingGroup::DisableSortingGroup);
    t.Operation("FillDictionary", &UpdateSortingGroup::FillDictionary);
  }

  // Raised at most once per lift with the note's world x and y when the rising note
  // switches to the lifted layer.
  static Event<Vector2> OnPickUp;
  // Raised when a note's landing is complete.
  static Event<> OnPlacement;
  // The sorting layer ids of the six layers, in index order (filled once per run).
  static std::array<int, 6> S_LayerArray;
  static bool LayersFilled() { return s_filled; }
  static void FillLayers();

  void Awake() override;
  void OnEnable() override;

  // Start of the note's lift / landing: the running one is stopped first.
  void PickUp(INoteMotion* note);
  void Place(INoteMotion* note);
  // Pinned notes draw with the board.
  void DisableSortingGroup();
  void FillDictionary();
  bool IsOrdering() const { return _orderingRoutine.IsRunning(); }

 private:
  Routine LiftRoutine(Ref<INoteMotion> note);
  Routine LandingRoutine(Ref<INoteMotion> note);
  int Layer(int index) const;
  int OrderFromDepth() const;
  void Set(int order, int layerIndex);
  RoutineHandle _orderingRoutine;
  static inline bool s_filled = false;
};

// A board sprite that is lifted with a note picked up right above it.
class UpdateSpriteSortingGroup : public Component {
 public:
  Ref<Renderer> _renderer;
  int _id = 1;  // board layer index ("Objects")

  template <class B>
  static void Describe(B& t) {
    t.Field("_renderer", &UpdateSpriteSortingGroup::_renderer);
    t.Field("_id", &UpdateSpriteSortingGroup::_id);
    t.Operation("PickUp", &UpdateSpriteSortingGroup::PickUp);
    t.Operation("Placing", &UpdateSpriteSortingGroup::Placing);
  }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  bool IsPickedUp() const { return _isPickedUp; }
  // Lifts the sprite when it lies in the cell around the lift point.
  void CheckPickup(Vector2 position);
  void PickUp();
  void Placing();

 private:
  bool _isPickedUp = false;
  Subscription pickUp_, placement_;
};

// Shows its own texture on top of its parent note's mesh.
class NoteForeground : public Component {
 public:
  Ref<MeshFilter> _meshFilter;
  Ref<MeshRenderer> _meshRenderer;
  std::string _texture;  // content path of the overlay texture

  template <class B>
  static void Describe(B& t) {
    t.Field("_meshFilter", &NoteForeground::_meshFilter);
    t.Field("_meshRenderer", &NoteForeground::_meshRenderer);
    t.Field("_texture", &NoteForeground::_texture);
    t.Operation("UpdateMaterialPropertyBlock", &NoteForeground::UpdateMaterialPropertyBlock);
  }

  void Start() override;
  // Hands the renderer a fresh block whose "_BaseMap" is the overlay texture.
  void UpdateMaterialPropertyBlock();
};

class TypeRegistry;
void RegisterNoteVisualTypes(TypeRegistry& registry);
