#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/game_test.h"

namespace {

class DeviceTest : public GameTest {
 protected:
  void TearDown() override {
    Device::Reset();
    GameTest::TearDown();
  }
};

TEST_F(DeviceTest, OpensOnlyConfiguredPlainWebAddresses) {
  std::vector<std::string> opened;
  Device::SetUrlOpener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  DeviceConfig c;
  c.allowedUrls = {"https://example.org/credits", "https://example.org/a b", "file:///etc/passwd"};
  Device::Configure(c);
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/credits", true},
      {"https://example.org/credits?x=1", false},  // not configured
      {"https://example.org/a b", false},          // configured, but not a plain address
      {"file:///etc/passwd", false},                // not a web address
      {"https://example.org/credits; rm -rf ~", false},
      {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(Device::OpenURL(k.url), k.opens) << k.url;
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/credits"});
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "only the addresses listed"), 5);
}

TEST_F(DeviceTest, ConfigFileListsAddressesAndFeatures) {
  auto path = std::filesystem::temp_directory_path() / "pw_device_test.json";
  std::ofstream(path) << R"j({ "urls": [ "https://example.org/", "javascript:alert(1)" ],
                              "systemFeatures": [ "com.example.feature" ] })j";
  EXPECT_FALSE(Device::LoadConfig(path.string()));  // the bad address is reported
  EXPECT_EQ(Logs().Count(LogLevel::Error, "\"javascript:alert(1)\" is not a plain http(s) address"), 1);
  EXPECT_TRUE(Device::IsAllowedUrl("https://example.org/"));
  EXPECT_FALSE(Device::IsAllowedUrl("javascript:alert(1)"));
  EXPECT_TRUE(Device::HasSystemFeature("com.example.feature"));
  EXPECT_FALSE(Device::HasSystemFeature("com.google.android.play.feature.HPE_EXPERIENCE"));
  std::filesystem::remove(path);
  EXPECT_TRUE(Device::LoadConfig(path.string()));  // no file: nothing allowed, no error
  EXPECT_FALSE(Device::IsAllowedUrl("https://example.org/"));
}

class FocusRecorder : public Component {
 public:
  std::vector<std::string> calls;
  void OnApplicationFocus(bool f) override { calls.push_back(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
};

TEST_F(DeviceTest, FocusAndPauseReachComponentsOncePerChange) {
  DeviceSystem system(GetEngine());
  auto* rec = SceneObject::Create("rec")->AddComponent<FocusRecorder>();
  int focusEvents = 0;
  auto sub = Device::OnFocusChanged.Subscribe([&](bool) { ++focusEvents; });
  EXPECT_TRUE(Device::HasFocus());
  Device::SetFocus(false);
  Device::SetFocus(false);
  Device::SetPaused(true);
  Device::SetPaused(false);
  Device::SetFocus(true);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_EQ(focusEvents, 2);
}

TEST_F(DeviceTest, MachineFactsWithOverrides) {
  // Whatever the machine says, the values are in range.
  float level = Device::BatteryLevel();
  EXPECT_TRUE(level == -1 || (level >= 0 && level <= 1));
  Device::OverrideBattery(BatteryStatus::Discharging, 0.25f);
  EXPECT_EQ(Device::GetBatteryStatus(), BatteryStatus::Discharging);
  EXPECT_FLOAT_EQ(Device::BatteryLevel(), 0.25f);
  Device::OverrideBattery(std::nullopt);

  EXPECT_GE(Device::Dpi(), 0.0f);  // 0 when the display does not say
  Device::OverrideDpi(326);
  EXPECT_FLOAT_EQ(Device::Dpi(), 326);

  Device::OverrideReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(Device::InternetReachability(), NetworkReachability::NotReachable);

  EXPECT_EQ(Device::Version(), PW_EXPECTED_VERSION);

  // Without a window the requested resolution is remembered and reported.
  EXPECT_TRUE(Device::SetResolution(1280, 720, true));
  EXPECT_EQ(Device::CurrentResolution(), (Resolution{1280, 720, 0}));
  EXPECT_TRUE(Device::IsFullScreen());
  EXPECT_FALSE(Device::SetResolution(0, 720, false));
  ASSERT_FALSE(Device::Resolutions().empty());

  Device::Quit();
  EXPECT_TRUE(GetEngine().QuitRequested());
}

}  // namespace
