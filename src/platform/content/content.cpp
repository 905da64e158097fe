// Scenes, data assets, templates and the scene loader.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/content/content.h"
#include "platform/core/detail/hooks.h"

using nlohmann::json;
namespace fs = std::filesystem;

Content* Content::s_current = nullptr;

namespace {
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

// Parses JSON (comments allowed); on failure logs "file: malformed JSON: ..." and returns null.
std::shared_ptr<json> ParseJson(const std::string& text, const std::string& label, int* errors) {
  try {
    return std::make_shared<json>(json::parse(text, nullptr, true, true));
  } catch (const json::parse_error& e) {
    Log::Error(label + ": malformed JSON: " + e.what());
    if (errors) ++*errors;
    return nullptr;
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// LoadContext

std::string LoadContext::Where() const {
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

SceneObject* LoadContext::FindId(const std::string& id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? nullptr : it->second;
}

Object* LoadContext::ResolveReference(const std::string& text) {
  if (text.rfind("asset:", 0) == 0) {
    std::string path = text.substr(6);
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
  CoreHooks::Get().typeName = [this](const Object& o) {
    const TypeInfo* t = registry_.TypeOf(o);
    return t ? t->name : std::string();
  };
  CoreHooks::Get().invokeOperation = [this](Object& o, const std::string& name) {
    const TypeInfo* t = registry_.TypeOf(o);
    const OperationInfo* op = t ? t->FindOperation(name) : nullptr;
    if (!op) return false;
    op->call(t->toSelf(&o), Value{});
    return true;
  };
}

Content::~Content() {
  engine_.RemoveSystem(this);
  CoreHooks::Get().typeName = nullptr;
  CoreHooks::Get().invokeOperation = nullptr;
  if (s_current == this) s_current = nullptr;
}

std::string Content::PathOf(const std::string& relative) const { return config_.root + "/" + relative; }

bool Content::TemplateExists(const std::string& path) const {
  return templates_.count(path) > 0 || fs::exists(PathOf(path));
}

DataAsset* Content::LoadAssetRaw(const std::string& path, LoadContext* referrer) {
  if (auto it = assets_.find(path); it != assets_.end()) return it->second.get();
  std::string text;
  if (!ReadFile(PathOf(path), text)) {
    if (!referrer) Log::Error(path + ": data asset not found under " + config_.root);
    return nullptr;
  }
  int errors = 0;
  auto j = ParseJson(text, path, &errors);
  if (!j) return nullptr;
  LoadContext ctx(*this, path);
  if (!j->is_object() || !j->contains("type") || !(*j)["type"].is_string()) {
    ctx.Error("a data asset needs {\"type\": \"Name\", \"fields\": {...}}");
    return nullptr;
  }
  std::string type = (*j)["type"].get<std::string>();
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
  o.release();
  asset->path_ = path;
  std::string name = fs::path(path).stem().string();
  asset->SetName(name);
  // Registered before its fields are read, so assets may refer to each other.
  assets_[path] = std::unique_ptr<DataAsset>(asset);
  ctx.SetComponent(type);
  for (auto it = j->begin(); it != j->end(); ++it) {
    if (it.key() != "type" && it.key() != "fields") ctx.Error("unknown key '" + it.key() + "'");
  }
  if (j->contains("fields")) {
    ContentValue fields((*j)["fields"]);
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
  return asset;
}

std::vector<SceneObject*> Content::LoadObjects(const json& root, LoadContext& ctx, Scene* scene,
                                               Transform* parentForRoots, bool runHooks) {
  std::vector<SceneObject*> created;
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    ctx.Error("expected {\"objects\": [...]}");
    return created;
  }
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "objects") ctx.Error("unknown key '" + it.key() + "'");

  struct Pending {
    Component* component;
    const TypeInfo* type;
    const json* fields;
    std::string where;
  };
  std::vector<Pending> pending;
  std::vector<std::pair<SceneObject*, std::string>> parents;
  const json& objects = root["objects"];

  engine_.BeginLoad();
  for (size_t i = 0; i < objects.size(); ++i) {
    const json& o = objects[i];
    std::string where = "#" + std::to_string(i);
    ctx.SetObject(where);
    ctx.SetComponent("");
    ctx.SetField("");
    if (!o.is_object()) {
      ctx.Error("an object entry must be a JSON object");
      continue;
    }
    std::string id = o.contains("id") && o["id"].is_string() ? o["id"].get<std::string>() : "";
    std::string name = o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : id;
    if (!id.empty()) where = id;
    ctx.SetObject(where);
    SceneObject* so = engine_.CreateObject(name.empty() ? "Object" : name, scene, nullptr);
    created.push_back(so);
    if (!id.empty()) {
      if (ctx.FindId(id)) ctx.Error("duplicate id '" + id + "'");
      else ctx.AddId(id, so);
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      ctx.SetField(k);
      if (k == "id") {
        if (!v.is_string()) ctx.Error("expected a string");
      } else if (k == "name") {
        if (!v.is_string()) ctx.Error("expected a string");
      } else if (k == "tag") {
        if (v.is_string()) so->SetTag(v.get<std::string>());
        else ctx.Error("expected a string");
      } else if (k == "layer") {
        if (v.is_number_integer()) so->SetLayer(v.get<int>());
        else ctx.Error("expected an integer");
      } else if (k == "active") {
        if (v.is_boolean()) so->SetActive(v.get<bool>());
        else ctx.Error("expected a boolean");
      } else if (k == "static") {
        if (v.is_boolean()) so->SetStatic(v.get<bool>());
        else ctx.Error("expected a boolean");
      } else if (k == "parent") {
        if (v.is_string()) parents.emplace_back(so, v.get<std::string>());
        else ctx.Error("expected an object id");
      } else if (k == "transform") {
        if (!v.is_object()) {
          ctx.Error("expected an object with position, rotation, scale");
          continue;
        }
        Transform& t = so->GetTransform();
        for (auto tt = v.begin(); tt != v.end(); ++tt) {
          ctx.SetField("transform." + tt.key());
          ContentValue cv(tt.value());
          if (tt.key() == "position") {
            Vector3 p;
            if (FieldTraits<Vector3>::Read(cv, p, ctx)) t.SetLocalPosition(p);
          } else if (tt.key() == "rotation") {
            Quaternion q;
            if (FieldTraits<Quaternion>::Read(cv, q, ctx)) t.SetLocalRotation(q);
          } else if (tt.key() == "scale") {
            Vector3 s = Vector3::One();
            if (cv.IsNumber()) s = Vector3::One() * static_cast<float>(cv.AsNumber());
            else if (!FieldTraits<Vector3>::Read(cv, s, ctx)) continue;
            if (cv.IsArray() && cv.Size() == 2) s.z = 1;
            t.SetLocalScale(s);
          } else {
            ctx.Error("unknown key");
          }
        }
      } else if (k == "components") {
        if (!v.is_array()) {
          ctx.Error("expected an array of components");
          continue;
        }
        ctx.SetField("");
        for (size_t ci = 0; ci < v.size(); ++ci) {
          const json& c = v[ci];
          ctx.SetComponent("component #" + std::to_string(ci));
          if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            ctx.Error("a component needs {\"type\": \"Name\"}");
            continue;
          }
          std::string type = c["type"].get<std::string>();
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
          for (auto ck = c.begin(); ck != c.end(); ++ck)
            if (ck.key() != "type" && ck.key() != "enabled" && ck.key() != "fields")
              ctx.Error("unknown key '" + ck.key() + "'");
          std::unique_ptr<Object> made = ti->create();
          auto* comp = static_cast<Component*>(made.release());
          so->Attach(std::unique_ptr<Component>(comp));
          if (c.contains("enabled")) {
            if (c["enabled"].is_boolean()) comp->SetEnabled(c["enabled"].get<bool>());
            else ctx.Error("\"enabled\" must be a boolean");
          }
          if (c.contains("fields")) pending.push_back({comp, ti, &c["fields"], where});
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
    SceneObject* p = ctx.FindId(parentId);
    if (!p) ctx.Error("dangling parent '" + parentId + "'");
    else if (p == so) ctx.Error("an object cannot be its own parent");
    else so->GetTransform().SetParent(&p->GetTransform(), false);
  }
  ctx.SetField("");
  if (parentForRoots)
    for (SceneObject* so : created)
      if (!so->GetTransform().Parent()) so->GetTransform().SetParent(parentForRoots, false);

  for (auto& p : pending) {
    ctx.SetObject(p.where);
    ctx.SetComponent(p.type->name);
    if (!p.fields->is_object()) {
      ctx.SetField("");
      ctx.Error("\"fields\" must be an object");
      continue;
    }
    void* self = p.type->toSelf(p.component);
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      ctx.SetField(it.key());
      const FieldInfo* f = p.type->FindField(it.key());
      if (!f) {
        ctx.Error("unknown field");
        continue;
      }
      f->read(self, ContentValue(it.value()), ctx);
    }
  }
  ctx.SetObject("");
  ctx.SetComponent("");
  ctx.SetField("");
  engine_.EndLoad();
  if (runHooks) engine_.ActivateLoaded(created);
  return created;
}

Scene* Content::LoadSceneText(const std::string& text, const std::string& label, int buildIndex, int* errorCount,
                              bool runHooks) {
  int errors = 0;
  auto j = ParseJson(text, label, &errors);
  if (!j) {
    if (errorCount) *errorCount = errors;
    return nullptr;
  }
  Scene& scene = engine_.CreateScene(label, buildIndex);
  LoadContext ctx(*this, label);
  LoadObjects(*j, ctx, &scene, nullptr, runHooks);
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

std::vector<SceneObject*> Content::LoadObjectsText(const std::string& text, const std::string& label, Scene* scene,
                                                   int* errorCount) {
  int errors = 0;
  auto j = ParseJson(text, label, &errors);
  if (!j) {
    if (errorCount) *errorCount = errors;
    return {};
  }
  LoadContext ctx(*this, label);
  auto objs = LoadObjects(*j, ctx, scene ? scene : engine_.ActiveScene(), nullptr, true);
  if (errorCount) *errorCount = ctx.Errors();
  return objs;
}

// ---------------------------------------------------------------------------
// Templates

std::shared_ptr<const json> Content::TemplateJson(const std::string& path) {
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  std::string text;
  if (!ReadFile(PathOf(path), text)) {
    Log::Error(path + ": template not found under " + config_.root);
    return nullptr;
  }
  auto j = ParseJson(text, path, nullptr);
  if (j) templates_[path] = j;
  return j;
}

void Content::AddTemplateText(const std::string& path, const std::string& text) {
  if (auto j = ParseJson(text, path, nullptr)) templates_[path] = j;
}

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
  auto objs = LoadObjects(*j, ctx, parent ? parent->Owner().GetScene() : engine_.ActiveScene(), parent, false);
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
  if (released_) return;
  released_ = true;
  if (SceneObject* o = instance_.Get()) Object::Destroy(o);
}

std::shared_ptr<InstantiationHandle> Content::InstantiateAsync(const TemplateRef& ref, Vector3 position,
                                                               Quaternion rotation,
                                                               std::function<void(bool, SceneObject*)> done) {
  auto h = std::make_shared<InstantiationHandle>();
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
  auto j = ParseJson(text, "build.json", nullptr);
  if (!j) return false;
  if (!j->is_object() || !j->contains("scenes") || !(*j)["scenes"].is_array()) {
    Log::Error("build.json: expected {\"scenes\": [\"scenes/menu.json\", ...]}");
    return false;
  }
  std::vector<std::string> list;
  for (auto& s : (*j)["scenes"]) {
    if (!s.is_string()) {
      Log::Error("build.json: scene entries must be paths");
      return false;
    }
    list.push_back(s.get<std::string>());
  }
  buildList_ = std::move(list);
  return true;
}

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
  pendingLoads_.push_back({op, Time::FrameCount()});
  return op;
}

Scene* Content::LoadSceneNow(int buildIndex) {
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
  Scene* scene = LoadSceneFile(buildList_[static_cast<size_t>(buildIndex)], buildIndex, nullptr, false);
  if (!scene) scene = &engine_.CreateScene(buildList_[static_cast<size_t>(buildIndex)], buildIndex);
  engine_.SetActiveScene(scene);
  std::vector<SceneObject*> objs;
  for (auto& o : engine_.Objects())
    if (o->GetScene() == scene) objs.push_back(o.get());
  engine_.ActivateLoaded(objs);
  OnSceneLoaded.Raise(*scene);
  return scene;
}

void Content::OnPollEvents() {
  int64_t frame = Time::FrameCount();
  if (!pendingLoads_.empty()) {
    std::vector<PendingLoad> due, later;
    for (auto& p : pendingLoads_) (p.requestedFrame < frame ? due : later).push_back(p);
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

int Content::CheckAll() {
  int errors = 0;
  // Scenes of the build list, without running any component code.
  for (size_t i = 0; i < buildList_.size(); ++i) {
    int e = 0;
    Scene* s = LoadSceneFile(buildList_[i], static_cast<int>(i), &e, false);
    errors += e;
    if (s) engine_.UnloadScene(*s);
  }
  // Every asset and template under the root.
  std::error_code ec;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(config_.root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file() && it->path().extension() == ".json")
      files.push_back(fs::relative(it->path(), config_.root).generic_string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string text;
    if (!ReadFile(PathOf(f), text)) continue;
    json j = json::parse(text, nullptr, false, true);
    if (j.is_discarded()) {
      // Only content the game reads as assets or scenes must parse here; other JSON
      // (compiled stories, string tables) is checked by its own loader.
      if (f.rfind("scenes/", 0) == 0 || f.rfind("assets/", 0) == 0 || f.rfind("templates/", 0) == 0) {
        Log::Error(f + ": malformed JSON");
        ++errors;
      }
      continue;
    }
    if (!j.is_object()) continue;
    if (j.contains("type") && (j.contains("fields") || j.size() == 1)) {
      int before = Log::ErrorCount();
      if (!LoadAssetRaw(f)) errors += std::max(1, Log::ErrorCount() - before);
      else errors += Log::ErrorCount() - before;
    } else if (j.contains("objects") && f.rfind("templates/", 0) == 0) {
      Scene& scratch = engine_.CreateScene("check:" + f, -1);
      LoadContext ctx(*this, f);
      LoadObjects(j, ctx, &scratch, nullptr, false);
      errors += ctx.Errors();
      engine_.UnloadScene(scratch);
    }
  }
  return errors;
}
