// The story player: call stack, threads, evaluation, output and choices.
//
// The flow of control mirrors the reference player closely, because the observable
// behaviour (where lines break, how glue and function whitespace are trimmed, when a
// line ends) is defined by its algorithms rather than by any written rule.

#include "platform/ink/ink.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <unordered_map>

#include "platform/ink/detail/runtime.h"

using namespace inkrt;

// --- public value helpers -------------------------------------------------------------
InkValue InkValue::Int(int v) {
  InkValue x;
  x.type = InkValueType::Int;
  x.intValue = v;
  return x;
}
InkValue InkValue::Float(float v) {
  InkValue x;
  x.type = InkValueType::Float;
  x.floatValue = v;
  return x;
}
InkValue InkValue::Bool(bool v) {
  InkValue x;
  x.type = InkValueType::Bool;
  x.boolValue = v;
  return x;
}
InkValue InkValue::String(std::string v) {
  InkValue x;
  x.type = InkValueType::String;
  x.text = std::move(v);
  return x;
}
std::string InkValue::ToString() const {
  switch (type) {
    case InkValueType::None: return {};
    case InkValueType::Int: return std::to_string(intValue);
    case InkValueType::Float: return FormatFloat(floatValue);
    case InkValueType::Bool: return boolValue ? "true" : "false";
    default: return text;
  }
}
const char* InkValueTypeName(InkValueType type) {
  switch (type) {
    case InkValueType::None: return "";
    case InkValueType::Int: return "int";
    case InkValueType::Float: return "float";
    case InkValueType::Bool: return "bool";
    case InkValueType::String: return "string";
    case InkValueType::List: return "list";
    case InkValueType::DivertTarget: return "divert";
  }
  return "";
}

namespace {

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

const std::string kNoText;  // the text of items that have none

// One entry of the output stream. Text from the story's content refers to the content's
// own string (no copy); evaluated text is shared by the copies of its item, so that items
// move as two pointers.
struct OutputItem {
  OutKind kind = OutKind::Other;
  std::uint8_t ws = 2;  // Text: 0 newline, 1 only blanks/tabs (or empty), 2 other text
  // Text known to be clean inside its `lead` and `trail` edge blanks (see TextShape).
  bool cleanInside = false;
  std::uint16_t lead = 0, trail = 0;
  const std::string* ref = nullptr;           // the text, if any
  std::shared_ptr<const std::string> own;     // evaluated text: what `ref` points at

  static OutputItem Of(OutKind k) {
    OutputItem o;
    o.kind = k;
    return o;
  }
  static OutputItem Tag(const std::string* t) {
    OutputItem o;
    o.kind = OutKind::Tag;
    o.ref = t;
    return o;
  }
  static OutputItem TextRef(const std::string* t) {
    OutputItem o;
    o.kind = OutKind::Text;
    o.ref = t;
    o.Classify();
    return o;
  }
  // Content text whose shape was worked out once (`ws` as Classify would find it).
  static OutputItem TextRefOfShape(const std::string* t, const ValueNode::TextShape& shape) {
    OutputItem o;
    o.kind = OutKind::Text;
    o.ref = t;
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
    o.ref = o.own.get();
    o.Classify();
    return o;
  }
  const std::string& Text() const { return ref ? *ref : kNoText; }
  void Classify() {
    const std::string& t = Text();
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

// The reference player's whitespace cleaning, one character at a time: a run of blanks
// and tabs becomes one space, or nothing at the start of a line, before a newline and at
// the end. Positions are those in the text being cleaned.
struct WhitespaceRules {
  long runStart = -1;  // where the pending run of blanks began, or -1
  long lineStart = 0;
  void Blank(long at) {
    if (runStart == -1) runStart = at;
  }
  // Writes what is kept of the character at `at` (and of the run before it) to d[w...].
  void Feed(char c, long at, char* d, size_t& w) {
    if (c == ' ' || c == '\t') {
      Blank(at);
      return;
    }
    if (c != '\n' && runStart > 0 && runStart != lineStart) d[w++] = ' ';
    runStart = -1;
    if (c == '\n') lineStart = at + 1;
    d[w++] = c;
  }
};

void CleanOutputWhitespaceInPlace(std::string& str) {
  // Compacted in place: the write position never passes the read position, since a
  // blank is only written for a run of whitespace that was read and dropped.
  char* d = str.data();
  size_t w = 0, i = 0;
  const size_t n = str.size();
  WhitespaceRules rules;
  while (i < n) {
    if (rules.runStart == -1) {
      // Most characters are visible ones with no whitespace pending: kept as they are,
      // eight at a time while no byte of the eight is a blank or a control character.
      if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
          std::uint64_t x;
          std::memcpy(&x, d + i, 8);
          // The lowest byte below '!' sets its top bit (higher ones may be off).
          std::uint64_t low = (x - 0x2121212121212121ULL) & ~x & 0x8080808080808080ULL;
          if (low) {
            size_t k = static_cast<size_t>(std::countr_zero(low)) >> 3;
            if (w != i)
              for (size_t j = 0; j < k; ++j) d[w + j] = d[i + j];
            w += k;
            i += k;
            break;
          }
          if (w != i) std::memcpy(d + w, &x, 8);  // x is read: the bytes may overlap
          w += 8;
          i += 8;
        }
      }
      while (i < n && static_cast<unsigned char>(d[i]) > ' ') d[w++] = d[i++];
      if (i == n) break;
    }
    rules.Feed(d[i], static_cast<long>(i), d, w);
    ++i;
  }
  str.resize(w);
}

std::string CleanOutputWhitespace(std::string str) {
  CleanOutputWhitespaceInPlace(str);
  return str;
}

int Rank(VT t) {
  switch (t) {
    case VT::Bool: return -1;
    case VT::Int: return 0;
    case VT::Float: return 1;
    case VT::List: return 2;
    case VT::String: return 3;
    case VT::DivertTarget: return 4;
    case VT::VarPointer: return 5;
    default: return 6;
  }
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int FloatToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

}  // namespace

// Turn index of a container never visited (a visit before the first turn is -1).
constexpr int kNeverVisited = INT_MIN;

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
  void AddError(std::string message, bool warning) {
    const char* kind = warning ? "WARNING" : "ERROR";
    if (!state->CurrentPointer().IsNull())
      message = std::string("RUNTIME ") + kind + ": (" + state->CurrentPointer().PathString() + "): " + message;
    else
      message = std::string("RUNTIME ") + kind + ": " + message;
    if (warning) {
      state->warnings.push_back(std::move(message));
    } else {
      state->errors.push_back(std::move(message));
      state->ForceEnd();
    }
  }
  void Warning(const std::string& message) { AddError(message, true); }

  // ---------------------------------------------------------------- state setup
  void ResetState() {
    *state = StoryState{};
    snapshot.reset();
    lookaheadKept_ = false;
    globals.clear();
    defaultGlobals.clear();
    visits.assign(data.countedContainers, 0);
    turns.assign(data.countedContainers, kNeverVisited);
    state->callStack.startOfRoot = Pointer::StartOf(data.root);
    state->callStack.Reset();
    state->storySeed = static_cast<int>(std::random_device{}() % 100);
    state->previousRandom = 0;
    state->currentTurnIndex = -1;
    publicChoicesDirty = true;
    lastText.clear();
    lastTags.clear();
    // Run the global declarations once.
    Node* decl = data.root->FindNamed("global decl");
    if (decl && decl->kind == NodeKind::Container) {
      Pointer original = state->CurrentPointer();
      try {
        ChoosePath(Pointer::StartOf(static_cast<Container*>(decl)), false);
        ContinueInternal();
      } catch (const StoryError& e) {
        AddError(e.message, false);
      }
      state->CurrentPointer() = original;
    }
    defaultGlobals = globals;
    globalsDeclared_ = true;
    state->output.clear();
    state->NoteRemoval(0);
    state->Dirty();
  }

  // ---------------------------------------------------------------- counts
  // Containers built after the load get their count slots here.
  void EnsureCountSlot(const Container* c) {
    if (c->countId >= static_cast<int>(visits.size())) {
      visits.resize(c->countId + 1, 0);
      turns.resize(c->countId + 1, kNeverVisited);
    }
  }

  int VisitCount(Container* c) {
    EnsureCountSlot(c);
    if (!c->countVisits) {
      Error("Read count for target (" + c->name + " - on ) unknown. The story may need to be compiled with countAllVisits flag (-c).");
    }
    if (state->patching) {
      auto it = state->patchVisits.find(c->countId);
      if (it != state->patchVisits.end()) return it->second;
    }
    return visits[c->countId];
  }
  void IncrementVisit(Container* c) {
    EnsureCountSlot(c);
    int count = 0;
    if (state->patching) {
      auto it = state->patchVisits.find(c->countId);
      count = it != state->patchVisits.end() ? it->second : visits[c->countId];
      state->patchVisits[c->countId] = count + 1;
    } else {
      visits[c->countId]++;
    }
  }
  void RecordTurn(Container* c) {
    EnsureCountSlot(c);
    if (state->patching) state->patchTurns[c->countId] = state->currentTurnIndex;
    else turns[c->countId] = state->currentTurnIndex;
  }
  int TurnsSince(Container* c) {
    EnsureCountSlot(c);
    if (!c->countTurns) Error("TURNS_SINCE() for target (" + c->name + " - on ) unknown.");
    int idx = -1;
    if (state->patching) {
      auto it = state->patchTurns.find(c->countId);
      idx = it != state->patchTurns.end() ? it->second : turns[c->countId];
    } else {
      idx = turns[c->countId];
    }
    return idx == kNeverVisited ? -1 : state->currentTurnIndex - idx;
  }

  // ---------------------------------------------------------------- snapshots
  void StateSnapshot() {
    // The snapshot holds the line's text and tags, built once here, instead of a copy of
    // its output: after a restore nothing but the text and tags is read from that output
    // (the next Continue starts with an empty one).
    // The output, text and tags step aside during the copy; the snapshot's own text and
    // tag strings keep their buffers for the new line's.
    StoryState& held = *snapshot.held;
    std::vector<OutputItem> lineOutput = std::move(state->output);
    std::string liveText = std::move(state->text), heldText = std::move(held.text);
    std::vector<std::string> liveTags = std::move(state->tags), heldTags = std::move(held.tags);
    state->output.clear();
    state->text.clear();
    state->tags.clear();
    held = *state;
    state->output = std::move(lineOutput);
    state->text = std::move(liveText);
    state->tags = std::move(liveTags);
    state->textDirty = state->tagsDirty = true;
    held.text = std::move(heldText);
    held.tags = std::move(heldTags);
    BuildText(state->output, held.text);
    BuildTags(state->output, held.tags);
    held.textDirty = held.tagsDirty = false;
    snapshot.taken = true;
    state->patching = true;
    snapshotOutputSize_ = state->output.size();
    state->removedFrom = SIZE_MAX;
    snapshotWarnings_ = state->warnings.size();
    snapshotChoices_ = state->choices.size();
    // A function still open at the line's end remembers where its output began in this
    // line's output; a rerun from the snapshot would see that index against an empty
    // output, which the kept lookahead cannot reproduce.
    lookaheadReusable_ = true;
    for (const Thread& t : state->callStack.Threads())
      for (const Element& e : t.stack)
        if (e.type == PushPop::Function && e.functionStartInOutput >= 0) lookaheadReusable_ = false;
    // The quick check below relies on the line's output having no open tag.
    bool openTag = false;
    for (auto& o : state->output) {
      if (o.kind == OutKind::BeginTag) openTag = true;
      else if (o.kind == OutKind::EndTag) openTag = false;
    }
    snapshotQuickCheck_ = !openTag;
  }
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
  void EndLookahead(bool quickExtended) {
    bool keep = quickExtended && lookaheadReusable_ && !sawLookaheadUnsafeFunctionAfterNewline &&
                state->errors.empty();
    RestoreSnapshot();
    lookaheadKept_ = keep;
  }

