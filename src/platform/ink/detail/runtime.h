#pragma once
// Internal object model of the ink runtime: the content tree built from the compiled
// JSON, runtime values and lists. Not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace inkrt {

struct Container;
struct StoryData;

// Raised for every runtime error; the story turns it into an error message.
struct StoryError {
  std::string message;
};

enum class PathKind : std::uint8_t { Index, Name, Parent };
struct PathComponent {
  PathKind kind = PathKind::Index;
  int index = -1;
  std::string_view name;
};

struct Path {
  std::vector<PathComponent> components;
  bool relative = false;
  // The names of the components are views of `text`, which must outlive the path.
  static Path Parse(std::string_view text);
  std::string ToString() const;
  bool LastIsIndex() const { return !components.empty() && components.back().kind == PathKind::Index; }
};

// --- lists -----------------------------------------------------------------------
struct ListDefinition {
  std::string name;
  std::vector<std::pair<std::string, int>> items;  // in definition order
  const std::pair<std::string, int>* FindByName(std::string_view item) const;
  const std::pair<std::string, int>* FindByValue(int value) const;
};

struct ListItem {
  std::string origin;
  std::string name;
  int value = 0;
  bool SameKey(const ListItem& o) const { return origin == o.origin && name == o.name; }
};

struct InkList {
  std::vector<ListItem> items;             // insertion order (matters for LIST_RANDOM)
  std::vector<std::string> initialOrigins;  // origins of an empty list
  bool Contains(const ListItem& it) const;
  void Add(const ListItem& it);
  std::vector<std::string> OriginNames() const;
  std::vector<ListItem> Ordered() const;  // by value, then origin name
  const ListItem* MaxItem() const;
  const ListItem* MinItem() const;
  std::string ToString() const;
};

// --- values ----------------------------------------------------------------------
// Immutable text shared by the copies of a value: copying one counts a reference instead
// of copying characters. The count is not atomic: a story is used from one thread.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) {  // NOLINT: converts like the string it holds
    if (!text.empty()) rep_ = new Rep{1, std::move(text)};
  }
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT
  SharedText(const SharedText& o) noexcept : rep_(o.rep_) {
    if (rep_) ++rep_->refs;
  }
  SharedText(SharedText&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
  SharedText& operator=(SharedText o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~SharedText() {
    if (rep_ && --rep_->refs == 0) delete rep_;
  }
  // The text; the reference stays valid while this value (or a copy) holds it.
  const std::string& str() const { return rep_ ? rep_->text : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT
  bool empty() const { return !rep_; }
  size_t size() const { return str().size(); }
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.str() == b.str(); }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }

 private:
  struct Rep {
    int refs;
    std::string text;
  };
  static const std::string& Empty() {
    static const std::string kEmpty;
    return kEmpty;
  }
  Rep* rep_ = nullptr;
};

enum class VT : std::uint8_t { Void, Bool, Int, Float, List, String, DivertTarget, VarPointer, Tag };

struct Value {
  VT type = VT::Void;
  int i = 0;          // Int, Bool; VarPointer: context index
  float f = 0.0f;     // Float
  SharedText s;       // String text, Tag text, VarPointer name, DivertTarget path
  std::shared_ptr<const InkList> list;  // List (immutable once shared)
  mutable const Container* target = nullptr;  // DivertTarget, resolved lazily
  mutable bool targetResolved = false;

  static Value Int(int v) { Value x; x.type = VT::Int; x.i = v; return x; }
  static Value Float(float v) { Value x; x.type = VT::Float; x.f = v; return x; }
  static Value Bool(bool v) { Value x; x.type = VT::Bool; x.i = v ? 1 : 0; return x; }
  static Value Str(std::string v) { Value x; x.type = VT::String; x.s = std::move(v); return x; }
  static Value ListV(InkList l) {
    Value x; x.type = VT::List; x.list = std::make_shared<const InkList>(std::move(l)); return x;
  }
  static Value VoidV() { return Value{}; }
  std::string ToString() const;
  bool IsNewline() const { return type == VT::String && s.size() == 1 && s.str()[0] == '\n'; }
  bool IsInlineWhitespace() const;  // only blanks and tabs (or empty)
  bool IsNonWhitespace() const { return !IsNewline() && !IsInlineWhitespace(); }
};

