// Scenes, data assets, templates and the scene loader.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/content/content.h"
#include "platform/content/detail/json.h"
#include "platform/core/detail/hooks.h"

using simdjson::dom::element;
using simdjson::dom::element_type;
namespace fs = std::filesystem;

// Set by the constructor, so the Content built last is the current one.
Content* Content::s_current = nullptr;

namespace {
// Reads in binary mode so the bytes arrive unchanged. When the file cannot be opened it returns
// false and leaves `out` as it was; reporting is left to the caller, who knows what the file was
// for.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

ContentValue Wrap(simdjson::dom::element e) { return ContentValueAccess::Wrap(e); }
simdjson::dom::element Unwrap(const ContentValue& v) { return ContentValueAccess::Unwrap(v); }
}  // namespace

// Returns the document on the heap behind a shared pointer because its elements point into it:
// whoever holds a view must also keep this pointer. On malformed text it logs, adds one to *errors
// if given, and returns null.
std::shared_ptr<ParsedJson> ParseContentJson(const std::string& text, const std::string& label, int* errors) {
  auto p = std::make_shared<ParsedJson>();
  p->text = simdjson::padded_string(text);
  // One parser per thread keeps its buffers between loads.
  static thread_local simdjson::dom::parser parser;
  // The result goes into p->doc and not into the parser's own document, so a nested load, such as
  // an asset read while a scene's fields are being read, can reuse the parser without invalidating
  // the outer views. The final false tells simdjson not to copy the text for padding;
  // padded_string has already supplied it.
  auto result = parser.parse_into_document(p->doc, p->text.data(), p->text.size(), false);
  if (!result.error()) {
    p->root = result.value();
    return p;
  }
  // The slower reader says where the text stops making sense.
  std::string where;
  try {
    nlohmann::json unused = nlohmann::json::parse(text);
    (void)unused;
  } catch (const nlohmann::json::parse_error& e) {
    where = std::string(": ") + e.what();
  }
  // The two parsers do not reject exactly the same texts. If the second one accepts this text, the
  // first one's own message is used, so the log still gives a reason.
  if (where.empty()) where = std::string(": ") + simdjson::error_message(result.error());
  Log::Error(label + ": malformed JSON" + where);
  if (errors) ++*errors;
  return nullptr;
}

// ---------------------------------------------------------------------------
// LoadContext

std::string LoadContext::Where() const {
  // Empty parts are left out, so a loader clears a part with "" when it leaves that level. With
  // file "a.json", object "gate" and field "_open" but no component, the result is "a.json: object
  // 'gate': field '_open'".
  std::string w = file_;
  if (!object_.empty()) w += ": object '" + object_ + "'";
  if (!component_.empty()) w += ": " + component_;
  if (!field_.empty()) w += ": field '" + field_ + "'";
  return w;
}

void LoadContext::Error(const std::string& message) {
  ++errors_;
  Log::Error(Where() + ": " + message);
}

void LoadContext::Warning(const std::string& message) {
  ++warnings_;
  Log::Warning(Where() + ": " + message);
}

void ContentCheck::Error(const std::string& field, const std::string& message) {
  // The field is set for this one message and then cleared, so a later message from the same check
  // does not inherit it. Any field the caller had set is lost.
  context_.SetField(field);
  context_.Error(message);
  context_.SetField("");
}

void ContentCheck::Warning(const std::string& field, const std::string& message) {
  context_.SetField(field);
  context_.Warning(message);
  context_.SetField("");
}

void RunContentChecks(const TypeInfo& info, void* self, SceneObject* owner, LoadContext& ctx) {
  if (info.checks.empty()) return;
  ContentCheck check(ctx, owner);
  for (auto& fn : info.checks) fn(self, check);
}

