#pragma once
// Authored content: the type registry, configured fields and events, data assets,
// templates, scenes from JSON and the scene loader.
//
// A type says in one place what authors can touch:
//
//   class Fader : public Component {
//    public:
//     float _duration = 0.5f;                  // seconds of the fade
//     ConfiguredEvent<> _onDone;               // called when the fade ends
//     void FadeIn();
//     template <class B> static void Describe(B& t) {
//       t.Field("_duration", &Fader::_duration);
//       t.Field("_onDone", &Fader::_onDone);
//       t.Operation("FadeIn", &Fader::FadeIn);
//     }
//   };
//   void RegisterFooTypes(TypeRegistry& r) { r.Add<Fader>("Fader"); }
//
// A derived type's Describe calls its base's Describe first. Plain structs with a
// Describe can be field types too (read from a JSON object).
//
// Content checks: rules no single field can state (a list as long as another, a
// sibling component that must be there, a value that must be whole) are a const
// member taking a ContentCheck, declared in Describe:
//
//     void CheckContent(ContentCheck& check) const {
//       if (!_target) check.Error("_target", "is not set; the fade drives nothing");
//       if (_duration <= 0) check.Warning("_duration", "is not positive; the fade ends at once");
//     }
//     ... t.Check(&Fader::CheckContent);
//
// A component's checks run once all objects of its scene or template are read
// (fields set, references and parents resolved) and before any Awake, at every
// load and in --check-content; a data asset's run once its fields are read. They
// see the loaded state, so a field left at its default is checked too. Errors
// count as content errors ("file: object 'id': Type: field '_target': is not
// set; ..."); warnings print in the same form and leave the exit status of
// --check-content at 0. A check only reports: it never changes the object, and
// the run-time code still copes with what it reports (log once, harmless default).
// A derived type inherits its base's checks through the base's Describe.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/core.h"

// ---------------------------------------------------------------------------
// Reading authored JSON without exposing the JSON library. A view into a parsed
// document; valid while the load that produced it runs.
class ContentValue {
 public:
  bool IsNull() const;
  bool IsBool() const;
  bool IsNumber() const;
  bool IsInteger() const;  // integers, and numbers with no fractional part
  bool IsIntegerLiteral() const;  // written as an integer (1, not 1.0)
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;
  bool AsBool() const;
  double AsNumber() const;
  int64_t AsInteger() const;
  std::string AsString() const;
  size_t Size() const;                          // arrays and objects
  ContentValue operator[](size_t i) const;      // arrays
  bool Has(std::string_view key) const;         // objects
  ContentValue operator[](std::string_view key) const;  // objects; key must exist
  std::vector<std::string> Keys() const;        // objects, in file order
  std::string KindName() const;                 // "a number", "a string", ... for messages
  std::string Dump() const;                     // compact JSON text

 private:
  friend struct ContentValueAccess;
  ContentValue() = default;
  alignas(8) unsigned char element_[16] = {};
};

// A value passed to a callable operation: nothing, bool, int, float, string or object.
using Value = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;
enum class ValueKind { None, Bool, Int, Float, String, Object };
std::string ValueToString(const Value& v);

class Content;
class TypeRegistry;

// Where a load is (file, object, component, field), for error messages, and how
// references resolve there.
class LoadContext {
 public:
  LoadContext(Content& content, std::string file) : content_(content), file_(std::move(file)) {}
  Content& GetContent() { return content_; }
  const std::string& File() const { return file_; }
  void SetObject(std::string where) { object_ = std::move(where); }
  void SetComponent(std::string type) { component_ = std::move(type); }
  void SetField(std::string field) { field_ = std::move(field); }
  // Logs "file: object 'x': Type: field '_f': message" as an error and counts it.
  void Error(const std::string& message);
  // The same as a warning: printed, counted apart, never failing a check.
  void Warning(const std::string& message);
  int Errors() const { return errors_; }
  int Warnings() const { return warnings_; }
  std::string Where() const;

  // "@id" (the scene object), "@id/Type" (its first component of that registered type)
  // in this file, or "asset:path"; null with an error when it dangles.
  Object* ResolveReference(const std::string& text);
  // Registers the objects of this file by id.
  void AddId(const std::string& id, SceneObject* object) { ids_[id] = object; }
  SceneObject* FindId(const std::string& id) const;