std::string FormatFloat(float v);
const char* TypeName(VT t);  // the reference's names: Int, Float, String, List, ...

// --- content ---------------------------------------------------------------------
enum class NodeKind : std::uint8_t {
  Container, Value, Text, Command, Native, Divert, Choice, VarAssign, VarRef, Glue, Tag, Void
};

enum class Cmd : std::uint8_t {
  EvalStart, EvalOutput, EvalEnd, Duplicate, PopEvaluatedValue, PopFunction, PopTunnel,
  BeginString, EndString, NoOp, ChoiceCount, Turns, TurnsSince, ReadCount, Random,
  SeedRandom, VisitIndex, SequenceShuffleIndex, StartThread, Done, End, ListFromInt,
  ListRange, ListRandom, BeginTag, EndTag
};

enum class Op : std::uint8_t {
  Add, Subtract, Divide, Multiply, Mod, Negate, Equal, Greater, Less, GreaterEq, LessEq,
  NotEqual, Not, And, Or, Min, Max, Pow, Floor, Ceiling, Int, Float, Has, Hasnt,
  Intersect, ListMin, ListMax, All, Count, ValueOfList, Invert
};

enum class PushPop : std::uint8_t { Tunnel, Function, FunctionEvaluationFromGame };

// Content is built once, at load, into the story's arena: nodes are plain data destroyed
// by a walk of the tree, containers hold their content and named sub-containers as
// arrays in the arena, names and paths are views of text in the arena, and the pieces
// every container shares (commands, native functions, glue, void and the newline) exist
// once per story. Only containers know where they are: other content is always reached
// through its container.
struct Node {
  NodeKind kind;
  bool shared = false;  // one of the shared pieces
  explicit Node(NodeKind k) : kind(k) {}
};

// Runs of pointers and of text in the story's arena, each with its length stored just
// before it, so that content holds them as one pointer. Fixed once built.
namespace arena {
// The length of a run of pointers sits in a slot that keeps the pointers aligned; the
// length of a text in the four bytes before it.
inline constexpr size_t kSpanHeader = 8, kTextHeader = 4;
alignas(8) inline const std::byte kEmpty[kSpanHeader] = {};
inline std::uint32_t LengthBefore(const void* items, size_t header) {
  std::uint32_t n;
  std::memcpy(&n, static_cast<const std::byte*>(items) - header, sizeof n);
  return n;
}
}  // namespace arena

template <class T>
class ArenaSpan {
 public:
  ArenaSpan() = default;
  explicit ArenaSpan(T* const* items) : items_(items) {}
  size_t size() const { return arena::LengthBefore(items_, arena::kSpanHeader); }
  bool empty() const { return size() == 0; }
  T* operator[](size_t i) const { return items_[i]; }
  T* const* begin() const { return items_; }
  T* const* end() const { return items_ + size(); }

 private:
  T* const* items_ = reinterpret_cast<T* const*>(arena::kEmpty + arena::kSpanHeader);
};

