// The step loop: one piece of content at a time until a line is complete, with the
// bookkeeping at a line's end that decides, by looking past it, whether it is.
//
// The flow of control mirrors the reference player closely, because the observable
// behaviour (where lines break, how glue and function whitespace are trimmed, when a
// line ends) is defined by its algorithms rather than by any written rule.

#include "platform/ink/detail/story.h"

// Drives the story from one line to the next. ContinueInternal repeats ContinueSingleStep, in
// which Step handles the node at the pointer, NextContent moves the pointer on and AfterStep
// judges the output. Once the output ends in a newline a snapshot is taken and the steps go on:
// visible text or a new tag proves the line complete and brings the snapshot back, while a newline
// that disappears drops the snapshot and lets the line grow. The afterStep_ memo carries the last
// judgement between steps and must be made invalid whenever a new line begins.
inline void InkStory::Impl::PushContentText(const TextNode* node) {
  TextNode::TextShape& shape = node->shape;
  const std::string_view text = node->text;
  // The shape depends on the node's text alone, so it is measured once and reused each time the
  // story passes here.
  if (!shape.known) {
    OutputItem probe = OutputItem::TextRef(text);
    shape.ws = probe.ws;
    // Text with newlines at its edges must be split before it is output; a lone newline is already
    // a single piece.
    shape.split = !probe.IsNewline() && FindNewlineEdges(text).Any();
    MeasureCleanInside(text, shape);
    shape.known = true;
  }
  if (shape.split) {
    PushToOutput(OutputItem::TextRef(text));
  } else {
    PushToOutputIndividual(OutputItem::TextRefOfShape(text, shape));
    // This path goes around PushToOutput, so the cached text is marked as out of date here.
    state->Dirty();
  }
}

inline void InkStory::Impl::NextContent() {
  Pointer& current = state->CurrentPointer();
  // Recorded before any move, as current is a reference to the pointer about to change.
  state->PreviousPointer() = current;
  // Most steps move on to the next content of the same container.
  if (state->divertedPointer.IsNull() && current.container &&
      current.index + 1 < static_cast<int>(current.container->content.size())) {
    // In a container of 5 items, index 2 becomes 3; at index 4 the test fails and the longer way
    // is taken.
    current.index++;
    return;
  }
  MoveOnFromContainerEnd();
}

// Tries the ways on in a fixed order: a waiting divert, the next content in an enclosing
// container, the end of a function, the end of a thread. If none applies, the pointer stays null
// and the story stops.
void InkStory::Impl::MoveOnFromContainerEnd() {
  if (!state->divertedPointer.IsNull()) {
    state->CurrentPointer() = state->divertedPointer;
    // Cleared at once, so that the divert is followed a single time.
    state->divertedPointer = Pointer{};
    VisitChangedContainersDueToDivert();
    if (!state->CurrentPointer().IsNull()) return;
  }
  bool success = !state->CurrentPointer().IsNull() && IncrementContentPointer();
  if (!success) {
    bool didPop = false;
    if (state->callStack.CanPop(PushPop::Function)) {
      PopCallstack(PushPop::Function);
      // A function that ran off its end returned nothing, yet the expression that called it
      // expects a value. The test comes after the pop, so it asks about the caller's frame.
      if (state->InExpressionEvaluation()) Push(Value::VoidV());
      didPop = true;
    } else if (state->callStack.CanPopThread()) {
      state->callStack.PopThread();
      didPop = true;
    }
    // The frame uncovered by the pop still points at the content it left from, so it has to move
    // on as well, which may in turn pop further frames.
    if (didPop && !state->CurrentPointer().IsNull()) NextContent();
  }
}