// Ids belong to one load context, and so to one file: two instances of the same template can use
// the same ids without clashing.
SceneObject* LoadContext::FindId(const std::string& id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

// Handles the two reference forms by prefix. "asset:events/end.json" loads "events/end.json";
// "@gate/Door" splits at the first slash into id "gate" and type "Door". Ids are looked up in what
// has been registered so far, so LoadObjects reads fields after it has created every object of the
// file.
Object* LoadContext::ResolveReference(const std::string& text) {
  if (text.rfind("asset:", 0) == 0) {
    std::string path = text.substr(6);
    // Passing this context suppresses the asset loader's own "not found" message, because the
    // error below reports the failure at the place that refers to the asset.
    DataAsset* a = content_.LoadAssetRaw(path, this);
    if (!a) Error("asset \"" + path + "\" could not be loaded");
    return a;
  }
  if (!text.empty() && text[0] == '@') {
    std::string id = text.substr(1), type;
    if (auto slash = id.find('/'); slash != std::string::npos) {
      type = id.substr(slash + 1);
      id = id.substr(0, slash);
    }
    SceneObject* o = FindId(id);
    if (!o) {
      Error("dangling reference \"" + text + "\": no object with id '" + id + "' in this file");
      return nullptr;
    }
    if (type.empty()) return o;
    const TypeInfo* t = content_.Registry().Find(type);
    if (!t) {
      Error("reference \"" + text + "\" names an unknown type '" + type + "'");
      return nullptr;
    }
    // toSelf is a dynamic cast that gives null for a mismatch, so a component of a derived type
    // also matches a reference to its base. The first match in component order wins.
    for (auto& c : o->Components())
      if (t->toSelf(c.get())) return c.get();
    Error("dangling reference \"" + text + "\": object '" + id + "' has no " + type);
    return nullptr;
  }
  Error("malformed reference \"" + text + "\" (expected \"@id\", \"@id/Type\" or \"asset:path\")");
  return nullptr;
}

// ---------------------------------------------------------------------------
// Content

Content::Content(Engine& engine, TypeRegistry& registry, ContentConfig config)
    : engine_(engine), registry_(registry), config_(std::move(config)) {
  s_current = this;
  engine_.AddSystem(this);
  // The core cannot know the registry, so it reaches type names and operations through these two
  // hooks. Both lambdas capture this, which is why the destructor has to clear them.
  CoreHooks::Get().typeName = [this](const Object& o) {
    const TypeInfo* t = registry_.TypeOf(o);
    return t ? t->name : std::string();
  };
  CoreHooks::Get().invokeOperation = [this](Object& o, const std::string& name) {
    const TypeInfo* t = registry_.TypeOf(o);
    const OperationInfo* op = t ? t->FindOperation(name) : nullptr;
    if (!op) return false;
    // The hook carries no argument, so an operation that takes one receives the conversion of an
    // empty Value: 0 for an int, false for a bool, null for an object pointer.
    op->call(t->toSelf(&o), Value{});
    return true;
  };
}

Content::~Content() {
  // Components may hold assets and templates of this content: they go first.
  engine_.DestroyAllObjects();
  engine_.RemoveSystem(this);
  CoreHooks::Get().typeName = nullptr;
  CoreHooks::Get().invokeOperation = nullptr;
  // A Content constructed after this one has already taken over the pointer and must keep it.
  if (s_current == this) s_current = nullptr;
}

std::string Content::PathOf(const std::string& relative) const { return config_.root + "/" + relative; }

// True for a template already held in memory, including one given through AddTemplateText, or for
// a file that exists. The file is not parsed, so a true result does not promise that it can be
// instantiated.
bool Content::TemplateExists(const std::string& path) const {
  return templates_.count(path) > 0 || fs::exists(PathOf(path));
}

namespace {
// Every .json file under the root, relative to it, sorted.
std::vector<std::string> JsonFilesUnder(const std::string& root) {
  std::error_code ec;
  std::vector<std::string> files;
  // The error code overload is used so that a missing root yields an empty list instead of an
  // exception. The paths are stored with forward slashes on every platform, which lets CheckAll
  // compare them with the build list and with prefixes such as "templates/".
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file() && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}
}  // namespace

// The returned reference points into the index, or to a shared empty list for a type with no
// files. The optional tells "not scanned yet" from "scanned, nothing found", so an empty folder is
// not read again on each call.
const std::vector<std::string>& Content::AssetFilesOfType(const std::string& type) {
  if (!assetFilesByType_) {
    assetFilesByType_.emplace();
    const std::vector<std::string> files = JsonFilesUnder(config_.root);
    simdjson::dom::parser parser;
    for (const std::string& f : files) {
      std::string text;
      simdjson::dom::element root;
      std::string_view name;
      // Scenes and templates carry "objects", assets "type": only the latter are listed.
      if (ReadFile(PathOf(f), text) && !parser.parse(text).get(root) && !root["type"].get_string().get(name))
        (*assetFilesByType_)[std::string(name)].push_back(f);
    }
  }
  static const std::vector<std::string> kNone;
  auto it = assetFilesByType_->find(type);
  return it == assetFilesByType_->end() ? kNone : it->second;
}

// Returns the cached asset, or reads the file and keeps the result. A null return means no asset
// was made, and that failure is not cached, so a later call tries again. Errors in single fields
// do not cause null: the asset stays registered with the remaining fields read. They are counted
// in this method's own context, not in the referrer's.
DataAsset* Content::LoadAssetRaw(const std::string& path, LoadContext* referrer) {
  if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
  std::string text;
  if (!ReadFile(PathOf(path), text)) {
    if (!referrer) Log::Error(path + ": data asset not found under " + config_.root);
    return nullptr;
  }
  auto parsed = ParseContentJson(text, path, nullptr);
  if (!parsed) return nullptr;
  LoadContext ctx(*this, path);
  ContentValue j = Wrap(parsed->root);
  if (!j.IsObject() || !j.Has("type") || !j["type"].IsString()) {
    ctx.Error("a data asset needs {\"type\": \"Name\", \"fields\": {...}}");
    return nullptr;
  }
  std::string type = j["type"].AsString();
  const TypeInfo* t = registry_.Find(type);
  if (!t || !t->isAsset || !t->create) {
    ctx.Error(t ? "type '" + type + "' is not a data asset" : "unknown type '" + type + "'");
    return nullptr;
  }
  std::unique_ptr<Object> o = t->create();
  auto* asset = dynamic_cast<DataAsset*>(o.get());
  if (!asset) {
    ctx.Error("type '" + type + "' is not a data asset");
    return nullptr;
  }
  // Ownership passes from the Object pointer to the map entry made below. Up to this point an
  // early return still frees the object.
  o.release();
  asset->path_ = path;
  // The object is named after the file without folder or extension: "events/end.json" becomes
  // "end".
  std::string name = fs::path(path).stem().string();
  asset->SetName(name);
  // Registered before its fields are read, so assets may refer to each other.
  assets_[path] = std::unique_ptr<DataAsset>(asset);
  ctx.SetComponent(type);
  for (const std::string& key : j.Keys())
    if (key != "type" && key != "fields") ctx.Error("unknown key '" + key + "'");
  if (j.Has("fields")) {
    ContentValue fields = j["fields"];
    if (!fields.IsObject()) {
      ctx.Error("\"fields\" must be an object");
    } else {
      for (const std::string& key : fields.Keys()) {
        ctx.SetField(key);
        const FieldInfo* f = t->FindField(key);
        if (!f) {
          ctx.Error("unknown field");
          continue;
        }
        f->read(t->toSelf(asset), fields[key], ctx);
      }
      ctx.SetField("");
    }
  }
  RunContentChecks(*t, t->toSelf(asset), nullptr, ctx);
  return asset;
}

namespace {
// Leaves `out` untouched when the element is not a string, so callers can start from an empty
// default.
bool StringOf(element e, std::string& out) {
  std::string_view v;
  if (e.get_string().get(v)) return false;
  out.assign(v);
  return true;
}
}  // namespace

// Builds the objects of one document in passes: create objects and components, link parents, read
// component fields, run the content checks, then optionally activate. The order lets an entry
// refer to objects written further down the file. Most errors skip just the faulty part and are
// counted in ctx. Throughout, simdjson's get() returns an error code, so a true result means
// failure. The caller must keep the parsed document alive for the whole call, since the pending
// fields are views into it.
std::vector<SceneObject*> Content::LoadObjects(const ContentValue& rootValue, LoadContext& ctx, Scene* scene,
                                               Transform* parentForRoots, bool runHooks) {
  std::vector<SceneObject*> created;
  element root = Unwrap(rootValue);
  simdjson::dom::object rootObj;
  simdjson::dom::array objects;
  if (root.get_object().get(rootObj) || rootObj["objects"].get_array().get(objects)) {
    ctx.Error("expected {\"objects\": [...]}");
    return created;
  }
  for (auto field : rootObj)
    if (field.key != "objects") ctx.Error("unknown key '" + std::string(field.key) + "'");

  // A component whose "fields" wait until all objects exist. `where` is kept because ctx will have
  // moved on to other objects by then.
  struct Pending {
    Component* component;
    const TypeInfo* type;
    element fields;
    std::string where;
  };
  std::vector<Pending> pending;
  std::vector<std::pair<SceneObject*, std::string>> parents;
  std::vector<std::string> createdWhere;  // beside `created`: how messages name each object
  created.reserve(objects.size());

  // These pairs can nest: InstantiateInto opens its own around this call, so that the load is
  // still open while it places the instance.
  engine_.BeginLoad();
  size_t i = 0;
  for (element o : objects) {
    // Counts every entry, including faulty ones, so "#2" is the third entry as written in the
    // file. The id replaces this label once it is known.
    std::string where = "#" + std::to_string(i++);
    ctx.SetObject(where);
    ctx.SetComponent("");
    ctx.SetField("");
    simdjson::dom::object obj;
    if (o.get_object().get(obj)) {
      ctx.Error("an object entry must be a JSON object");
      continue;
    }
    std::string id, name;
    element idElem, nameElem;
    // Id and name are read ahead of the key loop, because the object must exist before its other
    // keys can be applied and those may come in any order. A value of the wrong type leaves the
    // string empty here and is reported in the loop. The name falls back to the id, then to
    // "Object".
    if (!obj["id"].get(idElem)) StringOf(idElem, id);
    if (!obj["name"].get(nameElem)) StringOf(nameElem, name);
    if (name.empty()) name = id;
    if (!id.empty()) where = id;
    ctx.SetObject(where);
    SceneObject* so = engine_.CreateObject(name.empty() ? "Object" : name, scene, nullptr);
    created.push_back(so);
    createdWhere.push_back(where);
    if (!id.empty()) {
      // On a duplicate the first object keeps the id, so references still lead to it. The second
      // object is created all the same, but cannot be reached by id.
      if (ctx.FindId(id)) ctx.Error("duplicate id '" + id + "'");
      else ctx.AddId(id, so);
    }
    for (auto field : obj) {
      std::string_view k = field.key;
      element v = field.value;
      ctx.SetField(std::string(k));
      bool b;
      int64_t n;
      std::string str;
      if (k == "id" || k == "name") {
        if (v.type() != element_type::STRING) ctx.Error("expected a string");
      } else if (k == "tag") {
        if (StringOf(v, str)) so->SetTag(str);
        else ctx.Error("expected a string");
      } else if (k == "layer") {
        if (!v.get_int64().get(n)) so->SetLayer(static_cast<int>(n));
        else ctx.Error("expected an integer");
      } else if (k == "active") {
        if (!v.get_bool().get(b)) so->SetActive(b);
        else ctx.Error("expected a boolean");
      } else if (k == "static") {
        if (!v.get_bool().get(b)) so->SetStatic(b);
        else ctx.Error("expected a boolean");
      } else if (k == "parent") {
        // Only noted here, since the parent may be written further down the file.
        if (StringOf(v, str)) parents.emplace_back(so, str);
        else ctx.Error("expected an object id");
      } else if (k == "transform") {
        simdjson::dom::object tr;
        if (v.get_object().get(tr)) {
          ctx.Error("expected an object with position, rotation, scale");
          continue;
        }
        Transform& t = so->GetTransform();
        for (auto tf : tr) {
          ctx.SetField("transform." + std::string(tf.key));
          ContentValue cv = Wrap(tf.value);
          if (tf.key == "position") {
            Vector3 p;
            if (FieldTraits<Vector3>::Read(cv, p, ctx)) t.SetLocalPosition(p);
          } else if (tf.key == "rotation") {
            Quaternion q;
            if (FieldTraits<Quaternion>::Read(cv, q, ctx)) t.SetLocalRotation(q);
          } else if (tf.key == "scale") {
            // A single number scales all axes: 2 gives (2, 2, 2). An array of two, such as [2, 3],
            // sets x and y and fixes z at 1. A value that cannot be read leaves the object's scale
            // alone.
            Vector3 sc = Vector3::One();
            if (cv.IsNumber()) sc = Vector3::One() * static_cast<float>(cv.AsNumber());
            else if (!FieldTraits<Vector3>::Read(cv, sc, ctx)) continue;
            if (cv.IsArray() && cv.Size() == 2) sc.z = 1;
            t.SetLocalScale(sc);
          } else {
            ctx.Error("unknown key");
          }
        }
      } else if (k == "components") {
        simdjson::dom::array comps;
        if (v.get_array().get(comps)) {
          ctx.Error("expected an array of components");
          continue;
        }
        ctx.SetField("");
        size_t ci = 0;
        for (element c : comps) {
          // Named by position until the type is known, so an entry with a missing or unknown type
          // can still be found in the file.
          ctx.SetComponent("component #" + std::to_string(ci++));
          simdjson::dom::object cobj;
          std::string type;
          element typeElem;
          if (c.get_object().get(cobj) || cobj["type"].get(typeElem) || !StringOf(typeElem, type)) {
            ctx.Error("a component needs {\"type\": \"Name\"}");
            continue;
          }
          const TypeInfo* ti = registry_.Find(type);
          if (!ti) {
            ctx.Error("unknown type '" + type + "'");
            continue;
          }
          ctx.SetComponent(type);
          if (!ti->isComponent || !ti->create) {
            ctx.Error(ti->isComponent ? "type '" + type + "' is abstract" : "type '" + type + "' is not a component");
            continue;
          }
          element enabledElem, fieldsElem;
          bool hasEnabled = false, hasFields = false;
          for (auto ck : cobj) {
            if (ck.key == "enabled") {
              enabledElem = ck.value;
              hasEnabled = true;
            } else if (ck.key == "fields") {
              fieldsElem = ck.value;
              hasFields = true;
            } else if (ck.key != "type") {
              ctx.Error("unknown key '" + std::string(ck.key) + "'");
            }
          }
          std::unique_ptr<Object> made = ti->create();
          // The cast relies on the isComponent test above, which the registry derives from the C++
          // base class. Attach then takes ownership, and the raw pointer is kept for the enabled
          // flag and the pending fields.
          auto* comp = static_cast<Component*>(made.release());
          so->Attach(std::unique_ptr<Component>(comp));
          if (hasEnabled) {
            if (!enabledElem.get_bool().get(b)) comp->SetEnabled(b);
            else ctx.Error("\"enabled\" must be a boolean");
          }
          // Reading is put off because a field such as "@gate/Door" may name an object or
          // component that has not been created yet.
          if (hasFields) pending.push_back({comp, ti, fieldsElem, where});
        }
        ctx.SetComponent("");
      } else {
        ctx.Error("unknown key");
      }
    }
    ctx.SetField("");
  }

  for (auto& [so, parentId] : parents) {
    ctx.SetObject(so->Name());
    ctx.SetComponent("");
    ctx.SetField("parent");
    // Every id of the file is registered by now. An object whose parent cannot be found is not
    // dropped; it stays without a parent.
    SceneObject* p = ctx.FindId(parentId);
    if (!p) ctx.Error("dangling parent '" + parentId + "'");
    else if (p == so) ctx.Error("an object cannot be its own parent");
    else so->GetTransform().SetParent(&p->GetTransform(), false);
  }
  ctx.SetField("");
  // Objects still without a parent are the roots of the file, including those whose parent
  // reference failed above. They go under the given transform, while the rest keep their place
  // below their own parents.
  if (parentForRoots)
    for (SceneObject* so : created)
      if (!so->GetTransform().Parent()) so->GetTransform().SetParent(parentForRoots, false);

  // All objects, components and parent links exist here, so references resolve regardless of the
  // order in the file. A faulty field is reported and the loop goes on with the next one.
  for (auto& p : pending) {
    ctx.SetObject(p.where);
    ctx.SetComponent(p.type->name);
    simdjson::dom::object fields;
    if (p.fields.get_object().get(fields)) {
      ctx.SetField("");
      ctx.Error("\"fields\" must be an object");
      continue;
    }
    void* self = p.type->toSelf(p.component);
    for (auto f : fields) {
      ctx.SetField(std::string(f.key));
      const FieldInfo* info = p.type->FindField(f.key);
      if (!info) {
        ctx.Error("unknown field");
        continue;
      }
      info->read(self, Wrap(f.value), ctx);
    }
  }
  // Whole-object rules, now that every field, reference and parent of the file is in place.
  for (size_t k = 0; k < created.size(); ++k) {
    ctx.SetObject(createdWhere[k]);
    for (auto& c : created[k]->Components()) {
      const TypeInfo* t = registry_.TypeOf(*c);
      if (!t || t->checks.empty()) continue;
      ctx.SetComponent(t->name);
      ctx.SetField("");
      RunContentChecks(*t, t->toSelf(c.get()), created[k], ctx);
    }
  }
  ctx.SetObject("");
  ctx.SetComponent("");
  ctx.SetField("");
  engine_.EndLoad();
  // Callers that pass false activate the objects themselves, after choosing the active scene or
  // placing the instance, or leave them inactive as CheckAll does.
  if (runHooks) engine_.ActivateLoaded(created);
  return created;
}

// Parses before it creates the scene, so malformed text leaves no empty scene behind. Valid JSON
// of the wrong shape still returns a scene, with the problem in the count. *errorCount is
// overwritten, not added to.
Scene* Content::LoadSceneText(const std::string& text, const std::string& label, int buildIndex, int* errorCount,
                              bool runHooks) {
  int errors = 0;
  auto parsed = ParseContentJson(text, label, &errors);
  if (!parsed) {
    if (errorCount) *errorCount = errors;
    return nullptr;
  }
  Scene& scene = engine_.CreateScene(label, buildIndex);
  LoadContext ctx(*this, label);
  LoadObjects(Wrap(parsed->root), ctx, &scene, nullptr, runHooks);
  if (errorCount) *errorCount = ctx.Errors();
  return &scene;
}

Scene* Content::LoadSceneFile(const std::string& path, int buildIndex, int* errorCount, bool runHooks) {
  std::string text;
  if (!ReadFile(PathOf(path), text)) {
    Log::Error(path + ": scene file not found under " + config_.root);
    if (errorCount) *errorCount = 1;
    return nullptr;
  }
  return LoadSceneText(text, path, buildIndex, errorCount, runHooks);
}

// Unlike the scene loaders, this one runs the hooks in every case where the text parses. An empty
// result can therefore mean malformed text or an empty "objects" array; the error count tells them
// apart.
std::vector<SceneObject*> Content::LoadObjectsText(const std::string& text, const std::string& label, Scene* scene,
                                                   int* errorCount) {
  int errors = 0;
  auto parsed = ParseContentJson(text, label, &errors);
  if (!parsed) {
    if (errorCount) *errorCount = errors;
    return {};
  }
  LoadContext ctx(*this, label);
  auto objs = LoadObjects(Wrap(parsed->root), ctx, scene ? scene : engine_.ActiveScene(), nullptr, true);
  if (errorCount) *errorCount = ctx.Errors();
  return objs;
}

// ---------------------------------------------------------------------------
// Templates

std::shared_ptr<const ParsedJson> Content::TemplateJson(const std::string& path) {
  // Instances of one template share its parsed document, so the file is read and parsed once. A
  // failed read is not stored. The shared pointer keeps a document alive for its user even if
  // AddTemplateText replaces the entry meanwhile.
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  std::string text;
  if (!ReadFile(PathOf(path), text)) {
    Log::Error(path + ": template not found under " + config_.root);
    return nullptr;
  }
  auto j = ParseContentJson(text, path, nullptr);
  if (j) templates_[path] = j;
  return j;
}

std::vector<std::string> Content::TemplateRootComponentTypes(const std::string& path) {
  std::vector<std::string> types;
  auto j = TemplateJson(path);
  if (!j) return types;
  ContentValue root = Wrap(j->root);
  if (!root.IsObject() || !root.Has("objects") || !root["objects"].IsArray()) return types;
  ContentValue objects = root["objects"];
  for (size_t i = 0; i < objects.Size(); ++i) {
    ContentValue o = objects[i];
    // A root is recognised by the absence of a "parent" key, without resolving anything. The loop
    // stops at the first one, even if it has no components, so the result is then empty.
    if (!o.IsObject() || o.Has("parent")) continue;
    if (o.Has("components") && o["components"].IsArray()) {
      ContentValue components = o["components"];
      for (size_t c = 0; c < components.Size(); ++c)
        if (components[c].IsObject() && components[c].Has("type") && components[c]["type"].IsString())
          types.push_back(components[c]["type"].AsString());
    }
    break;
  }
  return types;
}

void Content::AddTemplateText(const std::string& path, const std::string& text) {
  // Text that does not parse is logged and leaves an earlier template under this path in place.
  if (auto j = ParseContentJson(text, path, nullptr)) templates_[path] = j;
}

// Loads with the hooks held back, finds the root, places it and only then activates, so component
// code starts with the instance already in position. A null position or rotation keeps what the
// template says. The objects go into the parent's scene, or into the active scene when there is no
// parent.
SceneObject* Content::InstantiateInto(const TemplateRef& ref, Transform* parent, const Vector3* position,
                                      const Quaternion* rotation) {
  if (!ref.IsSet()) {
    Log::Error("Instantiate: no template given");
    return nullptr;
  }
  auto j = TemplateJson(ref.path);
  if (!j) return nullptr;
  LoadContext ctx(*this, ref.path);
  engine_.BeginLoad();
  auto objs = LoadObjects(Wrap(j->root), ctx, parent ? parent->Owner().GetScene() : engine_.ActiveScene(), parent,
                          false);
  engine_.EndLoad();
  SceneObject* root = nullptr;
  for (SceneObject* o : objs)
    if (o->GetTransform().Parent() == parent) {
      root = o;
      break;
    }
  if (root && position) root->GetTransform().SetPosition(*position);
  if (root && rotation) root->GetTransform().SetRotation(*rotation);
  engine_.ActivateLoaded(objs);
  return root;
}

SceneObject* Content::Instantiate(const TemplateRef& ref, Vector3 position, Quaternion rotation, Transform* parent) {
  return InstantiateInto(ref, parent, &position, &rotation);
}

SceneObject* Content::Instantiate(const TemplateRef& ref, Transform* parent) {
  return InstantiateInto(ref, parent, nullptr, nullptr);
}

void InstantiationHandle::Release() {
  // A second call does nothing. Before completion there is no instance to destroy; the flag alone
  // makes OnPollEvents skip the instantiation and report failure.
  if (released_) return;
  released_ = true;
  if (SceneObject* o = instance_.Get()) Object::Destroy(o);
}

std::shared_ptr<InstantiationHandle> Content::InstantiateAsync(const TemplateRef& ref, Vector3 position,
                                                               Quaternion rotation,
                                                               std::function<void(bool, SceneObject*)> done) {
  auto h = std::make_shared<InstantiationHandle>();
  // The frame number keeps the request from completing in the frame that made it. A missing
  // template is therefore noticed when the request is carried out, not here.
  pendingInstances_.push_back({h, ref, position, rotation, std::move(done), Time::FrameCount()});
  return h;
}

// ---------------------------------------------------------------------------
// Build list and scene loader

bool Content::LoadBuildList() {
  std::string text;
  if (!ReadFile(PathOf("build.json"), text)) {
    Log::Error("build.json not found under " + config_.root);
    return false;
  }
  auto parsed = ParseContentJson(text, "build.json", nullptr);
  if (!parsed) return false;
  ContentValue j = Wrap(parsed->root);
  if (!j.IsObject() || !j.Has("scenes") || !j["scenes"].IsArray()) {
    Log::Error("build.json: expected {\"scenes\": [\"scenes/menu.json\", ...]}");
    return false;
  }
  // Collected aside and moved into place at the end, so a faulty build.json leaves the previous
  // list intact. Whether the listed files exist is not tested here.
  std::vector<std::string> list;
  ContentValue scenes = j["scenes"];
  for (size_t i = 0; i < scenes.Size(); ++i) {
    if (!scenes[i].IsString()) {
      Log::Error("build.json: scene entries must be paths");
      return false;
    }
    list.push_back(scenes[i].AsString());
  }
  buildList_ = std::move(list);
  return true;
}

// -1 stands for no active scene, and also for a scene that was created without a build index.
int Content::ActiveBuildIndex() const {
  Scene* s = engine_.ActiveScene();
  return s ? s->BuildIndex() : -1;
}

std::string Content::ActiveScenePath() const {
  Scene* s = engine_.ActiveScene();
  return s ? s->Path() : std::string();
}

std::shared_ptr<AsyncLoad> Content::LoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncLoad>();
  op->buildIndex_ = buildIndex;
  // The index is not tested here; LoadSceneNow does that when the request falls due. The operation
  // is marked done either way, so IsDone() does not mean that the load succeeded.
  pendingLoads_.push_back({op, Time::FrameCount()});
  return op;
}

