/*
 * Runs the object world one frame at a time: Step advances the clock, then drives systems,
 * component hooks, routines and destruction in a fixed order. A component goes through Awake and
 * OnEnable into pendingStart_, and after Start into the hook lists that CallHook walks. Destroy
 * only marks and queues, and FlushDestroyed carries it out at the end of the frame; scene unloads
 * and shutdown destroy at once. The start and hook lists hold raw pointers, and each component
 * stores its own index in them, so a removal leaves a null hole and nothing shifts under a running
 * walk.
 */
#include <algorithm>
#include <cassert>

#include "platform/core/core.h"
#include "platform/core/detail/scheduler.h"

Engine* Engine::s_current = nullptr;

// Scans the objects of the whole engine, so the cost grows with the world and not with this scene.
// The result is a snapshot in creation order, which lets callers destroy the roots while they walk
// it.
std::vector<SceneObject*> Scene::RootObjects() const {
  std::vector<SceneObject*> out;
  if (!Engine::Current()) return out;
  for (auto& o : Engine::Current()->Objects())
    if (o->GetScene() == this && !o->GetTransform().Parent() && !o->IsDestroyed()) out.push_back(o.get());
  return out;
}

Engine::Engine(FrameClockConfig clock) : clock_(clock), routines_(std::make_unique<RoutineScheduler>()) {
  assert(!s_current && "one Engine at a time");
  s_current = this;
  startWall_ = lastWall_ = std::chrono::steady_clock::now();
  time_.utcStartTicks = clock_.utcStartTicks;
  if (clock_.fixed && time_.utcStartTicks == 0) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds to 100 ns ticks: one second after the Unix epoch is 1,000,000,000 / 100 =
    // 10,000,000 ticks on top of UnixEpochTicks.
    time_.utcStartTicks = Time::UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
  }
  auto p = std::make_unique<Scene>();
  p->name_ = "DontDestroyOnLoad";
  p->persistent_ = true;
  persistent_ = p.get();
  // Created before any other scene, so CreateObject has a scene to fall back on even when none is
  // active.
  scenes_.push_back(std::move(p));
}

Engine::~Engine() {
  // Objects go first, while s_current and the systems are still set, because the OnDisable and
  // OnDestroy hooks run here may use them.
  DestroyAllObjects();
  systems_.clear();
  s_current = nullptr;
}

void Engine::DestroyAllObjects() {
  routines_->Clear();
  // Everything goes as at a scene unload: OnDisable, then OnDestroy.
  std::vector<Ref<SceneObject>> roots;
  for (auto& o : objects_)
    if (!o->GetTransform().Parent()) roots.emplace_back(o.get());
  // A hook run for one root may destroy another, so each is looked up through its Ref just before
  // its turn.
  for (auto& r : roots)
    if (auto* o = r.Get()) DestroyObjectNow(*o);
  // Cleared a second time because the hooks above may have started new routines.
  routines_->Clear();
  objects_.clear();
  // These lists refer to components and objects that were just freed, so they must be emptied with
  // them.
  pendingStart_.clear();
  pendingDestroy_.clear();
  delayedDestroy_.clear();
  for (HookList& l : hookLists_) {
    l.items.clear();
    l.dead = 0;
  }
}

double Engine::RealSecondsSinceStart() const {
  // With a fixed clock, real time is the sum of the steps taken, so it stands still between
  // frames.
  if (clock_.fixed) return time_.realtime;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - startWall_).count();
}

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
  systems_.push_back(system);
  // The stable sort keeps systems of equal Order in the sequence in which they were added.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
}

void Engine::RemoveSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::AddPositionConstraint(PositionConstraint* constraint) {
  if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
    constraints_.push_back(constraint);
}

void Engine::RemovePositionConstraint(PositionConstraint* constraint) {
  constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
}

Scene& Engine::CreateScene(std::string path, int buildIndex) {
  auto s = std::make_unique<Scene>();
  s->path_ = std::move(path);
  // The name is the last path part without its final extension: "levels/Forest.old.scene" gives
  // "Forest.old". A path without a slash or dot is used as it is.
  auto slash = s->path_.find_last_of('/');
  std::string base = slash == std::string::npos ? s->path_ : s->path_.substr(slash + 1);
  auto dot = base.find_last_of('.');
  s->name_ = dot == std::string::npos ? base : base.substr(0, dot);
  s->buildIndex_ = buildIndex;
  Scene* raw = s.get();
  scenes_.push_back(std::move(s));
  if (!active_) active_ = raw;
  return *raw;
}

