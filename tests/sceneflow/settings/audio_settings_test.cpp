// The volume settings: decibels from linear volumes, the levels set from the
// record, the sliders and an output change, and the mute button with its
// preferences entry across output changes and restarts.

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace {

class AudioSettingsTest : public SettingsTest {
 protected:
  // The settings handler, the volume service, a music slider relay, the settings
  // page (which stores what the slider chooses) and the music mute button with its
  // disabled image.
  void Load() {
    LoadScene(R"({ "objects": [ )" + HandlerObject() + R"(,
      { "id": "audio", "components": [ { "type": "AudioHandler", "fields": { "_accessibilityData": ")" +
              kSettingsAsset + R"(" } } ] },
      { "id": "slider", "components": [ { "type": "AudioSlider", "fields": { "_group": "Music" } } ] },
      { "id": "page", "components": [ { "type": "DiarySettings", "fields": { "_accessibilityData": ")" +
              kSettingsAsset + R"(" } } ] },
      { "id": "mute", "components": [ { "type": "AudioIconsEnableDisable", "fields": { "_mixerGroup": "Music",
          "_disabledImage": "@muted/ToggleRectTransformScale", "_accessibilitySettings": ")" +
              kSettingsAsset + R"(" } } ] },
      { "id": "muted", "components": [ { "type": "RectTransform" }, { "type": "ToggleRectTransformScale" } ] } ] })");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();
  }
  AudioIconsEnableDisable* Mute() { return FindComponent<AudioIconsEnableDisable>("mute"); }
  bool MutedIconShown() { return Find("muted")->ActiveSelf(); }
  void MoveMusicSlider(float v) { FindComponent<AudioSlider>("slider")->SetLevel(v); }
  // A new run: the scene and the preferences read again from the data folder.
  void Restart() {
    for (const char* name : {"settingsHandler", "audio", "slider", "page", "mute", "muted"}) Object::Destroy(Find(name));
    Step();
    Preferences::Reload();
    Settings().Data.reset();
    Settings().IsInitialized = false;
    Load();
  }
};

TEST_F(AudioSettingsTest, LinearVolumesBecomeDecibels) {
  struct Case {
    float linear, decibels;
  };
  const Case cases[] = {{0, -80}, {1, 0}, {0.5f, -6.0206f}, {0.1f, -20}, {0.0001f, -80}, {-1, -80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linear);
    EXPECT_NEAR(AudioHandler::LinearToDezibel(c.linear), c.decibels, 1e-3);
  }
}

TEST_F(AudioSettingsTest, LevelsFollowTheRecordTheSlidersAndAnOutputChange) {
  WriteSettingsFile(R"({"_soundVolume":1,"_musicVolume":0.5,"_speechVolume":0})");
  Load();
  EXPECT_NEAR(Level("Sound"), 0, 1e-4);
  EXPECT_NEAR(Level("Music"), -6.0206f, 1e-3);
  EXPECT_NEAR(Level("Speech"), -80, 1e-4);

  MoveMusicSlider(0.1f);
  EXPECT_NEAR(Level("Music"), -20, 1e-3);

  // An output change sets the levels again from the record (which the page keeps).
  audio_->SetFloat("Sound", -30);
  AudioEngine::OnAudioConfigurationChanged.Raise(true);
  EXPECT_NEAR(Level("Sound"), 0, 1e-4);
  EXPECT_NEAR(Level("Music"), -20, 1e-3);
}

TEST_F(AudioSettingsTest, LevelsWaitForTheSettingsToLoad) {
  LoadScene(R"({ "objects": [ { "id": "audio", "components": [ { "type": "AudioHandler",
      "fields": { "_accessibilityData": ")" + std::string(kSettingsAsset) + R"(" } } ] } ] })");
  audio_->SetFloat("Music", -30);
  Step(2);
  AudioEngine::OnAudioConfigurationChanged.Raise(false);
  EXPECT_NEAR(Level("Music"), -30, 1e-4) << "nothing is set before the load";
  AccessibilityData stored;
  stored._musicVolume = 1;
  Settings().SetData(stored);
  EXPECT_NEAR(Level("Music"), 0, 1e-4);
}

TEST_F(AudioSettingsTest, MuteRoundTripStaysMutedAcrossOutputChangesAndRestarts) {
  WriteSettingsFile(R"({"_musicVolume":0.5})");
  Load();
  EXPECT_EQ(Preferences::GetInt("Music", -1), 1) << "first run: the entry is made as sound on";
  EXPECT_FALSE(MutedIconShown());
  EXPECT_NEAR(Level("Music"), -6.0206f, 1e-3) << "the stored volume, not full volume";

  Mute()->ToggleGroup();
  EXPECT_EQ(Preferences::GetInt("Music", -1), 0);
  EXPECT_TRUE(MutedIconShown());
  EXPECT_NEAR(Level("Music"), -80, 1e-4);

  // Neither a slider nor an output change makes the muted group audible.
  MoveMusicSlider(0.1f);
  EXPECT_NEAR(Level("Music"), -80, 1e-4);
  EXPECT_FLOAT_EQ(Settings().GetData()._musicVolume, 0.1f) << "the page still stores the slider's level";
  AudioEngine::OnAudioConfigurationChanged.Raise(true);
  EXPECT_NEAR(Level("Music"), -80, 1e-4);

  Restart();
  EXPECT_TRUE(MutedIconShown());
  EXPECT_NEAR(Level("Music"), -80, 1e-4) << "still muted in the next run";

  Mute()->ToggleGroup();
  EXPECT_EQ(Preferences::GetInt("Music", -1), 1);
  EXPECT_FALSE(MutedIconShown());
  EXPECT_NEAR(Level("Music"), -20, 1e-3) << "unmuting returns to the slider's level, not to 0 dB";
  EXPECT_NEAR(Level("Sound"), AudioHandler::LinearToDezibel(0.5f), 1e-3) << "other groups untouched";
}

TEST_F(AudioSettingsTest, AMuteButtonWithoutAGroupSaysSoAndDoesNothing) {
  LoadScene(R"({ "objects": [ { "id": "mute", "components": [ { "type": "AudioIconsEnableDisable" } ] } ] })");
  Mute()->ToggleGroup();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "AudioIconsEnableDisable on 'mute': _mixerGroup is not set"), 1)
      << Logs().Text();
  EXPECT_FALSE(Preferences::HasKey(""));
}

}  // namespace
