// The oracle: every story of content/ and the larger stories beside this test are
// played by ink-play and by the inkjs runtime with the same input and seed, and the
// transcripts must be identical. The content stories must also be up to date with
// their .ink sources (tools/ink-oracle/compile-content.sh recompiles them).

#include <gtest/gtest.h>

#include <filesystem>

#include "ink_test_util.h"

namespace fs = std::filesystem;
using namespace inktest;

namespace {

// The path is relative, like content/stories below, so these tests need the repository root as
// working directory. It is not the directory that OracleDir() returns, which holds the node tools.
const fs::path kOracleDir = "tests/platform/ink/oracle";
constexpr int kSeed = 7;

// Inputs are found by story name in kOracleDir, for the content stories too. A story without one
// is played with end of file at once.
std::string InputFor(const std::string& name) {
  fs::path input = kOracleDir / (name + ".input");
  return fs::exists(input) ? input.string() : "/dev/null";
}

// The inkjs transcript is the expected side. It must not be empty, since two players that both
// print nothing would compare as equal. A failed ASSERT leaves just this helper, so the caller
// goes on to its next story.
void ExpectSameTranscripts(const std::string& name, const std::string& json) {
  std::string ours = PlayWithInkPlay(json, InputFor(name), kSeed);
  std::string theirs = PlayWithInkjs(json, InputFor(name), kSeed);
  ASSERT_FALSE(theirs.empty()) << name << ": inkjs produced nothing";
  EXPECT_EQ(CompareTranscripts(theirs, ours), "") << name;
  EXPECT_GT(std::count(ours.begin(), ours.end(), '\n'), 5) << name << ": the input should play the story";
}

}  // namespace

TEST(InkOracle, ContentStoriesPlayLikeInkjsAndMatchTheirSources) {
  ASSERT_EQ(InkjsUnavailableReason(), "");
  fs::path out = fs::path(BuildDir()) / "ink-oracle";
  fs::create_directories(out);
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator("content/stories")) {
    if (e.path().extension() != ".ink") continue;
    names.push_back(e.path().stem().string());
    // The prefix keeps these outputs apart from those of the other test, which writes to the same
    // directory and may have a story of the same name.
    files.emplace_back(e.path().string(), (out / ("content_" + names.back() + ".json")).string());
  }
  ASSERT_FALSE(names.empty());
  std::string errors;
  ASSERT_TRUE(CompileInk(files, &errors)) << errors;
  for (const auto& name : names) {
    fs::path committed = fs::path("content/stories") / (name + ".json");
    ASSERT_TRUE(fs::exists(committed)) << committed;
    // The comparison is byte for byte, and it is the committed file, not the fresh one, that is
    // played next.
    EXPECT_EQ(ReadFile(committed.string()), ReadFile((out / ("content_" + name + ".json")).string()))
        << committed << " is out of date: run tools/ink-oracle/compile-content.sh";
    ExpectSameTranscripts(name, committed.string());
  }
}

TEST(InkOracle, LargerStoriesPlayLikeInkjs) {
  ASSERT_EQ(InkjsUnavailableReason(), "");
  fs::path out = fs::path(BuildDir()) / "ink-oracle";
  fs::create_directories(out);
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(kOracleDir)) {
    if (e.path().extension() != ".ink") continue;
    names.push_back(e.path().stem().string());
    files.emplace_back(e.path().string(), (out / (names.back() + ".json")).string());
  }
  // Without a minimum, a directory with no stories would pass, as the loop below would have
  // nothing to check.
  ASSERT_GE(names.size(), 2u);
  std::string errors;
  ASSERT_TRUE(CompileInk(files, &errors)) << errors;
  for (const auto& name : names) ExpectSameTranscripts(name, (out / (name + ".json")).string());
}
