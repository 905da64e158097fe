/*
 * Moves one note between its section and a carrier, and answers where it lies and whether it is
 * solved. PickUpNote and PlaceNoteAt reparent the note, stop the running motion and call
 * StartMove, which builds a path and a rotation function and runs them in LerpToTargetPosition.
 * Lifts, drops, the scale-in and the refusal shake share the handle _currentCoroutine, which
 * IsMoving reads, so each clears it at its end. carried_ and dropping_ tell BoardCell how to read
 * the position during and after a move.
 */
#include "puzzle/vevazu_note.h"

#include <cmath>
#include <sstream>

#include "foundation/easing.h"

namespace {
Quaternion TiltAboutZ(float degrees) { return Quaternion::Euler(0, 0, degrees); }
Quaternion RandomTilt() { return TiltAboutZ(Random::Range(-VevazuNote::kMaxTilt, VevazuNote::kMaxTilt)); }
// An angle in degrees as a signed angle in (-180, 180].
float SignedDegrees(float a) {
  // A tilt of -0.5 can be read back as 359.5; the lines below fold it to -0.5 again. Left as
  // 359.5, it would be clamped to +1 in Create3DRotation and the tile would tilt to the wrong
  // side.
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}
std::string CellText(Vector3 c) {
  std::ostringstream s;
  s << "(" << c.x << ", " << c.y << ", " << c.z << ")";
  return s.str();
}
}  // namespace

Transform& VevazuNote::NoteTransform() const {
  SceneObject* o = _transform.Get();
  return o ? o->GetTransform() : GetTransform();
}

Transform* VevazuNote::GetMeshTransform() const {
  SceneObject* o = _meshTransform.Get();
  return o ? &o->GetTransform() : nullptr;
}

float VevazuNote::Glow() const {
  SetFloatMaterialPropertyBlock* w = _PickUpProperty.Get();
  return w ? w->FloatValue() : 0.0f;
}

void VevazuNote::SetGlow(float value) {
  if (SetFloatMaterialPropertyBlock* w = _PickUpProperty.Get()) w->SetFloatValue(value);
}

void VevazuNote::SetColliderEnabled(bool enabled) {
  if (BoxCollider* c = _boxCollider.Get()) c->SetEnabled(enabled);
}

bool VevazuNote::HasActiveCollider() const {
  BoxCollider* c = _boxCollider.Get();
  return c && c->Enabled();
}

// The start cell is written as a local position, so the note must already be a child of the
// section. The section is remembered for PlaceNoteAt, which returns the note to it.
void VevazuNote::SetUp(Transform& section) {
  _noteSectionTransform = &section.Owner();
  NoteTransform().SetLocalPosition(_startPosition);
  NoteTransform().SetLocalRotation(RandomTilt());
  ToggleNavMeshGameObjects(_isPinned);
}

// Records a note that already lies on its solved cell, but raises no event, unlike CheckIfSolved.
void VevazuNote::Start() { _isSolved = GridCell::Same(NoteTransform().LocalPosition(), _solvedPosition); }

// ---------------------------------------------------------------------------
// Lift, drop and swap

void VevazuNote::PickUpNote(Transform& carrier, bool isSwitch) {
  Transform& note = NoteTransform();
  note.SetParent(&carrier, true);
  SetColliderEnabled(false);
  _isSolved = false;
  carried_ = true;
  dropping_ = false;
  if (UpdateSortingGroup* lift = _updateSortingGroup.Get()) lift->PickUp(this);
  // StartMove overwrites the handle, so the old motion has to be stopped first; otherwise two
  // routines would write the same transforms.
  StopRoutine(_currentCoroutine);
  float side = carrier.Position().x > note.Position().x ? 1.0f : -1.0f;
  StartMove(Vector3{0, 0, -0.1f}, kSwapBow * side, isSwitch, false);
}

