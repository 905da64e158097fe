#pragma once
// The story player's own types: the call stack and its threads, the output stream, the
// live state and its snapshot, and InkStory::Impl, whose parts live in the files beside
// it (state and variables, output and line text, flow and commands, native functions and
// lists, the step loop). Not part of the public interface.

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ink/detail/runtime.h"
#include "platform/ink/ink.h"

namespace inkrt {

// The pseudo-random generator of the JavaScript player (Park–Miller "minstd", multiplier 48271), so seeded runs of
// shuffles and RANDOM match it.
struct Prng {
  int64_t seed;
  explicit Prng(int64_t s) {
    seed = s % 2147483647;
    if (seed <= 0) seed += 2147483646;
  }
  int Next() {
    seed = (seed * 48271) % 2147483647;
    return static_cast<int>(seed);
  }
};

struct Pointer {
  Container* container = nullptr;
  int index = -1;
  bool IsNull() const { return container == nullptr; }
  Node* Resolve() const {
    if (!container) return nullptr;
    if (index < 0) return container;
    return index < static_cast<int>(container->content.size()) ? container->content[index] : nullptr;
  }
  std::string PathString() const {
    if (!container) return {};
    std::string p = container->PathString();
    if (index >= 0) {
      if (!p.empty()) p += '.';
      p += std::to_string(index);
    }
    return p;
  }
  static Pointer StartOf(Container* c) { return Pointer{c, 0}; }
};

struct Element {
  Pointer pointer;
  bool inExpressionEvaluation = false;
  std::vector<std::pair<std::string, Value>> temps;
  PushPop type = PushPop::Tunnel;
  int evalStackHeightWhenPushed = 0;
  int functionStartInOutput = 0;

  Value* FindTemp(const std::string& name) {
    for (auto& t : temps)
      if (t.first == name) return &t.second;
    return nullptr;
  }
};

struct Thread {
  std::vector<Element> stack;
  int index = 0;
  Pointer previousPointer;
};

// The threads of calls. The current element (the last call of the last thread) is read at
// every step, so its address is kept; every change of the threads renews it.
class CallStack {
 public:
  int threadCounter = 0;
  Pointer startOfRoot;

  CallStack() = default;
  CallStack(const CallStack& o) : threadCounter(o.threadCounter), startOfRoot(o.startOfRoot), threads_(o.threads_) {
    Renew();
  }
  CallStack& operator=(const CallStack& o) {
    threadCounter = o.threadCounter;
    startOfRoot = o.startOfRoot;
    threads_ = o.threads_;
    Renew();
    return *this;
  }
  CallStack(CallStack&& o) noexcept
      : threadCounter(o.threadCounter), startOfRoot(o.startOfRoot), threads_(std::move(o.threads_)) {
    Renew();
    o.Renew();
  }
  CallStack& operator=(CallStack&& o) noexcept {
    threadCounter = o.threadCounter;
    startOfRoot = o.startOfRoot;
    threads_ = std::move(o.threads_);
    Renew();
    o.Renew();
    return *this;
  }

