/*
 * Drives the accessibility settings asset and its handler through engine frames and a JSON file in
 * a temporary folder, checking which calls may touch that file and when. The fixture creates one
 * settings asset per test; MakeHandler attaches a handler to it, and the next Step lets the
 * handler load the file and mark the asset initialized. Before that load no change may reach the
 * disk. After it, UpdateData and SetLanguageOverride write within the call, and quitting writes as
 * well.
 */
#include <gtest/gtest.h>

#include "persistence_fixture.h"

namespace {

class AccessibilityTest : public PersistenceTest {
 protected:
  void SetUp() override {
    PersistenceTest::SetUp();
    // Default data takes its width and height from this query, so tests without a stored size read
    // back 1280 and 720.
    AccessibilityData::SetScreenSizeQuery([] { return AccessibilityData::ScreenSize{1280, 720}; });
    settings_ = GetContent().CreateAsset<AccessibilitySettings>("settings");
  }
  void TearDown() override {
    // The query is static and outlives the test; left in place it would feed its size to later
    // tests in the same process.
    AccessibilityData::SetScreenSizeQuery(nullptr);
    PersistenceTest::TearDown();
  }
  // A handler on an active object; its Start (the load) runs in the next frame.
  AccessibilitySettingsHandler* MakeHandler() {
    SceneObject* o = SceneObject::Create("Settings");
    // The object stays inactive while the handler is attached and wired, so it is activated only
    // once _accessibilitySettings is set.
    o->SetActive(false);
    auto* h = o->AddComponent<AccessibilitySettingsHandler>();
    h->_accessibilitySettings = settings_;
    o->SetActive(true);
    return h;
  }
  std::string File() const { return Storage::DataFolder() + "/pondwanderaccessibility.json"; }
  std::string ReadFile() const {
    std::string s;
    // The result of the read is dropped, so tests that care whether the file exists ask FileExists
    // instead.
    ReadWholeFile(File(), s);
    return s;
  }

