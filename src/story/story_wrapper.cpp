/*
 * Runs one compiled ink story and turns its tagged lines into InkLineInfo records. The story is
 * built on first use; a caller then moves it to a knot, calls ProgressStory while canContinue
 * holds, and takes a choice with ChooseOption before progressing again. Line tags give speaker and
 * key, and from the third tag on also pauses, events and section reveals. Static events tell the
 * rest of the program about starts, stops, sections and variable writes. The content checks read
 * the written story text and never touch the running story.
 */
#include "story/story_wrapper.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/ink/ink.h"
#include "platform/localization/localization.h"

namespace fs = std::filesystem;

// One set of events serves all wrappers. Three of them pass the sending wrapper so that listeners
// can filter; OnRevealSection passes only the section index.
Event<StoryWrapper*, const std::string&> StoryWrapper::OnStartDialogueAtKnot;
Event<StoryWrapper*, const std::string&> StoryWrapper::OnStopDialogueKnot;
Event<int> StoryWrapper::OnRevealSection;
Event<StoryWrapper*, const std::string&, int> StoryWrapper::OnVariableChanged;

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Splits at every occurrence of `sep`, keeping empty pieces.
std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  // `sep` must not be empty, or `start` would never advance. Splitting "a, , b" at ", " gives "a",
  // "" and "b"; text without the separator comes back as a single piece.
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
}

