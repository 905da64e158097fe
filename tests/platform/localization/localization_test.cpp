/*
 * Exercises the localization service against small string folders written by each test, and
 * finally against the shipped tables. A fixture test adjusts the files, calls Init and then asks
 * the service for locales and texts, while a log capture lets it count the warnings and errors
 * raised on the way. The service is shared by the whole process, so whatever one test initialises
 * has to be shut down before the next. The same holds between the rounds of a loop, because
 * initialising again without a shutdown keeps the earlier selection.
 */
#include "platform/localization/localization.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A strings folder of its own per test, removed afterwards.
class LocalizationTest : public ::testing::Test {
 protected:
  // Only writes files and leaves Init to the test, so a test can replace or add files first. The
  // German table lacks only_en on purpose: the fallback test needs an entry that exists in the
  // default locale alone.
  void SetUp() override {
    folder_ = temp_.Path();
    Write("locales.json", R"({ "default": "en", "locales": [ { "code": "en", "name": "English" },
                                                           { "code": "de", "name": "Deutsch" } ] })");
    Write("ui.en.json", R"({ "hello": "Hello", "only_en": "Only English" })");
    Write("ui.de.json", R"({ "hello": "Hallo" })");
  }
  void TearDown() override { Localization::Shutdown(); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a following Init reads it. Writing an existing name replaces the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  // The system language is ignored unless a test asks for it, so the outcome does not depend on
  // the machine the tests run on.
  bool Init(std::string systemLanguage = "", bool useSystem = false) {
    LocalizationConfig c;
    c.folder = folder_.string();
    c.systemLanguage = std::move(systemLanguage);
    c.useSystemLanguage = useSystem;
    return Localization::Initialize(c);
  }
  // Unique per run, so suites running side by side never share the folder.
  TempFolder temp_;
  fs::path folder_;
  LogCapture log_;
};

TEST_F(LocalizationTest, LoadsLocalesInOrderAndSelectsTheDefault) {
  EXPECT_FALSE(Localization::IsInitialized());
  ASSERT_TRUE(Init());
  EXPECT_TRUE(Localization::IsInitialized());
  ASSERT_EQ(Localization::AvailableLocales().size(), 2u);
  // The order is that of locales.json, not alphabetical, so en stays ahead of de.
  EXPECT_EQ(Localization::AvailableLocales()[0], (Locale{"en", "English"}));
  EXPECT_EQ(Localization::AvailableLocales()[1], (Locale{"de", "Deutsch"}));
  ASSERT_NE(Localization::SelectedLocale(), nullptr);
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
  EXPECT_EQ(Localization::GetString("ui", "hello"), "Hello");
  EXPECT_EQ(log_.Errors(), 0) << log_.Text();
}

TEST_F(LocalizationTest, SwitchingRaisesTheNotificationOncePerChange) {
  ASSERT_TRUE(Init());
  std::vector<std::string> seen;
  auto sub = Localization::OnSelectedLocaleChanged.Subscribe([&](const Locale& l) {
    // The selection is already updated when handlers run.
    EXPECT_EQ(Localization::SelectedLocaleCode(), l.code);
    seen.push_back(l.code);
  });

  EXPECT_TRUE(Localization::SetSelectedLocale("de"));
  EXPECT_EQ(seen, std::vector<std::string>{"de"});
  EXPECT_EQ(Localization::GetString("ui", "hello"), "Hallo");

  EXPECT_TRUE(Localization::SetSelectedLocale("de"));  // no change, no notification
  EXPECT_EQ(seen.size(), 1u);

  EXPECT_FALSE(Localization::SetSelectedLocale("fr"));  // unknown: kept, warned, silent
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(Localization::SelectedLocaleCode(), "de");
  EXPECT_EQ(log_.Count(LogLevel::Warning, "Unknown locale \"fr\""), 1);

  // The selected locale is de at this point, so a match that ignored case would return true here.
  EXPECT_FALSE(Localization::SetSelectedLocale("DE"));  // codes match exactly
  EXPECT_TRUE(Localization::SetSelectedLocale("en"));
  // Neither the repeated de nor the two rejected codes left a trace in the list.
  EXPECT_EQ(seen, (std::vector<std::string>{"de", "en"}));
}