Scene* Content::LoadSceneNow(int buildIndex) {
  // Tested before anything is unloaded, so a wrong index leaves the current scenes running.
  if (buildIndex < 0 || buildIndex >= SceneCount()) {
    Log::Error("Scene load: build index " + std::to_string(buildIndex) + " is not in the build list (" +
               std::to_string(SceneCount()) + " scenes)");
    return nullptr;
  }
  // Single-scene load: every other scene goes first, persistent objects stay.
  for (Scene* s : engine_.LoadedScenes()) {
    if (s->IsPersistent()) continue;
    engine_.UnloadScene(*s);
    OnSceneUnloaded.Raise(*s);
  }
  // Hooks are held back so that the new scene is already the active one when its components start;
  // code that asks for the active build index or path then gets the new values.
  Scene* scene = LoadSceneFile(buildList_[static_cast<size_t>(buildIndex)], buildIndex, nullptr, false);
  // The old scenes are gone by now, so a file that cannot be read or parsed is replaced by an
  // empty scene with the same path and index, which leaves the game with an active scene.
  if (!scene) scene = &engine_.CreateScene(buildList_[static_cast<size_t>(buildIndex)], buildIndex);
  engine_.SetActiveScene(scene);
  std::vector<SceneObject*> objs;
  for (auto& o : engine_.Objects())
    if (o->GetScene() == scene) objs.push_back(o.get());
  engine_.ActivateLoaded(objs);
  if (Log::Tracing())
    Log::Trace("Scene loaded: " + scene->Path() + " (build index " + std::to_string(buildIndex) + ")");
  OnSceneLoaded.Raise(*scene);
  return scene;
}

