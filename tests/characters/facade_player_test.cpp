// The frog's and the beetle lord's facades, the frog's registration, the
// walk-here hook and the obstacle the frog runs from.
#include <gtest/gtest.h>

#include "facade_fixture.h"

namespace {

TEST_F(FacadeTest, AllowInputSwitchesTheListenersAndTheLockUnlessToldToKeepIt) {
  LoadCast();
  SceneObject* listener = Find("listener");
  frog_->AllowInput(false);
  EXPECT_FALSE(listener->ActiveSelf());
  EXPECT_TRUE(frog_->IsIntentLocked());
  // With false as the second argument the listener object comes back but the intent lock stays;
  // the one-argument call below releases the lock as well.
  frog_->AllowInput(true, false);
  EXPECT_TRUE(listener->ActiveSelf());
  EXPECT_TRUE(frog_->IsIntentLocked()) << "the lock is kept";
  frog_->AllowInput(true);
  EXPECT_FALSE(frog_->IsIntentLocked());
}

TEST_F(FacadeTest, TheFrogsTapOrderWalksToThePointerWorldPoint) {
  LoadCast();
  auto* input = GetContent().CreateAsset<InputData>("input");
  input->PointerWorldPoint = {7, 4, 0};
  // This probe has no destination. It is here only so that its journal shows the tap order
  // cancelling whatever intent came before.
  auto held = Probe("held");
  frog_->SetIntent(held);
  frog_->SetDestination(input);
  EXPECT_EQ(Journaled("held.OnCancelled"), 1);
  auto* walk = dynamic_cast<MoveToPositionIntent*>(frog_->GetIntent());
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->Target(), (Vector3{7, 4, 0}));
  EXPECT_TRUE(Is<MovementState_Walking>(frog_->GetCharacterMovement()));
}

// The jump has two phases. In the wind-up the agent stays enabled for about 0.3 s; in the lift the
// agent is off for 1 / 1.65, about 0.606 s, and the peak event comes about halfway, at 0.30 s.
// Agent, input and lock must all be back once IsJumping turns false.
TEST_F(FacadeTest, TheInPlaceJumpPeaksAbout030SecondsIntoTheLiftAndGivesAgentAndInputBack) {
  LoadCast(R"(, {"id": "peak", "components": [
      {"type": "GameEventListener", "fields": {"Event": "asset:assets/characters/jump_peak.json"}}]})");
  auto* listener = FindComponent<GameEventListener>("peak");
  int peaks = 0;
  float peakAt = -1, lift = -1;
  Subscription s = listener->Response.AddListener([&] { ++peaks; });
  NavAgent* agent = frog_->GetAgent();
  Transform& t = frog_->GetTransform();
  float startY = t.LocalPosition().y;

  frog_->JumpInPlace(listener->Event.Get());
  EXPECT_TRUE(FindComponent<Animator>("frog")->GetBool("jumping"));
  EXPECT_FALSE(Find("listener")->ActiveSelf());
  EXPECT_TRUE(frog_->IsIntentLocked());
  // The agent switching off marks the end of the wind-up, so this frame count is its length. A
  // timeout gives -1, which fails the check below too.
  int windUp = StepUntil([&] { return !agent->Enabled(); }, 60);
  EXPECT_NEAR(windUp * kFrame, 0.3f, 1.5f * kFrame);
  frog_->JumpInPlace(listener->Event.Get());  // ignored while jumping: the timings below stay
  float highest = 0;
  // Frames are counted from the start of the lift, not from the jump order. If the jump never
  // ends, `lift` keeps its -1 and the duration check fails instead of the loop running on.
  for (int frame = 1; frame < 120 && frog_->IsJumping(); ++frame) {
    Step();
    highest = std::max(highest, t.LocalPosition().y - startY);
    // The peakAt < 0 test keeps the first frame on which the event was seen; without it every
    // later frame would overwrite the time.
    if (peaks == 1 && peakAt < 0) peakAt = frame * kFrame;
    if (!frog_->IsJumping()) lift = frame * kFrame;
  }
  EXPECT_EQ(peaks, 1);
  EXPECT_NEAR(peakAt, 0.30f, 1.5f * kFrame);
  EXPECT_NEAR(lift, 1 / 1.65f, 1.5f * kFrame);
  EXPECT_NEAR(highest, 0.5f, 0.01f);
  EXPECT_TRUE(agent->Enabled());
  EXPECT_TRUE(Find("listener")->ActiveSelf());
  EXPECT_FALSE(frog_->IsIntentLocked());
  EXPECT_FALSE(FindComponent<Animator>("frog")->GetBool("jumping"));
}