 private:
  Content& content_;
  std::string file_, object_, component_, field_;
  std::unordered_map<std::string, SceneObject*> ids_;
  int errors_ = 0, warnings_ = 0;
};

// What a type's content check reports through: errors and warnings about one
// field of the object just read, in the load's "file: object 'id': Type: field"
// form. See the top of this header for how a type declares its check.
class ContentCheck {
 public:
  ContentCheck(LoadContext& context, SceneObject* owner) : context_(context), owner_(owner) {}
  // The checked component's object; null when a data asset is checked.
  SceneObject* Owner() const { return owner_; }
  LoadContext& Context() { return context_; }
  // `field` is the configured field at fault ("" for the object as a whole).
  void Error(const std::string& field, const std::string& message);
  void Warning(const std::string& field, const std::string& message);

 private:
  LoadContext& context_;
  SceneObject* owner_;
};

// ---------------------------------------------------------------------------
// Field types. FieldTraits<T>::Read parses a value into `out` or reports an error
// through the context and returns false (the field keeps its default).
template <class T, class Enable = void>
struct FieldTraits;  // no reader for this type: add a specialisation

template <class T>
struct EnumNames {  // specialise with `static constexpr std::pair<const char*, int> names[] = ...`
  static constexpr bool defined = false;
};

#define PW_SCALAR_FIELD(T)                                               \
  template <>                                                            \
  struct FieldTraits<T> {                                                \
    static bool Read(const ContentValue& v, T& out, LoadContext& ctx);   \
    static const char* Kind();                                           \
  };
PW_SCALAR_FIELD(bool)
PW_SCALAR_FIELD(int)
PW_SCALAR_FIELD(int64_t)
PW_SCALAR_FIELD(float)
PW_SCALAR_FIELD(double)
PW_SCALAR_FIELD(std::string)
PW_SCALAR_FIELD(Vector2)
PW_SCALAR_FIELD(Vector3)
PW_SCALAR_FIELD(Quaternion)
PW_SCALAR_FIELD(Color)
PW_SCALAR_FIELD(Curve)
#undef PW_SCALAR_FIELD

template <class T>
struct FieldTraits<std::vector<T>> {
  static bool Read(const ContentValue& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.IsArray()) {
      ctx.Error("expected an array, got " + v.KindName());
      return false;
    }
    std::vector<T> items(v.Size());
    bool ok = true;
    for (size_t i = 0; i < v.Size(); ++i) ok = FieldTraits<T>::Read(v[i], items[i], ctx) && ok;
    out = std::move(items);
    return ok;
  }
  static const char* Kind() { return "array"; }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Read(const ContentValue& v, T& out, LoadContext& ctx) {
    if (v.IsInteger()) {
      out = static_cast<T>(v.AsInteger());
      return true;
    }
    if constexpr (EnumNames<T>::defined) {
      if (v.IsString()) {
        for (auto& [name, value] : EnumNames<T>::names)
          if (v.AsString() == name) {
            out = static_cast<T>(value);
            return true;
          }
        ctx.Error("unknown enumeration value \"" + v.AsString() + "\"");
        return false;
      }
    }
    ctx.Error("expected an enumeration value, got " + v.KindName());
    return false;
  }
  static const char* Kind() { return "enum"; }
};

template <class T>
struct FieldTraits<Ref<T>> {
  static bool Read(const ContentValue& v, Ref<T>& out, LoadContext& ctx) {
    if (v.IsNull()) {
      out = nullptr;
      return true;
    }
    if (!v.IsString()) {
      ctx.Error("expected a reference (\"@id\", \"@id/Type\" or \"asset:path\"), got " + v.KindName());
      return false;
    }
    Object* o = ctx.ResolveReference(v.AsString());
    if (!o) return false;
    T* t = dynamic_cast<T*>(o);
    if constexpr (!std::is_same_v<T, SceneObject>) {
      if (!t)
        if (auto* so = dynamic_cast<SceneObject*>(o)) t = so->GetComponent<T>();
    }
    if (!t) {
      ctx.Error("reference \"" + v.AsString() + "\" is not a " + ShortTypeName<T>());
      return false;
    }
    out = t;
    return true;
  }
  static const char* Kind() { return "reference"; }
};

// A reference to an object template ("template:path" in content).
struct TemplateRef {
  std::string path;
  bool IsSet() const { return !path.empty(); }
  bool operator==(const TemplateRef&) const = default;
};
template <>
struct FieldTraits<TemplateRef> {
  static bool Read(const ContentValue& v, TemplateRef& out, LoadContext& ctx);
  static const char* Kind() { return "template"; }
};

