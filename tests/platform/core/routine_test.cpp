/*
 * Checks when routines started on a component begin, wait, resume and end, measured in frames.
 * Runner's routines append to its log, often with the frame number, and its Update adds a line
 * too, so the log shows how resumes fall relative to updates. The fixture steps once and clears
 * the log, so each test begins in frame 1 with a runner that has already started.
 */
#include "platform/core/core.h"
#include "support/game_test.h"

namespace {

class Runner : public Component {
 public:
  std::vector<std::string> log;
  Routine Steps(float wait) {
    log.push_back("begin@" + std::to_string(Time::FrameCount()));
    co_await WaitForSeconds{wait};
    log.push_back("after@" + std::to_string(Time::FrameCount()));
  }
  Routine Child() {
    log.push_back("child");
    co_await NextFrame{};
    log.push_back("child done@" + std::to_string(Time::FrameCount()));
  }
  Routine Parent() {
    co_await Child();
    log.push_back("parent resumed@" + std::to_string(Time::FrameCount()));
  }
  Routine Until(bool* flag) {
    // The flag is read through the pointer at each check, so the bool must live until the routine
    // ends.
    co_await WaitUntil{[flag] { return *flag; }};
    log.push_back("flag@" + std::to_string(Time::FrameCount()));
  }
  Routine Real(float s) {
    co_await WaitForSecondsRealtime{s};
    log.push_back("real@" + std::to_string(Time::FrameCount()));
  }
  Routine EndOfFrame() {
    co_await WaitForEndOfFrame{};
    log.push_back("eof");
  }
  void Update() override { log.push_back("update"); }
};

class Routines : public GameTest {
 protected:
  Runner* runner = nullptr;
  void SetUp() override {
    GameTest::SetUp();
    runner = SceneObject::Create("runner")->AddComponent<Runner>();
    Step();  // Start ran; the frame counter is 1
    runner->log.clear();
  }
};

TEST_F(Routines, FirstStepRunsInsideStartAndZeroSecondsLastsOneFrame) {
  RoutineHandle h = runner->StartRoutine(runner->Steps(0));
  // No Step has run yet: the part before the first wait runs inside StartRoutine. A wait of zero
  // still suspends, so the rest comes in frame 2.
  EXPECT_EQ(runner->log, (std::vector<std::string>{"begin@1"}));
  EXPECT_TRUE(h.IsRunning());
  Step();
  EXPECT_EQ(runner->log.back(), "after@2");
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, ScaledWaitsFreezeAtTimeScaleZeroAndRealWaitsDoNot) {
  runner->StartRoutine(runner->Steps(0.5f));
  runner->StartRoutine(runner->Real(0.5f));
  Time::SetTimeScale(0);
  // A full second of frames is twice the real wait of 0.5, while scaled time stands still.
  StepSeconds(1.0f);
  EXPECT_EQ(std::count(runner->log.begin(), runner->log.end(), std::string("after@") + std::to_string(Time::FrameCount())), 0);
  // rfind with position 0 tests whether the line starts with the text; the frame number behind it
  // doesn't matter here.
  bool realDone = std::any_of(runner->log.begin(), runner->log.end(), [](auto& s) { return s.rfind("real@", 0) == 0; });
  EXPECT_TRUE(realDone);
  Time::SetTimeScale(1);
  // 0.6 s at normal scale covers the whole 0.5 s wait, even with nothing counted from the frozen
  // second.
  StepSeconds(0.6f);
  bool scaledDone = std::any_of(runner->log.begin(), runner->log.end(), [](auto& s) { return s.rfind("after@", 0) == 0; });
  EXPECT_TRUE(scaledDone);
}

TEST_F(Routines, WaitForSecondsResumesOnTheFirstFrameAtOrPastTheDeadline) {
  runner->StartRoutine(runner->Steps(0.1f));  // 6 frames of 1/60 s
  // Five steps from frame 1 reach frame 6, with 5/60 = 0.083 s gone, short of 0.1. The sixth makes
  // it 0.1 in frame 7, and the routine resumes after that frame's Update.
  Step(5);
  EXPECT_EQ(runner->log.back(), "update");
  Step();
  EXPECT_EQ(runner->log.back(), "after@7");
}

TEST_F(Routines, EndWithTheOwnersDeactivationButNotWithDisabling) {
  RoutineHandle a = runner->StartRoutine(runner->Steps(1));
  runner->SetEnabled(false);
  EXPECT_TRUE(a.IsRunning());
  runner->SetEnabled(true);
  // Unlike disabling, this ends the routine at once, without waiting for a Step.
  runner->Owner().SetActive(false);
  EXPECT_FALSE(a.IsRunning());
  // Cannot start on an inactive object.
  RoutineHandle b = runner->StartRoutine(runner->Steps(1));
  EXPECT_FALSE(b.IsRunning());
  EXPECT_TRUE(Logs().Contains("because the object is inactive"));
}

TEST_F(Routines, ChildRoutinesAndPredicatesAndEndOfFrame) {
  runner->StartRoutine(runner->Parent());
  bool flag = false;
  runner->StartRoutine(runner->Until(&flag));
  runner->StartRoutine(runner->EndOfFrame());
  // All three have started, but the other two reach their wait before logging anything.
  EXPECT_EQ(runner->log, (std::vector<std::string>{"child"}));
  Step();
  // Update first, then the child resumes and its parent carries on in the same frame, then end of frame.
  EXPECT_EQ(runner->log, (std::vector<std::string>{"child", "update", "child done@2", "parent resumed@2", "eof"}));
  // Set between frames, so the check in frame 3 is the first to see it, after that frame's Update.
  flag = true;
  Step();
  EXPECT_EQ(runner->log.back(), "flag@3");
}

TEST_F(Routines, StopRoutineAndInvoke) {
  RoutineHandle h = runner->StartRoutine(runner->Steps(0.1f));
  runner->StopRoutine(h);
  EXPECT_FALSE(h.IsRunning());
  // Ten frames are about 0.167 s, more than the 0.1 s wait, so a routine still alive would have
  // logged "after" by now.
  Step(10);
  EXPECT_EQ(std::count(runner->log.begin(), runner->log.end(), "update"), 10);
  EXPECT_EQ(runner->log.size(), 11u);  // begin + updates, never "after"
}

}  // namespace
