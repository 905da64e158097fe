// The motion stack on the fixed frame clock: the hover, weighted blending, the
// fades, the dance crossfade and the firefly organizer's phase spreading.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/easing.h"
#include "levels/levels.h"
#include "support/game_test.h"

namespace {

// A motion source with a fixed displacement and rotation.
class FixedSource : public Component, public IMotionSource {
 public:
  Vector3 _displacement;
  Vector3 _euler;
  // An omitted "_weight" means full weight; the second source in the weighted-sum scene relies on
  // this.
  float _weight = 1;
  template <class B>
  static void Describe(B& t) {
    // These names are the keys under which a scene's "fields" object sets the members.
    t.Field("_displacement", &FixedSource::_displacement);
    t.Field("_euler", &FixedSource::_euler);
    t.Field("_weight", &FixedSource::_weight);
  }
  Vector3 Displacement() const override { return _displacement; }
  Vector3 EulerAngles() const override { return _euler; }
  float Weight() const override { return _weight; }
  // A fade writes the weight through here, and the tests read the result back with Weight().
  void SetWeight(float w) override { _weight = w; }
};

// The distance between two phases on the cycle, in cycles (0..0.5).
float CycleDistance(float a, float b) {
  float d = std::fabs(a - b);
  // Dropping whole cycles makes phases 0 and 1 count as the same point. For 0.95 and 0.05, d is
  // 0.9, and the shorter way round is 1 - 0.9 = 0.1.
  d -= std::floor(d);
  return std::min(d, 1 - d);
}

class MotionStackTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterRenderTypes(Registry());
    RegisterAnimationTypes(Registry());
    RegisterLevelTypes(Registry());
    // FixedSource exists just in this test, so scenes can name it as a component type because of
    // this line.
    Registry().Add<FixedSource>("FixedSource");
    GameTest::SetUp();
  }

  // A firefly object named `id`, its hover at full weight at once.
  static std::string Firefly(const std::string& id, bool active = true) {
    return R"({"id": ")" + id + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": "FireflySprite", "fields": {"_fadeOnAwake": false}}]})";
  }
  FireflySprite* Fly(const std::string& id) { return FindComponent<FireflySprite>(id); }
};

TEST_F(MotionStackTest, TheHoverTracesItsFigureFromThePhaseOffset) {
  // The scene gives no _configuration, so the hover runs on its built-in speeds 2 and 1 and widths
  // 1 and 0.5, which the numbers below use.
  LoadScene(R"({"objects": [{"id": "fly", "components": [{"type": "SinusoidFlying"}]}]})");
  auto* hover = FindComponent<SinusoidFlying>("fly");
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "_configuration is not set"), 1) << "defaults, with a warning";
  EXPECT_GE(hover->GetOffset(), 0.0f);
  EXPECT_LE(hover->GetOffset(), 1.0f);

  // A known phase replaces the one the hover started with. With offset 0 and no game time passed,
  // both sines start from zero.
  hover->SetOffset(0);
  Vector3 d = hover->Displacement();
  EXPECT_NEAR(d.x, 0, 1e-6);
  EXPECT_NEAR(d.y, 0, 1e-6);
  // Four frames of pi/16 make pi/4. The x sine runs at twice the speed of the y sine, so x is at
  // its peak while y is still rising.
  StepDt(Maths::Pi / 16, 4);  // game time pi/4
  d = hover->Displacement();
  EXPECT_NEAR(d.x, 1, 1e-4) << "sin(2 * pi/4)";
  EXPECT_NEAR(d.y, 0.5f * std::sin(Maths::Pi / 4), 1e-4) << "0.354";
  EXPECT_EQ(d.z, 0);

  // A quarter-cycle offset shifts the time by pi/2.
  hover->SetOffset(0.25f);
  d = hover->Displacement();
  // The shifted time is 3 pi/4, so x is sin(3 pi/2) = -1 while y is back at 0.354. The change of
  // sign in x shows that the offset is applied before the speed multiplies the time.
  EXPECT_NEAR(d.x, std::sin(2 * (Maths::Pi / 4 + Maths::Pi / 2)), 1e-4);
  EXPECT_NEAR(d.y, 0.5f * std::sin(Maths::Pi / 4 + Maths::Pi / 2), 1e-4);
}

