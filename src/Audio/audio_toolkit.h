#pragma once
// The game's audio toolkit: gains shared by reference and multiplied into a
// source's volume, gain fades, 2D distance falloff, the gapless two-source music
// looper and the one-shot players.

#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

// A gain shared by reference between the components that multiply it into a volume.
class FloatRef {
 public:
  float Value = 1;
};

// Independent gains whose product is a volume. Gains are only ever added.
class AudioVolumeStack {
 public:
  void Add(std::shared_ptr<FloatRef> gain);
  // 1 multiplied in order by every gain (1 when empty).
  float Value() const;
  size_t Count() const { return _gains.size(); }

 private:
  std::vector<std::shared_ptr<FloatRef>> _gains;
};

// An audio source whose volume is the product of its stack, written after every
// frame's update pass (in LateUpdate), so gains changed during a frame reach the
// source at that frame's end.
class DrivenAudioSource final : public Component {
 public:
  Ref<AudioSource> _source;  // the engine source it drives
  AudioVolumeStack Volume;

  AudioSource* Source() const { return _source.Get(); }

  void Awake() override;
  void LateUpdate() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_source", &DrivenAudioSource::_source);
  }
};

// Fades one gain shared by its driven sources. A new fade (or SetGain's value)
// starts from wherever the gain is; a new fade replaces the running one.
class GainFader final : public Component {
 public:
  std::vector<Ref<DrivenAudioSource>> _drivenSources;  // sources whose stacks take the gain
  float _fadingSpeed = 0.2f;  // seconds of a fade when none is given
  std::shared_ptr<FloatRef> _gain = std::make_shared<FloatRef>();

  // Sets the gain now; a running fade goes on and overwrites it on its next step.
  void SetGain(float gain);
  void FadeIn();   // to 1 over _fadingSpeed
  void FadeOut();  // to 0 over _fadingSpeed
  void FadeTo(float fade);
  void FadeTo(float fade, float duration);  // over `duration` scaled seconds
  float Gain() const { return _gain->Value; }
  bool IsFading() const { return fade_.IsRunning(); }

  void Start() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_drivenSources", &GainFader::_drivenSources);
    t.Field("_fadingSpeed", &GainFader::_fadingSpeed);
    t.Operation("SetGain", &GainFader::SetGain);
    t.Operation("FadeIn", &GainFader::FadeIn);
    t.Operation("FadeOut", &GainFader::FadeOut);
    t.Operation("FadeTo", static_cast<void (GainFader::*)(float)>(&GainFader::FadeTo));
  }

 private:
  Routine Fade(float start, float end, float duration);
  RoutineHandle fade_;
};

// Attenuates its driven sources by their 2D distance (x and y) from the main
// camera: 1 within the reference distance, (d / reference) ^ -rollOff beyond it.
class AudioFalloff2D final : public Component {
 public:
  std::vector<Ref<DrivenAudioSource>> _drivenSources;
  float _referenceDistance = 1.25f;  // distance within which the gain is 1
  float _rollOffFactor = 1;          // exponent of the fall beyond it
  bool _playOnEnable = false;        // start every source when activated
  std::shared_ptr<FloatRef> _distanceGain = std::make_shared<FloatRef>();
  Ref<SceneObject> _listener;  // the main camera's object, found at the first frame

  // The gain at distance d for these settings.
  static float GainAt(float distance, float referenceDistance, float rollOffFactor);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_drivenSources", &AudioFalloff2D::_drivenSources);
    t.Field("_referenceDistance", &AudioFalloff2D::_referenceDistance);
    t.Field("_rollOffFactor", &AudioFalloff2D::_rollOffFactor);
    t.Field("_playOnEnable", &AudioFalloff2D::_playOnEnable);
  }
};

// Plays a clip as an endless loop without seams and changes clips with a
// crossfade. Two driven sources take turns: shortly before the playing copy ends
// the other starts the same clip on the audio clock and the two crossfade.
// Exactly one routine (loop, transition or fade-out) drives the gains at a time:
// each request stops the ones running.
class DualAudioSourceLooper final : public Component {
 public:
  Ref<DrivenAudioSource> _a, _b;  // the two sources
  float _crossfadeTime = 1.5f;    // seconds of audio time two copies overlap
  bool _playOnAwake = false;      // loop the clip already on _a when created

  Ref<DrivenAudioSource> _current, _next;
  std::shared_ptr<FloatRef> _gainA = std::make_shared<FloatRef>();
  std::shared_ptr<FloatRef> _gainB = std::make_shared<FloatRef>();
  double _nextStartTime = 0;  // audio time at which the current copy ends
  RoutineHandle _loopRoutine;

