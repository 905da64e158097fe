// The content side of the ink runtime: paths, values, lists and the JSON loader.

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ink/detail/runtime.h"
#include "platform/ink/ink.h"

namespace inkrt {

// --- paths -------------------------------------------------------------------------
static bool IsIndexText(std::string_view s) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

Path Path::Parse(std::string_view text) {
  Path p;
  if (text.empty()) return p;
  if (text[0] == '.') {
    p.relative = true;
    text.remove_prefix(1);
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    std::string_view part = text.substr(start, dot - start);
    PathComponent c;
    if (part == "^") {
      c.kind = PathKind::Parent;
      c.name = "^";
    } else if (IsIndexText(part) && part.size() < 10) {
      c.kind = PathKind::Index;
      c.index = std::atoi(std::string(part).c_str());
    } else {
      c.kind = PathKind::Name;
      c.name = std::string(part);
    }
    p.components.push_back(std::move(c));
    start = dot + 1;
    if (dot == text.size()) break;
  }
  return p;
}

std::string Path::ToString() const {
  std::string out = relative ? "." : "";
  for (size_t i = 0; i < components.size(); ++i) {
    if (i) out += '.';
    const auto& c = components[i];
    if (c.kind == PathKind::Index) out += std::to_string(c.index);
    else out += c.name;
  }
  return out;
}

const std::string& Container::PathString() const {
  if (pathCached) return pathCache;
  std::vector<const Node*> chain;
  for (const Node* n = this; n->parent; n = n->parent) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node* n = *it;
    if (!out.empty()) out += '.';
    if (n->kind == NodeKind::Container && static_cast<const Container*>(n)->hasName)
      out += static_cast<const Container*>(n)->name;
    else
      out += std::to_string(n->indexInParent);
  }
  pathCache = std::move(out);
  pathCached = true;
  return pathCache;
}

Node* Container::ChildByComponent(const PathComponent& c) const {
  switch (c.kind) {
    case PathKind::Index:
      return (c.index >= 0 && c.index < static_cast<int>(content.size())) ? content[c.index] : nullptr;
    case PathKind::Parent:
      return parent;
    case PathKind::Name:
      return FindNamed(c.name);
  }
  return nullptr;
}

template <class V>
static auto FindByName(std::vector<std::pair<std::string, V>>& v, std::string_view n) {
  return std::lower_bound(v.begin(), v.end(), n,
                          [](const std::pair<std::string, V>& e, std::string_view key) { return e.first < key; });
}

// Stable sort by name, keeping the last entry of each name.
template <class V>
static void SortKeepLast(std::vector<std::pair<std::string, V>>& v) {
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto out = v.begin();
  for (auto it = v.begin(); it != v.end(); ++it) {
    auto next = it + 1;
    if (next != v.end() && next->first == it->first) continue;  // a later one of this name follows
    if (out != it) *out = std::move(*it);
    ++out;
  }
  v.erase(out, v.end());
}

Node* Container::FindNamed(std::string_view n) const {
  // A pending entry comes from the container's own named table, which wins over a
  // content container of the same name.
  if (!pending.empty()) {
    auto p = FindByName(pending, n);
    if (p != pending.end() && p->first == n) {
      std::string name = p->first;
      int slot = p->second;
      pending.erase(p);
      Container* built = story ? story->BuildPending(const_cast<Container*>(this), name, slot) : nullptr;
      if (!built) return nullptr;
      auto at = FindByName(named, name);
      if (at != named.end() && at->first == name) at->second = built;
      else named.insert(at, {name, built});
      return built;
    }
  }
  auto it = FindByName(named, n);
  return it != named.end() && it->first == n ? it->second : nullptr;
}

void Container::AddNamed(const std::string& n, Node* node) { named.emplace_back(n, node); }

void Container::SortNamed() {
  SortKeepLast(named);
  SortKeepLast(pending);
}

SearchResult ContentAtPath(Container* from, const Path& path, int start, int length) {
  SearchResult r;
  if (length < 0) length = static_cast<int>(path.components.size());
  Container* current = from;
  Node* currentObj = from;
  for (int i = start; i < length; ++i) {
    if (!current) {
      r.approximate = true;
      break;
    }
    Node* found = current->ChildByComponent(path.components[i]);
    if (!found) {
      r.approximate = true;
      break;
    }
    Container* next = found->kind == NodeKind::Container ? static_cast<Container*>(found) : nullptr;
    if (i < length - 1 && !next) {
      r.approximate = true;
      break;
    }
    currentObj = found;
    current = next;
  }
  r.obj = currentObj;
  return r;
}

