/*
 * Feeds the darkness and water shaders and switches navigation pieces by state. The two material
 * drivers write their settings once at Start and the frog's position every frame, straight into
 * shared materials, so everything drawn with those materials changes together. Note masks instead
 * fade one by one through their own renderer's value, reached by static events that carry a start
 * value or a bundle id.
 */
#include "puzzle/shader_drivers.h"

#include <algorithm>

// Empty entries in the list are skipped, so a missing material does not stop the others from being
// written.
void SetOnMaterials(const std::vector<Ref<Material>>& materials, const char* property, float value) {
  for (auto& m : materials)
    if (Material* material = m.Get()) material->SetFloat(property, value);
}

void SetOnMaterials(const std::vector<Ref<Material>>& materials, const char* property, Vector4 value) {
  for (auto& m : materials)
    if (Material* material = m.Get()) material->SetVector(property, value);
}

namespace {
// The frog's position as the shaders take it: (x, y, z) + offset, w 0. False (logged
// once) without a frog.
bool FrogPosition(const Ref<SceneObject>& frog, Vector3 offset, const Component& driver, bool& warned, Vector4& out) {
  SceneObject* o = frog.Get();
  if (!o) {
    // The flag belongs to the calling driver and is passed by reference: this runs every frame,
    // yet each driver logs only once. On false, out is left unwritten and callers must not use it.
    if (!warned) {
      warned = true;
      Log::Error(driver.TypeName() + " on '" + driver.Owner().Name() + "': the frog is not set; the sight circle stays");
    }
    return false;
  }
  Vector3 p = o->GetTransform().Position() + offset;
  out = Vector4{p.x, p.y, p.z, 0};
  return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// SetMaskedVevazuNotes

void SetMaskedVevazuNotes::Start() {
  DarknessShaderSettings* s = DarknessSettings.Get();
  // Masks hear this through the subscription made in their OnEnable. Without settings the radius
  // comes from a default-built settings object.
  FadeOutNoteMask::s_OnInitializeMask.Raise(s ? s->SightRadius : DarknessShaderSettings().SightRadius);
  UpdateMaterials();
}

void SetMaskedVevazuNotes::UpdateMaterials() {
  DarknessShaderSettings fallback;
  const DarknessShaderSettings& s = DarknessSettings ? *DarknessSettings : fallback;
  SetOnMaterials(SharedMaterials, "_CrossHatchScale", s.CrossHatchScale);
  SetOnMaterials(SharedMaterials, "_SightRadius", s.SightRadius);
  SetOnMaterials(SharedMaterials, "_SightRadiusFadeOut", s.SightRadiusFadeOut);
  SetOnMaterials(SharedMaterials, "_AnimationSpeed", s.AnimationSpeed);
}

void SetMaskedVevazuNotes::Update() {
  Vector4 p;
  if (FrogPosition(VevazuPosition, _offset, *this, warnedFrog_, p)) SetOnMaterials(SharedMaterials, "_VevazuPosition", p);
}

void SetMaskedVevazuNotes::RevealVevazuNotes() {
  StopRoutine(reveal_);
  reveal_ = StartRoutine(RevealRoutine());
}

Routine SetMaskedVevazuNotes::RevealRoutine() {
  // The start radius comes from the settings, not from the materials, so a restarted reveal begins
  // again at the configured radius, even after UpdateSightRadius.
  float r0 = DarknessSettings ? DarknessSettings->SightRadius : DarknessShaderSettings().SightRadius;
  float f = 0;
  while (f <= 1) {
    // Moves linearly from r0 to 1 in about one second: with r0 = 0.2 and f = 0.5 the radius is 0.2
    // + 0.5 * 0.8 = 0.6.
    SetOnMaterials(SharedMaterials, "_SightRadius", r0 + Maths::Clamp01(f) * (1 - r0));
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime();
  }
  // The loop usually steps past 1 without writing it: at 0.3 s a frame it writes for f = 0, 0.3,
  // 0.6 and 0.9, then ends at 1.2. This sets the exact end value.
  SetOnMaterials(SharedMaterials, "_SightRadius", 1.0f);
  reveal_.Clear();
}

void SetMaskedVevazuNotes::UpdateSightRadius(float sightRadius) {
  SetOnMaterials(SharedMaterials, "_SightRadius", sightRadius);
}

void SetMaskedVevazuNotes::FadeOutMask(int bundleID) { FadeOutNoteMask::s_OnFadeOutMask.Raise(bundleID); }

// ---------------------------------------------------------------------------
// FadeOutNoteMask

void FadeOutNoteMask::OnEnable() {
  SetFloatMaterialPropertyBlock::OnEnable();
  // Dropping old subscriptions first keeps a repeated enable from handling each event twice.
  subs_.Clear();
  subs_ += s_OnInitializeMask.Subscribe([this](float v) { SetUpMask(v); });
  subs_ += s_OnFadeOutMask.Subscribe([this](int id) { TryFadingMask(id); });
  s_noteBundles[_bundleID].emplace_back(this);
}

void FadeOutNoteMask::OnDisable() {
  subs_.Clear();
  // The entry is looked up by the current _bundleID, so the id must not change while the mask is
  // enabled. Dead references in the same bundle are swept out too.
  auto& list = s_noteBundles[_bundleID];
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<FadeOutNoteMask>& m) {
               return m.Get() == this || !m;
             }),
             list.end());
}