class ArenaText {
 public:
  ArenaText() = default;
  explicit ArenaText(const char* chars) : chars_(chars) {}
  std::string_view view() const { return {chars_, size()}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as the text it is
  size_t size() const { return arena::LengthBefore(chars_, arena::kTextHeader); }
  bool empty() const { return size() == 0; }

 private:
  const char* chars_ = reinterpret_cast<const char*>(arena::kEmpty + arena::kSpanHeader);
};

struct Container : Node {
  Container() : Node(NodeKind::Container) {}
  bool hasName = false;
  bool countVisits = false, countTurns = false, countStartOnly = false;
  int countId = -1;  // slot in the visit/turn tables when counted
  mutable std::uint32_t mark = 0;  // scratch mark of the runtime's container walks
  int indexInParent = -1;          // -1 for named-only containers and the root
  Container* parent = nullptr;
  ArenaText name;
  ArenaSpan<Node> content;
  ArenaSpan<Container> named;  // named sub-containers, sorted by name, one per name
  mutable std::unique_ptr<std::string> pathCache;
  Node* FindNamed(std::string_view name) const;
  const std::string& PathString() const;
  Node* ChildByComponent(const PathComponent& c) const;
};

// A value of the content (never a string: text is a TextNode). Numbers and booleans are
// held in place, other values beside the node.
struct ValueNode : Node {
  ValueNode() : Node(NodeKind::Value) {}
  VT type = VT::Int;  // of a number or boolean, when `other` is null
  int i = 0;
  float f = 0.0f;
  Value* other = nullptr;  // lists, divert targets and variable pointers
};

// Text of the content.
struct TextNode : Node {
  TextNode() : Node(NodeKind::Text) {}
  ArenaText text;
  // How the runtime pushes it to the output and builds lines from it, worked out on
  // first use.
  struct TextShape {
    bool known = false;
    std::uint8_t ws = 2;       // as the output classifies it
    bool split = false;        // has newlines among its edge blanks
    bool cleanInside = false;  // between `lead` and `trail` edge blanks, only single
    std::uint16_t lead = 0;    // spaces between visible characters
    std::uint16_t trail = 0;
  };
  mutable TextShape shape;
};

struct CommandNode : Node {
  CommandNode() : Node(NodeKind::Command) {}
  Cmd cmd = Cmd::NoOp;
};

struct NativeNode : Node {
  NativeNode() : Node(NodeKind::Native) {}
  Op op = Op::Add;
  int args = 2;
  const char* name = "";
};

struct DivertNode : Node {
  DivertNode() : Node(NodeKind::Divert) {}
  bool pushes = false;
  PushPop pushType = PushPop::Function;
  bool isVariable = false, isConditional = false, isExternal = false;
  bool resolved = false;
  int externalArgs = 0;
  int targetIndex = -1;
  ArenaText target;  // path text or variable name or external name
  Container* targetContainer = nullptr;  // resolved pointer
};

struct ChoiceNode : Node {
  ChoiceNode() : Node(NodeKind::Choice) {}
  int flags = 0;
  bool resolved = false;
  ArenaText path;  // as written
  Container* target = nullptr;
  bool HasCondition() const { return flags & 1; }
  bool HasStartContent() const { return flags & 2; }
  bool HasChoiceOnlyContent() const { return flags & 4; }
  bool IsInvisibleDefault() const { return flags & 8; }
  bool OnceOnly() const { return flags & 16; }
};

// Where a variable name is found: a story's globals and lists are known once its global
// declarations have run, so each name is looked up in the right place from then on.
enum class VarScope : std::int8_t { Unknown, Global, ListItem, Temporary };

struct VarAssignNode : Node {
  VarAssignNode() : Node(NodeKind::VarAssign) {}
  bool isGlobal = false;
  bool isNewDeclaration = true;
  mutable VarScope scope = VarScope::Unknown;  // for reassignments
  std::string name;
};

struct VarRefNode : Node {
  VarRefNode() : Node(NodeKind::VarRef) {}
  mutable VarScope scope = VarScope::Unknown;
  bool resolved = false;
  bool isCount = false;     // a read count: `name` is the counted container's path
  std::string name;         // variable name, or read count path
  Container* countContainer = nullptr;
};

struct TagNode : Node {
  TagNode() : Node(NodeKind::Tag) {}
  ArenaText text;
};

// Storage of a story's content: bump-allocated in large blocks, freed together. The
// arena runs no destructors: StoryData destroys its nodes.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  template <class T, class... A>
  T* New(A&&... args) {
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
  }
  // A copy of `text` in the arena; short texts are held once however often they come.
  ArenaText Text(std::string_view text);
  // A copy of `items` in the arena.
  template <class T>
  ArenaSpan<T> Span(const T* const* items, size_t count) {
    if (count == 0) return {};
    auto* p = WithLength(items, sizeof(T*) * count, count, arena::kSpanHeader, alignof(T*));
    return ArenaSpan<T>(static_cast<T* const*>(p));
  }
  // Lets go of what only loading needed.
  void EndLoad() { shortTexts_ = {}; }
  static constexpr size_t kShortText = 8;

