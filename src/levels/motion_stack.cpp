/*
 * Moves small creatures by summing weighted motion sources into a local pose once per frame. The
 * weights are shared state: a source's own fade-in and the controller's fades both write them, and
 * the fade-in yields when it finds a foreign value. Fireflies announce activation and deactivation
 * through static events; the organizer answers by shifting their phase offsets, which the hover
 * reads at its next evaluation. Gradual changes run as routines whose handles are kept, so a new
 * request can stop the one it replaces.
 */
#include "levels/motion_stack.h"

#include <algorithm>
#include <cmath>

#include "foundation/easing.h"

// ---------------------------------------------------------------------------
// MotionSourceBase

void MotionSourceBase::OnEnable() {
  if (!_fadeOnAwake) {
    weight_ = _startWeight;
    return;
  }
  // Enabling the component again while its object stays active restarts the fade.
  StopRoutine(fadeIn_);
  fadeIn_ = StartRoutine(FadeIn());
}

Routine MotionSourceBase::FadeIn() {
  float f = 0;
  while (f <= 1) {
    // The weight is written before the wait, so a restarted fade begins again at 0 whatever the
    // weight was.
    weight_ = Maths::Clamp01(Easing::easeOutQuad(0, 1, f));
    const float written = weight_;
    co_await NextFrame{};
    // Someone else set the weight meanwhile (a controller's crossfade): theirs
    // holds, or this fade would bring a faded-out source back.
    if (weight_ != written) {
      fadeIn_.Clear();
      co_return;
    }
    // Half the frame time per step makes f reach 1 after two seconds.
    f += Time::DeltaTime() * 0.5f;
  }
  // The last step may stop short of 1: f going from 0.99 to 1.01 ends the loop without a write, so
  // the final weight is set here.
  weight_ = 1;
  fadeIn_.Clear();
}

// ---------------------------------------------------------------------------
// SinusoidFlying

void SinusoidFlying::Awake() {
  _offset = Random::Value();
  if (SinusoidConfiguration* c = _configuration.Get()) {
    Set(ValuesOf(*c));
  } else {
    Log::Warning(TypeName() + " on '" + Owner().Name() +
                 "': _configuration is not set; it hovers with the default configuration");
  }
}

Vector3 SinusoidFlying::Displacement() const {
  // The offset shifts time, not each axis's angle: 0.25 adds pi/2 to t, which with the default
  // speeds turns x by pi and y by pi/2. Creatures with equal values thus follow the same path,
  // some ahead of others.
  const float t = static_cast<float>(Time::GameTime()) + _offset * 2.0f * Maths::Pi;
  return {_xWidth * std::sin(_xSpeed * t), _yWidth * std::sin(_ySpeed * t), 0};
}

void SinusoidFlying::Set(const Values& v) {
  _xSpeed = v.xSpeed;
  _ySpeed = v.ySpeed;
  _xWidth = v.xWidth;
  _yWidth = v.yWidth;
}

void SinusoidFlying::Apply(SinusoidConfiguration* configuration) {
  if (configuration) Set(ValuesOf(*configuration));
}

void SinusoidFlying::ApplyConfiguration(SinusoidConfiguration* configuration) {
  // On an inactive object the request is dropped, not postponed, and the working values stay as
  // they are.
  if (!configuration || !Owner().ActiveInHierarchy()) return;
  StopRoutine(blend_);
  blend_ = StartRoutine(Blend(ValuesOf(*configuration)));
}

void SinusoidFlying::ResetToDefaultConfiguration() { ApplyConfiguration(_configuration.Get()); }

Routine SinusoidFlying::Blend(Values target) {
  // Starting from the current working values lets a blend that replaces a half-finished one
  // continue from where that one stopped.
  const Values start{_xSpeed, _ySpeed, _xWidth, _yWidth};
  float f = 0;
  while (f < 1) {
    // f advances before it is used and is clamped, so the last step lands on the target: frames of
    // 0.4 s give 0.4, 0.8 and 1.
    f = Maths::Clamp01(f + Time::DeltaTime());
    Set({Maths::Lerp(start.xSpeed, target.xSpeed, f), Maths::Lerp(start.ySpeed, target.ySpeed, f),
         Maths::Lerp(start.xWidth, target.xWidth, f), Maths::Lerp(start.yWidth, target.yWidth, f)});
    co_await NextFrame{};
  }
  Set(target);
  blend_.Clear();
}

// ---------------------------------------------------------------------------
// FireflySprite, SmallFly, PartyAnimation

void FireflySprite::OnEnable() {
  // The base call sets up the weight first, so listeners to the event get a firefly whose
  // activation is complete.
  SinusoidFlying::OnEnable();
  AddFireFly.Raise(this);
}

void FireflySprite::OnDisable() { RemoveFireFly.Raise(this); }