  // Makes the kept lookahead the live state, as if the steps since the line's end had run
  // again from there on an empty output.
  void AdoptLookahead() {
    lookaheadKept_ = false;
    ExchangeWithSnapshot();
    ApplyPatch();
    const size_t prefix = snapshotOutputSize_;
    state->output.erase(state->output.begin(), state->output.begin() + static_cast<std::ptrdiff_t>(prefix));
    state->NoteRemoval(0);
    state->Dirty();
    // Functions entered during the lookahead remember output indices past the line's
    // output (open ones from before were ruled out); other calls never read theirs.
    auto rebase = [prefix](Thread& t) {
      for (Element& e : t.stack)
        if (e.type == PushPop::Function && e.functionStartInOutput >= 0)
          e.functionStartInOutput -= static_cast<int>(prefix);
    };
    for (Thread& t : state->callStack.Threads()) rebase(t);
    for (size_t i = snapshotChoices_; i < state->choices.size(); ++i) rebase(state->choices[i].thread);
    // The line's own warnings were reported with it.
    state->warnings.erase(state->warnings.begin(),
                         state->warnings.begin() + static_cast<std::ptrdiff_t>(std::min(snapshotWarnings_, state->warnings.size())));
    publicChoicesDirty = true;
  }

  // When the output since the snapshot was only appended to and its first new piece that
  // matters is visible text, the next line has begun: the full text comparison would say
  // ExtendedBeyondNewline. Returns false when the full comparison is needed.
  // When it holds only blanks and tabs, commands without text and glue (which would have
  // counted as a removal had it taken the newline away), the line's text and tags are
  // unchanged: the full comparison would say NoChange.
  enum class QuickChange { Unknown, NoChange, ExtendedBeyondNewline };
  QuickChange QuickNewlineChange() const {
    if (!snapshotQuickCheck_ || state->removedFrom < snapshotOutputSize_ || state->output.size() < snapshotOutputSize_)
      return QuickChange::Unknown;
    for (size_t i = snapshotOutputSize_; i < state->output.size(); ++i) {
      const OutputItem& o = state->output[i];
      switch (o.kind) {
        case OutKind::Text:
          if (o.IsNonWhitespace()) return QuickChange::ExtendedBeyondNewline;
          if (!o.IsInlineWhitespace()) return QuickChange::Unknown;  // a newline: compare in full
          break;
        case OutKind::Glue:
        case OutKind::Other:
          break;
        default:
          return QuickChange::Unknown;  // tags and string evaluation: compare in full
      }
    }
    return QuickChange::NoChange;
  }
  void ApplyPatch() {
    if (!state->patching) return;
    for (auto& g : state->patchGlobals) globals[g.first] = std::move(g.second);
    for (auto& v : state->patchVisits) visits[v.first] = v.second;
    for (auto& t : state->patchTurns) turns[t.first] = t.second;
    state->patchGlobals.clear();
    state->patchVisits.clear();
    state->patchTurns.clear();
    state->patching = false;
  }
  void RestoreSnapshot() {
    ExchangeWithSnapshot();  // the lookahead's buffers are reused by the next snapshot
    snapshot.reset();
    ApplyPatch();
    lookaheadKept_ = false;
  }
  void DiscardSnapshot() {
    ApplyPatch();
    snapshot.reset();
  }

  // ---------------------------------------------------------------- paths
  Pointer PointerAtPath(const Path& path) {
    if (path.components.empty()) return Pointer{};
    Pointer p;
    int lengthToUse = static_cast<int>(path.components.size());
    SearchResult r;
    if (path.LastIsIndex()) {
      lengthToUse -= 1;
      r = ContentAtPath(data.root, path, 0, lengthToUse);
      p.container = r.container();
      p.index = path.components.back().index;
    } else {
      r = ContentAtPath(data.root, path);
      p.container = r.container();
      p.index = -1;
    }
    if (!r.obj || (r.obj == data.root && lengthToUse > 0)) {
      Error("Failed to find content at path '" + path.ToString() + "', and no approximation of it was possible.");
    } else if (r.approximate) {
      std::string approx = r.container() ? r.container()->PathString() : std::string();
      Warning("Failed to find content at path '" + path.ToString() + "', so it was approximated to: '" + approx + "'.");
    }
    return p;
  }

  void ResolveDivert(DivertNode* d) {
    d->resolved = true;
    Path path = Path::Parse(d->target);
    if (path.components.empty()) return;
    if (path.LastIsIndex()) {
      Path head = path;
      head.components.pop_back();
      SearchResult r = head.components.empty() && head.relative ? SearchResult{d->parent, false}
                                                               : ResolvePath(d, head);
      if (head.components.empty() && !head.relative) r = SearchResult{data.root, false};
      if (r.approximate || !r.container()) return;
      d->targetContainer = r.container();
      d->targetIndex = path.components.back().index;
    } else {
      SearchResult r = ResolvePath(d, path);
      if (r.approximate || !r.container()) return;
      d->targetContainer = r.container();
      d->targetIndex = 0;
    }
  }

  void ResolveChoice(ChoiceNode* c) {
    c->resolved = true;
    SearchResult r = ResolvePath(c, Path::Parse(c->path));
    if (!r.approximate) c->target = r.container();
    if (c->target) c->targetPath = c->target->PathString();
  }

  Container* ResolveCountContainer(VarRefNode* v) {
    if (!v->resolved) {
      v->resolved = true;
      SearchResult r = ResolvePath(v, Path::Parse(v->countPath));
      if (!r.approximate) v->countContainer = r.container();
    }
    return v->countContainer;
  }

  // ---------------------------------------------------------------- variables
  // Set once the global declarations have run: the names of globals are all known then.
  bool globalsDeclared_ = false;

  // The scope of `name`, remembered in `cache` (a content node's) once globals are known.
  VarScope ScopeOf(const std::string& name, VarScope& cache) {
    if (cache != VarScope::Unknown) return cache;
    VarScope scope = VarScope::Temporary;
    ListItem item;
    if (defaultGlobals.count(name) || globals.count(name)) scope = VarScope::Global;
    else if (data.FindListItem(name, &item)) scope = VarScope::ListItem;
    if (globalsDeclared_) cache = scope;
    return scope;
  }

  // A variable read by the content: like FindVariable, but a temporary is looked for
  // among the temporaries alone (where FindVariable would end up after the globals).
  const Value* FindVariableRead(const VarRefNode* ref) {
    if (ScopeOf(ref->name, ref->scope) != VarScope::Temporary) return FindVariable(ref->name);
    return FollowPointers(state->callStack.Current().FindTemp(ref->name));
  }

  const Value* GetRawVariable(const std::string& name, int contextIndex) {
    if (contextIndex == 0 || contextIndex == -1) {
      if (state->patching) {
        auto it = state->patchGlobals.find(name);
        if (it != state->patchGlobals.end()) return &it->second;
      }
      auto it = globals.find(name);
      if (it != globals.end()) return &it->second;
      auto dit = defaultGlobals.find(name);
      if (dit != defaultGlobals.end()) return &dit->second;
      ListItem item;
      if (data.FindListItem(name, &item)) {
        InkList l;
        l.Add(item);
        scratch_ = Value::ListV(std::move(l));
        return &scratch_;
      }
    }
    if (contextIndex == -1) contextIndex = state->callStack.CurrentElementIndex() + 1;
    auto& elements = state->callStack.Elements();
    if (contextIndex - 1 < 0 || contextIndex - 1 >= static_cast<int>(elements.size())) return nullptr;
    return elements[contextIndex - 1].FindTemp(name);
  }
  Value scratch_;

  // The variable's value after following pointers, or null; valid until the next lookup.
  const Value* FindVariable(const std::string& name, int contextIndex = -1) {
    return FollowPointers(GetRawVariable(name, contextIndex));
  }
  // The value a variable pointer chain ends at, or null (a missing or endless chain).
  const Value* FollowPointers(const Value* v) {
    for (int guard = 0; v && v->type == VT::VarPointer && guard < 1000; ++guard) {
      std::string n = v->s;
      int ci = v->i;
      v = GetRawVariable(n, ci);
    }
    if (!v || v->type == VT::VarPointer) return nullptr;
    return v;
  }
  std::optional<Value> GetVariable(const std::string& name, int contextIndex = -1) {
    const Value* v = FindVariable(name, contextIndex);
    if (!v) return std::nullopt;
    return *v;
  }

  bool GlobalExists(const std::string& name) const {
    return globals.count(name) || defaultGlobals.count(name) || (state->patching && state->patchGlobals.count(name));
  }

  static void RetainListOrigins(const Value* oldValue, Value& newValue) {
    if (!oldValue || oldValue->type != VT::List || newValue.type != VT::List) return;
    if (newValue.list && newValue.list->items.empty()) {
      InkList l = *newValue.list;
      l.initialOrigins = oldValue->list ? oldValue->list->OriginNames() : std::vector<std::string>{};
      newValue.list = std::make_shared<const InkList>(std::move(l));
    }
  }

  void SetGlobal(const std::string& name, Value value) {
    const Value* old = nullptr;
    if (state->patching) {
      auto it = state->patchGlobals.find(name);
      if (it != state->patchGlobals.end()) old = &it->second;
    }
    if (!old) {
      auto it = globals.find(name);
      if (it != globals.end()) old = &it->second;
    }
    RetainListOrigins(old, value);
    if (state->patching) state->patchGlobals[name] = std::move(value);
    else globals[name] = std::move(value);
  }

  void SetTemporary(const std::string& name, Value value, bool declareNew, int contextIndex) {
    auto& elements = state->callStack.Elements();
    if (contextIndex == -1) contextIndex = static_cast<int>(elements.size());
    if (contextIndex - 1 < 0 || contextIndex - 1 >= static_cast<int>(elements.size()))
      Error("Could not find temporary variable to set: " + name);
    Element& el = elements[contextIndex - 1];
    Value* existing = el.FindTemp(name);
    if (!declareNew && !existing) Error("Could not find temporary variable to set: " + name);
    RetainListOrigins(existing, value);
    if (existing) *existing = std::move(value);
    else el.temps.emplace_back(name, std::move(value));
  }

  Value ResolveVariablePointer(const Value& ptr) {
    int contextIndex = ptr.i;
    if (contextIndex == -1)
      contextIndex = GlobalExists(ptr.s) ? 0 : state->callStack.CurrentElementIndex();
    const Value* pointedTo = GetRawVariable(ptr.s, contextIndex);
    if (pointedTo && pointedTo->type == VT::VarPointer) return *pointedTo;
    Value v;
    v.type = VT::VarPointer;
    v.s = ptr.s;
    v.i = contextIndex;
    return v;
  }

  void Assign(const VarAssignNode* a, Value value) {
    std::string name = a->name;
    int contextIndex = -1;
    bool setGlobal = a->isNewDeclaration ? a->isGlobal : ScopeOf(name, a->scope) == VarScope::Global;
    if (a->isNewDeclaration) {
      if (value.type == VT::VarPointer) {
        value = ResolveVariablePointer(value);
        // A reference parameter named like the variable it refers to, in the same call
        // frame (a plain divert "-> knot(x)" passing its own temporary x): storing the
        // pointer would make the variable point at itself, so it keeps its value.
        if (!setGlobal && value.i == state->callStack.CurrentElementIndex() + 1 && value.s == name) return;
      }
    } else {
      for (int guard = 0; guard < 1000; ++guard) {
        const Value* existing = GetRawVariable(name, contextIndex);
        if (!existing || existing->type != VT::VarPointer) break;
        std::string n = existing->s;
        contextIndex = existing->i;
        name = std::move(n);
        setGlobal = contextIndex == 0;
      }
    }
    if (setGlobal) SetGlobal(name, std::move(value));
    else SetTemporary(name, std::move(value), a->isNewDeclaration, contextIndex);
  }

