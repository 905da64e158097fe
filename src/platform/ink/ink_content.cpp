// The content side of the ink runtime: paths, values and lists.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ink/detail/runtime.h"
#include "platform/ink/ink.h"

namespace inkrt {

// --- paths -------------------------------------------------------------------------
static bool IsIndexText(std::string_view s) {
  // An empty part, as between the dots of "a..b", is not an index, so Parse keeps it as a name.
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // A sign with no digit after it stays a name.
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Splits the text on dots into typed components; a leading dot only marks the path as relative.
// ".^.3.knot" gives a relative path of Parent, Index 3 and Name "knot".
Path Path::Parse(std::string_view text) {
  Path p;
  if (text.empty()) return p;
  if (text[0] == '.') {
    p.relative = true;
    text.remove_prefix(1);
  }
  p.components.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '.')) + 1);
  size_t start = 0;
  // The <= lets a trailing dot produce one last, empty name: "a." gives "a" and "".
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    std::string_view part = text.substr(start, dot - start);
    PathComponent c;
    if (part == "^") {
      c.kind = PathKind::Parent;
      c.name = "^";
    } else if (IsIndexText(part) && part.size() < 10) {
      // At most nine characters reach this branch, sign included, so the value fits an int. Longer
      // runs of digits are kept as names.
      c.kind = PathKind::Index;
      // std::from_chars takes a minus sign but no plus, so "+5" would fail to parse with the sign
      // left on.
      if (part[0] == '+') part.remove_prefix(1);  // as atoi reads it
      std::from_chars(part.data(), part.data() + part.size(), c.index);
    } else {
      c.kind = PathKind::Name;
      c.name = part;
    }
    p.components.push_back(std::move(c));
    start = dot + 1;
    if (dot == text.size()) break;
  }
  return p;
}

// Indices are printed from their number, so "+5" or "007" in the parsed text comes back as "5" or
// "7".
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

// Built by climbing to the root and then reading that chain backwards. The result is cached on
// first use, so a later change to a name, parent or index on the way up would not show in it.
const std::string& Container::PathString() const {
  if (pathCache) return *pathCache;
  std::vector<const Container*> chain;
  // The root has no parent and is left out of the chain, which makes its own path the empty
  // string.
  for (const Container* n = this; n->parent; n = n->parent) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Container* n = *it;
    if (!out.empty()) out += '.';
    if (n->hasName) out += n->name;
    else out += std::to_string(n->indexInParent);
  }
  pathCache = std::make_unique<std::string>(std::move(out));
  return *pathCache;
}

// Null means no such child. That covers an index out of range, negative ones included, an unknown
// name, and the parent of the root.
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

// A binary search, so named must stay sorted by name in the order string_view compares; an entry
// out of order could be missed.
Node* Container::FindNamed(std::string_view n) const {
  auto it = std::lower_bound(named.begin(), named.end(), n,
                             [](const Container* c, std::string_view key) { return c->name.view() < key; });
  // lower_bound gives the first name not less than the key, which may be a different name, hence
  // the equality test.
  return it != named.end() && (*it)->name.view() == n ? *it : nullptr;
}

// Walks the components from start up to, not including, length, which is an end position rather
// than a count; a negative one means the whole path. If a step fails, the result holds the last
// object reached and is marked approximate: with "a.b" and no b in a, that is a.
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
    // Only the last component may name something other than a container. Midway such a node ends
    // the walk, and the result stays on the container before it.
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

// A relative path is written from a node inside parent, so its first "^" already means parent
// itself. The search therefore starts at component 1: ".^.2" finds child 2 of parent. An absolute
// path is searched from the root above parent.
SearchResult ResolvePath(Container* parent, const Path& path, int length) {
  if (path.relative) {
    if (!parent || path.components.empty() || path.components[0].kind != PathKind::Parent) {
      SearchResult r;
      r.approximate = true;
      return r;
    }
    return ContentAtPath(parent, path, 1, length);
  }
  Container* root = parent;
  while (root && root->parent) root = root->parent;
  return ContentAtPath(root, path, 0, length);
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
// Keeps the items free of duplicates under SameKey; adding a known key leaves the stored entry as
// it is.
void InkList::Add(const ListItem& it) {
  if (!Contains(it)) items.push_back(it);
}
std::vector<std::string> InkList::OriginNames() const {
  // An empty list has no items to ask, so it answers with the origins it was given.
  if (items.empty()) return initialOrigins;
  std::vector<std::string> out;
  for (auto& x : items)
    if (std::find(out.begin(), out.end(), x.origin) == out.end()) out.push_back(x.origin);
  return out;
}
std::vector<ListItem> InkList::Ordered() const {
  std::vector<ListItem> out = items;
  // Equal values are ordered by origin name, and the stable sort leaves full ties in the order
  // they were added.
  std::stable_sort(out.begin(), out.end(), [](const ListItem& a, const ListItem& b) {
    if (a.value != b.value) return a.value < b.value;
    return a.origin < b.origin;
  });
  return out;
}
// Null for an empty list, so callers check before reading the value. Among equal values the
// earliest item wins, as in MinItem.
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

// A name with a dot is looked up only in the list before the first dot, with no fallback to the
// bare search. *out is written only on success.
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
  // Only spaces and tabs count, so a newline gives false; an empty string gives true.
  for (char c : s.str())
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Floats print as the reference player prints a 32-bit float: the shortest digits that
// read back as the same float, plain notation for ordinary magnitudes.
std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // -0.0f compares equal to 0.0f, so only signbit can tell the two apart.
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  // Tries one significant digit, then more, until the text reads back as v. Nine digits are enough
  // for a 32-bit float; 0.1f already stops at one.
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
  // 1e15 prints as "1E+15" and 1.5e-6 as "1.5E-06", while 1e-5 is still plain, "0.00001".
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
    // A whole number, padded back to its size: 1200 has digits "12" and exponent 3, so two zeros
    // are added.
    out += digits;
    out.append(static_cast<size_t>(exponent + 1) - digits.size(), '0');
  } else {
    // The point falls after exponent + 1 digits: 12.25 has digits "1225" and exponent 1, giving
    // "12" and "25".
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

}  // namespace inkrt