SearchResult ResolvePath(Node* from, const Path& path) {
  if (path.relative) {
    Container* nearest = from->kind == NodeKind::Container ? static_cast<Container*>(from) : nullptr;
    int start = 0;
    if (!nearest) {
      nearest = from->parent;
      if (!nearest || path.components.empty() || path.components[0].kind != PathKind::Parent) {
        SearchResult r;
        r.approximate = true;
        return r;
      }
      start = 1;
    }
    return ContentAtPath(nearest, path, start);
  }
  Node* root = from;
  while (root->parent) root = root->parent;
  return ContentAtPath(static_cast<Container*>(root), path);
}

// --- node storage ----------------------------------------------------------------------
NodeArena::~NodeArena() {
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) (*it)->~Node();
}

void* NodeArena::Allocate(size_t size, size_t align) {
  size_t offset = (used_ + align - 1) & ~(align - 1);
  if (blocks_.empty() || offset + size > capacity_) {
    size_t blockSize = std::max<size_t>(size + align, 256 * 1024);
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[blockSize]));  // not zeroed
    capacity_ = blockSize;
    offset = 0;
  }
  used_ = offset + size;
  return blocks_.back().get() + offset;
}

// --- lists -------------------------------------------------------------------------
const std::pair<std::string, int>* ListDefinition::FindByName(std::string_view item) const {
  for (auto& p : items)
    if (p.first == item) return &p;
  return nullptr;
}
const std::pair<std::string, int>* ListDefinition::FindByValue(int value) const {
  for (auto& p : items)
    if (p.second == value) return &p;
  return nullptr;
}

bool InkList::Contains(const ListItem& it) const {
  for (auto& x : items)
    if (x.SameKey(it)) return true;
  return false;
}
void InkList::Add(const ListItem& it) {
  if (!Contains(it)) items.push_back(it);
}
std::vector<std::string> InkList::OriginNames() const {
  if (items.empty()) return initialOrigins;
  std::vector<std::string> out;
  for (auto& x : items)
    if (std::find(out.begin(), out.end(), x.origin) == out.end()) out.push_back(x.origin);
  return out;
}
std::vector<ListItem> InkList::Ordered() const {
  std::vector<ListItem> out = items;
  std::stable_sort(out.begin(), out.end(), [](const ListItem& a, const ListItem& b) {
    if (a.value != b.value) return a.value < b.value;
    return a.origin < b.origin;
  });
  return out;
}
const ListItem* InkList::MaxItem() const {
  const ListItem* best = nullptr;
  for (auto& x : items)
    if (!best || x.value > best->value) best = &x;
  return best;
}
const ListItem* InkList::MinItem() const {
  const ListItem* best = nullptr;
  for (auto& x : items)
    if (!best || x.value < best->value) best = &x;
  return best;
}
std::string InkList::ToString() const {
  std::string out;
  auto ordered = Ordered();
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (i) out += ", ";
    out += ordered[i].name;
  }
  return out;
}

const ListDefinition* StoryData::FindList(std::string_view name) const {
  auto it = listIndex.find(std::string(name));
  return it == listIndex.end() ? nullptr : &lists[it->second];
}

bool StoryData::FindListItem(std::string_view name, ListItem* out) const {
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const ListDefinition* def = FindList(name.substr(0, dot));
    if (!def) return false;
    auto* item = def->FindByName(name.substr(dot + 1));
    if (!item) return false;
    *out = ListItem{def->name, item->first, item->second};
    return true;
  }
  // The first list defining the bare name, as the reference searches them.
  if (itemNameCount.find(std::string(name)) == itemNameCount.end()) return false;
  for (auto& def : lists) {
    if (auto* item = def.FindByName(name)) {
      *out = ListItem{def.name, item->first, item->second};
      return true;
    }
  }
  return false;
}

// --- values ------------------------------------------------------------------------
bool Value::IsInlineWhitespace() const {
  if (type != VT::String) return false;
  for (char c : s.str())
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Floats print as the reference player prints a 32-bit float: the shortest digits that
// read back as the same float, plain notation for ordinary magnitudes.
std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  int precision = 1;
  for (; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  // buf is like "-2.3333333e+00": split into sign, digits and exponent.
  std::string s = buf;
  bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  size_t e = s.find('e');
  int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += eb;
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (static_cast<int>(digits.size()) <= exponent + 1) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1) - digits.size(), '0');
  } else {
    out += digits.substr(0, exponent + 1);
    out += '.';
    out += digits.substr(exponent + 1);
  }
  return out;
}