  // ---------------------------------------------------------------- evaluation stack
  void Push(Value v) {
    if (state->evalStack.size() > 1'000'000) Error("Evaluation stack overflow");
    state->evalStack.push_back(std::move(v));
  }
  // `v` must not live in the evaluation stack itself.
  void PushCopy(const Value& v) {
    if (state->evalStack.size() > 1'000'000) Error("Evaluation stack overflow");
    state->evalStack.push_back(v);
  }
  Value Pop() {
    if (state->evalStack.empty()) Error("trying to pop too many objects");
    Value v = std::move(state->evalStack.back());
    state->evalStack.pop_back();
    return v;
  }
  const Value& Peek() {
    if (state->evalStack.empty()) Error("trying to pop too many objects");
    return state->evalStack.back();
  }

  static bool IsTruthyOrThrow(Impl* self, const Value& v) {
    switch (v.type) {
      case VT::Bool:
      case VT::Int: return v.i != 0;
      case VT::Float: return v.f != 0.0f;
      case VT::String: return !v.s.empty();
      case VT::List: return v.list && !v.list->items.empty();
      case VT::DivertTarget:
        self->Error("Shouldn't be checking the truthiness of a divert target");
      default:
        self->Error("Can't check truthiness of a " + std::string(TypeName(v.type)));
    }
  }
  bool IsTruthy(const Value& v) { return IsTruthyOrThrow(this, v); }

  // ---------------------------------------------------------------- output stream
  // The newlines among the blanks at the start and at the end of a text (-1: none).
  struct NewlineEdges {
    int headFirst = -1, headLast = -1, tailFirst = -1, tailLast = -1;
    bool Any() const { return headFirst != -1 || tailLast != -1; }
  };
  static NewlineEdges FindNewlineEdges(const std::string& str) {
    NewlineEdges e;
    int n = static_cast<int>(str.size());
    for (int i = 0; i < n; ++i) {
      char c = str[i];
      if (c == '\n') {
        if (e.headFirst == -1) e.headFirst = i;
        e.headLast = i;
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    for (int i = n - 1; i >= 0; --i) {
      char c = str[i];
      if (c == '\n') {
        if (e.tailLast == -1) e.tailLast = i;
        e.tailFirst = i;
      } else if (c != ' ' && c != '\t') {
        break;
      }
    }
    return e;
  }

  // Text of the story's content: how it pushes is worked out once per content node.
  [[gnu::always_inline]] void PushContentText(const ValueNode* node) {
    ValueNode::TextShape& shape = node->shape;
    const std::string& text = node->value.s.str();
    if (!shape.known) {
      OutputItem probe = OutputItem::TextRef(&text);
      shape.ws = probe.ws;
      shape.split = !probe.IsNewline() && FindNewlineEdges(text).Any();
      MeasureCleanInside(text, shape);
      shape.known = true;
    }
    if (shape.split) {
      PushToOutput(OutputItem::TextRef(&text));
    } else {
      PushToOutputIndividual(OutputItem::TextRefOfShape(&text, shape));
      state->Dirty();
    }
  }

  static void MeasureCleanInside(const std::string& t, ValueNode::TextShape& shape) {
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    auto visible = [](unsigned char c) { return c > ' '; };
    size_t n = t.size(), lead = 0, trail = 0;
    while (lead < n && blank(t[lead])) ++lead;
    while (trail < n - lead && blank(t[n - 1 - trail])) ++trail;
    shape.cleanInside = false;
    if (lead > 0xFFFF || trail > 0xFFFF) return;
    for (size_t i = lead; i < n - trail; ++i) {
      unsigned char c = t[i];
      if (visible(c)) continue;
      // A single space between two visible characters stays as it is.
      if (c != ' ' || !visible(t[i - 1]) || !visible(t[i + 1])) return;
    }
    shape.cleanInside = true;
    shape.lead = static_cast<std::uint16_t>(lead);
    shape.trail = static_cast<std::uint16_t>(trail);
  }

  void PushToOutput(OutputItem&& item) {
    if (item.kind == OutKind::Text) {
      const std::string& str = item.Text();
      // A lone newline (every line's end) splits into itself.
      if (item.IsNewline()) {
        PushToOutputIndividual(std::move(item));
        state->Dirty();
        return;
      }
      const NewlineEdges edges = FindNewlineEdges(str);
      const int n = static_cast<int>(str.size());
      const int headFirst = edges.headFirst, headLast = edges.headLast;
      const int tailFirst = edges.tailFirst, tailLast = edges.tailLast;
      if (edges.Any()) {
        std::vector<std::string> parts;
        int innerStart = 0, innerEnd = n;
        if (headFirst != -1) {
          if (headFirst > 0) parts.push_back(str.substr(0, headFirst));
          parts.emplace_back("\n");
          innerStart = headLast + 1;
        }
        if (tailLast != -1) innerEnd = tailFirst;
        if (innerEnd > innerStart) parts.push_back(str.substr(innerStart, innerEnd - innerStart));
        if (tailLast != -1 && tailFirst > headLast) {
          parts.emplace_back("\n");
          if (tailLast < n - 1) parts.push_back(str.substr(tailLast + 1, n - tailLast - 1));
        }
        for (auto& p : parts) PushToOutputIndividual(OutputItem::TextOwned(std::move(p)));
        state->Dirty();
        return;
      }
    }
    PushToOutputIndividual(std::move(item));
    state->Dirty();
  }

  void PushToOutputIndividual(OutputItem&& item) {
    auto& out = state->output;
    bool include = true;
    if (item.kind == OutKind::Glue) {
      TrimNewlinesFromOutput();
    } else if (item.kind == OutKind::Text) {
      int functionTrimIndex = -1;
      Element& cur = state->callStack.Current();
      if (cur.type == PushPop::Function) functionTrimIndex = cur.functionStartInOutput;
      int glueTrimIndex = -1;
      int last = LastGlueOrBeginString();
      if (last >= 0) {
        if (out[last].kind == OutKind::Glue) glueTrimIndex = last;
        else if (last >= functionTrimIndex) functionTrimIndex = -1;
      }
      int trimIndex = -1;
      if (glueTrimIndex != -1 && functionTrimIndex != -1) trimIndex = std::min(functionTrimIndex, glueTrimIndex);
      else if (glueTrimIndex != -1) trimIndex = glueTrimIndex;
      else trimIndex = functionTrimIndex;
      if (trimIndex != -1) {
        if (item.IsNewline()) {
          include = false;
        } else if (item.IsNonWhitespace()) {
          if (glueTrimIndex > -1) RemoveExistingGlue();
          if (functionTrimIndex > -1) {
            auto& els = state->callStack.Elements();
            for (int i = static_cast<int>(els.size()) - 1; i >= 0; --i) {
              if (els[i].type == PushPop::Function) els[i].functionStartInOutput = -1;
              else break;
            }
          }
        }
      } else if (item.IsNewline()) {
        bool drop = OutputEndsInNewline() || !OutputContainsContent();
        if (snapshot && lookaheadReusable_) {
          const size_t from = snapshotOutputSize_;
          if (drop != (OutputEndsInNewline(from) || !OutputContainsContent(from))) lookaheadReusable_ = false;
        }
        if (drop) include = false;
      }
    }
    if (include) {
      out.push_back(std::move(item));
      state->Dirty();
    }
  }

  // Index of the last glue or string start in the output, or -1. Remembered between
  // calls: while the output is only appended to, only the new items need a look.
  int LastGlueOrBeginString() {
    auto& out = state->output;
    const size_t size = out.size();
    if (state->glueScanRemovals != state->outputRemovals || state->glueScanSize > size) {
      state->glueScanIndex = -1;
      state->glueScanSize = 0;
    }
    for (size_t i = size; i > state->glueScanSize; --i)
      if (out[i - 1].kind == OutKind::Glue || out[i - 1].kind == OutKind::BeginString) {
        state->glueScanIndex = static_cast<int>(i - 1);
        break;
      }
    state->glueScanSize = size;
    state->glueScanRemovals = state->outputRemovals;
    return state->glueScanIndex;
  }

  void TrimNewlinesFromOutput() {
    auto& out = state->output;
    int removeFrom = -1;
    for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
      const auto& o = out[i];
      if (o.IsCommand() || o.IsNonWhitespace()) break;
      if (o.IsNewline()) removeFrom = i;
    }
    if (removeFrom >= 0) {
      std::vector<OutputItem> kept(std::make_move_iterator(out.begin()),
                                   std::make_move_iterator(out.begin() + removeFrom));
      for (size_t i = removeFrom; i < out.size(); ++i)
        if (!out[i].IsText()) kept.push_back(std::move(out[i]));
      out = std::move(kept);
      state->NoteRemoval(removeFrom);
    }
    state->Dirty();
  }

  void RemoveExistingGlue() {
    auto& out = state->output;
    for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
      if (out[i].kind == OutKind::Glue) {
        out.erase(out.begin() + i);
        state->NoteRemoval(i);
      } else if (out[i].IsCommand()) {
        break;
      }
    }
    state->Dirty();
  }

  // Both look at the output from index `from` on.
  bool OutputEndsInNewline(size_t from = 0) const {
    const auto& out = state->output;
    for (int i = static_cast<int>(out.size()) - 1; i >= static_cast<int>(from); --i) {
      if (out[i].IsCommand()) break;
      if (out[i].IsText()) {
        if (out[i].IsNewline()) return true;
        if (out[i].IsNonWhitespace()) break;
      }
    }
    return false;
  }
  bool OutputContainsContent(size_t from = 0) const {
    for (size_t i = from; i < state->output.size(); ++i)
      if (state->output[i].IsText()) return true;
    return false;
  }
  bool InStringEvaluation() {
    if (state->stringEvalDirty) {
      // When the output was only appended to since the last answer, an open string
      // evaluation is still open and otherwise only the new items need a look.
      const size_t size = state->output.size();
      size_t from = 0;
      if (state->stringEvalRemovals == state->outputRemovals && state->stringEvalSize <= size) {
        if (state->inStringEval) from = size;
        else from = state->stringEvalSize;
      } else {
        state->inStringEval = false;
      }
      for (size_t i = size; i > from; --i)
        if (state->output[i - 1].kind == OutKind::BeginString) {
          state->inStringEval = true;
          break;
        }
      state->stringEvalSize = size;
      state->stringEvalRemovals = state->outputRemovals;
      state->stringEvalDirty = false;
    }
    return state->inStringEval;
  }
  void PopFromOutput(int count) {
    state->output.resize(state->output.size() - std::min<size_t>(count, state->output.size()));
    state->NoteRemoval(state->output.size());
    state->Dirty();
  }

  const std::string& CurrentText() { return TextOf(*state); }
  const std::vector<std::string>& CurrentTags() { return TagsOf(*state); }

  static const std::string& TextOf(StoryState& st) {
    if (st.textDirty) {
      BuildText(st.output, st.text);
      st.textDirty = false;
    }
    return st.text;
  }
  // The text outside tags with its whitespace cleaned, as CleanOutputWhitespace would
  // clean the joined text, in one pass: a piece known to be clean inside is copied whole
  // and only its edge blanks go through the rules. Built in `sb` itself, so its buffer
  // is reused from line to line.
  static void BuildText(const std::vector<OutputItem>& output, std::string& sb) {
    size_t total = 0;
    for (auto& o : output) total += o.Text().size();
    sb.resize(total);
    char* d = sb.data();
    size_t w = 0;
    long in = 0;  // position in the joined text
    WhitespaceRules rules;
    bool inTag = false;
    for (auto& o : output) {
      if (o.kind == OutKind::BeginTag) inTag = true;
      else if (o.kind == OutKind::EndTag) inTag = false;
      if (inTag || o.kind != OutKind::Text) continue;
      const std::string& t = o.Text();
      if (o.cleanInside) {
        const size_t middle = t.size() - o.lead - o.trail;
        if (o.lead) rules.Blank(in);
        in += o.lead;
        if (middle) {
          // Its first character is a visible one; the rest stays as it is.
          rules.Feed(t[o.lead], in, d, w);
          std::memcpy(d + w, t.data() + o.lead + 1, middle - 1);
          w += middle - 1;
          in += static_cast<long>(middle);
        }
        if (o.trail) rules.Blank(in);
        in += o.trail;
        continue;
      }
      for (char c : t) rules.Feed(c, in++, d, w);
    }
    sb.resize(w);
  }

