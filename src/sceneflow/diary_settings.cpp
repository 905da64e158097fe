/*
 * Connects the controls of the settings page to the player's settings record. Initialize copies
 * the record to the controls, the screen ones at once and the others a frame later. Vision and
 * audio changes are written into the record right away and passed to UpdateData. Screen changes
 * take a longer path: they are previewed, applied through GraphicsHandler, and reach the record
 * only when its confirm or revert event calls SaveGraphicsSettings. Those events and the volume
 * sliders are heard only between OnEnable and OnDisable.
 */
#include "sceneflow/diary_settings.h"

#include "Audio/audio_toolkit.h"
#include "sceneflow/audio_settings.h"
#include "sceneflow/graphics_settings.h"

// Looked up anew on each call and possibly null, so every caller tests the result before using it.
AccessibilitySettings* DiarySettings::Settings() { return ResolveAccessibilitySettings(_accessibilityData); }

void DiarySettings::OnEnable() {
  // Emptied first so that enabling the page again cannot leave a handler subscribed twice.
  activeSubs_.Clear();
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) {
    activeSubs_ += graphics->OnConfirmed.Subscribe([this] { ConfirmGraphics(); });
    activeSubs_ += graphics->OnReverted.Subscribe([this] { RevertGraphics(); });
  }
  // The event belongs to the AudioSlider class, not to one slider, so UpdateSlider tells the
  // volumes apart by the group it receives.
  activeSubs_ += AudioSlider::OnValueChanged.Subscribe([this](AudioMixerGroup g, float v) { UpdateSlider(g, v); });
}

void DiarySettings::OnDisable() {
  // The handlers capture this component, so they are dropped while the page is off, including
  // those still waiting for the settings to load.
  activeSubs_.Clear();
  initSubs_.Clear();
}

void DiarySettings::Start() {
  AccessibilitySettings* settings = Settings();
  if (!settings) return;  // the Referencer has logged it
  if (settings->IsInitialized) {
    Initialize();
    return;
  }
  // Either event can bring the first values. Both stay subscribed until OnDisable, so Initialize
  // may run several times and must remain repeatable.
  initSubs_ += settings->OnInitialized.Subscribe([this] { Initialize(); });
  initSubs_ += settings->OnValueChanged.Subscribe([this] { Initialize(); });
}

void DiarySettings::CheckContent(ContentCheck& check) const {
  // Written as a negated comparison so that a NaN maximum is reported too. A page without a
  // contrast slider passes.
  if (const Slider* contrast = _contrast.Get(); contrast && !(contrast->MaxValue() > 0))
    check.Error("_contrast", "the slider's maximum is " + ValueToString(contrast->MaxValue()) +
                                 "; it must be above 0, as the stored contrast is the value divided by it");
}

// ---------------------------------------------------------------------------
// Showing the record

void DiarySettings::Initialize() {
  AccessibilitySettings* settings = Settings();
  if (!settings) return;
  const AccessibilityData& data = settings->GetData();
  // Set without notifying, so that showing the stored mode does not count as a press by the
  // player.
  if (Toggle* t = _fullScreen.Get()) t->SetIsOnWithoutNotify(data._fullScreen);
  ShowResolution(data._width, data._height);
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) {
    // The preview is set back to the stored values so that it agrees with the toggle and the
    // label; with no change waiting, the apply button is hidden below.
    graphics->PreviewFullscreen(data._fullScreen);
    graphics->PreviewResolution(data._width, data._height);
  }
  SetUpVisionComponents();
  SetUpAudioComponents();
  SetApplyVisible(false);
}

void DiarySettings::SetUpVisionComponents() {
  // A set-up still waiting for its frame is replaced, so repeated calls leave at most one pending.
  // An inactive page starts none.
  StopRoutine(visionRoutine_);
  if (Owner().ActiveInHierarchy()) visionRoutine_ = StartRoutine(VisionSetUp());
}

