// The sprite animator.

#include <algorithm>
#include <cmath>

#include "platform/animation/animation.h"

// Never zero, so NormalizedTime can divide by it: a rate of zero or less counts as 1, and an empty
// clip lasts one frame. Six frames at 12 per second give 0.5 s.
float AnimationClip::Length() const {
  float rate = _frameRate > 0 ? _frameRate : 1;
  return std::max(1, FrameCount()) / rate;
}

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
  int i = StateIndex(name);
  return i < 0 ? nullptr : &_states[static_cast<size_t>(i)];
}

// With duplicate names the first state is found.
int AnimatorController::StateIndex(std::string_view name) const {
  for (size_t i = 0; i < _states.size(); ++i)
    if (_states[i]._name == name) return static_cast<int>(i);
  return -1;
}

namespace {
// "AnyState" is accepted as well, so a state with one of these names cannot be singled out as a
// source.
bool IsAny(const std::string& from) { return from.empty() || from == "Any" || from == "AnyState"; }
}  // namespace

void Animator::Awake() {
  if (!_renderer) _renderer = GetComponent<SpriteRenderer>();
  EnsureParameters();
}

void Animator::OnEnable() { EnsureParameters(); }

void Animator::LateUpdate() { Tick(Time::DeltaTime()); }

// Drops all parameter values and the current state; EnsureParameters then takes the new
// controller's defaults and enters its default state. With a null controller the animator stays
// without a state.
void Animator::SetController(AnimatorController* c) {
  _controller = c;
  initialised_ = false;
  params_.clear();
  state_ = -1;
  EnsureParameters();
}

// Runs its body once per controller. The setters, Play and Tick call it too, so they work before
// Awake has run; without a controller it leaves the flag unset and tries again at the next call.
void Animator::EnsureParameters() {
  if (initialised_) return;
  AnimatorController* c = _controller.Get();
  if (!c) return;
  // Set before Enter, whose listeners may call a setter and come back here; otherwise the
  // parameters would be rebuilt in the middle of the set-up.
  initialised_ = true;
  params_.clear();
  for (auto& p : c->_parameters) params_.push_back({p._name, p._type, p._default});
  if (state_ < 0 && !c->_states.empty()) {
    int def = c->_defaultState.empty() ? 0 : c->StateIndex(c->_defaultState);
    if (def < 0) {
      Log::Warning("Animator on '" + Owner().Name() + "': default state \"" + c->_defaultState +
                   "\" is not in controller '" + c->Path() + "'");
      def = 0;
    }
    Enter(def, 0);
  }
}

int Animator::ParameterIndex(const std::string& name, const char* op) const {
  for (size_t i = 0; i < params_.size(); ++i)
    if (params_[i].name == name) return static_cast<int>(i);
  // One list serves every operation, so a GetBool and a later SetBool on the same unknown name log
  // one warning. It is mutable because const getters reach this too.
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.push_back(name);
    Log::Warning("Animator on '" + Owner().Name() + "': " + op + ": no parameter \"" + name + "\"");
  }
  return -1;
}

bool Animator::HasParameter(const std::string& name) const {
  for (auto& p : params_)
    if (p.name == name) return true;
  return false;
}

void Animator::SetBool(const std::string& name, bool value) {
  EnsureParameters();
  if (int i = ParameterIndex(name, "SetBool"); i >= 0) params_[static_cast<size_t>(i)].value = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
  int i = ParameterIndex(name, "GetBool");
  return i >= 0 && params_[static_cast<size_t>(i)].value != 0;
}
// The trigger stays set until a taken transition tests it or ResetTrigger clears it, so it may
// wait many frames.
void Animator::SetTrigger(const std::string& name) {
  EnsureParameters();
  if (int i = ParameterIndex(name, "SetTrigger"); i >= 0) params_[static_cast<size_t>(i)].value = 1;
}
void Animator::ResetTrigger(const std::string& name) {
  EnsureParameters();
  if (int i = ParameterIndex(name, "ResetTrigger"); i >= 0) params_[static_cast<size_t>(i)].value = 0;
}
void Animator::SetFloat(const std::string& name, float value) {
  EnsureParameters();
  if (int i = ParameterIndex(name, "SetFloat"); i >= 0) params_[static_cast<size_t>(i)].value = value;
}
float Animator::GetFloat(const std::string& name) const {
  int i = ParameterIndex(name, "GetFloat");
  return i >= 0 ? params_[static_cast<size_t>(i)].value : 0.0f;
}
void Animator::SetInteger(const std::string& name, int value) {
  EnsureParameters();
  if (int i = ParameterIndex(name, "SetInteger"); i >= 0) params_[static_cast<size_t>(i)].value = static_cast<float>(value);
}
int Animator::GetInteger(const std::string& name) const {
  int i = ParameterIndex(name, "GetInteger");
  // All values are stored as floats, hence the rounding: 2.5 set through SetFloat reads as 3.
  return i >= 0 ? static_cast<int>(std::lround(params_[static_cast<size_t>(i)].value)) : 0;
}