void SmallFly::Update() {
  Animator* animator = _animator.Get();
  SpriteRenderer* sprite = _sprite.Get();
  if (!animator || !sprite) {
    // The error is logged once per component although the check runs every frame; if both
    // references are missing, it names `_animator`.
    if (!warned_)
      Log::Error("SmallFly on '" + Owner().Name() + "': " + (animator ? "_sprite" : "_animator") +
                 " is not set; it never turns to the front");
    warned_ = true;
    return;
  }
  animator->SetBool("front", !sprite->FlipX());
}

// The path is a half circle of radius `_width`: y is 0 at either side, where |sin| is 1, and
// `_width` in the middle. The absolute value keeps the hop from dipping below the rest position.
Vector3 PartyAnimation::Displacement() const {
  const float a = static_cast<float>(Time::GameTime()) * _speed;
  return {_width * std::sin(a), _width * std::fabs(std::cos(a)), 0};
}

Vector3 PartyAnimation::EulerAngles() const {
  const float a = static_cast<float>(Time::GameTime()) * _speed;
  // The tilt follows the side: sin = 1 (right, for a positive width) gives 5 - 10 * 1 = -5 degrees
  // with the default, sin = 0 gives 0, and sin = -1 gives +5.
  return {0, 0, _maxTilt - 2 * _maxTilt * Maths::Clamp01((std::sin(a) + 1) / 2)};
}

// ---------------------------------------------------------------------------
// MotionStack and MotionController

void MotionStack::Add(const std::vector<IMotionSource*>& sources) {
  // Null entries are dropped, but duplicates are not looked for: a source added twice counts twice
  // in the sum.
  for (IMotionSource* s : sources)
    if (s) _sources.emplace_back(s);
}

MotionStack::Sample MotionStack::Evaluate() const {
  Sample sum;
  for (const Ref<IMotionSource>& ref : _sources) {
    const IMotionSource* s = ref.Get();
    if (!s) continue;
    const float w = s->Weight();
    // Nothing is divided by the total weight. A hover displacement of 1.0 at weight 0.25 plus a
    // dance displacement of 0.1 at 0.75 gives 0.325.
    sum.displacement += s->Displacement() * w;
    sum.eulerAngles += s->EulerAngles() * w;
  }
  return sum;
}

// The sources are gathered here once; one attached later takes part only if it is added through
// Stack().
void MotionController::Awake() { _stack.Add(Owner().GetComponents<IMotionSource>()); }

void MotionController::Update() {
  const MotionStack::Sample s = _stack.Evaluate();
  Transform& t = GetTransform();
  // This overwrites the local position each frame, so the rest position is the parent's origin. To
  // place a creature, move the parent.
  t.SetLocalPosition(s.displacement);
  t.SetLocalEulerAngles(s.eulerAngles);
}

void MotionController::FadeIn(Component* source) { StartFade(source, 1); }
void MotionController::FadeOut(Component* source) { StartFade(source, 0); }

bool MotionController::IsFading(const IMotionSource* source) const {
  // Finished fades stay listed until the next StartFade tidies up, so being listed is not enough
  // to count as fading.
  for (const RunningFade& f : fades_)
    if (f.source == source && f.routine.IsRunning()) return true;
  return false;
}

void MotionController::StartFade(Component* component, float end) {
  // Component and IMotionSource are unrelated bases, so only a dynamic cast gets from one to the
  // other. A null component also ends here, but without a warning.
  auto* source = dynamic_cast<IMotionSource*>(component);
  if (!source) {
    if (component)
      Log::Warning("MotionController on '" + Owner().Name() + "': '" + component->Owner().Name() + "' " +
                   component->TypeName() + " is not a motion source; nothing fades");
    return;
  }
  if (!Owner().ActiveInHierarchy()) return;  // routines cannot run on an inactive object
  // Finished fades and those of destroyed sources are dropped first, which keeps the list from
  // growing with each request.
  std::erase_if(fades_, [](const RunningFade& f) { return !f.routine.IsRunning() || !f.source; });
  for (RunningFade& f : fades_) {
    if (f.source == source) {
      // The old routine must stop first, or two fades would write the same weight in turn.
      StopRoutine(f.routine);
      f.routine = StartRoutine(Fade(source, end));
      return;
    }
  }
  RoutineHandle routine = StartRoutine(Fade(source, end));
  fades_.push_back({source, routine});
}

Routine MotionController::Fade(Ref<IMotionSource> source, float end) {
  // The fade takes a second whatever the distance: fading out from 0.4 passes 0.2 at f = 0.5.
  const float start = source ? source->Weight() : end;
  float f = 0;
  while (f <= 1) {
    // The source can be destroyed during the wait, so it is fetched anew at each step.
    IMotionSource* s = source.Get();
    if (!s) co_return;
    s->SetWeight(start + Maths::Clamp01(f) * (end - start));
    co_await NextFrame{};
    f += Time::DeltaTime();
  }
  if (IMotionSource* s = source.Get()) s->SetWeight(end);
}

// ---------------------------------------------------------------------------
// FireflyOrganizer

