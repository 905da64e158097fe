/*
 * Forwards a section's solve to the condition.
 */
#include "puzzle/section_condition.h"

#include "puzzle/board.h"

void SolvedSectionCondition::CheckContent(ContentCheck& check) const {
  if (!_section) check.Error("_section", "is not set; the condition is never met");
}

void SolvedSectionCondition::Initialize() {
  NoteSection* section = _section.Get();
  if (!section) {
    Log::Error(std::string("SolvedSectionCondition on '")
                   .append(Owner().Name())
                   .append("': _section is not set; the condition stays unmet"));
    return;
  }
  // The listener captures this, so its handle is kept in a member that lives with the condition;
  // each solve reported calls SetConditionMet.
  solved_ = section->OnSectionSolved.AddListener([this] { SetConditionMet(); });
}
