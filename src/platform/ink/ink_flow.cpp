// The flow of control: calls and their returns, entering and counting containers,
// choices, diverts, external functions and the control commands.

#include "platform/ink/detail/story.h"

#include <algorithm>
#include <climits>

// The new frame starts with a copy of the caller's pointer, while the caller's own frame stays
// below it with its position. outputLength records where the call's text begins, for
// TrimWhitespaceFromFunctionEnd.
void InkStory::Impl::PushCall(PushPop type, int outputLength) {
  // Stops runaway recursion in a story with an error instead of letting the stack grow without
  // limit.
  if (state->callStack.Depth() > 100'000) Error("Call stack overflow: functions or tunnels nest too deeply");
  Element e;
  e.type = type;
  e.pointer = state->callStack.Current().pointer;
  e.inExpressionEvaluation = false;
  e.evalStackHeightWhenPushed = 0;
  e.functionStartInOutput = outputLength;
  state->callStack.PushElement(std::move(e));
}

void InkStory::Impl::PopCallstack(std::optional<PushPop> type) {
  // Must run before the pop, because it reads the output start from the frame about to go.
  if (state->callStack.Current().type == PushPop::Function) TrimWhitespaceFromFunctionEnd();
  bool ok = type ? state->callStack.CanPop(*type) : state->callStack.CanPop();
  if (!ok) Error("Mismatched push/pop in Callstack");
  state->callStack.PopElement();
}

// Works back from the end of the output to where the function began, removing newlines and blank
// text until it meets real text. Items that are not text, such as tag markers, are stepped over
// and kept.
void InkStory::Impl::TrimWhitespaceFromFunctionEnd() {
  int start = state->callStack.Current().functionStartInOutput;
  // -1 stands for no recorded start, so the trim may reach back through the whole output.
  if (start == -1) start = 0;
  auto& out = state->output;
  for (int i = static_cast<int>(out.size()) - 1; i >= start; --i) {
    if (!out[i].IsText()) continue;
    if (out[i].IsNewline() || out[i].IsInlineWhitespace()) {
      // Going backwards keeps the indices still to be visited valid after an erase.
      out.erase(out.begin() + i);
      state->NoteRemoval(i);
      state->Dirty();
    } else {
      break;
    }
  }
}

// A container flagged countStartOnly is counted only when entered at its first content; others
// count on any entry. Visits and turns are each recorded only where the container asks for them.
void InkStory::Impl::VisitContainer(Container* c, bool atStart) {
  if (!c->countStartOnly || atStart) {
    if (c->countVisits) IncrementVisit(c);
    if (c->countTurns) RecordTurn(c);
  }
}

// A new number makes all earlier marks stale at once, so the containers need no clearing between
// uses.
std::uint32_t InkStory::Impl::NextContainerMark() {
  if (++containerMark_ == 0) {  // wrapped around: no old mark may match a new one
    StoryData::ForEachContainer(data.root, [](Container* c) { c->mark = 0; });
    // Zero is now the mark on every container, so it can't serve as the fresh one.
    containerMark_ = 1;
  }
  return containerMark_;
}

// Counts a visit for the containers around the new position that were not already around the
// previous one. The earlier ancestors are marked first, then the walk climbs from the new position
// until it meets a mark.
void InkStory::Impl::VisitChangedContainersDueToDivert() {
  Pointer previous = state->PreviousPointer();
  Pointer pointer = state->CurrentPointer();
  // Index -1 points at a container as a whole, not at content in it, and counts nothing here.
  // ChoosePath turns it into 0 beforehand so that its target does get counted.
  if (pointer.IsNull() || pointer.index == -1) return;
  // The containers around the previous content get a fresh mark.
  const std::uint32_t mark = NextContainerMark();
  if (!previous.IsNull()) {
    Node* r = previous.Resolve();
    // If the previous content was itself a container, flow counts as having been inside it, so the
    // marks begin there.
    Container* prevAncestor = r && r->kind == NodeKind::Container ? static_cast<Container*>(r) : previous.container;
    for (; prevAncestor; prevAncestor = prevAncestor->parent) prevAncestor->mark = mark;
  }
  if (!pointer.Resolve()) return;
  // Walked by position: the content at the pointer may be a piece shared by every
  // container, which knows no parent.
  Container* ancestor = pointer.container;
  int childIndex = pointer.index;
  bool allChildrenEnteredAtStart = true;
  // A marked ancestor was not left, which ends the climb. The exception is countStartOnly: jumping
  // back to the top of such a container counts again, though flow never left it.
  while (ancestor && (ancestor->mark != mark || ancestor->countStartOnly)) {
    // A container is entered at its start only if every level below was too. With the pointer at
    // child 0 of a container that is child 2 of its parent, the inner one is entered at the start;
    // the parent and all above it are not.
    bool enteringAtStart = !ancestor->content.empty() && childIndex == 0 && allChildrenEnteredAtStart;
    if (!enteringAtStart) allChildrenEnteredAtStart = false;
    VisitContainer(ancestor, enteringAtStart);
    childIndex = ancestor->indexInParent;
    ancestor = ancestor->parent;
  }
}

// Steps to the next content, climbing out of each container that has run out. After the last child
// of a container at index 2 of its parent, flow goes on at index 3 there. The current pointer must
// not be null on entry, as its container is read at once.
bool InkStory::Impl::IncrementContentPointer() {
  bool success = true;
  Pointer p = state->CurrentPointer();
  p.index++;
  while (p.index >= static_cast<int>(p.container->content.size())) {
    success = false;
    Container* next = p.container->parent;
    if (!next) break;
    int indexInAncestor = p.container->indexInParent;
    // -1 means the container has no place in its parent's content list, so there is no next
    // sibling and flow ends instead of running on.
    if (indexInAncestor == -1) break;
    p = Pointer{next, indexInAncestor};
    p.index++;
    success = true;
  }
  // When nothing follows, the null pointer is stored as the current one, which marks the end of
  // this flow.
  if (!success) p = Pointer{};
  state->CurrentPointer() = p;
  return success;
}

// The pointer has to be in place before the visits are counted, because the counting reads it from
// the state. Choices offered so far are dropped, so callers must not hold references into them.
void InkStory::Impl::ChoosePath(Pointer p, bool incrementTurn) {
  state->choices.clear();
  publicChoicesDirty = true;
  if (!p.IsNull() && p.index == -1) p.index = 0;
  state->CurrentPointer() = p;
  if (incrementTurn) state->currentTurnIndex++;
  VisitChangedContainersDueToDivert();
}

// Takes its operands off the evaluation stack in reverse order of pushing: condition, choice-only
// text, start text. A choice that turns out hidden still pops all of them, or they would be left
// for the next expression.
void InkStory::Impl::ProcessChoice(ChoiceNode* cp) {
  bool show = true;
  if (cp->HasCondition()) {
    Value cond = Pop();
    if (!IsTruthy(cond)) show = false;
  }
  std::string startText, choiceOnlyText;
  std::vector<std::string> tags;
  if (cp->HasChoiceOnlyContent()) choiceOnlyText = PopChoiceStringAndTags(tags);
  if (cp->HasStartContent()) startText = PopChoiceStringAndTags(tags);
  if (!cp->resolved) ResolveChoice(cp, state->CurrentPointer().container);
  if (!cp->target) Error("Choice target doesn't exist: " + std::string(cp->path));
  // A once-only choice is hidden as soon as its target container has been visited.
  if (cp->OnceOnly() && VisitCount(cp->target) > 0) show = false;
  if (!show) return;
  ChoiceRec c;
  c.target = cp->target;
  c.pub.targetPath = cp->target->PathString();
  c.invisibleDefault = cp->IsInvisibleDefault();
  // The choice keeps its own fork of the call stack, which TryFollowDefaultInvisibleChoice makes
  // current again when it follows one.
  c.thread = state->callStack.Fork();
  c.pub.tags = std::move(tags);
  // The start text goes first here although it was popped second.
  std::string text = startText + choiceOnlyText;
  // Trims spaces and tabs at both ends: for " Go " b is 1 and e is 2, so two characters are kept.
  // Text that is all blank becomes empty.
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  c.pub.text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  state->choices.push_back(std::move(c));
  publicChoicesDirty = true;
}

// The tags lie under their string, since EndTag pushes each one before EndString pushes the text.
// Inserting at the front restores their written order, and also puts the start text's tags ahead
// of the choice-only ones popped earlier.
std::string InkStory::Impl::PopChoiceStringAndTags(std::vector<std::string>& tags) {
  Value v = Pop();
  if (v.type != VT::String) Error("Expected a string for the choice's text");
  while (!state->evalStack.empty() && state->evalStack.back().type == VT::Tag) {
    tags.insert(tags.begin(), state->evalStack.back().s);
    state->evalStack.pop_back();
  }
  return v.s;
}

bool InkStory::Impl::TryFollowDefaultInvisibleChoice() {
  auto& all = state->choices;
  int invisible = 0;
  ChoiceRec* first = nullptr;
  for (auto& c : all) {
    if (c.invisibleDefault) {
      if (!first) first = &c;
      ++invisible;
    }
  }
  // Followed only if there is an invisible default and no other kind of choice; a single visible
  // one leaves the decision to the player.
  if (invisible == 0 || static_cast<int>(all.size()) > invisible) return false;
  // Moved out of the list first, because ChoosePath clears the choices that first points into.
  ChoiceRec choice = std::move(*first);
  state->callStack.SetCurrentThread(std::move(choice.thread));
  if (snapshot) {
    state->callStack.SetCurrentThread(state->callStack.Fork());
    lookaheadReusable_ = false;  // a rerun, holding no snapshot, would not fork
  }
  // Following a default is not a choice by the player, so the turn index stays as it is.
  ChoosePath(Pointer::StartOf(choice.target), false);
  return true;
}

// True means the node was logic and has been dealt with here; false leaves it to the caller as
// something else, such as content.
bool InkStory::Impl::PerformLogicAndFlowControl(Node* n) {
  if (!n) return false;
  switch (n->kind) {
    case NodeKind::Divert: return DoDivert(static_cast<DivertNode*>(n));
    case NodeKind::Command: {
      // The commands most content is made of, done here; DoCommand has the rest and
      // every error.
      auto* c = static_cast<CommandNode*>(n);
      switch (c->cmd) {
        case Cmd::EvalStart:
          // Leaving the inner switch hands the command to DoCommand, which reports the wrong mode.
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
          // Inside a string the tag's text has to be gathered onto the evaluation stack, which
          // DoCommand does.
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
      // Such a reference reads how often a container was visited, not a stored variable.
      if (ref->isCount) {
        Container* c = ResolveCountContainer(ref, state->CurrentPointer().container);
        if (!c) Error("Failed to find content at path '" + ref->name + "'");
        Push(Value::Int(VisitCount(c)));
      } else {
        const Value* v = FindVariableRead(ref);
        if (!v) {
          Warning("Variable not found: '" + ref->name +
                  "'. Using default value of 0 (false). This can happen with temporary variables if the "
                  "declaration hasn't yet been hit. Globals are always given a default value on load if a "
                  "value doesn't exist in the save state->");
          // A value is pushed even for a missing variable, so the expression around it still finds
          // its operand.
          Push(Value::Int(0));
        } else {
          PushCopy(*v);
        }
      }
      return true;
    }
    case NodeKind::Native: {
      auto* fn = static_cast<NativeNode*>(n);
      // IntNativeInPlace returning true means the operation is already done on the stack;
      // otherwise CallNative computes a result that must be pushed.
      if (!IntNativeInPlace(fn)) Push(CallNative(fn));
      return true;
    }
    default: return false;
  }
}

// Only stores the target in divertedPointer; the current pointer is not moved here. The result is
// true on every normal path, as a divert is never content.
bool InkStory::Impl::DoDivert(DivertNode* d) {
  if (d->isConditional) {
    Value cond = Pop();
    // An untaken divert is still handled, so flow simply carries on after it.
    if (!IsTruthy(cond)) return true;
  }
  if (d->isVariable) {
    auto v = GetVariable(std::string(d->target));
    if (!v) {
      Error("Tried to divert using a target from a variable that could not be found (" + std::string(d->target) + ")");
    } else if (v->type != VT::DivertTarget) {
      std::string msg = "Tried to divert to a target from a variable, but the variable (" + std::string(d->target) +
                        ") didn't contain a divert target, it ";
      if (v->type == VT::Int && v->i == 0) msg += "was empty/null (the value 0).";
      else msg += "contained '" + v->ToString() + "'.";
      Error(msg);
    }
    state->divertedPointer = PointerAtPath(Path::Parse(v->s.str()));
  } else if (d->isExternal) {
    // Returns before the push below, because CallExternal pushes a frame itself and only when it
    // falls back to an ink function.
    CallExternal(std::string(d->target), d->externalArgs);
    return true;
  } else {
    // The target is looked up the first time the divert is taken, with the current container as
    // the base for a relative path, and then reused.
    if (!d->resolved) ResolveDivert(d, state->CurrentPointer().container);
    state->divertedPointer = Pointer{d->targetContainer, d->targetIndex};
  }
  // The current pointer still stands at the divert, so the caller's frame keeps the place to
  // return to. The output size marks where the called content's text starts.
  if (d->pushes) PushCall(d->pushType, static_cast<int>(state->output.size()));
  if (state->divertedPointer.IsNull()) Error("Divert resolution failed: " + std::string(d->target));
  return true;
}

void InkStory::Impl::CallExternal(const std::string& name, int numArgs) {
  auto it = externals.find(name);
  // With a snapshot held, a function not marked lookahead safe is not run. The arguments stay on
  // the stack, no result is pushed, and only the flag records what happened.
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
    // The fallback is a container named directly under the root. The arguments are left on the
    // evaluation stack for it to take.
    PushCall(PushPop::Function, static_cast<int>(state->output.size()));
    state->divertedPointer = Pointer::StartOf(static_cast<Container*>(k));
    return;
  }
  // The game sees each of its functions called as often as the reference player calls
  // them, the lookahead's call and the rerun's.
  if (snapshot) lookaheadReusable_ = false;
  std::vector<InkValue> args(static_cast<size_t>(numArgs));
  // The last argument is on top of the stack, so the array fills from the end: for f(1, 2) the
  // first pop is 2 and goes to args[1].
  for (int i = numArgs - 1; i >= 0; --i) args[i] = ToPublic(Pop());
  InkValue result = it->second.fn(args);
  Push(FromPublic(result));
}

// A list is passed as its item names joined by ", ", without the lists they come from. Types with
// no public form, such as tags and void, leave the default InkValue.
InkValue InkStory::Impl::ToPublic(const Value& v) const {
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

Value InkStory::Impl::FromPublic(const InkValue& v) const {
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
    // Reads the comma-separated form ToPublic writes. A bare name resolves to the first list that
    // defines it, "list.item" picks one exactly, and an unknown name is dropped without an error.
    case InkValueType::List: {
      InkList l;
      size_t start = 0;
      while (start < v.text.size()) {
        size_t comma = v.text.find(',', start);
        if (comma == std::string::npos) comma = v.text.size();
        std::string name = v.text.substr(start, comma - start);
        // For a part of nothing but spaces find_first_not_of gives npos, and the erase then
        // empties the name.
        name.erase(0, name.find_first_not_of(' '));
        ListItem item;
        if (!name.empty() && data.FindListItem(name, &item)) l.Add(item);
        start = comma + 1;
      }
      return Value::ListV(std::move(l));
    }
    case InkValueType::None: break;
  }
  // A function that returns nothing still leaves one value on the stack, which EvalOutput prints
  // as no text.
  return Value::VoidV();
}

void InkStory::Impl::DoCommand(CommandNode* node) {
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
      // An empty stack is accepted here and prints nothing.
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
        // A tunnel return finds one value on the stack: void for a plain return, or a divert
        // target that replaces the place to return to.
        Value popped = Pop();
        if (popped.type == VT::DivertTarget) overrideTarget = std::move(popped);
        else if (popped.type != VT::Void) Error("Expected void if ->-> doesn't override target");
      }
      auto name = [](PushPop t) {
        return t == PushPop::Function ? std::string("function return statement (~ return)")
                                      : std::string("tunnel onwards statement (->->)");
      };
      // Checked before popping so that the message can name the kind of return the current frame
      // expected.
      if (state->callStack.Current().type != popType || !state->callStack.CanPop()) {
        std::string expected = name(state->callStack.Current().type);
        if (!state->callStack.CanPop()) expected = "end of flow (-> END or choice)";
        Error("Found " + name(popType) + ", when expected " + expected);
      }
      PopCallstack(std::nullopt);
      // Set after the pop, so flow goes to the override and not on from the caller's position.
      if (overrideTarget) state->divertedPointer = PointerAtPath(Path::Parse(overrideTarget->s.str()));
      break;
    }
    case Cmd::BeginString:
      if (!state->InExpressionEvaluation()) Error("Expected to be in an expression when evaluating a string");
      // Content between the string markers has to run as ordinary output, so expression mode is
      // switched off until EndString turns it back on. The marker pushed next shows EndString
      // where to stop.
      state->SetInExpressionEvaluation(false);
      PushToOutput(OutputItem::Of(OutKind::BeginString));
      break;
    // Gathers the text written since the BeginString marker into one string value. Finished tags
    // found among it are put back into the output.
    case Cmd::EndString: {
      auto& out = state->output;
      std::vector<OutputItem> rescuedTags;
      std::vector<const OutputItem*> strings;
      int consumed = 0;
      for (int i = static_cast<int>(out.size()) - 1; i >= 0; --i) {
        // The marker is counted too, so it is removed along with the text.
        consumed++;
        if (out[i].kind == OutKind::BeginString) break;
        if (out[i].kind == OutKind::Tag) rescuedTags.push_back(out[i]);
        if (out[i].IsText()) strings.push_back(&out[i]);
      }
      std::string sb;
      // Joined before the output is cut, because strings holds pointers into it. It was filled
      // from the end, hence the reverse walk.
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
      // An approximate match would count some container further up the path, so it is treated as
      // not found: -1 for turns since, 0 for a read count, with a warning.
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
      // The maximum was pushed last and so comes off first.
      Value maxV = Pop();
      Value minV = Pop();
      if (minV.type != VT::Int) Error("Invalid value for minimum parameter of RANDOM(min, max)");
      if (maxV.type != VT::Int) Error("Invalid value for maximum parameter of RANDOM(min, max)");
      // Worked out in 64 bits, as the difference of two ints can overflow an int. Both ends are
      // included: 1 to 6 gives a range of 6.
      int64_t range = static_cast<int64_t>(maxV.i) - minV.i + 1;
      if (range > INT_MAX) Error("RANDOM was called with a range that exceeds the size that ink numbers can use.");
      if (range <= 0)
        Error("RANDOM was called with minimum as " + std::to_string(minV.i) + " and maximum as " +
              std::to_string(maxV.i) + ". The maximum must be larger");
      // The previous result is part of the seed, so the same story seed and the same history of
      // draws give the same numbers again.
      int64_t seed = static_cast<int64_t>(state->storySeed) + state->previousRandom;
      Prng rng(seed);
      int next = rng.Next();
      // With a range of 6 and a minimum of 1, a draw of 20 leaves 2 and gives 3.
      int chosen = static_cast<int>(next % range) + minV.i;
      Push(Value::Int(chosen));
      // Stores the raw draw, not the chosen number, as input for the next seed.
      state->previousRandom = next;
      break;
    }
    case Cmd::SeedRandom: {
      Value seed = Pop();
      if (seed.type != VT::Int) Error("Invalid value passed to SEED_RANDOM");
      state->storySeed = seed.i;
      // Clearing the last draw makes the same seed restart the same sequence, whatever was drawn
      // before.
      state->previousRandom = 0;
      Push(Value::VoidV());
      break;
    }
    case Cmd::VisitIndex: {
      Container* c = state->CurrentPointer().container;
      // Counts from zero, so the first visit gives 0.
      Push(Value::Int(VisitCount(c) - 1));
      break;
    }
    case Cmd::SequenceShuffleIndex: Push(Value::Int(NextSequenceShuffleIndex())); break;
    case Cmd::StartThread: break;  // the thread is pushed by Step once past this command
    case Cmd::Done:
      // Inside a thread only that thread ends and the one below goes on. Otherwise the null
      // pointer stops the flow, and didSafeExit records that the story ended it on purpose.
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
      // A number that no item has gives an empty list, not an error.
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
        // These limits stay in force when a bound is neither an int nor a list with items. A list
        // as the lower bound gives its smallest value, one as the upper bound its largest, and
        // both ends are included.
        int minValue = 0, maxValue = INT_MAX;
        if (minV.type == VT::Int) minValue = minV.i;
        else if (minV.type == VT::List && !minV.list->items.empty()) minValue = minV.list->MinItem()->value;
        if (maxV.type == VT::Int) maxValue = maxV.i;
        else if (maxV.type == VT::List && !maxV.list->items.empty()) maxValue = maxV.list->MaxItem()->value;
        // Carried over so that a result with no items can still name its origins.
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
        // Picks by position in the order the items were added, not by value. An empty list skips
        // the draw and leaves previousRandom unchanged.
        int index = next % static_cast<int>(src.items.size());
        result.Add(src.items[index]);
        state->previousRandom = next;
      }
      Push(Value::ListV(std::move(result)));
      break;
    }
    case Cmd::BeginTag: PushToOutput(OutputItem::Of(OutKind::BeginTag)); break;
    case Cmd::EndTag: {
      // Within a string, the text back to BeginTag becomes a Tag value on the evaluation stack,
      // where PopChoiceStringAndTags collects it. Elsewhere the end marker just goes to the
      // output.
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
        // As in EndString, the parts point into the output and must be joined before it is cut.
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

// Works out the pick from the sequence count alone and stores nothing between calls. Each full
// pass through the elements has its own order, in which every element comes up once.
int InkStory::Impl::NextSequenceShuffleIndex() {
  Value numElementsV = Pop();
  if (numElementsV.type != VT::Int) Error("expected number of elements in sequence for shuffle index");
  Value seqCountV = Pop();
  if (seqCountV.type != VT::Int) Error("expected sequence count value for shuffle index");
  int numElements = numElementsV.i;
  int seqCount = seqCountV.i;
  // Rules out a division by zero just below.
  if (numElements <= 0) Error("shuffle of no elements");
  // With 3 elements and a count of 7, this is pass 2 and pick 1: the second draw of the third
  // shuffle.
  int loopIndex = seqCount / numElements;
  int iterationIndex = seqCount % numElements;
  const std::string& pathStr = state->CurrentPointer().container->PathString();
  // The sum of the path's bytes ties the order to the sequence's place in the story, so it repeats
  // from run to run for the same seed.
  int hash = 0;
  for (unsigned char c : pathStr) hash += c;
  // A generator of its own, which leaves previousRandom alone, so shuffles don't disturb the
  // numbers RANDOM gives.
  Prng rng(static_cast<int64_t>(hash) + loopIndex + state->storySeed);
  std::vector<int> unpicked(numElements);
  for (int i = 0; i < numElements; ++i) unpicked[i] = i;
  // Replays the pass from its first pick, removing each chosen element, so the earlier picks of
  // this pass can't come up again.
  for (int i = 0; i <= iterationIndex; ++i) {
    int chosen = rng.Next() % static_cast<int>(unpicked.size());
    int chosenIndex = unpicked[chosen];
    unpicked.erase(unpicked.begin() + chosen);
    if (i == iterationIndex) return chosenIndex;
  }
  // The loop returns at iterationIndex. It comes here only if that is negative, as with a count of
  // -1 and 3 elements, where the loop doesn't run.
  Error("Should never reach here");
}
