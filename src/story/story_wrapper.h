#pragma once
// The ink story of a level (or of one component) with its line-tag convention.
//
// A line is never shown as ink wrote it: its first tag names the speaker (a
// SpeakerVisuals asset), its second is the key of the line's text in the story's
// localized string table, and from three tags on, every tag is read for extras:
//   "pause" (1 s) or "pause=2.5"        pause before the line is shown
//   anything containing "event"        dialogue events fire under the line's key
//   "section.N"                        reveals puzzle section N (OnRevealSection(N-1))
// A tag with commas is split at each ", " first ("pause, event, section.2").

#include <memory>
#include <string>
#include <type_traits>

#include "platform/content/content.h"
#include "platform/core/core.h"

class InkStory;
struct InkWrittenLine;

// One fetched line.
struct InkLineInfo {
  std::string Speaker;         // tag 1: name of a SpeakerVisuals asset
  std::string Key;             // tag 2: localization key of the line's text
  std::string Knot;            // the knot the line belongs to (stitches reported by their knot)
  std::string EventKey;        // == Key for event lines, "" otherwise
  float PauseDuration = 0.0f;  // seconds before the line is shown; 0 = none

  bool HasEvent() const { return EventKey != ""; }
  bool HasPause() const { return PauseDuration > 0.0f; }
};

// Data asset holding one compiled ink story. The runtime story is built on first use
// and shared by everything that references the asset, so its position, visit counts
// and variables survive scene loads until ResetState.
class StoryWrapper : public DataAsset {
 public:
  int LevelIndex = 0;                // configured; nothing reads it
  TextAsset Story;                   // the compiled ink story ("text:stories/level01.json")
  std::string LocalizedStringTable;  // string table with the texts of the lines' keys

  // Process-wide notifications shared by all wrappers.
  static Event<StoryWrapper*, const std::string&> OnStartDialogueAtKnot;  // wrapper, knot
  static Event<StoryWrapper*, const std::string&> OnStopDialogueKnot;     // wrapper, knot
  static Event<int> OnRevealSection;                                      // 0-based section index
  static Event<StoryWrapper*, const std::string&, int> OnVariableChanged;  // wrapper, name, value

  StoryWrapper();
  ~StoryWrapper() override;

  // Builds the runtime story if there is none (a broken story is logged once and left
  // unbuilt until ResetState).
  virtual void InitializeStory();
  // Moves the story to a knot (or "knot.stitch"), call stack reset, then raises
  // OnStartDialogueAtKnot. An unknown knot is logged and nothing is raised.
  void StartStoryAt(const std::string& knotName);
  // The same move without the notification (ambient lines).
  void JumpToKnot(const std::string& knotName);
  // Raises OnStopDialogueKnot; nothing else.
  void StopDialogue(const std::string& knotName);

  bool hasChoice() const;    // the story offers one or more choices
  bool canContinue() const;  // the story can continue (false before it is built)
  void ChooseOption(int choice);
  // Continues one line and reads its tags. Callers check canContinue() first.
  InkLineInfo ProgressStory();

  // Writes a global as an int (whatever it held before) and raises OnVariableChanged.
  void SetVariable(const std::string& name, int variableValue);
  void IncreaseIntVariable(const std::string& name);
  // Reads a global as T (int, float, double, bool or std::string). Numbers convert
  // between int and float (to int by rounding, halves to even); anything else is
  // logged and answered with T's default.
  template <class T>
  T GetVariable(const std::string& variableName);

  // Discards the runtime story; the next use builds a fresh one from Story.
  void ResetState();

  // The story has this knot or "knot.stitch" (read from the compiled story; the runtime
  // story is not touched). False without a story.
  bool HasKnot(const std::string& path) const;
  // The content check of a component that starts `knot` of `story`: an error on `field`
  // when the story is set and lacks the knot. Nothing when either is unset (the
  // component reports those itself).
  static void CheckKnot(ContentCheck& check, const char* field, const StoryWrapper* story, const std::string& knot);

  // The runtime story, null before it is built (dialogue code and tests).
  InkStory* Runtime() const { return _story.get(); }

  template <class B>
  static void Describe(B& t) {
    t.Field("LevelIndex", &StoryWrapper::LevelIndex);
    t.Field("Story", &StoryWrapper::Story);
    t.Field("LocalizedStringTable", &StoryWrapper::LocalizedStringTable);
    t.Operation("StartStoryAt", &StoryWrapper::StartStoryAt);
    t.Operation("JumpToKnot", &StoryWrapper::JumpToKnot);
    t.Operation("StopDialogue", &StoryWrapper::StopDialogue);
    t.Operation("ChooseOption", &StoryWrapper::ChooseOption);
    t.Operation("IncreaseIntVariable", &StoryWrapper::IncreaseIntVariable);
    t.Operation("ResetState", &StoryWrapper::ResetState);
    t.Check(&StoryWrapper::CheckContent);
  }
  // Every line key of the story is in the string table in every locale (checked once
  // the localization is initialised, as in --check-content and in the game).
  void CheckContent(ContentCheck& check) const;

 private:
  // The tag convention, step by step.
  void CheckForEvents(const std::vector<std::string>& tags, InkLineInfo& info);
  static std::vector<std::string> ExtractTags(const std::vector<std::string>& tags);
  static void TryHandlePause(const std::string& piece, InkLineInfo& info);
  static void TryHandleEvent(const std::string& piece, InkLineInfo& info);
  void TryHandleSection(const std::string& piece);

  // The variable read behind GetVariable: kind 0 int, 1 float, 2 double, 3 bool, 4 string.
  struct VariableRead {
    bool ok = false;
    int i = 0;
    float f = 0.0f;
    double d = 0.0;
    bool b = false;
    std::string s;
  };
  VariableRead ReadVariable(const std::string& name, int kind, const char* typeName);
  bool MoveTo(const std::string& knotName);
  void CheckSpeakers(ContentCheck& check, const std::vector<InkWrittenLine>& lines) const;
  std::string Label() const;
  void LogStoryErrors();

  std::unique_ptr<InkStory> _story;
  bool buildFailed_ = false;
};

template <class T>
T StoryWrapper::GetVariable(const std::string& variableName) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, int>) {
    return ReadVariable(variableName, 0, "int").i;
  } else if constexpr (std::is_same_v<U, float>) {
    return ReadVariable(variableName, 1, "float").f;
  } else if constexpr (std::is_same_v<U, double>) {
    return ReadVariable(variableName, 2, "double").d;
  } else if constexpr (std::is_same_v<U, bool>) {
    return ReadVariable(variableName, 3, "bool").b;
  } else if constexpr (std::is_same_v<U, std::string>) {
    return ReadVariable(variableName, 4, "string").s;
  } else {
    static_assert(sizeof(U) == 0, "ink variables are read as int, float, double, bool or std::string");
  }
}

// Registers StoryWrapper.
void RegisterStoryTypes(TypeRegistry& registry);
