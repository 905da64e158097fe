/*
 * Sets the game's language from the stored override or from the settings page's arrows. Start
 * waits for localization, then UpdateLocale waits for the settings, and only then is the stored
 * code applied; the arrows come in at ApplyLanguage. No class here keeps its own copy of the
 * current language: the selected locale is read from Localization and the stored choice from the
 * settings record.
 */
#include "sceneflow/language_settings.h"

// ---------------------------------------------------------------------------
// LanguageHandler

void LanguageHandler::Start() { waiting_ = StartRoutine(WaitForLocalization()); }

Routine LanguageHandler::WaitForLocalization() {
  if (!Localization::IsInitialized()) co_await WaitUntil{[] { return Localization::IsInitialized(); }};
  waiting_.Clear();
  UpdateLocale();
}

void LanguageHandler::UpdateLocale() {
  // Without settings the Referencer has logged it.
  if (AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings))
    initialized_ = settings->WhenInitialized([this] { UpdateLocaleFromSettings(); });
}

void LanguageHandler::UpdateLocaleFromSettings() {
  initialized_.Reset();
  AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings);
  if (!settings) return;
  std::string code = settings->GetData()._languageOverride;
  // ApplyLanguage raises the event itself, so either branch raises it exactly once.
  if (!code.empty()) ApplyLanguage(code);
  else OnLanguageChanged.Raise(CurrentLocale());
}

void LanguageHandler::ApplyLanguage(const std::string& languageCode) {
  for (const Locale& locale : Localization::AvailableLocales()) {
    if (locale.code != languageCode) continue;
    Localization::SetSelectedLocale(locale.code);
    // At start-up the code comes from the record itself, so the comparison inside ends this call
    // without a write.
    UpdateAccessibilityData(languageCode);
    break;
  }
  OnLanguageChanged.Raise(CurrentLocale());
}

void LanguageHandler::UpdateAccessibilityData(const std::string& languageCode) {
  AccessibilitySettings* settings = ResolveAccessibilitySettings(_accessibilitySettings);
  if (!settings) return;
  AccessibilityData& data = settings->GetData();
  if (data._languageOverride == languageCode) return;
  data._languageOverride = languageCode;
  settings->UpdateData(data);
}

// ---------------------------------------------------------------------------
// DiaryLanguageSelection

void DiaryLanguageSelection::Awake() {
  // The Referencer logs a missing language service; the arrows then do nothing.
  if (Referencer* r = Referencer::Instance()) _languageHandler = r->Get<LanguageHandler>();
}

int DiaryLanguageSelection::GetCurrentLocaleIndex() const {
  const Locale* selected = Localization::SelectedLocale();
  if (!selected) return -1;
  for (size_t i = 0; i < _languages.size(); ++i)
    if (_languages[i] == selected->code) return static_cast<int>(i);
  return -1;
}

void DiaryLanguageSelection::NextLanguage() { Step(+1); }
void DiaryLanguageSelection::PreviousLanguage() { Step(-1); }

void DiaryLanguageSelection::Step(int direction) {
  int i = GetCurrentLocaleIndex();
  LanguageHandler* handler = _languageHandler.Get();
  // An index of 0 or more also proves that the list is not empty, so count below cannot be zero.
  if (i < 0 || !handler) return;
  const int count = static_cast<int>(_languages.size());
  // A C++ remainder keeps the sign, so count is added before the second one: with 3 languages,
  // index 0 and direction -1 give -1, then 2.
  int next = ((i + direction) % count + count) % count;
  handler->ApplyLanguage(_languages[static_cast<size_t>(next)]);
}
