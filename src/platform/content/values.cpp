// Reading authored values: the JSON view, field readers, type registry and configured calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/content/content.h"
#include "platform/content/detail/json.h"

using simdjson::dom::element;
using simdjson::dom::element_type;

namespace {
// The element is a small handle into the parsed document, not a copy of the data, so the
// ParsedJson it came from must stay alive while any ContentValue is in use.
element E(const ContentValue& v) { return ContentValueAccess::Unwrap(v); }
}  // namespace

// simdjson_result<T>::value() on a temporary hands out a reference into it, so every
// read goes through get() into a local.
namespace {
// Turns a failed read into T{}: false, 0 or an empty string. The failure itself is lost here, so
// callers check the kind of the value first.
template <class T, class R>
T Get(R&& result) {
  T out{};
  if (std::forward<R>(result).get(out)) return T{};
  return out;
}
}  // namespace


// ---------------------------------------------------------------------------
// ContentValue

bool ContentValue::IsNull() const { return E(*this).is_null(); }
bool ContentValue::IsBool() const { return E(*this).type() == element_type::BOOL; }
bool ContentValue::IsNumber() const { return E(*this).is_number(); }
// Judges the value, not the spelling: 3, 3.0 and 1e3 all pass, while 2.5 and "3" do not.
bool ContentValue::IsInteger() const {
  element e = E(*this);
  if (e.type() == element_type::INT64) return true;
  // An unsigned value counts only if it fits int64_t, the type AsInteger returns.
  if (e.type() == element_type::UINT64) return Get<uint64_t>(e.get_uint64()) <= static_cast<uint64_t>(INT64_MAX);
  if (e.type() == element_type::DOUBLE) {
    double d = Get<double>(e.get_double());
    // The limit lies just under 2^53, up to which a double holds whole numbers exactly. It also
    // keeps the later cast to int64_t in range.
    return std::floor(d) == d && std::fabs(d) < 9.0e15;
  }
  return false;
}
// Judges the spelling instead: 3 passes, but 3.0 does not, although IsInteger accepts it.
bool ContentValue::IsIntegerLiteral() const {
  element_type t = E(*this).type();
  return t == element_type::INT64 || t == element_type::UINT64;
}
bool ContentValue::IsString() const { return E(*this).type() == element_type::STRING; }
bool ContentValue::IsArray() const { return E(*this).type() == element_type::ARRAY; }
bool ContentValue::IsObject() const { return E(*this).type() == element_type::OBJECT; }
bool ContentValue::AsBool() const { return Get<bool>(E(*this).get_bool()); }
// The integer kinds are read by their own getters and then converted. A value that is no number
// ends in the default branch, where the failed read gives 0.
double ContentValue::AsNumber() const {
  element e = E(*this);
  switch (e.type()) {
    case element_type::INT64: return static_cast<double>(Get<int64_t>(e.get_int64()));
    case element_type::UINT64: return static_cast<double>(Get<uint64_t>(e.get_uint64()));
    default: return Get<double>(e.get_double());
  }
}
int64_t ContentValue::AsInteger() const {
  element e = E(*this);
  switch (e.type()) {
    case element_type::INT64: return Get<int64_t>(e.get_int64());
    case element_type::UINT64: return static_cast<int64_t>(Get<uint64_t>(e.get_uint64()));
    // Reached by whole doubles such as 3.0, which IsInteger accepts but simdjson will not return
    // as int64. The cast drops any fraction, so call IsInteger first where 2.5 must be refused.
    default: return static_cast<int64_t>(Get<double>(e.get_double()));
  }
}
// Copies the characters, so the string stays valid after the document is gone.
std::string ContentValue::AsString() const { return std::string(Get<std::string_view>(E(*this).get_string())); }
// Counts elements of an array or members of an object. Everything else gives 0, strings included,
// so this is no measure of text length.
size_t ContentValue::Size() const {
  element e = E(*this);
  if (e.type() == element_type::ARRAY) return Get<simdjson::dom::array>(e.get_array()).size();
  if (e.type() == element_type::OBJECT) return Get<simdjson::dom::object>(e.get_object()).size();
  return 0;
}
// Needs an array and i < Size(); otherwise the result wraps a default element that belongs to no
// document. simdjson walks the array from its start to reach i, so indexing in a loop suits short
// lists.
ContentValue ContentValue::operator[](size_t i) const {
  simdjson::dom::array a = Get<simdjson::dom::array>(E(*this).get_array());
  return ContentValueAccess::Wrap(Get<element>(a.at(i)));
}
// A member whose value is null still counts as present. ReadConfiguredCalls relies on this to tell
// "arg": null from no arg at all.
bool ContentValue::Has(std::string_view key) const {
  element e = E(*this);
  if (e.type() != element_type::OBJECT) return false;
  simdjson::dom::object o = Get<simdjson::dom::object>(e.get_object());
  return !o.at_key(key).error();
}
// Check Has(key) first: a missing key gives a default element tied to no document, which must not
// be inspected.
ContentValue ContentValue::operator[](std::string_view key) const {
  simdjson::dom::object o = Get<simdjson::dom::object>(E(*this).get_object());
  return ContentValueAccess::Wrap(Get<element>(o.at_key(key)));
}
// Returns copies of the names in document order, and an empty list for anything but an object.
std::vector<std::string> ContentValue::Keys() const {
  std::vector<std::string> out;
  element e = E(*this);
  if (e.type() != element_type::OBJECT) return out;
  simdjson::dom::object o = Get<simdjson::dom::object>(e.get_object());
  for (auto field : o) out.emplace_back(field.key);
  return out;
}
// The texts carry their own article because the field readers put them straight after "got ". Both
// integer kinds share the default branch.
std::string ContentValue::KindName() const {
  switch (E(*this).type()) {
    case element_type::NULL_VALUE: return "null";
    case element_type::BOOL: return "a boolean";
    case element_type::STRING: return "a string";
    case element_type::ARRAY: return "an array";
    case element_type::OBJECT: return "an object";
    case element_type::DOUBLE: return "a number";
    default: return "an integer";
  }
}
// Gives compact JSON text, so a string comes back with its quotes.
std::string ContentValue::Dump() const { return simdjson::minify(E(*this)); }

