// Camera framing: speed and easing, the hold with its two completions, the way
// back, the depth with and without zOffset, and sequences of framings.

#include "camera_fixture.h"

namespace {

// Targets to frame, a recorder for callbacks and framing actions on them.
const char* kTargets = R"(,
  {"id": "recorder", "name": "Recorder", "components": [{"type": "FrameRecorder"}]},
  {"id": "a", "name": "A", "transform": {"position": [3, 0, 5]}, "components": [
    {"type": "FramingAction", "fields": {"_framingInfo": {"timer": 1,
      "callback": [{"target": "@recorder/FrameRecorder", "method": "Hit"}]}}}]},
  {"id": "b", "name": "B", "transform": {"position": [1.5, 0, 0]}, "components": [{"type": "FramingAction"}]},
  {"id": "c", "name": "C", "transform": {"position": [3, 0, 0]}, "components": [{"type": "FramingAction"}]},
  {"id": "d", "name": "D", "transform": {"position": [4.5, 0, 0]}, "components": [{"type": "FramingAction"}]},
  {"id": "sequence", "name": "Sequence", "components": [{"type": "MultiFramingAction", "fields": {"_actions": [
    {"FramingAction": "@b/FramingAction", "DelayAfterwards": 0},
    {"FramingAction": "@c/FramingAction", "DelayAfterwards": 1},
    {"FramingAction": "@d/FramingAction", "DelayAfterwards": 0}]}}]})";

class CameraFramingTest : public CameraTest {
 protected:
  CameraState_ForceFraming* framing = nullptr;
  // Every completion with the frame it came in and whether it carried options.
  struct Completion {
    int64_t frame;
    bool withOptions;
  };
  std::vector<Completion> completions;
  Subscription completionSub;

  void LoadFraming() {
    LoadRig("level01", kTargets);
    framing = State<CameraState_ForceFraming>("Framing");
    completionSub = framing->OnFramingActionComplete.Subscribe(
        [this](const FramingInfo* info) { completions.push_back({Time::FrameCount(), info != nullptr}); });
    handler->Waiting();
    rig->SetLocalPosition({0, 0, -2});
    State<CameraState_Waiting>("Waiting")->SetTargetPosition({0, 0, -2});
    Step();
  }
  FramingAction* Action(const char* name) { return FindComponent<FramingAction>(name); }
  std::vector<int64_t>& Callbacks() { return FindComponent<FrameRecorder>("Recorder")->frames; }
};

TEST_F(CameraFramingTest, ThreeUnitsTakeTwoSecondsThenAHoldCompletesTwice) {
  LoadFraming();
  int64_t start = Time::FrameCount();
  Action("A")->FrameTransform();
  EXPECT_TRUE(handler->IsControllingCamera());
  Step(30);  // 0.5 s: a quarter of the way in time, eased to an eighth of the way
  EXPECT_NEAR(rig->LocalPosition().x, 3 * 0.125f, 1e-3);
  Step(30);
  EXPECT_NEAR(rig->LocalPosition().x, 1.5f, 1e-3) << "halfway at half time";
  Step(59);
  EXPECT_LT(rig->LocalPosition().x, 3.0f - 1e-5f);
  Step();
  EXPECT_NEAR(rig->LocalPosition().x, 3.0f, 1e-6) << "arrives after exactly 3 / 1.5 s";
  EXPECT_NEAR(rig->LocalPosition().z, -2, 1e-6) << "zOffset off: the depth stays";

  StepSeconds(1.5f);
  // Frame numbers count from the frame in which the framing started (60 a second).
  ASSERT_EQ(Callbacks().size(), 1u);
  EXPECT_EQ(Callbacks()[0] - start, 180);
  ASSERT_EQ(completions.size(), 2u);
  EXPECT_EQ(completions[0].frame - start, 180);
  EXPECT_TRUE(completions[0].withOptions);
  EXPECT_EQ(completions[1].frame - start, 181);
  EXPECT_FALSE(completions[1].withOptions);
  EXPECT_EQ(Current(), "Waiting");
  EXPECT_FALSE(handler->IsControllingCamera());
  EXPECT_NEAR(rig->LocalPosition().x, 3.0f, 1e-6) << "the camera waits at the target";
}

TEST_F(CameraFramingTest, DepthTable) {
  struct Case {
    const char* name;
    bool zOffset, returnAfterwards;
    Vector3 target;
    float arrivalSeconds;   // distance / 1.5
    float depthAtArrival;
    Vector3 waitsAt;
  } cases[] = {
      // The first framing of the run: the depth in use is the camera's, not 0.
      {"zOffset off: depth stays, 3 units in 2 s", false, false, {3, 0, 5}, 2.0f, -2, {3, 0, -2}},
      {"zOffset on: depth eases to the target's z", true, false, {3, 0, -1}, std::sqrt(10.0f) / 1.5f, -1, {3, 0, -1}},
      {"zOffset off and back: waits where it began", false, true, {3, 0, 5}, 2.0f, -2, {0, 0, -2}},
      {"zOffset on and back: the depth comes back too", true, true, {3, 0, -1}, std::sqrt(10.0f) / 1.5f, -1,
       {0, 0, -2}},
  };
  LoadFraming();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramingInfo info;
    info.zOffset = c.zOffset;
    info.returnAfterwards = c.returnAfterwards;
    Find("A")->GetTransform().SetPosition(c.target);
    completions.clear();
    int64_t begin = Time::FrameCount();
    Action("A")->Frame(info);
    int frames = static_cast<int>(std::ceil(c.arrivalSeconds * 60 - 1e-3f));
    Step(frames);
    ASSERT_FALSE(completions.empty());
    EXPECT_EQ(completions[0].frame - begin, frames) << "arrives after distance / 1.5 s, the hold of 0 s with it";
    EXPECT_TRUE(completions[0].withOptions);
    // A framing that turns back in its arrival frame leaves the rig where the frame
    // before put it, within a thousandth of the end of the eased way.
    EXPECT_NEAR(rig->LocalPosition().x, 3, c.returnAfterwards ? 1e-3f : 1e-6f);
    EXPECT_NEAR(rig->LocalPosition().z, c.depthAtArrival, 1e-6);
    StepSeconds(c.returnAfterwards ? c.arrivalSeconds + 0.2f : 0.2f);
    EXPECT_EQ(Current(), "Waiting");
    EXPECT_VEC_NEAR(rig->LocalPosition(), c.waitsAt, 1e-3);
    // Next row from the start again.
    rig->SetLocalPosition({0, 0, -2});
    State<CameraState_Waiting>("Waiting")->SetTargetPosition({0, 0, -2});
    Step();
  }
}

