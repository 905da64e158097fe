#pragma once
// Contacts and queries over Box2D, in two separate worlds: the "2D" world
// (Collider2D: tap targets and 2D triggers) and the "3D" world (Collider: body
// triggers and note colliders). 3D shapes are projected on the z = 0 plane,
// which is exact for the game's flat levels.
//
// Bodies: a collider with no rigidbody on itself or a parent is static; one
// with a rigidbody moves with its transform (kinematic, or a child of the
// rigidbody's object) or is simulated (a dynamic rigidbody on the collider's own
// object, written back to the transform after each step). As with the engines
// this game was designed against, two static colliders never touch: contacts
// need a rigidbody on at least one side, and a kinematic one is enough.
//
// Contacts: after each simulation step every pair that began or stopped
// touching is reported, in a stable order (by the colliders' creation), to the
// enabled components of both objects (and of the rigidbody's object when it is
// another): OnTriggerEnter/Exit (2D: OnTriggerEnter2D/Exit2D) when either side
// is a trigger, the colliders' OnCollisionEnter/Exit events otherwise. A
// collider that is disabled, deactivated or destroyed while touching reports
// its exits at once, while it still exists.
//
// Frame: with the default simulation mode each world steps in OnFixedStep,
// after the fixed step's FixedUpdate; transforms are read before every step
// and every query, so queries always see where objects are now.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"  // Ray, Bounds

class PhysicsWorld;
class Rigidbody;
class Rigidbody2D;

enum class SimulationMode {
  FixedUpdate = 0,  // step after every fixed step (default)
  Update = 1,       // step once per frame, after Update, with the frame time
  Script = 2,       // step only through Simulate
};
template <>
struct EnumNames<SimulationMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"FixedUpdate", 0}, {"Update", 1}, {"Script", 2}};
};

constexpr int AllLayers = -1;

// One piece of a collider's outline in its object's local space (before scale).
struct ColliderShape {
  enum class Kind { Circle, Polygon, Edge } kind = Kind::Circle;
  Vector2 center;               // circle
  float radius = 0;             // circle
  std::vector<Vector2> points;  // polygon (convex, up to 8) or edge (2)
};

// What colliders share; the 3D and 2D families derive from it.
class ColliderBase : public Component {
 public:
  bool _isTrigger = false;
  template <class B>
  static void Describe(B& t) {
    t.Field("_isTrigger", &ColliderBase::_isTrigger);
  }
  ~ColliderBase() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  int Layer() const { return Owner().Layer(); }
  // World bounds of the projected shape (empty at the object's position when not in a world).
  Bounds GetBounds() const;
  // The nearest point of the shape to `point` (the point itself when inside).
  Vector3 ClosestPoint(Vector3 point) const;
  bool OverlapPoint(Vector2 point) const;
  // True when the collider is in its world (enabled on an active object).
  bool InWorld() const { return proxy_ != nullptr; }

  // Non-trigger contacts with another collider of the same world.
  Event<ColliderBase&> OnCollisionEnter;
  Event<ColliderBase&> OnCollisionExit;

  // The outline, in local space; a change is applied by Refresh.
  virtual void AppendShapes(std::vector<ColliderShape>& out) const = 0;
  virtual bool Is2D() const = 0;
  // The rigidbody this collider moves with (itself or a parent's), or null.
  Component* AttachedBody() const;
  // Rebuilds the collider's body after a change of its fields or rigidbody.
  void Refresh();

  struct Proxy;
  Proxy* InternalProxy() const { return proxy_; }

 private:
  friend class PhysicsWorld;
  Proxy* proxy_ = nullptr;
  PhysicsWorld* world_ = nullptr;
};

// ---------------------------------------------------------------------------
// 3D family (projected).
class Collider : public ColliderBase {
 public:
  bool Is2D() const final { return false; }
  Rigidbody* AttachedRigidbody() const;
};

