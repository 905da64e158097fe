// The story player's state: errors, the reset, visit and turn counts, the snapshot at a
// line's end and the lookahead past it, paths, variables and the evaluation stack.

#include "platform/ink/detail/story.h"

#include <algorithm>
#include <random>

// Holds the changing side of a running story and the ways to wind it back. While a snapshot is
// held, writes to globals, visit counts and turns go into a patch on the live state, and reads try
// that patch before the base tables. StateSnapshot starts this; RestoreSnapshot swaps the held
// state back, DiscardSnapshot keeps what ran since, and AdoptLookahead takes up steps that were
// set aside earlier. ApplyPatch is the one place where patched values reach the tables. Variable
// access rests on GetRawVariable, with pointers to other variables followed on top of it.
void InkStory::Impl::AddError(std::string message, bool warning) {
  const char* kind = warning ? "WARNING" : "ERROR";
  // The path is read before ForceEnd acts on the flow, so the message names where the story stood
  // when the error came up.
  if (!state->CurrentPointer().IsNull())
    message = std::string("RUNTIME ") + kind + ": (" + state->CurrentPointer().PathString() + "): " + message;
  else
    message = std::string("RUNTIME ") + kind + ": " + message;
  if (warning) {
    state->warnings.push_back(std::move(message));
  } else {
    state->errors.push_back(std::move(message));
    // Only an error ends the flow; after a warning the story runs on.
    state->ForceEnd();
  }
}

// The globals are rebuilt by running the story's own declarations, and the values these leave
// behind become the defaults.
void InkStory::Impl::ResetState() {
  *state = StoryState{};
  snapshot.reset();
  lookaheadKept_ = false;
  globals.clear();
  defaultGlobals.clear();
  // Both tables are indexed by a container's countId, so they need one entry for each counted
  // container. Entries in turns start at kNeverVisited, which TurnsSince reports as -1.
  visits.assign(data.countedContainers, 0);
  turns.assign(data.countedContainers, kNeverVisited);
  // Assigning a fresh StoryState replaced the call stack too, so its root start is set again
  // before it is reset.
  state->callStack.startOfRoot = Pointer::StartOf(data.root);
  state->callStack.Reset();
  // The remainder keeps the seed between 0 and 99.
  state->storySeed = static_cast<int>(std::random_device{}() % 100);
  state->previousRandom = 0;
  state->currentTurnIndex = -1;
  publicChoicesDirty = true;
  lastText.clear();
  lastTags.clear();
  // Run the global declarations once.
  Node* decl = data.root->FindNamed("global decl");
  if (decl && decl->kind == NodeKind::Container) {
    // Running the declarations moves the pointer; the saved one is put back below, so the story
    // still begins at its own start.
    Pointer original = state->CurrentPointer();
    try {
      ChoosePath(Pointer::StartOf(static_cast<Container*>(decl)), false);
      ContinueInternal();
    } catch (const StoryError& e) {
      // A declaration that fails is recorded as a story error and does not escape the reset.
      AddError(e.message, false);
    }
    state->CurrentPointer() = original;
  }
  // Copied after the declarations have run, so each default is the declared value.
  defaultGlobals = globals;
  globalsDeclared_ = true;
  // Anything the declarations printed is no part of the first line.
  state->output.clear();
  state->NoteRemoval(0);
  state->Dirty();
}

int InkStory::Impl::VisitCount(Container* c) {
  if (!c->countVisits) {
    Error("Read count for target (" + std::string(c->name) + " - on ) unknown. The story may need to be compiled with countAllVisits flag (-c).");
  }
  // A patched count is already the full count, not a difference, so it replaces the table's value.
  if (state->patching) {
    auto it = state->patchVisits.find(c->countId);
    if (it != state->patchVisits.end()) return it->second;
  }
  return visits[c->countId];
}

// With 3 in the table and no patch entry, a patched increment stores 4 in the patch and leaves the
// table at 3; the next one finds the 4 and stores 5.
void InkStory::Impl::IncrementVisit(Container* c) {
  int count = 0;
  if (state->patching) {
    auto it = state->patchVisits.find(c->countId);
    count = it != state->patchVisits.end() ? it->second : visits[c->countId];
    state->patchVisits[c->countId] = count + 1;
  } else {
    visits[c->countId]++;
  }
}

