#pragma once
// Internal object model of the ink runtime: the content tree built from the compiled
// JSON, runtime values and lists. Not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace inkrt {

struct Container;
struct StoryData;
struct LazyContent;

// Raised for every runtime error; the story turns it into an error message.
struct StoryError {
  std::string message;
};

enum class PathKind : std::uint8_t { Index, Name, Parent };
struct PathComponent {
  PathKind kind = PathKind::Index;
  int index = -1;
  std::string name;
};

struct Path {
  std::vector<PathComponent> components;
  bool relative = false;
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
  Container, Value, Command, Native, Divert, Choice, VarAssign, VarRef, Glue, Tag, Void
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

struct Node {
  NodeKind kind;
  Container* parent = nullptr;
  int indexInParent = -1;  // -1 for named-only content
  explicit Node(NodeKind k) : kind(k) {}
  virtual ~Node() = default;
};

struct Container : Node {
  Container() : Node(NodeKind::Container) {}
  std::string name;
  bool hasName = false;
  std::vector<Node*> content;
  // Named content (sub-containers by name), sorted by name. Named sub-containers of the
  // compiled JSON are built on first lookup: `pending` holds the ones not built yet.
  mutable std::vector<std::pair<std::string, Node*>> named;
  mutable std::vector<std::pair<std::string, int>> pending;  // name -> slot in StoryData's lazy table
  StoryData* story = nullptr;
  Node* FindNamed(std::string_view name) const;
  void AddNamed(const std::string& name, Node* node);  // later additions of a name win
  void SortNamed();
  bool countVisits = false, countTurns = false, countStartOnly = false;
  int countId = -1;  // slot in the visit/turn tables when counted
  mutable std::uint32_t mark = 0;  // scratch mark of the runtime's container walks
  mutable std::string pathCache;
  mutable bool pathCached = false;
  const std::string& PathString() const;
  Node* ChildByComponent(const PathComponent& c) const;
};

struct ValueNode : Node {
  ValueNode() : Node(NodeKind::Value) {}
  Value value;
  // For text: how the runtime pushes it to the output and builds lines from it, worked
  // out on first use.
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
  std::string target;  // path text or variable name or external name
  bool pushes = false;
  PushPop pushType = PushPop::Function;
  bool isVariable = false, isConditional = false, isExternal = false;
  int externalArgs = 0;
  bool resolved = false;
  Container* targetContainer = nullptr;  // resolved pointer
  int targetIndex = -1;
};

struct ChoiceNode : Node {
  ChoiceNode() : Node(NodeKind::Choice) {}
  std::string path;  // as written
  int flags = 0;
  bool resolved = false;
  Container* target = nullptr;
  std::string targetPath;  // absolute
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
  std::string name;
  bool isGlobal = false;
  bool isNewDeclaration = true;
  mutable VarScope scope = VarScope::Unknown;  // for reassignments
};

struct VarRefNode : Node {
  VarRefNode() : Node(NodeKind::VarRef) {}
  std::string name;         // variable name, empty for read counts
  std::string countPath;    // read count path, empty for variables
  mutable VarScope scope = VarScope::Unknown;
  bool resolved = false;
  Container* countContainer = nullptr;
};

struct TagNode : Node {
  TagNode() : Node(NodeKind::Tag) {}
  std::string text;
};

// Storage of the content nodes: bump-allocated in large blocks, destroyed together.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena();
  template <class T, class... A>
  T* New(A&&... args) {
    void* p = Allocate(sizeof(T), alignof(T));
    T* node = new (p) T(std::forward<A>(args)...);
    nodes_.push_back(node);
    return node;
  }
  const std::vector<Node*>& Nodes() const { return nodes_; }

 private:
  void* Allocate(size_t size, size_t align);
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;
  std::vector<Node*> nodes_;
};

// The whole content tree and list definitions of a loaded story.
struct StoryData {
  StoryData();
  ~StoryData();
  StoryData(const StoryData&) = delete;
  StoryData& operator=(const StoryData&) = delete;
  // Builds the pending named container `slot` of `parent`; null (with lazyError set) when
  // its JSON is malformed.
  Container* BuildPending(Container* parent, const std::string& name, int slot);
  std::unique_ptr<LazyContent> lazy;  // the parsed JSON of the containers not built yet
  std::string lazyError;

  NodeArena nodes;
  Container* root = nullptr;
  std::vector<ListDefinition> lists;
  std::unordered_map<std::string, int> listIndex;
  std::unordered_map<std::string, int> itemNameCount;  // how many lists define each bare item name
  int countedContainers = 0;
  int version = 0;

  const ListDefinition* FindList(std::string_view name) const;
  // Resolves an item by "Origin.item" or a unique bare "item" name.
  bool FindListItem(std::string_view name, ListItem* out) const;
};

// Loads the compiled JSON into *data. Returns false with a message.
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
SearchResult ResolvePath(Node* from, const Path& path);

}  // namespace inkrt
