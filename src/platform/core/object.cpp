/*
 * Gives objects an identity, a shared life record and a readable type name, and keeps the
 * transform tree with the activation rules that hang on it. World poses are not stored: they are
 * worked out on demand by walking up the parents. An object is active only when its own flag and
 * those of its ancestors are set, so reparenting and SetActive compare that result before and
 * after the change and call the engine only if it differs. Components join in through Attach and
 * SetEnabled, which ask the same question. Without a current engine, or with hooksDeferred_ set,
 * the data changes but no hooks run.
 */
#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/core.h"
#include "platform/core/detail/hooks.h"

namespace {
// Ids start at 1 and rise by one per constructed object.
uint64_t g_nextInstanceId = 1;
}

CoreHooks& CoreHooks::Get() {
  static CoreHooks h;
  return h;
}

// The life record is shared, so whoever holds a copy can outlast the object and still ask whether
// it is alive.
Object::Object() : id_(g_nextInstanceId++), life_(std::make_shared<ObjectLife>()) { life_->object = this; }

Object::~Object() {
  life_->alive = false;
  life_->object = nullptr;
}

// The hook may supply a name of its own; an empty answer falls back to the C++ type.
std::string Object::TypeName() const {
  if (CoreHooks::Get().typeName) {
    std::string n = CoreHooks::Get().typeName(*this);
    if (!n.empty()) return n;
  }
  return ShortTypeName(typeid(*this));
}

void Object::Destroy(Object* object) {
  if (object && Engine::Current()) Engine::Current()->Destroy(object);
}
void Object::Destroy(Object* object, float delaySeconds) {
  if (object && Engine::Current()) Engine::Current()->Destroy(object, delaySeconds);
}
void Object::DontDestroyOnLoad(SceneObject* object) {
  if (object && Engine::Current()) Engine::Current()->DontDestroyOnLoad(object);
}

// Collects identifier characters in a token, drops the token at a colon and emits it at other
// punctuation. "game::Box<ui::Item, int>" becomes "Box<Item,int>".
std::string ShortTypeName(const std::type_info& type) {
  int status = 0;
  // With a null buffer the function allocates the result with malloc, hence the free below; on
  // failure it returns null, which free accepts.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Must go first: the loop below only drops identifiers before a colon and would keep the
  // parentheses. 23 is the length of the searched text.
  for (size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;) name.erase(at, 23);
  // Drop namespaces and "class "/"struct " noise, keeping template arguments readable.
  std::string out;
  std::string token;
  for (char ch : name) {
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
      token.push_back(ch);
    } else if (ch == ':') {
      token.clear();
    } else {
      out += token;
      token.clear();
      if (ch != ' ') out.push_back(ch);
    }
  }
  out += token;
  return out;
}

// ---------------------------------------------------------------------------
// Transform

int Transform::SiblingIndex() const {
  if (!parent_) return 0;
  auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

// Out-of-range indexes are clamped: with three children, 10 becomes 2. Erasing before inserting
// makes the index the final position, so moving A in A B C to 2 gives B C A.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& c = parent_->children_;
  int last = static_cast<int>(c.size()) - 1;
  index = index < 0 ? 0 : (index > last ? last : index);
  int from = SiblingIndex();
  if (from == index) return;
  c.erase(c.begin() + from);
  c.insert(c.begin() + index, this);
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// The walk starts at this transform, so it counts as its own child. SetParent relies on that to
// refuse a transform as its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Searches direct children only and returns the first match in sibling order.
Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->Owner().Name() == childName) return c;
  return nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // A cycle would make the walks up the parents, such as Root and ActiveInHierarchy, run forever.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("Transform: cannot parent '" + owner_->Name() + "' under its own descendant '" +
               parent->owner_->Name() + "'");
    return;
  }
  // Pose and activity depend on the parent chain, so they must be read before parent_ changes.
  Vector3 worldPos = Position();
  Quaternion worldRot = Rotation();
  Vector3 worldScale = LossyScale();
  bool wasActive = owner_->ActiveInHierarchy();
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
  }
  parent_ = parent;
  Touch();
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Divides out the new parent's scale: a world scale of 6 under a parent scaled by 2 needs a
    // local 3. An axis the parent flattens to zero gets 0 instead of a division by zero.
    Vector3 ps = parent_ ? parent_->LossyScale() : Vector3::One();
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                   ps.z != 0 ? worldScale.z / ps.z : 0};
  }
  // A reparented object belongs to its new parent's scene.
  if (parent_ && parent_->owner_->scene_ != owner_->scene_) {
    // The whole subtree moves to the new scene, not just this object. An object that becomes a
    // root keeps the scene it had.
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->owner_->scene_ = parent_->owner_->scene_;
      for (Transform* c : t->children_) stack.push_back(c);
    }
  }
  bool nowActive = owner_->ActiveInHierarchy();
  if (wasActive != nowActive && Engine::Current() && !owner_->hooksDeferred_) {
    if (nowActive) Engine::Current()->Activate(*owner_);
    else Engine::Current()->Deactivate(*owner_);
  }
}

// Scales, rotates, then translates, and hands the result to the parent. At position 1 with scale 2
// and no rotation, local 3 becomes 7 on that axis.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse order, outermost parent first: 7 becomes 6, then 3. An axis
// with zero scale cannot be inverted and yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vector3 q = localRotation_.Inverse() * (p - localPosition_);
  return {localScale_.x != 0 ? q.x / localScale_.x : 0, localScale_.y != 0 ? q.y / localScale_.y : 0,
          localScale_.z != 0 ? q.z / localScale_.z : 0};
}

Vector3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

Quaternion Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion q) {
  // Normalizing keeps rounding errors in the product from building up over repeated calls.
  localRotation_ = parent_ ? (parent_->Rotation().Inverse() * q).Normalized() : q;
  Touch();
}

Vector3 Transform::LossyScale() const {
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

// ---------------------------------------------------------------------------
// SceneObject

SceneObject::~SceneObject() {
  // Runs before the member vector releases its components, so they are all marked before the first
  // one is freed.
  for (auto& c : components_) c->MarkDead();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  Engine* e = Engine::Current();
  if (!e) {
    Log::Error("SceneObject::Create without an engine");
    return nullptr;
  }
  return e->CreateObject(std::move(name), nullptr, parent);
}

bool SceneObject::ActiveInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_->activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = ActiveInHierarchy();
  activeSelf_ = active;
  bool now = ActiveInHierarchy();
  Engine* e = Engine::Current();
  // Switching an object under an inactive parent leaves was and now both false, so only the flag
  // is stored.
  if (was == now || !e || hooksDeferred_ || IsDestroyed()) return;
  if (now) e->Activate(*this);
  else e->Deactivate(*this);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner must be set before AwakeAndEnable can run on the component. The returned pointer
  // does not own; components_ does.
  c->owner_ = this;
  components_.push_back(std::move(component));
  Engine* e = Engine::Current();
  if (e && !hooksDeferred_ && !pendingDestroy_ && ActiveInHierarchy()) e->AwakeAndEnable(*c);
  return c;
}

// ---------------------------------------------------------------------------
// Component

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Engine* e = Engine::Current();
  if (!e || !owner_ || owner_->hooksDeferred_ || IsDestroyed()) return;
  if (enabled) {
    // enabledActive_ keeps the two engine calls paired: a component that has it set is not enabled
    // again, and one without it is not disabled.
    if (owner_->ActiveInHierarchy() && !enabledActive_ && !pendingDestroy_) e->AwakeAndEnable(*this);
  } else if (enabledActive_) {
    e->DisableComponent(*this);
  }
}