TEST_F(FacadeTest, RidingACarrierParentsTheFrogAndLeavingItGivesEverythingBack) {
  LoadCast(R"(, {"id": "fly", "transform": {"position": [5, 6, 0]}})");
  auto held = Probe("held");
  frog_->SetIntent(held);
  Transform& fly = Find("fly")->GetTransform();
  frog_->AttachPlayer(&fly, true);
  EXPECT_EQ(frog_->GetTransform().Parent(), &fly);
  EXPECT_EQ(frog_->GetTransform().LocalPosition(), (Vector3{0.25f, 0.05f, 0}));
  EXPECT_FALSE(frog_->GetAgent()->Enabled());
  EXPECT_TRUE(frog_->IsIntentLocked());
  EXPECT_TRUE(FindComponent<SpriteRenderer>("frog")->FlipX());
  EXPECT_TRUE(FindComponent<Animator>("frog")->GetBool("grabbingFly"));

  // The carrier moves while the frog hangs on it. With the local offset of 0.25 the frog must let
  // go at x = 7 + 0.25 = 7.25, not at 5.25 where it was picked up.
  fly.SetPosition({7, 6, 0});
  frog_->DetachPlayer();
  EXPECT_EQ(frog_->GetTransform().Parent(), nullptr);
  EXPECT_NEAR(Position(frog_).x, 7.25f, 1e-4);
  EXPECT_FALSE(FindComponent<Animator>("frog")->GetBool("grabbingFly"));
  EXPECT_FALSE(frog_->IsIntentLocked());
  EXPECT_EQ(frog_->GetIntent(), nullptr);
  EXPECT_EQ(Journaled("held.OnCancelled"), 0) << "cleared without a callback";
  EXPECT_TRUE(frog_->GetAgent()->Enabled());
  // The agent was off during the ride, so its own position has to be brought to the frog's;
  // otherwise it would go on from where it stood before.
  EXPECT_NEAR(frog_->GetAgent()->NextPosition().x, 7.25f, 1e-4) << "warped to where the frog let go";
}