// A text file of the content ("text:path" in content, relative to the root), read
// whole when the field is loaded: compiled ink stories and the like.
struct TextAsset {
  std::string path;  // relative to the content root; empty when unset
  std::string text;  // the file's bytes
  bool IsSet() const { return !path.empty(); }
};
template <>
struct FieldTraits<TextAsset> {
  static bool Read(const ContentValue& v, TextAsset& out, LoadContext& ctx);
  static const char* Kind() { return "text"; }
};

// A scene of the build list ("scene:scenes/level01.json" in content): its path
// and its build index, the place of that path in build.json. A path the build
// list lacks is a content error, so a read reference always names a loadable scene.
struct SceneReference {
  std::string path;     // relative to the content root; empty when unset
  int buildIndex = -1;  // index in build.json; -1 when unset
  bool IsSet() const { return buildIndex >= 0; }
  bool operator==(const SceneReference&) const = default;
};
template <>
struct FieldTraits<SceneReference> {
  static bool Read(const ContentValue& v, SceneReference& out, LoadContext& ctx);
  static const char* Kind() { return "scene"; }
};

// ---------------------------------------------------------------------------
// Type descriptions.
struct FieldInfo {
  std::string name;
  std::string kind;
  std::function<bool(void* self, const ContentValue&, LoadContext&)> read;
};
struct OperationInfo {
  std::string name;
  ValueKind argument = ValueKind::None;
  std::function<void(void* self, const Value&)> call;
};
struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  bool isComponent = false, isAsset = false;
  std::function<std::unique_ptr<Object>()> create;  // empty for abstract types
  std::function<void*(Object*)> toSelf;            // Object* to the described type's this
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<std::function<void(void* self, ContentCheck&)>> checks;  // base's first
  const FieldInfo* FindField(std::string_view n) const;
  const OperationInfo* FindOperation(std::string_view n) const;
};

template <class T>
ValueKind ValueKindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return ValueKind::Bool;
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return ValueKind::Int;
  else if constexpr (std::is_floating_point_v<U>) return ValueKind::Float;
  else if constexpr (std::is_same_v<U, std::string>) return ValueKind::String;
  else return ValueKind::Object;
}
// Converts a Value to an operation's argument type (ints and floats convert into each other).
template <class T>
std::remove_cvref_t<T> ValueAs(const Value& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int>(&v)) return *i != 0;
    return false;
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    if (auto* i = std::get_if<int>(&v)) return static_cast<U>(*i);
    if (auto* f = std::get_if<float>(&v)) return static_cast<U>(static_cast<int>(*f));
    if (auto* b = std::get_if<bool>(&v)) return static_cast<U>(*b ? 1 : 0);
    return U{};
  } else if constexpr (std::is_floating_point_v<U>) {
    if (auto* f = std::get_if<float>(&v)) return static_cast<U>(*f);
    if (auto* i = std::get_if<int>(&v)) return static_cast<U>(*i);
    return U{};
  } else if constexpr (std::is_same_v<U, std::string>) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return ValueToString(v);
  } else if constexpr (std::is_pointer_v<U>) {
    if (auto* r = std::get_if<Ref<Object>>(&v)) return dynamic_cast<U>(r->Get());
    return nullptr;
  } else {
    static_assert(sizeof(U) == 0, "operation arguments are bool, int, float, string or an object pointer");
  }
}

