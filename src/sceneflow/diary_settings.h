#pragma once
// The diary's settings page: binds its controls to the player settings record.
// Every change goes through AccessibilitySettings::UpdateData (which writes the
// settings file and re-applies the settings everywhere). Screen changes are only
// previewed and applied through the graphics service; the record takes the
// screen values only once they are confirmed or reverted.

#include <string>

#include "foundation/game_events.h"
#include "persistence/accessibility.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/ui/ui.h"

class DiarySettings : public Component {
 public:
  Ref<AccessibilitySettings> _accessibilityData;  // the settings asset (none: the settings handler's)
  Ref<Toggle> _fullScreen;                        // full-screen window or plain window
  Ref<UiText> _resolution;                        // the resolution label, "{0} x {1}"
  Ref<SceneObject> _apply;                        // the apply button, shown while a screen change waits
  Ref<Slider> _contrast;                          // contrast, 0 to the slider's maximum
  Ref<Toggle> _dyslecticFont;
  Ref<Toggle> _speechbubbleAnimation;
  Ref<Toggle> _auditiveSupport;                   // the puzzle's audio hint
  Ref<Slider> _textSizeMultiplier;                // the text size factor
  Ref<Slider> _sound, _music, _speech;            // the three volumes (relayed by AudioSlider)
  Ref<IntGameEvent> _OnSettingsChanged;           // raised with 1 or 0 when one of the three toggles changes

  float normalizedSound = 0, normalizedMusic = 0, normalizedSpeech = 0;  // the volumes last shown

  template <class B>
  static void Describe(B& t) {
    t.Field("_accessibilityData", &DiarySettings::_accessibilityData);
    t.Field("_fullScreen", &DiarySettings::_fullScreen);
    t.Field("_resolution", &DiarySettings::_resolution);
    t.Field("_apply", &DiarySettings::_apply);
    t.Field("_contrast", &DiarySettings::_contrast);
    t.Field("_dyslecticFont", &DiarySettings::_dyslecticFont);
    t.Field("_speechbubbleAnimation", &DiarySettings::_speechbubbleAnimation);
    t.Field("_auditiveSupport", &DiarySettings::_auditiveSupport);
    t.Field("_textSizeMultiplier", &DiarySettings::_textSizeMultiplier);
    t.Field("_sound", &DiarySettings::_sound);
    t.Field("_music", &DiarySettings::_music);
    t.Field("_speech", &DiarySettings::_speech);
    t.Field("_OnSettingsChanged", &DiarySettings::_OnSettingsChanged);
    t.Operation("ToggleFullScreen", &DiarySettings::ToggleFullScreen);
    t.Operation("ChangeResolution", &DiarySettings::ChangeResolution);
    t.Operation("ApplyGraphics", &DiarySettings::ApplyGraphics);
    t.Operation("SetContrast", &DiarySettings::SetContrast);
    t.Operation("ToggleDyslecticFont", &DiarySettings::ToggleDyslecticFont);
    t.Operation("ToggleSpeechbubbleAnimation", &DiarySettings::ToggleSpeechbubbleAnimation);
    t.Operation("ToggleAuditiveFeedback", &DiarySettings::ToggleAuditiveFeedback);
    t.Operation("UpdateFontSizeMultiplier", &DiarySettings::UpdateFontSizeMultiplier);
    t.Operation("Initialize", &DiarySettings::Initialize);
    t.Operation("SetUpVisionComponents", &DiarySettings::SetUpVisionComponents);
    t.Operation("SetUpAudioComponents", &DiarySettings::SetUpAudioComponents);
    t.Check(&DiarySettings::CheckContent);
  }
  // A contrast slider must reach above 0: the stored contrast is the value divided by its maximum.
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // --- the page's controls
  // Previews the toggle's mode; shows the apply button.
  void ToggleFullScreen();
  // Previews the next (or previous) usable resolution and shows it on the label; shows the apply button.
  void ChangeResolution(bool next);
  // Applies the preview (the keep-or-revert overlay appears); hides the apply button.
  void ApplyGraphics();
  // Stores value / the contrast slider's maximum (a maximum of 0 or less stores nothing).
  void SetContrast(float value);
  // Each raises _OnSettingsChanged with the toggle's state and stores it.
  void ToggleDyslecticFont();
  void ToggleSpeechbubbleAnimation();
  void ToggleAuditiveFeedback();
  void UpdateFontSizeMultiplier(float multiplier);

  // --- driven by events
  // A volume slider moved: stores the value under its group ("Sound", "Music",
  // "Speech"; another group changes no field), then UpdateData.
  void UpdateSlider(AudioMixerGroup group, float value);
  // After a confirm or a revert: the confirmed screen values go into the record.
  void ConfirmGraphics() { SaveGraphicsSettings(); }
  void RevertGraphics() { SaveGraphicsSettings(); }
  // Shows the record on the controls: the screen controls at once, the others a frame later.
  void Initialize();
  // The delayed set-ups: a frame from now the vision controls, and the volume sliders, show the record.
  void SetUpVisionComponents();
  void SetUpAudioComponents();

 private:
  AccessibilitySettings* Settings();
  void ShowResolution(int width, int height);
  void SetApplyVisible(bool visible);
  // Raises _OnSettingsChanged with the toggle's state, stores it into `field`, UpdateData.
  void StoreToggle(const Ref<Toggle>& toggle, bool AccessibilityData::*field);
  void SaveGraphicsSettings();
  Routine VisionSetUp();
  Routine AudioSetUp();

  bool reportedContrast_ = false;
  RoutineHandle visionRoutine_, audioRoutine_;
  SubscriptionSet activeSubs_;  // graphics confirm and revert, the volume sliders
  SubscriptionSet initSubs_;    // waiting for the settings to load (until the first deactivation)
};
