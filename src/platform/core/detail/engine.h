#pragma once
// The engine: loaded scenes, the frame loop, the frame clock and the systems
// (physics, input, audio, rendering) that hook into the frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/detail/event.h"
#include "platform/core/detail/object.h"

class PositionConstraint;
class RoutineScheduler;

// A loaded scene. The persistent pseudo-scene holds objects kept across loads.
class Scene {
 public:
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  bool IsPersistent() const { return persistent_; }
  bool IsLoaded() const { return loaded_; }
  // Root objects of this scene in creation order.
  std::vector<SceneObject*> RootObjects() const;

 private:
  friend class Engine;
  std::string path_, name_;
  int buildIndex_ = -1;
  bool persistent_ = false;
  bool loaded_ = true;
};

// A facility that hooks into the frame; hooks default to nothing. Systems run in
// ascending `order` within each hook.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int Order() const { return 0; }
  virtual void OnPollEvents() {}         // platform events, first thing in a frame
  virtual void OnInputUpdate() {}        // after polling, before the fixed steps
  virtual void OnFixedStep(float /*dt*/) {}  // after each fixed step's FixedUpdate
  virtual void OnAfterUpdate() {}        // after Update, before routines resume
  virtual void OnLateUpdateEnd() {}      // after LateUpdate (the frame's state is final)
  virtual void OnRender() {}             // draw the frame
  virtual void OnFrameEnd() {}           // after deferred destruction
  virtual void OnSceneUnloading(Scene& /*scene*/) {}
};

// Where frame times come from: the wall clock, or a fixed step per frame.
struct FrameClockConfig {
  bool fixed = false;
  float fixedFrameSeconds = 1.0f / 60.0f;  // seconds per frame when fixed
  int64_t utcStartTicks = 0;               // fixed clocks: UTC at frame 0 (0 = wall clock at start-up)
  float maxDeltaSeconds = 1.0f / 3.0f;     // scaled frame time never exceeds this (a hitch)
};

class Engine {
 public:
  explicit Engine(FrameClockConfig clock = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (one at a time); null when none exists.
  static Engine* Current() { return s_current; }

  // Runs one frame with the clock's next frame time, or with `dt` seconds.
  void Step();
  void Step(float dt);
  // Runs `frames` frames.
  void Run(int frames) { for (int i = 0; i < frames; ++i) Step(); }

  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);

  // Scenes: the persistent pseudo-scene always exists; the active scene is where new objects go.
  Scene& PersistentScene() { return *persistent_; }
  Scene* ActiveScene() const { return active_; }
  Scene& CreateScene(std::string path, int buildIndex);
  void SetActiveScene(Scene* scene) { active_ = scene; }
  // Deactivates and destroys every object of the scene at once and forgets the scene
  // (its record stays readable until the end of the frame).
  void UnloadScene(Scene& scene);
  std::vector<Scene*> LoadedScenes() const;

  SceneObject* CreateObject(std::string name, Scene* scene = nullptr, Transform* parent = nullptr);
  // While loading, new components get no hooks; ActivateLoaded runs them in order afterwards.
  void BeginLoad() { ++loading_; }
  void EndLoad() { --loading_; }
  bool IsLoading() const { return loading_ > 0; }
  // Runs Awake and OnEnable, in the given order, for the components of those objects
  // that are active in the hierarchy.
  void ActivateLoaded(const std::vector<SceneObject*>& objects);

  // Every scene object of all loaded scenes, in creation order.
  const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }

  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
      if (o->pendingDestroy_ || o->IsDestroyed()) continue;
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      for (auto& c : o->Components())
        if (auto* t = SceneObject::Cast<T>(c.get())) out.push_back(t);
    }
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->pendingDestroy_ || o->IsDestroyed()) continue;
      if (!includeInactive && !o->ActiveInHierarchy()) continue;
      if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  SceneObject* FindObject(std::string_view name, bool includeInactive = false) const;

  void Destroy(Object* object, float delaySeconds = 0);
  void DontDestroyOnLoad(SceneObject* object);
  // Runs the deferred destruction now (the end-of-frame step); tests use it.
  void FlushDestroyed();
  // Deactivates and destroys every scene object at once, persistent ones included
  // (shutdown: before the systems and assets the components use go away).
  void DestroyAllObjects();

  // Application-level notifications to every active component.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  // Calls OnApplicationQuit everywhere once and raises OnQuit; QuitRequested turns true.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }
  Event<> OnQuit;

  // Frame rate pacing for windowed runs (-1: as fast as the display allows).
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  // Position constraints applied after each frame's LateUpdate, in the order they
  // were enabled (PositionConstraint enters and leaves by itself).
  void AddPositionConstraint(PositionConstraint* constraint);
  void RemovePositionConstraint(PositionConstraint* constraint);

  RoutineScheduler& Routines() { return *routines_; }
  const FrameClockConfig& ClockConfig() const { return clock_; }

  struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, fixedDeltaTime = 0.02f;
    double gameTime = 0, unscaledTime = 0, realtime = 0, fixedAccumulator = 0;
    int64_t frameCount = 0;
    int64_t utcStartTicks = 0;
  };
  TimeState& TimeData() { return time_; }
  double RealSecondsSinceStart() const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;
  void RunStarts();
  std::vector<Ref<Component>> ActiveComponents() const;
  void CallHook(int list, void (Component::*hook)());
  void Activate(SceneObject& object);
  void Deactivate(SceneObject& object);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void AwakeAndEnable(Component& c);
  void DestroyNow(Object* object);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& c);
  void AddUpdatable(Component& c);
  void RemoveUpdatable(Component& c);
  void CompactUpdatables();

  static Engine* s_current;
  FrameClockConfig clock_;
  std::chrono::steady_clock::time_point startWall_, lastWall_;
  TimeState time_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<Scene>> unloadedScenes_;  // freed at the end of the frame
  Scene* persistent_ = nullptr;
  Scene* active_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  // Started, enabled components per per-frame hook (fixed, update, late), in the
  // order they joined; removals leave holes compacted at the end of the frame.
  struct HookList {
    std::vector<Component*> items;
    size_t dead = 0;
  };
  HookList hookLists_[3];
  std::vector<Component*> pendingStart_;
  std::vector<Ref<Object>> pendingDestroy_;
  struct DelayedDestroy { Ref<Object> object; double at; };
  std::vector<DelayedDestroy> delayedDestroy_;
  std::vector<EngineSystem*> systems_;
  std::vector<PositionConstraint*> constraints_;
  std::unique_ptr<RoutineScheduler> routines_;
  int loading_ = 0;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  bool objectsDirty_ = false;
};