  void Reset() {
    threads_.clear();
    threads_.emplace_back();
    Element e;
    e.type = PushPop::Tunnel;
    e.pointer = startOfRoot;
    threads_[0].stack.push_back(std::move(e));
    Renew();
  }
  // The threads, for reading and for changing what their calls hold (not how many).
  const std::vector<Thread>& Threads() const { return threads_; }
  std::vector<Thread>& Threads() { return threads_; }
  Thread& CurrentThread() { return threads_.back(); }
  const Thread& CurrentThread() const { return threads_.back(); }
  // The calls of the current thread, for reading and for changing what they hold.
  std::vector<Element>& Elements() { return threads_.back().stack; }
  Element& Current() { return *current_; }
  const Element& Current() const { return *current_; }
  void PushElement(Element e) {
    threads_.back().stack.push_back(std::move(e));
    Renew();
  }
  void PopElement() {
    threads_.back().stack.pop_back();
    Renew();
  }
  int CurrentElementIndex() const { return static_cast<int>(threads_.back().stack.size()) - 1; }
  bool CanPop() const { return threads_.back().stack.size() > 1; }
  bool CanPop(PushPop type) const { return CanPop() && Current().type == type; }
  bool ElementIsEvaluateFromGame() const { return Current().type == PushPop::FunctionEvaluationFromGame; }
  bool CanPopThread() const { return threads_.size() > 1 && !ElementIsEvaluateFromGame(); }
  void SetCurrentThread(Thread t) {
    threads_.clear();
    threads_.push_back(std::move(t));
    Renew();
  }
  Thread Fork() {
    Thread t = CurrentThread();
    t.index = ++threadCounter;
    return t;
  }
  void PushThread() {
    Thread t = CurrentThread();
    t.index = ++threadCounter;
    threads_.push_back(std::move(t));
    Renew();
  }
  void PopThread() {
    if (!CanPopThread()) throw StoryError{"Can't pop thread"};
    threads_.pop_back();
    Renew();
  }
  int ContextForVariableNamed(const std::string& name) {
    return Current().FindTemp(name) ? CurrentElementIndex() + 1 : 0;
  }
  int Depth() const { return static_cast<int>(threads_.back().stack.size()); }

 private:
  void Renew() {
    current_ = threads_.empty() || threads_.back().stack.empty() ? nullptr : &threads_.back().stack.back();
  }
  std::vector<Thread> threads_;
  Element* current_ = nullptr;
};

enum class OutKind : std::uint8_t { Text, Glue, BeginString, BeginTag, EndTag, Tag, Other };

// One entry of the output stream. Text from the story's content refers to the content's
// own string (no copy); evaluated text is shared by the copies of its item, so that items
// move as two pointers.
struct OutputItem {
  OutKind kind = OutKind::Other;
  std::uint8_t ws = 2;  // Text: 0 newline, 1 only blanks/tabs (or empty), 2 other text
  // Text known to be clean inside its `lead` and `trail` edge blanks (see TextShape).
  bool cleanInside = false;
  std::uint16_t lead = 0, trail = 0;
  std::uint32_t size = 0;                  // of the text
  const char* data = nullptr;              // the text, if any
  std::shared_ptr<const std::string> own;  // evaluated text: what `data` points at

  static OutputItem Of(OutKind k) {
    OutputItem o;
    o.kind = k;
    return o;
  }
  static OutputItem Tag(std::string_view t) {
    OutputItem o;
    o.kind = OutKind::Tag;
    o.Refer(t);
    return o;
  }
  static OutputItem TextRef(std::string_view t) {
    OutputItem o;
    o.kind = OutKind::Text;
    o.Refer(t);
    o.Classify();
    return o;
  }
  // Content text whose shape was worked out once (`ws` as Classify would find it).
  static OutputItem TextRefOfShape(std::string_view t, const TextNode::TextShape& shape) {
    OutputItem o;
    o.kind = OutKind::Text;
    o.Refer(t);
    o.ws = shape.ws;
    o.cleanInside = shape.cleanInside;
    o.lead = shape.lead;
    o.trail = shape.trail;
    return o;
  }
  static OutputItem TextOwned(std::string t) {
    OutputItem o;
    o.kind = OutKind::Text;
    o.own = std::make_shared<const std::string>(std::move(t));
    o.Refer(*o.own);
    o.Classify();
    return o;
  }
  std::string_view Text() const { return {data, size}; }
  void Refer(std::string_view t) {
    data = t.data();
    size = static_cast<std::uint32_t>(t.size());
  }
  void Classify() {
    const std::string_view t = Text();
    if (t.size() == 1 && t[0] == '\n') {
      ws = 0;
      return;
    }
    ws = 1;
    for (char c : t)
      if (c != ' ' && c != '\t') {
        ws = 2;
        return;
      }
  }
  bool IsText() const { return kind == OutKind::Text; }
  bool IsCommand() const {
    return kind == OutKind::BeginString || kind == OutKind::BeginTag || kind == OutKind::EndTag;
  }
  bool IsNewline() const { return kind == OutKind::Text && ws == 0; }
  bool IsInlineWhitespace() const { return kind == OutKind::Text && ws == 1; }
  bool IsNonWhitespace() const { return kind == OutKind::Text && ws == 2; }
};

struct ChoiceRec {
  InkChoice pub;
  Thread thread;
  Container* target = nullptr;
  bool invisibleDefault = false;
};

// A few (slot, value) pairs: the counts touched while looking ahead past a line's end.
struct SmallIntMap {
  std::vector<std::pair<int, int>> entries;
  using iterator = std::vector<std::pair<int, int>>::iterator;
  using const_iterator = std::vector<std::pair<int, int>>::const_iterator;
  iterator begin() { return entries.begin(); }
  iterator end() { return entries.end(); }
  const_iterator begin() const { return entries.begin(); }
  const_iterator end() const { return entries.end(); }
  iterator find(int key) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->first == key) return it;
    return entries.end();
  }
  const_iterator find(int key) const {
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->first == key) return it;
    return entries.end();
  }
  int& operator[](int key) {
    auto it = find(key);
    if (it != entries.end()) return it->second;
    entries.emplace_back(key, 0);
    return entries.back().second;
  }
  void clear() { entries.clear(); }
};