std::string ValueToString(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    // A stream prints up to six significant digits without trailing zeros: 0.5f becomes "0.5",
    // where std::to_string would give "0.500000".
    std::string operator()(float f) const {
      std::ostringstream s;
      s << f;
      return s.str();
    }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Ref<Object>& r) const { return r ? r->Name() : "null"; }
  };
  // std::visit needs a match in V for each alternative of Value, so one added without a usable
  // overload stops the build.
  return std::visit(V{}, v);
}

// ---------------------------------------------------------------------------
// Scalar fields

bool FieldTraits<bool>::Read(const ContentValue& v, bool& out, LoadContext& ctx) {
  // There is no conversion from other kinds: 0, 1 and "true" are errors. As in the other scalar
  // readers, out is written only after the check, so a rejected value leaves the field as it was.
  if (!v.IsBool()) {
    ctx.Error("expected a boolean, got " + v.KindName());
    return false;
  }
  out = v.AsBool();
  return true;
}
const char* FieldTraits<bool>::Kind() { return "bool"; }

bool FieldTraits<int>::Read(const ContentValue& v, int& out, LoadContext& ctx) {
  if (!v.IsInteger()) {
    // A fractional number is quoted in the message, as in "got the number 2.5", because "expected
    // an integer, got a number" would not show the author what is wrong.
    ctx.Error("expected an integer, got " + (v.IsNumber() ? "the number " + v.Dump() : v.KindName()));
    return false;
  }
  out = static_cast<int>(v.AsInteger());
  return true;
}
const char* FieldTraits<int>::Kind() { return "int"; }

bool FieldTraits<int64_t>::Read(const ContentValue& v, int64_t& out, LoadContext& ctx) {
  if (!v.IsInteger()) {
    ctx.Error("expected an integer, got " + v.KindName());
    return false;
  }
  out = v.AsInteger();
  return true;
}
const char* FieldTraits<int64_t>::Kind() { return "int64"; }

bool FieldTraits<float>::Read(const ContentValue& v, float& out, LoadContext& ctx) {
  // Integers are numbers too, so 2 is as good as 2.0 here.
  if (!v.IsNumber()) {
    ctx.Error("expected a number, got " + v.KindName());
    return false;
  }
  out = static_cast<float>(v.AsNumber());
  return true;
}
const char* FieldTraits<float>::Kind() { return "float"; }

bool FieldTraits<double>::Read(const ContentValue& v, double& out, LoadContext& ctx) {
  if (!v.IsNumber()) {
    ctx.Error("expected a number, got " + v.KindName());
    return false;
  }
  out = v.AsNumber();
  return true;
}
const char* FieldTraits<double>::Kind() { return "double"; }