void FireflyOrganizer::OnEnable() {
  // Clearing first keeps a repeated activation from subscribing twice.
  subs_.Clear();
  subs_ += FireflySprite::AddFireFly.Subscribe([this](FireflySprite* f) { Add(f); });
  subs_ += FireflySprite::RemoveFireFly.Subscribe([this](FireflySprite* f) { Remove(f); });
}

void FireflyOrganizer::OnDisable() { subs_.Clear(); }

void FireflyOrganizer::Start() {
  std::erase_if(_fireflies, [](const Ref<FireflySprite>& f) { return !f; });
  const size_t n = _fireflies.size();
  if (n < 2) return;
  // A balance already begun by Add would go on pulling the phases towards places it chose from the
  // random offsets, so it is stopped before they are set: four fireflies get 0, 0.25, 0.5 and 0.75
  // in list order.
  StopAllRoutines();
  balancing_.Clear();
  for (size_t i = 0; i < n; ++i) _fireflies[i]->SetOffset(static_cast<float>(i) / static_cast<float>(n));
}

void FireflyOrganizer::Add(FireflySprite* firefly) {
  if (!firefly) return;
  if (std::none_of(_fireflies.begin(), _fireflies.end(), [&](const Ref<FireflySprite>& f) { return f == firefly; }))
    _fireflies.emplace_back(firefly);
  // A firefly that is already listed still triggers a new balance, since its offset may have
  // changed.
  Rebalance();
}

void FireflyOrganizer::Remove(FireflySprite* firefly) {
  if (_isQuitting) return;
  std::erase_if(_fireflies, [&](const Ref<FireflySprite>& f) { return f == firefly; });
  Rebalance();
}

void FireflyOrganizer::Rebalance() {
  // Balance dereferences each entry while sorting, so destroyed fireflies must be gone before it
  // starts.
  std::erase_if(_fireflies, [](const Ref<FireflySprite>& f) { return !f; });
  if (_fireflies.size() < 2) return;
  StopRoutine(balancing_);
  balancing_.Clear();
  // A firefly leaving with the organizer's own object (a parent deactivated)
  // reaches it while it can no longer run routines.
  if (!Owner().ActiveInHierarchy()) return;
  balancing_ = StartRoutine(Balance());
}

Routine FireflyOrganizer::Balance() {
  // The routine works on its own copy, because `_fireflies` can change while it waits.
  std::vector<Ref<FireflySprite>> order = _fireflies;
  // Handing out places in order of the current offsets keeps the fireflies' sequence round the
  // cycle; equal offsets keep their list order.
  std::stable_sort(order.begin(), order.end(), [](const Ref<FireflySprite>& a, const Ref<FireflySprite>& b) {
    return a->GetOffset() < b->GetOffset();
  });
  const float n = static_cast<float>(order.size());
  for (;;) {
    const float step = Time::DeltaTime() * 0.25f;  // a quarter cycle per second
    bool finished = true;
    for (size_t i = 0; i < order.size(); ++i) {
      FireflySprite* firefly = order[i].Get();
      if (!firefly) continue;
      const float target = static_cast<float>(i) / n;
      float offset = firefly->GetOffset();
      // The signed shortest way round the cycle, in (-0.5, 0.5].
      float c = target - offset;
      // With target 0 and offset 0.9, c goes from -0.9 to 0.1, a short move forward through the
      // wrap. With target 0.75 and offset 0, c is 0.75 and becomes -0.25.
      c -= std::floor(c);
      if (c > 0.5f) c -= 1.0f;
      // Within one step the offset snaps to its target; stepping on would overshoot and swing
      // around it.
      if (std::fabs(c) > step) {
        offset += c > 0 ? step : -step;
        finished = false;
      } else {
        offset = target;
      }
      offset -= std::floor(offset);
      if (offset >= 1.0f) offset = 0;  // a hair below 0 wraps to 1 in floats
      firefly->SetOffset(offset);
    }
    co_await NextFrame{};
    if (finished) break;
  }
  balancing_.Clear();
}

// ---------------------------------------------------------------------------
// FireflyEventHandler

void FireflyEventHandler::StartDancing() {
  // Both sources are required before anything fades, so the hover is not faded out with no dance
  // to replace it.
  if (!_sprite || !_partyAnimation) return;
  MotionController* controller = _motionController.Get();
  if (!controller) {
    Log::Error("FireflyEventHandler on '" + Owner().Name() + "': _motionController is not set; it does not dance");
    return;
  }
  // Both fades start together and last equally long, so a hover at 1 and a dance at 0 keep a total
  // weight of about 1 throughout.
  controller->FadeOut(_sprite.Get());
  controller->FadeIn(_partyAnimation.Get());
}

void FireflyEventHandler::ApplySinusoidConfiguration(SinusoidConfiguration* configuration) {
  if (SinusoidFlying* sprite = _sprite.Get()) {
    sprite->ApplyConfiguration(configuration);
    return;
  }
  Log::Error("FireflyEventHandler on '" + Owner().Name() + "': _sprite is not set; the configuration is not applied");
}