// The globals written while a snapshot is held. A snapshot is taken with an empty one,
// so copying an empty map is only a clear.
struct PatchMap : std::unordered_map<std::string, Value> {
  PatchMap() = default;
  PatchMap(const PatchMap&) = default;
  PatchMap(PatchMap&&) = default;
  PatchMap& operator=(PatchMap&&) = default;
  PatchMap& operator=(const PatchMap& o) {
    if (!o.empty()) std::unordered_map<std::string, Value>::operator=(o);
    else if (!empty()) clear();
    return *this;
  }
};

struct StoryState {
  CallStack callStack;
  std::vector<OutputItem> output;
  std::vector<Value> evalStack;
  std::vector<ChoiceRec> choices;
  Pointer divertedPointer;
  int currentTurnIndex = -1;
  int storySeed = 0;
  int previousRandom = 0;
  bool didSafeExit = false;
  std::vector<std::string> errors, warnings;

  bool textDirty = true, tagsDirty = true, stringEvalDirty = true;
  // Counts removals from the output (anything but appending), so that the lookahead past
  // a line's end can tell that the line's own output is untouched.
  std::uint64_t outputRemovals = 0;
  // The lowest index of the output an item was removed from since the lookahead's
  // snapshot was taken; removals above the line's own output leave that output untouched.
  size_t removedFrom = SIZE_MAX;
  void NoteRemoval(size_t index) {
    outputRemovals++;
    if (index < removedFrom) removedFrom = index;
  }
  bool inStringEval = false;
  int glueScanIndex = -1;                   // LastGlueOrBeginString's answer for
  size_t glueScanSize = 0;                  // this output size and removal count
  std::uint64_t glueScanRemovals = 0;
  size_t stringEvalSize = 0;                // output size and removal count when
  std::uint64_t stringEvalRemovals = 0;     // inStringEval was last worked out
  std::string text;
  std::vector<std::string> tags;

  // While a snapshot is held, writes to globals and counts go to the patch.
  bool patching = false;
  PatchMap patchGlobals;
  SmallIntMap patchVisits, patchTurns;

  Pointer& CurrentPointer() { return callStack.Current().pointer; }
  const Pointer& CurrentPointer() const { return callStack.Current().pointer; }
  Pointer& PreviousPointer() { return callStack.CurrentThread().previousPointer; }
  bool InExpressionEvaluation() const { return callStack.Current().inExpressionEvaluation; }
  void SetInExpressionEvaluation(bool v) { callStack.Current().inExpressionEvaluation = v; }
  bool CanContinue() const { return !CurrentPointer().IsNull() && errors.empty(); }
  void Dirty() { textDirty = tagsDirty = stringEvalDirty = true; }
  void ForceEnd() {
    callStack.Reset();
    choices.clear();
    CurrentPointer() = Pointer{};
    PreviousPointer() = Pointer{};
    didSafeExit = true;
  }
};

