/*
 * Turns pointer input into a folding sheet corner, samples Catmull-Rom splines, and applies random
 * meshes and tilts. For the sheet, OnEnable subscribes to two input actions; pointer events only
 * store positions, and a routine started by the press reads them at the end of each frame to place
 * the mask and the back side. Start has to resolve the camera's object before pointer events can
 * yield world points. The spline methods build on one another: the interpolation feeds the sampled
 * positions, which feed the length.
 */
#include "levels/decoration.h"

#include <cmath>

// ---------------------------------------------------------------------------
// FoldableSprite

namespace {
// OnEnable relies on this order: entry 0 moves the fold, entry 1 starts and ends it.
constexpr const char* kFoldActions[] = {"MousePosition", "MouseClick"};
}  // namespace

// A missing component or asset ends the check early, since the next lookup needs it. The two
// action names are checked independently, so both can be reported.
void FoldableSprite::CheckContent(ContentCheck& check) const {
  PlayerInput* input = _input.Get();
  if (!input) {
    check.Error("_input", "is not set; the sheet never folds");
    return;
  }
  InputActionAsset* actions = input->Actions();
  if (!actions) {
    check.Error("_input", "'" + input->Owner().Name() + "' has no action asset; the sheet never folds");
    return;
  }
  for (const char* name : kFoldActions)
    if (!actions->FindAction(name))
      check.Error("_input", std::string("its actions (") + actions->Path() + ") have no \"" + name +
                                "\"; the sheet never folds");
}

void FoldableSprite::Start() {
  if (Camera* camera = _camera.Get()) _cameraTransform = &camera->Owner();
  else Log::Error("FoldableSprite on '" + Owner().Name() + "': _camera is not set; the pointer is never followed");
}

void FoldableSprite::OnEnable() {
  actions_.Clear();
  PlayerInput* input = _input.Get();
  InputActionAsset* asset = input ? input->Actions() : nullptr;
  InputAction* position = asset ? asset->FindAction(kFoldActions[0]) : nullptr;
  InputAction* click = asset ? asset->FindAction(kFoldActions[1]) : nullptr;
  if (!position || !click) {
    // warned_ is not reset on disable, so an object switched on and off repeatedly logs this once.
    if (!warned_)
      Log::Error("FoldableSprite on '" + Owner().Name() +
                 "': _input has no \"MousePosition\" and \"MouseClick\" actions; the sheet never folds");
    warned_ = true;
    return;
  }
  actions_ += position->OnPerformed.Subscribe([this](const InputActionContext& c) { UpdateMovement(c); });
  actions_ += click->OnStarted.Subscribe([this](const InputActionContext& c) { StartMoving(c); });
  actions_ += click->OnCanceled.Subscribe([this](const InputActionContext& c) { StopMovement(c); });
}

void FoldableSprite::OnDisable() {
  actions_.Clear();
  // The release that ends a fold can no longer be heard: end it here, or it
  // would go on for as long as the object stays active.
  if (IsFolding()) StopMovement({});
}

void FoldableSprite::UpdateMovement(const InputActionContext& context) {
  const Vector2 screen = context.ReadVector2();
  _screenPosition = screen;
  // Saved before the new point is computed. FoldStep uses this older point for the mask's middle
  // and the back side, and the newest one for the direction. It comes from the previous pointer
  // event, which need not be the previous frame.
  _mousePositionLastFrame = _mousePosition;
  Camera* camera = _camera.Get();
  SceneObject* cameraTransform = _cameraTransform.Get();
  if (!camera || !cameraTransform) return;
  // The depth is the camera's distance to the plane, taken from its local z: a camera at z = -10
  // passes 10.
  _mousePosition =
      camera->ScreenToWorldPoint({screen.x, screen.y, -cameraTransform->GetTransform().LocalPosition().z});
}

void FoldableSprite::StartMoving(const InputActionContext& /*context*/) {
  if (SceneObject* back = _back.Get()) back->SetActive(true);
  // A press during a running fold replaces it, so two routines never move the mask at once and the
  // corner is chosen anew.
  StopAllRoutines();
  fold_.Clear();
  if (Owner().ActiveInHierarchy()) fold_ = StartRoutine(Fold());
}

void FoldableSprite::StopMovement(const InputActionContext& /*context*/) {
  if (SceneObject* back = _back.Get()) back->SetActive(false);
  StopAllRoutines();
  fold_.Clear();
}

Routine FoldableSprite::Fold() {
  // The corner is chosen once, from where the pointer was pressed.
  const Transform& t = GetTransform();
  const bool right = t.InverseTransformPoint(_mousePosition).x > 0.5f;
  const Vector3 corner = t.TransformPoint(right ? Vector3{0.5f, -0.5f, 0} : Vector3{-0.5f, -0.5f, 0});
  for (;;) {
    // The loop has no exit of its own; StopMovement or a new press stops the routine from outside.
    co_await WaitForEndOfFrame{};
    FoldStep(corner);
  }
}

