#pragma once
// The language setting: the service that applies the stored language to the
// localization service and stores the player's choice, and the arrows of the
// settings page that step through a fixed list of languages.

#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "persistence/accessibility.h"
#include "platform/content/content.h"
#include "platform/localization/localization.h"

// Applies the stored language once the localization service and the settings are
// ready, and takes the player's choices into the settings record.
class LanguageHandler : public Component {
 public:
  Ref<AccessibilitySettings> _accessibilitySettings;  // the settings asset (none: the settings handler's)
  Event<const Locale*> OnLanguageChanged;             // the selected locale after every apply (null: none)

  template <class B>
  static void Describe(B& t) {
    t.Field("_accessibilitySettings", &LanguageHandler::_accessibilitySettings);
    t.Operation("ApplyLanguage", &LanguageHandler::ApplyLanguage);
    t.Operation("UpdateLocale", &LanguageHandler::UpdateLocale);
    t.Operation("UpdateLocaleFromSettings", &LanguageHandler::UpdateLocaleFromSettings);
    t.Operation("UpdateAccessibilityData", &LanguageHandler::UpdateAccessibilityData);
  }

  // Waits for the localization service to finish initialising, then UpdateLocale.
  void Start() override;

  // The localization service's selected locale, or null.
  const Locale* CurrentLocale() const { return Localization::SelectedLocale(); }
  // Selects the first available locale with exactly this code and stores the code;
  // an unknown code changes nothing. Raises OnLanguageChanged either way.
  void ApplyLanguage(const std::string& languageCode);
  // UpdateLocaleFromSettings now when the settings are loaded, else once they are.
  void UpdateLocale();
  // Applies the stored language override; without one the service's own choice stays.
  void UpdateLocaleFromSettings();
  // Stores the code as the language override when it differs (the settings file is written).
  void UpdateAccessibilityData(const std::string& languageCode);

 private:
  Routine WaitForLocalization();
  RoutineHandle waiting_;
  Subscription initialized_;
};

// Registers the scene's language service with the Referencer.
class RegisterLanguageHandler : public ReferenceRegister<LanguageHandler> {};

// The language arrows of the settings page: step through `_languages` in order, wrapping.
class DiaryLanguageSelection : public Component {
 public:
  std::vector<std::string> _languages;  // locale codes in display order ("en", "de")

  template <class B>
  static void Describe(B& t) {
    t.Field("_languages", &DiaryLanguageSelection::_languages);
    t.Operation("NextLanguage", &DiaryLanguageSelection::NextLanguage);
    t.Operation("PreviousLanguage", &DiaryLanguageSelection::PreviousLanguage);
  }

  void Awake() override;

  // Applies the language after the selected one (the first after the last); nothing
  // when the selected locale is not in the list.
  void NextLanguage();
  // The same backwards (the last before the first).
  void PreviousLanguage();
  // The first index of the selected locale's code in the list; -1 when no locale is
  // selected or the list lacks it.
  int GetCurrentLocaleIndex() const;

 private:
  void Step(int direction);
  Ref<LanguageHandler> _languageHandler;
};