class SphereCollider : public Collider {
 public:
  Vector3 _center{0, 0, 0};
  float _radius = 0.5f;
  template <class B>
  static void Describe(B& t) {
    ColliderBase::Describe(t);
    t.Field("_center", &SphereCollider::_center);
    t.Field("_radius", &SphereCollider::_radius);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
  float Radius() const { return _radius; }
  void SetRadius(float r) { _radius = r; Refresh(); }
};

class BoxCollider : public Collider {
 public:
  Vector3 _center{0, 0, 0};
  Vector3 _size{1, 1, 1};
  template <class B>
  static void Describe(B& t) {
    ColliderBase::Describe(t);
    t.Field("_center", &BoxCollider::_center);
    t.Field("_size", &BoxCollider::_size);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
  void SetSize(Vector3 s) { _size = s; Refresh(); }
};

// ---------------------------------------------------------------------------
// 2D family.
class Collider2D : public ColliderBase {
 public:
  Vector2 _offset{0, 0};
  template <class B>
  static void Describe(B& t) {
    ColliderBase::Describe(t);
    t.Field("_offset", &Collider2D::_offset);
  }
  bool Is2D() const final { return true; }
  Rigidbody2D* AttachedRigidbody() const;
};

class CircleCollider2D : public Collider2D {
 public:
  float _radius = 0.5f;
  template <class B>
  static void Describe(B& t) {
    Collider2D::Describe(t);
    t.Field("_radius", &CircleCollider2D::_radius);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
  void SetRadius(float r) { _radius = r; Refresh(); }
};

class BoxCollider2D : public Collider2D {
 public:
  Vector2 _size{1, 1};
  template <class B>
  static void Describe(B& t) {
    Collider2D::Describe(t);
    t.Field("_size", &BoxCollider2D::_size);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
  void SetSize(Vector2 s) { _size = s; Refresh(); }
};

// A simple polygon (convex or not; concave outlines are cut into triangles).
class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vector2> _points;
  template <class B>
  static void Describe(B& t) {
    Collider2D::Describe(t);
    t.Field("_points", &PolygonCollider2D::_points);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
};

// An open polyline.
class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vector2> _points;
  template <class B>
  static void Describe(B& t) {
    Collider2D::Describe(t);
    t.Field("_points", &EdgeCollider2D::_points);
  }
  void AppendShapes(std::vector<ColliderShape>& out) const override;
};

// ---------------------------------------------------------------------------
// Rigidbodies. Colliders on this object and its children move with it.
class Rigidbody : public Component {
 public:
  bool _isKinematic = false;  // moved by its transform; otherwise simulated
  float _mass = 1.0f;         // kilograms
  bool _useGravity = true;    // the world's gravity (zero unless set) applies
  template <class B>
  static void Describe(B& t) {
    t.Field("_isKinematic", &Rigidbody::_isKinematic);
    t.Field("_mass", &Rigidbody::_mass);
    t.Field("_useGravity", &Rigidbody::_useGravity);
  }
  void OnEnable() override;
  void OnDisable() override;
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool k);
  Vector3 Velocity() const;
  void SetVelocity(Vector3 v);
};

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
template <>
struct EnumNames<RigidbodyType2D> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}};
};

class Rigidbody2D : public Component {
 public:
  RigidbodyType2D _bodyType = RigidbodyType2D::Dynamic;
  float _mass = 1.0f;
  float _gravityScale = 1.0f;
  template <class B>
  static void Describe(B& t) {
    t.Field("_bodyType", &Rigidbody2D::_bodyType);
    t.Field("_mass", &Rigidbody2D::_mass);
    t.Field("_gravityScale", &Rigidbody2D::_gravityScale);
  }
  void OnEnable() override;
  void OnDisable() override;
  RigidbodyType2D BodyType() const { return _bodyType; }
  void SetBodyType(RigidbodyType2D type);
  Vector2 Velocity() const;
  void SetVelocity(Vector2 v);
};

