#pragma once
// Conditions: small components that become met once and stay met (when world facts
// allow, when a configured event says so, or, in the story and puzzle folders, when a
// knot was finished or a section solved), and the ConditionalEvent that fires once
// all conditions of its object are met.

#include <string>
#include <vector>

#include "platform/content/content.h"

// Something that becomes met. OnConditionMet is raised with the condition each time it
// is (re)declared met; subscribers drop their token to stop listening.
class ICondition {
 public:
  virtual ~ICondition() = default;
  virtual bool IsMet() const = 0;
  virtual Event<ICondition&>& OnConditionMet() = 0;
};

// The common condition. At its first frame it calls Initialize, then raises
// OnConditionMet if it is already met, so a listener that subscribed on activation hears
// a condition met before that frame. SetConditionMet marks it met and raises every
// time it is called. Derived conditions start watching their source in Initialize (not
// in Start, which runs it) and call SetConditionMet when it reports; one that cannot
// find its source logs and stays unmet.
class BaseCondition : public Component, public ICondition {
 public:
  bool IsMet() const override { return isMet_; }
  Event<ICondition&>& OnConditionMet() override { return onConditionMet_; }
  // Starts watching whatever makes the condition met (nothing here).
  virtual void Initialize() {}
  // Marks the condition met and raises OnConditionMet.
  virtual void SetConditionMet();

  void Start() override;

 protected:
  bool isMet_ = false;

 private:
  Event<ICondition&> onConditionMet_;
};

// Met on the first added world fact after its initialisation with which every
// `required` fact is present and no `forbidden` one is. Facts already present at
// initialisation wait for the next addition of any fact.
class FactGateCondition : public BaseCondition {
 public:
  std::vector<std::string> required;
  std::vector<std::string> forbidden;

  template <class B>
  static void Describe(B& t) {
    t.Field("required", &FactGateCondition::required);
    t.Field("forbidden", &FactGateCondition::forbidden);
  }

  void Initialize() override;

 private:
  // Listens from initialisation until met, active or not.
  Subscription added_;
};

// Met when a configured event says so.
class ManualCondition : public BaseCondition {
 public:
  template <class B>
  static void Describe(B& t) {
    t.Operation("SetIsMet", &ManualCondition::SetIsMet);
  }

  // true: met, raising OnConditionMet (again on every call); false: not met, raising nothing.
  void SetIsMet(bool isMet);
};

// Fires `_event` once every condition on its own object is met, then deactivates its
// object and raises OnConditionStatisfied. The conditions are the object's ICondition
// components at its first activation; with none it never fires.
class ConditionalEvent : public Component {
 public:
  ConfiguredEvent<> _event;

  template <class B>
  static void Describe(B& t) {
    t.Field("_event", &ConditionalEvent::_event);
    t.Check(&ConditionalEvent::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised after `_event` has fired.
  Event<> OnConditionStatisfied;
  const std::vector<Ref<ICondition>>& Conditions() const { return _conditions; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnAnyConditionMet();

  std::vector<Ref<ICondition>> _conditions;  // filled at the first activation
  bool conditionsFilled_ = false;
  SubscriptionSet subs_;
};
