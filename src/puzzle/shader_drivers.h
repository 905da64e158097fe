#pragma once
// Drivers of the special note shaders of two levels. In the dark level only a
// circle of sight around the frog shows the notes, and bundles of masked notes
// are unmasked for good when their masks fade out; in the water level the notes
// lie under a water line. The drivers write the frog's position every frame and
// the look settings once into the shared materials. Two small switches turn
// walkable pieces on and off for the water and ground states of the water level.

#include <map>
#include <vector>

#include "platform/content/content.h"
#include "platform/render/render.h"
#include "puzzle/note_visuals.h"

// The look of the dark level's notes.
class DarknessShaderSettings : public DataAsset {
 public:
  float CrossHatchScale = 0.5f;
  float SightRadius = 0.3f;         // fraction of the view height
  float SightRadiusFadeOut = 0;     // fraction of the view height
  float AnimationSpeed = 0.03f;

  template <class B>
  static void Describe(B& t) {
    t.Field("CrossHatchScale", &DarknessShaderSettings::CrossHatchScale);
    t.Field("SightRadius", &DarknessShaderSettings::SightRadius);
    t.Field("SightRadiusFadeOut", &DarknessShaderSettings::SightRadiusFadeOut);
    t.Field("AnimationSpeed", &DarknessShaderSettings::AnimationSpeed);
  }
};

// The look of the water level's notes.
class WaterShaderSettings : public DataAsset {
 public:
  float SightRadius = 1;
  float BlurStrength = 50;
  float WaveHeight = 0.02f;
  float WaterLineThickness = 0.005f;
  float WaterLineAnimationSpeed = 0.1f;
  float WaterNegativeMultiply = 0.1f;

  template <class B>
  static void Describe(B& t) {
    t.Field("SightRadius", &WaterShaderSettings::SightRadius);
    t.Field("BlurStrength", &WaterShaderSettings::BlurStrength);
    t.Field("WaveHeight", &WaterShaderSettings::WaveHeight);
    t.Field("WaterLineThickness", &WaterShaderSettings::WaterLineThickness);
    t.Field("WaterLineAnimationSpeed", &WaterShaderSettings::WaterLineAnimationSpeed);
    t.Field("WaterNegativeMultiply", &WaterShaderSettings::WaterNegativeMultiply);
  }
};

// Writes a float or a vector by name on every material of a list.
void SetOnMaterials(const std::vector<Ref<Material>>& materials, const char* property, float value);
void SetOnMaterials(const std::vector<Ref<Material>>& materials, const char* property, Vector4 value);

// The dark level's driver: the settings once, the frog's position every frame,
// the sight circle widened to 1 on reveal, and mask fades by bundle.
// (C++ departure: the settings member is DarknessSettings, as a member cannot
// share its type's name; content names it "DarknessShaderSettings".)
class SetMaskedVevazuNotes : public Component {
 public:
  Ref<SceneObject> VevazuPosition;               // the frog
  Ref<DarknessShaderSettings> DarknessSettings;
  std::vector<Ref<Material>> SharedMaterials;
  Vector3 _offset{0, 0.25f, 0};                  // added to the frog's position

  template <class B>
  static void Describe(B& t) {
    t.Field("VevazuPosition", &SetMaskedVevazuNotes::VevazuPosition);
    t.Field("DarknessShaderSettings", &SetMaskedVevazuNotes::DarknessSettings);
    t.Field("SharedMaterials", &SetMaskedVevazuNotes::SharedMaterials);
    t.Field("_offset", &SetMaskedVevazuNotes::_offset);
    t.Operation("UpdateMaterials", &SetMaskedVevazuNotes::UpdateMaterials);
    t.Operation("RevealVevazuNotes", &SetMaskedVevazuNotes::RevealVevazuNotes);
    t.Operation("UpdateSightRadius", &SetMaskedVevazuNotes::UpdateSightRadius);
    t.Operation("FadeOutMask", &SetMaskedVevazuNotes::FadeOutMask);
  }

  void UpdateMaterials();
  // Widens the sight radius from the settings' value to 1 over 1 s.
  void RevealVevazuNotes();
  void UpdateSightRadius(float sightRadius);
  // Fades out every active mask of the bundle.
  void FadeOutMask(int bundleID);

  void Start() override;
  void Update() override;

 private:
  Routine RevealRoutine();
  RoutineHandle reveal_;
  bool warnedFrog_ = false;
};

// One masked note part: its float (the base's value) is the mask, which a fade
// drives up to 1. Active masks are listed by bundle and answer the bundle fades
// and the start value the dark level's driver hands out.
class FadeOutNoteMask : public SetFloatMaterialPropertyBlock {
 public:
  float _animationLength = 1;  // seconds of a fade from 0 to 1
  int _bundleID = 0;

  // Active masks by bundle id; the lists stay (possibly empty) across level loads.
  static inline std::map<int, std::vector<Ref<FadeOutNoteMask>>> s_noteBundles;
  static inline Event<int> s_OnFadeOutMask;        // a bundle id to fade
  static inline Event<float> s_OnInitializeMask;   // the start value of every active mask