void VevazuNote::PlaceNoteAt(Vector3 targetPosition, bool isSwitch) {
  Transform& note = NoteTransform();
  // Read before SetParent replaces the parent, because the side of the arc depends on where the
  // note comes from. A hand at x = 3 and a target at x = 1 give side 1 and a bow of -1.25, so a
  // swap arc swings towards +x. Without a parent, x = 0 is used.
  Transform* from = note.Parent();
  float side = (from ? from->Position().x : 0.0f) > targetPosition.x ? 1.0f : -1.0f;
  Vector3 cell = RoundedVector3(targetPosition);
  SceneObject* section = _noteSectionTransform.Get();
  note.SetParent(section ? &section->GetTransform() : nullptr, true);
  // The collider is on from the start of the drop, but CanBePickedUp refuses the note until the
  // move has ended.
  SetColliderEnabled(true);
  if (UpdateSortingGroup* lift = _updateSortingGroup.Get()) lift->Place(this);
  StopRoutine(_currentCoroutine);
  carried_ = false;
  dropping_ = true;
  dropCell_ = cell;
  StartMove(cell, -kSwapBow * side, isSwitch, true);
}

// Call it after the reparenting, since the start is read as a local position. The rotation starts
// from the tile's z tilt alone, so a turn about y left by an interrupted swap is dropped.
void VevazuNote::StartMove(Vector3 end, float bow, bool isSwitch, bool checkForSolve) {
  Transform* mesh = GetMeshTransform();
  Quaternion startRotation = TiltAboutZ(mesh ? SignedDegrees(mesh->LocalEulerAngles().z) : 0.0f);
  Quaternion endRotation = RandomTilt();
  Vector3 start = NoteTransform().LocalPosition();
  // The turn follows the bow: +1.25 gives -4 degrees about y at the peak, -1.25 gives +4.
  float side = bow > 0 ? 1.0f : -1.0f;
  PathFunction path = isSwitch ? CreateArcPath(start, end, bow) : CreateStraightPath(start, end);
  RotationFunction rotation = isSwitch ? Create3DRotation(startRotation, endRotation,
                                                          Quaternion::Euler(0, -kSwapTurn * side, 0))
                                       : CreateFlatRotation(startRotation, endRotation);
  _currentCoroutine = StartRoutine(LerpToTargetPosition(std::move(path), std::move(rotation), kMoveDuration,
                                                        checkForSolve));
}

VevazuNote::PathFunction VevazuNote::CreateStraightPath(Vector3 start, Vector3 end) {
  return [start, end](float t) { return start + (end - start) * t; };
}

VevazuNote::PathFunction VevazuNote::CreateArcPath(Vector3 start, Vector3 end, float height) {
  // From (0, 0) to (0, 2) with height 1.25 the control point is (-1.25, 1), and the curve passes
  // (-0.625, 1) at t = 0.5.
  Vector3 control = (start + end) * 0.5f + Vector3{-height, 0, 0};
  return [start, end, control](float t) {
    t = Maths::Clamp01(t);
    return Vector3::LerpUnclamped(Vector3::LerpUnclamped(start, control, t), Vector3::LerpUnclamped(control, end, t), t);
  };
}

VevazuNote::RotationFunction VevazuNote::CreateFlatRotation(Quaternion start, Quaternion end) {
  return [start, end](float t) { return Quaternion::Lerp(start, end, t); };
}

VevazuNote::RotationFunction VevazuNote::Create3DRotation(Quaternion start, Quaternion end, Quaternion mid) {
  Quaternion peak = Quaternion::Lerp(start, end, 0.5f) * mid;
  return [start, peak](float t) {
    // The sine is 0 at t = 0, 1 at 0.5 and 0 again at 1, so `end` shapes only the peak and a
    // swapped tile comes to rest with the tilt it started with.
    Quaternion q = Quaternion::LerpUnclamped(start, peak, std::sin(Maths::Pi * t));
    Vector3 e = q.EulerAngles();
    float z = Maths::Clamp(SignedDegrees(e.z), -kMaxTilt, kMaxTilt);
    return Quaternion::Euler(e.x, e.y, z);
  };
}