  // How many tags TagsOf would list, without building them.
  static size_t TagCount(const StoryState& st) {
    if (!st.tagsDirty) return st.tags.size();
    size_t count = 0;
    bool inTag = false, segment = false;
    for (auto& o : st.output) {
      if (o.kind == OutKind::BeginTag) {
        if (inTag && segment) ++count;
        segment = false;
        inTag = true;
      } else if (o.kind == OutKind::EndTag) {
        if (segment) ++count;
        segment = false;
        inTag = false;
      } else if (o.kind == OutKind::BeginString) {
      } else if (inTag) {
        if (o.kind == OutKind::Text && !o.Text().empty()) segment = true;
      } else if (o.kind == OutKind::Tag && !o.Text().empty()) {
        ++count;
      }
    }
    if (segment) ++count;
    return count;
  }

  static const std::vector<std::string>& TagsOf(StoryState& st) {
    if (st.tagsDirty) {
      BuildTags(st.output, st.tags);
      st.tagsDirty = false;
    }
    return st.tags;
  }
  // The strings already in `tags` are reused for the new tags.
  static void BuildTags(const std::vector<OutputItem>& output, std::vector<std::string>& tags) {
    size_t count = 0;
    std::string* gathering = nullptr;  // the tag whose text is being gathered
    bool needsCleaning = false;        // not one piece that is clean with no edge blanks
    auto next = [&]() -> std::string& {
      if (count == tags.size()) tags.emplace_back();
      std::string& t = tags[count++];
      t.clear();
      return t;
    };
    // A tag gathered from text counts when that text is not empty (before cleaning).
    auto finish = [&]() {
      if (!gathering) return;
      if (gathering->empty()) --count;
      else if (needsCleaning) CleanOutputWhitespaceInPlace(*gathering);
      gathering = nullptr;
    };
    bool inTag = false;
    for (auto& o : output) {
      if (o.kind == OutKind::BeginTag) {
        finish();
        inTag = true;
      } else if (o.kind == OutKind::EndTag) {
        finish();
        inTag = false;
      } else if (o.kind == OutKind::BeginString) {
        // a command: neither text nor tag
      } else if (inTag) {
        if (o.kind == OutKind::Text) {
          const bool cleanAlone = o.cleanInside && o.lead == 0 && o.trail == 0;
          if (!gathering) {
            gathering = &next();
            needsCleaning = !cleanAlone;
          } else {
            needsCleaning = true;
          }
          *gathering += o.Text();
        }
      } else if (o.kind == OutKind::Tag && !o.Text().empty()) {
        next() = o.Text();
      }
    }
    finish();
    tags.resize(count);
  }