std::string Value::ToString() const {
  switch (type) {
    case VT::Int: return std::to_string(i);
    case VT::Float: return FormatFloat(f);
    case VT::Bool: return i ? "true" : "false";
    case VT::String: return s;
    case VT::List: return list ? list->ToString() : std::string();
    case VT::DivertTarget: return "DivertTargetValue(" + s.str() + ")";
    case VT::VarPointer: return "VariablePointerValue(" + s.str() + ")";
    case VT::Tag: return s;
    case VT::Void: return "Void";
  }
  return {};
}

const char* TypeName(VT t) {
  switch (t) {
    case VT::Bool: return "Bool";
    case VT::Int: return "Int";
    case VT::Float: return "Float";
    case VT::List: return "List";
    case VT::String: return "String";
    case VT::DivertTarget: return "DivertTarget";
    case VT::VarPointer: return "VariablePointer";
    case VT::Tag: return "Tag";
    case VT::Void: return "Void";
  }
  return "";
}

// --- JSON loader ---------------------------------------------------------------------
struct LazyContent {
  simdjson::dom::parser parser;  // owns the parsed document the elements point into
  std::vector<simdjson::dom::element> elements;
  std::vector<int> depths;
};

StoryData::StoryData() = default;
StoryData::~StoryData() = default;

namespace {

struct CommandName {
  const char* name;
  Cmd cmd;
};
const CommandName kCommands[] = {
    {"ev", Cmd::EvalStart},       {"out", Cmd::EvalOutput},         {"/ev", Cmd::EvalEnd},
    {"du", Cmd::Duplicate},       {"pop", Cmd::PopEvaluatedValue},  {"~ret", Cmd::PopFunction},
    {"->->", Cmd::PopTunnel},     {"str", Cmd::BeginString},        {"/str", Cmd::EndString},
    {"nop", Cmd::NoOp},           {"choiceCnt", Cmd::ChoiceCount},  {"turn", Cmd::Turns},
    {"turns", Cmd::TurnsSince},   {"readc", Cmd::ReadCount},        {"rnd", Cmd::Random},
    {"srnd", Cmd::SeedRandom},    {"visit", Cmd::VisitIndex},       {"seq", Cmd::SequenceShuffleIndex},
    {"thread", Cmd::StartThread}, {"done", Cmd::Done},              {"end", Cmd::End},
    {"listInt", Cmd::ListFromInt}, {"range", Cmd::ListRange},       {"lrnd", Cmd::ListRandom},
    {"#", Cmd::BeginTag},         {"/#", Cmd::EndTag},
};

struct NativeName {
  const char* name;
  Op op;
  int args;
};
const NativeName kNatives[] = {
    {"+", Op::Add, 2},          {"-", Op::Subtract, 2},     {"/", Op::Divide, 2},
    {"*", Op::Multiply, 2},     {"%", Op::Mod, 2},          {"_", Op::Negate, 1},
    {"==", Op::Equal, 2},       {">", Op::Greater, 2},      {"<", Op::Less, 2},
    {">=", Op::GreaterEq, 2},   {"<=", Op::LessEq, 2},      {"!=", Op::NotEqual, 2},
    {"!", Op::Not, 1},          {"&&", Op::And, 2},         {"||", Op::Or, 2},
    {"MIN", Op::Min, 2},        {"MAX", Op::Max, 2},        {"POW", Op::Pow, 2},
    {"FLOOR", Op::Floor, 1},    {"CEILING", Op::Ceiling, 1}, {"INT", Op::Int, 1},
    {"FLOAT", Op::Float, 1},    {"?", Op::Has, 2},          {"!?", Op::Hasnt, 2},
    {"L^", Op::Intersect, 2},   {"LIST_MIN", Op::ListMin, 1}, {"LIST_MAX", Op::ListMax, 1},
    {"LIST_ALL", Op::All, 1},   {"LIST_COUNT", Op::Count, 1}, {"LIST_VALUE", Op::ValueOfList, 1},
    {"LIST_INVERT", Op::Invert, 1},
};

struct Loader {
  StoryData* data;
  std::string error;
  bool deferNamed = true;  // named sub-containers are built on first lookup

