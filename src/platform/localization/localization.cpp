/*
 * Keeps the translated texts of a folder of JSON files in memory and hands them out by table and
 * key for the selected locale. Initialize reads the list of locales first and the tables second,
 * since a table is accepted only for a listed locale, and then settles the selection. Lookups go
 * to the selected locale and fall back to the default one, with a warning the first time a text is
 * missing. All data sits in one shared state without locking, and a new Initialize or a Shutdown
 * invalidates pointers into it.
 */
#include "platform/localization/localization.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string, std::less<>>;

// Both codes are kept as strings, not as pointers into locales, so they survive a change of that
// vector. The maps use std::less<> so that a string_view can be looked up without building a
// string.
struct State {
  bool initialized = false;
  std::vector<Locale> locales;
  std::string defaultCode;
  std::string selectedCode;
  // table -> locale code -> entries
  std::map<std::string, std::map<std::string, Entries, std::less<>>, std::less<>> tables;
  std::set<std::string, std::less<>> reportedMisses;
};

State& S() {
  static State s;
  return s;
}

const std::string kTag = "[Localization] ";

bool ReadJson(const fs::path& path, nlohmann::json& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(kTag + "Cannot read " + path.string());
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  out = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (out.is_discarded()) {
    Log::Error(kTag + path.string() + ": not valid JSON");
    return false;
  }
  return true;
}

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 can be in a plain char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "de_DE.UTF-8@euro" -> "de-de"; "C" and "POSIX" mean no language.
std::string NormaliseLanguage(std::string tag) {
  // Cuts off the encoding and the modifier; with neither present the whole tag stays. "C.UTF-8"
  // becomes "C" here and so counts as no language below.
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::replace(tag.begin(), tag.end(), '_', '-');
  tag = Lower(tag);
  if (tag == "c" || tag == "posix") return {};
  return tag;
}

// Lists the wanted languages, best first. A language set in the config replaces the environment
// altogether.
std::vector<std::string> SystemLanguages(const LocalizationConfig& config) {
  std::vector<std::string> out;
  auto add = [&](const std::string& list) {
    std::stringstream ss(list);
    std::string item;
    // LANGUAGE may hold several choices, so "de_AT:en" gives "de-at" and then "en". Other values
    // simply come out as one item.
    while (std::getline(ss, item, ':')) {
      std::string n = NormaliseLanguage(item);
      if (!n.empty()) out.push_back(n);
    }
  };
  if (!config.systemLanguage.empty()) {
    add(config.systemLanguage);
    return out;
  }
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) add(v);
  return out;
}

// Tries an exact match for a language, then one on the part before the dash, before going on to
// the next language. With "de-DE" and "en" listed, "de-at" picks "de-DE". The code is returned as
// spelt in the list, because FindLocale compares case. Empty means no match.
std::string ChooseSystemLocale(const LocalizationConfig& config) {
  State& s = S();
  for (const std::string& lang : SystemLanguages(config)) {
    for (const Locale& l : s.locales)
      if (Lower(l.code) == lang) return l.code;
    std::string part = lang.substr(0, lang.find('-'));
    for (const Locale& l : s.locales) {
      std::string code = Lower(l.code);
      if (code == part || code.substr(0, code.find('-')) == part) return l.code;
    }
  }
  return {};
}

