#pragma once
// The condition met once the dialogue runner reports a knot finished.

#include <string>

#include "foundation/conditions.h"
#include "platform/content/content.h"

class DialogueHandler;

// Met after the first dialogue whose finished knots include `_knot` (exact match);
// dialogues before it that did not run the knot are ignored, later ones are not
// watched. It finds the scene's runner when initialised; without one it stays unmet
// (the registry logs the missing runner).
class FinishedKnotCondition : public BaseCondition {
 public:
  std::string _knot;                      // the ink knot name to wait for
  Ref<DialogueHandler> _dialogueHandler;  // looked up when initialised

  template <class B>
  static void Describe(B& t) {
    t.Field("_knot", &FinishedKnotCondition::_knot);
    t.Check(&FinishedKnotCondition::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Initialize() override;

 private:
  // Listens from initialisation until met, active or not.
  Subscription finished_;
};