bool FieldTraits<std::string>::Read(const ContentValue& v, std::string& out, LoadContext& ctx) {
  if (!v.IsString()) {
    ctx.Error("expected a string, got " + v.KindName());
    return false;
  }
  out = v.AsString();
  return true;
}
const char* FieldTraits<std::string>::Kind() { return "string"; }

namespace {
// Reads 2 to 4 numbers from an array or an object with the given member names.
bool ReadNumbers(const ContentValue& v, float* out, size_t minCount, size_t maxCount, const char* names,
                 LoadContext& ctx, const char* what) {
  // In array form the position picks the slot. Slots past the end of a shorter array keep what the
  // caller put there, and a failure midway leaves earlier slots overwritten, which is why callers
  // pass a scratch array.
  if (v.IsArray()) {
    if (v.Size() < minCount || v.Size() > maxCount) {
      ctx.Error(std::string("expected ") + what + " as an array of " + std::to_string(minCount) +
                (maxCount != minCount ? " to " + std::to_string(maxCount) : "") + " numbers");
      return false;
    }
    for (size_t i = 0; i < v.Size(); ++i) {
      if (!v[i].IsNumber()) {
        ctx.Error(std::string("expected ") + what + ": element " + std::to_string(i) + " is " + v[i].KindName());
        return false;
      }
      out[i] = static_cast<float>(v[i].AsNumber());
    }
    return true;
  }
  // In object form minCount plays no part: members may be left out, and their slots keep the
  // caller's starting values. Even {} succeeds and changes nothing.
  if (v.IsObject()) {
    for (const std::string& k : v.Keys()) {
      // strchr also finds the terminating zero of names, so a name of the wrong length, or one
      // holding a zero character, yields a pointer to that terminator. The !*p test below rejects
      // it.
      const char* p = std::strchr(names, k.size() == 1 ? k[0] : '\0');
      if (k.size() != 1 || !p || !*p) {
        ctx.Error(std::string("unknown member '") + k + "' in " + what);
        return false;
      }
      if (!v[k].IsNumber()) {
        ctx.Error(std::string("member '") + k + "' of " + what + " is " + v[k].KindName());
        return false;
      }
      // The letter's place in names is its slot: with "xyz", 'z' gives 2, whatever order the
      // members are written in.
      out[p - names] = static_cast<float>(v[k].AsNumber());
    }
    return true;
  }
  ctx.Error(std::string("expected ") + what + ", got " + v.KindName());
  return false;
}
}  // namespace

bool FieldTraits<Vector2>::Read(const ContentValue& v, Vector2& out, LoadContext& ctx) {
  // Starts from the current value so that an object can change one axis: {"x": 5} applied to (1,
  // 2) gives (5, 2).
  float f[2] = {out.x, out.y};
  if (!ReadNumbers(v, f, 2, 2, "xy", ctx, "a 2D vector")) return false;
  out = {f[0], f[1]};
  return true;
}
const char* FieldTraits<Vector2>::Kind() { return "vector2"; }

bool FieldTraits<Vector3>::Read(const ContentValue& v, Vector3& out, LoadContext& ctx) {
  float f[3] = {out.x, out.y, out.z};
  // A two-number array means z = 0, not "keep z": [1, 2] applied to (7, 8, 9) gives (1, 2, 0),
  // while {"x": 1} gives (1, 8, 9).
  if (v.IsArray() && v.Size() == 2) f[2] = 0;
  if (!ReadNumbers(v, f, 2, 3, "xyz", ctx, "a 3D vector")) return false;
  out = {f[0], f[1], f[2]};
  return true;
}
const char* FieldTraits<Vector3>::Kind() { return "vector3"; }

bool FieldTraits<Quaternion>::Read(const ContentValue& v, Quaternion& out, LoadContext& ctx) {
  // A number is a turn about z in degrees; an array is Euler angles in degrees.
  if (v.IsNumber()) {
    out = Quaternion::Euler(0, 0, static_cast<float>(v.AsNumber()));
    return true;
  }
  // Omitted angles are 0 instead of coming from the current rotation, so {"z": 90} means the same
  // as the plain number 90.
  float f[3] = {0, 0, 0};
  if (!ReadNumbers(v, f, 3, 3, "xyz", ctx, "Euler angles in degrees")) return false;
  out = Quaternion::Euler(f[0], f[1], f[2]);
  return true;
}
const char* FieldTraits<Quaternion>::Kind() { return "rotation"; }

