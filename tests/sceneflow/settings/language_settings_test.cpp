// The language setting: the stored language applied once the localization service
// and the settings are ready, unknown codes changing nothing, and the settings
// page's arrows.

#include <gtest/gtest.h>

#include <fstream>

#include "settings_fixture.h"

namespace {

// The string folder offers three locales, while Load lists only en and de by default, so fr is a
// locale the service accepts and the arrows do not know.
class LanguageSettingsTest : public SettingsTest {
 protected:
  // Only writes the files. Localization starts later, in InitLocalization, so a test can choose
  // whether the scene or the service comes first.
  void SetUp() override {
    SettingsTest::SetUp();
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before Initialize can look for it.
    std::ofstream(strings_ / "locales.json") << R"({ "default": "en", "locales": [
      { "code": "en", "name": "English" }, { "code": "de", "name": "Deutsch" }, { "code": "fr", "name": "Français" } ] })";
    for (const char* code : {"en", "de", "fr"}) std::ofstream(strings_ / (std::string("ui.") + code + ".json")) << "{}";
  }
  // With the system language switched off, the start locale is the default "en" on every machine.
  // A failed ASSERT here leaves only this helper, and the calling test runs on.
  void InitLocalization() {
    LocalizationConfig c;
    c.folder = strings_.Path();
    c.useSystemLanguage = false;
    ASSERT_TRUE(Localization::Initialize(c));
  }
  // The settings handler, the registered language service and the arrows over `languages`.
  LanguageHandler* Load(const std::string& languages = R"(["en", "de"])") {
    LoadScene(R"({ "objects": [ )" + HandlerObject() + R"(,
      { "id": "language", "components": [ { "type": "LanguageHandler", "fields": { "_accessibilitySettings": ")" +
              kSettingsAsset + R"(" } }, { "type": "RegisterLanguageHandler" } ] },
      { "id": "arrows", "components": [ { "type": "DiaryLanguageSelection", "fields": { "_languages": )" +
              languages + R"( } } ] } ] })");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    LanguageHandler* h = FindComponent<LanguageHandler>("language");
    // Subscribed before the first frame, so that an announcement made while the handler starts is
    // recorded too. A null locale is recorded as "-", which keeps it apart from a missing
    // announcement.
    changed_ = h->OnLanguageChanged.Subscribe([this](const Locale* l) { announced_.push_back(l ? l->code : "-"); });
    return h;
  }
  DiaryLanguageSelection* Arrows() { return FindComponent<DiaryLanguageSelection>("arrows"); }

  TempFolder strings_;
  std::vector<std::string> announced_;
  Subscription changed_;
};

TEST_F(LanguageSettingsTest, TheStoredLanguageIsAppliedOnceLocalizationAndSettingsAreReady) {
  // Written before the scene loads, because the settings handler reads the file at its first
  // frame.
  WriteSettingsFile(R"({"_languageOverride":"de"})");
  Load();
  Step(3);
  EXPECT_TRUE(announced_.empty()) << "waits for the localization service";
  InitLocalization();
  Step(2);
  EXPECT_EQ(Localization::SelectedLocaleCode(), "de");
  EXPECT_EQ(announced_, (std::vector<std::string>{"de"}));
  EXPECT_EQ(ReadSettingsFile(), R"({"_languageOverride":"de"})") << "an unchanged code is not written again";
}

TEST_F(LanguageSettingsTest, StoredCodesThatChangeNothing) {
  struct Case {
    const char* name;
    const char* stored;
  };
  // None of these codes equals one in locales.json: "DE" misses "de" because matching is
  // case-sensitive. The selection stays at the default "en", and the stored text is kept as it was
  // in both the data and the file.
  const Case cases[] = {{"unknown code", "xx"}, {"a code differing in case", "DE"}, {"no override", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(R"({"_languageOverride":")") + c.stored + "\"}";
    WriteSettingsFile(file);
    InitLocalization();
    Load();
    Step(2);
    EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
    EXPECT_EQ(announced_, (std::vector<std::string>{"en"})) << "the selection is announced either way";
    EXPECT_EQ(Settings().GetData()._languageOverride, c.stored);
    EXPECT_EQ(ReadSettingsFile(), file);
    // SetUp runs once for the whole loop, so each pass has to undo its own state: the
    // announcements, the three scene objects and, below, the loaded settings.
    announced_.clear();
    Object::Destroy(Find("settingsHandler"));
    Object::Destroy(Find("language"));
    Object::Destroy(Find("arrows"));
    Step();
    // The settings asset is shared within a test and outlives the destroyed handler. Without this
    // reset the next case would start with the previous case's data and an asset already marked as
    // initialized.
    Settings().Data.reset();
    Settings().IsInitialized = false;
  }
}

// With the list en, de the index goes from 0 to 1, then from 1 back to 0, and the previous arrow
// takes it from 0 to 1 again. A press changes the selected locale, the settings data and the file
// together.
TEST_F(LanguageSettingsTest, ArrowsStepThroughTheirListWrappingAndStoreTheChoice) {
  InitLocalization();
  Load();
  Step(2);
  DiaryLanguageSelection* arrows = Arrows();
  EXPECT_EQ(arrows->GetCurrentLocaleIndex(), 0);
  arrows->NextLanguage();
  EXPECT_EQ(Localization::SelectedLocaleCode(), "de");
  EXPECT_NE(ReadSettingsFile().find(R"("_languageOverride":"de")"), std::string::npos);
  arrows->NextLanguage();
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en") << "after the last comes the first";
  arrows->PreviousLanguage();
  EXPECT_EQ(Localization::SelectedLocaleCode(), "de") << "before the first comes the last";
  EXPECT_EQ(Settings().GetData()._languageOverride, "de");

  // A selected locale the list lacks: the arrows do nothing.
  Localization::SetSelectedLocale("fr");
  EXPECT_EQ(arrows->GetCurrentLocaleIndex(), -1);
  // Drops what was announced up to and including the switch to fr, so the emptiness check below
  // covers the two presses alone.
  announced_.clear();
  arrows->NextLanguage();
  arrows->PreviousLanguage();
  EXPECT_EQ(Localization::SelectedLocaleCode(), "fr");
  EXPECT_TRUE(announced_.empty());
}

TEST_F(LanguageSettingsTest, ArrowsWithAnEmptyListOrWithoutALanguageServiceDoNothing) {
  InitLocalization();
  Load("[]");
  Step(2);
  Arrows()->NextLanguage();
  Arrows()->PreviousLanguage();
  // The index is -1 although en is selected, because it is a position in the arrows' own list and
  // not in the service's locales.
  EXPECT_EQ(Arrows()->GetCurrentLocaleIndex(), -1);
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en");

  // The service has to be gone before "lonely" is loaded, since its arrows must find none to refer
  // to. The missing reference is logged during the load, before any frame has run.
  Object::Destroy(Find("language"));
  Step();
  LoadScene(R"({ "objects": [ { "id": "lonely", "components": [
    { "type": "DiaryLanguageSelection", "fields": { "_languages": ["en", "de"] } } ] } ] })");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing reference for type LanguageHandler"), 1) << Logs().Text();
  // The list would allow a step from en to de, so an unchanged locale shows that the missing
  // service is what stops the press.
  FindComponent<DiaryLanguageSelection>("lonely")->NextLanguage();
  EXPECT_EQ(Localization::SelectedLocaleCode(), "en");
}

}  // namespace