// Carries out requests from earlier frames: one made in frame 10 is due from frame 11 on. Scene
// loads come before instantiations, so an instance due in the same frame lands in the new scene.
void Content::OnPollEvents() {
  int64_t frame = Time::FrameCount();
  if (!pendingLoads_.empty()) {
    std::vector<PendingLoad> due, later;
    for (auto& p : pendingLoads_) (p.requestedFrame < frame ? due : later).push_back(p);
    // The queue is replaced before any load runs, because component code and event handlers may
    // request another load. Such a request joins the new queue and waits for a later frame instead
    // of disturbing the loop below. The instance queue works the same way.
    pendingLoads_ = std::move(later);
    for (auto& p : due) {
      LoadSceneNow(p.op->buildIndex_);
      p.op->done_ = true;
    }
  }
  if (!pendingInstances_.empty()) {
    std::vector<PendingInstance> due, later;
    for (auto& p : pendingInstances_) (p.requestedFrame < frame ? due : later).push_back(std::move(p));
    pendingInstances_ = std::move(later);
    for (auto& p : due) {
      // Set before the callback, so a handler that looks at its handle finds it finished in both
      // outcomes.
      p.handle->done_ = true;
      if (p.handle->released_) {
        if (p.done) p.done(false, nullptr);
        continue;
      }
      SceneObject* o = Instantiate(p.ref, p.position, p.rotation);
      p.handle->instance_ = o;
      p.handle->succeeded_ = o != nullptr;
      if (p.done) p.done(o != nullptr, o);
    }
  }
}

