#pragma once
// Page fold, spline and random decoration: a sheet whose corner the player
// peels with the pointer, a Catmull-Rom spline through control objects (sampled
// points and length), and small decoration components that pick a random mesh,
// tilt an object by a small random angle, or only mark an object as movable on
// the grid.

#include <vector>

#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

// Peels a corner of its sheet while the pointer is held: "MouseClick" of the
// player-input component's actions starts and ends the fold, "MousePosition"
// moves it. The fold mask sits between the corner and the pointer, turned along
// it; the back side follows the pointer, tilted by twice the fold angle.
class FoldableSprite : public Component {
 public:
  Ref<PlayerInput> _input;  // its actions asset holds "MousePosition" and "MouseClick"
  Ref<Camera> _camera;      // turns the pointer into a world point
  Ref<SceneObject> _mask;   // the fold mask
  Ref<SceneObject> _back;   // the sheet's back side, shown while folding

  template <class B>
  static void Describe(B& t) {
    t.Field("_input", &FoldableSprite::_input);
    t.Field("_camera", &FoldableSprite::_camera);
    t.Field("_mask", &FoldableSprite::_mask);
    t.Field("_back", &FoldableSprite::_back);
    t.Check(&FoldableSprite::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // "MousePosition" performed: the pointer's screen point, and its world point
  // on the plane z = 0 in front of the camera.
  void UpdateMovement(const InputActionContext& context);
  // "MouseClick" started: shows the back side and starts folding.
  void StartMoving(const InputActionContext& context);
  // "MouseClick" canceled: hides the back side and stops folding.
  void StopMovement(const InputActionContext& context);
  bool IsFolding() const { return fold_.IsRunning(); }

  Vector3 MousePosition() const { return _mousePosition; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine Fold();
  void FoldStep(Vector3 corner);
  Ref<SceneObject> _cameraTransform;
  Vector2 _screenPosition;
  Vector3 _mousePosition{0, 0, 0};
  Vector3 _mousePositionLastFrame{0, 0, 0};
  SubscriptionSet actions_;
  RoutineHandle fold_;
  bool warned_ = false;
};

// A uniform Catmull-Rom curve through the local positions of its control points,
// from the second to the next-to-last; sampled `_division` + 1 times per segment.
class CatmullRomSpline : public Component {
 public:
  std::vector<Ref<SceneObject>> _points;  // the control points, in order
  float _sphereSize = 0.1f;               // radius of the control-point marks in the level editor
  int _division = 8;                      // samples per segment (0 or less: none)

  template <class B>
  static void Describe(B& t) {
    t.Field("_points", &CatmullRomSpline::_points);
    t.Field("_sphereSize", &CatmullRomSpline::_sphereSize);
    t.Field("_division", &CatmullRomSpline::_division);
  }

  // The point at t (0..1) of the segment from p0 to p1, with pMi1 before and p2 after.
  static Vector3 CatmullRomSplineInterp(Vector3 pMi1, Vector3 p0, Vector3 p1, Vector3 p2, float t);
  // (points - 3) x (_division + 1) positions: every segment from t = 0 to t = 1,
  // so the joint of two segments is listed twice. Fewer than four points, or a
  // `_division` below 1, give none. Destroyed points are left out.
  std::vector<Vector3> GetPositions() const;
  // The length of the polyline through GetPositions().
  float GetLength() const;
};

// A spline for a line renderer; the same curve.
class CatmullRomLineRenderer : public CatmullRomSpline {};
// A spline for a 2D edge collider; the same curve.
class CatmullRomEdgeCollider2D : public CatmullRomSpline {};

// Gives its mesh filter a mesh chosen at random from `Meshes` when created.
class RandomMeshPicker : public Component {
 public:
  Ref<MeshFilter> _MeshFilter;
  std::vector<Ref<MeshAsset>> Meshes;  // "asset:..." MeshAssets to choose from

  template <class B>
  static void Describe(B& t) {
    t.Field("_MeshFilter", &RandomMeshPicker::_MeshFilter);
    t.Field("Meshes", &RandomMeshPicker::Meshes);
    t.Operation("PickRandomMesh", &RandomMeshPicker::PickRandomMesh);
    t.Check(&RandomMeshPicker::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The mesh filter's shared mesh becomes a uniformly chosen element of Meshes;
  // with none to choose (or no mesh filter) the mesh stays, with a warning.
  void PickRandomMesh();

  void Awake() override { PickRandomMesh(); }
};

// Tilts an object about z by a random angle within ±degrees when it starts, then
// disables itself.
class RandomRotationAtStart : public Component {
 public:
  Ref<SceneObject> _Transform;  // the object tilted (none: its own, stored here)
  float degrees = 2.0f;

  template <class B>
  static void Describe(B& t) {
    t.Field("_Transform", &RandomRotationAtStart::_Transform);
    t.Field("degrees", &RandomRotationAtStart::degrees);
  }

  void Start() override;
};

// Marks an object as movable on the grid; it has no behaviour of its own.
class MoveableOnGrid : public Component {};
