#pragma once
// The volume settings: the persistent service that sets the mixer's "Sound",
// "Music" and "Speech" levels from the stored volumes and the volume sliders, and
// the mute button of one mixer group, remembered in the preferences store.
//
// One rule sets a group's level, for both: silent (-80 dB) while the group's mute
// entry in the preferences store says muted, else its volume's level. So a muted
// group stays silent when a slider moves or the audio output changes, and
// unmuting brings back the stored volume.

#include "foundation/singleton.h"
#include "persistence/accessibility.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "foundation/toggle_rect_transform_scale.h"

// The stored volume of a group in the record; null for any other group.
float* GroupVolume(AccessibilityData& data, AudioGroup group);

class AudioHandler : public Singleton<AudioHandler> {
 public:
  Ref<AccessibilitySettings> _accessibilityData;  // the settings asset (none: the settings handler's)

  template <class B>
  static void Describe(B& t) {
    Singleton<AudioHandler>::Describe(t);
    t.Field("_accessibilityData", &AudioHandler::_accessibilityData);
    t.Operation("LoadData", &AudioHandler::LoadData);
    t.Operation("ReapplyAudioSettings", &AudioHandler::ReapplyAudioSettings);
  }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // Sets the three groups' levels from the stored volumes; stops waiting for the settings to load.
  void LoadData();
  // A volume slider moved: the group's level from the slider's value.
  void UpdateValues(AudioMixerGroup group, float value);
  // The audio output changed: the levels are set again when the settings are loaded.
  void ReapplyAudioSettings(bool deviceWasChanged);

  // 20 x log10(max(value, 0.0001)) dB: 0 gives -80 dB, 1 gives 0 dB.
  static float LinearToDezibel(float value);
  // Whether the group's mute entry says muted (anything but 1; a missing entry is on).
  static bool IsMuted(AudioGroup group);
  // The level the group plays at with this linear volume: -80 dB while muted.
  static float GroupDecibels(AudioGroup group, float volume);
  // Sets the group's mixer parameter to GroupDecibels (nothing without an audio engine).
  static void ApplyGroupLevel(AudioGroup group, float volume);

 private:
  SubscriptionSet subs_;
  Subscription initialized_;
};

// The mute button of one mixer group. Its preferences entry (the group's name) is
// 1 for sound on and 0 for muted; `_disabledImage`'s object shows while muted.
class AudioIconsEnableDisable : public Component {
 public:
  AudioMixerGroup _mixerGroup;                      // the group; its name is the preferences key and the parameter
  Ref<ToggleRectTransformScale> _disabledImage;     // only its object is used: shown while muted
  Ref<AccessibilitySettings> _accessibilitySettings;  // for the volume an unmuted group returns to (none: the settings handler's)

  template <class B>
  static void Describe(B& t) {
    t.Field("_mixerGroup", &AudioIconsEnableDisable::_mixerGroup);
    t.Field("_disabledImage", &AudioIconsEnableDisable::_disabledImage);
    t.Field("_accessibilitySettings", &AudioIconsEnableDisable::_accessibilitySettings);
    t.Operation("ToggleGroup", &AudioIconsEnableDisable::ToggleGroup);
  }

  // Creates a missing entry as 1 and sets the group's level and the image from it.
  void Awake() override;
  // Mutes an audible group, or brings a muted one back to its stored volume.
  void ToggleGroup();

 private:
  void Apply();
};