TEST_F(CameraFramingTest, AFramingWithoutOptionsHandsOverOnArrival) {
  LoadFraming();
  int64_t start = Time::FrameCount();
  Action("B")->ForceFrameTransform(&Find("B")->GetTransform());
  StepSeconds(1.8f);
  EXPECT_EQ(Current(), "Waiting");
  ASSERT_EQ(completions.size(), 1u) << "one completion, without options";
  EXPECT_FALSE(completions[0].withOptions);
  // Without options the target's own z is kept, so the line also closes the 2 units
  // of depth: 2.5 units in 1 2/3 s.
  EXPECT_EQ(completions[0].frame - start, 100);
  EXPECT_NEAR(rig->LocalPosition().z, -2, 1e-6) << "but the rig's depth is left alone";

  // A target where the camera already is has arrived at once.
  completions.clear();
  handler->ForceFrame(rig, nullptr);
  Step();
  EXPECT_EQ(completions.size(), 1u);
  EXPECT_EQ(Current(), "Waiting");
}

TEST_F(CameraFramingTest, ASequenceFramesInTurnPausesAndHandsOverOnce) {
  LoadFraming();
  int waits = 0;
  std::vector<std::pair<int64_t, float>> arrivals;  // frame and rig x of each completion with options
  std::vector<int64_t> withOptions;
  auto s = framing->OnFramingActionComplete.Subscribe([&](const FramingInfo* info) {
    if (info) withOptions.push_back(Time::FrameCount());
  });
  auto* sequence = FindComponent<MultiFramingAction>("Sequence");
  int64_t start = Time::FrameCount();
  sequence->PlayActions();
  std::string last = Current();
  for (int i = 0; i < 60 * 6; ++i) {
    Step();
    if (!withOptions.empty() && (arrivals.empty() || arrivals.back().first != withOptions.back()))
      arrivals.push_back({withOptions.back(), rig->LocalPosition().x});
    if (i == 30) sequence->PlayActions();  // ignored while it plays
    if (Current() != last && Current() == "Waiting") ++waits;
    last = Current();
    if (Time::FrameCount() - start < 240) {
      EXPECT_EQ(Current(), "Framing") << "frame " << Time::FrameCount() - start;
    }
  }
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(sequence->IsPlaying());
  EXPECT_FALSE(framing->IsLockedInSequence());
  // 1.5 units a second: B at 1 s, C at 2 s, then a 1 s pause, D at 4 s.
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_EQ(arrivals[0].first - start, 60);
  EXPECT_NEAR(arrivals[0].second, 1.5f, 1e-4);
  EXPECT_EQ(arrivals[1].first - start, 120);
  EXPECT_NEAR(arrivals[1].second, 3.0f, 1e-4);
  EXPECT_EQ(arrivals.back().first - start, 240);
  EXPECT_NEAR(arrivals.back().second, 4.5f, 1e-4);
  EXPECT_NEAR(rig->LocalPosition().x, 4.5f, 1e-4) << "the camera waits at the last target";
}

TEST_F(CameraFramingTest, ASequenceCutShortLeavesTheCameraFreeToHandOver) {
  LoadFraming();
  auto* sequence = FindComponent<MultiFramingAction>("Sequence");
  sequence->PlayActions();
  Step(30);
  ASSERT_TRUE(framing->IsLockedInSequence());
  Find("Sequence")->SetActive(false);  // its level unloads mid-way
  EXPECT_FALSE(framing->IsLockedInSequence());
  StepSeconds(1);
  EXPECT_EQ(Current(), "Waiting") << "the framing in progress hands over on arrival";
}

TEST_F(CameraFramingTest, ALockedHandlerRefusesFramingsAndASequenceWaitsForACompletion) {
  LoadFraming();
  handler->Lock();
  Action("B")->FrameTransform();
  auto* sequence = FindComponent<MultiFramingAction>("Sequence");
  sequence->PlayActions();
  Step(120);
  EXPECT_EQ(Current(), "Waiting");
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(sequence->IsPlaying()) << "it waits at its first bundle";
  handler->Unlock();
  Action("B")->FrameTransform();  // any completion frees the sequence
  StepSeconds(5);
  EXPECT_FALSE(sequence->IsPlaying());
  EXPECT_EQ(Current(), "Waiting");
}

}  // namespace