template <class T>
Value ToValue(const T& a) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) return Value(a);
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) return Value(static_cast<int>(a));
  else if constexpr (std::is_floating_point_v<U>) return Value(static_cast<float>(a));
  else if constexpr (std::is_convertible_v<U, std::string>) return Value(std::string(a));
  else if constexpr (std::is_pointer_v<U>) return Value(Ref<Object>(dynamic_cast<Object*>(a)));
  else return Value();
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class C, class F>
  TypeBuilder& Field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
    info_.fields.push_back(FieldInfo{name, FieldTraits<F>::Kind(),
                                     [member](void* self, const ContentValue& v, LoadContext& ctx) {
                                       F value = static_cast<C*>(static_cast<T*>(self))->*member;
                                       if (!FieldTraits<F>::Read(v, value, ctx)) return false;
                                       static_cast<C*>(static_cast<T*>(self))->*member = std::move(value);
                                       return true;
                                     }});
    return *this;
  }
  template <class C, class R>
  TypeBuilder& Operation(const char* name, R (C::*fn)()) {
    info_.operations.push_back(OperationInfo{name, ValueKind::None, [fn](void* self, const Value&) {
                                               (static_cast<C*>(static_cast<T*>(self))->*fn)();
                                             }});
    return *this;
  }
  template <class C, class R, class A>
  TypeBuilder& Operation(const char* name, R (C::*fn)(A)) {
    info_.operations.push_back(OperationInfo{name, ValueKindOf<A>(), [fn](void* self, const Value& v) {
                                               (static_cast<C*>(static_cast<T*>(self))->*fn)(ValueAs<A>(v));
                                             }});
    return *this;
  }
  // A content check over the whole object (see the top of this header).
  template <class C>
  TypeBuilder& Check(void (C::*fn)(ContentCheck&) const) {
    info_.checks.push_back([fn](void* self, ContentCheck& check) {
      (static_cast<const C*>(static_cast<T*>(self))->*fn)(check);
    });
    return *this;
  }
  // An operation implemented by a free function or lambda taking the object.
  TypeBuilder& Operation(const char* name, ValueKind arg, std::function<void(T&, const Value&)> fn) {
    info_.operations.push_back(
        OperationInfo{name, arg, [fn](void* self, const Value& v) { fn(*static_cast<T*>(self), v); }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::template Describe<TypeBuilder<T>>)>> : std::true_type {};

class TypeRegistry {
 public:
  // Registers a component or data-asset type under `name`; abstract types register
  // their description only (they cannot be authored, but derived types share it).
  template <class T>
  void Add(const std::string& name) {
    static_assert(std::is_base_of_v<Object, T>, "registered types are components or data assets");
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = typeid(T);
    info->isComponent = std::is_base_of_v<Component, T>;
    info->isAsset = !info->isComponent;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      info->create = [] {
        T* made = new T();
        if constexpr (std::is_base_of_v<Component, T>) made->SetHookMask(Component::HookMaskOf<T>());
        return std::unique_ptr<Object>(made);
      };
    }
    info->toSelf = [](Object* o) -> void* { return static_cast<void*>(dynamic_cast<T*>(o)); };
    if constexpr (HasDescribe<T>::value) {
      TypeBuilder<T> b(*info);
      T::Describe(b);
    }
    Insert(std::move(info));
  }
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  // The most derived registered type of an object.
  const TypeInfo* TypeOf(const Object& o) const;
  std::vector<const TypeInfo*> All() const;
  // The registry used by loaders and Object::TypeName.
  static TypeRegistry& Global();

 private:
  void Insert(std::unique_ptr<TypeInfo> info);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Runs the content checks of `info` on `self` (a component of `owner`, or an asset).
void RunContentChecks(const TypeInfo& info, void* self, SceneObject* owner, LoadContext& ctx);

// The engine core's own authorable components (the core cannot know the registry).
void RegisterCoreTypes(TypeRegistry& registry);

// Plain structs with a Describe are read field by field from a JSON object.
bool ReadDescribedFields(const TypeInfo& info, void* self, const ContentValue& v, LoadContext& ctx);
template <class T>
struct FieldTraits<T, std::enable_if_t<HasDescribe<T>::value && !std::is_base_of_v<Object, T>>> {
  static bool Read(const ContentValue& v, T& out, LoadContext& ctx) {
    static const TypeInfo info = [] {
      TypeInfo i;
      i.name = ShortTypeName<T>();
      TypeBuilder<T> b(i);
      T::Describe(b);
      return i;
    }();
    return ReadDescribedFields(info, &out, v, ctx);
  }
  static const char* Kind() { return "object"; }
};

// ---------------------------------------------------------------------------
// Configured events: calls wired in authored data, in order:
//   [ { "target": "@gate/Door", "method": "Open" },
//     { "target": "asset:events/end.json", "method": "Raise" },
//     { "target": "@sfx/Player", "method": "PlayIndex", "arg": 2 } ]
// A call without "arg" passes the event's (first) argument, if it has one.
struct ConfiguredCall {
  Ref<Object> target;
  std::string method;
  std::optional<Value> constant;
  const OperationInfo* operation = nullptr;
  const TypeInfo* targetType = nullptr;
};
void InvokeConfiguredCall(const ConfiguredCall& call, const Value& eventArg);
bool ReadConfiguredCalls(const ContentValue& v, std::vector<ConfiguredCall>& out, LoadContext& ctx);
// Builds a call from code; logs an error and returns false when the operation is unknown.
bool MakeConfiguredCall(Object* target, const std::string& method, std::optional<Value> constant, ConfiguredCall& out);

template <class... A>
class ConfiguredEvent {
 public:
  void Invoke(A... args) const {
    Value arg;
    if constexpr (sizeof...(A) > 0) arg = FirstValue(args...);
    // Copy: a call may rewire this very event.
    auto calls = calls_;
    for (auto& c : calls) InvokeConfiguredCall(c, arg);
    listeners_.Raise(args...);
  }
  void AddCall(Object* target, const std::string& method, std::optional<Value> constant = std::nullopt) {
    ConfiguredCall c;
    if (MakeConfiguredCall(target, method, std::move(constant), c)) calls_.push_back(std::move(c));
  }
  // Code-side handlers, called after the authored calls.
  [[nodiscard]] Subscription AddListener(std::function<void(A...)> fn) { return listeners_.Subscribe(std::move(fn)); }
  size_t CallCount() const { return calls_.size(); }
  std::vector<ConfiguredCall>& Calls() { return calls_; }
  void Clear() { calls_.clear(); }

  ConfiguredEvent() = default;
  ConfiguredEvent(const ConfiguredEvent& o) : calls_(o.calls_) {}
  ConfiguredEvent& operator=(const ConfiguredEvent& o) {
    calls_ = o.calls_;
    return *this;
  }

 private:
  template <class F, class... R>
  static Value FirstValue(const F& f, const R&...) { return ToValue(f); }
  std::vector<ConfiguredCall> calls_;
  Event<A...> listeners_;
};
using IntEvent = ConfiguredEvent<int>;

template <class... A>
struct FieldTraits<ConfiguredEvent<A...>> {
  static bool Read(const ContentValue& v, ConfiguredEvent<A...>& out, LoadContext& ctx) {
    return ReadConfiguredCalls(v, out.Calls(), ctx);
  }
  static const char* Kind() { return "event"; }
};

// ---------------------------------------------------------------------------
// Data assets: loaded once by path from content/, shared by reference, surviving scene loads.
class DataAsset : public Object {
 public:
  const std::string& Path() const { return path_; }

 private:
  friend class Content;
  std::string path_;
};

class AsyncLoad {
 public:
  bool IsDone() const { return done_; }
  int BuildIndex() const { return buildIndex_; }

 private:
  friend class Content;
  bool done_ = false;
  int buildIndex_ = 0;
};

// An asynchronous template instantiation. Release destroys the instance; a release
// before completion makes the completion report failure.
class InstantiationHandle {
 public:
  bool IsDone() const { return done_; }
  bool Succeeded() const { return succeeded_; }
  SceneObject* Instance() const { return instance_.Get(); }
  void Release();

 private:
  friend class Content;
  bool done_ = false, succeeded_ = false, released_ = false;
  Ref<SceneObject> instance_;
};

struct ContentConfig {
  std::string root = "content";  // folder with build.json, scenes, assets, templates
};

// The content of the game: registry, assets, templates, the build list and the scene loader.
class Content final : public EngineSystem {
 public:
  Content(Engine& engine, TypeRegistry& registry, ContentConfig config = {});
  ~Content() override;
  static Content* Current() { return s_current; }

  TypeRegistry& Registry() { return registry_; }
  const std::string& Root() const { return config_.root; }
  std::string PathOf(const std::string& relative) const;  // root + "/" + relative

  // Data assets by path relative to the root; null (with an error logged) when missing or broken.
  DataAsset* LoadAssetRaw(const std::string& path, LoadContext* referrer = nullptr);
  template <class T>
  T* LoadAsset(const std::string& path) { return dynamic_cast<T*>(LoadAssetRaw(path)); }
  // A fresh asset made in code (tests and defaults), owned like loaded ones.
  template <class T>
  T* CreateAsset(const std::string& name) {
    auto a = std::make_unique<T>();
    a->SetName(name);
    T* raw = a.get();
    ownedAssets_.push_back(std::move(a));
    return raw;
  }

  // Loads a scene file (relative to the root) into a new scene: objects created,
  // fields read, then Awake/OnEnable in authored order unless runHooks is false.
  // Content errors are logged with file, object and field, counted into errorCount,
  // and the rest still loads. Null only when the file cannot be read or parsed.
  Scene* LoadSceneFile(const std::string& path, int buildIndex = -1, int* errorCount = nullptr,
                       bool runHooks = true);
  // Same from JSON text; `label` names it in messages and is the scene's path.
  Scene* LoadSceneText(const std::string& text, const std::string& label, int buildIndex = -1,
                       int* errorCount = nullptr, bool runHooks = true);
  // Creates the objects of a scene-shaped JSON text in an existing scene (the active one by default).
  std::vector<SceneObject*> LoadObjectsText(const std::string& text, const std::string& label,
                                            Scene* scene = nullptr, int* errorCount = nullptr);

  // Templates (scene-shaped files, usually under templates/): instantiate the
  // template's objects and return its first root object, null on failure.
  SceneObject* Instantiate(const TemplateRef& ref, Vector3 position, Quaternion rotation = {},
                           Transform* parent = nullptr);
  SceneObject* Instantiate(const TemplateRef& ref, Transform* parent);
  // Completes on a later frame; `done(success, instance)`.
  std::shared_ptr<InstantiationHandle> InstantiateAsync(const TemplateRef& ref, Vector3 position,
                                                        Quaternion rotation,
                                                        std::function<void(bool, SceneObject*)> done);
  bool TemplateExists(const std::string& path) const;
  // The component types written on the template's first root object (an object
  // without a parent), in file order, without creating anything: for content
  // checks of the records that name a template. Empty when the template cannot
  // be read or has no root object.
  std::vector<std::string> TemplateRootComponentTypes(const std::string& path);
  // Paths (relative to the root, sorted) of the data-asset files under the root whose
  // "type" is `type` ("speakers/Owl.json" for "SpeakerVisuals"). The folder is read once
  // per Content; later files are not seen (the content does not change during a run).
  const std::vector<std::string>& AssetFilesOfType(const std::string& type);
  // A template given as text under a path (tests).
  void AddTemplateText(const std::string& path, const std::string& text);

  // The build list (content/build.json).
  bool LoadBuildList();
  int SceneCount() const { return static_cast<int>(buildList_.size()); }
  const std::vector<std::string>& BuildList() const { return buildList_; }
  void SetBuildList(std::vector<std::string> scenes) { buildList_ = std::move(scenes); }
  int ActiveBuildIndex() const;
  std::string ActiveScenePath() const;
  // Single-scene load by build index, completed on a later frame: the old scenes'
  // objects are deactivated and destroyed (persistent ones stay), the new scene loads.
  std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
  // The same, at once (start-up and tests).
  Scene* LoadSceneNow(int buildIndex);
  Event<Scene&> OnSceneLoaded;
  Event<Scene&> OnSceneUnloaded;

  // Loads every scene of the build list, every data asset and every template
  // without running component code, and returns the number of errors (--check-content).
  int CheckAll();

  void OnPollEvents() override;
  int Order() const override { return -100; }

 private:
  std::vector<SceneObject*> LoadObjects(const ContentValue& root, LoadContext& ctx, Scene* scene,
                                        Transform* parentForRoots, bool runHooks);
  std::shared_ptr<const struct ParsedJson> TemplateJson(const std::string& path);
  SceneObject* InstantiateInto(const TemplateRef& ref, Transform* parent, const Vector3* position,
                               const Quaternion* rotation);
  static Content* s_current;
  Engine& engine_;
  TypeRegistry& registry_;
  ContentConfig config_;
  std::vector<std::string> buildList_;
  std::map<std::string, std::unique_ptr<DataAsset>> assets_;
  std::vector<std::unique_ptr<DataAsset>> ownedAssets_;
  std::map<std::string, std::shared_ptr<const struct ParsedJson>> templates_;
  std::optional<std::map<std::string, std::vector<std::string>>> assetFilesByType_;
  struct PendingLoad { std::shared_ptr<AsyncLoad> op; int64_t requestedFrame; };
  std::vector<PendingLoad> pendingLoads_;
  struct PendingInstance {
    std::shared_ptr<InstantiationHandle> handle;
    TemplateRef ref; Vector3 position; Quaternion rotation;
    std::function<void(bool, SceneObject*)> done;
    int64_t requestedFrame;
  };
  std::vector<PendingInstance> pendingInstances_;
};
