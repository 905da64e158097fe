// Timed content: dispatchers fired by bundles, one after the other or all at once.
#include "../platform/core/probe.h"
#include "foundation/foundation.h"
#include "support/game_test.h"

namespace {

class TimedContent : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterProbeTypes(Registry());
    GameTest::SetUp();
  }
  // A bundle over three dispatchers d0, d1, d2 with the given delays.
  void LoadBundle(bool relative, std::vector<float> delays = {1, 0, 2}) {
    std::string objects, refs;
    for (size_t i = 0; i < delays.size(); ++i) {
      // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
      // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
      std::string id = "d" + std::to_string(i);
#pragma GCC diagnostic pop
      objects += R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "Probe"},
        {"type": "ContentDispatcher", "fields": {"_content": {"_Delay": )" + std::to_string(delays[i]) +
                 R"(, "_Event": [{"target": "@)" + id + R"(/Probe", "method": "Ping"}]}}}]},)";
      refs += std::string(i ? ", " : "") + "\"@" + id + "/ContentDispatcher\"";
    }
    LoadScene(R"({"objects": [)" + objects + R"({"id": "b", "name": "bundle", "components": [{"type": "ContentBundle",
      "fields": {"_relativeTime": )" + (relative ? "true" : "false") + R"(, "_contents": [)" + refs + "]}}]}]}");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    fired_.assign(delays.size(), -1);
    // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
    // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (size_t i = 0; i < delays.size(); ++i)
      subs_ += FindComponent<ContentDispatcher>("d" + std::to_string(i))->_content._Event.AddListener([this, i] {
        fired_[i] = Time::GameTime() - start_;
      });
#pragma GCC diagnostic pop
    Step();
    Journal().clear();
  }
  void Run() {
    start_ = Time::GameTime();
    FindComponent<ContentBundle>("bundle")->RunContent();
  }
  bool BundleActive() { return Find("bundle")->ActiveSelf(); }

  double start_ = 0;
  std::vector<double> fired_;  // seconds after the run, -1 while not fired
  SubscriptionSet subs_;
};

constexpr double kF = 1.0 / 60.0;

TEST_F(TimedContent, DelaysOneZeroTwoInOrderAndAllAtOnce) {
  struct Row {
    const char* name;
    bool relative;
    std::vector<double> expected;  // fire times after the run
    bool activeRightAfterRun;
  };
  for (const Row& row : {Row{"one after the other", true, {1, 1 + kF, 3 + kF}, true},
                         Row{"all at once", false, {1, kF, 2}, false}}) {
    SCOPED_TRACE(row.name);
    LoadBundle(row.relative);
    Run();
    EXPECT_EQ(BundleActive(), row.activeRightAfterRun);
    StepSeconds(3.5f);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fired_[i], row.expected[i], kF + 1e-4) << "step " << i;
    // The step after a step of delay 0 fires on the very next frame.
    if (row.relative) EXPECT_NEAR(fired_[1] - fired_[0], kF, 1e-4);
    else EXPECT_NEAR(fired_[1], kF, 1e-4);
    EXPECT_FALSE(BundleActive());
    // GCC 12 at -O3 wrongly sees an overlapping memcpy when a short literal is
    // prepended to a std::string (its bug 105651); the concatenation is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Find("d" + std::to_string(i))->ActiveSelf());
#pragma GCC diagnostic pop
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "d2:Ping"), 1);  // the authored call
    subs_.Clear();
    for (auto* s : GetEngine().LoadedScenes())
      if (!s->IsPersistent()) GetEngine().UnloadScene(*s);
  }
}

TEST_F(TimedContent, EmptySequentialBundleRetiresWhenRun) {
  LoadBundle(true, {});
  Run();
  EXPECT_FALSE(BundleActive());
}

TEST_F(TimedContent, InactiveStepIsSkippedButADroppedStepHoldsTheBundle) {
  // Inactive when its turn comes: skipped with a warning naming it; the rest go on.
  LoadBundle(true);
  Find("d1")->SetActive(false);
  Run();
  StepSeconds(3.1f);
  EXPECT_EQ(fired_[1], -1);
  EXPECT_NEAR(fired_[2], 3, kF + 1e-4);
  EXPECT_FALSE(BundleActive());
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "ContentDispatcher on 'd1': its object is inactive; the step is skipped"), 1);

  // Deactivated while it waits: its event never fires and the pass waits for good.
  subs_.Clear();
  for (auto* s : GetEngine().LoadedScenes())
    if (!s->IsPersistent()) GetEngine().UnloadScene(*s);
  LoadBundle(true, {1, 1, 1});
  Run();
  StepSeconds(1.5f);
  Find("d1")->SetActive(false);
  StepSeconds(3);
  EXPECT_EQ(fired_[1], -1);
  EXPECT_EQ(fired_[2], -1);
  EXPECT_TRUE(BundleActive());
}

}  // namespace
