// The string-table text: it shows its entry in the selected locale and follows
// every locale change, also one made while it was inactive.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/localization/localization.h"
#include "platform/ui/ui.h"
#include "support/game_test.h"
#include "support/temp_folder.h"

namespace {

// Loads labels from scene JSON and compares their text with string tables that the fixture writes
// as real files, in English and German. The tables exist from SetUp on, but each test starts the
// localization service itself, so a label can load before or after it. The service is reached
// through static calls, which is why TearDown shuts it down between tests. The German table lacks
// "only_en", and both the fallback and the content-error test rest on that gap.
class LocalizedTextTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterUiTypes(Registry());
    GameTest::SetUp();
    Write("locales.json", R"({ "default": "en", "locales": [ { "code": "en", "name": "English" },
                                                           { "code": "de", "name": "Deutsch" } ] })");
    Write("ui.en.json", R"({ "continue": "Continue", "quit": "Quit", "only_en": "Only English" })");
    Write("ui.de.json", R"({ "continue": "Weiter", "quit": "Beenden" })");
  }
  void TearDown() override {
    Localization::Shutdown();
    GameTest::TearDown();
  }
  // The stream is a temporary that closes at the end of the statement, so the file is written out
  // before the service reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(strings_ / name) << text; }
  void InitLocalization() {
    LocalizationConfig c;
    c.folder = strings_.Path();
    // Keeps the machine's own language out of the choice: a test that selects no locale starts in
    // "en", the default of locales.json.
    c.useSystemLanguage = false;
    ASSERT_TRUE(Localization::Initialize(c));
  }
  // The entry is pasted into the JSON unescaped, so it must hold no quote or backslash. The result
  // can be null, which callers assert on before use.
  LocalizedText* LoadLabel(const std::string& entry, int expectedErrors = 0) {
    LoadScene(R"({ "objects": [ { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
      { "id": "label", "parent": "canvas", "components": [ { "type": "RectTransform" },
        { "type": "LocalizedText", "fields": { "_text": "authored", "_table": "ui", "_entry": ")" + entry + R"(" } } ] } ] })");
    EXPECT_EQ(LoadErrors(), expectedErrors) << Logs().Text();
    return FindComponent<LocalizedText>("label");
  }

  TempFolder strings_;
};

TEST_F(LocalizedTextTest, FollowsTheSelectedLocaleAlsoWhenChangedWhileInactive) {
  LocalizedText* label = LoadLabel("continue");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "authored") << "before the service is initialised the authored text stays";

  // The label already exists here, so Initialize alone has to replace its authored text.
  InitLocalization();
  EXPECT_EQ(label->GetText(), "Continue");
  Localization::SetSelectedLocale("de");
  EXPECT_EQ(label->GetText(), "Weiter");

  label->Owner().SetActive(false);
  Localization::SetSelectedLocale("en");
  EXPECT_EQ(label->GetText(), "Weiter") << "an inactive text does not listen";
  // No locale change follows, so activation itself must look the entry up again.
  label->Owner().SetActive(true);
  EXPECT_EQ(label->GetText(), "Continue");

  label->SetEntry("quit");
  EXPECT_EQ(label->GetText(), "Quit");
  Localization::SetSelectedLocale("de");
  EXPECT_EQ(label->GetText(), "Beenden") << "the switched entry is the one that follows the locale";
}

TEST_F(LocalizedTextTest, MissingEntriesFallBackToTheDefaultLocaleThenToNothing) {
  InitLocalization();
  Localization::SetSelectedLocale("de");
  LocalizedText* label = LoadLabel("only_en", 1);  // the entry missing in German is a content error
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "Only English");
  // In neither table: the lookup goes from "de" to "en" and ends in an empty string, not in the
  // authored text.
  label->SetEntry("nowhere");
  EXPECT_EQ(label->GetText(), "");
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "nowhere"), 1) << Logs().Text();
  label->Refresh();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "nowhere"), 1) << "one warning per entry";
}

TEST_F(LocalizedTextTest, UnknownTablesAndMissingEntriesAreContentErrors) {
  InitLocalization();
  LoadScene(R"({ "objects": [ { "id": "canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ] },
    { "id": "fine", "parent": "canvas", "components": [ { "type": "RectTransform" },
      { "type": "LocalizedText", "fields": { "_table": "ui", "_entry": "continue" } } ] },
    { "id": "plain", "parent": "canvas", "components": [ { "type": "RectTransform" },
      { "type": "LocalizedText", "fields": { "_text": "not localized" } } ] },
    { "id": "partly", "parent": "canvas", "components": [ { "type": "RectTransform" },
      { "type": "LocalizedText", "fields": { "_table": "ui", "_entry": "only_en" } } ] },
    { "id": "noTable", "parent": "canvas", "components": [ { "type": "RectTransform" },
      { "type": "LocalizedText", "fields": { "_entry": "continue" } } ] },
    { "id": "unknownTable", "parent": "canvas", "components": [ { "type": "RectTransform" },
      { "type": "LocalizedText", "fields": { "_table": "menu", "_entry": "continue" } } ] } ] })");
  // Three of the five labels are wrong. "plain" sets neither table nor entry and counts as
  // ordinary text; "partly" is reported for "de" although "en" is the selected locale, so the load
  // check looks beyond the selection.
  EXPECT_EQ(LoadErrors(), 3) << Logs().Text();
  for (const char* message :
       {"test-scene.json: object 'partly': LocalizedText: field '_entry': 'only_en' is missing from table 'ui' in 'de'",
        "test-scene.json: object 'noTable': LocalizedText: field '_table': is not set; entry 'continue' cannot be looked up",
        "test-scene.json: object 'unknownTable': LocalizedText: field '_table': there is no string table 'menu'"})
    EXPECT_EQ(Logs().Count(LogLevel::Error, message), 1) << message << "\n" << Logs().Text();
  EXPECT_EQ(FindComponent<LocalizedText>("fine")->GetText(), "Continue");
}

}  // namespace