void FadeOutNoteMask::TryFadingMask(int bundleID) {
  if (bundleID == _bundleID) FadeOutMask();
}

void FadeOutNoteMask::FadeOutMask() {
  // A value of 1 means already faded out. A call during a fade restarts the routine from the value
  // reached, so the mask does not jump back.
  if (FloatValue() >= 1) return;
  StopRoutine(fade_);
  fade_ = StartRoutine(FadeRoutine());
}

Routine FadeOutNoteMask::FadeRoutine() {
  float v = FloatValue();
  // Guards the division below against a zero or negative length, which makes the fade finish after
  // about one frame. The length covers a full 0 to 1 fade: with length 2 and a start at 0.5, it
  // takes 1 second.
  float length = _animationLength > 0 ? _animationLength : 1e-6f;
  while (v <= 1) {
    SetFloatValue(v);
    co_await WaitForEndOfFrame{};
    v += Time::DeltaTime() / length;
  }
  SetFloatValue(1);
  fade_.Clear();
}

// ---------------------------------------------------------------------------
// SetWaterVevazuNotes

void SetWaterVevazuNotes::Start() { UpdateMaterials(); }

void SetWaterVevazuNotes::UpdateMaterials() {
  WaterShaderSettings fallback;
  const WaterShaderSettings& s = _waterShaderSettings ? *_waterShaderSettings : fallback;
  SetOnMaterials(_sharedMaterials, "_SightRadius", s.SightRadius);
  SetOnMaterials(_sharedMaterials, "_BlurStrength", s.BlurStrength);
  SetOnMaterials(_sharedMaterials, "_WaveHeight", s.WaveHeight);
  SetOnMaterials(_sharedMaterials, "_WaterLineThickness", s.WaterLineThickness);
  SetOnMaterials(_sharedMaterials, "_WaterLineAnimationSpeed", s.WaterLineAnimationSpeed);
  SetOnMaterials(_sharedMaterials, "_WaterNegativeMultiply", s.WaterNegativeMultiply);
}

void SetWaterVevazuNotes::Update() {
  Vector4 p;
  if (FrogPosition(_vevazuPosition, _offset, *this, warnedFrog_, p))
    SetOnMaterials(_sharedMaterials, "_VevazuPosition", p);
}

// UpdateMaterials does not write "_Waterline", so the height changes only through this call.
void SetWaterVevazuNotes::UpdateWaterHeight(float newWaterHeight) {
  SetOnMaterials(_sharedMaterials, "_Waterline", newWaterHeight);
}

// ---------------------------------------------------------------------------
// ToggleNavMesh, ToggleNavMeshSection

void ToggleNavMesh::SetStateActive(ActiveState activeState) {
  if (activeState == _activeWhen) SetActive(true);
}

void ToggleNavMesh::SetStateInactive(ActiveState activeState) {
  if (activeState == _activeWhen) SetActive(false);
}

void ToggleNavMesh::SetActive(bool active) {
  if (SceneObject* piece = _navMesh.Get()) piece->SetActive(active);
}

// Only toggles whose own state matches are switched on; the rest stay as they are, so leaving a
// state needs its own SetNavMeshesInactive call.
void ToggleNavMeshSection::SetNavMeshesActive(ToggleNavMesh::ActiveState activeState) {
  _activeState = activeState;
  for (auto& t : _toggles)
    if (ToggleNavMesh* toggle = t.Get()) toggle->SetStateActive(activeState);
}

void ToggleNavMeshSection::SetNavMeshesInactive(ToggleNavMesh::ActiveState activeState) {
  for (auto& t : _toggles)
    if (ToggleNavMesh* toggle = t.Get()) toggle->SetStateInactive(activeState);
}
