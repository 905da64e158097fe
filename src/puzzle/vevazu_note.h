#pragma once
// One puzzle note: a paper tile on a whole-number cell of its section, with its
// start and solved cells, the lift into the hand, the drop onto a cell and the
// swap arcs, the reveal scale-in, the refusal shake, the celebration bounce,
// pinning and the solved test.

#include <functional>
#include <optional>
#include <vector>

#include "foundation/grid_cells.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "puzzle/note_visuals.h"

// A note lies on the board as a child of its section (whose transform is the
// world's identity, so section-local cells are world cells). "Moving" means a
// motion (lift, drop, scale-in or refusal shake) runs; a new motion stops the
// running one first. A drop's solve test runs at the end of the move while the
// note still counts as moving.
class VevazuNote : public Component, public INoteMotion {
 public:
  using PathFunction = std::function<Vector3(float)>;
  using RotationFunction = std::function<Quaternion(float)>;

  Ref<SceneObject> _transform;          // the note's own object, moved and reparented (none: this one)
  Ref<SceneObject> _meshTransform;      // the visible tile: tilt, swing, wobble and scale pops act on it
  Ref<BoxCollider> _boxCollider;        // the press target; off in the hand and while scaling in
  Ref<SetFloatMaterialPropertyBlock> _PickUpProperty;  // the glow
  Ref<UpdateSortingGroup> _updateSortingGroup;         // the sorting lift
  std::vector<Ref<SceneObject>> _NavMeshObjects;       // walkable pieces, active exactly while pinned
  Vector3 _startPosition;               // start cell, section-local
  Vector3 _solvedPosition;              // solved cell, section-local

  static constexpr float kMoveDuration = 0.25f;   // seconds of a lift or a drop
  static constexpr float kRestingScale = 0.96f;   // the tile's scale on the board
  static constexpr float kSwapBow = 1.25f;        // sideways reach of a swap arc
  static constexpr float kSwapTurn = 4.0f;        // degrees about y at a swap's peak
  static constexpr float kMaxTilt = 1.0f;         // degrees of the random tilt about z

  template <class B>
  static void Describe(B& t) {
    t.Field("_transform", &VevazuNote::_transform);
    t.Field("_meshTransform", &VevazuNote::_meshTransform);
    t.Field("_boxCollider", &VevazuNote::_boxCollider);
    t.Field("_PickUpProperty", &VevazuNote::_PickUpProperty);
    t.Field("_updateSortingGroup", &VevazuNote::_updateSortingGroup);
    t.Field("_NavMeshObjects", &VevazuNote::_NavMeshObjects);
    t.Field("_startPosition", &VevazuNote::_startPosition);
    t.Field("_solvedPosition", &VevazuNote::_solvedPosition);
    t.Operation("CheckIfSolved", &VevazuNote::CheckIfSolved);
    t.Operation("TryFailedPickUp", &VevazuNote::TryFailedPickUp);
    t.Operation("Pin", &VevazuNote::Pin);
    t.Operation("ScaleUp", &VevazuNote::ScaleUp);
    t.Operation("CelebrateSolving", &VevazuNote::CelebrateSolving);
    t.Operation("ToggleNavMeshGameObjects", &VevazuNote::ToggleNavMeshGameObjects);
    t.Check(&VevazuNote::CheckContent);
  }

  // Raised when the note finds itself on its solved cell; its section listens.
  Event<> OnCheckForSectionSolved;

  // Called by its section when the section is created: start cell, a random tilt
  // in [-1, 1] degrees, walkable pieces as pinned.
  void SetUp(Transform& section);
  // Lifts the note into `carrier` (the hand's follower, or the hand in a swap).
  void PickUpNote(Transform& carrier, bool isSwitch);
  // Puts the note down on the cell of `targetPosition`; the solve test runs at the end.
  void PlaceNoteAt(Vector3 targetPosition, bool isSwitch);
  void CheckIfSolved();
  bool GetIsSolved() const { return _isSolved; }
  bool IsPinned() const { return _isPinned; }
  // Not pinned, not moving, collider on.
  bool CanBePickedUp() const;
  bool IsMoving() const override { return _currentCoroutine.IsRunning(); }
  // The refusal shake, only while nothing moves the note.
  void TryFailedPickUp();
  // Final: the note stays where it is, static, drawn with the board, walkable pieces on.
  void Pin();
  Vector3 GetStartPosition() const { return _startPosition; }
  Vector3 GetSolvedPosition() const { return _solvedPosition; }
  bool HasActiveCollider() const;
  bool HasNavMeshs() const { return !_NavMeshObjects.empty(); }
  // Whether the note's world position is the cell of `position`; pinned and moving
  // notes never are unless `returnPinnedNotes`.
  bool IsAt(Vector3 position, bool returnPinnedNotes) const { return IsAtCell(RoundedVector3(position), returnPinnedNotes); }
  // The same for a cell already rounded (lookups round the query once for all notes).
  bool IsAtCell(Vector3 cell, bool returnPinnedNotes) const;
  // The world cell the note lies on, or is being put down on while a drop runs;
  // none while it is in a carrier or on its way there.
  std::optional<Vector3> BoardCell() const;
  // The reveal scale-in after a random delay of up to 0.25 s.
  void ScaleUp();
  // The celebration bounce (1/3 s); it does not make the note moving.
  void CelebrateSolving();
  void ToggleNavMeshGameObjects(bool setActive);
  static Vector3 RoundedVector3(Vector3 position) { return GridCell::Round(position); }

  Transform& NoteTransform() const;
  Transform* GetMeshTransform() const;
  SetFloatMaterialPropertyBlock* GlowWriter() const { return _PickUpProperty.Get(); }
  // The glow read back from its writer (0 without one).
  float Glow() const;
  void SetGlow(float value);

  // Motion builders. t is the eased progress in [0, 1].
  Routine LerpToTargetPosition(PathFunction pathFn, RotationFunction rotationFn, float animDuration,
                               bool checkForSolve);
  static PathFunction CreateStraightPath(Vector3 start, Vector3 end);
  // A quadratic Bezier bowing `height` towards -x halfway (height/2 beside the chord).
  static PathFunction CreateArcPath(Vector3 start, Vector3 end, float height);
  static RotationFunction CreateFlatRotation(Quaternion start, Quaternion end);
  // Out to the peak (the halfway blend turned by `mid`) at t = 0.5 and back to
  // `start` at t = 1, its z tilt held within [-1, 1] degrees.
  static RotationFunction Create3DRotation(Quaternion start, Quaternion end, Quaternion mid);

  void Start() override;

 private:
  // Starts a lift or drop towards `end` (local to the new parent).
  void StartMove(Vector3 end, float bow, bool isSwitch, bool checkForSolve);
  Routine ScaleNote(float delay);
  Routine CantBePickedUpRoutine();
  Routine CelebrateSolvingRoutine();
  void SetColliderEnabled(bool enabled);
  void CheckContent(ContentCheck& check) const;

  Ref<SceneObject> _noteSectionTransform;  // the section's object, remembered at set-up
  bool _isSolved = false;
  bool _isPinned = false;
  RoutineHandle _currentCoroutine;  // the running motion
  bool carried_ = false;            // the last move was a lift into a carrier
  bool dropping_ = false;           // the running motion is a drop onto dropCell_
  Vector3 dropCell_;
};