// ---------------------------------------------------------------------------
// Query results.
struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vector2 point;
  Vector2 normal;
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

// A Box2D world with contact tracking; the physics system owns two.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(bool is2D);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  bool Is2D() const { return is2D_; }
  SimulationMode Mode() const { return mode_; }
  void SetMode(SimulationMode mode) { mode_ = mode; }
  Vector2 Gravity() const;
  void SetGravity(Vector2 g);

  // One step: read transforms, simulate, write simulated bodies back, report contacts.
  void Simulate(float dt);
  // Reads moved transforms into the bodies (queries do it themselves).
  void SyncTransforms();

  std::vector<ColliderBase*> OverlapCircle(Vector2 center, float radius, int layerMask, bool includeTriggers);
  std::vector<ColliderBase*> OverlapPoint(Vector2 point, int layerMask, bool includeTriggers);
  // In-plane ray; the nearest hit.
  bool Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, bool includeTriggers,
               ColliderBase*& collider, Vector2& point, Vector2& normal, float& fraction);
  // A ray through space (the camera's): each shape is met where the ray crosses
  // its object's z plane; the nearest hit within `maxDistance`.
  bool RayIntersection(const Ray& ray, float maxDistance, int layerMask, bool includeTriggers,
                       ColliderBase*& collider, Vector3& point, float& distance);

  // Used by the components.
  void Add(ColliderBase& collider);
  // Takes the collider out; its touching pairs report their exits when `reportExits`.
  void Remove(ColliderBase& collider, bool reportExits = true);
  void RefreshUnder(SceneObject& object);
  // Currently touching pairs (trigger and collision), for tests and tools.
  int TouchingPairCount() const;

  struct Impl;
  Impl& Internal() { return *impl_; }

 private:
  bool is2D_;
  SimulationMode mode_ = SimulationMode::FixedUpdate;
  std::unique_ptr<Impl> impl_;
};

// The engine system that owns both worlds and steps them. One at a time; the
// newest is Current.
class PhysicsSystem final : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;
  static PhysicsSystem* Current() { return s_current; }
  PhysicsWorld& World3D() { return world3D_; }
  PhysicsWorld& World2D() { return world2D_; }

  void OnFixedStep(float dt) override;
  void OnAfterUpdate() override;
  int Order() const override { return 0; }

  // Pointer presses: a press that began on a collider and is released on the
  // same collider calls OnColliderTapped on that object's enabled components.
  // The 2D world is tried before the 3D one, as tap targets are 2D.
  void PointerPressed(const Ray& ray);
  void PointerReleased(const Ray& ray);

 private:
  static PhysicsSystem* s_current;
  PhysicsWorld world3D_{false};
  PhysicsWorld world2D_{true};
  Ref<ColliderBase> pressed_;
};

// Queries of the 3D world (the shapes projected on z = 0).
class Physics {
 public:
  // Colliders overlapping the sphere's circle, in creation order.
  static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                              bool includeTriggers = true);
  static bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = AllLayers,
                      bool includeTriggers = true);
  static void SetSimulationMode(SimulationMode mode);
  static void Simulate(float dt);
};

// Queries of the 2D world.
class Physics2D {
 public:
  static std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius, int layerMask = AllLayers,
                                                   bool includeTriggers = true);
  static Collider2D* OverlapCircle(Vector2 point, float radius, int layerMask = AllLayers,
                                   bool includeTriggers = true);
  static Collider2D* OverlapPoint(Vector2 point, int layerMask = AllLayers, bool includeTriggers = true);
  static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask = AllLayers,
                              bool includeTriggers = true);
  // The camera ray through a screen point against the 2D colliders.
  static RaycastHit2D GetRayIntersection(const Ray& ray, float distance, int layerMask = AllLayers);
  static void SetSimulationMode(SimulationMode mode);
  static void Simulate(float dt);
};

void RegisterPhysicsTypes(TypeRegistry& registry);