const std::string& Animator::CurrentStateName() const {
  static const std::string none;
  AnimatorController* c = _controller.Get();
  if (!c || state_ < 0 || state_ >= static_cast<int>(c->_states.size())) return none;
  return c->_states[static_cast<size_t>(state_)]._name;
}

const AnimationClip* Animator::CurrentClip() const {
  AnimatorController* c = _controller.Get();
  if (!c || state_ < 0 || state_ >= static_cast<int>(c->_states.size())) return nullptr;
  return &c->_states[static_cast<size_t>(state_)]._clip;
}

// Time is not wrapped on looping clips, so this grows past 1: 1.25 s into a 0.5 s clip gives 2.5.
float Animator::NormalizedTime() const {
  const AnimationClip* clip = CurrentClip();
  return clip ? time_ / clip->Length() : 0.0f;
}

void Animator::Play(const std::string& stateName, float normalizedTime) {
  EnsureParameters();
  AnimatorController* c = _controller.Get();
  int i = c ? c->StateIndex(stateName) : -1;
  if (i < 0) {
    Log::Warning("Animator on '" + Owner().Name() + "': Play: no state \"" + stateName + "\"");
    return;
  }
  Enter(i, normalizedTime);
}

// Restarts the state even if it is the current one. The sprite is shown first, then listeners are
// told, then the events of the entry frame fire.
void Animator::Enter(int state, float normalizedTime) {
  AnimatorController* c = _controller.Get();
  if (!c) return;
  state_ = state;
  ++entries_;
  uint64_t entry = entries_;
  const AnimationClip& clip = c->_states[static_cast<size_t>(state)]._clip;
  time_ = std::max(0.0f, normalizedTime) * clip.Length();
  float rate = clip._frameRate > 0 ? clip._frameRate : 1;
  // The small addition keeps a time that rounding left just below a frame boundary, such as
  // 2.99999 frames, from falling back to frame 2.
  lastFrame_ = static_cast<int64_t>(std::floor(time_ * rate + 1e-4f));
  int count = clip.FrameCount();
  // With six frames and a normalised time of 1.5 the absolute frame is 9: a looping clip shows 9 %
  // 6 = 3, the other kind stays on its last frame, 5. An empty clip gives -1.
  int f = count > 0 ? (clip._loop ? static_cast<int>(lastFrame_ % count) : std::min<int>(static_cast<int>(lastFrame_), count - 1)) : -1;
  // Forces ShowFrame to set the sprite even if the new state starts at the frame number the old
  // one showed.
  frame_ = -1;
  ShowFrame(f);
  // A copy, because a listener may change the controller while the name is being passed around.
  std::string name = c->_states[static_cast<size_t>(state)]._name;
  OnStateChanged.Raise(name);
  if (entry != entries_) return;  // a listener switched state
  // The range covers the entry frame alone, so starting mid-clip does not fire the events before
  // it. A non-looping clip entered past its end fires none.
  if (count > 0 && (clip._loop || lastFrame_ < count)) FireEvents(lastFrame_ - 1, lastFrame_, count);
}

void Animator::ShowFrame(int frame) {
  if (frame == frame_) return;
  // Recorded before the renderer is looked up, so CurrentFrame is right without one.
  frame_ = frame;
  const AnimationClip* clip = CurrentClip();
  if (!clip || frame < 0 || frame >= clip->FrameCount()) return;
  if (SpriteRenderer* r = _renderer.Get()) r->SetSprite(clip->_frames[static_cast<size_t>(frame)]);
}

// Walks every absolute frame in the range, so a long tick skips no events. In a looping clip of
// six frames, going from 4 to 7 visits frames 5, 0 and 1.
void Animator::FireEvents(int fromFrameExclusive, int toFrameInclusive, int frameCount) {
  const AnimationClip* clip = CurrentClip();
  if (!clip || clip->_events.empty() || frameCount <= 0) return;
  uint64_t entry = entries_;
  TypeRegistry& registry = TypeRegistry::Global();
  for (int64_t abs = int64_t(fromFrameExclusive) + 1; abs <= toFrameInclusive; ++abs) {
    int f = clip->_loop ? static_cast<int>(abs % frameCount) : static_cast<int>(abs);
    if (!clip->_loop && f >= frameCount) break;
    for (const AnimationEvent& e : clip->_events) {
      if (e._frame != f) continue;
      bool called = false;
      // Copy the list: an operation may add or remove components.
      std::vector<Component*> comps;
      for (auto& c : Owner().Components()) comps.push_back(c.get());
      for (Component* comp : comps) {
        const TypeInfo* info = registry.TypeOf(*comp);
        const OperationInfo* op = info ? info->FindOperation(e._method) : nullptr;
        if (!op) continue;
        Value arg;
        switch (op->argument) {
          case ValueKind::Bool: arg = e._floatArg != 0; break;
          case ValueKind::Int: arg = static_cast<int>(std::lround(e._floatArg)); break;
          case ValueKind::Float: arg = e._floatArg; break;
          case ValueKind::String: arg = e._stringArg; break;
          default: break;
        }
        op->call(info->toSelf(comp), arg);
        called = true;
        // The operation switched state, so the remaining events belong to a clip that is no longer
        // playing.
        if (entry != entries_) return;
      }
      // The prefix keeps operation names apart from parameter names in the shared list of
      // warnings.
      if (!called && std::find(warned_.begin(), warned_.end(), "event:" + e._method) == warned_.end()) {
        warned_.push_back("event:" + e._method);
        Log::Warning("Animator on '" + Owner().Name() + "': no component has the operation \"" + e._method +
                     "\" for a frame event of state \"" + CurrentStateName() + "\"");
      }
    }
  }
}