std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
  return out;
}

void Engine::UnloadScene(Scene& scene) {
  if (scene.persistent_) return;
  // Walks a copy, so a system may add or remove systems while it is being told.
  for (EngineSystem* s : std::vector<EngineSystem*>(systems_)) s->OnSceneUnloading(scene);
  // All roots are deactivated before the first is destroyed, so every OnDisable in this pass still
  // finds the scene's other objects in place. The roots are then collected afresh, since those
  // hooks may have changed them.
  for (SceneObject* root : scene.RootObjects())
    if (root->ActiveInHierarchy() && !root->hooksDeferred_) Deactivate(*root);
  for (SceneObject* root : scene.RootObjects()) DestroyObjectNow(*root);
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->IsDestroyed(); }),
                 objects_.end());
  scene.loaded_ = false;
  if (active_ == &scene) active_ = nullptr;
  // The scene record lives until the end of the frame, so unload notifications can name it.
  for (auto it = scenes_.begin(); it != scenes_.end(); ++it)
    if (it->get() == &scene) {
      unloadedScenes_.push_back(std::move(*it));
      scenes_.erase(it);
      break;
    }
  // The first remaining scene that is not persistent takes over. If there is none, active_ stays
  // null and CreateObject uses the persistent scene.
  if (!active_)
    for (auto& s : scenes_)
      if (!s->persistent_) {
        active_ = s.get();
        break;
      }
}

SceneObject* Engine::CreateObject(std::string name, Scene* scene, Transform* parent) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject());
  o->SetName(std::move(name));
  // A parent decides the scene and overrides the argument, so a new child starts out in the same
  // scene as its parent.
  if (parent) scene = parent->Owner().scene_;
  if (!scene) scene = active_ ? active_ : persistent_;
  o->scene_ = scene;
  // While a load is in progress, the object's hooks are held back until ActivateLoaded clears this
  // flag.
  o->hooksDeferred_ = loading_ > 0;
  SceneObject* raw = o.get();
  objects_.push_back(std::move(o));
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->children_.push_back(&raw->transform_);
  }
  return raw;
}

SceneObject* Engine::FindObject(std::string_view name, bool includeInactive) const {
  for (auto& o : objects_) {
    // Objects marked by Destroy stay in objects_ until the flush but can no longer be found here.
    // Among equal names, the oldest object wins.
    if (o->pendingDestroy_ || o->IsDestroyed()) continue;
    if (!includeInactive && !o->ActiveInHierarchy()) continue;
    if (o->Name() == name) return o.get();
  }
  return nullptr;
}

void Engine::ActivateLoaded(const std::vector<SceneObject*>& objects) {
  // Cleared on the whole batch before any hook runs, so an Awake that reaches a later object of
  // the batch does not find it still deferred.
  for (SceneObject* o : objects) o->hooksDeferred_ = false;
  for (SceneObject* o : objects) {
    if (o->IsDestroyed() || o->pendingDestroy_) continue;
    // Walks by index and reads the size each time, because a hook may add components and move the
    // vector's storage. The active check is repeated since a hook may also switch the object off.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      if (!o->ActiveInHierarchy()) break;
      Component* c = o->components_[i].get();
      if (!c->pendingDestroy_) AwakeAndEnable(*c);
    }
  }
}

// ---------------------------------------------------------------------------
// Lifecycle

void Engine::AwakeAndEnable(Component& c) {
  if (!c.awoken_) {
    // Set before the call, so that Awake cannot run twice if it leads back here.
    c.awoken_ = true;
    c.Awake();
  }
  // Tested only after Awake, which may itself have disabled or destroyed the component, or already
  // enabled it.
  if (c.enabled_ && !c.enabledActive_ && !c.pendingDestroy_ && !c.IsDestroyed() && c.owner_->ActiveInHierarchy())
    EnableComponent(c);
}

void Engine::EnableComponent(Component& c) {
  c.enabledActive_ = true;
  c.OnEnable();
  // OnEnable may have switched the component off again; it must then not enter any list.
  if (!c.enabledActive_) return;
  // A component that has not started waits for RunStarts, which adds it to the hook lists after
  // Start. One that has started returns to them at once. An index of 0 or more means it is already
  // queued.
  if (!c.started_) {
    if (c.startIndex_ < 0) {
      c.startIndex_ = static_cast<int32_t>(pendingStart_.size());
      pendingStart_.push_back(&c);
    }
  } else {
    AddUpdatable(c);
  }
}