Routine VevazuNote::LerpToTargetPosition(PathFunction pathFn, RotationFunction rotationFn, float animDuration,
                                         bool checkForSolve) {
  Vector3 initialScale = NoteTransform().LocalScale();
  float f = 0;
  while (f <= 1) {
    // Path and rotation follow the eased progress, while the scale pop below follows the raw f.
    float e = Easing::easeInOutQuad(0, 1, f);
    NoteTransform().SetLocalPosition(pathFn(e));
    if (Transform* mesh = GetMeshTransform()) {
      mesh->SetLocalRotation(rotationFn(e));
      // The tile pops: from the note's scale up to about 1.35 near f = 0.36, settling at 0.96.
      float h = kRestingScale + kRestingScale * std::sin(Maths::Pi * f) * std::exp(-2 * f);
      float k = Maths::Clamp01(Easing::easeOutExpo(0, 1, f));
      mesh->SetLocalScale(Vector3::LerpUnclamped(initialScale, Vector3{h, h, h}, k));
    }
    co_await NextFrame{};
    f += Time::DeltaTime() / animDuration;
  }
  // The loop can stop short of the end: with frames of 0.02 s and a duration of 0.25 s, f grows by
  // 0.08 and its last pass is at 0.96. The note is therefore put on its end point here, before the
  // solve test compares cells.
  NoteTransform().SetLocalPosition(pathFn(1));
  if (Transform* mesh = GetMeshTransform()) {
    mesh->SetLocalRotation(rotationFn(1));
    mesh->SetLocalScale(Vector3{kRestingScale, kRestingScale, kRestingScale});
  }
  // Still moving while the solve runs: the solve's listeners see the arriving note in motion.
  if (checkForSolve) CheckIfSolved();
  _currentCoroutine.Clear();
}

// Compares section-local positions, so it is meaningful only while the note is a child of its
// section, not of a carrier.
void VevazuNote::CheckIfSolved() {
  if (GridCell::Same(NoteTransform().LocalPosition(), _solvedPosition)) {
    _isSolved = true;
    OnCheckForSectionSolved.Raise();
  } else {
    _isSolved = false;
  }
}

bool VevazuNote::CanBePickedUp() const { return !_isPinned && !IsMoving() && HasActiveCollider(); }

bool VevazuNote::IsAtCell(Vector3 cell, bool returnPinnedNotes) const {
  // The cell test first: it rules out nearly every note of a lookup.
  if (!GridCell::Same(NoteTransform().Position(), cell)) return false;
  // A note at rest in a carrier is neither pinned nor moving, so it passes if its world position
  // matches the cell; BoardCell is the lookup that leaves it out.
  return returnPinnedNotes || !(_isPinned || IsMoving());
}

std::optional<Vector3> VevazuNote::BoardCell() const {
  // carried_ stays set after the lift has ended, until PlaceNoteAt clears it.
  if (carried_) return std::nullopt;
  // The section sits at the origin, so the drop's section-local cell is its world cell.
  if (dropping_ && IsMoving()) return dropCell_;
  return GridCell::Round(NoteTransform().Position());
}

// ---------------------------------------------------------------------------
// Wobbles

void VevazuNote::ScaleUp() {
  StopRoutine(_currentCoroutine);
  // If this stayed set from an earlier drop, BoardCell would take the scale-in for a drop and
  // return the old dropCell_.
  dropping_ = false;
  _currentCoroutine = StartRoutine(ScaleNote(Random::Range(0.0f, 0.25f)));
}

Routine VevazuNote::ScaleNote(float delay) {
  NoteTransform().SetLocalScale(Vector3::One() * 0.001f);
  // Off before the wait, so the note cannot be pressed during the delay or the 1 s of growth that
  // follows.
  SetColliderEnabled(false);
  co_await WaitForSeconds{delay};
  float f = 0;
  while (f <= 1) {
    if (SceneObject* mesh = _meshTransform.Get()) mesh->SetActive(true);
    NoteTransform().SetLocalScale(Vector3::One() * Easing::easeInOutSine(0.001f, 1, f));
    co_await NextFrame{};
    f += Time::DeltaTime();
  }
  NoteTransform().SetLocalScale(Vector3::One());
  SetColliderEnabled(true);
  _currentCoroutine.Clear();
}

