#pragma once
// Objects, weak references, scene objects with transforms, and components.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/detail/maths.h"

class Component;
class Engine;
class Scene;
class SceneObject;
class Collider;
class Collider2D;

// Shared by an object and every reference to it; `alive` drops when the object is destroyed.
struct ObjectLife {
  class Object* object = nullptr;
  bool alive = true;
};

// Base of everything the engine owns: scene objects, components, data assets.
class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  uint64_t InstanceId() const { return id_; }
  // True once the object was destroyed (its memory may already be gone for others;
  // hold a Ref to ask safely).
  bool IsDestroyed() const { return !life_->alive; }
  const std::shared_ptr<ObjectLife>& Life() const { return life_; }
  // The registered type name of this object, or its C++ name when unregistered.
  std::string TypeName() const;

  // Deferred destruction: the object goes at the end of the current frame.
  static void Destroy(Object* object);
  // Destroy after a delay in scaled seconds.
  static void Destroy(Object* object, float delaySeconds);
  // Moves a root scene object (with its children) out of its scene so it survives loads.
  static void DontDestroyOnLoad(SceneObject* object);

 protected:
  Object();
  void MarkDead() { life_->alive = false; }

 private:
  friend class Engine;
  std::string name_;
  uint64_t id_;
  std::shared_ptr<ObjectLife> life_;
};

// A weak reference to an engine object (or an interface an object implements).
// It reads as empty once the object is destroyed. Two empty or destroyed
// references compare equal.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) { Assign(p); }  // NOLINT: references are made from pointers everywhere
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) {  // NOLINT
    Assign(o.Get());
  }

  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { life_.reset(); ptr_ = nullptr; }
  // True when the reference was set to an object that has since been destroyed.
  bool IsStale() const { return life_ && !life_->alive; }

  template <class U>
  bool operator==(const Ref<U>& o) const { return static_cast<const void*>(Get()) == static_cast<const void*>(o.Get()); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

 private:
  void Assign(T* p) {
    ptr_ = p;
    if (!p) return;
    const Object* o;
    if constexpr (std::is_base_of_v<Object, T>) o = p;
    else o = dynamic_cast<const Object*>(p);
    if (o) life_ = o->Life();
    else ptr_ = nullptr;
  }
  std::shared_ptr<ObjectLife> life_;
  T* ptr_ = nullptr;
};

// The pose of a scene object in its parent's space, and its place in the hierarchy.
class Transform {
 public:
  SceneObject& Owner() const { return *owner_; }
  Transform* Parent() const { return parent_; }
  const std::vector<Transform*>& Children() const { return children_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  int SiblingIndex() const;
  // Moves this transform to `index` among its parent's children (clamped to the
  // list; drawing and child lookups follow the new order). A root keeps its place.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->ChildCount() - 1 : 0); }
  Transform* Root();
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  Transform* Find(std::string_view childName) const;  // direct child by name

  // Reparent; keepWorldPose recomputes the local pose so the world pose stays.
  void SetParent(Transform* parent, bool keepWorldPose = true);

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; Touch(); }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; Touch(); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; Touch(); }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); Touch(); }

  // A stamp of the last change to this transform's world pose: it grows whenever
  // its local pose or its parent changes, or that of any ancestor. Equal stamps
  // mean an unchanged world pose, so a cache of it (the physics bodies) can skip
  // the world-pose maths.
  uint64_t WorldPoseStamp() const {
    uint64_t stamp = poseStamp_;
    for (const Transform* t = parent_; t; t = t->parent_) stamp = t->poseStamp_ > stamp ? t->poseStamp_ : stamp;
    return stamp;
  }

  Vector3 Position() const;
  void SetPosition(Vector3 p);
  Quaternion Rotation() const;
  void SetRotation(Quaternion q);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 LossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
  Vector3 Right() const { return Rotation() * Vector3{1, 0, 0}; }
  Vector3 Up() const { return Rotation() * Vector3{0, 1, 0}; }
  Vector3 Forward() const { return Rotation() * Vector3{0, 0, 1}; }
  void Translate(Vector3 delta) { SetPosition(Position() + delta); }
  // Turns so that forward points along `direction` with `up` kept as near as possible.
  void LookAlong(Vector3 direction, Vector3 up = {0, 1, 0}) { SetRotation(Quaternion::LookRotation(direction, up)); }

 private:
  friend class SceneObject;
  friend class Engine;
  // Every change takes a new stamp from one clock, so the largest stamp along a
  // parent chain names the chain's latest change.
  void Touch() { poseStamp_ = ++s_poseClock; }
  static inline uint64_t s_poseClock = 0;

  SceneObject* owner_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  uint64_t poseStamp_ = ++s_poseClock;
};

