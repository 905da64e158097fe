#pragma once
// Persistent singletons and the type-keyed registry of scene services.

#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "platform/content/content.h"

template <class T = void>
class Singleton;

// Base of every persistent manager component (Singleton<> holds what all share).
template <>
class Singleton<void> : public Component {
 public:
  // Set when the application quits; from then on Instance answers nothing.
  static inline bool Quitting = false;

  bool _persistent = true;  // the instance survives scene loads

  void OnApplicationQuit() override { Quitting = true; }

  template <class B>
  static void Describe(B& t) {
    t.Field("_persistent", &Singleton<>::_persistent);
  }

 protected:
  // The creation hook of a manager that survived its duplicate check.
  virtual void OnAwake() {}
};

// At most one live instance of T; found or made lazily by Instance().
template <class T>
class Singleton : public Singleton<> {
 public:
  // The live instance of T: the cached one, else the only active one in the loaded
  // scenes (several: the first, the others' components destroyed with a warning),
  // else a new object "(Singleton)T". Nothing once the application is quitting.
  static T* Instance() {
    if (Quitting) {
      Log::Warning(Prefix() + "Instance will not be returned because the application is quitting.");
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(Lock);
    if (T* cached = _instance.Get()) return cached;
    std::vector<T*> found = FindObjectsOfType<T>(false);
    if (found.empty()) {
      Log::Info(Prefix() +
                "An instance is needed in the scene and no existing instances were found, so a new instance will be "
                "created.");
      SceneObject* o = SceneObject::Create("(Singleton)" + ShortTypeName<T>());
      if (!o) return nullptr;
      T* made = o->AddComponent<T>();
      _instance = made;
      return _instance.Get();
    }
    if (found.size() > 1) {
      Log::Warning(Prefix() + "There should never be more than one Singleton of type " + ShortTypeName<T>() +
                   " in the scene, but " + std::to_string(found.size()) +
                   " were found. The first instance found will be used, and all others will be destroyed.");
      for (size_t i = 1; i < found.size(); ++i) Object::Destroy(found[i]);
    }
    _instance = found[0];
    return found[0];
  }

  void Awake() override {
    T* cached = _instance.Get();
    if (cached && cached != static_cast<T*>(this)) {
      // A duplicate arriving while a live instance exists removes its whole object.
      Owner().SetActive(false);
      Object::Destroy(&Owner());
      return;
    }
    if (_persistent) Object::DontDestroyOnLoad(&Owner());
    OnAwake();
  }

  void OnDestroy() override {
    if (_instance.Get() == static_cast<T*>(this)) _instance = nullptr;
  }

 protected:
  static std::string Prefix() { return "[Singleton<" + ShortTypeName<T>() + ">] "; }
  static inline Ref<T> _instance;
  static inline std::mutex Lock;
};

// The registry of scene services by type.
class Referencer : public Singleton<Referencer> {
 public:
  // Stores `instance` under T, replacing an earlier entry of T.
  template <class T>
  void Register(T* instance) {
    _references[std::type_index(typeid(T))] = Ref<Object>(dynamic_cast<Object*>(instance));
  }

  // The registered live T, else one found in the loaded scenes (inactive included,
  // and then registered); logs "[Referencer] Missing reference for type T" otherwise.
  template <class T>
  T* Get() {
    if (T* t = Find<T>()) return t;
    Log::Error("[Referencer] Missing reference for type " + ShortTypeName<T>());
    return nullptr;
  }

  // As Get, without the log: for callers in scenes where a missing T is normal
  // (the start menu has no dialogue runner, the end card no board).
  template <class T>
  T* Find() {
    auto it = _references.find(std::type_index(typeid(T)));
    if (it != _references.end())
      if (T* t = dynamic_cast<T*>(it->second.Get())) return t;
    if (T* found = FindObjectOfType<T>(true)) {
      Register<T>(found);
      return found;
    }
    return nullptr;
  }

  // The registered T only (for interfaces). A registration whose object was destroyed
  // answers nothing, as an unregistered one does.
  template <class T>
  T* Resolve() {
    auto it = _references.find(std::type_index(typeid(T)));
    if (it != _references.end())
      if (T* t = dynamic_cast<T*>(it->second.Get())) return t;
    Log::Error("[Referencer] Missing interface registration for " + ShortTypeName<T>());
    return nullptr;
  }

  // Removes the entry of T only if it holds exactly `instance`.
  template <class T>
  void Unregister(T* instance) {
    auto it = _references.find(std::type_index(typeid(T)));
    if (it != _references.end() && it->second.Get() == dynamic_cast<Object*>(instance)) _references.erase(it);
  }

  template <class B>
  static void Describe(B& t) {
    Singleton<>::Describe(t);
  }

 private:
  std::unordered_map<std::type_index, Ref<Object>> _references;
};

// Registers the T component of its own object with the Referencer when created.
template <class T>
class ReferenceRegister : public Component {
 public:
  void Awake() override { RegisterOwn(); }

 protected:
  // Returns the registered component, or null (with an error) when there is none.
  T* RegisterOwn() {
    T* own = GetComponent<T>();
    if (!own) {
      Log::Error("ReferenceRegister<" + ShortTypeName<T>() + "> could not find component on " + Owner().Name());
      return nullptr;
    }
    if (Referencer* r = Referencer::Instance()) r->Register<T>(own);
    return own;
  }
};

class PlayerEventHandler;

// The scene's holder of the current player command facade.
class ActivePlayer : public Component {
 public:
  // The last holder created (empty once it is destroyed).
  static inline Ref<ActivePlayer> Instance;

  // The current player facade, or null; P may be a base of PlayerEventHandler
  // (Component) for readers that need no more of it.
  template <class P = PlayerEventHandler>
  P* Current() const {
    return dynamic_cast<P*>(current_.Get());
  }
  // Makes `player` current and raises OnChanged, unless it already is (two absent or
  // destroyed players count as the same). A template only because this folder does
  // not see the facade: the player is a PlayerEventHandler.
  template <class P = PlayerEventHandler>
  void Set(P* player) {
    static_assert(std::is_same_v<P, PlayerEventHandler>, "the current player is a PlayerEventHandler");
    Object* o = player;
    if (o == current_.Get()) return;
    current_ = o;
    OnChanged.Raise(player);
  }
  Event<PlayerEventHandler*> OnChanged;

  void Awake() override { Instance = this; }

 private:
  Ref<Object> current_;
};