bool FieldTraits<Color>::Read(const ContentValue& v, Color& out, LoadContext& ctx) {
  if (v.IsString()) {
    std::string s = v.AsString();
    if (s.size() == 7 || s.size() == 9) {
      // All digits are checked before conversion, since std::stoi throws on text it cannot read
      // and would accept a sign.
      if (s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // Two hex digits become 0 to 1: "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0,
        // with alpha 1 because no fourth pair is present.
        auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
      }
    }
    ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    return false;
  }
  // Alpha starts at 1, not at the current alpha, so a colour written without it is opaque. Omitted
  // r, g or b members in an object keep their current values.
  float f[4] = {out.r, out.g, out.b, 1.0f};
  if (!ReadNumbers(v, f, 3, 4, "rgba", ctx, "a colour")) return false;
  out = {f[0], f[1], f[2], f[3]};
  return true;
}
const char* FieldTraits<Color>::Kind() { return "color"; }

bool FieldTraits<Curve>::Read(const ContentValue& v, Curve& out, LoadContext& ctx) {
  // [[time, value], [time, value, inTangent, outTangent], ...]
  if (!v.IsArray()) {
    ctx.Error("expected a curve as an array of keys [time, value(, in, out)], got " + v.KindName());
    return false;
  }
  // Keys gather in a local curve, so a bad key or a wrong order leaves out untouched.
  Curve c;
  for (size_t i = 0; i < v.Size(); ++i) {
    float f[4] = {0, 0, 0, 0};
    // The letters map to time, value, in tangent and out tangent, so a key may also be written
    // {"t": 1, "v": 2}. Tangents that are left out stay 0.
    if (!ReadNumbers(v[i], f, 2, 4, "tvio", ctx, "a curve key")) return false;
    c.keys.push_back({f[0], f[1], f[2], f[3]});
  }
  // Neighbours with equal times are allowed: 0, 1, 1, 2 passes and 0, 2, 1 fails. An empty curve
  // passes too.
  for (size_t i = 1; i < c.keys.size(); ++i)
    if (c.keys[i].time < c.keys[i - 1].time) {
      ctx.Error("curve keys must be in time order");
      return false;
    }
  out = std::move(c);
  return true;
}
const char* FieldTraits<Curve>::Kind() { return "curve"; }

bool FieldTraits<TemplateRef>::Read(const ContentValue& v, TemplateRef& out, LoadContext& ctx) {
  // An explicit null clears the reference and counts as success; the scene and text readers do the
  // same.
  if (v.IsNull()) {
    out = {};
    return true;
  }
  // rfind with position 0 can match only at the start, so this is a prefix test. IsString comes
  // first because AsString gives an empty string for other kinds.
  if (!v.IsString() || v.AsString().rfind("template:", 0) != 0) {
    ctx.Error("expected a template reference \"template:path\", got " + v.Dump());
    return false;
  }
  // 9 is the length of "template:", so "template:ui/button" leaves "ui/button". Change the number
  // together with the prefix.
  std::string path = v.AsString().substr(9);
  if (!ctx.GetContent().TemplateExists(path)) {
    ctx.Error("template \"" + path + "\" does not exist");
    return false;
  }
  out.path = path;
  return true;
}

bool FieldTraits<SceneReference>::Read(const ContentValue& v, SceneReference& out, LoadContext& ctx) {
  if (v.IsNull()) {
    out = {};
    return true;
  }
  if (!v.IsString() || v.AsString().rfind("scene:", 0) != 0) {
    ctx.Error("expected a scene reference \"scene:path\", got " + v.Dump());
    return false;
  }
  std::string path = v.AsString().substr(6);
  const std::vector<std::string>& scenes = ctx.GetContent().BuildList();
  auto it = std::find(scenes.begin(), scenes.end(), path);
  if (it == scenes.end()) {
    ctx.Error("scene \"" + path + "\" is not in build.json");
    return false;
  }
  out.path = path;
  // The build index is the zero-based place in the build list: the third scene gets 2. Reordering
  // that list changes the index of references read afterwards.
  out.buildIndex = static_cast<int>(it - scenes.begin());
  return true;
}

