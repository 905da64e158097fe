/*
 * Connects ink variables with the scene in both directions. A matching world fact goes through
 * StoryWrapper::SetVariable, whose OnVariableChanged event makes the active StoryTriggers re-test
 * their conditions, while ListenToStoryVariable waits for its runner to finish a knot. Each
 * component subscribes in OnEnable and drops the subscription in OnDisable, so an inactive object
 * reacts to nothing.
 */
#include "story/story_triggers.h"

#include "foundation/singleton.h"
#include "foundation/world_facts.h"
#include "story/dialogue_handler.h"

// Reading a float keeps fractions: an ink value of 2.6 is not Equal to 3, though read as an int it
// would round to 3.
bool VariableCondition::IsStatisfied(StoryWrapper* storyWrapper) const {
  if (!storyWrapper) return false;
  float value = storyWrapper->GetVariable<float>(_variableName);
  switch (_condition) {
    case Condition::EqualHigher: return value >= static_cast<float>(_variableValue);
    case Condition::Equal: return value == static_cast<float>(_variableValue);
    case Condition::EqualLower: return value <= static_cast<float>(_variableValue);
  }
  return false;
}

namespace {
void CheckVariable(ContentCheck& check, const Ref<StoryWrapper>& story, const VariableCondition& condition) {
  if (!story) check.Error("_storyWrapper", "is not set; the condition never holds");
  // An empty name does not switch the condition off: with the value read as 0, Equal or EqualLower
  // against 0 holds.
  if (condition._variableName.empty()) check.Error("_condition", "names no variable; it reads as 0");
}

// The proof line of a trigger that fires.
void TraceMet(const SceneObject& owner, const VariableCondition& condition) {
  if (Log::Tracing()) Log::Trace("Story trigger met: " + owner.Name() + " (" + condition._variableName + ")");
}
}  // namespace

// ---------------------------------------------------------------------------
// StoryTrigger

void StoryTrigger::CheckContent(ContentCheck& check) const { CheckVariable(check, _storyWrapper, _condition); }

void StoryTrigger::OnEnable() {
  // The event is static and reports the writes of all wrappers, hence the story comparison in
  // VariableUpdate.
  written_ = StoryWrapper::OnVariableChanged.Subscribe(
      [this](StoryWrapper* story, const std::string& name, int value) { VariableUpdate(story, name, value); });
}

void StoryTrigger::Start() {
  // A value written before this object listened raises no further event, so it is tested once
  // here.
  if (CanTrigger()) Fire();
}

void StoryTrigger::Fire() {
  TraceMet(Owner(), _condition);
  Trigger();
}

void StoryTrigger::VariableUpdate(StoryWrapper* story, const std::string&, int) {
  // Any write on this story re-tests the condition, whichever variable it wrote.
  if (story == _storyWrapper.Get() && story && CanTrigger()) Fire();
}

void StoryTrigger_RaiseEvent::Trigger() {
  // The event goes out while the owner is still active; deactivating comes second.
  _event.Invoke();
  if (_disableAfterwards) Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// ListenToStoryVariable

void ListenToStoryVariable::CheckContent(ContentCheck& check) const {
  CheckVariable(check, _storyWrapper, _condition);
}

void ListenToStoryVariable::OnEnable() {
  // A runner set in the scene wins; one found through the registry is kept in the field for later
  // activations.
  if (!_dialogueHandler)
    if (Referencer* r = Referencer::Instance()) _dialogueHandler = r->Get<DialogueHandler>();
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // the registry logged the missing runner: nothing is heard
  finished_ = runner->OnFinishingKnot.Subscribe([this](const std::vector<std::string>& knots) { CheckCondition(knots); });
}

void ListenToStoryVariable::CheckCondition(const std::vector<std::string>&) {
  if (!_condition.IsStatisfied(_storyWrapper.Get())) return;
  TraceMet(Owner(), _condition);
  _onConditionStatisfied.Invoke();
  // With `_disableAfterwards` false this is SetActive(true), which also undoes a deactivation made
  // by a listener of the event above.
  Owner().SetActive(!_disableAfterwards);
}

// ---------------------------------------------------------------------------
// SetStoryVariableByWorldFact

void SetStoryVariableByWorldFact::CheckContent(ContentCheck& check) const {
  if (!_storyWrapper) check.Error("_storyWrapper", "is not set; no variable is written");
  if (_worldFact.empty()) check.Error("_worldFact", "is empty; no fact ever writes the variable");
  if (_storyVariable.empty()) check.Error("_storyVariable", "is empty; no variable is written");
}

void SetStoryVariableByWorldFact::OnEnable() {
  added_ = WorldFacts::OnFactAdded.Subscribe([this](const std::string& fact) { SetVariable(fact); });
}

void SetStoryVariableByWorldFact::Start() {
  // A fact that is already present is not announced again, so it is looked up here.
  if (WorldFacts::Has(_worldFact)) SetVariable(_worldFact);
}

void SetStoryVariableByWorldFact::SetVariable(const std::string& worldFact) {
  if (worldFact != _worldFact) return;
  if (StoryWrapper* story = _storyWrapper.Get()) story->SetVariable(_storyVariable, _variableValue);
  else Log::Error("SetStoryVariableByWorldFact on '" + Owner().Name() + "': _storyWrapper is not set; '" +
                  _storyVariable + "' is not written");
  // Reached with or without a story, so one matching fact ends the work of this activation.
  Owner().SetActive(false);
}
