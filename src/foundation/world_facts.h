#pragma once
// World facts: the process-wide set of story facts, and the gates that react to it.

#include <set>
#include <string>
#include <vector>

#include "platform/content/content.h"

// The set of facts. Facts containing "PERSIST_" are saved with the game.
class WorldFacts {
 public:
  static void Add(const std::string& id);     // raises OnFactAdded when new
  static void Remove(const std::string& id);  // raises OnFactRemoved when present
  static bool Has(const std::string& id);
  static void Reset();                        // empties the set; raises nothing
  static const std::set<std::string>& All();  // the live set
  static inline Event<const std::string&> OnFactAdded;
  static inline Event<const std::string&> OnFactRemoved;

 private:
  static std::set<std::string>& Facts();
};

// Required and forbidden facts; allows when all required are present and no forbidden one is.
class FactGate : public Component {
 public:
  std::vector<std::string> required;
  std::vector<std::string> forbidden;

  bool IsAllowed() const;
  // The gate's rule over any two lists: every required fact present, no forbidden one.
  static bool IsAllowed(const std::vector<std::string>& requiredFacts,
                        const std::vector<std::string>& forbiddenFacts);

  template <class B>
  static void Describe(B& t) {
    t.Field("required", &FactGate::required);
    t.Field("forbidden", &FactGate::forbidden);
  }
};

// Adds its fact when invoked, then deactivates its own object.
class AddWorldFact : public Component {
 public:
  std::string fact;
  virtual void Invoke();

  template <class B>
  static void Describe(B& t) {
    t.Field("fact", &AddWorldFact::fact);
    t.Operation("Invoke", &AddWorldFact::Invoke);
  }
};

// Removes its fact when invoked, then deactivates its own object.
class RemoveWorldFact : public Component {
 public:
  std::string fact;
  void Invoke();

  template <class B>
  static void Describe(B& t) {
    t.Field("fact", &RemoveWorldFact::fact);
    t.Operation("Invoke", &RemoveWorldFact::Invoke);
  }
};

// Deactivates its own object on the first added fact after which its gate allows.
class DisableWhenGateAllows : public Component {
 public:
  Ref<FactGate> _factGate;

  void OnEnable() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_factGate", &DisableWhenGateAllows::_factGate);
  }

 private:
  Subscription added_;
};

// Keeps its target active exactly while the gate allows; once an added fact makes it
// allow, activates the target and retires (deactivates its own object).
class EnableWhenGateAllows : public Component {
 public:
  Ref<FactGate> _factGate;
  Ref<SceneObject> _gameObject;  // the target

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_factGate", &EnableWhenGateAllows::_factGate);
    t.Field("_gameObject", &EnableWhenGateAllows::_gameObject);
  }

 private:
  void Apply();
  Subscription added_;
};

// Fires its event (after an optional delay) once its gate allows, then deactivates its object.
class EventWhenGateAllows : public Component {
 public:
  Ref<FactGate> _factGate;
  float _delay = 0;            // seconds of scaled time between the gate allowing and the event
  ConfiguredEvent<> _event;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_factGate", &EventWhenGateAllows::_factGate);
    t.Field("_delay", &EventWhenGateAllows::_delay);
    t.Field("_event", &EventWhenGateAllows::_event);
  }

 private:
  void Test();
  Routine FireLater();
  Subscription added_;
};

// Development aid: lists the facts added while it is active.
class WorldFactDisplay : public Component {
 public:
  std::vector<std::string> _worldFacts;

  void OnEnable() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_worldFacts", &WorldFactDisplay::_worldFacts);
  }

 private:
  SubscriptionSet subs_;
};
