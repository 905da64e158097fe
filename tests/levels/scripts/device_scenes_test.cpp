// The garden hose watering its sunflowers and the frog's walk to the sleeping
// glade, on small scenes stepped by the fixed clock.
#include <gtest/gtest.h>

#include <map>

#include "scripts_fixture.h"

namespace {

// Builds a small garden and records when each flower begins to stretch. LoadGarden has to come
// before Watch, because it sets start_, the zero point of the recorded times.
class DeviceScenesTest : public ScriptsTest {
 protected:
  // Sockets at x 2 and 5, flowers at x 1, 3 and 6; `connected` sockets start plugged in.
  void LoadGarden(int connected) {
    std::string more = R"(, {"id": "hose", "active": false, "components": [{"type": "GardenHose", "fields": {
        "_connectedHoses": ["@s0/HoseConnector", "@s1/HoseConnector"],
        "_sunflowers": ["@f0/Sunflower", "@f1/Sunflower", "@f2/Sunflower"]}}]})";
    const float socketX[] = {2, 5}, flowerX[] = {1, 3, 6};
    for (int i = 0; i < 2; ++i) {
      std::string id = 's' + std::to_string(i);
      // A socket counts as connected when its "-on" child is active at load. With `connected` at
      // 1, s0 would start plugged in and s1 open.
      more += R"(, {"id": ")" + id + R"(", "transform": {"position": [)" + std::to_string(socketX[i]) +
              R"(, 1, 0]}, "components": [{"type": "HoseConnector", "fields": {"_textureOn": "@)" + id +
              R"(-on", "_textureOff": "@)" + id + R"(-off"}}]},
        {"id": ")" + id + R"(-on", "parent": ")" + id + R"(", "active": )" + (i < connected ? "true" : "false") +
              R"(}, {"id": ")" + id + R"(-off", "parent": ")" + id + R"("})";
    }
    for (int i = 0; i < 3; ++i)
      more += R"(, {"id": "f)" + std::to_string(i) + R"(", "transform": {"position": [)" + std::to_string(flowerX[i]) +
              R"(, 2, 0]}, "components": [{"type": "Sunflower"}]})";
    LoadCast(more, LoadErrors());
    // Subscribed while the hose is still inactive. With both sockets connected the event comes on
    // activation, and a later listener would miss it.
    connected_ = FindComponent<GardenHose>("hose")->OnGardenHoseConnected.AddListener([this] { ++hoseConnected_; });
    Step();
    Find("hose")->SetActive(true);
    start_ = Time::GameTime();
  }
  // Seconds from the hose's activation to the start of each flower's stretch
  // (its height leaves 1), over `seconds` more of frames.
  void Watch(float seconds) {
    for (float t = 0; t < seconds; t += kFrame) {
      Step();
      for (int i = 0; i < 3; ++i) {
        std::string id = 'f' + std::to_string(i);
        // The scale starts at exactly 1, so the first difference marks the start. Just the first
        // start is kept; a test that wants to see another must erase the entry.
        if (!started_.count(id) && Find(id)->GetTransform().LocalScale().y != 1)
          started_[id] = static_cast<float>(Time::GameTime() - start_);
      }
    }
  }

  Subscription connected_;
  int hoseConnected_ = 0;
  double start_ = 0;
  std::map<std::string, float> started_;
};

TEST_F(DeviceScenesTest, EverySocketAlreadyConnectedWatersAllFlowersByIndex) {
  LoadGarden(2);
  EXPECT_EQ(hoseConnected_, 1) << "at once";
  Watch(2);
  // Needed before the lookups below: operator[] would add a missing flower with time 0, and f0
  // would then pass without having stretched.
  ASSERT_EQ(started_.size(), 3u);
  EXPECT_NEAR(started_["f0"], 0.0f, 1.5f * kFrame);
  EXPECT_NEAR(started_["f1"], 0.2f, 1.5f * kFrame);
  // Each index adds 0.2 s, so flower 2 starts at 0.4 s. The time is read after the step, hence a
  // tolerance of one and a half frames.
  EXPECT_NEAR(started_["f2"], 0.4f, 1.5f * kFrame);
  EXPECT_EQ(Find("f2")->GetTransform().LocalScale(), Vector3::One()) << "the stretch ends at full height";
}

TEST_F(DeviceScenesTest, FlowersRightOfTheFirstOpenSocketWaitForIt) {
  LoadGarden(0);
  Watch(1.5f);
  // The first open socket is at x = 2, so just the flower at x = 1 is reached. Connecting it moves
  // the limit to x = 5 and frees the flower at 3; the one at 6 waits for the second socket.
  EXPECT_EQ(started_.size(), 1u) << "only the flower left of the first socket";
  EXPECT_TRUE(started_.count("f0"));
  FindComponent<HoseConnector>("s0")->Connect();
  Watch(1.5f);
  EXPECT_TRUE(started_.count("f1")) << "left of the second socket now";
  EXPECT_FALSE(started_.count("f2"));
  EXPECT_EQ(hoseConnected_, 0);
  float f0Started = started_["f0"];
  FindComponent<HoseConnector>("s1")->Connect();
  EXPECT_EQ(hoseConnected_, 1);
  // Forgetting the first start lets Watch record f0 again if it stretched a second time. Its time
  // was copied above for the last check.
  started_.erase("f0");
  Watch(1.5f);
  EXPECT_TRUE(started_.count("f2"));
  EXPECT_FALSE(started_.count("f0")) << "a watered flower is not watered again";
  EXPECT_NEAR(f0Started, 0, 1.5f * kFrame);
}

TEST_F(DeviceScenesTest, TheFrogWalksToTheGladeLockedAndTheContentEndsOnArrival) {
  LoadCast(R"(, {"id": "glade", "transform": {"position": [6, 7, 0]}, "components": [
      {"type": "Glade", "fields": {"_interactable": "@tap"}}]},
    {"id": "tap", "parent": "glade"},
    {"id": "content", "components": [{"type": "SleepingVevazuContent", "fields": {"_glade": "@glade/Glade"}}]})");
  Step();
  FindComponent<SleepingVevazuContent>("content")->StartContent();
  EXPECT_TRUE(Find("tap")->ActiveSelf()) << "the glade was prepared";
  EXPECT_TRUE(frog_->IsIntentLocked());
  ICharacterIntent* toGlade = frog_->GetIntent();
  ASSERT_NE(toGlade, nullptr);
  // Ten frames put the frog on its way, so the rival intent below arrives in the middle of the
  // walk.
  Step(10);
  frog_->SetIntent(Probe("elsewhere", Vector3{1, 1, 0}));
  EXPECT_EQ(frog_->GetIntent(), toGlade) << "nothing redirects the frog on the way";
  // The content reports its end by switching its own object off. By then the lock must be released
  // and the glade asleep.
  ASSERT_GT(StepUntil([&] { return !Find("content")->ActiveSelf(); }), 0);
  EXPECT_FALSE(frog_->IsIntentLocked());
  EXPECT_TRUE(FindComponent<Glade>("glade")->IsSleeping());
}

}  // namespace