  template <class T>
  T* Make() {
    return data->nodes.New<T>();
  }

  bool Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  Node* FromString(std::string_view s) {
    if (!s.empty() && s[0] == '^') {
      auto* v = Make<ValueNode>();
      v->value.type = VT::String;
      v->value.s = std::string(s.data() + 1, s.size() - 1);
      return v;
    }
    if (s == "\n") {
      auto* v = Make<ValueNode>();
      v->value.type = VT::String;
      v->value.s = "\n";
      return v;
    }
    if (s == "<>") return Make<Node>(NodeKind::Glue);
    if (s == "void") return Make<Node>(NodeKind::Void);
    // Tokens bucketed by length: a handful of comparisons instead of a hash per token.
    struct Token {
      std::string_view name;
      int table, index;
    };
    static const auto* byLength = [] {
      auto* buckets = new std::vector<std::vector<Token>>(16);
      for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i)
        (*buckets)[std::strlen(kCommands[i].name)].push_back({kCommands[i].name, 0, i});
      for (int i = 0; i < static_cast<int>(std::size(kNatives)); ++i)
        (*buckets)[std::strlen(kNatives[i].name)].push_back({kNatives[i].name, 1, i});
      return buckets;
    }();
    if (s.size() < byLength->size()) {
      for (const Token& t : (*byLength)[s.size()]) {
        if (t.name != s) continue;
        if (t.table == 0) {
          auto* n = Make<CommandNode>();
          n->cmd = kCommands[t.index].cmd;
          return n;
        }
        const NativeName& f = kNatives[t.index];
        auto* n = Make<NativeNode>();
        n->op = f.op;
        n->args = f.args;
        n->name = f.op == Op::Intersect ? "^" : f.name;
        return n;
      }
    }
    Fail("Failed to convert token to runtime object: \"" + std::string(s) + "\"");
    return nullptr;
  }

  template <class N>
  N* Make(NodeKind k) {
    return data->nodes.New<N>(k);
  }

  static bool GetString(simdjson::dom::element e, std::string_view* out) {
    return e.get_string().get(*out) == simdjson::SUCCESS;
  }
  static bool Truthy(simdjson::dom::element e) {
    bool b = false;
    if (e.get_bool().get(b) == simdjson::SUCCESS) return b;
    int64_t i = 0;
    if (e.get_int64().get(i) == simdjson::SUCCESS) return i != 0;
    return false;
  }

  // The keys an object of content can carry, found in one pass over its fields.
  struct ObjectKeys {
    simdjson::dom::element divertTarget, varPointer, ci, divert, var, cond, exArgs, choice, flg, varRef, count,
        globalAssign, tempAssign, re, tag, list, origins;
    bool has[17] = {};
    int divertKind = -1;
  };

  static void ScanKeys(simdjson::dom::object obj, ObjectKeys& k) {
    for (auto field : obj) {
      std::string_view key = field.key;
      auto set = [&](int i, simdjson::dom::element& slot) {
        slot = field.value;
        k.has[i] = true;
      };
      if (key.empty()) continue;
      // Dispatch on the first character: most objects have one or two short keys.
      switch (key[0]) {
        case '-':
          if (key == "->") { set(3, k.divert); k.divertKind = 0; }
          else if (key == "->t->") { set(3, k.divert); k.divertKind = 2; }
          break;
        case 'V':
          if (key == "VAR?") set(9, k.varRef);
          else if (key == "VAR=") set(11, k.globalAssign);
          break;
        case 't': if (key == "temp=") set(12, k.tempAssign); break;
        case 'r': if (key == "re") set(13, k.re); break;
        case '^':
          if (key == "^->") set(0, k.divertTarget);
          else if (key == "^var") set(1, k.varPointer);
          break;
        case 'f':
          if (key == "f()") { set(3, k.divert); k.divertKind = 1; }
          else if (key == "flg") set(8, k.flg);
          break;
        case 'x': if (key == "x()") { set(3, k.divert); k.divertKind = 3; } break;
        case 'v': if (key == "var") set(4, k.var); break;
        case 'c':
          if (key == "c") set(5, k.cond);
          else if (key == "ci") set(2, k.ci);
          break;
        case 'e': if (key == "exArgs") set(6, k.exArgs); break;
        case '*': if (key == "*") set(7, k.choice); break;
        case 'C': if (key == "CNT?") set(10, k.count); break;
        case '#': if (key == "#") set(14, k.tag); break;
        case 'l': if (key == "list") set(15, k.list); break;
        case 'o': if (key == "origins") set(16, k.origins); break;
        default: break;
      }
    }
  }

