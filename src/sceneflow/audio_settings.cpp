/*
 * Turns the stored volumes and mute flags of the sound, music and speech groups into decibel
 * levels on the audio engine. AudioHandler applies them once the settings are initialized, and
 * again when a slider moves or the audio configuration changes; AudioIconsEnableDisable flips a
 * group's flag and shows it in an icon. Both go through ApplyGroupLevel, which checks the flag, so
 * a muted group stays silent whatever volume is passed.
 */
#include "sceneflow/audio_settings.h"

#include <algorithm>
#include <cmath>

#include "Audio/audio_toolkit.h"
#include "platform/storage/storage.h"

// The result points into `data` and must not outlive it. LoadData and Apply dereference it
// unchecked, so they need one of these three groups.
float* GroupVolume(AccessibilityData& data, AudioGroup group) {
  switch (group) {
    case AudioGroup::Sound: return &data._soundVolume;
    case AudioGroup::Music: return &data._musicVolume;
    case AudioGroup::Speech: return &data._speechVolume;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// AudioHandler

float AudioHandler::LinearToDezibel(float value) { return 20.0f * std::log10(std::max(value, 0.0001f)); }

// A missing preference reads as 1, audible; any other number mutes.
bool AudioHandler::IsMuted(AudioGroup group) {
  return group != AudioGroup::None && Preferences::GetInt(AudioGroupName(group), 1) != 1;
}

// Volume 1 gives 0 dB and 0.5 about -6 dB; at 0 the floor of 0.0001 gives -80 dB instead of minus
// infinity.
float AudioHandler::GroupDecibels(AudioGroup group, float volume) {
  return IsMuted(group) ? kSilentDecibels : LinearToDezibel(volume);
}

void AudioHandler::ApplyGroupLevel(AudioGroup group, float volume) {
  if (AudioEngine* audio = AudioEngine::Current()) audio->SetFloat(AudioGroupName(group), GroupDecibels(group, volume));
}

void AudioHandler::OnEnable() {
  // Keeps a repeated enable from subscribing twice.
  subs_.Clear();
  subs_ += AudioSlider::OnValueChanged.Subscribe([this](AudioMixerGroup g, float v) { UpdateValues(g, v); });
  subs_ += AudioEngine::OnAudioConfigurationChanged.Subscribe([this](bool changed) { ReapplyAudioSettings(changed); });
}

void AudioHandler::OnDisable() { subs_.Clear(); }

void AudioHandler::Start() {
  // Without settings the Referencer has logged it.
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilityData))
    initialized_ = settings->WhenInitialized([this] { LoadData(); });
}

void AudioHandler::LoadData() {
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilityData)) {
    AccessibilityData& data = settings->GetData();
    for (AudioGroup g : {AudioGroup::Sound, AudioGroup::Music, AudioGroup::Speech}) ApplyGroupLevel(g, *GroupVolume(data, g));
  }
  initialized_.Reset();
}

void AudioHandler::UpdateValues(AudioMixerGroup group, float value) {
  if (group.group != AudioGroup::None) ApplyGroupLevel(group.group, value);
}

void AudioHandler::ReapplyAudioSettings(bool) {
  AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilityData);
  // Before the settings are initialized there are no loaded volumes to apply; the callback
  // registered in Start does it then.
  if (settings && settings->IsInitialized) LoadData();
}

// ---------------------------------------------------------------------------
// AudioIconsEnableDisable

void AudioIconsEnableDisable::Awake() {
  if (_mixerGroup.group == AudioGroup::None) {
    Log::Error("AudioIconsEnableDisable on '" + Owner().Name() + "': _mixerGroup is not set; the button does nothing");
    return;
  }
  if (!Preferences::HasKey(_mixerGroup.Name())) Preferences::SetInt(_mixerGroup.Name(), 1);
  Apply();
}

void AudioIconsEnableDisable::ToggleGroup() {
  if (_mixerGroup.group == AudioGroup::None) return;
  // Written before Apply, which reads it back through IsMuted. The stored volume is untouched, so
  // unmuting restores it.
  Preferences::SetInt(_mixerGroup.Name(), AudioHandler::IsMuted(_mixerGroup.group) ? 1 : 0);
  Apply();
}

void AudioIconsEnableDisable::Apply() {
  // An audible group plays at its stored volume, as the volume service sets it.
  float volume = 1;
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings))
    volume = *GroupVolume(settings->GetData(), _mixerGroup.group);
  AudioHandler::ApplyGroupLevel(_mixerGroup.group, volume);
  if (ToggleRectTransformScale* image = _disabledImage.Get())
    image->Owner().SetActive(AudioHandler::IsMuted(_mixerGroup.group));
}
