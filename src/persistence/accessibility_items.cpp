/*
 * Carries the settings record into fonts, sizes, contrast and item switches. An item subscribes to
 * the settings asset while enabled, and its UpdateComponent reads the current record afresh, so
 * repeated calls give the same result. A toggle listens to the same asset and enables or disables
 * an item. The volume glide stands apart from the settings: callers set a target and Update moves
 * towards it frame by frame.
 */
#include "persistence/accessibility_items.h"

#include <algorithm>

#include "platform/text/text.h"

// ---------------------------------------------------------------------------
// AccessibilityItem

void AccessibilityItem::OnEnable() {
  // Starting from an empty set keeps a repeated OnEnable from applying every change twice.
  subs_.Clear();
  // The handler is asked once per item: bubbles re-activate their texts with every
  // line, and a missing handler is reported once, not per line.
  if (!_accessibilitySettings && !lookedForHandler_) {
    lookedForHandler_ = true;
    if (!ResolveAccessibilitySettings(_accessibilitySettings))
      Log::Error(TypeName() + " on '" + Owner().Name() +
                 "': no settings asset is set and no settings handler holds one; it applies nothing");
  }
  if (AccessibilitySettings* s = Settings()) {
    subs_ += s->OnInitialized.Subscribe([this] { UpdateComponent(); });
    subs_ += s->OnValueChanged.Subscribe([this] { UpdateComponent(); });
  }
  // Needed because OnInitialized may have been raised before this item subscribed; if it has not,
  // the derived items return early and the event brings them back.
  UpdateComponent();
}

void AccessibilityItem::OnDisable() { subs_.Clear(); }

AccessibilitySettings* AccessibilityItem::InitializedSettings() const {
  AccessibilitySettings* s = Settings();
  return s && s->IsInitialized ? s : nullptr;
}

// ---------------------------------------------------------------------------
// The items

void AccessibilityItem_Text::UpdateComponent() {
  AccessibilitySettings* s = InitializedSettings();
  UiText* text = _textMesh.Get();
  if (!s || !text) return;
  const AccessibilityData& data = s->GetData();
  text->SetFont(dynamic_cast<FontAsset*>((data._dyslecticFont ? s->DyslecticFont : s->RegularFont).Get()));
  // Taken once: later sizes come from the authored size, never from a scaled one.
  if (_baseFontSize == 0) _baseFontSize = text->FontSize();
  // With a base of 20 and a multiplier of 1.2 the regular font gets 24, the dyslexia font 20.4.
  text->SetFontSize(_baseFontSize * data._textSizeMultiplier * (data._dyslecticFont ? 0.85f : 1.0f));
}

void AccessibilityItem_TextWrapper::UpdateComponent() {
  AccessibilitySettings* s = InitializedSettings();
  LayoutElement* element = _layoutElement.Get();
  if (!s || !element) return;
  // For scales 100 to 200, a multiplier of 1.2 gives t = 0.2 and a size of 120; 0.8 clamps to t =
  // 0 and gives 100.
  float t = Maths::Clamp01(s->GetData()._textSizeMultiplier - 1.0f);
  float size = _minScale + (_maxScale - _minScale) * t;
  if (_axis == Axis::X) element->_preferredWidth = size;
  else element->_preferredHeight = size;
}

void AccessibilityItem_PostProcessing::UpdateComponent() {
  AccessibilitySettings* s = InitializedSettings();
  PostProcessVolume* volume = _volume.Get();
  if (!s || !volume) return;
  float contrast = s->GetData()._contrast;
  volume->SetColorAdjustmentsActive(contrast > 0);
  volume->SetContrast(contrast * 50.0f);
}

// ---------------------------------------------------------------------------
// VolumeLerper

void VolumeLerper::OnEnable() { _targetVolume = 0; }

// Changes only the goal and the play state. A source still audible when the target becomes 0 keeps
// playing here, so that Update can fade it out and then stop it.
void VolumeLerper::SetTargetVolume(float volume) {
  _targetVolume = Maths::Clamp01(volume);
  AudioSource* source = _audioSource.Get();
  if (!source) return;
  bool playing = source->IsPlaying();
  if (!playing && _targetVolume > 0) source->Play();
  else if (playing && _targetVolume == 0 && Maths::Approximately(source->Volume(), 0)) source->Stop();
}

void VolumeLerper::Update() {
  AudioSource* source = _audioSource.Get();
  if (!source) return;
  // At speed 3 and a frame of 0.02 s the step is 0.06, so going from 0 to 0.5 takes nine frames,
  // the last one shortened to land on the target.
  source->SetVolume(Maths::MoveTowards(source->Volume(), _targetVolume, _lerpSpeed * Time::DeltaTime()));
  if (_targetVolume == 0 && Maths::Approximately(source->Volume(), 0) && source->IsPlaying()) source->Stop();
}

// ---------------------------------------------------------------------------
// AccessibilityToggle

void AccessibilityToggle::OnEnable() {
  changed_.Reset();
  if (AccessibilitySettings* s = _accessibilitySettings.Get())
    changed_ = s->OnValueChanged.Subscribe([this] { Evaluate(); });
  Evaluate();
}

void AccessibilityToggle::OnDisable() { changed_.Reset(); }

void AccessibilityToggle::Evaluate() {
  AccessibilityItem* item = _item.Get();
  if (!item) return;
  AccessibilitySettings* s = _accessibilitySettings.Get();
  if (!s) {
    // The exchange returns the old flag while setting it, so the error is logged once although
    // Evaluate runs again on later activations.
    if (!std::exchange(warned_, true))
      Log::Error("AccessibilityToggle on '" + Owner().Name() + "': _accessibilitySettings is not set; it switches nothing");
    return;
  }
  // A setting type other than AuditiveSupport turns the item off.
  item->SetEnabled(_settingType == AccessibilitySettingType::AuditiveSupport && s->GetData()._notePuzzleAudioFeedback);
}
