/*
 * Turns reports from single conditions into one event: a condition sets isMet_ and raises
 * OnConditionMet, and the ConditionalEvent subscribed to it then checks the whole set before it
 * fires.
 */
#include "foundation/conditions.h"

#include "foundation/world_facts.h"

void BaseCondition::Start() {
  Initialize();
  if (isMet_) onConditionMet_.Raise(*this);
}

void BaseCondition::SetConditionMet() {
  isMet_ = true;
  onConditionMet_.Raise(*this);
}

void FactGateCondition::Initialize() {
  added_ = WorldFacts::OnFactAdded.Subscribe([this](const std::string&) {
    if (!FactGate::IsAllowed(required, forbidden)) return;
    // Unsubscribes before reporting, so a fact added in response to the report does not run this
    // check again.
    added_.Reset();
    SetConditionMet();
  });
}

void ManualCondition::SetIsMet(bool isMet) {
  isMet_ = isMet;
  if (isMet) SetConditionMet();
}

void ConditionalEvent::CheckContent(ContentCheck& check) const {
  if (check.Owner()->GetComponents<ICondition>().empty())
    check.Warning("", "its object has no condition; it never fires");
}

void ConditionalEvent::OnEnable() {
  if (!conditionsFilled_) {
    conditionsFilled_ = true;
    for (ICondition* c : Owner().GetComponents<ICondition>()) _conditions.emplace_back(c);
  }
  subs_.Clear();
  for (auto& c : _conditions)
    if (ICondition* condition = c.Get())
      subs_ += condition->OnConditionMet().Subscribe([this](ICondition&) { OnAnyConditionMet(); });
}

void ConditionalEvent::OnDisable() { subs_.Clear(); }

void ConditionalEvent::OnAnyConditionMet() {
  // A condition destroyed since the list was filled counts as unmet and blocks the event.
  for (auto& c : _conditions)
    if (!c || !c->IsMet()) return;
  _event.Invoke();
  Owner().SetActive(false);
  OnConditionStatisfied.Raise();
}