// The text with the reference player's whitespace cleaning: runs of blanks and tabs become
// one space, or nothing at a line's start, before a newline and at the end.
void CleanOutputWhitespaceInPlace(std::string& str);
std::string CleanOutputWhitespace(std::string str);

// Turn index of a container never visited (a visit before the first turn is -1).
constexpr int kNeverVisited = INT_MIN;

}  // namespace inkrt

using namespace inkrt;  // NOLINT: the runtime's own files share these names

struct InkStory::Impl {
  StoryData data;
  bool loaded = false;
  std::vector<std::string> loadWarnings;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Two state buffers: the live state and the snapshot of it at a line's end, kept while
  // looking past it. Restoring exchanges the two pointers; the buffers stay allocated
  // between lines, so taking a snapshot copies into storage that is already there.
  StoryState buffers_[2];
  StoryState* state = &buffers_[0];
  struct SnapshotSlot {
    StoryState* held;
    bool taken = false;
    explicit operator bool() const { return taken; }
    StoryState& operator*() { return *held; }
    void reset() { taken = false; }
  };
  SnapshotSlot snapshot{&buffers_[1]};
  // Makes the snapshot's buffer the live state and the live one the snapshot's.
  void ExchangeWithSnapshot() { std::swap(state, snapshot.held); }
  bool sawLookaheadUnsafeFunctionAfterNewline = false;

  // Shared by the live state and its snapshot.
  std::unordered_map<std::string, Value> globals;
  std::unordered_map<std::string, Value> defaultGlobals;
  std::vector<int> visits, turns;

  struct External {
    ExternalFunction fn;
    bool lookaheadSafe = true;
  };
  std::unordered_map<std::string, External> externals;
  bool allowFallbacks = true;
  uint64_t stepLimit = 10'000'000;

  std::vector<InkChoice> publicChoices;
  bool publicChoicesDirty = true;
  std::string lastText;
  std::vector<std::string> lastTags;

  // ---------------------------------------------------------------- errors
  [[noreturn]] void Error(const std::string& message) { throw StoryError{message}; }
  void AddError(std::string message, bool warning);
  void Warning(const std::string& message) { AddError(message, true); }

  // ---------------------------------------------------------------- state setup
  void ResetState();

  // ---------------------------------------------------------------- counts
  // Every counted container has its slot from the load on (all content is built then).
  int VisitCount(Container* c);
  void IncrementVisit(Container* c);
  void RecordTurn(Container* c);
  int TurnsSince(Container* c);

  // ---------------------------------------------------------------- snapshots
  void StateSnapshot();
  size_t snapshotOutputSize_ = 0;
  bool snapshotQuickCheck_ = false;
  size_t snapshotWarnings_ = 0, snapshotChoices_ = 0;

  // The lookahead past a line's end ran the next line's opening steps on top of the
  // line's output. The next Continue would run them again from the snapshot with an empty
  // output; instead it takes the lookahead over when that rerun could not differ: the
  // output before the line's end was only appended to, no decision of the lookahead
  // looked at that output, it called no function of the game, and the game has changed
  // nothing in between (every mutating call drops the kept lookahead).
  bool lookaheadReusable_ = false;
  bool lookaheadKept_ = false;  // the lookahead waits in the snapshot's buffer
  void DropLookahead() { lookaheadKept_ = false; }

  // Ends the lookahead at the next line's first text: the state goes back to the line's
  // end as usual, and the lookahead is kept for the next Continue when it can be reused.
  void EndLookahead(bool quickExtended);

  // Makes the kept lookahead the live state, as if the steps since the line's end had run
  // again from there on an empty output.
  void AdoptLookahead();