// Stores the turn's index, not a distance, so the entry stays right as later turns pass.
void InkStory::Impl::RecordTurn(Container* c) {
  if (state->patching) state->patchTurns[c->countId] = state->currentTurnIndex;
  else turns[c->countId] = state->currentTurnIndex;
}

// A container recorded in turn 2 gives 3 when the current turn is 5, and 0 within turn 2 itself.
// One that was never recorded gives -1, which callers must not take for a distance.
int InkStory::Impl::TurnsSince(Container* c) {
  if (!c->countTurns) Error("TURNS_SINCE() for target (" + std::string(c->name) + " - on ) unknown.");
  int idx = -1;
  if (state->patching) {
    auto it = state->patchTurns.find(c->countId);
    idx = it != state->patchTurns.end() ? it->second : turns[c->countId];
  } else {
    idx = turns[c->countId];
  }
  return idx == kNeverVisited ? -1 : state->currentTurnIndex - idx;
}

// Must be called only while no snapshot is held; the callers test for that first. Afterwards the
// live state carries on as the lookahead, and the held one stays as it was at the line's end.
void InkStory::Impl::StateSnapshot() {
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
  // The copy is made before patching is switched on below, so the held state does not write to a
  // patch once it is restored.
  held = *state;
  state->output = std::move(lineOutput);
  state->text = std::move(liveText);
  state->tags = std::move(liveTags);
  state->textDirty = state->tagsDirty = true;
  held.text = std::move(heldText);
  held.tags = std::move(heldTags);
  BuildText(state->output, held.text);
  BuildTags(state->output, held.tags);
  // Marked as current because the held output is empty: rebuilding from it would lose the line's
  // text and tags.
  held.textDirty = held.tagsDirty = false;
  snapshot.taken = true;
  state->patching = true;
  snapshotOutputSize_ = state->output.size();
  // No removal has been seen yet. QuickNewlineChange takes a value below snapshotOutputSize_ as a
  // sign that the line itself was cut into.
  state->removedFrom = SIZE_MAX;
  // These sizes let AdoptLookahead tell the line's own warnings and choices from those the
  // lookahead adds.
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
  // The last tag mark decides: a begin after an end leaves a tag open again.
  for (auto& o : state->output) {
    if (o.kind == OutKind::BeginTag) openTag = true;
    else if (o.kind == OutKind::EndTag) openTag = false;
  }
  snapshotQuickCheck_ = !openTag;
}

void InkStory::Impl::EndLookahead(bool quickExtended) {
  // Worked out before the restore, because afterwards state is the snapshot and its errors are no
  // longer those of the lookahead.
  bool keep = quickExtended && lookaheadReusable_ && !sawLookaheadUnsafeFunctionAfterNewline &&
              state->errors.empty();
  RestoreSnapshot();
  // Set last, since RestoreSnapshot clears the flag.
  lookaheadKept_ = keep;
}

// Takes back the state that EndLookahead set aside, so that its steps, with their effects on
// variables and counts, need not run a second time.
void InkStory::Impl::AdoptLookahead() {
  lookaheadKept_ = false;
  ExchangeWithSnapshot();
  // Must follow the exchange: the patch belongs to the lookahead's state, and its writes become
  // real only now that the next line has begun.
  ApplyPatch();
  const size_t prefix = snapshotOutputSize_;
  // Drops the finished line from the front. If that line had 4 items and the lookahead reached 7,
  // the last 3 remain, and a function that began at index 5 is moved to 1.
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
  // Choices made during the lookahead carry threads of their own, whose indices need the same
  // shift. Earlier choices are left as they are.
  for (size_t i = snapshotChoices_; i < state->choices.size(); ++i) rebase(state->choices[i].thread);
  // The line's own warnings were reported with it.
  state->warnings.erase(state->warnings.begin(),
                       state->warnings.begin() + static_cast<std::ptrdiff_t>(std::min(snapshotWarnings_, state->warnings.size())));
  publicChoicesDirty = true;
}

