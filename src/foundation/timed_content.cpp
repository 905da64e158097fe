#include "foundation/timed_content.h"

#include <memory>

RoutineHandle ContentDispatcher::RunContent(std::function<void()> callback) {
  if (!Owner().ActiveInHierarchy()) {
    Log::Warning("ContentDispatcher on '" + Owner().Name() + "': its object is inactive; the step is skipped");
    return {};
  }
  return StartRoutine(Step(std::move(callback)));
}

Routine ContentDispatcher::Step(std::function<void()> callback) {
  co_await WaitForSeconds{_content._Delay};
  _content._Event.Invoke();
  if (callback) callback();
  if (_disableAfterwards) Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
void ContentBundle::CheckContent(ContentCheck& check) const {
  for (size_t i = 0; i < _contents.size(); ++i)
    if (!_contents[i]) check.Error("_contents", "entry " + std::to_string(i) + " is not set; that step is skipped");
}

void ContentBundle::RunContent() {
  if (_relativeTime) {
    StartRoutine(RunInOrder());
    return;
  }
  for (size_t i = 0; i < _contents.size(); ++i)
    if (ContentDispatcher* step = StepAt(i)) step->RunContent();
  if (_disableAfterwards) Owner().SetActive(false);
}

Routine ContentBundle::RunInOrder() {
  for (size_t i = 0; i < _contents.size(); ++i) {
    ContentDispatcher* step = StepAt(i);
    if (!step) continue;
    // Shared: a step dropped from this pass may still call back after the pass ended.
    auto fired = std::make_shared<bool>(false);
    RoutineHandle running = step->RunContent([fired] { *fired = true; });
    if (!running.IsRunning()) continue;  // inactive: the dispatcher warned; the next step goes on
    // Awaiting the step's routine resumes this pass in the very frame the step fired.
    co_await running;
    // A step dropped before it fired (its object deactivated) holds the pass for good.
    // The predicate reads through a pointer: the frame keeps `fired` alive while it waits.
    if (!*fired) co_await WaitUntil{[f = fired.get()] { return *f; }};
  }
  if (_disableAfterwards) Owner().SetActive(false);
}

ContentDispatcher* ContentBundle::StepAt(size_t index) const {
  if (ContentDispatcher* step = _contents[index].Get()) return step;
  Log::Warning("ContentBundle on '" + Owner().Name() + "': _contents[" + std::to_string(index) +
               "] is not set; the step is skipped");
  return nullptr;
}
