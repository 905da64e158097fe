// The ink-proof conformance suite: every .ink case is compiled with the pinned inkjs
// compiler, every case (bytecode ones as they are) is played by ink-play with its input,
// and the output must equal the expected transcript. The summary line goes to
// <build>/ink-proof.txt, which `make test` prints after ctest.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "ink_test_util.h"

namespace fs = std::filesystem;
using namespace inktest;

namespace {

// That compiler writes float literals such as 2.0 as ints, so these two cases cannot
// pass from its output; they are reported as known, never as passes.
const std::set<std::string> kKnown = {"I121", "I133"};

struct Case {
  std::string name;
  fs::path dir;
  fs::path json;  // compiled or given story
  bool hidden = false;
};

bool IsHidden(const fs::path& metadata) {
  if (!fs::exists(metadata)) return false;
  auto j = nlohmann::json::parse(ReadFile(metadata.string()), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("hide")) return false;
  const auto& h = j["hide"];
  return !(h.is_boolean() && !h.get<bool>()) && !h.is_null();
}

}  // namespace

TEST(InkConformance, InkProofSuite) {
  fs::path suite = PW_INK_PROOF_DIR;
  ASSERT_FALSE(suite.empty()) << "ink-proof suite not found; set PW_INK_PROOF_DIR";
  ASSERT_TRUE(fs::exists(suite / "ink")) << "ink-proof suite not found at " << suite;
  std::string why = InkjsUnavailableReason();
  ASSERT_EQ(why, "");

  fs::path out = fs::path(BuildDir()) / "ink-proof";
  fs::create_directories(out / "compiled");
  fs::create_directories(out / "output");

  std::vector<Case> cases;
  std::vector<std::pair<std::string, std::string>> toCompile;
  for (const char* kind : {"ink", "bytecode"}) {
    if (!fs::exists(suite / kind)) continue;
    for (auto& entry : fs::directory_iterator(suite / kind)) {
      if (!entry.is_directory()) continue;
      Case c;
      c.name = entry.path().filename().string();
      c.dir = entry.path();
      c.hidden = IsHidden(c.dir / "metadata.json");
      if (fs::exists(c.dir / "bytecode.json")) {
        c.json = c.dir / "bytecode.json";
      } else {
        c.json = out / "compiled" / (c.name + ".json");
        fs::remove(c.json);
        toCompile.emplace_back((c.dir / "story.ink").string(), c.json.string());
      }
      cases.push_back(std::move(c));
    }
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  ASSERT_GE(cases.size(), 100u);

  std::string compileErrors;
  CompileInk(toCompile, &compileErrors);  // cases that fail to compile fail below

  int passed = 0, failed = 0, known = 0;
  std::vector<std::string> failures;
  for (const Case& c : cases) {
    if (c.hidden) continue;
    std::string result;
    if (!fs::exists(c.json)) {
      result = "did not compile";
    } else {
      std::string actual = PlayWithInkPlay(c.json.string(), (c.dir / "input.txt").string());
      WriteFile((out / "output" / (c.name + ".txt")).string(), actual);
      result = CompareTranscripts(ReadFile((c.dir / "transcript.txt").string()), actual);
    }
    if (kKnown.count(c.name)) {
      ++known;
      continue;
    }
    if (result.empty()) {
      ++passed;
    } else {
      ++failed;
      failures.push_back(c.name + ": " + result);
    }
  }

  std::string summary = "ink-proof: " + std::to_string(passed) + " passed, " + std::to_string(failed) +
                        " failed, " + std::to_string(known) + " known\n";
  for (auto& f : failures) summary += "  " + f + "\n";
  WriteFile((fs::path(BuildDir()) / "ink-proof.txt").string(), summary);
  std::cout << summary;
  if (!failures.empty() && !compileErrors.empty()) std::cout << compileErrors;
  EXPECT_TRUE(failures.empty()) << summary;
  EXPECT_EQ(known, static_cast<int>(kKnown.size()));
}