TEST_F(LocalizationTest, FirstSelectionFollowsTheSystemLanguage) {
  // Replaces the list from SetUp. There is no table file for pt-BR, yet it must still be
  // selectable, because the choice is made from this list.
  Write("locales.json", R"({ "default": "en", "locales": [ { "code": "en" }, { "code": "de" },
                                                           { "code": "pt-BR" } ] })");
  struct Case {
    const char* system;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "de"},    // language part of a POSIX locale
      {"de", "de"},             //
      {"pt_BR.UTF-8", "pt-BR"}, // exact region match
      {"pt_PT", "pt-BR"},       // same language, other region
      {"fr_FR.UTF-8", "en"},    // not shipped: default
      {"fr:de", "de"},          // LANGUAGE-style preference list
      {"C", "en"},              //
      {"POSIX", "en"},          //
  };
  for (const Case& c : cases) {
    // Without the shutdown the locale chosen for the previous case would be kept, and the system
    // language of this case would not decide anything.
    Localization::Shutdown();
    ASSERT_TRUE(Init(c.system, true));
    EXPECT_EQ(Localization::SelectedLocaleCode(), c.expected) << "system language " << c.system;
  }
  Localization::Shutdown();
  // de_DE would select de if it were looked at, so ending on en shows that the switch is
  // respected.
  ASSERT_TRUE(Init("de_DE", false));  // system language switched off
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
}

TEST_F(LocalizationTest, MissingEntriesFallBackToTheDefaultLocaleAndWarnOnce) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Localization::SetSelectedLocale("de"));
  // The text comes from the default locale, while the warning names the selected one, de. Asking
  // twice shows that the same gap is logged a single time.
  EXPECT_EQ(Localization::GetString("ui", "only_en"), "Only English");
  EXPECT_EQ(Localization::GetString("ui", "only_en"), "Only English");
  EXPECT_EQ(log_.Count(LogLevel::Warning, "No entry \"only_en\" in table \"ui\" for locale \"de\""), 1);

  EXPECT_EQ(Localization::GetString("ui", "nowhere"), "");
  EXPECT_EQ(Localization::GetString("nosuchtable", "hello"), "");
  // This entry is missing from the default locale as well, so the fallback finds nothing, and that
  // still gives just one warning.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "No entry \"nowhere\""), 1);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "table \"nosuchtable\""), 1);

  EXPECT_EQ(Localization::TryGetString("ui", "hello", "de"), "Hallo");
  // With a locale named explicitly there is no fallback: the English text exists, but the result
  // is nullopt.
  EXPECT_EQ(Localization::TryGetString("ui", "only_en", "de"), std::nullopt);
  EXPECT_TRUE(Localization::HasTable("ui"));
  EXPECT_FALSE(Localization::HasTable("nosuchtable"));

  LocalizedString ref{"ui", "hello"};
  EXPECT_EQ(ref.GetLocalizedString(), "Hallo");
  EXPECT_TRUE((LocalizedString{"ui", ""}).IsEmpty());
  EXPECT_EQ((LocalizedString{"", "hello"}).GetLocalizedString(), "");
}

TEST_F(LocalizationTest, BadFilesAreReportedAndSkipped) {
  // Four different faults: text that does not parse, one entry of the wrong type, a locale that is
  // not listed, and a file name without a locale part. None of them may make Init fail.
  Write("broken.en.json", "{ not json");
  Write("mixed.en.json", R"({ "good": "fine", "bad": 3 })");
  Write("extra.fr.json", R"({ "hello": "Bonjour" })");
  Write("nolocale.json", R"({ "hello": "?" })");
  ASSERT_TRUE(Init());
  EXPECT_EQ(log_.Count(LogLevel::Error, "broken.en.json: not valid JSON"), 1) << log_.Text();
  EXPECT_EQ(log_.Count(LogLevel::Error, "mixed.en.json: entry \"bad\" is not a string"), 1);
  // An unlisted locale is a warning, whereas the other three faults are errors.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "extra.fr.json: locale \"fr\" is not in locales.json"), 1);
  EXPECT_EQ(log_.Count(LogLevel::Error, "nolocale.json: file name is not <table>.<locale>.json"), 1);
  // Only the entry with the number is dropped; the rest of its table stays usable.
  EXPECT_EQ(Localization::GetString("mixed", "good"), "fine");
  // The only file of this table belongs to the unlisted locale, so the table does not come into
  // being at all.
  EXPECT_FALSE(Localization::HasTable("extra"));
  EXPECT_EQ(Localization::GetString("ui", "hello"), "Hello");  // the good tables still load
}