  template <class B>
  static void Describe(B& t) {
    SetFloatMaterialPropertyBlock::Describe(t);
    t.Field("_animationLength", &FadeOutNoteMask::_animationLength);
    t.Field("_bundleID", &FadeOutNoteMask::_bundleID);
    t.Operation("SetUpMask", &FadeOutNoteMask::SetUpMask);
    t.Operation("FadeOutMask", ValueKind::None, [](FadeOutNoteMask& m, const Value&) { m.FadeOutMask(); });
    t.Operation("FadeOutMaskBundle", ValueKind::Int,
                [](FadeOutNoteMask& m, const Value& v) { m.FadeOutMask(ValueAs<int>(v)); });
    t.Operation("TryFadingMask", &FadeOutNoteMask::TryFadingMask);
  }

  void SetUpMask(float initialValue) { SetFloatValue(initialValue); }
  // Raises s_OnFadeOutMask for everyone.
  void FadeOutMask(int bundleID) { s_OnFadeOutMask.Raise(bundleID); }
  void TryFadingMask(int bundleID);
  // Fades this mask from its value up to 1; a mask at 1 does nothing.
  void FadeOutMask();
  bool IsFading() const { return fade_.IsRunning(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine FadeRoutine();
  RoutineHandle fade_;
  SubscriptionSet subs_;
};

// The water level's driver: the settings once, the frog's position every frame,
// the water line on request.
class SetWaterVevazuNotes : public Component {
 public:
  Ref<SceneObject> _vevazuPosition;  // the frog
  Ref<WaterShaderSettings> _waterShaderSettings;
  std::vector<Ref<Material>> _sharedMaterials;
  Vector3 _offset{0, 0.25f, 0};

  template <class B>
  static void Describe(B& t) {
    t.Field("_vevazuPosition", &SetWaterVevazuNotes::_vevazuPosition);
    t.Field("_waterShaderSettings", &SetWaterVevazuNotes::_waterShaderSettings);
    t.Field("_sharedMaterials", &SetWaterVevazuNotes::_sharedMaterials);
    t.Field("_offset", &SetWaterVevazuNotes::_offset);
    t.Operation("UpdateMaterials", &SetWaterVevazuNotes::UpdateMaterials);
    t.Operation("UpdateWaterHeight", &SetWaterVevazuNotes::UpdateWaterHeight);
  }

  void UpdateMaterials();
  // Passes a water-line height to the note materials ("_Waterline").
  void UpdateWaterHeight(float newWaterHeight);

  void Start() override;
  void Update() override;

 private:
  bool warnedFrog_ = false;
};

// A walkable piece that belongs to the water or the ground state.
class ToggleNavMesh : public Component {
 public:
  enum class ActiveState { Water = 0, Ground = 1 };

  Ref<SceneObject> _navMesh;                  // the walkable piece
  ActiveState _activeWhen = ActiveState::Water;

  template <class B>
  static void Describe(B& t) {
    t.Field("_navMesh", &ToggleNavMesh::_navMesh);
    t.Field("_activeWhen", &ToggleNavMesh::_activeWhen);
    t.Operation("SetStateActive", &ToggleNavMesh::SetStateActive);
    t.Operation("SetStateInactive", &ToggleNavMesh::SetStateInactive);
    t.Operation("SetActive", &ToggleNavMesh::SetActive);
  }

  // On when `activeState` is its state; otherwise nothing.
  void SetStateActive(ActiveState activeState);
  // Off when `activeState` is its state; otherwise nothing.
  void SetStateInactive(ActiveState activeState);
  void SetActive(bool active);
};

template <>
struct EnumNames<ToggleNavMesh::ActiveState> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Water", 0}, {"Ground", 1}};
};

// Switches a set of ToggleNavMesh by state. The enumeration and int forms of its
// operations are one operation for content (an enumeration is its number there).
class ToggleNavMeshSection : public Component {
 public:
  std::vector<Ref<ToggleNavMesh>> _toggles;

  template <class B>
  static void Describe(B& t) {
    t.Field("_toggles", &ToggleNavMeshSection::_toggles);
    t.Operation("SetNavMeshesActive", ValueKind::Int,
                [](ToggleNavMeshSection& s, const Value& v) { s.SetNavMeshesActive(ValueAs<int>(v)); });
    t.Operation("SetNavMeshesInactive", ValueKind::Int,
                [](ToggleNavMeshSection& s, const Value& v) { s.SetNavMeshesInactive(ValueAs<int>(v)); });
  }

  ToggleNavMesh::ActiveState GetActiveState() const { return _activeState; }
  // Records the state and switches on the toggles of that state.
  void SetNavMeshesActive(ToggleNavMesh::ActiveState activeState);
  void SetNavMeshesActive(int enumValue) { SetNavMeshesActive(static_cast<ToggleNavMesh::ActiveState>(enumValue)); }
  // Switches off the toggles of that state; the recorded state stays.
  void SetNavMeshesInactive(ToggleNavMesh::ActiveState activeState);
  void SetNavMeshesInactive(int enumValue) { SetNavMeshesInactive(static_cast<ToggleNavMesh::ActiveState>(enumValue)); }

 private:
  ToggleNavMesh::ActiveState _activeState = ToggleNavMesh::ActiveState::Water;
};