// A named object in a scene: transform, tag, layer, static flag, active flag, components.
class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  // A new active object at the origin of the active scene.
  static SceneObject* Create(std::string name, Transform* parent = nullptr);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  bool IsStatic() const { return static_; }
  void SetStatic(bool s) { static_ = s; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const;
  // Activation and deactivation run the components' hooks synchronously.
  void SetActive(bool active);

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    raw->SetHookMask(T::template HookMaskOf<T>());
    Attach(std::move(c));
    return raw;
  }
  // Adds an already made component (the content loader's path).
  Component* Attach(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = Cast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = Cast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Self first, then children depth first; inactive objects only with includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children())
      if (auto* t = child->Owner().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then up the parent chain.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = &transform_; t; t = t->Parent()) {
      if (!includeInactive && !t->Owner().ActiveInHierarchy()) continue;
      if (auto* c = t->Owner().GetComponent<T>()) return c;
    }
    return nullptr;
  }

  template <class T>
  static T* Cast(Component* c);

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;
  SceneObject() { transform_.owner_ = this; }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = Cast<T>(c.get())) out.push_back(t);
    for (Transform* child : transform_.Children()) child->Owner().CollectInChildren<T>(out, includeInactive);
  }

  Transform transform_;
  Scene* scene_ = nullptr;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool static_ = false;
  bool activeSelf_ = true;
  bool pendingDestroy_ = false;
  bool hooksDeferred_ = false;  // created by a load still in progress
  std::vector<std::unique_ptr<Component>> components_;
};

class RoutineHandle;
class Routine;

// Behaviour attached to a scene object. Hooks run in this order and never otherwise:
// Awake once (first time the object is active), OnEnable on every activation or
// enabling, Start once before the first Update, FixedUpdate/Update/LateUpdate each
// frame while active and enabled, OnDisable on deactivation, disabling and before
// destruction, OnDestroy at destruction (only after Awake).
class Component : public Object {
 public:
  ~Component() override;

  SceneObject& Owner() const { return *owner_; }
  Transform& GetTransform() const { return owner_->GetTransform(); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and past OnEnable.
  bool IsActiveAndEnabled() const { return enabledActive_; }

  template <class T>
  T* GetComponent() const { return owner_->GetComponent<T>(); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const { return owner_->GetComponentInChildren<T>(includeInactive); }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const { return owner_->GetComponentInParent<T>(includeInactive); }

  // Timed routines owned by this component; they end when the object is deactivated
  // or destroyed (not when only the component is disabled). Starting one on an
  // inactive object logs an error and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();
  // Calls this component's registered operation `operation` after `seconds` of
  // scaled time (a routine, so it ends with the object's deactivation).
  void Invoke(const std::string& operation, float seconds);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
  // A pointer press that began on this object's collider was released on it.
  virtual void OnColliderTapped() {}

  // Which per-frame hooks a type overrides, so the frame skips the others. Types made
  // through AddComponent<T> or the type registry get this automatically.
  enum : uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4, kAllHooks = 7 };
  template <class T>
  static constexpr uint8_t HookMaskOf();
  void SetHookMask(uint8_t mask) { hookMask_ = mask; }

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class SceneObject;
  uint8_t hookMask_ = kAllHooks;
  int32_t hookIndex_[3] = {-1, -1, -1};
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledActive_ = false;
  bool started_ = false;
  bool pendingDestroy_ = false;
  int32_t startIndex_ = -1;
};

namespace detail {
// True when T inherits the hook unchanged from Component (an inaccessible override
// counts as overridden).
template <class T, class = void>
struct KeepsFixedUpdate : std::false_type {};
template <class T>
struct KeepsFixedUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>>>
    : std::true_type {};
template <class T, class = void>
struct KeepsUpdate : std::false_type {};
template <class T>
struct KeepsUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::Update), void (Component::*)()>>> : std::true_type {};
template <class T, class = void>
struct KeepsLateUpdate : std::false_type {};
template <class T>
struct KeepsLateUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>>>
    : std::true_type {};
}  // namespace detail

template <class T>
constexpr uint8_t Component::HookMaskOf() {
  return static_cast<uint8_t>((detail::KeepsFixedUpdate<T>::value ? 0 : kHookFixedUpdate) |
                              (detail::KeepsUpdate<T>::value ? 0 : kHookUpdate) |
                              (detail::KeepsLateUpdate<T>::value ? 0 : kHookLateUpdate));
}

template <class T>
T* SceneObject::Cast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) return c;
  else if constexpr (std::is_base_of_v<Component, T> && std::is_final_v<T>) {
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

// The short readable name of a C++ type ("Referencer", "ReferenceRegister<SaveHandler>").
std::string ShortTypeName(const std::type_info& type);
template <class T>
std::string ShortTypeName() { return ShortTypeName(typeid(T)); }