bool FieldTraits<TextAsset>::Read(const ContentValue& v, TextAsset& out, LoadContext& ctx) {
  if (v.IsNull()) {
    out = {};
    return true;
  }
  if (!v.IsString() || v.AsString().rfind("text:", 0) != 0) {
    ctx.Error("expected a text file reference \"text:path\", got " + v.Dump());
    return false;
  }
  std::string path = v.AsString().substr(5);
  // Binary mode keeps the bytes as stored, line endings included.
  std::ifstream in(ctx.GetContent().PathOf(path), std::ios::binary);
  // An empty path is refused whether or not the stream opened, so a bare "text:" is an error.
  if (path.empty() || !in) {
    ctx.Error("text file \"" + path + "\" cannot be read");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  out.path = path;
  out.text = text.str();
  return true;
}

// ---------------------------------------------------------------------------
// Types

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
  // The first field with the name wins, the opposite of FindOperation below, which searches from
  // the end.
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
// The pointer refers to an element held by this TypeInfo. ConfiguredCall stores it, so the
// operations must stay in place for as long as such calls exist.
const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
  // Later descriptions (derived types) override earlier ones of the same name.
  for (auto it = operations.rbegin(); it != operations.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
  // Built on the first call, so code that registers types during static initialization can use it
  // regardless of the order in which source files are initialized.
  static TypeRegistry r;
  return r;
}

// byName_ owns the TypeInfo and byType_ merely points at it. When a name is already taken the
// first registration stays, and the new info is destroyed on return.
void TypeRegistry::Insert(std::unique_ptr<TypeInfo> info) {
  auto it = byName_.find(info->name);
  if (it != byName_.end()) {
    if (it->second->type == info->type) return;  // registered twice by the same code: harmless
    Log::Error("TypeRegistry: two types registered as '" + info->name + "'");
    return;
  }
  // Must come before the move below, which leaves info empty.
  byType_[info->type] = info.get();
  byName_.emplace(info->name, std::move(info));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}
const TypeInfo* TypeRegistry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}
// Looks up the exact runtime type. An object of an unregistered derived class gives null even if
// its base is registered.
const TypeInfo* TypeRegistry::TypeOf(const Object& o) const { return Find(typeid(o)); }
// The pointers are borrowed; the registry keeps ownership.
std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : byName_) out.push_back(t.get());
  return out;
}

void RegisterCoreTypes(TypeRegistry& registry) { registry.Add<PositionConstraint>("PositionConstraint"); }

