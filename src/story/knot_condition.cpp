/*
 * Subscribes to the runner's OnFinishingKnot during Initialize and meets the condition when a
 * reported list contains the awaited knot.
 */
#include "story/knot_condition.h"

#include <algorithm>

#include "foundation/singleton.h"
#include "story/dialogue_handler.h"

void FinishedKnotCondition::CheckContent(ContentCheck& check) const {
  if (_knot.empty()) check.Warning("_knot", "is empty; the condition is never met");
}

void FinishedKnotCondition::Initialize() {
  Referencer* referencer = Referencer::Instance();
  _dialogueHandler = referencer ? referencer->Get<DialogueHandler>() : nullptr;
  DialogueHandler* runner = _dialogueHandler.Get();
  if (!runner) return;  // the registry logged the missing runner; the condition stays unmet
  finished_ = runner->OnFinishingKnot.Subscribe([this](const std::vector<std::string>& knots) {
    // One dialogue can report several knots, and a single match is enough; otherwise the
    // subscription stays for the next report.
    if (std::find(knots.begin(), knots.end(), _knot) == knots.end()) return;
    finished_.Reset();
    SetConditionMet();
  });
}
