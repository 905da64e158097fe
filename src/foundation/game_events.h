#pragma once
// Game event channels: data assets that code raises and listener components answer.

#include <vector>

#include "platform/content/content.h"
#include "platform/ui/ui.h"

class GameEventListener;
class IntGameEventListener;

// A channel without payload. Listeners answer from the last registered to the first.
class GameEvent : public DataAsset {
 public:
  void Raise();
  void RegisterListener(GameEventListener* listener);    // never holds one twice
  void UnregisterListener(GameEventListener* listener);
  size_t ListenerCount() const { return listeners.size(); }

  template <class B>
  static void Describe(B& t) {
    t.Operation("Raise", &GameEvent::Raise);
  }

 private:
  std::vector<GameEventListener*> listeners;  // registered while active, in registration order
};

// A channel with an int payload (for instance a build index to load).
class IntGameEvent : public DataAsset {
 public:
  void Raise(int value);
  void RegisterListener(IntGameEventListener* listener);
  void UnregisterListener(IntGameEventListener* listener);
  size_t ListenerCount() const { return listeners.size(); }

  template <class B>
  static void Describe(B& t) {
    t.Operation("Raise", &IntGameEvent::Raise);
  }

 private:
  std::vector<IntGameEventListener*> listeners;
};

// Answers its channel's raises with a configured response while active.
class GameEventListener : public Component {
 public:
  Ref<GameEvent> Event;          // the channel listened to
  ConfiguredEvent<> Response;    // what a raise calls

  virtual void OnEventRaised();
  void OnEnable() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("Event", &GameEventListener::Event);
    t.Field("Response", &GameEventListener::Response);
    t.Operation("OnEventRaised", &GameEventListener::OnEventRaised);
  }
};

// Answers from the _counter-th raise on; the count starts at creation and never resets.
class GameEventCounter : public GameEventListener {
 public:
  int _counter = 2;       // raises before the first answer (the answer comes on this one)
  int _eventCounter = 0;  // raises received so far

  void OnEventRaised() override;

  template <class B>
  static void Describe(B& t) {
    GameEventListener::Describe(t);
    t.Field("_counter", &GameEventCounter::_counter);
  }
};

// Answers _delay seconds of scaled time after each raise.
class GameEventListenerDelayed : public GameEventListener {
 public:
  float _delay = 10;  // seconds

  void OnEventRaised() override;

  template <class B>
  static void Describe(B& t) {
    GameEventListener::Describe(t);
    t.Field("_delay", &GameEventListenerDelayed::_delay);
  }

 private:
  Routine Delayed();
};

// Answers an int channel; with `mask` on only raises carrying `maskValue`.
class IntGameEventListener : public Component {
 public:
  bool mask = false;
  int maskValue = 0;
  Ref<IntGameEvent> Event;
  IntEvent Response;  // gets the raised value

  void OnEventRaised(int value);
  void OnEnable() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("mask", &IntGameEventListener::mask);
    t.Field("maskValue", &IntGameEventListener::maskValue);
    t.Field("Event", &IntGameEventListener::Event);
    t.Field("Response", &IntGameEventListener::Response);
    t.Operation("OnEventRaised", &IntGameEventListener::OnEventRaised);
  }
};

// Raises channels when the pointer enters or leaves its UI element.
class EventOnPointerEnterExit : public Component, public IPointerEnterHandler, public IPointerExitHandler {
 public:
  Ref<GameEvent> OnPointerEnterEvent;
  Ref<GameEvent> OnPointerExitEvent;

  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;

  template <class B>
  static void Describe(B& t) {
    t.Field("OnPointerEnterEvent", &EventOnPointerEnterExit::OnPointerEnterEvent);
    t.Field("OnPointerExitEvent", &EventOnPointerEnterExit::OnPointerExitEvent);
  }
};