  // ---------------------------------------------------------------- call stack
  void PushCall(PushPop type, int outputLength) {
    if (state->callStack.Depth() > 100'000) Error("Call stack overflow: functions or tunnels nest too deeply");
    Element e;
    e.type = type;
    e.pointer = state->callStack.Current().pointer;
    e.inExpressionEvaluation = false;
    e.evalStackHeightWhenPushed = 0;
    e.functionStartInOutput = outputLength;
    state->callStack.PushElement(std::move(e));
  }

  void PopCallstack(std::optional<PushPop> type) {
    if (state->callStack.Current().type == PushPop::Function) TrimWhitespaceFromFunctionEnd();
    bool ok = type ? state->callStack.CanPop(*type) : state->callStack.CanPop();
    if (!ok) Error("Mismatched push/pop in Callstack");
    state->callStack.PopElement();
  }

  void TrimWhitespaceFromFunctionEnd() {
    int start = state->callStack.Current().functionStartInOutput;
    if (start == -1) start = 0;
    auto& out = state->output;
    for (int i = static_cast<int>(out.size()) - 1; i >= start; --i) {
      if (!out[i].IsText()) continue;
      if (out[i].IsNewline() || out[i].IsInlineWhitespace()) {
        out.erase(out.begin() + i);
        state->NoteRemoval(i);
        state->Dirty();
      } else {
        break;
      }
    }
  }

  // ---------------------------------------------------------------- flow
  void VisitContainer(Container* c, bool atStart) {
    if (!c->countStartOnly || atStart) {
      if (c->countVisits) IncrementVisit(c);
      if (c->countTurns) RecordTurn(c);
    }
  }

  std::uint32_t containerMark_ = 0;
  std::uint32_t NextContainerMark() {
    if (++containerMark_ == 0) {  // wrapped around: no old mark may match a new one
      for (Node* n : data.nodes.Nodes())
        if (n->kind == NodeKind::Container) static_cast<Container*>(n)->mark = 0;
      containerMark_ = 1;
    }
    return containerMark_;
  }
  void VisitChangedContainersDueToDivert() {
    Pointer previous = state->PreviousPointer();
    Pointer pointer = state->CurrentPointer();
    if (pointer.IsNull() || pointer.index == -1) return;
    // The containers around the previous content get a fresh mark.
    const std::uint32_t mark = NextContainerMark();
    if (!previous.IsNull()) {
      Node* r = previous.Resolve();
      Container* prevAncestor = r && r->kind == NodeKind::Container ? static_cast<Container*>(r) : previous.container;
      for (; prevAncestor; prevAncestor = prevAncestor->parent) prevAncestor->mark = mark;
    }
    Node* child = pointer.Resolve();
    if (!child) return;
    Container* ancestor = child->parent;
    bool allChildrenEnteredAtStart = true;
    while (ancestor && (ancestor->mark != mark || ancestor->countStartOnly)) {
      bool enteringAtStart = !ancestor->content.empty() && child == ancestor->content[0] && allChildrenEnteredAtStart;
      if (!enteringAtStart) allChildrenEnteredAtStart = false;
      VisitContainer(ancestor, enteringAtStart);
      child = ancestor;
      ancestor = ancestor->parent;
    }
  }

  bool IncrementContentPointer() {
    bool success = true;
    Pointer p = state->CurrentPointer();
    p.index++;
    while (p.index >= static_cast<int>(p.container->content.size())) {
      success = false;
      Container* next = p.container->parent;
      if (!next) break;
      int indexInAncestor = p.container->indexInParent;
      if (indexInAncestor == -1) break;
      p = Pointer{next, indexInAncestor};
      p.index++;
      success = true;
    }
    if (!success) p = Pointer{};
    state->CurrentPointer() = p;
    return success;
  }

  [[gnu::always_inline]] void NextContent() {
    Pointer& current = state->CurrentPointer();
    state->PreviousPointer() = current;
    // Most steps move on to the next content of the same container.
    if (state->divertedPointer.IsNull() && current.container &&
        current.index + 1 < static_cast<int>(current.container->content.size())) {
      current.index++;
      return;
    }
    MoveOnFromContainerEnd();
  }
  // The rest of NextContent: a divert, or the end of a container (the previous pointer is set).
  [[gnu::noinline]] void MoveOnFromContainerEnd() {
    if (!state->divertedPointer.IsNull()) {
      state->CurrentPointer() = state->divertedPointer;
      state->divertedPointer = Pointer{};
      VisitChangedContainersDueToDivert();
      if (!state->CurrentPointer().IsNull()) return;
    }
    bool success = !state->CurrentPointer().IsNull() && IncrementContentPointer();
    if (!success) {
      bool didPop = false;
      if (state->callStack.CanPop(PushPop::Function)) {
        PopCallstack(PushPop::Function);
        if (state->InExpressionEvaluation()) Push(Value::VoidV());
        didPop = true;
      } else if (state->callStack.CanPopThread()) {
        state->callStack.PopThread();
        didPop = true;
      }
      if (didPop && !state->CurrentPointer().IsNull()) NextContent();
    }
  }

  void ChoosePath(Pointer p, bool incrementTurn) {
    state->choices.clear();
    publicChoicesDirty = true;
    if (!p.IsNull() && p.index == -1) p.index = 0;
    state->CurrentPointer() = p;
    if (incrementTurn) state->currentTurnIndex++;
    VisitChangedContainersDueToDivert();
  }

  [[gnu::always_inline]] void Step() {
    Pointer pointer = state->CurrentPointer();
    if (pointer.IsNull()) return;
    // Containers are entered (and counted) down to their first content.
    Node* current = pointer.Resolve();
    while (current && current->kind == NodeKind::Container) {
      auto* c = static_cast<Container*>(current);
      VisitContainer(c, true);
      if (c->content.empty()) break;
      pointer = Pointer::StartOf(c);
      current = pointer.Resolve();
    }
    state->CurrentPointer() = pointer;
    if (!current) {
      NextContent();
      return;
    }
    switch (current->kind) {
      case NodeKind::Value:
      case NodeKind::Glue:
      case NodeKind::Tag:
      case NodeKind::Void: AddToStream(current); break;
      case NodeKind::Choice: ProcessChoice(static_cast<ChoiceNode*>(current)); break;
      case NodeKind::Container: break;  // an empty one
      default:
        PerformLogicAndFlowControl(current);
        if (state->CurrentPointer().IsNull()) return;
        break;
    }
    NextContent();
    if (current->kind == NodeKind::Command && static_cast<CommandNode*>(current)->cmd == Cmd::StartThread)
      state->callStack.PushThread();
  }

  [[gnu::always_inline]] void AddToStream(Node* current) {
    bool eval = state->InExpressionEvaluation();
    switch (current->kind) {
      case NodeKind::Value: {
        const Value& v = static_cast<ValueNode*>(current)->value;
        if (eval) {
          if (v.type == VT::VarPointer && v.i == -1) {
            Value p = v;
            p.i = state->callStack.ContextForVariableNamed(v.s);
            Push(std::move(p));
          } else {
            PushCopy(v);
          }
        } else if (v.type == VT::String) {
          PushContentText(static_cast<const ValueNode*>(current));
        } else {
          PushToOutput(OutputItem::Of(OutKind::Other));
        }
        break;
      }
      case NodeKind::Glue:
        if (eval) Push(Value::VoidV());
        else PushToOutput(OutputItem::Of(OutKind::Glue));
        break;
      case NodeKind::Tag: {
        const auto* t = static_cast<TagNode*>(current);
        if (eval) {
          Value v;
          v.type = VT::Tag;
          v.s = t->text;
          Push(std::move(v));
        } else {
          PushToOutput(OutputItem::Tag(&t->text));
        }
        break;
      }
      case NodeKind::Void:
        if (eval) Push(Value::VoidV());
        else PushToOutput(OutputItem::Of(OutKind::Other));
        break;
      default:
        if (!eval) PushToOutput(OutputItem::Of(OutKind::Other));
        break;
    }
  }

  void ProcessChoice(ChoiceNode* cp) {
    bool show = true;
    if (cp->HasCondition()) {
      Value cond = Pop();
      if (!IsTruthy(cond)) show = false;
    }
    std::string startText, choiceOnlyText;
    std::vector<std::string> tags;
    if (cp->HasChoiceOnlyContent()) choiceOnlyText = PopChoiceStringAndTags(tags);
    if (cp->HasStartContent()) startText = PopChoiceStringAndTags(tags);
    if (!cp->resolved) ResolveChoice(cp);
    if (!cp->target) Error("Choice target doesn't exist: " + cp->path);
    if (cp->OnceOnly() && VisitCount(cp->target) > 0) show = false;
    if (!show) return;
    ChoiceRec c;
    c.target = cp->target;
    c.pub.targetPath = cp->targetPath;
    c.invisibleDefault = cp->IsInvisibleDefault();
    c.thread = state->callStack.Fork();
    c.pub.tags = std::move(tags);
    std::string text = startText + choiceOnlyText;
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    c.pub.text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    state->choices.push_back(std::move(c));
    publicChoicesDirty = true;
  }

  std::string PopChoiceStringAndTags(std::vector<std::string>& tags) {
    Value v = Pop();
    if (v.type != VT::String) Error("Expected a string for the choice's text");
    while (!state->evalStack.empty() && state->evalStack.back().type == VT::Tag) {
      tags.insert(tags.begin(), state->evalStack.back().s);
      state->evalStack.pop_back();
    }
    return v.s;
  }

  bool TryFollowDefaultInvisibleChoice() {
    auto& all = state->choices;
    int invisible = 0;
    ChoiceRec* first = nullptr;
    for (auto& c : all) {
      if (c.invisibleDefault) {
        if (!first) first = &c;
        ++invisible;
      }
    }
    if (invisible == 0 || static_cast<int>(all.size()) > invisible) return false;
    ChoiceRec choice = std::move(*first);
    state->callStack.SetCurrentThread(std::move(choice.thread));
    if (snapshot) {
      state->callStack.SetCurrentThread(state->callStack.Fork());
      lookaheadReusable_ = false;  // a rerun, holding no snapshot, would not fork
    }
    ChoosePath(Pointer::StartOf(choice.target), false);
    return true;
  }

  // ---------------------------------------------------------------- control
  bool PerformLogicAndFlowControl(Node* n) {
    if (!n) return false;
    switch (n->kind) {
      case NodeKind::Divert: return DoDivert(static_cast<DivertNode*>(n));
      case NodeKind::Command: {
        // The commands most content is made of, done here; DoCommand has the rest and
        // every error.
        auto* c = static_cast<CommandNode*>(n);
        switch (c->cmd) {
          case Cmd::EvalStart:
            if (state->InExpressionEvaluation()) break;
            state->SetInExpressionEvaluation(true);
            return true;
          case Cmd::EvalEnd:
            if (!state->InExpressionEvaluation()) break;
            state->SetInExpressionEvaluation(false);
            return true;
          case Cmd::NoOp: return true;
          case Cmd::BeginTag: PushToOutputIndividual(OutputItem::Of(OutKind::BeginTag)); return true;
          case Cmd::EndTag:
            if (InStringEvaluation()) break;
            PushToOutputIndividual(OutputItem::Of(OutKind::EndTag));
            return true;
          default: break;
        }
        DoCommand(c);
        return true;
      }
      case NodeKind::VarAssign: {
        Value v = Pop();
        Assign(static_cast<VarAssignNode*>(n), std::move(v));
        return true;
      }
      case NodeKind::VarRef: {
        auto* ref = static_cast<VarRefNode*>(n);
        if (!ref->countPath.empty()) {
          Container* c = ResolveCountContainer(ref);
          if (!c) Error("Failed to find content at path '" + ref->countPath + "'");
          Push(Value::Int(VisitCount(c)));
        } else {
          const Value* v = FindVariableRead(ref);
          if (!v) {
            Warning("Variable not found: '" + ref->name +
                    "'. Using default value of 0 (false). This can happen with temporary variables if the "
                    "declaration hasn't yet been hit. Globals are always given a default value on load if a "
                    "value doesn't exist in the save state->");
            Push(Value::Int(0));
          } else {
            PushCopy(*v);
          }
        }
        return true;
      }
      case NodeKind::Native: {
        auto* fn = static_cast<NativeNode*>(n);
        if (!IntNativeInPlace(fn)) Push(CallNative(fn));
        return true;
      }
      default: return false;
    }
  }

  bool DoDivert(DivertNode* d) {
    if (d->isConditional) {
      Value cond = Pop();
      if (!IsTruthy(cond)) return true;
    }
    if (d->isVariable) {
      auto v = GetVariable(d->target);
      if (!v) {
        Error("Tried to divert using a target from a variable that could not be found (" + d->target + ")");
      } else if (v->type != VT::DivertTarget) {
        std::string msg = "Tried to divert to a target from a variable, but the variable (" + d->target +
                          ") didn't contain a divert target, it ";
        if (v->type == VT::Int && v->i == 0) msg += "was empty/null (the value 0).";
        else msg += "contained '" + v->ToString() + "'.";
        Error(msg);
      }
      state->divertedPointer = PointerAtPath(Path::Parse(v->s.str()));
    } else if (d->isExternal) {
      CallExternal(d->target, d->externalArgs);
      return true;
    } else {
      if (!d->resolved) ResolveDivert(d);
      state->divertedPointer = Pointer{d->targetContainer, d->targetIndex};
    }
    if (d->pushes) PushCall(d->pushType, static_cast<int>(state->output.size()));
    if (state->divertedPointer.IsNull()) Error("Divert resolution failed: " + d->target);
    return true;
  }

  void CallExternal(const std::string& name, int numArgs) {
    auto it = externals.find(name);
    if (it != externals.end() && !it->second.lookaheadSafe && snapshot) {
      sawLookaheadUnsafeFunctionAfterNewline = true;
      return;
    }
    if (it == externals.end()) {
      if (!allowFallbacks)
        Error("Trying to call EXTERNAL function '" + name + "' which has not been bound (and ink fallbacks disabled).");
      Node* k = data.root->FindNamed(name);
      if (!k || k->kind != NodeKind::Container)
        Error("Trying to call EXTERNAL function '" + name +
              "' which has not been bound, and fallback ink function could not be found.");
      PushCall(PushPop::Function, static_cast<int>(state->output.size()));
      state->divertedPointer = Pointer::StartOf(static_cast<Container*>(k));
      return;
    }
    // The game sees each of its functions called as often as the reference player calls
    // them, the lookahead's call and the rerun's.
    if (snapshot) lookaheadReusable_ = false;
    std::vector<InkValue> args(static_cast<size_t>(numArgs));
    for (int i = numArgs - 1; i >= 0; --i) args[i] = ToPublic(Pop());
    InkValue result = it->second.fn(args);
    Push(FromPublic(result));
  }

  InkValue ToPublic(const Value& v) const {
    InkValue out;
    switch (v.type) {
      case VT::Int: out = InkValue::Int(v.i); break;
      case VT::Float: out = InkValue::Float(v.f); break;
      case VT::Bool: out = InkValue::Bool(v.i != 0); break;
      case VT::String: out = InkValue::String(v.s); break;
      case VT::List:
        out.type = InkValueType::List;
        out.text = v.ToString();
        break;
      case VT::DivertTarget:
        out.type = InkValueType::DivertTarget;
        out.text = v.s;
        break;
      default: break;
    }
    return out;
  }
  Value FromPublic(const InkValue& v) const {
    switch (v.type) {
      case InkValueType::Int: return Value::Int(v.intValue);
      case InkValueType::Float: return Value::Float(v.floatValue);
      case InkValueType::Bool: return Value::Bool(v.boolValue);
      case InkValueType::String: return Value::Str(v.text);
      case InkValueType::DivertTarget: {
        Value d;
        d.type = VT::DivertTarget;
        d.s = v.text;
        return d;
      }
      case InkValueType::List: {
        InkList l;
        size_t start = 0;
        while (start < v.text.size()) {
          size_t comma = v.text.find(',', start);
          if (comma == std::string::npos) comma = v.text.size();
          std::string name = v.text.substr(start, comma - start);
          name.erase(0, name.find_first_not_of(' '));
          ListItem item;
          if (!name.empty() && data.FindListItem(name, &item)) l.Add(item);
          start = comma + 1;
        }
        return Value::ListV(std::move(l));
      }
      case InkValueType::None: break;
    }
    return Value::VoidV();
  }

  void DoCommand(CommandNode* node) {
    switch (node->cmd) {
      case Cmd::EvalStart:
        if (state->InExpressionEvaluation()) Error("Already in expression evaluation?");
        state->SetInExpressionEvaluation(true);
        break;
      case Cmd::EvalEnd:
        if (!state->InExpressionEvaluation()) Error("Not in expression evaluation mode");
        state->SetInExpressionEvaluation(false);
        break;
      case Cmd::EvalOutput:
        if (!state->evalStack.empty()) {
          Value v = Pop();
          if (v.type != VT::Void) PushToOutput(OutputItem::TextOwned(v.ToString()));
        }
        break;
      case Cmd::NoOp: break;
      case Cmd::Duplicate: Push(Peek()); break;
      case Cmd::PopEvaluatedValue: Pop(); break;
      case Cmd::PopFunction:
      case Cmd::PopTunnel: {
        PushPop popType = node->cmd == Cmd::PopFunction ? PushPop::Function : PushPop::Tunnel;
        std::optional<Value> overrideTarget;
        if (popType == PushPop::Tunnel) {
          Value popped = Pop();
          if (popped.type == VT::DivertTarget) overrideTarget = std::move(popped);
          else if (popped.type != VT::Void) Error("Expected void if ->-> doesn't override target");
        }
        auto name = [](PushPop t) {
          return t == PushPop::Function ? std::string("function return statement (~ return)")
                                        : std::string("tunnel onwards statement (->->)");
        };
        if (state->callStack.Current().type != popType || !state->callStack.CanPop()) {
          std::string expected = name(state->callStack.Current().type);
          if (!state->callStack.CanPop()) expected = "end of flow (-> END or choice)";
          Error("Found " + name(popType) + ", when expected " + expected);
        }
        PopCallstack(std::nullopt);
        if (overrideTarget) state->divertedPointer = PointerAtPath(Path::Parse(overrideTarget->s.str()));
        break;
      }
      case Cmd::BeginString:
        if (!state->InExpressionEvaluation()) Error("Expected to be in an expression when evaluating a string");
        state->SetInExpressionEvaluation(false);
        PushToOutput(OutputItem::Of(OutKind::BeginString));
        break;
      case Cmd::EndString: {
        auto& out = state->output;
        std::vector<OutputItem> rescuedTags;
        std::vector<const OutputItem*> strings;
        int consumed = 0;
        for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
          consumed++;
          if (out[i].kind == OutKind::BeginString) break;
          if (out[i].kind == OutKind::Tag) rescuedTags.push_back(out[i]);
          if (out[i].IsText()) strings.push_back(&out[i]);
        }
        std::string sb;
        for (auto it = strings.rbegin(); it != strings.rend(); ++it) sb += (*it)->Text();
        PopFromOutput(consumed);
        for (auto it = rescuedTags.rbegin(); it != rescuedTags.rend(); ++it) PushToOutput(std::move(*it));
        state->SetInExpressionEvaluation(true);
        Push(Value::Str(std::move(sb)));
        break;
      }
      case Cmd::ChoiceCount: Push(Value::Int(static_cast<int>(state->choices.size()))); break;
      case Cmd::Turns: Push(Value::Int(state->currentTurnIndex + 1)); break;
      case Cmd::TurnsSince:
      case Cmd::ReadCount: {
        Value target = Pop();
        bool turnsSince = node->cmd == Cmd::TurnsSince;
        if (target.type != VT::DivertTarget) {
          std::string extra;
          if (target.type == VT::Int)
            extra = ". Did you accidentally pass a read count ('knot_name') instead of a target ('-> knot_name')?";
          Error("TURNS_SINCE expected a divert target (knot, stitch, label name), but saw " + target.ToString() + extra);
        }
        SearchResult r = ContentAtPath(data.root, Path::Parse(target.s.str()));
        Container* c = r.approximate ? nullptr : r.container();
        int count;
        if (c) {
          count = turnsSince ? TurnsSince(c) : VisitCount(c);
        } else {
          count = turnsSince ? -1 : 0;
          Warning(std::string("Failed to find container for ") + (turnsSince ? "TURNS_SINCE" : "READ_COUNT") +
                  " lookup at " + target.s.str());
        }
        Push(Value::Int(count));
        break;
      }
      case Cmd::Random: {
        Value maxV = Pop();
        Value minV = Pop();
        if (minV.type != VT::Int) Error("Invalid value for minimum parameter of RANDOM(min, max)");
        if (maxV.type != VT::Int) Error("Invalid value for maximum parameter of RANDOM(min, max)");
        int64_t range = static_cast<int64_t>(maxV.i) - minV.i + 1;
        if (range > INT_MAX) Error("RANDOM was called with a range that exceeds the size that ink numbers can use.");
        if (range <= 0)
          Error("RANDOM was called with minimum as " + std::to_string(minV.i) + " and maximum as " +
                std::to_string(maxV.i) + ". The maximum must be larger");
        int64_t seed = static_cast<int64_t>(state->storySeed) + state->previousRandom;
        Prng rng(seed);
        int next = rng.Next();
        int chosen = static_cast<int>(next % range) + minV.i;
        Push(Value::Int(chosen));
        state->previousRandom = next;
        break;
      }
      case Cmd::SeedRandom: {
        Value seed = Pop();
        if (seed.type != VT::Int) Error("Invalid value passed to SEED_RANDOM");
        state->storySeed = seed.i;
        state->previousRandom = 0;
        Push(Value::VoidV());
        break;
      }
      case Cmd::VisitIndex: {
        Container* c = state->CurrentPointer().container;
        Push(Value::Int(VisitCount(c) - 1));
        break;
      }
      case Cmd::SequenceShuffleIndex: Push(Value::Int(NextSequenceShuffleIndex())); break;
      case Cmd::StartThread: break;  // the thread is pushed by Step once past this command
      case Cmd::Done:
        if (state->callStack.CanPopThread()) {
          state->callStack.PopThread();
        } else {
          state->didSafeExit = true;
          state->CurrentPointer() = Pointer{};
        }
        break;
      case Cmd::End: state->ForceEnd(); break;
      case Cmd::ListFromInt: {
        Value intV = Pop();
        Value nameV = Pop();
        if (intV.type != VT::Int) Error("Passed non-integer when creating a list element from a numerical value.");
        const ListDefinition* def = data.FindList(nameV.s.str());
        if (!def) Error("Failed to find LIST called " + nameV.s.str());
        InkList l;
        if (auto* item = def->FindByValue(intV.i)) l.Add(ListItem{def->name, item->first, item->second});
        Push(Value::ListV(std::move(l)));
        break;
      }
      case Cmd::ListRange: {
        Value maxV = Pop();
        Value minV = Pop();
        Value target = Pop();
        if (target.type != VT::List || minV.type == VT::Void || maxV.type == VT::Void)
          Error("Expected list, minimum and maximum for LIST_RANGE");
        const InkList& src = *target.list;
        InkList sub;
        if (!src.items.empty()) {
          int minValue = 0, maxValue = INT_MAX;
          if (minV.type == VT::Int) minValue = minV.i;
          else if (minV.type == VT::List && !minV.list->items.empty()) minValue = minV.list->MinItem()->value;
          if (maxV.type == VT::Int) maxValue = maxV.i;
          else if (maxV.type == VT::List && !maxV.list->items.empty()) maxValue = maxV.list->MaxItem()->value;
          sub.initialOrigins = src.OriginNames();
          for (auto& it : src.Ordered())
            if (it.value >= minValue && it.value <= maxValue) sub.Add(it);
        }
        Push(Value::ListV(std::move(sub)));
        break;
      }
      case Cmd::ListRandom: {
        Value listV = Pop();
        if (listV.type != VT::List) Error("Expected list for LIST_RANDOM");
        const InkList& src = *listV.list;
        InkList result;
        if (!src.items.empty()) {
          int64_t seed = static_cast<int64_t>(state->storySeed) + state->previousRandom;
          Prng rng(seed);
          int next = rng.Next();
          int index = next % static_cast<int>(src.items.size());
          result.Add(src.items[index]);
          state->previousRandom = next;
        }
        Push(Value::ListV(std::move(result)));
        break;
      }
      case Cmd::BeginTag: PushToOutput(OutputItem::Of(OutKind::BeginTag)); break;
      case Cmd::EndTag: {
        if (InStringEvaluation()) {
          auto& out = state->output;
          std::vector<const OutputItem*> parts;
          int consumed = 0;
          for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
            consumed++;
            if (out[i].IsCommand()) {
              if (out[i].kind != OutKind::BeginTag) Error("Unexpected ControlCommand while extracting tag from choice");
              break;
            }
            if (out[i].IsText()) parts.push_back(&out[i]);
          }
          std::string sb;
          for (auto it = parts.rbegin(); it != parts.rend(); ++it) sb += (*it)->Text();
          PopFromOutput(consumed);
          Value tag;
          tag.type = VT::Tag;
          tag.s = CleanOutputWhitespace(sb);
          Push(std::move(tag));
        } else {
          PushToOutput(OutputItem::Of(OutKind::EndTag));
        }
        break;
      }
    }
  }

  int NextSequenceShuffleIndex() {
    Value numElementsV = Pop();
    if (numElementsV.type != VT::Int) Error("expected number of elements in sequence for shuffle index");
    Value seqCountV = Pop();
    if (seqCountV.type != VT::Int) Error("expected sequence count value for shuffle index");
    int numElements = numElementsV.i;
    int seqCount = seqCountV.i;
    if (numElements <= 0) Error("shuffle of no elements");
    int loopIndex = seqCount / numElements;
    int iterationIndex = seqCount % numElements;
    const std::string& pathStr = state->CurrentPointer().container->PathString();
    int hash = 0;
    for (unsigned char c : pathStr) hash += c;
    Prng rng(static_cast<int64_t>(hash) + loopIndex + state->storySeed);
    std::vector<int> unpicked(numElements);
    for (int i = 0; i < numElements; ++i) unpicked[i] = i;
    for (int i = 0; i <= iterationIndex; ++i) {
      int chosen = rng.Next() % static_cast<int>(unpicked.size());
      int chosenIndex = unpicked[chosen];
      unpicked.erase(unpicked.begin() + chosen);
      if (i == iterationIndex) return chosenIndex;
    }
    Error("Should never reach here");
  }

  // ---------------------------------------------------------------- native functions
  Value Cast(const Value& v, VT to) {
    if (v.type == to) return v;
    auto bad = [&]() -> Value {
      Error("Can't cast " + v.ToString() + " from " + TypeName(v.type) + " to " + TypeName(to));
    };
    switch (v.type) {
      case VT::Bool:
        if (to == VT::Int) return Value::Int(v.i);
        if (to == VT::Float) return Value::Float(v.i ? 1.0f : 0.0f);
        if (to == VT::String) return Value::Str(v.i ? "true" : "false");
        return bad();
      case VT::Int:
        if (to == VT::Bool) return Value::Bool(v.i != 0);
        if (to == VT::Float) return Value::Float(static_cast<float>(v.i));
        if (to == VT::String) return Value::Str(std::to_string(v.i));
        return bad();
      case VT::Float:
        if (to == VT::Bool) return Value::Bool(v.f != 0.0f);
        if (to == VT::Int) return Value::Int(FloatToInt(v.f));
        if (to == VT::String) return Value::Str(FormatFloat(v.f));
        return bad();
      case VT::String:
        if (to == VT::Int || to == VT::Float) {
          char* end = nullptr;
          if (to == VT::Int) {
            long n = std::strtol(v.s.str().c_str(), &end, 10);
            if (end && *end == 0 && !v.s.empty()) return Value::Int(static_cast<int>(n));
          } else {
            float f = std::strtof(v.s.str().c_str(), &end);
            if (end && *end == 0 && !v.s.empty()) return Value::Float(f);
          }
        }
        return bad();
      case VT::List:
        if (to == VT::Int) return Value::Int(v.list->MaxItem() ? v.list->MaxItem()->value : 0);
        if (to == VT::Float) return Value::Float(static_cast<float>(v.list->MaxItem() ? v.list->MaxItem()->value : 0));
        if (to == VT::String) return Value::Str(v.ToString());
        return bad();
      default: return bad();
    }
  }

  [[noreturn]] void CannotPerform(const NativeNode* fn, VT t) {
    Error(std::string("Cannot perform operation '") + fn->name + "' on " + TypeName(t));
  }

  InkList ListAll(const InkList& l) {
    InkList out;
    for (auto& origin : l.OriginNames()) {
      if (const ListDefinition* def = data.FindList(origin))
        for (auto& item : def->items) out.Add(ListItem{def->name, item.first, item.second});
    }
    return out;
  }

  // `op` on ints (bools taken as ints), for the operations whose result is an int or a
  // bool and that cannot fail; false for the others (and for dividing by zero).
  static bool IntOperation(Op op, int64_t a, int64_t b, int* result, bool* isBool) {
    int64_t r;
    bool boolean = false;
    switch (op) {
      case Op::Add: r = Wrap(a + b); break;
      case Op::Subtract: r = Wrap(a - b); break;
      case Op::Multiply: r = Wrap(a * b); break;
      case Op::Divide:
        if (b == 0) return false;
        r = Wrap(a / b);
        break;
      case Op::Mod:
        if (b == 0) return false;
        r = Wrap(a % b);
        break;
      case Op::Negate: r = Wrap(-a); break;
      case Op::Equal: r = a == b, boolean = true; break;
      case Op::Greater: r = a > b, boolean = true; break;
      case Op::Less: r = a < b, boolean = true; break;
      case Op::GreaterEq: r = a >= b, boolean = true; break;
      case Op::LessEq: r = a <= b, boolean = true; break;
      case Op::NotEqual: r = a != b, boolean = true; break;
      case Op::Not: r = a == 0, boolean = true; break;
      case Op::And: r = a != 0 && b != 0, boolean = true; break;
      case Op::Or: r = a != 0 || b != 0, boolean = true; break;
      case Op::Min: r = std::min(a, b); break;
      case Op::Max: r = std::max(a, b); break;
      case Op::Floor:
      case Op::Ceiling:
      case Op::Int: r = a; break;
      default: return false;
    }
    *result = static_cast<int>(r);
    *isBool = boolean;
    return true;
  }

  // Most operations in stories are on ints and bools, which CallNative would turn into
  // ints anyway: those are worked out on the evaluation stack itself. False (nothing
  // done) for any other operands and for what can fail, which CallNative reports.
  bool IntNativeInPlace(const NativeNode* fn) {
    auto& stack = state->evalStack;
    const size_t n = static_cast<size_t>(fn->args);
    if (n < 1 || n > 2 || stack.size() < n) return false;
    Value& x = stack[stack.size() - n];
    const Value& y = stack.back();
    auto intLike = [](const Value& v) { return v.type == VT::Int || v.type == VT::Bool; };
    if (!intLike(x) || !intLike(y)) return false;
    int result;
    bool isBool;
    if (!IntOperation(fn->op, x.i, n == 2 ? y.i : 0, &result, &isBool)) return false;
    if (n == 2) stack.pop_back();
    x.type = isBool ? VT::Bool : VT::Int;
    x.i = result;
    return true;
  }

  Value CallNative(const NativeNode* fn) {
    int n = fn->args;
    if (static_cast<int>(state->evalStack.size()) < n) Error("trying to pop too many objects");
    Value params[2];
    for (int i = n - 1; i >= 0; --i) params[i] = Pop();
    bool hasList = false;
    for (int i = 0; i < n; ++i) {
      if (params[i].type == VT::Void)
        Error("Attempting to perform operation on a void value. Did you forget to 'return' a value from a function you called here?");
      if (params[i].type == VT::List) hasList = true;
    }
    if (n == 2 && hasList) return CallBinaryList(fn, params[0], params[1]);
    VT valType = VT::Int;
    for (int i = 0; i < n; ++i)
      if (Rank(params[i].type) > Rank(valType)) valType = params[i].type;
    for (int i = 0; i < n; ++i) params[i] = Cast(params[i], valType);
    const Value& x = params[0];
    const Value& y = params[1];
    switch (valType) {
      case VT::Int: {
        int64_t a = x.i, b = n == 2 ? y.i : 0;
        int result;
        bool isBool;
        if (IntOperation(fn->op, a, b, &result, &isBool)) return isBool ? Value::Bool(result != 0) : Value::Int(result);
        switch (fn->op) {
          case Op::Divide:
          case Op::Mod: Error("Divide by zero");
          case Op::Pow: return Value::Float(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))));
          case Op::Float: return Value::Float(static_cast<float>(a));
          default: CannotPerform(fn, valType);
        }
      }
      case VT::Float: {
        float a = x.f, b = n == 2 ? y.f : 0.0f;
        switch (fn->op) {
          case Op::Add: return Value::Float(a + b);
          case Op::Subtract: return Value::Float(a - b);
          case Op::Multiply: return Value::Float(a * b);
          case Op::Divide: return Value::Float(a / b);
          case Op::Mod: return Value::Float(std::fmod(a, b));
          case Op::Negate: return Value::Float(-a);
          case Op::Equal: return Value::Bool(a == b);
          case Op::Greater: return Value::Bool(a > b);
          case Op::Less: return Value::Bool(a < b);
          case Op::GreaterEq: return Value::Bool(a >= b);
          case Op::LessEq: return Value::Bool(a <= b);
          case Op::NotEqual: return Value::Bool(a != b);
          case Op::Not: return Value::Bool(a == 0.0f);
          case Op::And: return Value::Bool(a != 0.0f && b != 0.0f);
          case Op::Or: return Value::Bool(a != 0.0f || b != 0.0f);
          case Op::Min: return Value::Float(std::min(a, b));
          case Op::Max: return Value::Float(std::max(a, b));
          case Op::Pow: return Value::Float(static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b))));
          case Op::Floor: return Value::Float(static_cast<float>(std::floor(static_cast<double>(a))));
          case Op::Ceiling: return Value::Float(static_cast<float>(std::ceil(static_cast<double>(a))));
          case Op::Int: return Value::Int(FloatToInt(a));
          case Op::Float: return Value::Float(a);
          default: CannotPerform(fn, valType);
        }
      }
      case VT::String: {
        switch (fn->op) {
          case Op::Add: return Value::Str(x.s.str() + y.s.str());
          case Op::Equal: return Value::Bool(x.s == y.s);
          case Op::NotEqual: return Value::Bool(!(x.s == y.s));
          case Op::Has: return Value::Bool(x.s.str().find(y.s.str()) != std::string::npos);
          case Op::Hasnt: return Value::Bool(x.s.str().find(y.s.str()) == std::string::npos);
          default: CannotPerform(fn, valType);
        }
      }
      case VT::DivertTarget: {
        switch (fn->op) {
          case Op::Equal: return Value::Bool(x.s == y.s);
          case Op::NotEqual: return Value::Bool(!(x.s == y.s));
          default: CannotPerform(fn, valType);
        }
      }
      case VT::List: {
        const InkList& l = *x.list;
        switch (fn->op) {
          case Op::Not: return Value::Int(l.items.empty() ? 1 : 0);
          case Op::Invert: {
            InkList out;
            for (auto& origin : l.OriginNames()) {
              if (const ListDefinition* def = data.FindList(origin))
                for (auto& item : def->items) {
                  ListItem it{def->name, item.first, item.second};
                  if (!l.Contains(it)) out.Add(it);
                }
            }
            return Value::ListV(std::move(out));
          }
          case Op::All: return Value::ListV(ListAll(l));
          case Op::ListMin: {
            InkList out;
            if (auto* m = l.MinItem()) out.Add(*m);
            return Value::ListV(std::move(out));
          }
          case Op::ListMax: {
            InkList out;
            if (auto* m = l.MaxItem()) out.Add(*m);
            return Value::ListV(std::move(out));
          }
          case Op::Count: return Value::Int(static_cast<int>(l.items.size()));
          case Op::ValueOfList: return Value::Int(l.MaxItem() ? l.MaxItem()->value : 0);
          default: CannotPerform(fn, valType);
        }
      }
      default: CannotPerform(fn, valType);
    }
  }

  Value CallBinaryList(const NativeNode* fn, const Value& v1, const Value& v2) {
    if ((fn->op == Op::Add || fn->op == Op::Subtract) && v1.type == VT::List && v2.type == VT::Int) {
      InkList out;
      for (auto& item : v1.list->items) {
        int64_t target = fn->op == Op::Add ? static_cast<int64_t>(item.value) + v2.i
                                           : static_cast<int64_t>(item.value) - v2.i;
        if (const ListDefinition* def = data.FindList(item.origin))
          if (auto* found = def->FindByValue(Wrap(target))) out.Add(ListItem{def->name, found->first, found->second});
      }
      return Value::ListV(std::move(out));
    }
    if ((fn->op == Op::And || fn->op == Op::Or) && (v1.type != VT::List || v2.type != VT::List)) {
      bool a = IsTruthy(v1), b = IsTruthy(v2);
      return Value::Bool(fn->op == Op::And ? (a && b) : (a || b));
    }
    if (v1.type == VT::List && v2.type == VT::List) {
      const InkList& x = *v1.list;
      const InkList& y = *v2.list;
      switch (fn->op) {
        case Op::Add: {
          InkList out = x;
          for (auto& it : y.items) out.Add(it);
          return Value::ListV(std::move(out));
        }
        case Op::Subtract: {
          InkList out;
          for (auto& it : x.items)
            if (!y.Contains(it)) out.Add(it);
          return Value::ListV(std::move(out));
        }
        case Op::Intersect: {
          InkList out;
          for (auto& it : x.items)
            if (y.Contains(it)) out.Add(it);
          return Value::ListV(std::move(out));
        }
        case Op::Has:
        case Op::Hasnt: {
          bool contains = !y.items.empty() && !x.items.empty();
          if (contains)
            for (auto& it : y.items)
              if (!x.Contains(it)) {
                contains = false;
                break;
              }
          return Value::Bool(fn->op == Op::Has ? contains : !contains);
        }
        case Op::Equal:
        case Op::NotEqual: {
          bool eq = x.items.size() == y.items.size();
          if (eq)
            for (auto& it : x.items)
              if (!y.Contains(it)) {
                eq = false;
                break;
              }
          return Value::Bool(fn->op == Op::Equal ? eq : !eq);
        }
        case Op::Greater:
          if (x.items.empty()) return Value::Bool(false);
          if (y.items.empty()) return Value::Bool(true);
          return Value::Bool(x.MinItem()->value > y.MaxItem()->value);
        case Op::GreaterEq:
          if (x.items.empty()) return Value::Bool(false);
          if (y.items.empty()) return Value::Bool(true);
          return Value::Bool(x.MinItem()->value >= y.MinItem()->value && x.MaxItem()->value >= y.MaxItem()->value);
        case Op::Less:
          if (y.items.empty()) return Value::Bool(false);
          if (x.items.empty()) return Value::Bool(true);
          return Value::Bool(x.MaxItem()->value < y.MinItem()->value);
        case Op::LessEq:
          if (y.items.empty()) return Value::Bool(false);
          if (x.items.empty()) return Value::Bool(true);
          return Value::Bool(x.MaxItem()->value <= y.MaxItem()->value && x.MinItem()->value <= y.MinItem()->value);
        case Op::And: return Value::Bool(!x.items.empty() && !y.items.empty());
        case Op::Or: return Value::Bool(!x.items.empty() || !y.items.empty());
        case Op::Min:
        case Op::Max: {
          // Not defined on lists by the reference; compare by value as numbers do.
          CannotPerform(fn, VT::List);
        }
        default: CannotPerform(fn, VT::List);
      }
    }
    Error(std::string("Can not call use '") + fn->name + "' operation on " + TypeName(v1.type) + " and " +
          TypeName(v2.type));
  }

  // ---------------------------------------------------------------- continue
  enum class NewlineChange { NoChange, ExtendedBeyondNewline, NewlineRemoved };
  static NewlineChange CalculateNewlineChange(const std::string& prevText, const std::string& currText,
                                              size_t prevTagCount, size_t currTagCount) {
    bool newlineStillExists = currText.size() >= prevText.size() && !prevText.empty() &&
                              currText[prevText.size() - 1] == '\n';
    if (prevTagCount == currTagCount && prevText.size() == currText.size() && newlineStillExists)
      return NewlineChange::NoChange;
    if (!newlineStillExists) return NewlineChange::NewlineRemoved;
    if (currTagCount > prevTagCount) return NewlineChange::ExtendedBeyondNewline;
    for (size_t i = prevText.size(); i < currText.size(); ++i)
      if (currText[i] != ' ' && currText[i] != '\t') return NewlineChange::ExtendedBeyondNewline;
    return NewlineChange::NoChange;
  }

  [[gnu::always_inline]] bool ContinueSingleStep() {
    Step();
    if (!state->CanContinue() && !state->callStack.ElementIsEvaluateFromGame()) TryFollowDefaultInvisibleChoice();
    return AfterStep();
  }

  // What the last full run of AfterStep saw, for the steps that leave the output alone.
  struct AfterStepMemo {
    bool valid = false;
    size_t outputSize = 0;
    std::uint64_t outputRemovals = 0;
    bool endsInNewline = false;  // outside a string evaluation
    bool inStringEvaluation = false;
  } afterStep_;

  // The line-end bookkeeping after each step; true when the line is complete.
  [[gnu::always_inline]] bool AfterStep() {
    // Everything below but the snapshot's taking or dropping depends on the output alone
    // (and on the unsafe-function flag): when a step left the output as it was, only
    // that part can come out differently.
    if (afterStep_.valid && afterStep_.outputSize == state->output.size() &&
        afterStep_.outputRemovals == state->outputRemovals && !sawLookaheadUnsafeFunctionAfterNewline) {
      if (afterStep_.endsInNewline) {
        if (state->CanContinue()) {
          if (!snapshot) StateSnapshot();
        } else {
          DiscardSnapshot();
        }
      }
      return false;
    }
    // Outside a lookahead and a string evaluation, one more item that is visible text or
    // a tag's start or end leaves the line unfinished and changes nothing else.
    if (afterStep_.valid && !snapshot && !afterStep_.inStringEvaluation &&
        afterStep_.outputRemovals == state->outputRemovals && afterStep_.outputSize + 1 == state->output.size() &&
        !sawLookaheadUnsafeFunctionAfterNewline) {
      const OutputItem& added = state->output.back();
      if (added.IsNonWhitespace() || added.kind == OutKind::BeginTag || added.kind == OutKind::EndTag) {
        afterStep_.outputSize++;
        afterStep_.endsInNewline = false;
        return false;
      }
    }
    return AfterStepInFull();
  }
  [[gnu::noinline]] bool AfterStepInFull() {
    afterStep_.valid = false;
    bool endsInNewline = false;
    const bool inStringEvaluation = InStringEvaluation();
    if (!inStringEvaluation) {
      QuickChange quick = snapshot ? QuickNewlineChange() : QuickChange::Unknown;
      if (quick == QuickChange::ExtendedBeyondNewline) {
        EndLookahead(true);
        return true;
      }
      if (snapshot) {
        NewlineChange change = NewlineChange::NoChange;
        if (quick == QuickChange::Unknown) {
          const std::string& prevText = TextOf(*snapshot);
          size_t prevTags = TagsOf(*snapshot).size();  // cached after the first check
          change = CalculateNewlineChange(prevText, CurrentText(), prevTags, TagCount(*state));
        }
        if (change == NewlineChange::ExtendedBeyondNewline || sawLookaheadUnsafeFunctionAfterNewline) {
          EndLookahead(false);
          return true;
        } else if (change == NewlineChange::NewlineRemoved) {
          DiscardSnapshot();
        }
      }
      endsInNewline = OutputEndsInNewline();
      if (endsInNewline) {
        if (state->CanContinue()) {
          if (!snapshot) StateSnapshot();
        } else {
          DiscardSnapshot();
        }
      }
    }
    afterStep_ = AfterStepMemo{true, state->output.size(), state->outputRemovals, endsInNewline, inStringEvaluation};
    return false;
  }

  void ContinueInternal() {
    if (!state->CanContinue()) {
      state->errors.push_back("Can't continue - should check canContinue before calling Continue");
      return;
    }
    state->didSafeExit = false;
    bool endsInNewline = false;
    sawLookaheadUnsafeFunctionAfterNewline = false;
    afterStep_.valid = false;
    if (lookaheadKept_) {
      // The steps since the last line's end have run already: only the bookkeeping of
      // the last of them is left.
      AdoptLookahead();
      endsInNewline = AfterStep();
    } else {
      state->output.clear();
      state->NoteRemoval(0);
      state->Dirty();
    }
    uint64_t steps = 0;
    while (!endsInNewline && state->CanContinue()) {
      try {
        endsInNewline = ContinueSingleStep();
      } catch (const StoryError& e) {
        AddError(e.message, false);
        break;
      }
      if (endsInNewline) break;
      if (stepLimit && ++steps > stepLimit) {
        AddError("Continue ran " + std::to_string(stepLimit) +
                     " steps without finishing a line; the story seems to loop without output.",
                 false);
        break;
      }
    }

    if (endsInNewline || !state->CanContinue()) {
      if (snapshot) RestoreSnapshot();
      if (!state->CanContinue()) {
        if (state->callStack.CanPopThread())
          AddError("Thread available to pop, threads should always be flat by the end of evaluation?", false);
        if (state->choices.empty() && !state->didSafeExit) {
          if (state->callStack.CanPop(PushPop::Tunnel))
            AddError("unexpectedly reached end of content. Do you need a '->->' to return from a tunnel?", false);
          else if (state->callStack.CanPop(PushPop::Function))
            AddError("unexpectedly reached end of content. Do you need a '~ return'?", false);
          else if (!state->callStack.CanPop())
            AddError("ran out of content. Do you need a '-> DONE' or '-> END'?", false);
          else
            AddError("unexpectedly reached end of content for unknown reason. Please debug compiler!", false);
        }
      }
      state->didSafeExit = false;
      sawLookaheadUnsafeFunctionAfterNewline = false;
    }
    publicChoicesDirty = true;
  }

  const std::vector<InkChoice>& PublicChoices() {
    if (publicChoicesDirty) {
      publicChoices.clear();
      if (!state->CanContinue()) {
        for (auto& c : state->choices) {
          if (c.invisibleDefault) continue;
          InkChoice pc = c.pub;
          pc.index = static_cast<int>(publicChoices.size());
          publicChoices.push_back(std::move(pc));
        }
      }
      publicChoicesDirty = false;
    }
    return publicChoices;
  }
};

