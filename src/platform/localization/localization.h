#pragma once
// Localization: the locales the game ships, the selected locale with its change
// notification, and string tables looked up by (table, key) in the selected locale.
//
// Content lives in content/strings/ (see content/README.md):
//   locales.json            { "default": "en",
//                             "locales": [ { "code": "en", "name": "English" }, ... ] }
//   <table>.<locale>.json   { "key": "text", ... }   one file per table and locale
//
// Usage:
//   Localization::Initialize();                       // once, at start-up
//   std::string line = Localization::GetString("level01", "meetmolly02_01");
//   auto sub = Localization::OnSelectedLocaleChanged.Subscribe([](const Locale& l) { ... });
//   Localization::SetSelectedLocale("de");            // raises the notification once
//
// Everything runs on the main thread. The service is process-wide: it outlives
// scene loads; Shutdown() forgets everything (tests, application exit).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

// One language the game ships: its identifier code ("en", "de") and display name.
struct Locale {
  std::string code;
  std::string name;
  bool operator==(const Locale&) const = default;
};

struct LocalizationConfig {
  std::string folder = "content/strings";  // where locales.json and the table files are
  // The system's language ("de_DE.UTF-8", "de", ...) used for the first selection;
  // empty reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG from the environment.
  std::string systemLanguage;
  bool useSystemLanguage = true;  // false: start with the default locale of locales.json
};

class Localization {
 public:
  // Loads the locale list and every string table, and selects the system's locale
  // (the first available locale whose code matches the system language exactly, else
  // by its language part, else the default locale). Returns false when locales.json
  // is missing or unreadable (the service then runs with no locales and empty
  // strings). A second call reloads; the selection raises no notification here.
  static bool Initialize(const LocalizationConfig& config = {});
  // True once Initialize has run (successfully or not) and until Shutdown.
  static bool IsInitialized();
  // Raised at the end of every Initialize.
  static Event<> OnInitialized;
  // Forgets locales, tables and the selection. Subscriptions stay.
  static void Shutdown();

  // The available locales in the order of locales.json.
  static const std::vector<Locale>& AvailableLocales();
  // The locale with this exact code, or null.
  static const Locale* FindLocale(std::string_view code);
  // The selected locale, or null before initialisation or with no locales.
  static const Locale* SelectedLocale();
  // The selected locale's code, "" when none.
  static std::string SelectedLocaleCode();
  // The locale used when an entry is missing in the selected one (locales.json "default").
  static const Locale* DefaultLocale();
  // Selects the locale with this exact code. A change raises OnSelectedLocaleChanged
  // exactly once, after the selection is updated; selecting the current locale does
  // nothing. An unknown code logs a warning, keeps the selection and returns false.
  static bool SetSelectedLocale(std::string_view code);
  static Event<const Locale&> OnSelectedLocaleChanged;

  // The entry `key` of `table` in the selected locale. A missing entry falls back to
  // the default locale, then to ""; each miss is logged once as a warning.
  static std::string GetString(std::string_view table, std::string_view key);
  // The entry in a given locale, without fallback or logging.
  static std::optional<std::string> TryGetString(std::string_view table, std::string_view key,
                                                 std::string_view localeCode);
  // Whether a table of this name was loaded for any locale.
  static bool HasTable(std::string_view table);
};

// A reference to one entry of one table, fetched in the selected locale. Empty
// when either part is unset.
struct LocalizedString {
  std::string table;
  std::string entry;
  bool IsEmpty() const { return table.empty() || entry.empty(); }
  std::string GetLocalizedString() const {
    return IsEmpty() ? std::string() : Localization::GetString(table, entry);
  }
};