TEST_F(MotionStackTest, AConfigurationIsTakenAtOnceOrBlendedOverOneSecond) {
  auto* calm = GetContent().CreateAsset<SinusoidConfiguration>("calm");
  calm->xSpeed = 4;
  calm->ySpeed = 3;
  calm->xWidth = 0.2f;
  calm->yWidth = 0.1f;
  LoadScene(R"({"objects": [{"id": "fly", "components": [{"type": "SinusoidFlying"}]}]})");
  auto* hover = FindComponent<SinusoidFlying>("fly");
  // The default configuration is set after loading. It is what ResetToDefaultConfiguration blends
  // back to further down.
  hover->_configuration = GetContent().CreateAsset<SinusoidConfiguration>("default");

  hover->ApplyConfiguration(calm);
  StepSeconds(0.5f);
  EXPECT_TRUE(hover->IsBlending());
  EXPECT_NEAR(hover->_xSpeed, 3, 0.05f) << "half way from 2 to 4";
  EXPECT_NEAR(hover->_yWidth, 0.3f, 0.01f) << "half way from 0.5 to 0.1";
  // Together with the first half second this makes 1.05 s, just past the end of the blend. The
  // exact comparisons below need the blend to finish on the target values themselves, not merely
  // near them.
  StepSeconds(0.55f);
  EXPECT_FALSE(hover->IsBlending());
  EXPECT_EQ(hover->_xSpeed, 4);
  EXPECT_EQ(hover->_ySpeed, 3);
  EXPECT_EQ(hover->_xWidth, 0.2f);
  EXPECT_EQ(hover->_yWidth, 0.1f);

  hover->ResetToDefaultConfiguration();
  // Going back to the default is a blend as well, so it needs its own full second before the
  // values can be compared exactly.
  StepSeconds(1.05f);
  EXPECT_EQ(hover->_xSpeed, 2);
  EXPECT_EQ(hover->_yWidth, 0.5f);

  hover->Apply(calm);
  EXPECT_EQ(hover->_xSpeed, 4) << "at once";
  EXPECT_FALSE(hover->IsBlending());
}

TEST_F(MotionStackTest, TheControllerSetsTheWeightedSumOfItsSources) {
  // The weights add up to 2.5 and the sum is not divided by them: x is 0.5 * 2 + 1 * 1 + 1 * 7 = 9
  // and the z angle is 0.5 * 20 + 5 = 15.
  LoadScene(R"({"objects": [
    {"id": "root", "transform": {"position": [10, 0, 0]}},
    {"id": "fly", "parent": "root", "components": [
      {"type": "FixedSource", "fields": {"_displacement": [2, 4, 0], "_euler": [0, 0, 20], "_weight": 0.5}},
      {"type": "FixedSource", "fields": {"_displacement": [1, -1, 0], "_euler": [0, 0, 5]}},
      {"type": "MotionController"},
      {"type": "FixedSource", "fields": {"_displacement": [7, 7, 0], "_weight": 1}}]}]})");
  Step();
  Transform& t = Find("fly")->GetTransform();
  // The third source sits after the controller but is still one of its object's sources.
  EXPECT_NEAR(t.LocalPosition().x, 1 + 1 + 7, 1e-5);
  EXPECT_NEAR(t.LocalPosition().y, 2 - 1 + 7, 1e-5);
  EXPECT_NEAR(t.LocalEulerAngles().z, 10 + 5, 1e-3);
  // The root stands at x 10 and the local sum is 9. A controller that wrote the world position
  // instead would leave the creature at 9.
  EXPECT_NEAR(t.Position().x, 19, 1e-5) << "local to the creature's parent";

  // Index 2 is the source listed after the controller. Just that component goes, so the remaining
  // sum is 1 + 1 = 2.
  Object::Destroy(Find("fly")->GetComponents<FixedSource>()[2]);
  Step(2);
  EXPECT_NEAR(t.LocalPosition().x, 2, 1e-5) << "a destroyed source counts for nothing";
}

TEST_F(MotionStackTest, SourcesFadeInOnEveryActivationUnlessConfiguredOtherwise) {
  LoadScene(R"({"objects": [
    {"id": "fading", "components": [{"type": "PartyAnimation"}]},
    {"id": "fixed", "components": [{"type": "PartyAnimation", "fields": {"_fadeOnAwake": false, "_startWeight": 0.3}}]}]})");
  auto* fading = FindComponent<PartyAnimation>("fading");
  EXPECT_EQ(fading->Weight(), 0);
  EXPECT_EQ(FindComponent<PartyAnimation>("fixed")->Weight(), 0.3f);
  // One second is half of the fade. The ease-out curve is already at 1 - 0.5 * 0.5 = 0.75 there,
  // which a linear fade (0.5) would miss by far more than the tolerance.
  StepSeconds(1);
  EXPECT_NEAR(fading->Weight(), Easing::easeOutQuad(0, 1, 0.5f), 0.02f) << "two seconds, easeOutQuad";
  StepSeconds(1.05f);
  EXPECT_EQ(fading->Weight(), 1);
  EXPECT_FALSE(fading->IsFadingIn());

  Find("fading")->SetActive(false);
  Find("fading")->SetActive(true);
  // No frame has run since the reactivation, so the weight must drop to 0 in SetActive itself and
  // not at the next update.
  EXPECT_EQ(fading->Weight(), 0) << "each activation starts over";
}