// Loads the content with the hooks held back, unloading each scene after its check. Needs the
// build list to be in place already; with an empty list the scene files are tested for JSON syntax
// alone.
int Content::CheckAll() {
  int errors = 0;
  // A data asset that a scene refers to is read with that scene, under its own
  // load context, so the scene's count misses the asset's errors; by the time the
  // walk below meets its file it is loaded and reports nothing. No game code runs
  // here, so every error logged during the check is a content error.
  const int loggedBefore = Log::ErrorCount();
  // Scenes of the build list, without running any component code.
  for (size_t i = 0; i < buildList_.size(); ++i) {
    int e = 0;
    Scene* s = LoadSceneFile(buildList_[i], static_cast<int>(i), &e, false);
    errors += e;
    if (s) engine_.UnloadScene(*s);
  }
  // Every asset and template under the root.
  const std::vector<std::string> files = JsonFilesUnder(config_.root);
  for (const std::string& f : files) {
    // The build list's scenes were checked above; a second read would report each error again.
    if (std::find(buildList_.begin(), buildList_.end(), f) != buildList_.end()) continue;
    std::string text;
    if (!ReadFile(PathOf(f), text)) continue;
    bool strict = f.rfind("scenes/", 0) == 0 || f.rfind("assets/", 0) == 0 || f.rfind("templates/", 0) == 0;
    // Only content read as assets or scenes must parse here; other JSON (compiled
    // stories, string tables) is checked by its own loader.
    simdjson::dom::parser quiet;
    simdjson::dom::element root;
    // This first parse logs nothing, because a file outside the three content folders may be meant
    // for another reader. Inside them ParseContentJson parses again, to log the position and count
    // the error.
    if (quiet.parse(text).get(root)) {
      if (strict) {
        ParseContentJson(text, f, &errors);
      }
      continue;
    }
    simdjson::dom::object obj;
    if (root.get_object().get(obj)) continue;
    bool hasType = !obj["type"].error(), hasFields = !obj["fields"].error(), hasObjects = !obj["objects"].error();
    // A "type" key alone does not make an asset, since other JSON may use that key too. The file
    // must also have "fields", or contain nothing else, as in {"type": "Name"}.
    if (hasType && (hasFields || obj.size() == 1)) {
      int before = Log::ErrorCount();
      // The asset loader returns no count, so the growth of the error log stands in for it. A
      // failed load counts as at least one error; an asset that is already loaded adds none.
      if (!LoadAssetRaw(f)) errors += std::max(1, Log::ErrorCount() - before);
      else errors += Log::ErrorCount() - before;
    } else if (hasObjects && f.rfind("templates/", 0) == 0) {
      auto parsed = ParseContentJson(text, f, &errors);
      if (!parsed) continue;
      // Templates are built in a temporary scene of their own, which is unloaded afterwards, so
      // the objects of one file do not stay around for the next.
      Scene& scratch = engine_.CreateScene("check:" + f, -1);
      LoadContext ctx(*this, f);
      LoadObjects(Wrap(parsed->root), ctx, &scratch, nullptr, false);
      errors += ctx.Errors();
      engine_.UnloadScene(scratch);
    }
  }
  // If a scene has one error of its own and refers to an asset with two faulty fields, the sum
  // above is 1 but the log grew by 3, so 3 is returned.
  return std::max(errors, Log::ErrorCount() - loggedBefore);
}
