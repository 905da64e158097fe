#pragma once
// The player's settings record, the shared settings asset and the handler that
// loads the settings file once and writes it after every change, before every
// scene load and on quit.

#include <functional>
#include <optional>
#include <string>

#include "foundation/singleton.h"
#include "persistence/data_service.h"
#include "platform/content/content.h"

// The player's settings. JSON members are the field names, in this order.
// Making a record asks the screen size and the Google Play Games test each time,
// so members missing from a file get this device's defaults.
struct AccessibilityData {
  std::string _languageOverride;     // locale code chosen by the player; "" is the system's choice
  bool _fullScreen = true;           // full-screen rather than a plain window
  int32_t _width = 0;                // resolution width in pixels (the screen's when made)
  int32_t _height = 0;               // resolution height in pixels (the screen's when made)
  float _textSizeMultiplier = 1.2f;  // factor on text sizes (1.0 under Google Play Games on PC)
  bool _dyslecticFont = false;       // texts use the dyslexia font
  bool _speechbubbleAnimation = true;
  float _contrast = 0;               // contrast boost; 0 is off
  bool _notePuzzleAudioFeedback = false;  // audio hint while a note is carried
  float _soundVolume = 0.5f;         // linear gain 0 to 1 of the sound group
  float _musicVolume = 0.3f;         // linear gain 0 to 1 of the music group
  float _speechVolume = 0.5f;        // linear gain 0 to 1 of the speech group

  AccessibilityData();

  struct ScreenSize {
    int width = 0, height = 0;
  };
  // The screen-size query used when a record is made; the device layer installs
  // its own. Without one, 1920 x 1080.
  static void SetScreenSizeQuery(std::function<ScreenSize()> query);

  template <class B>
  static void Describe(B& t) {
    t.Field("_languageOverride", &AccessibilityData::_languageOverride);
    t.Field("_fullScreen", &AccessibilityData::_fullScreen);
    t.Field("_width", &AccessibilityData::_width);
    t.Field("_height", &AccessibilityData::_height);
    t.Field("_textSizeMultiplier", &AccessibilityData::_textSizeMultiplier);
    t.Field("_dyslecticFont", &AccessibilityData::_dyslecticFont);
    t.Field("_speechbubbleAnimation", &AccessibilityData::_speechbubbleAnimation);
    t.Field("_contrast", &AccessibilityData::_contrast);
    t.Field("_notePuzzleAudioFeedback", &AccessibilityData::_notePuzzleAudioFeedback);
    t.Field("_soundVolume", &AccessibilityData::_soundVolume);
    t.Field("_musicVolume", &AccessibilityData::_musicVolume);
    t.Field("_speechVolume", &AccessibilityData::_speechVolume);
  }
};

// Names the setting an accessibility toggle follows.
enum class AccessibilitySettingType { AuditiveSupport = 0 };
template <>
struct EnumNames<AccessibilitySettingType> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {{"AuditiveSupport", 0}};
};

// The live settings, shared by reference and surviving scene loads.
class AccessibilitySettings : public DataAsset {
 public:
  Ref<DataAsset> RegularFont;    // the regular text font
  Ref<DataAsset> DyslecticFont;  // the dyslexia font
  std::optional<AccessibilityData> Data;  // none before the first load
  bool IsInitialized = false;             // true once the settings file was loaded
  Event<> OnInitialized;                  // raised once, when the file was loaded
  Event<> OnValueChanged;                 // raised after every change

  // The live record; before the load a default record is made and kept (still uninitialised).
  AccessibilityData& GetData();
  // Stores the loaded record, marks the asset initialised, raises OnInitialized.
  void SetData(const AccessibilityData& data);
  // Stores a changed record and raises OnValueChanged.
  void UpdateData(const AccessibilityData& data);
  // Runs `apply` now when the settings are loaded; otherwise the returned
  // subscription (kept by the caller) runs it once they are.
  [[nodiscard]] Subscription WhenInitialized(std::function<void()> apply);

  template <class B>
  static void Describe(B& t) {
    t.Field("RegularFont", &AccessibilitySettings::RegularFont);
    t.Field("DyslecticFont", &AccessibilitySettings::DyslecticFont);
  }
};

class AccessibilitySettingsHandler : public Component {
 public:
  static constexpr const char* FilePath = "/pondwanderaccessibility.json";

  std::unique_ptr<IDataService> _dataService = std::make_unique<JsonDataService>();
  Ref<AccessibilitySettings> _accessibilitySettings;  // the settings asset
  bool _encryptionEnabled = false;                    // settings file in the encrypted form
  bool _initialized = false;                          // the file has been loaded

  AccessibilitySettings* GetAccessibilitySettings() const { return _accessibilitySettings.Get(); }
  // Writes the settings file now (the scene flow calls it before every scene load).
  void UpdateAccessibilitySettingsIfNeeded();
  void SetLanguageOverride(const std::string& languageOverride);
  // Deletes the settings file if it exists.
  void ClearData();
  void DeserializeData();
  void SerializeData();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnApplicationQuit() override;

  template <class B>
  static void Describe(B& t) {
    t.Field("_accessibilitySettings", &AccessibilitySettingsHandler::_accessibilitySettings);
    t.Field("_encryptionEnabled", &AccessibilitySettingsHandler::_encryptionEnabled);
    t.Operation("SetLanguageOverride", &AccessibilitySettingsHandler::SetLanguageOverride);
    t.Operation("ClearData", &AccessibilitySettingsHandler::ClearData);
    t.Operation("UpdateAccessibilitySettingsIfNeeded", &AccessibilitySettingsHandler::UpdateAccessibilitySettingsIfNeeded);
  }

 private:
  Subscription _valueChanged;
  // The file failed to load: it is kept aside before the first write replaces it.
  bool loadFailed_ = false;
};

// Registers the settings handler of its scene object with the service registry.
class RegisterAccessibilitySettingsHandler : public ReferenceRegister<AccessibilitySettingsHandler> {};

// The settings asset a component works on: `configured` when it is set, else the
// one held by the scene's settings handler, found through the Referencer (which
// logs when there is no handler). A found asset is kept in `configured`.
AccessibilitySettings* ResolveAccessibilitySettings(Ref<AccessibilitySettings>& configured);