// A decimal number in the current number format, the whole text (blanks around allowed).
bool ParseFloat(const std::string& text, float* out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtof sets errno on failure but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  float v = std::strtof(t.c_str(), &end);
  // The end pointer must reach the end of the trimmed text, so "1.5s" fails; "inf" and "nan" parse
  // but are refused as not finite. `*out` is left alone on failure.
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& text, int* out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(t.c_str(), &end, 10);
  // Where long has 64 bits the range test catches values too big for an int; where it has 32 bits
  // errno does.
  if (errno != 0 || end != t.c_str() + t.size() || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

StoryWrapper::StoryWrapper() = default;
// Destroying the owned InkStory needs its full type, which ink.h supplies here.
StoryWrapper::~StoryWrapper() = default;

std::string StoryWrapper::Label() const {
  return "StoryWrapper '" + (Path().empty() ? Name() : Path()) + "'";
}

void StoryWrapper::InitializeStory() {
  // A failed build is remembered, so the error is logged once and not on each later call, until
  // ResetState clears the flag.
  if (_story || buildFailed_) return;
  auto story = std::make_unique<InkStory>();
  std::string error;
  if (Story.text.empty()) {
    error = "no compiled story is set";
  } else if (story->LoadJson(Story.text, &error)) {
    for (const auto& w : story->LoadWarnings()) Log::Warning(Label() + ": " + w);
    // Handed over only after a successful load, so a non-null `_story` is always a loaded one.
    _story = std::move(story);
    return;
  }
  buildFailed_ = true;
  Log::Error(Label() + ": the ink story cannot be built: " + error);
}

void StoryWrapper::LogStoryErrors() {
  if (!_story) return;
  for (const auto& w : _story->CurrentWarnings()) Log::Warning(Label() + ": " + w);
  for (const auto& e : _story->CurrentErrors()) Log::Error(Label() + ": " + e);
  // Clearing the messages keeps the next call from logging them again.
  _story->ResetErrors();
}

bool StoryWrapper::MoveTo(const std::string& knotName) {
  InitializeStory();
  if (!_story) return false;
  std::string error;
  if (!_story->ChoosePathString(knotName, &error)) {
    Log::Error(Label() + ": cannot start at knot '" + knotName + "': " + error);
    return false;
  }
  LogStoryErrors();  // an approximated path is a warning
  return true;
}

void StoryWrapper::StartStoryAt(const std::string& knotName) {
  if (!MoveTo(knotName)) return;
  // Raised only after the move succeeded, so listeners find the story already at the knot.
  // JumpToKnot makes the same move without this event.
  OnStartDialogueAtKnot.Raise(this, knotName);
}

void StoryWrapper::JumpToKnot(const std::string& knotName) { MoveTo(knotName); }

// Only announces the stop; the ink story keeps its place.
void StoryWrapper::StopDialogue(const std::string& knotName) { OnStopDialogueKnot.Raise(this, knotName); }

// Neither this nor canContinue builds the story, so both are false until something else has built
// it.
bool StoryWrapper::hasChoice() const { return _story && !_story->CurrentChoices().empty(); }

bool StoryWrapper::canContinue() const { return _story && _story->CanContinue(); }

void StoryWrapper::ChooseOption(int choice) {
  // An unbuilt story has no choices to take, so this reports an error instead of building one.
  if (!_story) {
    Log::Error(Label() + ": ChooseOption(" + std::to_string(choice) + ") with no story running");
    return;
  }
  std::string error;
  if (!_story->ChooseChoiceIndex(choice, &error))
    Log::Error(Label() + ": cannot take choice " + std::to_string(choice) + ": " + error);
}

InkLineInfo StoryWrapper::ProgressStory() {
  InkLineInfo info;
  InitializeStory();
  if (!_story) return info;
  // Read before Continue, which moves the story on, possibly into another knot. The part before
  // the first dot is the knot: "intro.0.3" gives "intro", and a path without a dot is taken whole.
  std::string path = _story->CurrentPathString();
  info.Knot = path.substr(0, path.find('.'));
  std::string text = _story->Continue();
  LogStoryErrors();
  // Tags count by position: the first is the speaker, the second the key. The ink text itself is
  // not put into the record; it only serves the warning below.
  const auto& tags = _story->CurrentTags();
  if (tags.size() >= 1) info.Speaker = tags[0];
  if (tags.size() >= 2) info.Key = tags[1];
  if (tags.size() < 2 && !text.empty())
    Log::Warning(Label() + ": the line \"" + Trim(text) + "\" in knot '" + info.Knot +
                 "' lacks its speaker and key tags");
  CheckForEvents(tags, info);
  return info;
}

void StoryWrapper::CheckForEvents(const std::vector<std::string>& tags, InkLineInfo& info) {
  // Two tags are just speaker and key. From three on, all tags are scanned, those first two
  // included.
  if (tags.size() < 3) return;
  for (const std::string& piece : ExtractTags(tags)) {
    TryHandlePause(piece, info);
    TryHandleEvent(piece, info);
    TryHandleSection(piece);
  }
}

std::vector<std::string> StoryWrapper::ExtractTags(const std::vector<std::string>& tags) {
  std::vector<std::string> pieces;
  for (const std::string& tag : tags) {
    if (tag.find(',') == std::string::npos) {
      pieces.push_back(tag);
      continue;
    }
    // The separator is comma plus blank: "pause=2, event" gives "pause=2" and "event", while "a,b"
    // stays one piece.
    for (auto& p : Split(tag, ", ")) pieces.push_back(std::move(p));
  }
  return pieces;
}

void StoryWrapper::TryHandlePause(const std::string& piece, InkLineInfo& info) {
  // rfind with position 0 tests for a prefix. "pause" alone means 1 second and "Pause=2.5" means
  // 2.5; with "pause=x" the duration keeps its earlier value.
  if (Lower(piece).rfind("pause", 0) != 0) return;
  if (piece.find('=') == std::string::npos) {
    info.PauseDuration = 1.0f;
    return;
  }
  auto parts = Split(piece, "=");
  float seconds = 0.0f;
  if (parts.size() >= 2 && ParseFloat(parts[1], &seconds)) info.PauseDuration = seconds;
}

void StoryWrapper::TryHandleEvent(const std::string& piece, InkLineInfo& info) {
  // The tag is only a marker, matched in lower case anywhere in the piece; the event is identified
  // by the line's own key.
  if (piece.find("event") != std::string::npos) info.EventKey = info.Key;
}

void StoryWrapper::TryHandleSection(const std::string& piece) {
  if (Lower(piece).find("section") == std::string::npos) return;
  // Without listeners the piece is not parsed, so a malformed one is not warned about either.
  if (OnRevealSection.Empty()) return;
  auto parts = Split(piece, ".");
  int number = 0;
  if (parts.size() < 2 || !ParseInt(parts[1], &number)) {
    Log::Warning(Label() + ": section tag \"" + piece + "\" has no section number (write \"section.N\")");
    return;
  }
  // Tags count sections from 1, listeners from 0: "section.3" raises 2.
  OnRevealSection.Raise(number - 1);
}

void StoryWrapper::SetVariable(const std::string& name, int variableValue) {
  InitializeStory();
  if (!_story) return;
  std::string error;
  if (!_story->SetVariable(name, variableValue, &error)) {
    Log::Error(Label() + ": cannot set ink variable '" + name + "': " + error);
    return;
  }
  // Comes after ink accepted the value, so a listener that reads the variable gets the new one; a
  // refused write raises nothing.
  OnVariableChanged.Raise(this, name, variableValue);
}

// Going through SetVariable lets listeners hear the increase. A float variable is rounded first:
// 2.5 reads as 2 and 3 is written.
void StoryWrapper::IncreaseIntVariable(const std::string& name) { SetVariable(name, GetVariable<int>(name) + 1); }

// `kind` selects the result field: 0 int, 1 float, 2 double, 3 bool, 4 string. Int and float
// values convert into each other, but bools and strings must match exactly. `ok` is set only when
// a field was filled.
StoryWrapper::VariableRead StoryWrapper::ReadVariable(const std::string& name, int kind, const char* typeName) {
  VariableRead r;
  InitializeStory();
  if (!_story) {
    Log::Error("Error accessing Ink variable '" + name + "': the story could not be built");
    return r;
  }
  InkValue v = _story->GetVariable(name);
  bool numeric = v.type == InkValueType::Int || v.type == InkValueType::Float;
  bool wantsNumber = kind <= 2;
  if (numeric && wantsNumber) {
    double value = v.type == InkValueType::Int ? static_cast<double>(v.intValue) : static_cast<double>(v.floatValue);
    if (kind == 0) {
      double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
      // Tested before the cast, because casting a double outside the int range is undefined.
      if (!std::isfinite(rounded) || rounded < INT32_MIN || rounded > INT32_MAX) {
        Log::Error("Error accessing Ink variable '" + name + "': value " + v.ToString() + " does not fit an int");
        return r;
      }
      r.i = static_cast<int>(rounded);
    } else if (kind == 1) {
      r.f = static_cast<float>(value);
    } else {
      r.d = value;
    }
    r.ok = true;
    return r;
  }
  if (kind == 3 && v.type == InkValueType::Bool) {
    r.b = v.boolValue;
    r.ok = true;
    return r;
  }
  if (kind == 4 && v.type == InkValueType::String) {
    r.s = v.text;
    r.ok = true;
    return r;
  }
  Log::Error("Variable '" + name + "' exists but is not of type " + typeName +
             ". Found type: " + InkValueTypeName(v.type));
  return r;
}

void StoryWrapper::ResetState() {
  if (_story) _story->ResetState();
  // Dropping the object loses place, variables and visit counts; the next use builds afresh from
  // Story.text, even after an earlier failure.
  _story.reset();
  buildFailed_ = false;
}

bool StoryWrapper::HasKnot(const std::string& path) const {
  // A story of its own, so the live one keeps its place, call stack and visit counts.
  // A path ink could only approximate counts as missing.
  InkStory story;
  // The order matters: the warnings say something about `path` only after ChoosePathString has
  // run. The whole story is loaded again on each call, which makes this costly in a loop.
  return !Story.text.empty() && story.LoadJson(Story.text) && story.ChoosePathString(path) &&
         story.CurrentWarnings().empty() && !story.HasError();
}

void StoryWrapper::CheckKnot(ContentCheck& check, const char* field, const StoryWrapper* story,
                             const std::string& knot) {
  // An unset story, an empty story text or an empty knot name passes silently here, as there is
  // nothing to look up.
  if (!story || story->Story.text.empty() || knot.empty() || story->HasKnot(knot)) return;
  check.Error(field, "knot '" + knot + "' is not in story '" + story->Story.path + "'");
}

void StoryWrapper::CheckContent(ContentCheck& check) const {
  if (Story.text.empty()) return;
  std::vector<InkWrittenLine> lines;
  std::string error;
  if (!InkScanWrittenLines(Story.text, lines, &error)) {
    check.Error("Story", error);
    return;
  }
  // Speakers are checked before the localization test, so they are covered even when no
  // localization is running.
  CheckSpeakers(check, lines);
  if (!Localization::IsInitialized()) return;
  // A story in which no line has a key can do without a table.
  bool keyed = false;
  for (const InkWrittenLine& line : lines) keyed = keyed || line.tags.size() >= 2;
  if (keyed && LocalizedStringTable.empty()) {
    check.Error("LocalizedStringTable", "is not set; no line of story '" + Story.path + "' can show its text");
    return;
  }
  // Holds key and locale joined by a line break, so a key used on many lines is reported once per
  // locale, with the knot of its first use.
  std::set<std::string> reported;
  for (const InkWrittenLine& line : lines) {
    if (line.tags.size() < 2 || line.tags[1].empty()) continue;  // no key, or one built at run time
    const std::string& key = line.tags[1];
    for (const Locale& locale : Localization::AvailableLocales())
      if (!Localization::TryGetString(LocalizedStringTable, key, locale.code) &&
          reported.insert(key + "\n" + locale.code).second)
        check.Error("LocalizedStringTable", "story '" + Story.path + "' knot '" + line.knot + "': key '" + key +
                                                "' is missing from table '" + LocalizedStringTable + "' in '" +
                                                locale.code + "'");
  }
}

void StoryWrapper::CheckSpeakers(ContentCheck& check, const std::vector<InkWrittenLine>& lines) const {
  // A line's first tag names its speaker's identity, the SpeakerVisuals asset of that
  // file stem; without one the runner cannot show the line as anybody's.
  std::set<std::string> identities;
  for (const std::string& file : check.Context().GetContent().AssetFilesOfType("SpeakerVisuals"))
    identities.insert(fs::path(file).stem().string());
  std::set<std::string> reported;
  for (const InkWrittenLine& line : lines) {
    if (line.tags.empty() || line.tags[0].empty()) continue;  // untagged, or built at run time
    const std::string& speaker = line.tags[0];
    // The insert succeeds only the first time, so an unknown speaker with many lines gives one
    // error.
    if (!identities.count(speaker) && reported.insert(speaker).second)
      check.Error("Story", "story '" + Story.path + "' knot '" + line.knot + "': speaker '" + speaker +
                               "' names no SpeakerVisuals asset (a '" + speaker + ".json' identity)");
  }
}

void RegisterStoryTypes(TypeRegistry& registry) { registry.Add<StoryWrapper>("StoryWrapper"); }
