// The sprite animator: states, clips, frame events, parameters and transitions.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/animation/animation.h"
#include "support/game_test.h"

namespace {

// Counts the frame events it receives.
class StepCounter : public Component {
 public:
  int steps = 0;
  std::string lastWord;
  float lastAmount = 0;
  void Step() { ++steps; }
  void Say(std::string w) { lastWord = std::move(w); }
  void Amount(float f) { lastAmount = f; }
  template <class B>
  static void Describe(B& t) {
    // These names are what the "_method" entries of the clip events refer to. Step takes nothing,
    // Say the event's string and Amount its float.
    t.Operation("Step", &StepCounter::Step);
    t.Operation("Say", &StepCounter::Say);
    t.Operation("Amount", &StepCounter::Amount);
  }
};

// Controller for the tests. In the walk clip the frame index and the sprite number differ: index 2
// shows frog_3 and index 3 shows frog_2. The happy clip does not loop, so its exit time of 1.0 is
// reached after 2 frames at 10 per second, or 0.2 seconds. "Any" transitions are not tied to one
// source state.
const char* kController = R"({
  "_parameters": [ { "_name": "walking", "_type": "Bool" }, { "_name": "happy", "_type": "Trigger" },
                   { "_name": "offset", "_type": "Float" } ],
  "_defaultState": "Vevazu_Idle",
  "_states": [
    { "_name": "Vevazu_Idle", "_clip": { "_name": "idle", "_frameRate": 2,
        "_frames": ["sprites/frog.json#frog_0", "sprites/frog.json#frog_1"] } },
    { "_name": "Vevazu_Walk", "_clip": { "_name": "walk", "_frameRate": 10,
        "_frames": ["sprites/frog.json#frog_0", "sprites/frog.json#frog_2", "sprites/frog.json#frog_3", "sprites/frog.json#frog_2"],
        "_events": [ { "_frame": 1, "_method": "Step" }, { "_frame": 3, "_method": "Step" } ] } },
    { "_name": "Vevazu_Happy", "_clip": { "_name": "happy", "_frameRate": 10, "_loop": false,
        "_frames": ["sprites/frog.json#frog_1", "sprites/frog.json#frog_3"],
        "_events": [ { "_frame": 0, "_method": "Say", "_stringArg": "yay" }, { "_frame": 1, "_method": "Amount", "_floatArg": 0.5 } ] } },
    { "_name": "Far", "_clip": { "_name": "far", "_frames": ["sprites/frog.json#frog_3"] } } ],
  "_transitions": [
    { "_from": "Vevazu_Idle", "_to": "Vevazu_Walk", "_conditions": [ { "_parameter": "walking", "_mode": "If" } ] },
    { "_from": "Vevazu_Walk", "_to": "Vevazu_Idle", "_conditions": [ { "_parameter": "walking", "_mode": "IfNot" } ] },
    { "_from": "Any", "_to": "Vevazu_Happy", "_conditions": [ { "_parameter": "happy", "_mode": "If" } ] },
    { "_from": "Vevazu_Happy", "_to": "Vevazu_Idle", "_hasExitTime": true, "_exitTime": 1.0 },
    { "_from": "Any", "_to": "Far", "_conditions": [ { "_parameter": "offset", "_mode": "Greater", "_threshold": 2 } ] } ] })";