  // When the output since the snapshot was only appended to and its first new piece that
  // matters is visible text, the next line has begun: the full text comparison would say
  // ExtendedBeyondNewline. Returns false when the full comparison is needed.
  // When it holds only blanks and tabs, commands without text and glue (which would have
  // counted as a removal had it taken the newline away), the line's text and tags are
  // unchanged: the full comparison would say NoChange.
  enum class QuickChange { Unknown, NoChange, ExtendedBeyondNewline };
  QuickChange QuickNewlineChange() const;
  void ApplyPatch();
  void RestoreSnapshot();
  void DiscardSnapshot();

  // ---------------------------------------------------------------- paths
  Pointer PointerAtPath(const Path& path);

  // Content is resolved from its container, where the story's pointer is.
  void ResolveDivert(DivertNode* d, Container* parent);

  void ResolveChoice(ChoiceNode* c, Container* parent);

  Container* ResolveCountContainer(VarRefNode* v, Container* parent);

  // ---------------------------------------------------------------- variables
  // Set once the global declarations have run: the names of globals are all known then.
  bool globalsDeclared_ = false;

  // The scope of `name`, remembered in `cache` (a content node's) once globals are known.
  VarScope ScopeOf(const std::string& name, VarScope& cache);

  // A variable read by the content: like FindVariable, but a temporary is looked for
  // among the temporaries alone (where FindVariable would end up after the globals).
  const Value* FindVariableRead(const VarRefNode* ref);

  const Value* GetRawVariable(const std::string& name, int contextIndex);
  Value scratch_;

  // The variable's value after following pointers, or null; valid until the next lookup.
  const Value* FindVariable(const std::string& name, int contextIndex = -1);
  // The value a variable pointer chain ends at, or null (a missing or endless chain).
  const Value* FollowPointers(const Value* v);
  std::optional<Value> GetVariable(const std::string& name, int contextIndex = -1);

  bool GlobalExists(const std::string& name) const;

  static void RetainListOrigins(const Value* oldValue, Value& newValue);

  void SetGlobal(const std::string& name, Value value);

  void SetTemporary(const std::string& name, Value value, bool declareNew, int contextIndex);

  Value ResolveVariablePointer(const Value& ptr);

  void Assign(const VarAssignNode* a, Value value);

  // ---------------------------------------------------------------- evaluation stack
  void Push(Value v);
  // `v` must not live in the evaluation stack itself.
  void PushCopy(const Value& v);
  Value Pop();
  const Value& Peek();

  static bool IsTruthyOrThrow(Impl* self, const Value& v);
  bool IsTruthy(const Value& v) { return IsTruthyOrThrow(this, v); }

  // ---------------------------------------------------------------- output stream
  // The newlines among the blanks at the start and at the end of a text (-1: none).
  struct NewlineEdges {
    int headFirst = -1, headLast = -1, tailFirst = -1, tailLast = -1;
    bool Any() const { return headFirst != -1 || tailLast != -1; }
  };
  static NewlineEdges FindNewlineEdges(std::string_view str);

  // Text of the story's content: how it pushes is worked out once per content node.
  [[gnu::always_inline]] void PushContentText(const TextNode* node);

  static void MeasureCleanInside(std::string_view t, TextNode::TextShape& shape);

  void PushToOutput(OutputItem&& item);

  void PushToOutputIndividual(OutputItem&& item);

  // Index of the last glue or string start in the output, or -1. Remembered between
  // calls: while the output is only appended to, only the new items need a look.
  int LastGlueOrBeginString();

  void TrimNewlinesFromOutput();

  void RemoveExistingGlue();

  // Both look at the output from index `from` on.
  bool OutputEndsInNewline(size_t from = 0) const;
  bool OutputContainsContent(size_t from = 0) const;
  bool InStringEvaluation();
  void PopFromOutput(int count);

  const std::string& CurrentText() { return TextOf(*state); }
  const std::vector<std::string>& CurrentTags() { return TagsOf(*state); }

