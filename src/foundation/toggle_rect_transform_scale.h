#pragma once
// The eased show-and-hide widget of interface elements (speech bubbles, their hints,
// the diary book).

#include <functional>

#include "foundation/easing.h"
#include "platform/content/content.h"
#include "platform/ui/ui.h"

// Shows an element by growing its scale from 0 to 1 and hides it by shrinking it
// back to 0, each with its own curve, an optional delay (real time) and callback.
class ToggleRectTransformScale : public Component {
 public:
  Ref<SceneObject> _interfaceObject;   // activated when showing starts, deactivated when hiding ends
  Ref<RectTransform> _rectTransform;   // whose local scale is animated (default: this object's)
  Easing::Ease _easeOnShow = Easing::Ease::easeOutBack;
  Easing::Ease _easeOnHide = Easing::Ease::easeInBack;
  float _animationLength = 0.5f;       // seconds of either animation

  template <class B>
  static void Describe(B& t) {
    t.Field("_interfaceObject", &ToggleRectTransformScale::_interfaceObject);
    t.Field("_rectTransform", &ToggleRectTransformScale::_rectTransform);
    t.Field("_easeOnShow", &ToggleRectTransformScale::_easeOnShow);
    t.Field("_easeOnHide", &ToggleRectTransformScale::_easeOnHide);
    t.Field("_animationLength", &ToggleRectTransformScale::_animationLength);
    t.Operation("Show", ValueKind::None, [](ToggleRectTransformScale& c, const Value&) { c.Show(); });
    t.Operation("ShowDelayed", ValueKind::Float,
                [](ToggleRectTransformScale& c, const Value& v) { c.Show(ValueAs<float>(v)); });
    t.Operation("Hide", ValueKind::None, [](ToggleRectTransformScale& c, const Value&) { c.Hide(); });
    t.Operation("HideDelayed", ValueKind::Float,
                [](ToggleRectTransformScale& c, const Value& v) { c.Hide(ValueAs<float>(v)); });
    t.Operation("ToggleVisibility", &ToggleRectTransformScale::ToggleVisibility);
    t.Operation("ShowComplete", &ToggleRectTransformScale::ShowComplete);
    t.Operation("HideComplete", &ToggleRectTransformScale::HideComplete);
  }

  void Awake() override;

  bool IsAnimating() const { return _animationRoutine.IsRunning(); }
  // Runs the set-up if it has not run (from scale 0); ignored while any animation
  // runs; otherwise activates the interface object and shows it.
  void Show() { Show(0.0f); }
  void Show(float delay);
  // Restarts as a showing animation with a callback; no set-up, no activation.
  void Show(float delay, std::function<void()> callback);
  // Ignored unless this object is active in the hierarchy; restarts as hiding.
  void Hide() { Hide(0.0f); }
  void Hide(float delay) { Hide(delay, nullptr); }
  void Hide(float delay, std::function<void()> callback);
  void ToggleVisibility();
  void ShowComplete();
  void HideComplete();
  float GetAnimationLength() const { return _animationLength; }

 protected:
  void SetUp();
  Routine LerpAnimation(bool show, float delay, std::function<void()> callback);
  Transform& Animated() const;

  Easing::Function _easeShow, _easeHide;
  float _timeInverted = -1;
  RoutineHandle _animationRoutine;
  bool _initialized = false;
};
