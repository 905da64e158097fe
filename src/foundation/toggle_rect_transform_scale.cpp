/*
 * Animates an element's scale between 0 and 1 with one coroutine, LerpAnimation, which the show
 * and hide calls start. Its handle in _animationRoutine tells whether an animation is running and
 * lets a later call stop it. SetUp resolves both curves and the inverse length that LerpAnimation
 * reads.
 */
#include "foundation/toggle_rect_transform_scale.h"

#include <cmath>

void ToggleRectTransformScale::Awake() { SetUp(); }

void ToggleRectTransformScale::SetUp() {
  _initialized = true;
  _easeShow = Easing::GetEasingFunction(_easeOnShow);
  _easeHide = Easing::GetEasingFunction(_easeOnHide);
  if (!_easeShow) _easeShow = Easing::GetEasingFunction(Easing::Ease::easeOutBack);
  if (!_easeHide) _easeHide = Easing::GetEasingFunction(Easing::Ease::easeInBack);
  // Progress per second: a length of 0.5 gives 2. A length of 0 or less gives infinity, which ends
  // the loop in LerpAnimation after its first pass.
  _timeInverted = _animationLength > 0 ? 1.0f / _animationLength : INFINITY;
}

Transform& ToggleRectTransformScale::Animated() const {
  return _rectTransform ? _rectTransform->GetTransform() : GetTransform();
}

void ToggleRectTransformScale::Show(float delay) {
  if (!_initialized) {
    // A show before Awake starts from 0, so LerpAnimation does not find the scale already at 1 and
    // skip the animation.
    Animated().SetLocalScale({0, 0, 0});
    SetUp();
  }
  if (IsAnimating()) return;
  if (_interfaceObject) _interfaceObject->SetActive(true);
  _animationRoutine = StartRoutine(LerpAnimation(true, delay, nullptr));
}

void ToggleRectTransformScale::Show(float delay, std::function<void()> callback) {
  StopRoutine(_animationRoutine);
  _animationRoutine = StartRoutine(LerpAnimation(true, delay, std::move(callback)));
}

void ToggleRectTransformScale::Hide(float delay, std::function<void()> callback) {
  if (!Owner().ActiveInHierarchy()) return;
  StopRoutine(_animationRoutine);
  _animationRoutine = StartRoutine(LerpAnimation(false, delay, std::move(callback)));
}

void ToggleRectTransformScale::ToggleVisibility() {
  if (_interfaceObject && _interfaceObject->ActiveSelf()) Hide(0);
  else Show(0);
}

void ToggleRectTransformScale::ShowComplete() { Animated().SetLocalScale({1, 1, 1}); }

void ToggleRectTransformScale::HideComplete() {
  Animated().SetLocalScale({0, 0, 0});
  if (_interfaceObject) _interfaceObject->SetActive(false);
}

Routine ToggleRectTransformScale::LerpAnimation(bool show, float delay, std::function<void()> callback) {
  // The start is fixed, not the current scale: a hide during a show starts from full size.
  const float start = show ? 0.0f : 1.0f, end = show ? 1.0f : 0.0f;
  Easing::Function curve = show ? _easeShow : _easeHide;
  Transform& t = Animated();
  // An element already at its end scale skips the delay, the curve and the callback.
  if (t.LocalScale().x == end) {
    if (show) ShowComplete();
    else HideComplete();
    _animationRoutine.Clear();
    co_return;
  }
  if (delay != 0) co_await WaitForSecondsRealtime{delay};
  float f = 0;
  while (f <= 1) {
    float s = start + (end - start) * curve(0, 1, f);
    t.SetLocalScale({s, s, 0});
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime() * _timeInverted;
  }
  // Sets the exact end scale, since the last pass can fall short of it.
  if (show) ShowComplete();
  else HideComplete();
  // Cleared before the callback, so a show or hide started in there keeps its own handle.
  _animationRoutine.Clear();
  if (callback) callback();
}