  static const std::string& TextOf(StoryState& st);
  // The text outside tags with its whitespace cleaned, as CleanOutputWhitespace would
  // clean the joined text, in one pass: a piece known to be clean inside is copied whole
  // and only its edge blanks go through the rules. Built in `sb` itself, so its buffer
  // is reused from line to line.
  static void BuildText(const std::vector<OutputItem>& output, std::string& sb);

  // How many tags TagsOf would list, without building them.
  static size_t TagCount(const StoryState& st);

  static const std::vector<std::string>& TagsOf(StoryState& st);
  // The strings already in `tags` are reused for the new tags.
  static void BuildTags(const std::vector<OutputItem>& output, std::vector<std::string>& tags);

  // ---------------------------------------------------------------- call stack
  void PushCall(PushPop type, int outputLength);

  void PopCallstack(std::optional<PushPop> type);

  void TrimWhitespaceFromFunctionEnd();

  // ---------------------------------------------------------------- flow
  void VisitContainer(Container* c, bool atStart);

  std::uint32_t containerMark_ = 0;
  std::uint32_t NextContainerMark();
  void VisitChangedContainersDueToDivert();

  bool IncrementContentPointer();

  [[gnu::always_inline]] void NextContent();
  // The rest of NextContent: a divert, or the end of a container (the previous pointer is set).
  [[gnu::noinline]] void MoveOnFromContainerEnd();

  void ChoosePath(Pointer p, bool incrementTurn);

  [[gnu::always_inline]] void Step();

  [[gnu::always_inline]] void AddToStream(Node* current);

  void ProcessChoice(ChoiceNode* cp);

  std::string PopChoiceStringAndTags(std::vector<std::string>& tags);

  bool TryFollowDefaultInvisibleChoice();

  // ---------------------------------------------------------------- control
  bool PerformLogicAndFlowControl(Node* n);

  bool DoDivert(DivertNode* d);

  void CallExternal(const std::string& name, int numArgs);

  InkValue ToPublic(const Value& v) const;
  Value FromPublic(const InkValue& v) const;

  void DoCommand(CommandNode* node);

  int NextSequenceShuffleIndex();

  // ---------------------------------------------------------------- native functions
  Value Cast(const Value& v, VT to);

  [[noreturn]] void CannotPerform(const NativeNode* fn, VT t);

  InkList ListAll(const InkList& l);

  // `op` on ints (bools taken as ints), for the operations whose result is an int or a
  // bool and that cannot fail; false for the others (and for dividing by zero).
  static bool IntOperation(Op op, int64_t a, int64_t b, int* result, bool* isBool);

  // Most operations in stories are on ints and bools, which CallNative would turn into
  // ints anyway: those are worked out on the evaluation stack itself. False (nothing
  // done) for any other operands and for what can fail, which CallNative reports.
  bool IntNativeInPlace(const NativeNode* fn);

  Value CallNative(const NativeNode* fn);

  Value CallBinaryList(const NativeNode* fn, const Value& v1, const Value& v2);

  // ---------------------------------------------------------------- continue
  enum class NewlineChange { NoChange, ExtendedBeyondNewline, NewlineRemoved };
  static NewlineChange CalculateNewlineChange(const std::string& prevText, const std::string& currText,
                                              size_t prevTagCount, size_t currTagCount);

  [[gnu::always_inline]] bool ContinueSingleStep();

  // What the last full run of AfterStep saw, for the steps that leave the output alone.
  struct AfterStepMemo {
    bool valid = false;
    size_t outputSize = 0;
    std::uint64_t outputRemovals = 0;
    bool endsInNewline = false;  // outside a string evaluation
    bool inStringEvaluation = false;
  } afterStep_;

  // The line-end bookkeeping after each step; true when the line is complete.
  [[gnu::always_inline]] bool AfterStep();
  [[gnu::noinline]] bool AfterStepInFull();

  void ContinueInternal();

  const std::vector<InkChoice>& PublicChoices();
};
