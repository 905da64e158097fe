#pragma once
// A game fixture for the settings services and page: a temporary data folder
// (settings file and preferences store), the audio engine on its virtual device,
// the device answering a fixed list of resolutions, and the settings asset of
// tests/fixtures/assets loaded by the scenes.

#include <memory>
#include <string>

#include "Audio/audio_toolkit.h"
#include "foundation/foundation.h"
#include "foundation/motion.h"
#include "persistence/persistence.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/localization/localization.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "sceneflow/sceneflow.h"
#include "support/game_test.h"
#include "support/temp_folder.h"

class SettingsTest : public GameTest {
 protected:
  static constexpr const char* kSettingsAsset = "asset:assets/accessibility_settings.json";

  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterPersistenceTypes(Registry());
    RegisterUiTypes(Registry());
    RegisterAudioTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    RegisterSceneflowTypes(Registry());
    Singleton<>::Quitting = false;
    GameTest::SetUp();
    StorageConfig c;
    c.dataDir = data_.Path();
    Storage::Configure(c);
    Preferences::Reload();
    AccessibilityData::SetScreenSizeQuery([] { return AccessibilityData::ScreenSize{1280, 720}; });
    Device::OverrideResolutions(std::vector<Resolution>{{800, 600, 60}, {1280, 720, 60}, {1920, 1080, 60}});
    AudioEngineConfig ac;
    ac.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), ac);
  }
  void TearDown() override {
    audio_.reset();
    GameTest::TearDown();
    Localization::Shutdown();
    AccessibilityData::SetScreenSizeQuery(nullptr);
    Device::Reset();
    Storage::Configure({});
    Preferences::Reload();
    Singleton<>::Quitting = false;
  }

  // The settings asset the scenes name (loaded on first use, shared within a test).
  AccessibilitySettings& Settings() { return *GetContent().LoadAsset<AccessibilitySettings>("assets/accessibility_settings.json"); }
  std::string SettingsFile() const { return data_ / "pondwanderaccessibility.json"; }
  std::string ReadSettingsFile() const {
    std::string s;
    ReadWholeFile(SettingsFile(), s);
    return s;
  }
  void WriteSettingsFile(const std::string& json) const { WriteFileAtomic(SettingsFile(), json); }
  // The settings handler object, loading the file at its first frame.
  static std::string HandlerObject() {
    return std::string(R"({ "id": "settingsHandler", "components": [
      { "type": "AccessibilitySettingsHandler", "fields": { "_accessibilitySettings": ")") +
           kSettingsAsset + R"(" } }, { "type": "RegisterAccessibilitySettingsHandler" } ] })";
  }
  // The mixer parameter of a group in decibels.
  float Level(const char* group) const {
    float db = 1234;
    audio_->GetFloat(group, db);
    return db;
  }

  TempFolder data_;
  std::unique_ptr<AudioEngine> audio_;
};