TEST_F(MotionStackTest, StartDancingCrossfadesFromTheHoverToTheDance) {
  // Once when the hover has faded in, once in the middle of its own fade-in: the
  // crossfade wins either way and the hover does not come back.
  for (float after : {2.5f, 0.5f}) {
    SCOPED_TRACE(after);
    // The dance starts at weight 0 without a fade of its own, so StartDancing is what brings it
    // in.
    LoadScene(R"({"objects": [{"id": "firefly", "components": [
      {"type": "SinusoidFlying"},
      {"type": "PartyAnimation", "fields": {"_fadeOnAwake": false, "_startWeight": 0}},
      {"type": "MotionController"},
      {"type": "FireflyEventHandler", "fields": {"_motionController": "@firefly/MotionController",
        "_sprite": "@firefly/SinusoidFlying", "_partyAnimation": "@firefly/PartyAnimation"}}]}]})");
    auto* hover = FindComponent<SinusoidFlying>("firefly");
    auto* dance = FindComponent<PartyAnimation>("firefly");
    StepSeconds(after);
    // In the second round the hover is still partway up, so its weight at the call is kept: half
    // way through the crossfade it should be half of that, not 0.5.
    const float from = hover->Weight();
    FindComponent<FireflyEventHandler>("firefly")->StartDancing();
    StepSeconds(0.5f);
    EXPECT_NEAR(hover->Weight(), from / 2, 0.03f);
    EXPECT_NEAR(dance->Weight(), 0.5f, 0.03f);
    StepSeconds(0.55f);
    EXPECT_EQ(hover->Weight(), 0);
    EXPECT_EQ(dance->Weight(), 1);
    // A fade-in left running would have time to lift the hover again within these two seconds.
    StepSeconds(2);
    EXPECT_EQ(hover->Weight(), 0);
    // The next round loads an object with the same id, so this one's scene is removed first.
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
    Step();
  }
}

TEST_F(MotionStackTest, ANewFadeOfASourceReplacesItsRunningOne) {
  // Starting from weight 0 gives the fade-in something to do.
  LoadScene(R"({"objects": [{"id": "fly", "components": [
    {"type": "FixedSource", "fields": {"_weight": 0}}, {"type": "MotionController"}]}]})");
  auto* source = FindComponent<FixedSource>("fly");
  auto* controller = FindComponent<MotionController>("fly");
  controller->FadeIn(source);
  StepSeconds(0.5f);
  // The fade-in is still under way here. If both fades ran on, they would write the same weight in
  // turn, and the source might not end at exactly 0.
  controller->FadeOut(source);
  StepSeconds(1.05f);
  EXPECT_EQ(source->Weight(), 0) << "the fade-in does not pull it back up";
  EXPECT_FALSE(controller->IsFading(source));

  // The controller is a component but no IMotionSource, so the call is answered with a warning and
  // nothing fades.
  controller->FadeIn(controller);  // not a motion source
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "is not a motion source"), 1);
}

TEST_F(MotionStackTest, TheOrganizerSpreadsFourFirefliesAtItsFirstFrame) {
  LoadScene(R"({"objects": [{"id": "organizer", "components": [{"type": "FireflyOrganizer"}]},)" + Firefly("a") +
            "," + Firefly("b") + "," + Firefly("c") + "," + Firefly("d") + "]}");
  Step();
  auto* organizer = FindComponent<FireflyOrganizer>("organizer");
  ASSERT_EQ(organizer->Fireflies().size(), 4u);
  EXPECT_FALSE(organizer->IsBalancing()) << "the first frame sets them at once";
  const char* ids[] = {"a", "b", "c", "d"};
  // Four fireflies share the cycle in steps of 1/4, handed out here in scene order whatever phases
  // they started with.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Fly(ids[i])->GetOffset(), i * 0.25f) << ids[i];
}