  AccessibilitySettings* settings_ = nullptr;
};

TEST_F(AccessibilityTest, FirstStartGivesDefaultsAndWritesNothingUntilAChange) {
  int initialized = 0, changed = 0;
  Subscription a = settings_->OnInitialized.Subscribe([&] { ++initialized; });
  Subscription b = settings_->OnValueChanged.Subscribe([&] { ++changed; });
  AccessibilitySettingsHandler* h = MakeHandler();
  // The load needs one frame; the other two show that OnInitialized does not fire again.
  Step(3);
  EXPECT_TRUE(settings_->IsInitialized);
  EXPECT_EQ(initialized, 1);
  const AccessibilityData& d = settings_->GetData();
  EXPECT_EQ(d._textSizeMultiplier, 1.2f);
  EXPECT_EQ(d._soundVolume, 0.5f);
  EXPECT_EQ(d._musicVolume, 0.3f);
  EXPECT_EQ(d._speechVolume, 0.5f);
  EXPECT_TRUE(d._speechbubbleAnimation);
  EXPECT_EQ(d._width, 1280);
  // Loading without a file keeps the defaults in memory only and must not create the file.
  EXPECT_FALSE(FileExists(File()));

  // A copy, so the asset keeps its old values until UpdateData receives the new ones.
  AccessibilityData next = settings_->GetData();
  next._textSizeMultiplier = 1.5f;
  settings_->UpdateData(next);  // written within the same call
  EXPECT_EQ(changed, 1);
  // Pins the member order and the number format (1.5, 0.3, and 0.0 for zero); a renamed or
  // reordered member fails here.
  EXPECT_EQ(ReadFile(),
            "{\"_languageOverride\":\"\",\"_fullScreen\":true,\"_width\":1280,\"_height\":720,"
            "\"_textSizeMultiplier\":1.5,\"_dyslecticFont\":false,\"_speechbubbleAnimation\":true,\"_contrast\":0.0,"
            "\"_notePuzzleAudioFeedback\":false,\"_soundVolume\":0.5,\"_musicVolume\":0.3,\"_speechVolume\":0.5}");
  h->SetLanguageOverride("de");
  EXPECT_NE(ReadFile().find("\"_languageOverride\":\"de\""), std::string::npos);
}

TEST_F(AccessibilityTest, StoredFilesLoadWithDefaultsForWhatIsMissing) {
  struct Case {
    const char* name;
    const char* text;
    float sound, music;
    bool error;
  };
  const Case cases[] = {
      {"partial file", R"({"_musicVolume":0.9,"_unknown":1})", 0.5f, 0.9f, false},
      {"not JSON", "{broken", 0.5f, 0.3f, true},
      {"wrong kind of member", R"({"_soundVolume":"loud"})", 0.5f, 0.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileAtomic(File(), c.text));
    // The asset outlives each handler, so both are reset by hand; otherwise a case would start
    // with the data and flag of the one before.
    settings_->Data.reset();
    settings_->IsInitialized = false;
    Logs().Clear();
    AccessibilitySettingsHandler* h = MakeHandler();
    Step();
    EXPECT_TRUE(settings_->IsInitialized);
    EXPECT_EQ(settings_->GetData()._soundVolume, c.sound);
    EXPECT_EQ(settings_->GetData()._musicVolume, c.music);
    EXPECT_EQ(settings_->GetData()._height, 720);
    EXPECT_EQ(Logs().Count(LogLevel::Error, "Failed to load data due to: ") == 1, c.error) << Logs().Text();
    // Removes this case's handler and gives the engine a frame, so that two handlers do not share
    // the asset.
    Object::Destroy(&h->Owner());
    Step();
  }
}

TEST_F(AccessibilityTest, NothingIsWrittenBeforeTheFileWasRead) {
  ASSERT_TRUE(WriteFileAtomic(File(), R"({"_soundVolume":0.9})"));
  AccessibilitySettingsHandler* h = MakeHandler();
  // Before the handler's first frame: the player's file must survive all of these.
  AccessibilityData& early = settings_->GetData();
  EXPECT_FALSE(settings_->IsInitialized);
  EXPECT_EQ(early._soundVolume, 0.5f);
  h->SetLanguageOverride("fr");
  // early refers to the asset's own data, so the asset is handed its own object here.
  settings_->UpdateData(early);
  h->UpdateAccessibilitySettingsIfNeeded();
  // Had one of the three calls written, the file would hold the default 0.5 and the stored 0.9
  // would be lost before it was read.
  EXPECT_EQ(ReadFile(), R"({"_soundVolume":0.9})");
  Step();
  EXPECT_EQ(settings_->GetData()._soundVolume, 0.9f);
  h->UpdateAccessibilitySettingsIfNeeded();
  EXPECT_NE(ReadFile().find("\"_soundVolume\":0.9"), std::string::npos);
}

// One wrong-typed member fails the whole file; the defaults written at quit must
// not take the player's other values with them.
TEST_F(AccessibilityTest, AFileThatFailedToLoadIsKeptAsideBeforeQuitWritesTheDefaults) {
  // The bad member is _fullScreen, a string where true or false belongs. The other values are
  // valid and differ from the defaults, so losing one would show.
  const std::string stored =
      R"({"_languageOverride":"de","_fullScreen":"yes","_width":800,"_height":600,"_textSizeMultiplier":1.5,)"
      R"("_dyslecticFont":true,"_speechbubbleAnimation":false,"_contrast":0.4,"_notePuzzleAudioFeedback":true,)"
      R"("_soundVolume":0.1,"_musicVolume":0.2,"_speechVolume":0.9})";
  const std::string aside = File() + ".unreadable";
  ASSERT_TRUE(WriteFileAtomic(aside, "an older unreadable file"));
  ASSERT_TRUE(WriteFileAtomic(File(), stored));
  AccessibilitySettingsHandler* h = MakeHandler();
  Step();
  EXPECT_EQ(settings_->GetData()._soundVolume, 0.5f) << "the defaults";
  EXPECT_EQ(ReadFile(), stored) << "the read alone changes nothing";

  // Quitting must first put the stored file under the .unreadable name and only then write the
  // defaults; in the other order the copy would hold the defaults.
  GetEngine().Quit();
  std::string kept;
  ReadWholeFile(aside, kept);
  EXPECT_EQ(kept, stored) << "kept byte for byte, replacing the older copy";
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "Kept the unreadable file " + File() + " as " + aside), 1) << Logs().Text();
  EXPECT_NE(ReadFile().find("\"_soundVolume\":0.5"), std::string::npos) << "the defaults replace it";
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Could not save file!"), 0);

  // Only once: the next write replaces the fresh file and leaves the copy alone.
  h->SetLanguageOverride("fr");
  ReadWholeFile(aside, kept);
  EXPECT_EQ(kept, stored);
  EXPECT_NE(ReadFile().find("\"_languageOverride\":\"fr\""), std::string::npos);
  EXPECT_EQ(Logs().Count(".unreadable"), 1);
}

TEST_F(AccessibilityTest, QuitWritesAndClearDataDeletes) {
  AccessibilitySettingsHandler* h = MakeHandler();
  Step();
  // Changed through the reference without UpdateData, so only the write at quit can bring 0.25
  // into the file.
  settings_->GetData()._contrast = 0.25f;
  GetEngine().Quit();
  EXPECT_NE(ReadFile().find("\"_contrast\":0.25"), std::string::npos);
  h->ClearData();
  EXPECT_FALSE(FileExists(File()));
}

TEST_F(AccessibilityTest, FailedWriteIsReported) {
  AccessibilitySettingsHandler* h = MakeHandler();
  Step();
  // Returning false makes the save fail just before the new file would take its final name; the
  // base TearDown removes the hook.
  SetBeforeRenameHookForTests([](const std::string&) { return false; });
  h->SerializeData();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Could not save file!"), 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Unable to save data due to: "), 1);
}

}  // namespace