void Engine::DisableComponent(Component& c) {
  // The flag and the lists are updated before OnDisable runs, so the hook sees the component as
  // already off and no list still points at it.
  c.enabledActive_ = false;
  RemoveUpdatable(c);
  if (c.startIndex_ >= 0) {
    // Nulled rather than erased: erasing would shift the entries behind it and make their stored
    // startIndex_ wrong.
    pendingStart_[static_cast<size_t>(c.startIndex_)] = nullptr;
    c.startIndex_ = -1;
  }
  c.OnDisable();
}

void Engine::AddUpdatable(Component& c) {
  for (int l = 0; l < 3; ++l) {
    // Bit l of the mask selects list l: 0 is FixedUpdate, 1 Update, 2 LateUpdate. A mask of 5
    // joins lists 0 and 2. The index test prevents a second entry.
    if (!(c.hookMask_ & (1 << l)) || c.hookIndex_[l] >= 0) continue;
    c.hookIndex_[l] = static_cast<int32_t>(hookLists_[l].items.size());
    hookLists_[l].items.push_back(&c);
  }
}

void Engine::RemoveUpdatable(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (c.hookIndex_[l] < 0) continue;
    hookLists_[l].items[static_cast<size_t>(c.hookIndex_[l])] = nullptr;
    c.hookIndex_[l] = -1;
    ++hookLists_[l].dead;
  }
}

// Closes the holes and keeps the order: [A, null, B] becomes [A, B], and B's index drops from 2 to
// 1. It must not run during CallHook, whose position would then point at the wrong entry.
void Engine::CompactUpdatables() {
  for (int l = 0; l < 3; ++l) {
    HookList& list = hookLists_[l];
    if (list.dead == 0) continue;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
      if (Component* c = list.items[r]) {
        c->hookIndex_[l] = static_cast<int32_t>(w);
        list.items[w++] = c;
      }
    }
    list.items.resize(w);
    list.dead = 0;
  }
}

void Engine::RunStarts() {
  if (pendingStart_.empty()) return;
  // The size is read each time, so components enabled by a Start are started in this same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    // The slot is released before Start runs, so disabling the component inside Start does not
    // touch a queue entry already used up.
    pendingStart_[i] = nullptr;
    c->startIndex_ = -1;
    if (!c->enabledActive_ || c->started_) continue;
    c->started_ = true;
    c->Start();
    if (c->enabledActive_) AddUpdatable(*c);
  }
  pendingStart_.clear();
}

void Engine::CallHook(int list, void (Component::*hook)()) {
  // Components enabled during the walk join at the end and are not skipped;
  // removed ones leave a hole that is compacted at the end of the frame.
  std::vector<Component*>& items = hookLists_[list].items;
  // An index is used because a hook may append to this vector, which can move its storage and
  // break iterators.
  for (size_t i = 0; i < items.size(); ++i)
    if (Component* c = items[i]) (c->*hook)();
}

// Lists a parent before its children, depth first. With onlyActiveSelf, a child that is off is
// left out with everything below it; the root itself is added without a test.
static void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out, bool onlyActiveSelf) {
  out.push_back(&root);
  for (Transform* child : root.GetTransform().Children()) {
    SceneObject& o = child->Owner();
    if (onlyActiveSelf && !o.ActiveSelf()) continue;
    CollectSubtree(o, out, onlyActiveSelf);
  }
}

void Engine::Activate(SceneObject& object) {
  std::vector<SceneObject*> objs;
  CollectSubtree(object, objs, true);
  // Hooks may destroy objects of this list, so it is held in Refs and each entry is checked again
  // at its turn.
  std::vector<Ref<SceneObject>> refs(objs.begin(), objs.end());
  for (auto& r : refs) {
    SceneObject* o = r.Get();
    if (!o || o->pendingDestroy_ || !o->ActiveInHierarchy()) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      if (!o->ActiveInHierarchy()) break;
      Component* c = o->components_[i].get();
      if (!c->pendingDestroy_) AwakeAndEnable(*c);
    }
  }
}