TEST_F(LocalizationTest, BrokenLocaleListLeavesAnEmptyButUsableService) {
  struct Case {
    const char* text;  // nullptr: no file
    const char* error;
  };
  const Case cases[] = {
      {nullptr, "Cannot read"},
      {"[]", "expected an object with a \"locales\" array"},
      {R"({ "locales": [ { "name": "No code" } ] })", "locale 0 has no \"code\""},
      {R"({ "default": "xx", "locales": [ { "code": "en" } ] })", "default locale \"xx\" is not listed"},
      {R"({ "locales": [ { "code": "en" }, { "code": "en" } ] })", "locale \"en\" is listed twice"},
  };
  for (const Case& c : cases) {
    Localization::Shutdown();
    // Clearing the log makes the count of one below belong to this case alone.
    log_.Clear();
    // Removing the file first gives the nullptr case a folder without a list, instead of the one
    // SetUp wrote.
    fs::remove(folder_ / "locales.json");
    if (c.text) Write("locales.json", c.text);
    // The result is not checked here; what counts is the logged error and that the service answers
    // afterwards.
    Init();
    EXPECT_EQ(log_.Count(LogLevel::Error, c.error), 1) << (c.text ? c.text : "(none)") << "\n" << log_.Text();
    EXPECT_TRUE(Localization::IsInitialized());
    EXPECT_NO_FATAL_FAILURE((void)Localization::GetString("ui", "hello"));
  }
  // With a list that had an unusable default, the first locale stands in.
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
}

TEST_F(LocalizationTest, ReinitialisingKeepsTheSelectionSilently) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(Localization::SetSelectedLocale("de"));
  int changes = 0, inits = 0;
  auto a = Localization::OnSelectedLocaleChanged.Subscribe([&](const Locale&) { ++changes; });
  // Subscribed after the first Init, so the expected count of one stands for the second Init
  // alone.
  auto b = Localization::OnInitialized.Subscribe([&] { ++inits; });
  // No shutdown in between: de must survive although the list names en as the default, and because
  // the selection does not change, no change is raised.
  ASSERT_TRUE(Init());
  EXPECT_EQ(Localization::SelectedLocaleCode(), "de");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(inits, 1);
}

// The shipped tables: every table exists for every locale with the same keys, and
// no text is empty, so switching the language never shows a gap.
TEST(LocalizationContent, ShippedTablesCoverEveryLocale) {
  LogCapture log;
  // The folder is left at the default of the config, which is how this test reaches the shipped
  // tables instead of a temporary folder. The same field is used below to list the files.
  LocalizationConfig c;
  c.useSystemLanguage = false;
  ASSERT_TRUE(Localization::Initialize(c));
  EXPECT_EQ(log.Errors(), 0) << log.Text();
  EXPECT_EQ(log.Warnings(), 0) << log.Text();
  ASSERT_NE(Localization::FindLocale("en"), nullptr);
  ASSERT_NE(Localization::FindLocale("de"), nullptr);

  std::map<std::string, std::map<std::string, std::set<std::string>>> keys;  // table -> locale -> keys
  for (const auto& f : fs::directory_iterator(c.folder)) {
    std::string stem = f.path().stem().string();
    if (f.path().filename() == "locales.json" || f.path().extension() != ".json") continue;
    // Splits at the last dot: ui.en.json has the stem ui.en, which gives table ui and code en. A
    // table name may therefore contain dots itself.
    std::string table = stem.substr(0, stem.rfind('.')), code = stem.substr(stem.rfind('.') + 1);
    std::ifstream in(f.path());
    nlohmann::json j = nlohmann::json::parse(in);
    for (auto it = j.begin(); it != j.end(); ++it) {
      keys[table][code].insert(it.key());
      // A value that is not a string makes get throw, which also fails the test.
      EXPECT_FALSE(it.value().get<std::string>().empty()) << f.path() << " " << it.key();
    }
  }
  // With no files found, the loops below would have nothing to compare and would pass without
  // checking anything.
  ASSERT_FALSE(keys.empty());
  for (auto& [table, byLocale] : keys)
    for (const Locale& l : Localization::AvailableLocales())
      EXPECT_EQ(byLocale[l.code], byLocale["en"]) << "table " << table << " locale " << l.code;
  // This test does not use the fixture, so no TearDown does it.
  Localization::Shutdown();
}

}  // namespace
