/*
 * Checks the Device functions: opening web addresses, reading the feature config, passing on focus
 * and pause, and answering questions about the machine with or without overrides. Device is used
 * through static calls and what is set on it lasts from one call to the next, so the fixture
 * resets it after each test. Address opening is tested twice, first with a replaced opener inside
 * the process and then with a real child program found through PATH.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "support/game_test.h"
#include "support/temp_folder.h"

namespace {

class DeviceTest : public GameTest {
 protected:
  // Runs even after a failed ASSERT has cut the test short, so overrides set before it don't reach
  // the next test.
  void TearDown() override {
    Device::Reset();
    GameTest::TearDown();
  }
};

TEST_F(DeviceTest, OpensEveryPlainWebAddressAndNothingElse) {
  std::vector<std::string> opened;
  // This opener accepts whatever it gets, so a false from OpenURL can only come from the check
  // made before it.
  Device::SetUrlOpener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/credits", true},  // no list of addresses to be on
      {"http://example.org/a?b=1&c=2#d", true},
      {"https://example.org/a b", false},  // a space
      {"https://example.org/\"quoted\"", false},
      {"file:///etc/passwd", false},  // not a web address
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
      {"-https://example.org/", false},  // never an option to the opener
      {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(Device::OpenURL(k.url), k.opens) << k.url;
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/credits", "http://example.org/a?b=1&c=2#d"}));
  // Seven of the nine addresses are refused, the empty one included, each with one warning.
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "only plain http:// and https:// addresses are opened"), 7);
}

TEST_F(DeviceTest, TheBrowserGetsTheAddressAsItsOneArgumentWithoutAShell) {
  // A stand-in xdg-open, first on the PATH, that writes down the arguments it got.
  TempFolder bin;
  // The script writes to args; owned is a file that would exist only if a shell had run the
  // command inside the address.
  const std::string args = bin / "args", owned = bin / "owned";
  {
    std::ofstream script(bin / "xdg-open");
    // Writes the argument count and then the first argument, each on its own line, since printf
    // repeats its format for every value.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << args << "'\n";
  }
  // A new file isn't executable, and the search along PATH needs one that is.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (bin.Path() + ":" + savedPath).c_str(), 1);

  // Through a shell this address would run a command and split into several words.
  const std::string url = "https://example.org/?q=$(touch${IFS}" + owned + ")&a=1;b|c";
  ASSERT_TRUE(Device::IsWebAddress(url));
  EXPECT_TRUE(Device::OpenURL(url));
  int status = 0;
  // Blocks until the script has ended, so its output is complete before it is read. It takes
  // whichever child ends first, so the test must have no other child running.
  pid_t child = waitpid(-1, &status, 0);
  // Restored before the ASSERT below, which may leave the test early.
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(args);
  std::stringstream got;
  got << in.rdbuf();
  // A count of 1 and the unchanged text show that the address was neither split nor expanded.
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(owned));
}

TEST_F(DeviceTest, ConfigFileListsFeatures) {
  auto path = std::filesystem::temp_directory_path() / "pw_device_test.json";
  // The unnamed stream closes at the end of the statement, so the file is fully written before
  // LoadConfig reads it.
  std::ofstream(path) << R"j({ "systemFeatures": [ "com.example.feature" ] })j";
  EXPECT_TRUE(Device::LoadConfig(path.string()));
  EXPECT_TRUE(Device::HasSystemFeature("com.example.feature"));
  EXPECT_FALSE(Device::HasSystemFeature("com.google.android.play.feature.HPE_EXPERIENCE"));
  // One entry that isn't a string makes the whole load fail, with a single error.
  std::ofstream(path) << R"j({ "systemFeatures": [ 3 ] })j";
  EXPECT_FALSE(Device::LoadConfig(path.string()));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "\"systemFeatures\" must hold only strings"), 1);
  std::filesystem::remove(path);
  EXPECT_TRUE(Device::LoadConfig(path.string()));  // no file: no features, no error
  EXPECT_FALSE(Device::HasSystemFeature("com.example.feature"));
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
  // The handle must be kept: the subscription ends when it is destroyed.
  auto sub = Device::OnFocusChanged.Subscribe([&](bool) { ++focusEvents; });
  EXPECT_TRUE(Device::HasFocus());
  Device::SetFocus(false);
  // Repeats the current state, so it must produce neither a second "blur" nor another event.
  Device::SetFocus(false);
  Device::SetPaused(true);
  Device::SetPaused(false);
  Device::SetFocus(true);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  // One event for losing focus and one for regaining it; the pause and resume between them don't
  // count.
  EXPECT_EQ(focusEvents, 2);
}

TEST_F(DeviceTest, MachineFactsWithOverrides) {
  // Whatever the machine says, the values are in range.
  float level = Device::BatteryLevel();
  // -1 is the one value allowed outside 0 to 1.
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
  // A width of zero is refused through the return value.
  EXPECT_FALSE(Device::SetResolution(0, 720, false));
  ASSERT_FALSE(Device::Resolutions().empty());

  // Only records the request, which the engine then reports; the test itself runs on.
  Device::Quit();
  EXPECT_TRUE(GetEngine().QuitRequested());
}

TEST_F(DeviceTest, OverriddenResolutionsAreAnsweredAsGivenUntilRestored) {
  // Neither sorted nor free of repeats: 640x480 appears at 60 and at 75, so merging or sorting
  // would change the list.
  const std::vector<Resolution> given = {{800, 600, 75}, {640, 480, 60}, {640, 480, 75}, {512, 384, 60}};
  Device::OverrideResolutions(given);
  EXPECT_EQ(Device::Resolutions(), given) << "no merging of refresh rates, no sorting";
  // An empty list is itself an answer, namely no resolutions, whereas nullopt below takes the
  // override away.
  Device::OverrideResolutions(std::vector<Resolution>{});
  EXPECT_TRUE(Device::Resolutions().empty());
  Device::OverrideResolutions(std::nullopt);
  EXPECT_FALSE(Device::Resolutions().empty()) << "the display's own list (or the current size) again";
  Device::OverrideResolutions(given);
  // Reset must drop the override as well, which the fixture's TearDown counts on.
  Device::Reset();
  EXPECT_NE(Device::Resolutions(), given);
}

}  // namespace