void Engine::Deactivate(SceneObject& object) {
  std::vector<SceneObject*> objs;
  CollectSubtree(object, objs, true);
  std::vector<Ref<SceneObject>> refs(objs.begin(), objs.end());
  for (auto& r : refs) {
    SceneObject* o = r.Get();
    if (!o) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->enabledActive_) DisableComponent(*c);
    }
    // Routines end with the object's deactivation. DisableComponent does not touch them, so
    // switching off a single component leaves its routines running.
    routines_->StopOnObject(*o);
  }
}

// ---------------------------------------------------------------------------
// Destruction

void Engine::Destroy(Object* object, float delaySeconds) {
  if (!object || object->IsDestroyed()) return;
  if (delaySeconds > 0) {
    // The delay counts in scaled game time, so it does not run down while the time scale is 0. The
    // object is not marked until the delay is over and stays findable.
    delayedDestroy_.push_back({Ref<Object>(object), time_.gameTime + delaySeconds});
    return;
  }
  if (auto* so = dynamic_cast<SceneObject*>(object)) {
    if (so->pendingDestroy_) return;
    std::vector<SceneObject*> subtree;
    CollectSubtree(*so, subtree, false);
    // The whole subtree is marked at once so that lookups and activation skip it, but only its top
    // is queued.
    for (SceneObject* o : subtree) o->pendingDestroy_ = true;
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c->pendingDestroy_) return;
    c->pendingDestroy_ = true;
  }
  pendingDestroy_.emplace_back(object);
}

void Engine::FlushDestroyed() {
  bool any = false;
  // OnDestroy hooks may queue further objects, so batches are taken until the queue is empty.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& r : batch)
      if (Object* o = r.Get()) {
        DestroyNow(o);
        any = true;
      }
  }
  // objectsDirty_ also covers objects that went through DestroyObjectNow without passing this
  // queue.
  if (any || objectsDirty_) {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->IsDestroyed(); }),
                   objects_.end());
    objectsDirty_ = false;
  }
}

void Engine::DestroyNow(Object* object) {
  if (auto* so = dynamic_cast<SceneObject*>(object)) {
    if (so->ActiveInHierarchy() && !so->hooksDeferred_) Deactivate(*so);
    DestroyObjectNow(*so);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(*c);
  } else {
    // Data assets are owned by the content store; a destroy only marks them.
    object->MarkDead();
  }
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.IsDestroyed()) return;
  if (c.enabledActive_) DisableComponent(c);
  c.pendingDestroy_ = true;
  routines_->StopOwnedBy(c);
  // A component that never had its Awake gets no OnDestroy either. Routines are stopped again
  // afterwards in case the hook started one.
  if (c.awoken_) c.OnDestroy();
  routines_->StopOwnedBy(c);
  c.MarkDead();
  SceneObject& o = *c.owner_;
  auto& list = o.components_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &c) {
      // This frees c, so nothing may use it from here on.
      list.erase(it);
      break;
    }
}

void Engine::DestroyObjectNow(SceneObject& object) {
  if (object.IsDestroyed()) return;
  if (object.ActiveInHierarchy() && !object.hooksDeferred_) Deactivate(object);
  std::vector<SceneObject*> subtree;
  // Collected after the deactivation and with inactive children included, since those must get
  // OnDestroy too.
  CollectSubtree(object, subtree, false);
  for (SceneObject* o : subtree) {
    o->pendingDestroy_ = true;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->IsDestroyed()) continue;
      if (c->enabledActive_) DisableComponent(*c);
      routines_->StopOwnedBy(*c);
      if (c->awoken_) c->OnDestroy();
      routines_->StopOwnedBy(*c);
    }
  }
  // Detach the subtree from whatever survives it, then free it.
  if (Transform* p = object.transform_.parent_) {
    auto& c = p->children_;
    c.erase(std::remove(c.begin(), c.end(), &object.transform_), c.end());
    object.transform_.parent_ = nullptr;
  }
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) c->MarkDead();
    o->MarkDead();
  }
  // The objects are only marked dead here and stay allocated in objects_ until a later sweep
  // erases them.
  objectsDirty_ = true;
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  Transform* root = object->GetTransform().Root();
  if (root != &object->GetTransform())
    Log::Warning("DontDestroyOnLoad only works for root objects; keeping the root of '" + object->Name() + "'");
  std::vector<SceneObject*> subtree;
  CollectSubtree(root->Owner(), subtree, false);
  // Every object carries its own scene pointer, so the whole tree is moved. UnloadScene then no
  // longer finds its root in the old scene.
  for (SceneObject* o : subtree) o->scene_ = persistent_;
}