// Returns false only when the list as a whole cannot be used. A faulty entry is logged and
// skipped, and of two with the same code the first stays.
bool LoadLocales(const fs::path& folder) {
  State& s = S();
  nlohmann::json j;
  fs::path path = folder / "locales.json";
  if (!ReadJson(path, j)) return false;
  if (!j.is_object() || !j.contains("locales") || !j["locales"].is_array()) {
    Log::Error(kTag + path.string() + ": expected an object with a \"locales\" array");
    return false;
  }
  for (size_t i = 0; i < j["locales"].size(); ++i) {
    const auto& e = j["locales"][i];
    if (!e.is_object() || !e.contains("code") || !e["code"].is_string() || e["code"].get<std::string>().empty()) {
      Log::Error(kTag + path.string() + ": locale " + std::to_string(i) + " has no \"code\"");
      continue;
    }
    Locale l;
    l.code = e["code"].get<std::string>();
    l.name = e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : l.code;
    // FindLocale searches the same vector that this loop fills, so it sees the entries accepted so
    // far.
    if (Localization::FindLocale(l.code)) {
      Log::Error(kTag + path.string() + ": locale \"" + l.code + "\" is listed twice");
      continue;
    }
    s.locales.push_back(std::move(l));
  }
  if (j.contains("default") && j["default"].is_string()) {
    s.defaultCode = j["default"].get<std::string>();
    if (!Localization::FindLocale(s.defaultCode)) {
      Log::Error(kTag + path.string() + ": default locale \"" + s.defaultCode + "\" is not listed");
      s.defaultCode.clear();
    }
  }
  // With no usable "default" the first listed locale takes its place. The code stays empty only if
  // no locale was accepted.
  if (s.defaultCode.empty() && !s.locales.empty()) s.defaultCode = s.locales.front().code;
  return true;
}

// Needs the locales to be loaded, as files for unlisted ones are skipped. A bad file or entry is
// logged and the rest still load.
void LoadTables(const fs::path& folder) {
  State& s = S();
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json" && entry.path().filename() != "locales.json")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // deterministic order of messages
  for (const fs::path& path : files) {
    std::string stem = path.stem().string();  // "<table>.<locale>"
    // The last dot divides the name, so a table name may hold dots: "ui.main.de" is table
    // "ui.main" for locale "de". The test below also refuses an empty table or an empty locale.
    size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size()) {
      Log::Error(kTag + path.string() + ": file name is not <table>.<locale>.json");
      continue;
    }
    std::string table = stem.substr(0, dot), code = stem.substr(dot + 1);
    if (!Localization::FindLocale(code)) {
      Log::Warning(kTag + path.string() + ": locale \"" + code + "\" is not in locales.json; table skipped");
      continue;
    }
    nlohmann::json j;
    if (!ReadJson(path, j)) continue;
    if (!j.is_object()) {
      Log::Error(kTag + path.string() + ": expected an object of \"key\": \"text\" entries");
      continue;
    }
    // Creates the table even if the file has no entries, so HasTable then reports it.
    Entries& entries = s.tables[table][code];
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!it.value().is_string()) {
        Log::Error(kTag + path.string() + ": entry \"" + it.key() + "\" is not a string");
        continue;
      }
      entries[it.key()] = it.value().get<std::string>();
    }
  }
}

// Returns null when the table, the locale or the key is missing. An empty text counts as found.
// The pointer leads into the shared state, so callers copy the text.
const std::string* Lookup(std::string_view table, std::string_view key, std::string_view code) {
  State& s = S();
  auto t = s.tables.find(table);
  if (t == s.tables.end()) return nullptr;
  auto l = t->second.find(code);
  if (l == t->second.end()) return nullptr;
  auto e = l->second.find(key);
  return e == l->second.end() ? nullptr : &e->second;
}

void ReportMiss(std::string_view table, std::string_view key, std::string_view code, const char* what) {
  // The line breaks keep the parts distinct: without them table "ab" with key "c" would look like
  // table "a" with key "bc". Each combination is logged once until the next Initialize.
  std::string id = std::string(table) + '\n' + std::string(key) + '\n' + std::string(code);
  if (!S().reportedMisses.insert(id).second) return;
  Log::Warning(kTag + "No entry \"" + std::string(key) + "\" in table \"" + std::string(table) + "\" for locale \"" +
               std::string(code) + "\"" + what);
}

}  // namespace

Event<> Localization::OnInitialized;
Event<const Locale&> Localization::OnSelectedLocaleChanged;

