#pragma once
// Scale-in on activation and scale-out before deactivation.
//
// `EasingOnEnable` eases its object's local scale from 0.001 to 1 in every axis
// whenever the object is activated, and on request eases it back down and then
// deactivates the object. Sibling components implementing `IEasingListener` are
// told when an easing has finished; `EventAfterEasing` fires a configured event then.

#include <vector>

#include "foundation/easing.h"
#include "platform/animation/animation.h"
#include "platform/content/content.h"
#include "platform/navigation/navigation.h"

// Told by the EasingOnEnable of its own object when an easing finished.
class IEasingListener {
 public:
  virtual ~IEasingListener() = default;
  // isActive: true after an ease-in, false after an ease-out.
  virtual void OnEasingFinished(bool isActive) = 0;
};

class EasingOnEnable : public Component {
 public:
  Easing::Ease _easeInStyle = Easing::Ease::easeOutBack;  // curve of the ease-in
  Easing::Ease _EaseOutStyle = Easing::Ease::easeInBack;  // curve of the ease-out
  float _lerpTime = 0.6f;        // seconds of one easing (read when initialised)
  float _randomOffset = 0.3f;    // upper bound of a random delay before each easing, seconds
  bool _startsDisabled = true;   // the object hides itself at its first frame

  template <class B>
  static void Describe(B& t) {
    t.Field("_easeInStyle", &EasingOnEnable::_easeInStyle);
    t.Field("_EaseOutStyle", &EasingOnEnable::_EaseOutStyle);
    t.Field("_lerpTime", &EasingOnEnable::_lerpTime);
    t.Field("_randomOffset", &EasingOnEnable::_randomOffset);
    t.Field("_startsDisabled", &EasingOnEnable::_startsDisabled);
    t.Operation("Toggle", &EasingOnEnable::Toggle);
    t.Operation("Disable", &EasingOnEnable::Disable);
    t.Operation("ForceDisable", &EasingOnEnable::ForceDisable);
  }

  // Raised with true after an ease-in and false after an ease-out. The object's
  // listeners are its first subscriber; others subscribe directly.
  Event<bool> OnEasingFinished;

  // True while a scale routine runs.
  bool IsEasing() const { return _easingRoutine.IsRunning(); }
  // Eases out when the object is active, else activates it (which eases in).
  void Toggle();
  // Eases out (when active), then deactivates the object. Ignored while easing.
  void Disable();
  // Stops a running easing, then Disable().
  void ForceDisable();

  void Awake() override;   // creation
  void Start() override;   // first frame
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void Initialize();
  // Starts an easing unless one runs.
  void RequestEasing(bool easeIn);
  Routine ScaleRoutine(bool easeIn);

  Easing::Function _easeInFunction, _easeOutFunction;
  float _timeInverted = 0;
  std::vector<Ref<IEasingListener>> _listeners;
  RoutineHandle _easingRoutine;

 private:
  Subscription listenerNotification_;
};

// Fires a configured event after each easing of one direction.
class EventAfterEasing : public Component {
 public:
  Ref<EasingOnEnable> _easingOnEnable;
  ConfiguredEvent<> _event;
  bool _fireAfterEnable = true;    // true: after an ease-in; false: after an ease-out
  bool _disableAfterwards = true;  // the object stays active exactly when this is set

  template <class B>
  static void Describe(B& t) {
    t.Field("_easingOnEnable", &EventAfterEasing::_easingOnEnable);
    t.Field("_event", &EventAfterEasing::_event);
    t.Field("_fireAfterEnable", &EventAfterEasing::_fireAfterEnable);
    t.Field("_disableAfterwards", &EventAfterEasing::_disableAfterwards);
  }

  // Subscribes for good: it keeps listening while its own object is inactive.
  void Awake() override;

 private:
  void OnFinished(bool isActive);
  Subscription subscription_;
};

// After an ease-in: switch the agent on and, when it is off the mesh but within
// 0.1 of it, warp it onto the mesh. After an ease-out: switch it on only.
void PlaceAgentAfterEasing(NavAgent* agent, bool easedIn);

// The variant for characters with a navigation agent: the agent stays off until
// the character has grown, and is then placed on the mesh.
class EasingOnEnableForAgents : public EasingOnEnable {
 public:
  Ref<NavAgent> _agent;

  template <class B>
  static void Describe(B& t) {
    EasingOnEnable::Describe(t);
    t.Field("_agent", &EasingOnEnableForAgents::_agent);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription placement_;
};

// Keeps an animation controller off until the first easing has finished.
class AnimatorEasingListener : public Component, public IEasingListener {
 public:
  Ref<Animator> _animator;
  template <class B>
  static void Describe(B& t) { t.Field("_animator", &AnimatorEasingListener::_animator); }
  void Awake() override;
  void OnEasingFinished(bool isActive) override;
};

// Keeps a navigation agent off until an easing has finished, then places it.
class NavMeshAgentEasingListener : public Component, public IEasingListener {
 public:
  Ref<NavAgent> _agent;
  template <class B>
  static void Describe(B& t) { t.Field("_agent", &NavMeshAgentEasingListener::_agent); }
  void Awake() override;
  void OnEasingFinished(bool isActive) override;
};