inline void InkStory::Impl::Step() {
  Pointer pointer = state->CurrentPointer();
  if (pointer.IsNull()) return;
  // Containers are entered (and counted) down to their first content.
  Node* current = pointer.Resolve();
  while (current && current->kind == NodeKind::Container) {
    auto* c = static_cast<Container*>(current);
    VisitContainer(c, true);
    // An empty container has no first content to go down to. It stays the current node, and the
    // switch below does nothing with it.
    if (c->content.empty()) break;
    pointer = Pointer::StartOf(c);
    current = pointer.Resolve();
  }
  state->CurrentPointer() = pointer;
  // The pointer names a place with no content, so there is nothing to run but still somewhere to
  // go.
  if (!current) {
    NextContent();
    return;
  }
  switch (current->kind) {
    case NodeKind::Value:
    case NodeKind::Text:
    case NodeKind::Glue:
    case NodeKind::Tag:
    case NodeKind::Void: AddToStream(current); break;
    case NodeKind::Choice: ProcessChoice(static_cast<ChoiceNode*>(current)); break;
    case NodeKind::Container: break;  // an empty one
    default:
      PerformLogicAndFlowControl(current);
      // The logic ended the flow, so there is no position to advance from.
      if (state->CurrentPointer().IsNull()) return;
      break;
  }
  NextContent();
  // The thread is pushed only after the pointer has moved on, so that when it ends the story
  // resumes behind this command and does not start the thread again.
  if (current->kind == NodeKind::Command && static_cast<CommandNode*>(current)->cmd == Cmd::StartThread)
    state->callStack.PushThread();
}