// Judges the lookahead by the items added since the snapshot, without building any text. Unknown
// is the answer whenever these items alone cannot settle it, and the caller then compares the
// texts.
InkStory::Impl::QuickChange InkStory::Impl::QuickNewlineChange() const {
  // The items past the old size mean something by themselves only if the line before them is whole
  // and left no tag open.
  if (!snapshotQuickCheck_ || state->removedFrom < snapshotOutputSize_ || state->output.size() < snapshotOutputSize_)
    return QuickChange::Unknown;
  for (size_t i = snapshotOutputSize_; i < state->output.size(); ++i) {
    const OutputItem& o = state->output[i];
    switch (o.kind) {
      case OutKind::Text:
        // After a line of 3 items, a fourth of two spaces changes nothing, but a fifth reading
        // "Hi" proves that the line ended at its newline.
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

// Patched values replace those in the tables. Without a patch this does nothing, so callers need
// not check first.
void InkStory::Impl::ApplyPatch() {
  if (!state->patching) return;
  for (auto& g : state->patchGlobals) globals[g.first] = std::move(g.second);
  for (auto& v : state->patchVisits) visits[v.first] = v.second;
  for (auto& t : state->patchTurns) turns[t.first] = t.second;
  state->patchGlobals.clear();
  state->patchVisits.clear();
  state->patchTurns.clear();
  state->patching = false;
}

void InkStory::Impl::RestoreSnapshot() {
  ExchangeWithSnapshot();  // the lookahead's buffers are reused by the next snapshot
  snapshot.reset();
  // This acts on the state just swapped in, not on the lookahead, whose patched writes stay out of
  // the tables.
  ApplyPatch();
  lookaheadKept_ = false;
}

// The opposite of RestoreSnapshot: the steps since the snapshot count as part of the story, so
// their writes are kept and the way back is given up. It is also called when no snapshot is held.
void InkStory::Impl::DiscardSnapshot() {
  ApplyPatch();
  snapshot.reset();
}

Pointer InkStory::Impl::PointerAtPath(const Path& path) {
  if (path.components.empty()) return Pointer{};
  Pointer p;
  int lengthToUse = static_cast<int>(path.components.size());
  SearchResult r;
  // A path such as knot.0.3 gives the container at knot.0 with index 3. A path that ends in a name
  // gives that container with index -1, meaning the container as a whole. An empty path gives a
  // null pointer.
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
  // Ending up at the root with components still to match means that nothing was found. A path of a
  // single index has length 0 here, and for it the root is the right container.
  if (!r.obj || (r.obj == data.root && lengthToUse > 0)) {
    Error("Failed to find content at path '" + path.ToString() + "', and no approximation of it was possible.");
  } else if (r.approximate) {
    std::string approx = r.container() ? r.container()->PathString() : std::string();
    Warning("Failed to find content at path '" + path.ToString() + "', so it was approximated to: '" + approx + "'.");
  }
  return p;
}

void InkStory::Impl::ResolveDivert(DivertNode* d, Container* parent) {
  // Set before the search, so a target that cannot be found is not searched for again.
  d->resolved = true;
  Path path = Path::Parse(d->target);
  if (path.components.empty()) return;
  if (path.LastIsIndex()) {
    // The container of the indexed content: the path but its last component.
    const int headLength = static_cast<int>(path.components.size()) - 1;
    // With nothing before the index, the container is the parent itself for a relative path and
    // the root for any other.
    SearchResult r = headLength > 0 ? ResolvePath(parent, path, headLength)
                                    : SearchResult{path.relative ? parent : data.root, false};
    // An approximate match is not stored; targetContainer stays unset for the code that follows
    // the divert.
    if (r.approximate || !r.container()) return;
    d->targetContainer = r.container();
    d->targetIndex = path.components.back().index;
  } else {
    SearchResult r = ResolvePath(parent, path);
    if (r.approximate || !r.container()) return;
    d->targetContainer = r.container();
    d->targetIndex = 0;
  }
}

void InkStory::Impl::ResolveChoice(ChoiceNode* c, Container* parent) {
  c->resolved = true;
  SearchResult r = ResolvePath(parent, Path::Parse(c->path));
  // As with diverts, only an exact match is kept, and the search is made once.
  if (!r.approximate) c->target = r.container();
}

// The search runs on the first call alone. Later calls return what it found, null included,
// whatever parent they pass.
Container* InkStory::Impl::ResolveCountContainer(VarRefNode* v, Container* parent) {
  if (!v->resolved) {
    v->resolved = true;
    SearchResult r = ResolvePath(parent, Path::Parse(v->name));
    if (!r.approximate) v->countContainer = r.container();
  }
  return v->countContainer;
}

VarScope InkStory::Impl::ScopeOf(const std::string& name, VarScope& cache) {
  if (cache != VarScope::Unknown) return cache;
  VarScope scope = VarScope::Temporary;
  ListItem item;
  // A global hides a list item of the same name, and a name that is neither is taken for a
  // temporary.
  if (defaultGlobals.count(name) || globals.count(name)) scope = VarScope::Global;
  else if (data.FindListItem(name, &item)) scope = VarScope::ListItem;
  // Until the declarations have run, a global may not exist yet and would pass for a temporary, so
  // the answer is not cached before then.
  if (globalsDeclared_) cache = scope;
  return scope;
}

// A temporary is looked up straight in the current call frame, which spares the searches through
// the global tables.
const Value* InkStory::Impl::FindVariableRead(const VarRefNode* ref) {
  if (ScopeOf(ref->name, ref->scope) != VarScope::Temporary) return FindVariable(ref->name);
  return FollowPointers(state->callStack.Current().FindTemp(ref->name));
}

// Context 0 means the globals, -1 means unknown, so globals, then list items, then the current
// frame, and from 1 on it is a call frame counted from one: 3 reads elements[2]. The result points
// into live storage and must be used before that changes.
const Value* InkStory::Impl::GetRawVariable(const std::string& name, int contextIndex) {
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
      // The list for a bare item name exists nowhere else, so it is kept in scratch_, where the
      // next such lookup overwrites it.
      scratch_ = Value::ListV(std::move(l));
      return &scratch_;
    }
  }
  if (contextIndex == -1) contextIndex = state->callStack.CurrentElementIndex() + 1;
  auto& elements = state->callStack.Elements();
  // A context of 0 that found no global ends here too, as 0 - 1 is negative.
  if (contextIndex - 1 < 0 || contextIndex - 1 >= static_cast<int>(elements.size())) return nullptr;
  return elements[contextIndex - 1].FindTemp(name);
}

const Value* InkStory::Impl::FindVariable(const std::string& name, int contextIndex) {
  return FollowPointers(GetRawVariable(name, contextIndex));
}

const Value* InkStory::Impl::FollowPointers(const Value* v) {
  // Variables that refer to each other in a circle would never end; after 1000 hops the result is
  // null, as for a variable that does not exist.
  for (int guard = 0; v && v->type == VT::VarPointer && guard < 1000; ++guard) {
    std::string n = v->s;
    int ci = v->i;
    v = GetRawVariable(n, ci);
  }
  if (!v || v->type == VT::VarPointer) return nullptr;
  return v;
}

// Hands out a copy, so the caller's value outlives changes to the tables.
std::optional<Value> InkStory::Impl::GetVariable(const std::string& name, int contextIndex) {
  const Value* v = FindVariable(name, contextIndex);
  if (!v) return std::nullopt;
  return *v;
}

bool InkStory::Impl::GlobalExists(const std::string& name) const {
  return globals.count(name) || defaultGlobals.count(name) || (state->patching && state->patchGlobals.count(name));
}

// An empty list has no items left to show which lists it came from, so it takes over the origin
// names of the value it replaces.
void InkStory::Impl::RetainListOrigins(const Value* oldValue, Value& newValue) {
  if (!oldValue || oldValue->type != VT::List || newValue.type != VT::List) return;
  if (newValue.list && newValue.list->items.empty()) {
    // The stored list is shared and const, so a changed copy takes its place.
    InkList l = *newValue.list;
    l.initialOrigins = oldValue->list ? oldValue->list->OriginNames() : std::vector<std::string>{};
    newValue.list = std::make_shared<const InkList>(std::move(l));
  }
}

void InkStory::Impl::SetGlobal(const std::string& name, Value value) {
  const Value* old = nullptr;
  if (state->patching) {
    auto it = state->patchGlobals.find(name);
    if (it != state->patchGlobals.end()) old = &it->second;
  }
  if (!old) {
    auto it = globals.find(name);
    if (it != globals.end()) old = &it->second;
  }
  // Has to come before the write, which may overwrite the very value that old points to.
  RetainListOrigins(old, value);
  if (state->patching) state->patchGlobals[name] = std::move(value);
  else globals[name] = std::move(value);
}

void InkStory::Impl::SetTemporary(const std::string& name, Value value, bool declareNew, int contextIndex) {
  auto& elements = state->callStack.Elements();
  // The context counts frames from one, so -1 becomes the top frame: with 3 frames it turns into 3
  // and selects elements[2].
  if (contextIndex == -1) contextIndex = static_cast<int>(elements.size());
  if (contextIndex - 1 < 0 || contextIndex - 1 >= static_cast<int>(elements.size()))
    Error("Could not find temporary variable to set: " + name);
  Element& el = elements[contextIndex - 1];
  Value* existing = el.FindTemp(name);
  if (!declareNew && !existing) Error("Could not find temporary variable to set: " + name);
  RetainListOrigins(existing, value);
  // Declaring a name that the frame already has overwrites it, so a frame does not gain a second
  // entry for it.
  if (existing) *existing = std::move(value);
  else el.temps.emplace_back(name, std::move(value));
}

Value InkStory::Impl::ResolveVariablePointer(const Value& ptr) {
  int contextIndex = ptr.i;
  if (contextIndex == -1)
    contextIndex = GlobalExists(ptr.s) ? 0 : state->callStack.CurrentElementIndex();
  const Value* pointedTo = GetRawVariable(ptr.s, contextIndex);
  // A pointer to a variable that is itself a pointer yields the inner one, so a reference passed
  // on through several calls does not grow into a chain.
  if (pointedTo && pointedTo->type == VT::VarPointer) return *pointedTo;
  Value v;
  v.type = VT::VarPointer;
  v.s = ptr.s;
  v.i = contextIndex;
  return v;
}

void InkStory::Impl::Assign(const VarAssignNode* a, Value value) {
  std::string name = a->name;
  int contextIndex = -1;
  // A declaration says itself whether it is global; for a plain assignment the scope comes from
  // the name.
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
    // Assigning to a reference parameter changes the variable behind it. If p points to gold in
    // context 0, the loop ends with the name gold and setGlobal true, and p keeps its pointer.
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

void InkStory::Impl::Push(Value v) {
  // Turns a runaway expression into a story error before it uses up memory.
  if (state->evalStack.size() > 1'000'000) Error("Evaluation stack overflow");
  state->evalStack.push_back(std::move(v));
}

void InkStory::Impl::PushCopy(const Value& v) {
  if (state->evalStack.size() > 1'000'000) Error("Evaluation stack overflow");
  state->evalStack.push_back(v);
}

// The code after the check counts on Error not returning, since back() on an empty vector is
// undefined.
Value InkStory::Impl::Pop() {
  if (state->evalStack.empty()) Error("trying to pop too many objects");
  Value v = std::move(state->evalStack.back());
  state->evalStack.pop_back();
  return v;
}

// The reference points into the stack's vector, so it must not be used after the next push or pop.
const Value& InkStory::Impl::Peek() {
  if (state->evalStack.empty()) Error("trying to pop too many objects");
  return state->evalStack.back();
}

bool InkStory::Impl::IsTruthyOrThrow(Impl* self, const Value& v) {
  switch (v.type) {
    case VT::Bool:
    case VT::Int: return v.i != 0;
    case VT::Float: return v.f != 0.0f;
    case VT::String: return !v.s.empty();
    // A missing list counts as false, like an empty one.
    case VT::List: return v.list && !v.list->items.empty();
    case VT::DivertTarget:
      self->Error("Shouldn't be checking the truthiness of a divert target");
    default:
      // Types without a truth value, such as void, end here; Error must not return, as these cases
      // give no result.
      self->Error("Can't check truthiness of a " + std::string(TypeName(v.type)));
  }
}