TEST_F(MotionStackTest, AFifthFireflyMovesAllToFifthsAtAQuarterCyclePerSecond) {
  LoadScene(R"({"objects": [{"id": "organizer", "components": [{"type": "FireflyOrganizer"}]},)" + Firefly("a") +
            "," + Firefly("b") + "," + Firefly("c") + "," + Firefly("d") + "," + Firefly("e", false) + "]}");
  Step();
  // The newcomer's phase is random; give it a known one before it joins.
  Find("e")->SetActive(true);
  Find("e")->SetActive(false);
  // These frames let the four others settle at 0, 0.25, 0.5 and 0.75 again before e joins for
  // good; the moves below are measured from there.
  Step(60);
  Fly("e")->SetOffset(0.9f);
  Find("e")->SetActive(true);

  // In offset order a 0, b 0.25, c 0.5, d 0.75, e 0.9 go to 0, 0.2, 0.4, 0.6, 0.8.
  const char* ids[] = {"a", "b", "c", "d", "e"};
  const float targets[] = {0, 0.2f, 0.4f, 0.6f, 0.8f};
  float before[5];
  int frames = 0;
  // The frame limit keeps a balance that never ends from hanging the test; the target checks after
  // the loop would then fail.
  while (FindComponent<FireflyOrganizer>("organizer")->IsBalancing() && frames < 600) {
    for (int i = 0; i < 5; ++i) before[i] = Fly(ids[i])->GetOffset();
    Step();
    ++frames;
    for (int i = 0; i < 5; ++i)
      EXPECT_LE(CycleDistance(before[i], Fly(ids[i])->GetOffset()), 0.25f * kFrame + 1e-6f) << ids[i];
  }
  // The moves are 0 for a, 0.05 for b, 0.1 for c, 0.15 for d and 0.1 for e. Each phase must land
  // on its target without overshooting.
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Fly(ids[i])->GetOffset(), targets[i]) << ids[i];
  EXPECT_NEAR(frames * kFrame, 0.15f / 0.25f, 2 * kFrame) << "the farthest move, 0.15 cycles, sets the time";
}

TEST_F(MotionStackTest, BalancingTakesTheShorterWayAcrossTheSeam) {
  LoadScene(R"({"objects": [{"id": "organizer", "components": [{"type": "FireflyOrganizer"}]},)" + Firefly("a") +
            "," + Firefly("b") + "," + Firefly("c") + "]}");
  Step();
  // From 0.9, a is 0.1 away from 0 across the seam but 0.9 away the other way. From 0.95, b is
  // 0.45 below towards 0.5 but 0.55 away across the seam.
  Fly("a")->SetOffset(0.9f);
  Fly("b")->SetOffset(0.95f);
  Find("c")->SetActive(false);  // the two left go to 0 and 0.5
  // The list is already down to two before another frame runs.
  ASSERT_EQ(FindComponent<FireflyOrganizer>("organizer")->Fireflies().size(), 2u);
  float highest = 0;
  for (int i = 0; i < 30; ++i) {
    Step();
    // As a starts at 0.9, a value above 0.95 can come just from climbing. Once it has wrapped to
    // the low end it no longer counts.
    if (Fly("a")->GetOffset() > 0.5f) highest = std::max(highest, Fly("a")->GetOffset());
  }
  EXPECT_GT(highest, 0.95f) << "a climbs towards 1 instead of falling through 0.5";
  // At a quarter cycle per second b needs 0.45 / 0.25 = 1.8 s, the longer of the two moves.
  StepSeconds(2);
  // The target reads 0 and not 1, so the phase wraps when it crosses the seam.
  EXPECT_FLOAT_EQ(Fly("a")->GetOffset(), 0);
  EXPECT_FLOAT_EQ(Fly("b")->GetOffset(), 0.5f);
}

TEST_F(MotionStackTest, ASmallFlyFacesFrontWhileItsSpriteIsNotFlipped) {
  auto* controller = GetContent().CreateAsset<AnimatorController>("fly-controller");
  AnimatorParameter front;
  front._name = "front";
  controller->_parameters.push_back(front);
  LoadScene(R"({"objects": [{"id": "fly", "components": [{"type": "SpriteRenderer"}, {"type": "Animator"},
    {"type": "SmallFly", "fields": {"_sprite": "@fly/SpriteRenderer", "_animator": "@fly/Animator"}}]}]})");
  auto* animator = FindComponent<Animator>("fly");
  // The controller goes in before the first frame, so that the "front" parameter exists when the
  // fly first writes it.
  animator->SetController(controller);
  Step();
  EXPECT_TRUE(animator->GetBool("front"));
  FindComponent<SpriteRenderer>("fly")->SetFlipX(true);
  // The flip is picked up by the fly's next update, which is why a frame runs before the flag is
  // read.
  Step();
  EXPECT_FALSE(animator->GetBool("front"));
}

}  // namespace
