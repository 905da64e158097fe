#pragma once
// Story triggers: scene reactions to ink variables. A VariableCondition compares
// one variable of a story with an integer; the triggers act once it holds, tested
// at their start and again whenever code writes a variable of their story
// (StoryWrapper::SetVariable), or after every finished dialogue
// (ListenToStoryVariable, which so also sees values the ink story set itself).
// SetStoryVariableByWorldFact goes the other way: a world fact writes a variable.

#include <string>
#include <utility>
#include <vector>

#include "platform/content/content.h"
#include "story/story_wrapper.h"

class DialogueHandler;

// The story's value stands left of the comparison, `_variableValue` right of it.
struct VariableCondition {
  enum class Condition { EqualHigher = 0, Equal = 1, EqualLower = 2 };

  int _variableValue = 0;
  std::string _variableName;  // an ink global variable
  Condition _condition = Condition::EqualHigher;

  template <class B>
  static void Describe(B& t) {
    t.Field("_variableValue", &VariableCondition::_variableValue);
    t.Field("_variableName", &VariableCondition::_variableName);
    t.Field("_condition", &VariableCondition::_condition);
  }

  // Reads the variable as a number (a missing or non-numeric one is logged by the
  // story and reads as 0) and compares; false without a story or for an unknown
  // comparison.
  bool IsStatisfied(StoryWrapper* storyWrapper) const;
};

template <>
struct EnumNames<VariableCondition::Condition> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"EqualHigher", 0}, {"Equal", 1}, {"EqualLower", 2}};
};

// Common part of the two triggers that listen to variable writes: while active it
// hears StoryWrapper::OnVariableChanged; at its start and on every write of a
// variable of `_storyWrapper` it triggers once the condition holds.
class StoryTrigger : public Component {
 public:
  Ref<StoryWrapper> _storyWrapper;
  VariableCondition _condition;

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyWrapper", &StoryTrigger::_storyWrapper);
    t.Field("_condition", &StoryTrigger::_condition);
    t.Check(&StoryTrigger::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // The condition holds on `_storyWrapper`.
  bool CanTrigger() const { return _condition.IsStatisfied(_storyWrapper.Get()); }

  void OnEnable() override;
  void OnDisable() override { written_.Reset(); }
  void Start() override;

 protected:
  virtual void Trigger() = 0;
  // Trigger, after the trace line naming this object and its variable.
  void Fire();

 private:
  void VariableUpdate(StoryWrapper* story, const std::string& name, int value);
  Subscription written_;
};

// Deactivates its own object once the condition holds.
class StoryTrigger_DisableGameObject : public StoryTrigger {
 protected:
  void Trigger() override { Owner().SetActive(false); }
};

// Fires `_event` once the condition holds, then (by default) deactivates its own object.
class StoryTrigger_RaiseEvent : public StoryTrigger {
 public:
  ConfiguredEvent<> _event;
  bool _disableAfterwards = true;

  template <class B>
  static void Describe(B& t) {
    StoryTrigger::Describe(t);
    t.Field("_event", &StoryTrigger_RaiseEvent::_event);
    t.Field("_disableAfterwards", &StoryTrigger_RaiseEvent::_disableAfterwards);
    t.Operation("CheckTrigger", &StoryTrigger_RaiseEvent::CheckTrigger);
  }

  // Triggers now if the condition holds.
  void CheckTrigger() {
    if (CanTrigger()) Fire();
  }

 protected:
  void Trigger() override;
};

// After every finished dialogue of its runner, whatever its knots: once the condition
// holds, fires `_onConditionStatisfied`, then sets its own object inactive when
// `_disableAfterwards` and active otherwise.
class ListenToStoryVariable : public Component {
 public:
  Ref<DialogueHandler> _dialogueHandler;  // the runner (default: the registered one)
  Ref<StoryWrapper> _storyWrapper;
  VariableCondition _condition;
  bool _disableAfterwards = true;
  ConfiguredEvent<> _onConditionStatisfied;

  template <class B>
  static void Describe(B& t) {
    t.Field("_dialogueHandler", &ListenToStoryVariable::_dialogueHandler);
    t.Field("_storyWrapper", &ListenToStoryVariable::_storyWrapper);
    t.Field("_condition", &ListenToStoryVariable::_condition);
    t.Field("_disableAfterwards", &ListenToStoryVariable::_disableAfterwards);
    t.Field("_onConditionStatisfied", &ListenToStoryVariable::_onConditionStatisfied);
    t.Check(&ListenToStoryVariable::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;
  void OnDisable() override { finished_.Reset(); }

 private:
  void CheckCondition(const std::vector<std::string>& knots);
  Subscription finished_;
};

// Writes `_variableValue` into `_storyVariable` of `_storyWrapper` when the world fact
// `_worldFact` is present at its start or added later, then deactivates its object.
class SetStoryVariableByWorldFact : public Component {
 public:
  Ref<StoryWrapper> _storyWrapper;
  std::string _worldFact;
  std::string _storyVariable;
  int _variableValue = 0;

  template <class B>
  static void Describe(B& t) {
    t.Field("_storyWrapper", &SetStoryVariableByWorldFact::_storyWrapper);
    t.Field("_worldFact", &SetStoryVariableByWorldFact::_worldFact);
    t.Field("_storyVariable", &SetStoryVariableByWorldFact::_storyVariable);
    t.Field("_variableValue", &SetStoryVariableByWorldFact::_variableValue);
    t.Check(&SetStoryVariableByWorldFact::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;
  void OnDisable() override { added_.Reset(); }
  void Start() override;

 private:
  void SetVariable(const std::string& worldFact);
  Subscription added_;
};