// --- InkStory -------------------------------------------------------------------------
InkStory::InkStory() : impl_(std::make_unique<Impl>()) {}
InkStory::~InkStory() = default;
InkStory::InkStory(InkStory&&) noexcept = default;
InkStory& InkStory::operator=(InkStory&&) noexcept = default;

bool InkStory::LoadJson(std::string_view json, std::string* error) {
  auto fresh = std::make_unique<Impl>();
  std::string message;
  if (!LoadStoryJson(json, &fresh->data, &message, &fresh->loadWarnings)) {
    if (error) *error = message;
    impl_ = std::make_unique<Impl>();
    return false;
  }
  fresh->allowFallbacks = impl_->allowFallbacks;
  fresh->externals = std::move(impl_->externals);
  fresh->stepLimit = impl_->stepLimit;
  impl_ = std::move(fresh);
  impl_->loaded = true;
  impl_->ResetState();
  return true;
}

bool InkStory::IsLoaded() const { return impl_->loaded; }
const std::vector<std::string>& InkStory::LoadWarnings() const { return impl_->loadWarnings; }

bool InkStory::CanContinue() const { return impl_->loaded && impl_->state->CanContinue(); }

const std::string& InkStory::Continue() {
  Impl& s = *impl_;
  if (!s.loaded) return s.lastText;
  s.state->errors.clear();
  s.state->warnings.clear();
  s.ContinueInternal();
  // The line's text and tags move out of the state's caches (which are then marked stale
  // and rebuilt from the output if asked again) instead of being copied.
  s.CurrentText();
  s.CurrentTags();
  std::swap(s.lastText, s.state->text);
  std::swap(s.lastTags, s.state->tags);
  s.state->textDirty = s.state->tagsDirty = true;
  return s.lastText;
}

