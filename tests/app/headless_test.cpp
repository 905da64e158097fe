// Whole-game runs of the headless executable on content/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

// Returns what std::system gives, a wait status and not the exit code. Comparing with 0 works
// directly; any other code has to be shifted out first, as the start scene test does.
int RunGame(const std::string& args) { return std::system((Exe() + " " + args + " 2>/dev/null").c_str()); }

// The process id keeps test programs running side by side apart, and `name` does so for tests
// within one. Leftovers are removed first, so the folder starts empty; the caller deletes it at
// the end.
std::string TempDir(const std::string& name) {
  auto p = std::filesystem::temp_directory_path() / ("pondwander-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

TEST(Headless, SameContentAndInputGiveTheSameLogByteForByte) {
  std::string dir = TempDir("determinism");
  std::string common =
      "--headless --frames 240 --fixed-dt 0.0166667 --input content/input/demo_script.json --log-input ";
  // Each run has its own empty data folder, so the second cannot start from anything the first one
  // stored.
  ASSERT_EQ(RunGame(common + "--data-dir " + dir + "/a --log " + dir + "/a.log"), 0);
  ASSERT_EQ(RunGame(common + "--data-dir " + dir + "/b --log " + dir + "/b.log"), 0);
  // The data folders differ, and log lines may name files in them.
  auto sameFolder = [&](std::string log, const std::string& folder) {
    // With the folder ".../a", the path ".../a/x" becomes "DATA/x" and ".../a.log" becomes
    // "DATA.log"; the second log gives the same text from ".../b". The loop ends because "DATA"
    // does not contain the folder's path.
    for (size_t at; (at = log.find(folder)) != std::string::npos;) log.replace(at, folder.size(), "DATA");
    return log;
  };
  std::string a = sameFolder(Slurp(dir + "/a.log"), dir + "/a"), b = sameFolder(Slurp(dir + "/b.log"), dir + "/b");
  // Two logs without any input would also be equal, so this makes sure that the script was really
  // played.
  EXPECT_NE(a.find("Input performed: "), std::string::npos) << a;
  EXPECT_EQ(a, b);
  std::filesystem::remove_all(dir);
}

TEST(Headless, CheckContentPassesOnTheShippedContent) { EXPECT_EQ(RunGame("--check-content"), 0); }

TEST(Headless, CheckContentFailsOnBrokenContent) {
  std::string dir = TempDir("broken");
  std::filesystem::create_directories(dir + "/scenes");
  // The scene list itself is well formed, which leaves the unknown component type in the scene as
  // the thing to be found.
  std::ofstream(dir + "/build.json") << R"({"scenes": ["scenes/bad.json"]})";
  std::ofstream(dir + "/scenes/bad.json") << R"({"objects": [{"id": "x", "components": [{"type": "NoSuchType"}]}]})";
  EXPECT_NE(RunGame("--check-content --content " + dir), 0);
  std::filesystem::remove_all(dir);
}

// Each broken file of a copy of the dialogue fixture: one error, printed once.
TEST(Headless, CheckContentReportsEachBrokenFileItLoadsOnce) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    // Must be text that one error contains only once, since a second match counts as a second
    // report.
    const char* message;
  } cases[] = {
      {"a malformed scene", "scenes/dialogue.json", "{\"objects\": [", "scenes/dialogue.json: "},
      {"storage settings without the vector", "settings/storage.json",
       R"({"aesKey": "i9JeuzKf6ld30ocAB2LCXbK1xTzfpNX81UEzQDnDQ3I="})", "needs the text members"},
      {"a storage key of the wrong length", "settings/storage.json", R"({"aesKey": "a2V5", "aesIv": "a2V5"})",
       "\"aesKey\" is not the base64 text of 32 bytes"},
      {"a malformed locale list", "strings/locales.json", "{\"locales\": ", "locales.json"},
      {"a locale list without locales", "strings/locales.json", R"({"default": "en"})",
       "expected an object with a \"locales\" array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // A fresh copy for each case, so that exactly one file is broken at a time.
    std::filesystem::copy("tests/fixtures/dialogue", dir.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(dir / c.file, std::ios::trunc) << c.text;
    CommandRun r = RunExe("--check-content --content " + dir.Path());
    EXPECT_EQ(r.status, 1);
    std::string all = r.out + r.err;
    size_t first = all.find(c.message);
    ASSERT_NE(first, std::string::npos) << all;
    // Searching from one character past the first match finds any repeat.
    EXPECT_EQ(all.find(c.message, first + 1), std::string::npos) << "printed twice:\n" << all;
  }
}

TEST(Headless, UnknownOptionIsRefused) { EXPECT_NE(RunGame("--no-such-option"), 0); }

TEST(Headless, StartSceneRefusesAnIndexPastTheList) {
  TempFolder dir;
  EXPECT_EQ(RunGame("--headless --frames 2 --start-scene 3 --data-dir " + dir / "data"), 0) << "the last scene";
  // The indices run from 0 to 3, so 4 is the first one refused. Exit code 2 comes back from
  // std::system as 512, and 512 >> 8 is 2. Both numbers here follow the length of the shipped
  // scene list.
  EXPECT_EQ(RunGame("--headless --frames 2 --start-scene 4 --data-dir " + dir / "data") >> 8, 2) << "4 scenes";
}

}  // namespace