  Node* FromObject(simdjson::dom::object obj) {
    ObjectKeys k;
    ScanKeys(obj, k);
    std::string_view sv;
    if (k.has[0]) {
      if (!GetString(k.divertTarget, &sv)) return Bad("divert target");
      auto* n = Make<ValueNode>();
      n->value.type = VT::DivertTarget;
      n->value.s = std::string(sv);
      return n;
    }
    if (k.has[1]) {
      if (!GetString(k.varPointer, &sv)) return Bad("variable pointer");
      auto* n = Make<ValueNode>();
      n->value.type = VT::VarPointer;
      n->value.s = std::string(sv);
      n->value.i = -1;
      int64_t ci = 0;
      if (k.has[2] && k.ci.get_int64().get(ci) == simdjson::SUCCESS) n->value.i = static_cast<int>(ci);
      return n;
    }
    if (k.has[3]) {
      if (!GetString(k.divert, &sv)) return Bad("divert");
      auto* d = Make<DivertNode>();
      d->target = std::string(sv);
      if (k.divertKind == 1) {
        d->pushes = true;
        d->pushType = PushPop::Function;
      } else if (k.divertKind == 2) {
        d->pushes = true;
        d->pushType = PushPop::Tunnel;
      } else if (k.divertKind == 3) {
        d->isExternal = true;
        d->pushes = false;
        d->pushType = PushPop::Function;
      }
      if (k.has[4] && Truthy(k.var)) d->isVariable = true;
      if (k.has[5] && Truthy(k.cond)) d->isConditional = true;
      if (d->isExternal && k.has[6]) {
        int64_t n = 0;
        if (k.exArgs.get_int64().get(n) == simdjson::SUCCESS)
          d->externalArgs = static_cast<int>(std::clamp<int64_t>(n, 0, 1 << 20));
      }
      return d;
    }
    if (k.has[7]) {
      if (!GetString(k.choice, &sv)) return Bad("choice point");
      auto* c = Make<ChoiceNode>();
      c->path = std::string(sv);
      int64_t flags = 0;
      if (k.has[8] && k.flg.get_int64().get(flags) == simdjson::SUCCESS) c->flags = static_cast<int>(flags);
      return c;
    }
    if (k.has[9]) {
      if (!GetString(k.varRef, &sv)) return Bad("variable reference");
      auto* r = Make<VarRefNode>();
      r->name = std::string(sv);
      return r;
    }
    if (k.has[10]) {
      if (!GetString(k.count, &sv)) return Bad("read count");
      auto* r = Make<VarRefNode>();
      r->countPath = std::string(sv);
      return r;
    }
    if (k.has[11] || k.has[12]) {
      bool global = k.has[11];
      if (!GetString(global ? k.globalAssign : k.tempAssign, &sv)) return Bad("variable assignment");
      auto* a = Make<VarAssignNode>();
      a->name = std::string(sv);
      a->isGlobal = global;
      a->isNewDeclaration = !(k.has[13] && Truthy(k.re));
      return a;
    }
    if (k.has[14]) {
      if (!GetString(k.tag, &sv)) return Bad("tag");
      auto* t = Make<TagNode>();
      t->text = std::string(sv);
      return t;
    }
    if (k.has[15]) {
      simdjson::dom::object items;
      if (k.list.get_object().get(items) != simdjson::SUCCESS) return Bad("list");
      InkList list;
      for (auto field : items) {
        std::string_view key = field.key;
        int64_t v = 0;
        if (field.value.get_int64().get(v) != simdjson::SUCCESS) return Bad("list item");
        size_t dot = key.find('.');
        ListItem it;
        if (dot == std::string_view::npos) {
          it.name = std::string(key);
        } else {
          it.origin = std::string(key.substr(0, dot));
          it.name = std::string(key.substr(dot + 1));
        }
        it.value = static_cast<int>(v);
        list.Add(it);
      }
      simdjson::dom::array origins;
      if (k.has[16] && k.origins.get_array().get(origins) == simdjson::SUCCESS) {
        for (auto o : origins) {
          std::string_view os;
          if (GetString(o, &os)) list.initialOrigins.emplace_back(os);
        }
      }
      auto* n = Make<ValueNode>();
      n->value = Value::ListV(std::move(list));
      return n;
    }
    // Saved choices ("originalChoicePath") never appear in story content.
    return Bad("object");
  }

