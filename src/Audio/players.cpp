// One-shot players and the volume slider relay.

#include "Audio/audio_toolkit.h"

namespace {

// The shared volume rule: a fresh pick in [0.9, 1] only while the source is idle,
// so overlapping one-shots keep the volume of the first.
void RandomizeVolumeIfIdle(AudioSource& source, bool randomizeVolume) {
  // With randomizeVolume false the source keeps whatever volume it had, including an earlier
  // random pick.
  if (randomizeVolume && !source.IsPlaying()) source.SetVolume(Random::Range(0.9f, 1.0f));
}

}  // namespace

void PlaySound::PlayAudio(bool randomizeVolume) {
  AudioSource* source = _audioSource.Get();
  if (!source) {
    Log::Warning("PlaySound on '" + Owner().Name() + "': _audioSource is not set");
    return;
  }
  // This must come before PlayOneShot: once the clip sounds, the source may no longer count as
  // idle and the pick would be skipped.
  RandomizeVolumeIfIdle(*source, randomizeVolume);
  source->PlayOneShot(_clip.Get());
}

bool PlaySound::IsPlaying() const { return _audioSource && _audioSource->IsPlaying(); }

void PlayRandomSound::PlayRandomAudio(bool randomizeVolume) {
  AudioSource* source = _audioSource.Get();
  if (!source) {
    Log::Warning("PlayRandomSound on '" + Owner().Name() + "': _audioSource is not set");
    return;
  }
  RandomizeVolumeIfIdle(*source, randomizeVolume);
  // An empty list has no valid index to draw. The volume above may already have changed by then.
  if (_clips.empty()) return;
  // Three clips make this Range(0, 3), and index 3 would lie past the end, so the code relies on
  // the integer overload excluding its upper bound.
  int index = Random::Range(0, static_cast<int>(_clips.size()));
  source->PlayOneShot(_clips[static_cast<size_t>(index)].Get());
}

bool PlayRandomSound::IsPlaying() const { return _audioSource && _audioSource->IsPlaying(); }

void AudioSlider::SetLevel(float sliderValue) {
  // The slider applies no volume itself; it passes the value on with _group, so listeners can tell
  // which group moved.
  if (!OnValueChanged.Empty()) OnValueChanged.Raise(_group, sliderValue);
}

void AudioSlider::OnPointerUp(PointerEventData&) { _OnDragFinished.Invoke(); }

// The names are plain literals, so renaming a class does not change the name it is registered
// under.
void RegisterAudioToolkitTypes(TypeRegistry& registry) {
  registry.Add<DrivenAudioSource>("DrivenAudioSource");
  registry.Add<GainFader>("GainFader");
  registry.Add<AudioFalloff2D>("AudioFalloff2D");
  registry.Add<DualAudioSourceLooper>("DualAudioSourceLooper");
  registry.Add<DualAudioSourceStarter>("DualAudioSourceStarter");
  registry.Add<PlaySound>("PlaySound");
  registry.Add<PlayRandomSound>("PlayRandomSound");
  registry.Add<AudioSlider>("AudioSlider");
}
