#pragma once
// Timed content: a ContentDispatcher is one step of a scripted moment (it fires a
// configured event after its delay); a ContentBundle runs a list of steps one after
// the other or all at once.

#include <functional>
#include <vector>

#include "platform/content/content.h"

// One step. Each run waits `_Delay` seconds of scaled time (0: until the next frame),
// fires `_Event`, calls the run's callback, then deactivates its own object unless
// `_disableAfterwards` is cleared. The wait is a routine of this component, so
// deactivating this object drops a pending step.
class ContentDispatcher : public Component {
 public:
  // The step's data. Inside this class `Content` names this record; the engine's
  // content store is `::Content`.
  struct Content {
    float _Delay = 0;          // seconds of scaled time before the event
    ConfiguredEvent<> _Event;  // what the step fires
    template <class B>
    static void Describe(B& t) {
      t.Field("_Delay", &Content::_Delay);
      t.Field("_Event", &Content::_Event);
    }
  };

  Content _content;
  bool _disableAfterwards = true;  // deactivate this object once the step has fired

  template <class B>
  static void Describe(B& t) {
    t.Field("_content", &ContentDispatcher::_content);
    t.Field("_disableAfterwards", &ContentDispatcher::_disableAfterwards);
    t.Operation("RunContent", ValueKind::None, [](ContentDispatcher& d, const Value&) { d.RunContent(); });
  }

  float Delay() const { return _content._Delay; }
  // Starts a step; every call starts another one, so calls while one is pending fire
  // the event once per call. On an inactive object nothing starts: a warning names the
  // dispatcher and the handle is empty (the callback is never called).
  RoutineHandle RunContent(std::function<void()> callback = nullptr);

 private:
  Routine Step(std::function<void()> callback);
};

// Runs its steps in array order. Sequential (`_relativeTime`): each step starts when the
// one before has fired, so step i fires at the sum of the delays up to i; a step whose
// object is inactive when its turn comes is skipped with a warning (the others go on),
// while a step dropped later, while it waits, holds the bundle for good. All at once:
// each step fires its own delay after the call. Afterwards the bundle deactivates its
// object unless `_disableAfterwards` is cleared: sequentially after the last step,
// all at once right after starting them.
class ContentBundle : public Component {
 public:
  std::vector<Ref<ContentDispatcher>> _contents;  // in play order
  bool _relativeTime = true;                       // true: one after the other; false: all at once
  bool _disableAfterwards = true;

  template <class B>
  static void Describe(B& t) {
    t.Field("_contents", &ContentBundle::_contents);
    t.Field("_relativeTime", &ContentBundle::_relativeTime);
    t.Field("_disableAfterwards", &ContentBundle::_disableAfterwards);
    t.Operation("RunContent", &ContentBundle::RunContent);
    t.Check(&ContentBundle::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Starts a pass through the steps; a call while a sequential pass runs starts a
  // second, independent pass.
  void RunContent();

 private:
  Routine RunInOrder();
  // The step at `index`, or null with a warning naming it when the reference is empty.
  ContentDispatcher* StepAt(size_t index) const;
};