// During expression evaluation content becomes values on the evaluation stack; otherwise it goes
// to the output, where a value without text leaves only a neutral item.
inline void InkStory::Impl::AddToStream(Node* current) {
  bool eval = state->InExpressionEvaluation();
  switch (current->kind) {
    case NodeKind::Value: {
      const auto* node = static_cast<const ValueNode*>(current);
      // Plain ints, floats and bools are held in the node itself; other points to a value of any
      // further type.
      if (!node->other) {
        if (!eval) PushToOutput(OutputItem::Of(OutKind::Other));
        else if (node->type == VT::Int) Push(Value::Int(node->i));
        else if (node->type == VT::Float) Push(Value::Float(node->f));
        else Push(Value::Bool(node->i != 0));
        break;
      }
      const Value& v = *node->other;
      if (eval) {
        // A pointer with context -1 is not yet tied to a call frame. The tie is made on a copy,
        // because the node is shared by every later call, which may run in another frame.
        if (v.type == VT::VarPointer && v.i == -1) {
          Value p = v;
          p.i = state->callStack.ContextForVariableNamed(v.s);
          Push(std::move(p));
        } else {
          PushCopy(v);
        }
      } else {
        PushToOutput(OutputItem::Of(OutKind::Other));
      }
      break;
    }
    case NodeKind::Text: {
      const auto* t = static_cast<const TextNode*>(current);
      if (eval) Push(Value::Str(std::string(t->text)));
      else PushContentText(t);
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
        v.s = std::string(t->text);
        Push(std::move(v));
      } else {
        PushToOutput(OutputItem::Tag(t->text));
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

// With "Hi\n" before, "Hi\n  " is no change, "Hi\n  x" goes beyond the newline, and "Hi there" has
// lost it, since its third character is a space.
InkStory::Impl::NewlineChange InkStory::Impl::CalculateNewlineChange(const std::string& prevText, const std::string& currText,
                                            size_t prevTagCount, size_t currTagCount) {
  bool newlineStillExists = currText.size() >= prevText.size() && !prevText.empty() &&
                            currText[prevText.size() - 1] == '\n';
  if (prevTagCount == currTagCount && prevText.size() == currText.size() && newlineStillExists)
    return NewlineChange::NoChange;
  // Tested before the tags, so a line whose newline was glued away goes on even if a tag has been
  // added.
  if (!newlineStillExists) return NewlineChange::NewlineRemoved;
  if (currTagCount > prevTagCount) return NewlineChange::ExtendedBeyondNewline;
  for (size_t i = prevText.size(); i < currText.size(); ++i)
    if (currText[i] != ' ' && currText[i] != '\t') return NewlineChange::ExtendedBeyondNewline;
  return NewlineChange::NoChange;
}

inline bool InkStory::Impl::ContinueSingleStep() {
  Step();
  // With nothing left to run, an invisible default choice may carry the story on. It is tried
  // before AfterStep, whose decisions depend on whether the story can continue.
  if (!state->CanContinue() && !state->callStack.ElementIsEvaluateFromGame()) TryFollowDefaultInvisibleChoice();
  return AfterStep();
}

// Returns true when the line is complete, with the state already back at the line's end. The two
// short cuts here must give the same answer as AfterStepInFull.
inline bool InkStory::Impl::AfterStep() {
  // Everything below but the snapshot's taking or dropping depends on the output alone
  // (and on the unsafe-function flag): when a step left the output as it was, only
  // that part can come out differently.
  if (afterStep_.valid && afterStep_.outputSize == state->output.size() &&
      afterStep_.outputRemovals == state->outputRemovals && !sawLookaheadUnsafeFunctionAfterNewline) {
    if (afterStep_.endsInNewline) {
      // Even with the output unchanged, the step may have used up the last content, and then there
      // is nothing to look ahead into.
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
      // The memo is brought up to date by hand: an output that grew from 4 items to 5 no longer
      // ends in a newline.
      afterStep_.outputSize++;
      afterStep_.endsInNewline = false;
      return false;
    }
  }
  return AfterStepInFull();
}

bool InkStory::Impl::AfterStepInFull() {
  // Stays invalid if the function returns true below, because the output it described is then
  // replaced.
  afterStep_.valid = false;
  bool endsInNewline = false;
  const bool inStringEvaluation = InStringEvaluation();
  // Output inside a string evaluation belongs to a value being built, not to the line, so its
  // newlines end nothing.
  if (!inStringEvaluation) {
    QuickChange quick = snapshot ? QuickNewlineChange() : QuickChange::Unknown;
    if (quick == QuickChange::ExtendedBeyondNewline) {
      // Only this exit lets the lookahead be kept for the next call; the one below always runs
      // those steps again.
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
      // A function marked as unsafe for a lookahead ends the line even when no text followed the
      // newline.
      if (change == NewlineChange::ExtendedBeyondNewline || sawLookaheadUnsafeFunctionAfterNewline) {
        EndLookahead(false);
        return true;
      } else if (change == NewlineChange::NewlineRemoved) {
        // The newline is gone, so what ran past it belongs to this line; the check below may find
        // a new newline and take a fresh snapshot.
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

void InkStory::Impl::ContinueInternal() {
  if (!state->CanContinue()) {
    // Added directly and not through AddError, so this mistake by the caller does not force the
    // story to its end.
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
    // With the memo invalid the full check runs, as the adopted output may itself end in a newline
    // and need a snapshot.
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
      // AddError ends the flow, so the closing checks below still run after the break.
      AddError(e.message, false);
      break;
    }
    if (endsInNewline) break;
    // A limit of 0 switches the check off. The count starts anew with each call, so it bounds the
    // steps of one line, not of the whole story.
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
      // Stopping is normal when choices wait or the story ended on purpose; otherwise the open
      // call frame tells which kind of return is missing.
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

const std::vector<InkChoice>& InkStory::Impl::PublicChoices() {
  if (publicChoicesDirty) {
    publicChoices.clear();
    // Choices stay hidden while there is still text to come.
    if (!state->CanContinue()) {
      for (auto& c : state->choices) {
        if (c.invisibleDefault) continue;
        InkChoice pc = c.pub;
        // The index counts visible choices only: with an invisible default between two others,
        // these get 0 and 1, so it is not a position in state->choices.
        pc.index = static_cast<int>(publicChoices.size());
        publicChoices.push_back(std::move(pc));
      }
    }
    publicChoicesDirty = false;
  }
  return publicChoices;
}
