#pragma once
// The components that apply the player settings: the dyslexia font and the text
// size on texts, the text size on layout widths or heights, the contrast boost on
// the colour adjustment, a volume glide for the puzzle's audio hint, and a switch
// that turns an item on or off by a setting.

#include "persistence/accessibility.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

// Base of the settings consumers. It applies the settings on every activation, on
// the asset's OnInitialized and on every OnValueChanged; a derived item applies
// nothing while the asset is missing or not yet initialised.
class AccessibilityItem : public Component {
 public:
  Ref<AccessibilitySettings> _accessibilitySettings;  // configured, else the settings handler's

  template <class B>
  static void Describe(B& t) {
    t.Field("_accessibilitySettings", &AccessibilityItem::_accessibilitySettings);
    t.Operation("UpdateComponent", &AccessibilityItem::UpdateComponent);
  }

  // The settings asset this item follows (null before it was found, or when there is none).
  AccessibilitySettings* Settings() const { return _accessibilitySettings.Get(); }
  // Applies the settings to the item's target.
  virtual void UpdateComponent() = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The asset when it is there and initialised, else null.
  AccessibilitySettings* InitializedSettings() const;

 private:
  SubscriptionSet subs_;
  bool lookedForHandler_ = false;
};

// The dyslexia font or the regular one, and the text size, on a text.
class AccessibilityItem_Text : public AccessibilityItem {
 public:
  Ref<UiText> _textMesh;
  float _baseFontSize = 0;  // the text's own size, taken at the first use (0 until then)

  template <class B>
  static void Describe(B& t) {
    AccessibilityItem::Describe(t);
    t.Field("_textMesh", &AccessibilityItem_Text::_textMesh);
    t.Field("_baseFontSize", &AccessibilityItem_Text::_baseFontSize);
  }

  // Font by the dyslexia switch; size = base × text size × 0.85 with the dyslexia font.
  void UpdateComponent() override;
};

// The text size on a layout element's preferred width or height.
class AccessibilityItem_TextWrapper : public AccessibilityItem {
 public:
  enum class Axis { X = 0, Y = 1 };
  Ref<LayoutElement> _layoutElement;
  Axis _axis = Axis::X;
  float _minScale = 0;  // size at text size 1 and below
  float _maxScale = 0;  // size at text size 2 and above

  template <class B>
  static void Describe(B& t) {
    AccessibilityItem::Describe(t);
    t.Field("_layoutElement", &AccessibilityItem_TextWrapper::_layoutElement);
    t.Field("_axis", &AccessibilityItem_TextWrapper::_axis);
    t.Field("_minScale", &AccessibilityItem_TextWrapper::_minScale);
    t.Field("_maxScale", &AccessibilityItem_TextWrapper::_maxScale);
  }

  // Preferred size = min + (max - min) × clamp(text size - 1, 0, 1) along the axis.
  void UpdateComponent() override;
};

template <>
struct EnumNames<AccessibilityItem_TextWrapper::Axis> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"X", 0}, {"Y", 1}};
};

// The contrast boost on the colour adjustment of a post-processing volume.
class AccessibilityItem_PostProcessing : public AccessibilityItem {
 public:
  Ref<PostProcessVolume> _volume;

  template <class B>
  static void Describe(B& t) {
    AccessibilityItem::Describe(t);
    t.Field("_volume", &AccessibilityItem_PostProcessing::_volume);
  }

  // The adjustment is on exactly when the contrast is above 0, at contrast × 50.
  void UpdateComponent() override;
};

// Glides an audio source's volume towards a target, starting the source when the
// target rises above 0 and stopping it once the volume is back at (about) 0.
class VolumeLerper : public Component {
 public:
  Ref<AudioSource> _audioSource;
  float _targetVolume = 0;  // linear gain 0..1
  float _lerpSpeed = 3;     // volume units per second

  template <class B>
  static void Describe(B& t) {
    t.Field("_audioSource", &VolumeLerper::_audioSource);
    t.Field("_targetVolume", &VolumeLerper::_targetVolume);
    t.Field("_lerpSpeed", &VolumeLerper::_lerpSpeed);
    t.Operation("SetTargetVolume", &VolumeLerper::SetTargetVolume);
  }

  // Target clamped to [0, 1]; starts a silent source for a target above 0, stops a
  // playing one whose volume is already at 0 for a target of 0.
  void SetTargetVolume(float volume);
  float TargetVolume() const { return _targetVolume; }

  void OnEnable() override;
  void Update() override;
};

// Enables an item exactly while the setting it follows is on (read with GetData, so
// the defaults count before the settings file is loaded).
class AccessibilityToggle : public Component {
 public:
  Ref<AccessibilitySettings> _accessibilitySettings;
  Ref<AccessibilityItem> _item;
  AccessibilitySettingType _settingType = AccessibilitySettingType::AuditiveSupport;

  template <class B>
  static void Describe(B& t) {
    t.Field("_accessibilitySettings", &AccessibilityToggle::_accessibilitySettings);
    t.Field("_item", &AccessibilityToggle::_item);
    t.Field("_settingType", &AccessibilityToggle::_settingType);
    t.Operation("Evaluate", &AccessibilityToggle::Evaluate);
  }

  void Evaluate();

  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription changed_;
  bool warned_ = false;
};