void DiarySettings::SetUpAudioComponents() {
  StopRoutine(audioRoutine_);
  if (Owner().ActiveInHierarchy()) audioRoutine_ = StartRoutine(AudioSetUp());
}

Routine DiarySettings::VisionSetUp() {
  // A frame later, so the controls have set themselves up first.
  co_await NextFrame{};
  visionRoutine_.Clear();
  // The record is read after the wait, so the controls show what is stored at that moment and not
  // what was there when the set-up was requested.
  AccessibilitySettings* settings = Settings();
  if (!settings) co_return;
  const AccessibilityData& data = settings->GetData();
  // Reverses the division in SetContrast: a stored 0.5 on a slider with maximum 10 puts the handle
  // at 5.
  if (Slider* s = _contrast.Get()) s->SetValueWithoutNotify(data._contrast * s->MaxValue());
  if (Toggle* t = _dyslecticFont.Get()) t->SetIsOnWithoutNotify(data._dyslecticFont);
  if (Toggle* t = _speechbubbleAnimation.Get()) t->SetIsOnWithoutNotify(data._speechbubbleAnimation);
  if (Toggle* t = _auditiveSupport.Get()) t->SetIsOnWithoutNotify(data._notePuzzleAudioFeedback);
  if (Slider* s = _textSizeMultiplier.Get()) s->SetValueWithoutNotify(data._textSizeMultiplier);
}

Routine DiarySettings::AudioSetUp() {
  co_await NextFrame{};
  audioRoutine_.Clear();
  AccessibilitySettings* settings = Settings();
  if (!settings) co_return;
  const AccessibilityData& data = settings->GetData();
  normalizedSound = data._soundVolume;
  normalizedMusic = data._musicVolume;
  normalizedSpeech = data._speechVolume;
  // Set without notifying, so that a volume being shown does not come back through AudioSlider as
  // a change to store.
  if (Slider* s = _sound.Get()) s->SetValueWithoutNotify(normalizedSound);
  if (Slider* s = _music.Get()) s->SetValueWithoutNotify(normalizedMusic);
  if (Slider* s = _speech.Get()) s->SetValueWithoutNotify(normalizedSpeech);
}

void DiarySettings::ShowResolution(int width, int height) {
  if (UiText* label = _resolution.Get()) label->SetText(std::to_string(width) + " x " + std::to_string(height));
}

void DiarySettings::SetApplyVisible(bool visible) {
  if (SceneObject* apply = _apply.Get()) apply->SetActive(visible);
}

// ---------------------------------------------------------------------------
// Screen

void DiarySettings::ToggleFullScreen() {
  Toggle* toggle = _fullScreen.Get();
  if (!toggle) return;
  // Only the preview changes here; the record keeps its mode until the graphics service reports a
  // confirm or a revert.
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) graphics->PreviewFullscreen(toggle->IsOn());
  SetApplyVisible(true);
}

void DiarySettings::ChangeResolution(bool next) {
  GraphicsHandler* graphics = GraphicsHandler::Instance();
  // Without the service there is no resolution to step to, so the label and the apply button stay
  // as they are.
  if (!graphics) return;
  Resolution r = next ? graphics->NextResolution() : graphics->PreviousResolution();
  ShowResolution(r.width, r.height);
  SetApplyVisible(true);
}

void DiarySettings::ApplyGraphics() {
  if (GraphicsHandler* graphics = GraphicsHandler::Instance()) graphics->ApplyPreview();
  // Nothing is stored here. The outcome arrives later as OnConfirmed or OnReverted, and both lead
  // to SaveGraphicsSettings.
  SetApplyVisible(false);
}