// A MovementAction is not taken as the intent at once: it starts a command that waits until the
// animator has entered and then left "Kaeferlord-command". Other intents skip the wait, and the
// lock matters at the moment the command ends.
TEST_F(FacadeTest, TheBeetleLordTakesAWalkingOrderOnlyAfterItsCommandStateWasEnteredAndLeft) {
  LoadCast(R"(, {"id": "spot", "transform": {"position": [8, 2, 0]}},
      {"id": "act", "components": [{"type": "MovementAction", "fields": {"_destination": "@spot"}}]},
      {"id": "lord", "transform": {"position": [4, 2, 0]}, "components": [
        {"type": "NavAgent", "fields": {"_speed": 3}}, {"type": "SortingGroup"},
        {"type": "Animator", "fields": {"_controller": "asset:assets/characters/beetle_lord.json"}},
        {"type": "SpriteRenderer"}, {"type": "CharacterMovement"}, {"type": "AudioSource"},
        {"type": "DevazuriruzoduEventHandler", "fields": {)" +
           FacadeFields("lord") + R"(, "_audioSource": "@lord/AudioSource"}}]})");
  auto* lord = FindComponent<DevazuriruzoduEventHandler>("lord");
  auto* animator = FindComponent<Animator>("lord");
  auto* action = FindComponent<MovementAction>("act");

  // SetIntent and Command take the same route for a walking order, so the two calls leave two
  // commands running, even with the same action. Both have finished by the time the intent is
  // seen.
  lord->SetIntent(action);
  lord->Command(action);
  EXPECT_EQ(lord->RunningCommands(), 2) << "every walking order starts its own command";
  EXPECT_EQ(lord->GetIntent(), nullptr);
  Step();
  EXPECT_TRUE(animator->IsInState("Kaeferlord-command"));
  EXPECT_EQ(lord->GetIntent(), nullptr) << "entered, not yet left";
  int frames = StepUntil([&] { return lord->GetIntent() != nullptr; }, 120);
  EXPECT_FALSE(animator->IsInState("Kaeferlord-command"));
  // The count starts one step after the order, when the state has already been entered, hence the
  // wider tolerance of three frames.
  EXPECT_NEAR(frames * kFrame, 0.5f, 3 * kFrame) << "the command clip lasts 0.5 s";
  EXPECT_EQ(lord->GetIntent(), action);
  EXPECT_EQ(lord->RunningCommands(), 0);
  EXPECT_TRUE(Is<MovementState_Walking>(lord->GetCharacterMovement()));

  auto other = Probe("other");
  lord->SetIntent(other);
  EXPECT_EQ(lord->GetIntent(), other.get()) << "other intents go through at once";

  lord->SetIntent(action);
  // The lock comes after the order but before its command has run out. The order is dropped at
  // that point, so `other` stays the intent and hears no cancel.
  lord->LockIntent(true);
  StepSeconds(1.0f);
  EXPECT_EQ(lord->GetIntent(), other.get()) << "the lock is tested when the command ends";
  EXPECT_EQ(Journaled("other.OnCancelled"), 0);
}

// The missing state costs one content error at load, which LoadCast is told to expect. Orders must
// still work: waiting for a state that cannot be entered would hold them back for good.
TEST_F(FacadeTest, ABeetleLordWithoutTheCommandStateTakesItsOrdersAtOnceAndSaysSoOnce) {
  LoadCast(R"(, {"id": "act", "components": [{"type": "MovementAction", "fields": {"_destination": "@newt"}}]},
      {"id": "lord", "transform": {"position": [4, 2, 0]}, "components": [
        {"type": "NavAgent"}, {"type": "SortingGroup"},
        {"type": "Animator", "fields": {"_controller": "asset:assets/characters/olm_without_turn.json"}},
        {"type": "SpriteRenderer"}, {"type": "CharacterMovement"},
        {"type": "DevazuriruzoduEventHandler", "fields": {)" +
               FacadeFields("lord") + "}}]}", /*expectedErrors=*/1);
  auto* lord = FindComponent<DevazuriruzoduEventHandler>("lord");
  auto* action = FindComponent<MovementAction>("act");
  lord->SetIntent(action);
  lord->SetIntent(action);
  EXPECT_EQ(lord->GetIntent(), action);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "the animator has no state \"Kaeferlord-command\""), 1);
}

TEST_F(FacadeTest, TheObstacleSendsTheFrogFleeingAQuarterBeyondItsBody) {
  struct Case {
    const char* name;
    Vector3 obstacle, body, flee;
  };
  const Case cases[] = {
      {"away along x", {3, 5, 0}, {2.6f, 5, 0}, {2.35f, 5, 0}},
      {"away diagonally", {0, 0, 0}, {3, 4, 0}, {3.15f, 4.2f, 0}},
      {"on the obstacle: the body itself", {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flee point is the body moved 0.25 further along the line from the obstacle. For obstacle
    // (0, 0) and body (3, 4) the distance is 5 and the direction (0.6, 0.8), so the step is (0.15,
    // 0.2) and the result (3.15, 4.2). With both on one spot there is no direction, and the body's
    // own position comes back.
    Vector3 p = NavMeshDynamicObstacle::FleePoint(c.obstacle, c.body);
    EXPECT_NEAR(p.x, c.flee.x, 1e-5);
    EXPECT_NEAR(p.y, c.flee.y, 1e-5);
  }

  LoadCast(R"(, {"id": "rock", "transform": {"position": [3, 5, 0]}, "components": [
      {"type": "SphereCollider", "fields": {"_isTrigger": true, "_radius": 0.5}},
      {"type": "NavMeshDynamicObstacle", "fields": {"_tagMask": "Player"}}]})");
  Find("frog")->SetTag("Untagged");
  // At x = 2.6 the centres are 0.4 apart, less than the radii 0.5 + 0.2, so the frog overlaps the
  // trigger.
  frog_->GetAgent()->Warp({2.6f, 5, 0});
  Step(2);
  EXPECT_FALSE(Is<MovementState_Fleeing>(frog_->GetCharacterMovement())) << "another tag is ignored";
  // At x = 2 the distance is 1, outside the 0.7 reach. The frog leaves the trigger first so that
  // its return with the right tag is a new contact.
  frog_->GetAgent()->Warp({2, 5, 0});
  Step(2);
  Find("frog")->SetTag("Player");
  frog_->GetAgent()->Warp({2.6f, 5, 0});
  Step(2);
  ASSERT_TRUE(Is<MovementState_Fleeing>(frog_->GetCharacterMovement()));
  EXPECT_NEAR(frog_->GetAgent()->Destination().x, 2.35f, 1e-3);
}

TEST_F(FacadeTest, RegisteringTheFrogMakesItTheCurrentPlayerWhenAHolderExists) {
  struct Case {
    const char* name;
    bool holder;
  };
  for (const Case& c : {Case{"with a holder", true}, Case{"without a holder: registered only", false}}) {
    SCOPED_TRACE(c.name);
    // Scenes add up within a test, so the first case's "level" object is still loaded in the
    // second. Clearing Instance by hand is what makes that case run without a holder.
    ActivePlayer::Instance = nullptr;
    std::string holder = c.holder ? R"({"id": "level", "components": [{"type": "ActivePlayer"}]},)" : "";
    LoadScene(R"({"objects": [)" + holder + R"({"id": "hero", "components": [{"type": "CharacterMovement"},
        {"type": "PlayerEventHandler", "fields": {"_characterMovement": "@hero/CharacterMovement"}},
        {"type": "RegisterPlayerEventHandler"}]}]})");
    auto* hero = FindComponent<PlayerEventHandler>("hero");
    EXPECT_EQ(Referencer::Instance()->Get<PlayerEventHandler>(), hero);
    if (c.holder) {
      EXPECT_EQ(ActivePlayer::Instance->Current(), hero);
    } else {
      EXPECT_EQ(ActivePlayer::Instance.Get(), nullptr);
    }
    // The hero has to be gone before the next case loads another object with the same id.
    Object::Destroy(Find("hero"));
    Step();
  }
}