// ---------------------------------------------------------------------------
// Application notifications

std::vector<Ref<Component>> Engine::ActiveComponents() const {
  // A snapshot of Refs, so that notification hooks may create or destroy components while the
  // callers walk it.
  std::vector<Ref<Component>> all;
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->enabledActive_) all.emplace_back(c.get());
  return all;
}

void Engine::SendApplicationPause(bool paused) {
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get()) c->OnApplicationPause(paused);
}

void Engine::SendApplicationFocus(bool focused) {
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get()) c->OnApplicationFocus(focused);
}

void Engine::Quit() {
  if (quitRequested_) return;
  // Set before the hooks run, so a Quit called from one of them returns at once.
  quitRequested_ = true;
  for (auto& r : ActiveComponents())
    if (Component* c = r.Get()) c->OnApplicationQuit();
  OnQuit.Raise();
}

// ---------------------------------------------------------------------------
// The frame

void Engine::Step() {
  float dt = clock_.fixedFrameSeconds;
  if (!clock_.fixed) {
    auto now = std::chrono::steady_clock::now();
    dt = std::chrono::duration<float>(now - lastWall_).count();
    lastWall_ = now;
  }
  Step(dt);
}

void Engine::Step(float dt) {
  s_current = this;
  if (dt < 0) dt = 0;
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTime = dt;
  // The cap applies to scaled time only. With a cap of 0.1 and a scale of 2, a dt of 0.5 gives a
  // deltaTime of 0.2, while unscaledTime and realtime still grow by 0.5.
  t.deltaTime = std::min(dt, clock_.maxDeltaSeconds) * t.timeScale;
  t.unscaledTime += dt;
  t.gameTime += t.deltaTime;
  t.realtime += dt;

  auto systems = systems_;
  for (EngineSystem* s : systems) s->OnPollEvents();
  for (EngineSystem* s : systems) s->OnInputUpdate();
  RunStarts();

  // Fixed steps: as many as the scaled time allows, each followed by its systems (physics).
  t.fixedAccumulator += t.deltaTime;
  int steps = 0;
  const int maxSteps = 8;
  // With steps of 0.02, a scaled frame of 0.05 runs two steps and carries 0.01 over to the next
  // frame. The small tolerance keeps rounding from delaying a step that is due.
  while (t.fixedAccumulator + 1e-7 >= t.fixedDeltaTime && steps < maxSteps) {
    t.fixedAccumulator -= t.fixedDeltaTime;
    ++steps;
    float frameDt = t.deltaTime;
    // FixedUpdate sees the step length as its delta time; the frame's own value is put back
    // afterwards.
    t.deltaTime = t.fixedDeltaTime;
    CallHook(0, &Component::FixedUpdate);
    for (EngineSystem* s : systems_) s->OnFixedStep(t.fixedDeltaTime);
    t.deltaTime = frameDt;
    RunStarts();
  }
  // After a frame that reached the limit, the rest is dropped, so a slow frame does not burden the
  // following ones with catch-up steps.
  if (steps == maxSteps) t.fixedAccumulator = 0;

  RunStarts();
  CallHook(1, &Component::Update);
  for (EngineSystem* s : systems_) s->OnAfterUpdate();
  routines_->RunAfterUpdate();
  CallHook(2, &Component::LateUpdate);
  // Constraints see where LateUpdate left their sources; moving an object runs no hook,
  // so the list cannot change while it is walked.
  for (PositionConstraint* c : constraints_) c->Apply();
  for (EngineSystem* s : systems_) s->OnLateUpdateEnd();
  for (EngineSystem* s : systems_) s->OnRender();
  routines_->RunEndOfFrame();

  if (!delayedDestroy_.empty()) {
    // Moved aside because the entries not yet due are put back into the same list. Due ones are
    // queued before the flush below and so go in this frame.
    auto delayed = std::move(delayedDestroy_);
    delayedDestroy_.clear();
    for (auto& d : delayed) {
      if (!d.object) continue;
      if (d.at <= t.gameTime) Destroy(d.object.Get());
      else delayedDestroy_.push_back(d);
    }
  }
  FlushDestroyed();
  // Runs after the flush, which leaves new holes as it disables components.
  CompactUpdatables();
  unloadedScenes_.clear();
  for (EngineSystem* s : systems_) s->OnFrameEnd();
}
