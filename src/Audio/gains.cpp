// Shared gains, the gain fader and the 2D distance falloff.

#include <algorithm>
#include <cmath>

#include "Audio/audio_toolkit.h"

void AudioVolumeStack::Add(std::shared_ptr<FloatRef> gain) {
  // Null is dropped here, so Value can dereference without a check. The pointer is shared: a later
  // write by another holder changes the product.
  if (gain) _gains.push_back(std::move(gain));
}

float AudioVolumeStack::Value() const {
  // Starting at 1 leaves an empty stack at full volume; gains of 0.5 and 0.5 give 0.25, and a
  // single 0 silences the source.
  float v = 1;
  for (auto& g : _gains) v *= g->Value;
  return v;
}

// --- DrivenAudioSource ------------------------------------------------------------------

void DrivenAudioSource::Awake() {
  if (!_source) Log::Warning("DrivenAudioSource on '" + Owner().Name() + "': _source is not set; it drives nothing");
}

void DrivenAudioSource::LateUpdate() {
  if (AudioSource* s = Source()) s->SetVolume(Volume.Value());
}

// --- GainFader ----------------------------------------------------------------------------

void GainFader::Start() {
  // Each source gets the same gain object, so one fade moves them all together.
  for (auto& d : _drivenSources)
    if (d) d->Volume.Add(_gain);
}

void GainFader::SetGain(float gain) { _gain->Value = gain; }
// _fadingSpeed is passed as the duration, so a larger value makes a slower fade.
void GainFader::FadeIn() { FadeTo(1, _fadingSpeed); }
void GainFader::FadeOut() { FadeTo(0, _fadingSpeed); }
void GainFader::FadeTo(float fade) { FadeTo(fade, _fadingSpeed); }

void GainFader::FadeTo(float fade, float duration) {
  // The running fade must end first, or two routines would both write _gain. The new one starts
  // from the gain reached so far, so the volume does not jump.
  StopRoutine(fade_);
  fade_ = StartRoutine(Fade(_gain->Value, fade, duration));
}

Routine GainFader::Fade(float start, float end, float duration) {
  float f = 0;
  while (f <= 1) {
    _gain->Value = start + std::clamp(f, 0.0f, 1.0f) * (end - start);
    co_await NextFrame{};
    // A zero duration makes f infinite (or NaN with a zero frame), which ends the fade.
    f += Time::DeltaTime() / duration;
  }
  // f can step from 0.9 to 1.2 and leave the loop before its last write; this lands the gain
  // exactly on end.
  _gain->Value = end;
}

// --- AudioFalloff2D -------------------------------------------------------------------------

float AudioFalloff2D::GainAt(float distance, float referenceDistance, float rollOffFactor) {
  // The floor keeps the division away from zero. With reference 2 and roll-off 1, distance 8 gives
  // (8 / 2)^-1 = 0.25, and anything up to 2 gives 1.
  float reference = std::max(referenceDistance, 1e-6f);
  return std::pow(std::max(distance, reference) / reference, -rollOffFactor);
}

void AudioFalloff2D::Awake() {
  for (auto& d : _drivenSources)
    if (d) d->Volume.Add(_distanceGain);
}

void AudioFalloff2D::OnEnable() {
  if (!_playOnEnable) return;
  for (auto& d : _drivenSources)
    if (d && d->Source()) d->Source()->Play();
}

void AudioFalloff2D::Start() {
  // The main camera is the active object tagged "MainCamera".
  _listener = nullptr;
  if (Engine* engine = Engine::Current()) {
    for (auto& o : engine->Objects()) {
      if (!o->IsDestroyed() && o->ActiveInHierarchy() && o->CompareTag("MainCamera")) {
        _listener = o.get();
        break;
      }
    }
  }
  if (!_listener)
    Log::Warning("AudioFalloff2D on '" + Owner().Name() + "': no main camera found; the distance gain stays as it is");
}

void AudioFalloff2D::Update() {
  if (!_listener) return;
  Vector3 l = _listener->GetTransform().Position();
  Vector3 p = GetTransform().Position();
  // Depth is left out, so the camera's z offset does not lower the gain.
  float d = std::hypot(l.x - p.x, l.y - p.y);
  _distanceGain->Value = GainAt(d, _referenceDistance, _rollOffFactor);
}