  void PlayLoop(AudioClip* clip);
  void PlayLoop();
  void PlayLoopFromTime(AudioClip* clip, float startTimeSeconds);
  void StopLoop();
  void TransitionTo(AudioClip* newClip);
  // Fades the current source out over `duration` seconds of audio time (negative:
  // _crossfadeTime) and stops both.
  void FadeOut(float duration);
  FloatRef& CurrentGain() { return _current == _a ? *_gainA : *_gainB; }
  FloatRef& NextGain() { return _current == _a ? *_gainB : *_gainA; }

  void Awake() override;
  void OnDisable() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_a", &DualAudioSourceLooper::_a);
    t.Field("_b", &DualAudioSourceLooper::_b);
    t.Field("_crossfadeTime", &DualAudioSourceLooper::_crossfadeTime);
    t.Field("_playOnAwake", &DualAudioSourceLooper::_playOnAwake);
    t.Operation("PlayLoop", static_cast<void (DualAudioSourceLooper::*)()>(&DualAudioSourceLooper::PlayLoop));
    t.Operation("StopLoop", &DualAudioSourceLooper::StopLoop);
    t.Operation("TransitionTo", &DualAudioSourceLooper::TransitionTo);
    t.Operation("FadeOut", &DualAudioSourceLooper::FadeOut);
  }

 private:
  static double AudioTime();
  bool Ready() const;
  AudioSource* CurrentSource() const { return _current ? _current->Source() : nullptr; }
  AudioSource* NextSource() const { return _next ? _next->Source() : nullptr; }
  void SwapSources();
  void StopOthers();
  void StartLoop(AudioClip* clip, float startTimeSeconds);
  // One crossfade step at audio time `now`; true when the crossfade is over.
  bool CrossfadeStep(double t0, double duration);
  Routine Loop();
  Routine Transition(Ref<AudioClip> newClip);
  Routine Fade(float duration);
  RoutineHandle transition_, fade_;
};

// Starts a loop at an offset on its looper (an entry point for configured events).
class DualAudioSourceStarter final : public Component {
 public:
  Ref<DualAudioSourceLooper> _dualAudioSourceLooper;
  Ref<AudioClip> _clip;
  float _offset = 0;  // seconds into the clip

  void StartLoop();

  template <class B>
  static void Describe(B& t) {
    t.Field("_dualAudioSourceLooper", &DualAudioSourceStarter::_dualAudioSourceLooper);
    t.Field("_clip", &DualAudioSourceStarter::_clip);
    t.Field("_offset", &DualAudioSourceStarter::_offset);
    t.Operation("StartLoop", &DualAudioSourceStarter::StartLoop);
  }
};

// Plays one clip as overlapping one-shots.
class PlaySound final : public Component {
 public:
  Ref<AudioSource> _audioSource;
  Ref<AudioClip> _clip;

  // With randomizeVolume and an idle source, the volume becomes a uniform pick in
  // [0.9, 1] first; overlapping one-shots keep the volume of the first.
  void PlayAudio(bool randomizeVolume);
  bool IsPlaying() const;

  template <class B>
  static void Describe(B& t) {
    t.Field("_audioSource", &PlaySound::_audioSource);
    t.Field("_clip", &PlaySound::_clip);
    t.Operation("PlayAudio", &PlaySound::PlayAudio);
  }
};

// Plays a uniformly random clip of a list as overlapping one-shots (any clip may
// come twice in a row).
class PlayRandomSound final : public Component {
 public:
  Ref<AudioSource> _audioSource;
  std::vector<Ref<AudioClip>> _clips;

  void PlayRandomAudio(bool randomizeVolume);
  bool IsPlaying() const;

  template <class B>
  static void Describe(B& t) {
    t.Field("_audioSource", &PlayRandomSound::_audioSource);
    t.Field("_clips", &PlayRandomSound::_clips);
    t.Operation("PlayRandomAudio", &PlayRandomSound::PlayRandomAudio);
  }
};

// Relays a volume slider of the settings page: announces the level chosen for its
// mixer group, and reports when the player lets go of the slider.
class AudioSlider final : public Component, public IPointerUpHandler {
 public:
  AudioMixerGroup _group;              // the mixer group the slider controls
  ConfiguredEvent<> _OnDragFinished;   // the pointer was released over the slider

  // Process-wide: the group and the slider value, on every change of any slider.
  static inline Event<AudioMixerGroup, float> OnValueChanged;

  // Bound to the slider's value-changed notification in the scene.
  void SetLevel(float sliderValue);
  void OnPointerUp(PointerEventData& e) override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_group", &AudioSlider::_group);
    t.Field("_OnDragFinished", &AudioSlider::_OnDragFinished);
    t.Operation("SetLevel", &AudioSlider::SetLevel);
  }
};

void RegisterAudioToolkitTypes(TypeRegistry& registry);