std::string InkStory::ContinueMaximally() {
  std::string all;
  while (CanContinue()) all += Continue();
  return all;
}

const std::string& InkStory::CurrentText() const { return impl_->lastText; }
const std::vector<std::string>& InkStory::CurrentTags() const { return impl_->lastTags; }

const std::vector<InkChoice>& InkStory::CurrentChoices() const {
  static const std::vector<InkChoice> kNone;
  if (!impl_->loaded) return kNone;
  return impl_->PublicChoices();
}

bool InkStory::ChooseChoiceIndex(int index, std::string* error) {
  Impl& s = *impl_;
  const auto& choices = CurrentChoices();
  if (index < 0 || index >= static_cast<int>(choices.size())) {
    if (error) *error = "choice out of range";
    return false;
  }
  // Find the internal record behind the visible index.
  int visible = -1;
  for (auto& c : s.state->choices) {
    if (c.invisibleDefault) continue;
    if (++visible == index) {
      ChoiceRec chosen = std::move(c);  // the choices are cleared by ChoosePath
      s.DropLookahead();
      s.state->errors.clear();
      s.state->warnings.clear();
      s.state->callStack.SetCurrentThread(std::move(chosen.thread));
      try {
        s.ChoosePath(Pointer::StartOf(chosen.target), true);
      } catch (const StoryError& e) {
        s.AddError(e.message, false);
        if (error) *error = e.message;
        return false;
      }
      return true;
    }
  }
  if (error) *error = "choice out of range";
  return false;
}

