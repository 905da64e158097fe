#pragma once
// The ink story runtime: plays stories compiled to ink's JSON format (inkVersion 21,
// also reading 19 and 20). Behaviour follows the reference player: the same text,
// tags, choices, visit counts, number printing and runtime error messages.
//
// A story never throws towards the caller. Load and path errors come back as `false`
// plus a message; errors while continuing stop the story (CanContinue() turns false)
// and are listed by CurrentErrors().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A value of an ink variable as the game sees it.
enum class InkValueType { None, Int, Float, Bool, String, List, DivertTarget };

struct InkValue {
  InkValueType type = InkValueType::None;  // None: no such variable / no value
  int intValue = 0;                        // Int
  float floatValue = 0.0f;                 // Float
  bool boolValue = false;                  // Bool
  std::string text;  // String: the text; List: the items as printed; DivertTarget: the path

  static InkValue Int(int v);
  static InkValue Float(float v);
  static InkValue Bool(bool v);
  static InkValue String(std::string v);
  bool IsNone() const { return type == InkValueType::None; }
  // The value as ink prints it ("" for None).
  std::string ToString() const;
};

// Name of a value type as used in messages: "int", "float", "bool", "string", "list",
// "divert", "" for None.
const char* InkValueTypeName(InkValueType type);

struct InkChoice {
  int index = 0;                  // position in CurrentChoices(), what ChooseChoiceIndex takes
  std::string text;               // the choice's text, trimmed of blanks
  std::vector<std::string> tags;  // choice tags, in order
  std::string targetPath;         // path of the content the choice leads to
};

class InkStory {
 public:
  // The newest and oldest compiled format versions this runtime reads.
  static constexpr int kInkVersionCurrent = 21;
  static constexpr int kInkVersionMinimum = 19;

  InkStory();
  ~InkStory();
  InkStory(InkStory&&) noexcept;
  InkStory& operator=(InkStory&&) noexcept;
  InkStory(const InkStory&) = delete;
  InkStory& operator=(const InkStory&) = delete;

  // Loads a compiled story (a leading UTF-8 byte-order mark is skipped) and runs its
  // global declarations. On failure returns false, fills *error and leaves the story
  // unloaded. Replaces any story loaded before.
  bool LoadJson(std::string_view json, std::string* error = nullptr);
  bool IsLoaded() const;
  // Warnings of the load, e.g. an older but readable format version.
  const std::vector<std::string>& LoadWarnings() const;

  // True when Continue() can produce another line (false at a choice point, at the end
  // and after a runtime error).
  bool CanContinue() const;
  // Runs to the end of the next line and returns its text (with its newline), the same
  // string as CurrentText(): valid until the next Continue(). Calling it when
  // !CanContinue() records an error and returns "".
  const std::string& Continue();
  // Continues until a choice point or the end; returns all text.
  std::string ContinueMaximally();
  // Text and tags of the last Continue().
  const std::string& CurrentText() const;
  const std::vector<std::string>& CurrentTags() const;

  // The choices on offer (empty while the story can continue).
  const std::vector<InkChoice>& CurrentChoices() const;
  // Takes a choice by its index; false with *error when out of range.
  bool ChooseChoiceIndex(int index, std::string* error = nullptr);
  // Moves to a knot, "knot.stitch" or any other path, resetting the call stack and the
  // current choices. False with *error when the path does not exist.
  bool ChoosePathString(std::string_view path, std::string* error = nullptr);
  // Path of the content the story will run next ("" at the end / before any content).
  std::string CurrentPathString() const;

  // A global variable's value (None when the story has no such variable).
  InkValue GetVariable(std::string_view name) const;
  // Sets a declared global variable (to any type, replacing what it held). False with
  // *error when the story declares no such variable.
  bool SetVariable(std::string_view name, const InkValue& value, std::string* error = nullptr);
  bool SetVariable(std::string_view name, int value, std::string* error = nullptr) {
    return SetVariable(name, InkValue::Int(value), error);
  }

  // Back to the start: globals re-initialised, visit counts and turn count cleared.
  void ResetState();

  // Runtime errors and warnings in the reference player's wording ("RUNTIME ERROR: ...").
  const std::vector<std::string>& CurrentErrors() const;
  const std::vector<std::string>& CurrentWarnings() const;
  bool HasError() const;
  void ResetErrors();

  // Tags at the very top of the story / at the start of a knot or stitch.
  std::vector<std::string> GlobalTags();
  std::vector<std::string> TagsForContentAtPath(std::string_view path);
  // How often the container at a path (knot, stitch, ...) has been visited; -1 if none.
  int VisitCountAtPath(std::string_view path) const;

  // External functions. Unbound externals fall back to the ink function of the same name
  // when fallbacks are allowed (the default, as in the command-line player).
  using ExternalFunction = std::function<InkValue(const std::vector<InkValue>& args)>;
  void BindExternalFunction(const std::string& name, ExternalFunction fn, bool lookaheadSafe = true);
  void UnbindExternalFunction(const std::string& name);
  void SetAllowExternalFunctionFallbacks(bool allow);

  // Seed of shuffles, RANDOM and LIST_RANDOM (the state starts with a random one).
  void SetRandomSeed(int seed);

  // A guard against content that loops without producing a line: a Continue() that
  // runs more steps than this stops with an error. 0 disables it.
  void SetStepLimitPerContinue(std::uint64_t steps);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A line of a compiled story as it is written, found without running the story (for
// content checks): the knot it is written in ("" before the first knot) and its tags,
// trimmed as the runtime trims them. A tag built from evaluated content has no fixed
// text: it is listed as "" and `dynamicTags` is set.
struct InkWrittenLine {
  std::string knot;
  std::vector<std::string> tags;
  bool dynamicTags = false;
};

// Lists every line of a compiled story that carries tags, in the order written. A line
// is what lies between two newlines of one container (text inside a conditional or a
// choice is its own line). False with *error when the JSON is not a compiled story.
bool InkScanWrittenLines(std::string_view json, std::vector<InkWrittenLine>& out, std::string* error = nullptr);