 private:
  void* Allocate(size_t size, size_t align);
  // `bytes` copied after their length `count`; returns where the bytes begin.
  void* WithLength(const void* bytes, size_t size, size_t count, size_t header, size_t align) {
    auto* p = static_cast<std::byte*>(Allocate(header + size, align));
    const auto n = static_cast<std::uint32_t>(count);
    std::memcpy(p, &n, sizeof n);
    std::memcpy(p + header, bytes, size);
    return p + header;
  }
  // The short texts held so far, while loading: an open-addressed table keyed by the
  // text's bytes (a length of 0 marks a free slot).
  struct ShortText {
    std::uint64_t bytes = 0;
    std::uint32_t length = 0;
    ArenaText text;
  };
  std::vector<ShortText> shortTexts_;
  size_t shortTextCount_ = 0;
  ShortText* FindShortText(std::uint64_t bytes, std::uint32_t length);  // its slot, or the free one it would take
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;
};

// The whole content tree and list definitions of a loaded story.
struct StoryData {
  StoryData();
  ~StoryData();
  StoryData(const StoryData&) = delete;
  StoryData& operator=(const StoryData&) = delete;

  NodeArena nodes;
  Container* root = nullptr;
  // The shared pieces of content, made on first use.
  CommandNode* commands[32] = {};
  NativeNode* natives[40] = {};
  Node* glue = nullptr;
  Node* voidNode = nullptr;
  TextNode* newline = nullptr;
  std::vector<ListDefinition> lists;
  std::unordered_map<std::string, int> listIndex;
  std::unordered_map<std::string, int> itemNameCount;  // how many lists define each bare item name
  int countedContainers = 0;
  int version = 0;

  const ListDefinition* FindList(std::string_view name) const;
  // Resolves an item by "Origin.item" or a unique bare "item" name.
  bool FindListItem(std::string_view name, ListItem* out) const;
  // Calls `fn` on every container of the tree under `c`, `c` first.
  template <class F>
  static void ForEachContainer(Container* c, F&& fn) {
    fn(c);
    for (Node* n : c->content)
      if (n->kind == NodeKind::Container) ForEachContainer(static_cast<Container*>(n), fn);
    for (Container* s : c->named)
      if (s->parent == c && s->indexInParent == -1) ForEachContainer(s, fn);
  }
};

// Loads the compiled JSON into *data, building all of its content. Returns false with a
// message.
bool LoadStoryJson(std::string_view json, StoryData* data, std::string* error,
                   std::vector<std::string>* warnings);

// Content lookup like the reference's ContentAtPath.
struct SearchResult {
  Node* obj = nullptr;
  bool approximate = false;
  Container* container() const {
    return obj && obj->kind == NodeKind::Container ? static_cast<Container*>(obj) : nullptr;
  }
};
SearchResult ContentAtPath(Container* from, const Path& path, int start = 0, int length = -1);
// Resolves a path as written on `from` (relative paths start at from's container).
// Resolves a path as written in content of `parent` (relative paths start at that
// content, so with its container as "^"); absolute paths start at the root.
// `length` components of the path are followed (-1: all).
SearchResult ResolvePath(Container* parent, const Path& path, int length = -1);

}  // namespace inkrt
