#pragma once
// The sprite animator: an authored controller of named states, each playing a
// clip of sprite frames at a frame rate, with frame events (calls of named
// operations on the object's components) and transitions on bool, trigger,
// int and float parameters. Works without drawing: with no sprite renderer the
// states, clips, parameters and events run all the same.

#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

// A call made when a clip reaches a frame: the operation `_method` on every
// component of the animator's object that has it, with the argument it takes.
struct AnimationEvent {
  int _frame = 0;             // frame index within the clip
  std::string _method;        // registered operation name
  std::string _stringArg;     // passed when the operation takes a string
  float _floatArg = 0;        // passed when it takes a float (or int, rounded; or bool, != 0)
  template <class B>
  static void Describe(B& t) {
    t.Field("_frame", &AnimationEvent::_frame);
    t.Field("_method", &AnimationEvent::_method);
    t.Field("_stringArg", &AnimationEvent::_stringArg);
    t.Field("_floatArg", &AnimationEvent::_floatArg);
  }
};

struct AnimationClip {
  std::string _name;
  std::vector<Sprite> _frames;      // "sheet.json#frame" each
  float _frameRate = 12.0f;         // frames per second
  bool _loop = true;
  std::vector<AnimationEvent> _events;
  template <class B>
  static void Describe(B& t) {
    t.Field("_name", &AnimationClip::_name);
    t.Field("_frames", &AnimationClip::_frames);
    t.Field("_frameRate", &AnimationClip::_frameRate);
    t.Field("_loop", &AnimationClip::_loop);
    t.Field("_events", &AnimationClip::_events);
  }
  // Seconds of one pass (at least one frame long).
  float Length() const;
  int FrameCount() const { return static_cast<int>(_frames.size()); }
};

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
template <>
struct EnumNames<AnimatorParameterType> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"Float", 0}, {"Int", 1}, {"Bool", 2}, {"Trigger", 3}};
};

struct AnimatorParameter {
  std::string _name;
  AnimatorParameterType _type = AnimatorParameterType::Bool;
  float _default = 0;   // bools and triggers: != 0 is set
  template <class B>
  static void Describe(B& t) {
    t.Field("_name", &AnimatorParameter::_name);
    t.Field("_type", &AnimatorParameter::_type);
    t.Field("_default", &AnimatorParameter::_default);
  }
};

// If / IfNot test a bool or trigger; Greater, Less, Equals, NotEqual compare a number.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
template <>
struct EnumNames<AnimatorConditionMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"If", 0},      {"IfNot", 1},  {"Greater", 2},
                                                          {"Less", 3},    {"Equals", 4}, {"NotEqual", 5}};
};

struct AnimatorCondition {
  std::string _parameter;
  AnimatorConditionMode _mode = AnimatorConditionMode::If;
  float _threshold = 0;
  template <class B>
  static void Describe(B& t) {
    t.Field("_parameter", &AnimatorCondition::_parameter);
    t.Field("_mode", &AnimatorCondition::_mode);
    t.Field("_threshold", &AnimatorCondition::_threshold);
  }
};

// A transition from `_from` ("" or "Any": any state but `_to`) to `_to` when every
// condition holds (and, with exit time, once the clip has played that fraction).
// Triggers used by a taken transition are consumed.
struct AnimatorTransition {
  std::string _from;
  std::string _to;
  std::vector<AnimatorCondition> _conditions;
  bool _hasExitTime = false;
  float _exitTime = 1.0f;  // normalised time of the source state
  template <class B>
  static void Describe(B& t) {
    t.Field("_from", &AnimatorTransition::_from);
    t.Field("_to", &AnimatorTransition::_to);
    t.Field("_conditions", &AnimatorTransition::_conditions);
    t.Field("_hasExitTime", &AnimatorTransition::_hasExitTime);
    t.Field("_exitTime", &AnimatorTransition::_exitTime);
  }
};

struct AnimatorState {
  std::string _name;
  AnimationClip _clip;
  float _speed = 1.0f;
  template <class B>
  static void Describe(B& t) {
    t.Field("_name", &AnimatorState::_name);
    t.Field("_clip", &AnimatorState::_clip);
    t.Field("_speed", &AnimatorState::_speed);
  }
};

// The authored controller (a data asset shared by every animator naming it).
class AnimatorController : public DataAsset {
 public:
  std::vector<AnimatorParameter> _parameters;
  std::vector<AnimatorState> _states;
  std::vector<AnimatorTransition> _transitions;
  std::string _defaultState;  // "" = the first state
  template <class B>
  static void Describe(B& t) {
    t.Field("_parameters", &AnimatorController::_parameters);
    t.Field("_states", &AnimatorController::_states);
    t.Field("_transitions", &AnimatorController::_transitions);
    t.Field("_defaultState", &AnimatorController::_defaultState);
  }
  const AnimatorState* FindState(std::string_view name) const;
  int StateIndex(std::string_view name) const;  // -1 when absent
};

// Plays a controller on the object's SpriteRenderer (if any). Evaluated once per
// frame after Update: transitions first (in authored order, the first that holds),
// then time advances, frames are shown and frame events fire.
class Animator : public Component {
 public:
  Ref<AnimatorController> _controller;
  Ref<SpriteRenderer> _renderer;   // none: the SpriteRenderer on this object, if any
  float _speed = 1.0f;
  template <class B>
  static void Describe(B& t) {
    t.Field("_controller", &Animator::_controller);
    t.Field("_renderer", &Animator::_renderer);
    t.Field("_speed", &Animator::_speed);
    t.Operation("Play", &Animator::PlayState);
    t.Operation("SetTrigger", &Animator::SetTrigger);
    t.Operation("ResetTrigger", &Animator::ResetTrigger);
  }

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

  AnimatorController* Controller() const { return _controller.Get(); }
  void SetController(AnimatorController* c);

  // Parameters by name. An unknown name logs a warning (once per name) naming the object.
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  // Switches to a state at a normalised time (0 = its start); unknown names log a warning.
  void Play(const std::string& stateName, float normalizedTime = 0);
  void PlayState(std::string stateName) { Play(stateName); }
  // Advances by `dt` seconds (LateUpdate calls it with the frame time).
  void Tick(float dt);

  // The current state ("" when the controller has none).
  const std::string& CurrentStateName() const;
  bool IsInState(std::string_view name) const { return CurrentStateName() == name; }
  const AnimationClip* CurrentClip() const;
  // Time in the state in clip lengths (1 = one pass).
  float NormalizedTime() const;
  int CurrentFrame() const { return frame_; }
  float Speed() const { return _speed; }
  void SetSpeed(float s) { _speed = s; }

  // Raised after every state change with the new state's name.
  Event<const std::string&> OnStateChanged;

 private:
  void EnsureParameters();
  int ParameterIndex(const std::string& name, const char* op) const;
  void Enter(int state, float normalizedTime);
  void ShowFrame(int frame);
  void FireEvents(int fromFrameExclusive, int toFrameInclusive, int frameCount);
  bool ConditionsHold(const AnimatorTransition& t) const;
  struct Param { std::string name; AnimatorParameterType type; float value; };
  std::vector<Param> params_;
  int state_ = -1;
  float time_ = 0;  // seconds in the current state
  int frame_ = -1;
  int64_t lastFrame_ = 0;  // absolute frame number (passes × frames + frame) last shown
  uint64_t entries_ = 0;   // counts state entries, so events can tell a Play made inside them
  bool initialised_ = false;
  mutable std::vector<std::string> warned_;
};

void RegisterAnimationTypes(TypeRegistry& registry);
