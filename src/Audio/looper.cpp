// The gapless two-source music looper. All timing is audio time (the mixer's
// sample clock), polled once per frame; scheduling hands exact times to the mixer.

#include <algorithm>

#include "Audio/audio_toolkit.h"

double DualAudioSourceLooper::AudioTime() {
  AudioEngine* e = AudioEngine::Current();
  return e ? e->DspTime() : 0.0;
}

bool DualAudioSourceLooper::Ready() const { return CurrentSource() && NextSource(); }

void DualAudioSourceLooper::Awake() {
  _current = _a;
  _next = _b;
  _gainA->Value = 1;
  _gainB->Value = 0;
  if (_a) _a->Volume.Add(_gainA);
  if (_b) _b->Volume.Add(_gainB);
  if (!_a || !_b || !_a->Source() || !_b->Source())
    Log::Warning("DualAudioSourceLooper on '" + Owner().Name() + "': _a and _b need driven sources with a source");
  if (_playOnAwake) PlayLoop();
}

void DualAudioSourceLooper::OnDisable() {
  // Disabling only the component leaves the routines running, so their handles
  // stay. The object's deactivation ends them: then the loop is forgotten too, and
  // a later TransitionTo starts its clip at once.
  if (Owner().ActiveInHierarchy()) return;
  _loopRoutine.Clear();
}

void DualAudioSourceLooper::SwapSources() {
  std::swap(_current, _next);
  CurrentGain().Value = 1;
  NextGain().Value = 0;
}

void DualAudioSourceLooper::StopOthers() {
  StopRoutine(transition_);
  StopRoutine(fade_);
}

void DualAudioSourceLooper::StopLoop() {
  StopOthers();
  // The handle keeps naming the stopped routine: a later TransitionTo crossfades
  // from the silent sources instead of starting at once.
  RoutineHandle loop = _loopRoutine;
  StopRoutine(loop);
  if (AudioSource* s = CurrentSource()) s->Stop();
  if (AudioSource* s = NextSource()) s->Stop();
}

void DualAudioSourceLooper::PlayLoop(AudioClip* clip) { StartLoop(clip, 0); }

void DualAudioSourceLooper::PlayLoop() { StartLoop(CurrentSource() ? CurrentSource()->Clip() : nullptr, 0); }

void DualAudioSourceLooper::PlayLoopFromTime(AudioClip* clip, float startTimeSeconds) {
  StartLoop(clip, startTimeSeconds);
}

void DualAudioSourceLooper::StartLoop(AudioClip* clip, float offset) {
  StopLoop();
  if (!Ready()) return;
  if (!clip) {
    Log::Warning("DualAudioSourceLooper on '" + Owner().Name() + "': no clip to loop");
    return;
  }
  // A loop starts audible: after a fade-out the current gain is 0, and leaving it
  // there would keep the whole first copy silent until the first seam.
  CurrentGain().Value = 1;
  NextGain().Value = 0;
  CurrentSource()->SetClip(clip);
  NextSource()->SetClip(clip);
  double now = AudioTime();
  if (offset != 0) CurrentSource()->SetTimeSamples(static_cast<int64_t>(clip->Frequency() * offset));
  CurrentSource()->PlayScheduled(now);
  _nextStartTime = now + (clip->Length() - offset);
  _loopRoutine = StartRoutine(Loop());
}

bool DualAudioSourceLooper::CrossfadeStep(double t0, double duration) {
  double e = AudioTime() - t0;
  if (e >= duration) {
    CurrentGain().Value = 0;
    NextGain().Value = 1;
    return true;
  }
  float t = static_cast<float>(e / duration);
  CurrentGain().Value = 1 - t;
  NextGain().Value = t;
  return false;
}

// The crossfade is written out inside each routine (not a child routine), so
// stopping the routine also stops the gains from moving.
Routine DualAudioSourceLooper::Loop() {
  // Copies overlap by the crossfade time, but by at most half the clip: a cycle is
  // the clip length minus the overlap, and with a clip shorter than the crossfade
  // the seams would run ever further into the past within one frame, for good.
  auto overlap = [this](const AudioClip* clip) {
    return std::min<double>(_crossfadeTime, clip ? 0.5 * clip->Length() : 0.0);
  };
  double duration = overlap(CurrentSource() ? CurrentSource()->Clip() : nullptr);
  double startNextAt = _nextStartTime - duration;
  for (;;) {
    while (AudioTime() < startNextAt) co_await NextFrame{};
    if (!Ready()) co_return;
    NextSource()->PlayScheduled(startNextAt);  // just reached: starts at once
    const double t0 = startNextAt;
    while (AudioTime() < t0) co_await NextFrame{};
    while (!CrossfadeStep(t0, duration)) co_await NextFrame{};
    if (!Ready()) co_return;
    CurrentSource()->SetScheduledEndTime(_nextStartTime);
    SwapSources();
    AudioClip* clip = CurrentSource()->Clip();
    if (!clip || clip->Length() <= 0) {
      Log::Warning("DualAudioSourceLooper on '" + Owner().Name() + "': the clip has no length; it is not looped");
      co_return;
    }
    _nextStartTime = startNextAt + clip->Length();
    duration = overlap(clip);
    startNextAt = _nextStartTime - duration;
  }
}

void DualAudioSourceLooper::TransitionTo(AudioClip* newClip) {
  if (_loopRoutine.Id() == 0) {
    PlayLoop(newClip);
    return;
  }
  if (!Ready()) return;
  if (!newClip) {
    Log::Warning("DualAudioSourceLooper on '" + Owner().Name() + "': TransitionTo without a clip");
    return;
  }
  StopOthers();
  transition_ = StartRoutine(Transition(newClip));
}

Routine DualAudioSourceLooper::Transition(Ref<AudioClip> newClip) {
  const double t0 = AudioTime() + 0.1;
  NextSource()->SetClip(newClip.Get());
  NextSource()->SetTime(0);
  NextSource()->PlayScheduled(t0);
  StopRoutine(_loopRoutine);
  _loopRoutine.Clear();
  const double duration = _crossfadeTime;
  while (AudioTime() < t0) co_await NextFrame{};
  while (!CrossfadeStep(t0, duration)) co_await NextFrame{};
  if (!Ready() || !newClip) co_return;
  // The old source is silent now; the new clip replaces (and so stops) its old one.
  CurrentSource()->SetClip(newClip.Get());
  SwapSources();
  _nextStartTime = t0 + newClip->Length();
  _loopRoutine = StartRoutine(Loop());
}

void DualAudioSourceLooper::FadeOut(float duration) {
  StopOthers();
  StopRoutine(_loopRoutine);
  _loopRoutine.Clear();
  if (duration < 0) duration = _crossfadeTime;
  fade_ = StartRoutine(Fade(duration));
}

Routine DualAudioSourceLooper::Fade(float duration) {
  const double t0 = AudioTime();
  const float g0 = CurrentGain().Value;
  for (;;) {
    double e = AudioTime() - t0;
    if (e >= duration) {
      CurrentGain().Value = 0;
      if (AudioSource* s = CurrentSource()) s->Stop();
      if (AudioSource* s = NextSource()) s->Stop();
      co_return;
    }
    CurrentGain().Value = static_cast<float>(1 - e / duration) * g0;
    co_await NextFrame{};
  }
}

void DualAudioSourceStarter::StartLoop() {
  if (!_dualAudioSourceLooper) {
    Log::Warning("DualAudioSourceStarter on '" + Owner().Name() + "': _dualAudioSourceLooper is not set");
    return;
  }
  _dualAudioSourceLooper->PlayLoopFromTime(_clip.Get(), _offset);
}