  Node* Bad(const char* what) {
    Fail(std::string("Failed to convert token to runtime object: malformed ") + what);
    return nullptr;
  }

  // Returns nullptr for JSON null (skipped) or on error (error set).
  Node* FromElement(simdjson::dom::element e, int depth) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
      case T::STRING: {
        std::string_view sv;
        if (e.get_string().get(sv)) return Bad("value");
        return FromString(sv);
      }
      case T::INT64: {
        int64_t v = 0;
        if (e.get_int64().get(v)) return Bad("value");
        auto* n = Make<ValueNode>();
        if (v >= INT32_MIN && v <= INT32_MAX) n->value = Value::Int(static_cast<int>(v));
        else n->value = Value::Float(static_cast<float>(v));
        return n;
      }
      case T::UINT64: {
        uint64_t v = 0;
        if (e.get_uint64().get(v)) return Bad("value");
        auto* n = Make<ValueNode>();
        n->value = Value::Float(static_cast<float>(v));
        return n;
      }
      case T::DOUBLE: {
        double v = 0;
        if (e.get_double().get(v)) return Bad("value");
        auto* n = Make<ValueNode>();
        n->value = Value::Float(static_cast<float>(v));
        return n;
      }
      case T::BOOL: {
        bool b = false;
        if (e.get_bool().get(b)) return Bad("value");
        auto* n = Make<ValueNode>();
        n->value = Value::Bool(b);
        return n;
      }
      case T::NULL_VALUE:
        return nullptr;
      case T::ARRAY: {
        simdjson::dom::array arr;
        if (e.get_array().get(arr)) return Bad("value");
        return FromArray(arr, depth + 1);
      }
      case T::OBJECT: {
        simdjson::dom::object obj;
        if (e.get_object().get(obj)) return Bad("value");
        return FromObject(obj);
      }
    }
    return nullptr;
  }

  Container* FromArray(simdjson::dom::array arr, int depth) {
    if (depth > 900) {
      Fail("Story content is nested too deeply");
      return nullptr;
    }
    auto* c = Make<Container>();
    size_t count = arr.size();
    size_t index = 0;
    for (auto el : arr) {
      bool last = ++index == count;
      if (!last) {
        Node* n = FromElement(el, depth);
        if (!error.empty()) return nullptr;
        if (!n) continue;  // null inside content: nothing
        AddContent(c, n);
        continue;
      }
      // The final element holds named content, flags and the container's own name.
      simdjson::dom::object term;
      if (el.get_object().get(term) != simdjson::SUCCESS) {
        if (el.type() != simdjson::dom::element_type::NULL_VALUE) {
          Fail("Container terminator must be null or an object");
          return nullptr;
        }
        continue;
      }
      for (auto field : term) {
        std::string_view key = field.key;
        if (key == "#f") {
          int64_t flags = 0;
          if (field.value.get_int64().get(flags) == simdjson::SUCCESS) {
            c->countVisits = flags & 1;
            c->countTurns = flags & 2;
            c->countStartOnly = flags & 4;
          }
        } else if (key == "#n") {
          std::string_view nm;
          if (GetString(field.value, &nm)) {
            c->name = std::string(nm);
            c->hasName = true;
          }
        } else {
          if (field.value.type() != simdjson::dom::element_type::ARRAY) {
            Fail("Named content of a container must be a container: " + std::string(key));
            return nullptr;
          }
          if (deferNamed) {
            data->lazy->elements.push_back(field.value);
            data->lazy->depths.push_back(depth);
            c->pending.emplace_back(std::string(key), static_cast<int>(data->lazy->elements.size()) - 1);
            continue;
          }
          Node* n = FromElement(field.value, depth);
          if (!error.empty()) return nullptr;
          auto* sub = static_cast<Container*>(n);
          sub->name = std::string(key);
          sub->hasName = true;
          sub->parent = c;
          sub->indexInParent = -1;
          c->AddNamed(sub->name, sub);
        }
      }
    }
    c->SortNamed();
    c->story = data;
    if (c->countVisits || c->countTurns) c->countId = data->countedContainers++;
    return c;
  }

  void AddContent(Container* c, Node* n) {
    n->parent = c;
    n->indexInParent = static_cast<int>(c->content.size());
    c->content.push_back(n);
    if (n->kind == NodeKind::Container) {
      auto* sub = static_cast<Container*>(n);
      if (sub->hasName) c->AddNamed(sub->name, sub);
    }
  }
};

}  // namespace

