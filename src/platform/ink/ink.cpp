// The story's public face: InkStory and InkValue over the player in InkStory::Impl.

#include "platform/ink/ink.h"

#include <string>

#include "platform/ink/detail/story.h"

// --- public value helpers -------------------------------------------------------------
InkValue InkValue::Int(int v) {
  // Only the member that matches type is filled; the others keep their defaults, so a reader must
  // check type before picking a field.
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
    // String, List and DivertTarget all keep their printable form in text, so one branch serves
    // the three.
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
  // Reached only by a value outside the listed enumerators, for instance one cast from an int.
  return "";
}

// --- InkStory -------------------------------------------------------------------------
InkStory::InkStory() : impl_(std::make_unique<Impl>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Impl to destroy
// it.
InkStory::~InkStory() = default;
// A moved-from story holds a null impl_, which the other methods dereference unchecked. It may
// only be destroyed or assigned to.
InkStory::InkStory(InkStory&&) noexcept = default;
InkStory& InkStory::operator=(InkStory&&) noexcept = default;

bool InkStory::LoadJson(std::string_view json, std::string* error) {
  // Parsing fills a separate Impl, so the running story is untouched until the outcome is known.
  auto fresh = std::make_unique<Impl>();
  std::string message;
  if (!LoadStoryJson(json, &fresh->data, &message, &fresh->loadWarnings)) {
    if (error) *error = message;
    // A failed load drops the old story along with its bound functions, fallback setting and step
    // limit, since a blank Impl replaces them all.
    impl_ = std::make_unique<Impl>();
    return false;
  }
  // Host settings outlive a successful load. They must be taken over before the assignment to
  // impl_ below destroys the old Impl.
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
  // Cleared before running, so messages left by earlier calls don't mix with those of this line.
  s.state->errors.clear();
  s.state->warnings.clear();
  s.ContinueInternal();
  // The line's text and tags move out of the state's caches (which are then marked stale
  // and rebuilt from the output if asked again) instead of being copied.
  s.CurrentText();
  // Called, like CurrentText above, only to bring the state's cache up to date; the swaps below
  // need both filled.
  s.CurrentTags();
  std::swap(s.lastText, s.state->text);
  std::swap(s.lastTags, s.state->tags);
  // After the swaps the state's caches hold the previous line's text and tags, so they must not be
  // taken for current.
  s.state->textDirty = s.state->tagsDirty = true;
  return s.lastText;
}

// Each line is appended before the next Continue() overwrites the string that the returned
// reference points to.
std::string InkStory::ContinueMaximally() {
  std::string all;
  while (CanContinue()) all += Continue();
  return all;
}

const std::string& InkStory::CurrentText() const { return impl_->lastText; }
const std::vector<std::string>& InkStory::CurrentTags() const { return impl_->lastTags; }

const std::vector<InkChoice>& InkStory::CurrentChoices() const {
  // The function returns a reference, so the empty list has to outlive the call.
  static const std::vector<InkChoice> kNone;
  if (!impl_->loaded) return kNone;
  return impl_->PublicChoices();
}

bool InkStory::ChooseChoiceIndex(int index, std::string* error) {
  Impl& s = *impl_;
  // An unloaded story yields an empty list here, so every index fails the range check and the
  // state below is never reached.
  const auto& choices = CurrentChoices();
  if (index < 0 || index >= static_cast<int>(choices.size())) {
    if (error) *error = "choice out of range";
    return false;
  }
  // Find the internal record behind the visible index.
  int visible = -1;
  for (auto& c : s.state->choices) {
    // Hidden defaults take no number. With records A, hidden, B, index 1 skips the hidden one and
    // selects B, the third record.
    if (c.invisibleDefault) continue;
    if (++visible == index) {
      ChoiceRec chosen = std::move(c);  // the choices are cleared by ChoosePath
      s.DropLookahead();
      s.state->errors.clear();
      s.state->warnings.clear();
      // The thread stored with the choice becomes current before ChoosePath runs, so the jump
      // starts from the choice's own call stack.
      s.state->callStack.SetCurrentThread(std::move(chosen.thread));
      try {
        s.ChoosePath(Pointer::StartOf(chosen.target), true);
      } catch (const StoryError& e) {
        // The failure goes into the story's error list as well as *error, whereas ChoosePathString
        // reports only through *error.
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
  // The old position is given up before the path is resolved, so a failed call does not return the
  // story to where it was.
  s.state->ForceEnd();
  s.publicChoicesDirty = true;
  try {
    Pointer p = s.PointerAtPath(Path::Parse(path));
    // Turning a null pointer into a StoryError lets unresolved paths share the handler below with
    // errors thrown during the jump.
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
  // The newest value wins: pending patch, then globals, then declared defaults. If the patch holds
  // 5 and globals holds 3, the result is 5.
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
  // Declaration is judged by defaultGlobals, so this call can't create a variable. An unloaded
  // story gets the same message.
  if (!s.loaded || !s.defaultGlobals.count(n)) {
    if (error) *error = "Cannot assign to a variable (" + n + ") that hasn't been declared in the story";
    return false;
  }
  if (value.type == InkValueType::None) {
    if (error) *error = "Cannot pass null to VariableState";
    return false;
  }
  // Lookahead is dropped before the write, so the new value is set on the state that remains.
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
  // An approximate match counts as not found; otherwise a mistyped path could return the tags of
  // some other container.
  Container* c = r.approximate ? nullptr : r.container();
  // Leading content may be nested, so the walk follows first children until a container starts
  // with something else or is empty.
  while (c && !c->content.empty() && c->content[0]->kind == NodeKind::Container)
    c = static_cast<Container*>(c->content[0]);
  if (!c) return tags;
  // Nodes are read without running them. BeginTag, "a", EndTag, "Hello" gives one tag, "a", and
  // stops at "Hello". Evaluated content inside a tag also ends the scan, keeping what was
  // collected so far.
  bool inTag = false;
  for (Node* n : c->content) {
    if (n->kind == NodeKind::Command) {
      auto cmd = static_cast<CommandNode*>(n)->cmd;
      if (cmd == Cmd::BeginTag) inTag = true;
      else if (cmd == Cmd::EndTag) inTag = false;
      else break;
    } else if (inTag) {
      if (n->kind == NodeKind::Text)
        tags.emplace_back(static_cast<TextNode*>(n)->text);
      else
        break;
    } else if (n->kind == NodeKind::Tag) {
      tags.emplace_back(static_cast<TagNode*>(n)->text);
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
  // -1 also covers a container that exists but doesn't count visits, while 0 means it is counted
  // and not yet visited.
  if (!c || !c->countVisits) return -1;
  // A count in the pending patch is newer than the one in visits, so it is checked first.
  if (s.state->patching) {
    auto it = s.state->patchVisits.find(c->countId);
    if (it != s.state->patchVisits.end()) return it->second;
  }
  return s.visits[c->countId];
}

void InkStory::BindExternalFunction(const std::string& name, ExternalFunction fn, bool lookaheadSafe) {
  impl_->DropLookahead();
  // Binding a name again replaces the earlier function and its lookaheadSafe flag.
  impl_->externals[name] = Impl::External{std::move(fn), lookaheadSafe};
}
void InkStory::UnbindExternalFunction(const std::string& name) {
  impl_->DropLookahead();
  // Erasing a name that was never bound does nothing.
  impl_->externals.erase(name);
}
void InkStory::SetAllowExternalFunctionFallbacks(bool allow) {
  impl_->DropLookahead();
  impl_->allowFallbacks = allow;
}

void InkStory::SetRandomSeed(int seed) {
  impl_->DropLookahead();
  impl_->state->storySeed = seed;
  // The previous random value is reset with the seed, so setting the same seed again restarts from
  // the same point.
  impl_->state->previousRandom = 0;
}

// The limit is kept across a successful LoadJson, but a failed one puts back the default.
void InkStory::SetStepLimitPerContinue(std::uint64_t steps) { impl_->stepLimit = steps; }