TEST_F(FacadeTest, MoveHereSendsTheFrogToItsTargetOrItselfSubjectToTheLock) {
  LoadCast(R"(, {"id": "here", "transform": {"position": [5, 8, 0]}, "components": [{"type": "MoveHere"}]},
      {"id": "there", "transform": {"position": [8, 1, 0]}})");
  // The cast has no RegisterPlayerEventHandler component, so the frog is registered by hand for
  // the hook to find it.
  Referencer::Instance()->Register<PlayerEventHandler>(frog_);
  auto* hook = FindComponent<MoveHere>("here");
  Step();
  hook->Move();
  auto* walk = dynamic_cast<MoveToPositionIntent*>(frog_->GetIntent());
  ASSERT_NE(walk, nullptr);
  // No target has been set yet, so the hook sends the frog to its own position, (5, 8).
  EXPECT_EQ(walk->Target(), (Vector3{5, 8, 0}));

  hook->SetTransform(Find("there"));
  frog_->LockIntent(true);
  hook->Move();
  EXPECT_EQ(frog_->GetIntent(), walk) << "locked";
  frog_->LockIntent(false);
  hook->Move();
  // The intent is fetched again because `walk` points to the one just replaced, which may no
  // longer exist.
  EXPECT_EQ(dynamic_cast<MoveToPositionIntent*>(frog_->GetIntent())->Target(), (Vector3{8, 1, 0}));
}

}  // namespace
