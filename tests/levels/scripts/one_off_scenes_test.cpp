// The singing bird, the snails and their banana, and the frog starting a level
// asleep, on small scenes stepped by the fixed clock.
#include <gtest/gtest.h>

#include "scripts_fixture.h"

namespace {

class OneOffScenesTest : public ScriptsTest {};

TEST_F(OneOffScenesTest, TheBirdStopsTheFrogOnceAndASecondSongOnlyResings) {
  auto* birdController = GetContent().CreateAsset<AnimatorController>("bird-controller");
  // "singing" keeps the default parameter type and is read with GetBool, while "happy" is made a
  // trigger.
  AnimatorParameter singing, happy;
  singing._name = "singing";
  happy._name = "happy";
  happy._type = AnimatorParameterType::Trigger;
  birdController->_parameters = {singing, happy};
  LoadCast(R"(, {"id": "bird", "components": [{"type": "AudioSource"}, {"type": "Animator"},
      {"type": "SingingBird", "fields": {"_audioSource": "@bird/AudioSource", "_animator": "@bird/Animator",
        "_storyWrapper": ")" + std::string(kStory) + R"("}}]})");
  auto* animator = FindComponent<Animator>("bird");
  animator->SetController(birdController);
  auto* bird = FindComponent<SingingBird>("bird");
  Step();
  // A walk is under way when the song starts. The probe intent would write its callbacks to
  // `journal_`, which is cleared next, so an empty journal later proves that none was called.
  frog_->SetIntent(Probe("walk", Vector3{8, 5, 0}));
  journal_.clear();

  bird->StartSinging();
  EXPECT_TRUE(animator->GetBool("singing"));
  EXPECT_EQ(frog_->GetIntent(), nullptr);
  EXPECT_TRUE(journal_.empty()) << "the walk is resolved without a callback";
  EXPECT_FALSE(Find("listener")->ActiveSelf());
  EXPECT_TRUE(frog_->IsIntentLocked());
  // The talk is bracketed: none after 7.2 s, started by 7.3 s. A change to the length of the
  // song's lead-in has to move both waits.
  StepSeconds(7.2f);
  EXPECT_TRUE(knots_.empty());
  StepSeconds(0.1f);
  EXPECT_EQ(knots_, std::vector<std::string>{"vevazu_im_busch"});
  EXPECT_FALSE(Find("listener")->ActiveSelf()) << "the input waits for AllowPlayerMovement";
  bird->AllowPlayerMovement();
  EXPECT_TRUE(Find("listener")->ActiveSelf());

  // The song is ended first so that the next StartSinging is a real second start. The animation
  // must run again, but the input and the intent lock are left alone this time.
  bird->SetSinging(false);
  bird->StartSinging();
  EXPECT_TRUE(animator->GetBool("singing"));
  EXPECT_TRUE(Find("listener")->ActiveSelf()) << "the second song leaves the frog alone";
  EXPECT_FALSE(frog_->IsIntentLocked());
  // Eight seconds go past the 7.3 s at which the first song started its talk, so a second one
  // would have been recorded by now.
  StepSeconds(8);
  EXPECT_EQ(knots_.size(), 1u) << "and starts no second talk";
}

TEST_F(OneOffScenesTest, ASnailCountsWhenItStopsWithinOneOfTheBananaAndOnlyOnce) {
  struct Case {
    const char* name;
    float stopsAt;  // x distance from the banana where the snail's arrival is reported
    bool counts;
  };
  // The limit is strict: 0.99 counts and exactly 1.0 does not.
  const Case cases[] = {
      {"half a unit away", 0.5f, true},
      {"just inside", 0.99f, true},
      {"at 1.0", 1.0f, false},
      {"far off", 1.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh banana, because an arrival that has been counted stays counted. In
    // the first row there is nothing to unload yet.
    if (Find("banana")) GetEngine().UnloadScene(*Find("banana")->GetScene());
    // The newt plays the snail; its offset point is the banana's own spot.
    LoadCast(R"(, {"id": "banana", "transform": {"position": [3, 3, 0]}, "components": [
        {"type": "SnailBanana", "fields": {"_snails": ["@snail/Snail"], "_clips": []}}]},
      {"id": "snail", "components": [{"type": "Snail", "fields": {
        "_characterEventHandler": "@newt/CharacterEventHandler", "_spriteRenderer": "@newt/SpriteRenderer",
        "_collider": "@shell"}}]},
      {"id": "shell"})", LoadErrors() + 1);
    auto* banana = FindComponent<SnailBanana>("banana");
    auto* snail = FindComponent<Snail>("snail");
    int raised = 0, allArrived = 0;
    Subscription a = snail->OnArrivedAtBanana.Subscribe([&](Snail&) { ++raised; });
    // The banana lists a single snail, so one counted arrival is also the last one, and this event
    // must fire together with it.
    Subscription b = banana->_onAllSnailsArrived.AddListener([&] { ++allArrived; });
    banana->LureSnails();
    ASSERT_NE(newt_->GetIntent(), nullptr);
    // The newt is put at the distance under test and its arrival reported there, so x 3.5 stands
    // for a stop half a unit away. What decides is where the snail is when it arrives, not where
    // it was sent.
    newt_->GetAgent()->Warp({3 + c.stopsAt, 3, 0});
    ReportArrival(newt_);
    EXPECT_EQ(banana->ArrivedSnails(), c.counts ? 1 : 0);
    EXPECT_EQ(allArrived, c.counts ? 1 : 0);
    // "shell" is the snail's `_collider`. It is switched off by a counted arrival and stays on
    // otherwise, so a snail that stopped too far away keeps it.
    EXPECT_EQ(Find("shell")->ActiveSelf(), !c.counts);
    if (c.counts) {
      EXPECT_EQ(FindComponent<SpriteRenderer>("newt")->SortingLayerName(), "Objects");
      // A new intent gives the snail a second arrival, this time on the banana itself. The snail
      // raises its event again, and the banana has to recognise a snail it already holds.
      newt_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{3, 3, 0}));
      ReportArrival(newt_);
      EXPECT_EQ(raised, 2) << "a second arrival is reported";
      EXPECT_EQ(banana->ArrivedSnails(), 1) << "but counted once";
      EXPECT_EQ(allArrived, 1);
    }
  }
  // Both messages add up over the four rows: each load reports the empty list once and each lure
  // reports it once more. The load error is also why every LoadCast above expects one error more
  // than before.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'banana': SnailBanana: field '_clips': is empty; the lure plays no music"),
            4);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "SnailBanana on 'banana': _clips is empty; the snails are lured without music"),
            4);
}

TEST_F(OneOffScenesTest, TheFrogStartsTheLevelAsleep) {
  LoadCast(R"(, {"id": "sleep", "components": [{"type": "VevazuStartsSleeping", "fields": {
      "_agent": "@frog/NavAgent", "_movement": "@frog/CharacterMovement", "_spriteRenderer": "@frog/SpriteRenderer"}}]})");
  Step(3);
  CharacterMovement* movement = frog_->GetCharacterMovement();
  EXPECT_TRUE(Is<MovementState_DeepSleep>(movement));
  frog_->SetDestination(Vector3{8, 5, 0});
  Step(30);
  EXPECT_NEAR(Position(frog_).x, 2, 1e-3f) << "asleep, it does not walk";
  // StartJourney is what wakes the frog; the destination given before did not. The change is
  // immediate, since no frame is stepped before the state is read.
  frog_->StartJourney();
  EXPECT_TRUE(Is<MovementState_Idle>(movement));
}

}  // namespace