void VevazuNote::TryFailedPickUp() {
  // A shake must not replace a running drop, which would leave the note between cells without its
  // solve test.
  if (IsMoving()) return;
  _currentCoroutine = StartRoutine(CantBePickedUpRoutine());
}

Routine VevazuNote::CantBePickedUpRoutine() {
  float f = 0;
  while (f <= 1) {
    // Only the tile moves, so cell lookups are unaffected. It swings right, left and right by
    // 0.04, at f = 1/6, 1/2 and 5/6, within 0.2 s.
    if (Transform* mesh = GetMeshTransform()) mesh->SetLocalPosition({0.04f * std::sin(3 * Maths::Pi * f), 0, 0});
    co_await WaitForEndOfFrame{};
    f += 5 * Time::DeltaTime();
  }
  if (Transform* mesh = GetMeshTransform()) mesh->SetLocalPosition({0, 0, 0});
  _currentCoroutine.Clear();
}

// The handle is not kept, so a new motion does not stop the bounce.
void VevazuNote::CelebrateSolving() { StartRoutine(CelebrateSolvingRoutine()); }

Routine VevazuNote::CelebrateSolvingRoutine() {
  float f = 0;
  while (f <= 1) {
    if (Transform* mesh = GetMeshTransform()) {
      float wave = std::sin(Maths::Pi * f);
      mesh->SetLocalPosition({0, 0.04f * wave, 0});
      // The exponential damps the swelling: at f = 0.5 the scale is 0.96 + 0.24 * 0.223, about
      // 1.01, while the hop is at its full 0.04.
      float s = kRestingScale + 0.24f * wave * std::exp(-3 * f);
      mesh->SetLocalScale({s, s, s});
    }
    co_await NextFrame{};
    f += 3 * Time::DeltaTime();
  }
  if (Transform* mesh = GetMeshTransform()) {
    mesh->SetLocalPosition({0, 0, 0});
    mesh->SetLocalScale({kRestingScale, kRestingScale, kRestingScale});
  }
}

// ---------------------------------------------------------------------------
// Pinning

void VevazuNote::Pin() {
  // Nothing sets this back to false. CanBePickedUp refuses the note from here on, though its
  // collider stays on.
  _isPinned = true;
  NoteTransform().Owner().SetStatic(true);
  if (SetFloatMaterialPropertyBlock* glow = _PickUpProperty.Get()) glow->Owner().SetStatic(true);
  if (UpdateSortingGroup* lift = _updateSortingGroup.Get()) lift->DisableSortingGroup();
  ToggleNavMeshGameObjects(true);
}

void VevazuNote::ToggleNavMeshGameObjects(bool setActive) {
  for (auto& piece : _NavMeshObjects)
    if (SceneObject* o = piece.Get()) o->SetActive(setActive);
}

// An unset _transform is not reported, because NoteTransform falls back to the component's own
// object.
void VevazuNote::CheckContent(ContentCheck& check) const {
  if (!_meshTransform) check.Error("_meshTransform", "is not set; the note has no tile to tilt and scale");
  if (!_boxCollider) check.Error("_boxCollider", "is not set; the note cannot be pressed");
  if (!_PickUpProperty) check.Error("_PickUpProperty", "is not set; the note has no glow writer");
  if (!_updateSortingGroup) check.Error("_updateSortingGroup", "is not set; the note is not lifted above the board");
  if (!GridCell::IsWhole(_startPosition))
    check.Warning("_startPosition", CellText(_startPosition) + " is not a whole-number cell; the note starts off the grid");
  if (!GridCell::IsWhole(_solvedPosition))
    check.Warning("_solvedPosition",
                  CellText(_solvedPosition) + " is not a whole-number cell; a drop always lands on whole numbers, so the "
                                              "note can never be solved");
}