void FoldableSprite::FoldStep(Vector3 corner) {
  const Vector3 toPointer = _mousePosition - corner;
  const Vector3 middle = (corner + _mousePositionLastFrame) * 0.5f;
  if (SceneObject* mask = _mask.Get()) {
    Transform& m = mask->GetTransform();
    m.SetPosition(middle);
    // A pointer on the corner gives no direction, so the mask then keeps its last rotation.
    if (toPointer.Length() >= 1e-5f) m.LookAlong({0, 0, 1}, toPointer);
  }
  const Vector3 d = toPointer.Length() < 1e-5f ? Vector3{} : toPointer.Normalized();
  // The angle from vertical, positive when the pointer is left of the corner: d = (-0.5, 0.87)
  // gives a = 30 and a back side turned by 60 degrees. The clamp keeps a rounding error beyond 1
  // from turning asin into NaN.
  const float a = std::asin(Maths::Clamp(-d.x, -1.0f, 1.0f)) * Maths::Rad2Deg;
  if (SceneObject* back = _back.Get()) {
    Transform& b = back->GetTransform();
    b.SetPosition({_mousePositionLastFrame.x, middle.y - 0.5f, 0});
    b.SetLocalEulerAngles({0, 0, a <= 45 ? 2 * a : -2 * a});
  }
}

// ---------------------------------------------------------------------------
// CatmullRomSpline

Vector3 CatmullRomSpline::CatmullRomSplineInterp(Vector3 pMi1, Vector3 p0, Vector3 p1, Vector3 p2, float t) {
  // The tangents at p0 and p1 are half the chord between their neighbours, which makes adjoining
  // segments meet without a kink. The return line is the cubic Hermite form: t = 0 leaves p0, and
  // at t = 1 the tangent terms cancel and p1 remains.
  const Vector3 m0 = (p1 - pMi1) * 0.5f;
  const Vector3 m1 = (p2 - p0) * 0.5f;
  const float t2 = t * t, t3 = t2 * t;
  return p0 + m0 * t + ((p1 - p0) * 3 - m0 * 2 - m1) * t2 + ((p0 - p1) * 2 + m0 + m1) * t3;
}

std::vector<Vector3> CatmullRomSpline::GetPositions() const {
  std::vector<Vector3> points;
  points.reserve(_points.size());
  for (const Ref<SceneObject>& p : _points)
    if (p) points.push_back(p->GetTransform().LocalPosition());
  std::vector<Vector3> out;
  // A division of 0 would sample at 0/0: no positions, like a negative one.
  if (_division < 1 || points.size() < 4) return out;
  // Six points with a division of 8 give 3 segments of 9 samples, 27 positions. The check above
  // also keeps the unsigned size minus 3 from wrapping around.
  out.reserve((points.size() - 3) * static_cast<size_t>(_division + 1));
  for (size_t k = 0; k + 3 < points.size(); ++k)
    for (int i = 0; i <= _division; ++i)
      out.push_back(CatmullRomSplineInterp(points[k], points[k + 1], points[k + 2], points[k + 3],
                                           static_cast<float>(i) / static_cast<float>(_division)));
  return out;
}

float CatmullRomSpline::GetLength() const {
  const std::vector<Vector3> positions = GetPositions();
  float length = 0;
  // A joint listed twice adds a distance of 0, so it does not lengthen the result. Without
  // positions the sum stays 0.
  for (size_t i = 1; i < positions.size(); ++i) length += Vector3::Distance(positions[i - 1], positions[i]);
  return length;
}

// ---------------------------------------------------------------------------
// RandomMeshPicker, RandomRotationAtStart

void RandomMeshPicker::CheckContent(ContentCheck& check) const {
  if (Meshes.empty()) check.Error("Meshes", "is empty; nothing is picked and the mesh stays");
}

void RandomMeshPicker::PickRandomMesh() {
  MeshFilter* filter = _MeshFilter.Get();
  if (!filter) {
    Log::Error("RandomMeshPicker on '" + Owner().Name() + "': _MeshFilter is not set; no mesh is picked");
    return;
  }
  if (Meshes.empty()) {
    Log::Warning("RandomMeshPicker on '" + Owner().Name() + "': Meshes is empty; the mesh stays");
    return;
  }
  // The index must stay below the size, so this relies on the integer Range leaving out its upper
  // bound.
  MeshAsset* mesh = Meshes[static_cast<size_t>(Random::Range(0, static_cast<int>(Meshes.size())))].Get();
  if (!mesh) {
    Log::Warning("RandomMeshPicker on '" + Owner().Name() + "': the chosen entry of Meshes is empty; the mesh stays");
    return;
  }
  filter->SetSharedMesh(mesh->GetMesh());
}

void RandomRotationAtStart::Start() {
  if (!_Transform) _Transform = &Owner();
  Transform& t = _Transform->GetTransform();
  // The angles are read first so that x and y survive; the random value replaces z and is not
  // added to it.
  Vector3 angles = t.LocalEulerAngles();
  angles.z = Random::Range(-degrees, degrees);
  t.SetLocalEulerAngles(angles);
  SetEnabled(false);
}