// Fields missing from the JSON keep their current values. A bad key does not stop the loop, so one
// load reports every problem, and the good fields are written even when the result is false.
bool ReadDescribedFields(const TypeInfo& info, void* self, const ContentValue& v, LoadContext& ctx) {
  if (!v.IsObject()) {
    ctx.Error("expected an object of " + info.name + " fields, got " + v.KindName());
    return false;
  }
  bool ok = true;
  for (const std::string& key : v.Keys()) {
    const FieldInfo* f = info.FindField(key);
    if (!f) {
      ctx.Error("unknown field '" + key + "' of " + info.name);
      ok = false;
      continue;
    }
    // The read stands left of && so that it runs even after an earlier field has failed.
    ok = f->read(self, v[key], ctx) && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Configured calls

void InvokeConfiguredCall(const ConfiguredCall& call, const Value& eventArg) {
  // Get() is asked at each invocation because the target may have been destroyed since the call
  // was configured. That case is logged; a call that was never filled in is skipped silently.
  Object* target = call.target.Get();
  if (!target || !call.operation || !call.targetType) {
    if (call.target.IsStale())
      Log::Warning("Configured call '" + call.method + "' skipped: its target was destroyed");
    return;
  }
  // The operation expects a pointer to the registered type, which need not have the same address
  // as the Object base, so target must not be passed directly.
  void* self = call.targetType->toSelf(target);
  if (!self) return;
  // A configured constant takes precedence over the event's own argument.
  call.operation->call(self, call.constant ? *call.constant : eventArg);
}

// The counterpart of ReadConfiguredCalls for calls set up in code. It uses the global registry,
// stores the constant as given without comparing it to the operation's argument kind, and leaves
// out unchanged on failure.
bool MakeConfiguredCall(Object* target, const std::string& method, std::optional<Value> constant,
                        ConfiguredCall& out) {
  const TypeInfo* t = target ? TypeRegistry::Global().TypeOf(*target) : nullptr;
  const OperationInfo* op = t ? t->FindOperation(method) : nullptr;
  if (!op) {
    Log::Error("Configured call: " + (target ? "'" + target->Name() + "' (" + target->TypeName() + ")" : std::string("no target")) +
               " has no operation '" + method + "'");
    return false;
  }
  out.target = target;
  out.method = method;
  out.constant = std::move(constant);
  out.operation = op;
  out.targetType = t;
  return true;
}

namespace {
// Checks the kind of the JSON argument before ReadConfiguredCalls converts it. Int also takes a
// boolean, Object takes a reference string or null, and None accepts anything because the value is
// then dropped.
bool ArgumentFits(ValueKind want, const ContentValue& arg) {
  switch (want) {
    case ValueKind::None: return true;  // ignored
    case ValueKind::Bool: return arg.IsBool();
    case ValueKind::Int: return arg.IsInteger() || arg.IsBool();
    case ValueKind::Float: return arg.IsNumber();
    case ValueKind::String: return arg.IsString();
    case ValueKind::Object: return arg.IsString() || arg.IsNull();
  }
  return false;
}
}  // namespace

// Bad entries are reported and left out while the rest are still read. Unless v is not a list, out
// is replaced by the usable calls even when the result is false.
bool ReadConfiguredCalls(const ContentValue& v, std::vector<ConfiguredCall>& out, LoadContext& ctx) {
  if (!v.IsArray()) {
    ctx.Error("expected a list of calls [{\"target\", \"method\", \"arg\"}], got " + v.KindName());
    return false;
  }
  std::vector<ConfiguredCall> calls;
  bool ok = true;
  for (size_t i = 0; i < v.Size(); ++i) {
    ContentValue c = v[i];
    std::string at = "call " + std::to_string(i) + ": ";
    // The order matters: the Has tests guard the indexing after them, since a missing member must
    // not be inspected.
    if (!c.IsObject() || !c.Has("target") || !c.Has("method") || !c["target"].IsString() || !c["method"].IsString()) {
      ctx.Error(at + "expected {\"target\": \"@id/Type\", \"method\": \"Name\"}");
      ok = false;
      continue;
    }
    // An unknown key makes the result false but does not drop the entry, so later mistakes in the
    // same call are reported as well.
    for (auto& k : c.Keys())
      if (k != "target" && k != "method" && k != "arg") {
        ctx.Error(at + "unknown key '" + k + "'");
        ok = false;
      }
    Object* target = ctx.ResolveReference(c["target"].AsString());
    if (!target) {
      ok = false;
      continue;
    }
    // A reference to a whole scene object resolves, yet calls are made on components, so the
    // message shows the author how to name one.
    if (auto* so = dynamic_cast<SceneObject*>(target)) {
      ctx.Error(at + "target \"" + c["target"].AsString() + "\" names an object; name a component as \"@" +
                so->Name() + "/Type\"");
      ok = false;
      continue;
    }
    const TypeInfo* t = ctx.GetContent().Registry().TypeOf(*target);
    std::string method = c["method"].AsString();
    const OperationInfo* op = t ? t->FindOperation(method) : nullptr;
    if (!op) {
      ctx.Error(at + "unknown operation '" + method + "' on " + (t ? t->name : target->TypeName()));
      ok = false;
      continue;
    }
    ConfiguredCall call;
    call.target = target;
    call.method = method;
    call.operation = op;
    call.targetType = t;
    // Without arg the constant stays empty, and InvokeConfiguredCall passes on the event's
    // argument instead.
    if (c.Has("arg")) {
      ContentValue a = c["arg"];
      if (!ArgumentFits(op->argument, a)) {
        ctx.Error(at + "operation '" + method + "' does not take " + a.KindName());
        ok = false;
        continue;
      }
      switch (op->argument) {
        case ValueKind::Bool: call.constant = a.IsBool() ? Value(a.AsBool()) : Value(a.AsInteger() != 0); break;
        // true and false become 1 and 0, and a whole double such as 2.0 becomes 2.
        case ValueKind::Int: call.constant = a.IsBool() ? Value(a.AsBool() ? 1 : 0) : Value(static_cast<int>(a.AsInteger())); break;
        case ValueKind::Float: call.constant = Value(static_cast<float>(a.AsNumber())); break;
        case ValueKind::String: call.constant = Value(a.AsString()); break;
        case ValueKind::Object: {
          Object* o = a.IsNull() ? nullptr : ctx.ResolveReference(a.AsString());
          if (!a.IsNull() && !o) {
            ok = false;
            // Inside the switch, continue still applies to the enclosing for loop, so the call is
            // dropped before push_back.
            continue;
          }
          // With "arg": null this stores a null reference as the constant, so the operation
          // receives null and not the event's argument.
          call.constant = Value(Ref<Object>(o));
          break;
        }
        case ValueKind::None: break;
      }
    }
    calls.push_back(std::move(call));
  }
  out = std::move(calls);
  return ok;
}
