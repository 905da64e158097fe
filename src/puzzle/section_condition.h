#pragma once
// The condition met when a puzzle section is solved.

#include "foundation/conditions.h"
#include "platform/content/content.h"

class NoteSection;

// Met each time its section reports a solve (a section solves once, so in practice
// once). It listens from initialisation for its whole life; without a section it
// logs once and stays unmet.
class SolvedSectionCondition : public BaseCondition {
 public:
  Ref<NoteSection> _section;  // the section whose solve makes the condition met

  template <class B>
  static void Describe(B& t) {
    t.Field("_section", &SolvedSectionCondition::_section);
    t.Check(&SolvedSectionCondition::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Initialize() override;

 private:
  Subscription solved_;  // never removed while the condition lives
};
