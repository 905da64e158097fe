#include "foundation/game_events.h"

#include <algorithm>

namespace {
template <class L>
void AddOnce(std::vector<L*>& list, L* l) {
  if (l && std::find(list.begin(), list.end(), l) == list.end()) list.push_back(l);
}
template <class L>
void RemoveOne(std::vector<L*>& list, L* l) {
  auto it = std::find(list.begin(), list.end(), l);
  if (it != list.end()) list.erase(it);
}
// A channel is named by its path, or by its name when made in code.
std::string ChannelName(const DataAsset& a) { return a.Path().empty() ? a.Name() : a.Path(); }
}  // namespace

void GameEvent::Raise() {
  if (Log::Tracing()) Log::Trace("Game event raised: " + ChannelName(*this));
  // Walk from the end with the count read once: a listener leaving in its own
  // response leaves the positions below it untouched, one joining lands behind the walk.
  size_t n = listeners.size();
  for (size_t i = n; i-- > 0;) {
    if (i >= listeners.size()) continue;  // responses removed others: skip the gone positions
    listeners[i]->OnEventRaised();
  }
}
void GameEvent::RegisterListener(GameEventListener* l) { AddOnce(listeners, l); }
void GameEvent::UnregisterListener(GameEventListener* l) { RemoveOne(listeners, l); }

void IntGameEvent::Raise(int value) {
  if (Log::Tracing()) Log::Trace("Game event raised: " + ChannelName(*this) + " (" + std::to_string(value) + ")");
  size_t n = listeners.size();
  for (size_t i = n; i-- > 0;) {
    if (i >= listeners.size()) continue;
    listeners[i]->OnEventRaised(value);
  }
}
void IntGameEvent::RegisterListener(IntGameEventListener* l) { AddOnce(listeners, l); }
void IntGameEvent::UnregisterListener(IntGameEventListener* l) { RemoveOne(listeners, l); }

void GameEventListener::OnEventRaised() { Response.Invoke(); }
void GameEventListener::OnEnable() {
  if (GameEvent* e = Event.Get()) e->RegisterListener(this);
}
void GameEventListener::OnDisable() {
  if (GameEvent* e = Event.Get()) e->UnregisterListener(this);
}

void GameEventCounter::OnEventRaised() {
  ++_eventCounter;
  if (_eventCounter >= _counter) Response.Invoke();
}

void GameEventListenerDelayed::OnEventRaised() { StartRoutine(Delayed()); }

Routine GameEventListenerDelayed::Delayed() {
  co_await WaitForSeconds{_delay};
  Response.Invoke();
}

void IntGameEventListener::OnEventRaised(int value) {
  if (!mask || value == maskValue) Response.Invoke(value);
}
void IntGameEventListener::OnEnable() {
  if (IntGameEvent* e = Event.Get()) e->RegisterListener(this);
}
void IntGameEventListener::OnDisable() {
  if (IntGameEvent* e = Event.Get()) e->UnregisterListener(this);
}

void EventOnPointerEnterExit::OnPointerEnter(PointerEventData&) {
  if (GameEvent* e = OnPointerEnterEvent.Get()) e->Raise();
}
void EventOnPointerEnterExit::OnPointerExit(PointerEventData&) {
  if (GameEvent* e = OnPointerExitEvent.Get()) e->Raise();
}