Container* StoryData::BuildPending(Container* parent, const std::string& name, int slot) {
  if (!lazy || slot < 0 || slot >= static_cast<int>(lazy->elements.size())) return nullptr;
  simdjson::dom::array arr;
  if (lazy->elements[slot].get_array().get(arr) != simdjson::SUCCESS) return nullptr;
  Loader loader{this, {}};
  Container* sub = loader.FromArray(arr, lazy->depths[slot] + 1);
  if (!loader.error.empty() || !sub) {
    lazyError = loader.error.empty() ? "malformed container " + name : loader.error;
    return nullptr;
  }
  sub->name = name;
  sub->hasName = true;
  sub->parent = parent;
  sub->indexInParent = -1;
  sub->pathCached = false;
  return sub;
}

bool LoadStoryJson(std::string_view json, StoryData* data, std::string* error,
                   std::vector<std::string>* warnings) {
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  if (json.size() >= 3 && static_cast<unsigned char>(json[0]) == 0xEF &&
      static_cast<unsigned char>(json[1]) == 0xBB && static_cast<unsigned char>(json[2]) == 0xBF)
    json.remove_prefix(3);

  // One parser per thread, kept between loads: its buffers are reused instead of being
  // allocated and faulted in again for every story.
  // The parsed document stays with the story: knots and other named containers are
  // built from it when first entered.
  data->lazy = std::make_unique<LazyContent>();
  simdjson::dom::element doc;
  auto err = data->lazy->parser.parse(json.data(), json.size()).get(doc);
  if (err) return fail(std::string("Story JSON could not be parsed: ") + simdjson::error_message(err));
  simdjson::dom::object top;
  if (doc.get_object().get(top) != simdjson::SUCCESS) return fail("Story JSON is not an object");

  int64_t version = 0;
  simdjson::dom::element vel;
  if (top["inkVersion"].get(vel) != simdjson::SUCCESS || vel.get_int64().get(version) != simdjson::SUCCESS)
    return fail("ink version number not found. Are you sure it's a valid .ink.json file?");
  if (version > InkStory::kInkVersionCurrent)
    return fail("Version of ink used to build story was newer than the current version of the engine");
  if (version < InkStory::kInkVersionMinimum)
    return fail(
        "Version of ink used to build story is too old to be loaded by this version of the engine");
  if (version != InkStory::kInkVersionCurrent && warnings)
    warnings->push_back(
        "WARNING: Version of ink used to build story doesn't match current version of engine. "
        "Non-critical, but recommend synchronising.");
  data->version = static_cast<int>(version);

  simdjson::dom::element rootEl;
  simdjson::dom::array rootArr;
  if (top["root"].get(rootEl) != simdjson::SUCCESS || rootEl.get_array().get(rootArr) != simdjson::SUCCESS)
    return fail("Root node for ink not found. Are you sure it's a valid .ink.json file?");

  Loader loader{data, {}};
  simdjson::dom::element listDefsEl;
  simdjson::dom::object listDefs;
  if (top["listDefs"].get(listDefsEl) == simdjson::SUCCESS &&
      listDefsEl.get_object().get(listDefs) == simdjson::SUCCESS) {
    for (auto def : listDefs) {
      ListDefinition ld;
      ld.name = std::string(def.key);
      simdjson::dom::object items;
      if (def.value.get_object().get(items) != simdjson::SUCCESS) return fail("Malformed list definition: " + ld.name);
      for (auto item : items) {
        int64_t v = 0;
        if (item.value.get_int64().get(v) != simdjson::SUCCESS)
          return fail("Malformed list definition: " + ld.name);
        ld.items.emplace_back(std::string(item.key), static_cast<int>(v));
      }
      for (auto& item : ld.items) data->itemNameCount[item.first]++;
      data->listIndex[ld.name] = static_cast<int>(data->lists.size());
      data->lists.push_back(std::move(ld));
    }
  }

  data->root = loader.FromArray(rootArr, 0);
  if (!loader.error.empty()) return fail(loader.error);
  if (!data->root) return fail("Root node for ink not found. Are you sure it's a valid .ink.json file?");

  return true;
}

}  // namespace inkrt