void DiarySettings::SaveGraphicsSettings() {
  GraphicsHandler* graphics = GraphicsHandler::Instance();
  AccessibilitySettings* settings = Settings();
  if (!graphics || !settings) return;
  // This is a reference, so the assignments below change it in place before UpdateData is called
  // with it.
  AccessibilityData& data = settings->GetData();
  // A zero confirmed resolution means the stored size is not one the screen offers
  // and nothing was chosen since: the record keeps its size and mode rather than
  // take 0 x 0 and a mode nobody picked.
  if (graphics->_confirmed.HasResolution()) {
    Resolution confirmed = graphics->GetResolution();
    data._width = confirmed.width;
    data._height = confirmed.height;
    data._fullScreen = graphics->IsFullscreen();
  }
  // The label and toggle are set from the record again, so after a revert they no longer show the
  // values that were tried.
  ShowResolution(data._width, data._height);
  // Notifies the toggle's listeners when its state changes, as a player's press would.
  if (Toggle* t = _fullScreen.Get()) t->SetIsOn(data._fullScreen);
  settings->UpdateData(data);
}

// ---------------------------------------------------------------------------
// Vision and audio

void DiarySettings::SetContrast(float value) {
  AccessibilitySettings* settings = Settings();
  Slider* slider = _contrast.Get();
  if (!settings || !slider) return;
  float maximum = slider->MaxValue();
  // The negated comparison also catches NaN, which a plain test for 0 or less would let through.
  if (!(maximum > 0)) {
    // Dividing by it would store infinity or NaN: keep the stored contrast.
    if (!reportedContrast_)
      Log::Error("DiarySettings on '" + Owner().Name() + "': the contrast slider's maximum is " +
                 ValueToString(maximum) + "; the contrast is not changed");
    // Dragging the slider can call this many times, so the error is logged once per component.
    reportedContrast_ = true;
    return;
  }
  AccessibilityData& data = settings->GetData();
  // Stored as a share of the slider's range: 5 on a slider with maximum 10 becomes 0.5. Changing
  // the maximum therefore changes where a stored contrast appears on the slider, not the stored
  // value.
  data._contrast = value / maximum;
  settings->UpdateData(data);
}

void DiarySettings::StoreToggle(const Ref<Toggle>& toggle, bool AccessibilityData::*field) {
  Toggle* t = toggle.Get();
  AccessibilitySettings* settings = Settings();
  if (!t || !settings) return;
  // Raised before the record is written, so a listener should take the new state from the
  // argument; the record still holds the old one at this point. Without an event asset the state
  // is stored all the same.
  if (IntGameEvent* changed = _OnSettingsChanged.Get()) changed->Raise(t->IsOn() ? 1 : 0);
  AccessibilityData& data = settings->GetData();
  // The member pointer selects the field, which lets the three toggles share this method.
  data.*field = t->IsOn();
  settings->UpdateData(data);
}

void DiarySettings::ToggleDyslecticFont() { StoreToggle(_dyslecticFont, &AccessibilityData::_dyslecticFont); }
void DiarySettings::ToggleSpeechbubbleAnimation() {
  StoreToggle(_speechbubbleAnimation, &AccessibilityData::_speechbubbleAnimation);
}
void DiarySettings::ToggleAuditiveFeedback() {
  StoreToggle(_auditiveSupport, &AccessibilityData::_notePuzzleAudioFeedback);
}

void DiarySettings::UpdateFontSizeMultiplier(float multiplier) {
  AccessibilitySettings* settings = Settings();
  if (!settings) return;
  AccessibilityData& data = settings->GetData();
  // Stored exactly as given, with no scaling by the slider's maximum, and VisionSetUp shows it the
  // same way.
  data._textSizeMultiplier = multiplier;
  settings->UpdateData(data);
}

void DiarySettings::UpdateSlider(AudioMixerGroup group, float value) {
  AccessibilitySettings* settings = Settings();
  if (!settings) return;
  AccessibilityData& data = settings->GetData();
  // A group without a volume field gives null and changes nothing, though UpdateData still runs.
  if (float* volume = GroupVolume(data, group.group)) *volume = value;
  settings->UpdateData(data);
}
