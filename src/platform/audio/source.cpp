/*
 * Drives a source in the current engine's mixer on behalf of an audio component. The component
 * keeps its own clip, volume, loop flag and output group, and Mixer() builds the mixer's source
 * from them on demand, so callers need no separate creation step. Playback calls, setters and
 * queries go through Mixer() first. With no engine, setters still store their value for later,
 * playback does nothing and queries answer false or zero. Release() ends the pairing.
 */
#include "platform/audio/audio.h"

AudioSource::~AudioSource() { Release(); }

AudioMixer* AudioSource::Mixer() const {
  AudioEngine* engine = AudioEngine::Current();
  if (!engine) return nullptr;
  AudioMixer& mixer = engine->Mixer();
  // The serial ties id_ to the engine that issued it, since an id from an earlier engine means
  // nothing to a new mixer. A source the mixer has dropped is made again too.
  if (engineSerial_ == engine->Serial() && mixer.IsAlive(id_)) return &mixer;
  // First use under this engine: make the mixer's source from the configured fields.
  id_ = mixer.CreateSource();
  engineSerial_ = engine->Serial();
  mixer.SetVolume(id_, _volume);
  mixer.SetLoop(id_, _loop);
  mixer.SetGroup(id_, _outputGroup.group);
  if (_clip) mixer.SetClip(id_, _clip->Samples());
  return &mixer;
}

void AudioSource::Release() {
  AudioEngine* engine = AudioEngine::Current();
  if (engine && engineSerial_ == engine->Serial()) engine->Mixer().DestroySource(id_);
  id_ = {};
  engineSerial_ = 0;
}

void AudioSource::Play() {
  if (auto* m = Mixer()) m->Play(id_);
}
void AudioSource::PlayScheduled(double time) {
  if (auto* m = Mixer()) m->PlayScheduled(id_, time);
}
void AudioSource::SetScheduledEndTime(double time) {
  if (auto* m = Mixer()) m->SetScheduledEndTime(id_, time);
}
void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  if (!clip) {
    Log::Warning("AudioSource on '" + Owner().Name() + "': PlayOneShot without a clip");
    return;
  }
  if (auto* m = Mixer()) m->PlayOneShot(id_, clip->Samples(), volumeScale);
}
void AudioSource::Stop() {
  if (auto* m = Mixer()) m->Stop(id_);
}
bool AudioSource::IsPlaying() const {
  auto* m = Mixer();
  return m && m->IsPlaying(id_);
}

void AudioSource::SetClip(AudioClip* clip) {
  // Stored before Mixer() runs: if that call has to make the source, it already picks up the new
  // clip, and the call below just repeats it.
  _clip = clip;
  if (auto* m = Mixer()) m->SetClip(id_, clip ? clip->Samples() : nullptr);
}
void AudioSource::SetVolume(float volume) {
  _volume = volume;
  if (auto* m = Mixer()) m->SetVolume(id_, volume);
}
void AudioSource::SetLoop(bool loop) {
  _loop = loop;
  if (auto* m = Mixer()) m->SetLoop(id_, loop);
}
void AudioSource::SetOutputGroup(AudioMixerGroup group) {
  _outputGroup = group;
  if (auto* m = Mixer()) m->SetGroup(id_, group.group);
}
int64_t AudioSource::TimeSamples() const {
  auto* m = Mixer();
  return m ? m->TimeSamples(id_) : 0;
}
void AudioSource::SetTimeSamples(int64_t frames) {
  if (auto* m = Mixer()) m->SetTimeSamples(id_, frames);
}
double AudioSource::Time() const {
  auto* m = Mixer();
  return m ? m->Time(id_) : 0.0;
}
void AudioSource::SetTime(double seconds) {
  if (auto* m = Mixer()) m->SetTime(id_, seconds);
}

void AudioSource::OnEnable() {
  if (_playOnAwake) Play();
}
void AudioSource::OnDisable() {
  // A disabled or deactivated source falls silent, as its object left the scene's sound.
  if (AudioEngine::Current() && engineSerial_ == AudioEngine::Current()->Serial()) Stop();
}
void AudioSource::OnDestroy() { Release(); }

void AudioClockCue::Start() {
  if (!_source) {
    Log::Warning("AudioClockCue on '" + Owner().Name() + "': _source is not set");
    return;
  }
  _source->PlayScheduled(_time);
  Log::Info("AudioClockCue on '" + Owner().Name() + "': clip scheduled at " + std::to_string(_time) +
            " s of the audio clock");
}

void RegisterAudioTypes(TypeRegistry& registry) {
  registry.Add<AudioSource>("AudioSource");
  registry.Add<AudioClockCue>("AudioClockCue");
}