// Can be called again to reload. The selection is sought in this order: the earlier one, the
// system language if wanted, the default. OnInitialized is raised even when loading failed; the
// result tells the two apart. OnSelectedLocaleChanged is not raised here, even if the selection
// ends up different.
bool Localization::Initialize(const LocalizationConfig& config) {
  State& s = S();
  s.locales.clear();
  s.defaultCode.clear();
  s.tables.clear();
  s.reportedMisses.clear();
  std::string previous = s.selectedCode;
  s.selectedCode.clear();

  fs::path folder(config.folder);
  bool ok = LoadLocales(folder);
  if (ok) LoadTables(folder);

  // Keep an earlier selection across a reload when the locale still exists.
  if (!previous.empty() && FindLocale(previous)) s.selectedCode = previous;
  if (s.selectedCode.empty() && config.useSystemLanguage) s.selectedCode = ChooseSystemLocale(config);
  if (s.selectedCode.empty()) s.selectedCode = s.defaultCode;

  s.initialized = true;
  if (ok)
    Log::Info(kTag + "Initialized with " + std::to_string(s.locales.size()) + " locales, selected \"" +
              s.selectedCode + "\"");
  OnInitialized.Raise();
  return ok;
}

bool Localization::IsInitialized() { return S().initialized; }

// Drops the data and the selection, so a later Initialize has no earlier choice to keep. The two
// events are not part of State and keep their subscribers.
void Localization::Shutdown() { S() = State{}; }

const std::vector<Locale>& Localization::AvailableLocales() { return S().locales; }

// Compares exactly, with case. The pointer leads into the locale vector and is valid until the
// next Initialize or Shutdown.
const Locale* Localization::FindLocale(std::string_view code) {
  for (const Locale& l : S().locales)
    if (l.code == code) return &l;
  return nullptr;
}

// Null when nothing is selected, because a locale with an empty code is refused on loading.
const Locale* Localization::SelectedLocale() { return FindLocale(S().selectedCode); }

std::string Localization::SelectedLocaleCode() { return S().selectedCode; }

const Locale* Localization::DefaultLocale() { return FindLocale(S().defaultCode); }

bool Localization::SetSelectedLocale(std::string_view code) {
  const Locale* locale = FindLocale(code);
  if (!locale) {
    Log::Warning(kTag + "Unknown locale \"" + std::string(code) + "\"; the selection stays \"" + S().selectedCode +
                 "\"");
    return false;
  }
  // Choosing the current locale again succeeds without raising the event.
  if (S().selectedCode == code) return true;
  // Set before the event so that handlers calling GetString already get the new language.
  S().selectedCode = locale->code;
  // Pass a copy: a handler may reinitialise the service and invalidate `locale`.
  Locale changed = *locale;
  OnSelectedLocaleChanged.Raise(changed);
  return true;
}

// A text missing from both locales comes back empty, which looks the same as an entry whose text
// is empty; TryGetString can tell them apart.
std::string Localization::GetString(std::string_view table, std::string_view key) {
  State& s = S();
  if (const std::string* text = Lookup(table, key, s.selectedCode)) return *text;
  // When the default is the selected locale, a second search would find nothing new.
  if (s.defaultCode != s.selectedCode) {
    if (const std::string* text = Lookup(table, key, s.defaultCode)) {
      ReportMiss(table, key, s.selectedCode, "; using the default locale");
      return *text;
    }
  }
  ReportMiss(table, key, s.selectedCode, "");
  return {};
}

// Looks in the named locale alone, with no fallback to the default and no warning.
std::optional<std::string> Localization::TryGetString(std::string_view table, std::string_view key,
                                                      std::string_view localeCode) {
  if (const std::string* text = Lookup(table, key, localeCode)) return *text;
  return std::nullopt;
}

// True if the table was loaded for at least one locale, not necessarily the selected one.
bool Localization::HasTable(std::string_view table) { return S().tables.find(table) != S().tables.end(); }