class AnimatorTest : public GameTest {
 protected:
  void SetUp() override {
    // A scratch content root: the demo's sprites plus the controller under test.
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("pondwander-anim-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "animation");
    // The path is relative, so the tests have to run from the directory that contains "content".
    fs::create_directory_symlink(fs::absolute("content/sprites"), root_ / "sprites");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(root_ / "animation" / "test.json") << R"({"type":"AnimatorController","fields":)" << kController << "}";
    std::ofstream(root_ / "animation" / "vevazu.json") << std::ifstream("content/animation/vevazu.json").rdbuf();
    // The root and the types are set up ahead of GameTest::SetUp and LoadScene; the scene names
    // its components by registered type.
    contentRoot_ = root_.string();
    RegisterRenderTypes(Registry());
    RegisterAnimationTypes(Registry());
    Registry().Add<StepCounter>("StepCounter");
    GameTest::SetUp();
    LoadScene(R"({"objects":[{"id":"frog","components":[
        {"type":"SpriteRenderer"}, {"type":"StepCounter"}, {"type":"Animator"}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    animator_ = FindComponent<Animator>("frog");
    sprite_ = FindComponent<SpriteRenderer>("frog");
    counter_ = FindComponent<StepCounter>("frog");
    animator_->SetController(MakeController(kController));
    ASSERT_EQ(animator_->CurrentStateName(), "Vevazu_Idle");
  }
  void TearDown() override {
    GameTest::TearDown();
    // remove_all deletes the sprites link itself and does not follow it, so the real sprites stay.
    std::filesystem::remove_all(root_);
  }
  AnimatorController* MakeController(const char*) {
    auto* c = GetContent().LoadAsset<AnimatorController>("animation/test.json");
    EXPECT_NE(c, nullptr) << Logs().Text();
    EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
    return c;
  }
  std::filesystem::path root_;
  // Gives the last digit of the sprite's name, or -1 without a sprite name. That is the sprite
  // number, not the clip's frame index, and it works for single digits only.
  int ShownFrame() const {
    std::string n = sprite_->GetSprite().name;
    return n.empty() ? -1 : n.back() - '0';
  }
  Animator* animator_ = nullptr;
  SpriteRenderer* sprite_ = nullptr;
  StepCounter* counter_ = nullptr;
};

TEST_F(AnimatorTest, DefaultStatePlaysItsClipAtItsFrameRate) {
  EXPECT_EQ(animator_->CurrentClip()->_name, "idle");
  EXPECT_EQ(ShownFrame(), 0);
  StepDt(0.25f, 2);  // half a second at 2 frames per second: the second frame
  EXPECT_EQ(ShownFrame(), 1);
  StepDt(0.25f, 2);
  EXPECT_EQ(ShownFrame(), 0);  // looped
  // One second is the full length of two frames at 2 per second. The value reads 1 after a pass
  // instead of wrapping back to 0.
  EXPECT_NEAR(animator_->NormalizedTime(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, BoolTransitionsAndFrameEvents) {
  animator_->SetBool("walking", true);
  // Long enough to take the transition, but much shorter than the 0.1 seconds of one walk frame,
  // so frame 0 still shows.
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Vevazu_Walk");
  EXPECT_EQ(ShownFrame(), 0);
  // 10 frames per second; events on frames 1 and 3, every pass.
  StepDt(0.1f, 8);
  // Eight steps of 0.1 seconds are eight frames, or two passes of the four-frame clip; with two
  // events per pass that makes 4.
  EXPECT_EQ(counter_->steps, 4);
  animator_->SetBool("walking", false);
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Vevazu_Idle");
  EXPECT_EQ(counter_->steps, 4);
}

TEST_F(AnimatorTest, TriggerIsConsumedAndExitTimeReturns) {
  std::vector<std::string> entered;
  // Subscribed after SetUp has already entered the default state, so the first entry is
  // Vevazu_Happy. The subscription object is kept for the whole test.
  Subscription sub = animator_->OnStateChanged.Subscribe([&](const std::string& s) { entered.push_back(s); });
  animator_->SetTrigger("happy");
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Vevazu_Happy");
  EXPECT_EQ(counter_->lastWord, "yay");  // frame-0 event with a string
  // If the trigger stayed set, the transition from "Any" would still be satisfied after the return
  // to idle.
  EXPECT_FALSE(animator_->GetBool("happy"));  // consumed
  // One frame at 10 per second reaches frame 1 and its Amount event.
  StepDt(0.1f);
  EXPECT_FLOAT_EQ(counter_->lastAmount, 0.5f);
  StepDt(0.1f);  // clip over (2 frames at 10 fps): exit time 1 reached
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Vevazu_Idle");
  EXPECT_EQ(entered, (std::vector<std::string>{"Vevazu_Happy", "Vevazu_Idle"}));
}

TEST_F(AnimatorTest, FloatConditionsAndDirectPlay) {
  // 1.5 is below the threshold of 2, so nothing happens; 2.5 passes it.
  animator_->SetFloat("offset", 1.5f);
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Vevazu_Idle");
  animator_->SetFloat("offset", 2.5f);
  StepDt(0.01f);
  EXPECT_EQ(animator_->CurrentStateName(), "Far");
  EXPECT_FLOAT_EQ(animator_->GetFloat("offset"), 2.5f);
  // With the value back at 0, the transition from "Any" to Far no longer applies.
  animator_->SetFloat("offset", 0);
  // Play takes effect within the call; no step is needed before the state and the sprite are
  // checked.
  animator_->Play("Vevazu_Walk", 0.5f);
  EXPECT_TRUE(animator_->IsInState("Vevazu_Walk"));
  EXPECT_EQ(ShownFrame(), 3);  // half of 4 frames: frame 2, which shows frog_3
  // An unknown name is logged and leaves the current state running.
  animator_->Play("Nowhere");
  EXPECT_TRUE(animator_->IsInState("Vevazu_Walk"));
  EXPECT_TRUE(Logs().Contains("Play: no state \"Nowhere\""));
}

TEST_F(AnimatorTest, UnknownParametersWarnOnceAndChangeNothing) {
  // Three identical calls give one warning, so code that sets a parameter every frame does not
  // flood the log.
  for (int i = 0; i < 3; ++i) animator_->SetBool("swimming", true);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "no parameter \"swimming\""), 1);
  EXPECT_FALSE(animator_->GetBool("swimming"));
  EXPECT_FALSE(animator_->HasParameter("swimming"));
  EXPECT_TRUE(animator_->HasParameter("walking"));
}

TEST_F(AnimatorTest, RunsWithoutARendererAndFollowsSpeed) {
  // This object has an animator but no sprite renderer, and the test ticks it by hand.
  SceneObject* o = SceneObject::Create("blind");
  auto* a = o->AddComponent<Animator>();
  a->SetController(animator_->Controller());
  a->SetBool("walking", true);
  a->Tick(0.01f);
  EXPECT_EQ(a->CurrentStateName(), "Vevazu_Walk");
  a->SetSpeed(2);
  // 0.1 seconds at speed 2 and 10 frames per second: 0.1 x 2 x 10 = 2 frames.
  a->Tick(0.1f);  // two frames at double speed
  EXPECT_EQ(a->CurrentFrame(), 2);
  // Speed 0 freezes the clip, so even a full second leaves frame 2 in place.
  a->SetSpeed(0);
  a->Tick(1);
  EXPECT_EQ(a->CurrentFrame(), 2);
}

TEST_F(AnimatorTest, TheDemoControllerLoadsFromContent) {
  // SetUp copied this file from the real content, so the test fails if a state it names or a
  // sprite reference it checks breaks there.
  auto* c = GetContent().LoadAsset<AnimatorController>("animation/vevazu.json");
  ASSERT_NE(c, nullptr) << Logs().Text();
  EXPECT_NE(c->FindState("Vevazu_Sleeping"), nullptr);
  EXPECT_EQ(c->FindState("Vevazu_Walk")->_clip.FrameCount(), 4);
  EXPECT_TRUE(c->FindState("Vevazu_Walk")->_clip._frames[1].IsValid());
}

}  // namespace