bool InkStory::ChoosePathString(std::string_view path, std::string* error) {
  Impl& s = *impl_;
  if (!s.loaded) {
    if (error) *error = "No story loaded";
    return false;
  }
  s.state->errors.clear();
  s.state->warnings.clear();
  s.snapshot.reset();
  s.DropLookahead();
  s.state->ForceEnd();
  s.publicChoicesDirty = true;
  try {
    Pointer p = s.PointerAtPath(Path::Parse(path));
    if (p.IsNull()) throw StoryError{"Failed to find content at path '" + std::string(path) + "'"};
    s.ChoosePath(p, true);
  } catch (const StoryError& e) {
    if (error) *error = e.message;
    s.state->CurrentPointer() = Pointer{};
    return false;
  }
  return true;
}

std::string InkStory::CurrentPathString() const {
  if (!impl_->loaded) return {};
  return impl_->state->CurrentPointer().PathString();
}

InkValue InkStory::GetVariable(std::string_view name) const {
  Impl& s = *impl_;
  if (!s.loaded) return {};
  std::string n(name);
  const Value* v = nullptr;
  if (s.state->patching) {
    auto it = s.state->patchGlobals.find(n);
    if (it != s.state->patchGlobals.end()) v = &it->second;
  }
  if (!v) {
    auto it = s.globals.find(n);
    if (it != s.globals.end()) v = &it->second;
  }
  if (!v) {
    auto it = s.defaultGlobals.find(n);
    if (it != s.defaultGlobals.end()) v = &it->second;
  }
  if (!v) return {};
  return s.ToPublic(*v);
}

bool InkStory::SetVariable(std::string_view name, const InkValue& value, std::string* error) {
  Impl& s = *impl_;
  std::string n(name);
  if (!s.loaded || !s.defaultGlobals.count(n)) {
    if (error) *error = "Cannot assign to a variable (" + n + ") that hasn't been declared in the story";
    return false;
  }
  if (value.type == InkValueType::None) {
    if (error) *error = "Cannot pass null to VariableState";
    return false;
  }
  s.DropLookahead();
  s.SetGlobal(n, s.FromPublic(value));
  return true;
}

void InkStory::ResetState() {
  if (impl_->loaded) impl_->ResetState();
}

const std::vector<std::string>& InkStory::CurrentErrors() const { return impl_->state->errors; }
const std::vector<std::string>& InkStory::CurrentWarnings() const { return impl_->state->warnings; }
bool InkStory::HasError() const { return !impl_->state->errors.empty(); }
void InkStory::ResetErrors() {
  impl_->DropLookahead();
  impl_->state->errors.clear();
  impl_->state->warnings.clear();
}

std::vector<std::string> InkStory::TagsForContentAtPath(std::string_view path) {
  std::vector<std::string> tags;
  Impl& s = *impl_;
  if (!s.loaded) return tags;
  SearchResult r = ContentAtPath(s.data.root, Path::Parse(path));
  Container* c = r.approximate ? nullptr : r.container();
  while (c && !c->content.empty() && c->content[0]->kind == NodeKind::Container)
    c = static_cast<Container*>(c->content[0]);
  if (!c) return tags;
  bool inTag = false;
  for (Node* n : c->content) {
    if (n->kind == NodeKind::Command) {
      auto cmd = static_cast<CommandNode*>(n)->cmd;
      if (cmd == Cmd::BeginTag) inTag = true;
      else if (cmd == Cmd::EndTag) inTag = false;
      else break;
    } else if (inTag) {
      if (n->kind == NodeKind::Value && static_cast<ValueNode*>(n)->value.type == VT::String)
        tags.push_back(static_cast<ValueNode*>(n)->value.s);
      else
        break;
    } else if (n->kind == NodeKind::Tag) {
      tags.push_back(static_cast<TagNode*>(n)->text);
    } else {
      break;
    }
  }
  return tags;
}

std::vector<std::string> InkStory::GlobalTags() { return TagsForContentAtPath(""); }

int InkStory::VisitCountAtPath(std::string_view path) const {
  Impl& s = *impl_;
  if (!s.loaded) return -1;
  SearchResult r = ContentAtPath(s.data.root, Path::Parse(path));
  Container* c = r.approximate ? nullptr : r.container();
  if (!c || !c->countVisits) return -1;
  s.EnsureCountSlot(c);
  if (s.state->patching) {
    auto it = s.state->patchVisits.find(c->countId);
    if (it != s.state->patchVisits.end()) return it->second;
  }
  return s.visits[c->countId];
}

void InkStory::BindExternalFunction(const std::string& name, ExternalFunction fn, bool lookaheadSafe) {
  impl_->DropLookahead();
  impl_->externals[name] = Impl::External{std::move(fn), lookaheadSafe};
}
void InkStory::UnbindExternalFunction(const std::string& name) {
  impl_->DropLookahead();
  impl_->externals.erase(name);
}
void InkStory::SetAllowExternalFunctionFallbacks(bool allow) {
  impl_->DropLookahead();
  impl_->allowFallbacks = allow;
}

void InkStory::SetRandomSeed(int seed) {
  impl_->DropLookahead();
  impl_->state->storySeed = seed;
  impl_->state->previousRandom = 0;
}

void InkStory::SetStepLimitPerContinue(std::uint64_t steps) { impl_->stepLimit = steps; }