// An empty list holds; Tick rejects transitions that have neither conditions nor an exit time
// before asking.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t._conditions) {
    int i = -1;
    for (size_t k = 0; k < params_.size(); ++k)
      if (params_[k].name == c._parameter) i = static_cast<int>(k);
    if (i < 0) {
      // Called only for its warning; an unknown parameter blocks the transition.
      ParameterIndex(c._parameter, "transition");
      return false;
    }
    float v = params_[static_cast<size_t>(i)].value;
    bool ok = false;
    switch (c._mode) {
      case AnimatorConditionMode::If: ok = v != 0; break;
      case AnimatorConditionMode::IfNot: ok = v == 0; break;
      case AnimatorConditionMode::Greater: ok = v > c._threshold; break;
      case AnimatorConditionMode::Less: ok = v < c._threshold; break;
      // An exact comparison, dependable for integers up to 2^24, which a float holds without
      // rounding.
      case AnimatorConditionMode::Equals: ok = v == c._threshold; break;
      case AnimatorConditionMode::NotEqual: ok = v != c._threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Tick(float dt) {
  EnsureParameters();
  AnimatorController* c = _controller.Get();
  if (!c || state_ < 0) return;

  // Transitions: the first that holds is taken; its triggers are consumed.
  const std::string current = CurrentStateName();
  for (const AnimatorTransition& t : c->_transitions) {
    // An "any" transition skips its own target, or it would restart that state each frame while
    // its conditions hold. A transition naming its source may lead back to the same state.
    bool fromOk = IsAny(t._from) ? t._to != current : t._from == current;
    if (!fromOk) continue;
    // Tested before this tick's time is added. The cap below lets a non-looping clip reach exactly
    // 1, so the default exit time is met.
    if (t._hasExitTime && NormalizedTime() < t._exitTime) continue;
    if (t._conditions.empty() && !t._hasExitTime) continue;  // would fire every frame
    if (!ConditionsHold(t)) continue;
    for (const AnimatorCondition& cond : t._conditions)
      for (auto& p : params_)
        if (p.name == cond._parameter && p.type == AnimatorParameterType::Trigger) p.value = 0;
    int to = c->StateIndex(t._to);
    if (to < 0) {
      Log::Warning("Animator on '" + Owner().Name() + "': transition to unknown state \"" + t._to + "\"");
      continue;
    }
    Enter(to, 0);
    return;  // one step per frame: the new state starts at its first frame
  }

  const AnimatorState& st = c->_states[static_cast<size_t>(state_)];
  const AnimationClip& clip = st._clip;
  int count = clip.FrameCount();
  // Both speeds multiply, so 0.5 and 2 give normal pace. A negative product plays backwards until
  // time stops at 0.
  time_ += dt * _speed * st._speed;
  if (time_ < 0) time_ = 0;
  float rate = clip._frameRate > 0 ? clip._frameRate : 1;
  int64_t abs = static_cast<int64_t>(std::floor(time_ * rate + 1e-4f));
  if (!clip._loop && count > 0) {
    // The frame stops at the last index while time runs on to the full length, so the last frame
    // gets its whole duration before an exit time of 1 is met.
    abs = std::min<int64_t>(abs, count - 1);
    time_ = std::min(time_, clip.Length());
  }
  // Leaving on an empty clip also protects the modulo below from a zero divisor; its time has
  // still advanced, so exit times work.
  if (abs == lastFrame_ || count == 0) return;
  int64_t prev = lastFrame_;
  // Stored before the events fire: an operation may call Play, and Enter then sets its own
  // lastFrame_, which must not be overwritten.
  lastFrame_ = abs;
  ShowFrame(clip._loop ? static_cast<int>(abs % count) : static_cast<int>(abs));
  // Playing backwards shows frames but fires no events.
  if (abs > prev) FireEvents(static_cast<int>(prev), static_cast<int>(abs), count);
}

// FireEvents finds operations through the global registry, so once Animator is registered there a
// frame event can call its Play or SetTrigger.
void RegisterAnimationTypes(TypeRegistry& registry) {
  registry.Add<AnimatorController>("AnimatorController");
  registry.Add<Animator>("Animator");
}
