// The command facade's intent rules: arrival, the lock, the swap, walk-to
// actions and hiding, on a small cast stepped on the fixed clock.
#include <gtest/gtest.h>

#include "facade_fixture.h"
#include "foundation/easing_on_enable.h"

namespace {

// An arrival report completes an intent only if its destination lies within max(stopping distance,
// 0.15) of the character, measured in x and y. The facade's own event is a separate matter: the
// frog raises it on every report here, the base facade only while it has an intent.
TEST_F(FacadeTest, ArrivalCountsWithinTheLargerOfTheStoppingDistanceAnd015InThePlane) {
  LoadCast();
  struct Case {
    const char* name;
    bool frog;
    bool intent;
    Vector3 offset;  // the intent's destination from the character
    float stopping;
    bool arrived;
    int raised;
  };
  // Two rows need the sum done: the offset (0.1, 0.1) is about 0.141 long and so still inside
  // 0.15, and (0.1, 0, 3) counts as 0.1 because z is left out.
  const Case cases[] = {
      {"base, no intent: nothing raised", false, false, {}, 0, false, 0},
      {"frog, no intent: raised once", true, false, {}, 0, false, 1},
      {"base, inside 0.15", false, true, {0.14f, 0, 0}, 0, true, 1},
      {"base, outside 0.15: raised, intent kept", false, true, {0.2f, 0, 0}, 0, false, 1},
      {"a larger stopping distance counts", false, true, {0, 0.4f, 0}, 0.5f, true, 1},
      {"a smaller stopping distance does not shrink 0.15", false, true, {0.14f, 0, 0}, 0.05f, true, 1},
      {"height off the plane is not measured", false, true, {0.1f, 0, 3}, 0, true, 1},
      {"frog, inside: raised once", true, true, {0.1f, 0.1f, 0}, 0, true, 1},
      {"frog, outside: raised once, intent kept", true, true, {0.3f, 0, 0}, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterEventHandler* h = c.frog ? static_cast<CharacterEventHandler*>(frog_) : newt_;
    // Rows that end outside the radius keep their intent. It is resolved before the journal is
    // cleared, so that nothing from the previous row is counted in this one.
    h->ResolveCurrentIntent();
    journal_.clear();
    h->GetAgent()->SetStoppingDistance(c.stopping);
    auto probe = Probe("a", Position(h) + c.offset);
    if (c.intent) h->SetIntent(probe);
    int raised = 0;
    Subscription s = h->OnDestinationReached.Subscribe([&] { ++raised; });
    // The report is raised by hand and no frame is stepped, so the character is still exactly
    // `offset` away from the destination when the facade decides.
    ReportArrival(h);
    EXPECT_EQ(Journaled("a.OnArrived"), c.arrived ? 1 : 0);
    EXPECT_EQ(raised, c.raised);
    if (c.intent) {
      // The facade calls OnArrived and the probe itself resolves the intent there; that is why an
      // arrival ends with no intent.
      EXPECT_EQ(h->GetIntent(), c.arrived ? nullptr : probe.get());
    }
  }
}

// The lock guards only the setting of a new intent. Moves to a plain point, fleeing, cancelling
// and stopping go through while it is on.
TEST_F(FacadeTest, TheLockRefusesNewIntentsSilentlyButNotPlainMovesFleeingStopsOrCancels) {
  LoadCast();
  auto* input = GetContent().CreateAsset<InputData>("input");
  input->PointerWorldPoint = {7, 7, 0};
  auto held = Probe("held");
  frog_->SetIntent(held);
  frog_->LockIntent(true);

  struct Refused {
    const char* name;
    std::function<void()> order;
  };
  auto other = Probe("other");
  // The overloads that take a transform or input data wrap their target in an intent and so are
  // refused; the Vector3 overload used further down only drives the movement.
  const Refused refused[] = {
      {"SetIntent", [&] { frog_->SetIntent(other); }},
      {"SetDestination(transform)", [&] { frog_->SetDestination(&Find("newt")->GetTransform()); }},
      {"SetDestination(inputData)", [&] { frog_->SetDestination(input); }},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    r.order();
    EXPECT_EQ(frog_->GetIntent(), held.get());
    // A refusal must leave no trace: the held intent is not cancelled first, and the refused one
    // is never told it was assigned.
    EXPECT_EQ(Journaled("held.OnCancelled"), 0);
    EXPECT_EQ(Journaled("other.OnAssigned"), 0);
  }

  CharacterMovement* m = frog_->GetCharacterMovement();
  frog_->SetDestination(Vector3{5, 5, 0});
  ASSERT_TRUE(Is<MovementState_Walking>(m)) << "a plain move is not an intent";
  EXPECT_NEAR(static_cast<MovementState_Walking*>(m->GetState())->Destination().x, 5, 1e-5);
  frog_->RunToDestination(Vector3{3, 3, 0});
  EXPECT_TRUE(Is<MovementState_Fleeing>(m));
  EXPECT_EQ(frog_->GetIntent(), held.get()) << "neither touches the intent";

  frog_->CancelCurrentIntent();
  EXPECT_EQ(Journaled("held.OnCancelled"), 1);
  EXPECT_EQ(frog_->GetIntent(), nullptr);

  // The lock has to be lifted for a moment, since SetIntent would otherwise be refused; it is put
  // back so that StopMoving is tried under the lock.
  frog_->LockIntent(false);
  auto last = Probe("last");
  frog_->SetIntent(last);
  frog_->LockIntent(true);
  int raised = 0;
  Subscription s = m->OnDestinationReached.Subscribe([&] { ++raised; });
  frog_->StopMoving();
  EXPECT_EQ(frog_->GetIntent(), nullptr);
  // This is where StopMoving differs from CancelCurrentIntent above, which does call OnCancelled.
  EXPECT_EQ(Journaled("last.OnCancelled"), 0) << "cleared without a callback";
  EXPECT_EQ(raised, 1) << "stopping reports an arrival";
  EXPECT_TRUE(Is<MovementState_Idle>(m));
}

TEST_F(FacadeTest, AnIntentChangeCancelsTheOldBeforeAssigningTheNew) {
  LoadCast();
  auto a = Probe("a"), b = Probe("b");
  frog_->SetIntent(a);
  frog_->SetIntent(b);
  // Comparing the whole journal also rules out extra calls. The order matters because an intent's
  // cancel may undo movement, which must not hit the new intent.
  EXPECT_EQ(journal_, (std::vector<std::string>{"a.OnAssigned", "a.OnCancelled", "b.OnAssigned"}));
  EXPECT_EQ(frog_->GetIntent(), b.get());
}

// After a navigation mesh swap the facade asks the intent whether it is still valid. An invalid
// one is cancelled; a valid one is recalculated, but only while the agent is enabled.
TEST_F(FacadeTest, ASwapCancelsAnInvalidIntentReissuesAValidOneAndLeavesAStoppedAgentAlone) {
  LoadCast();
  struct Case {
    const char* name;
    bool valid;
    bool agentOn;
    std::vector<std::string> journal;
    bool kept;
  };
  const Case cases[] = {
      {"invalid: cancelled", false, true, {"a.OnCancelled"}, false},
      {"valid: recalculated", true, true, {"a.Recalculate"}, true},
      {"valid, agent off (riding, jumping): left alone", true, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newt_->ResolveCurrentIntent();
    auto probe = Probe("a");
    probe->valid = c.valid;
    newt_->SetIntent(probe);
    // Drops the OnAssigned entry, so the journal holds only what the swap causes.
    journal_.clear();
    // The agent is switched after the intent is set, as when a character starts to ride or jump
    // with an order pending. It is turned on again below for the next case.
    newt_->GetAgent()->SetEnabled(c.agentOn);
    Swap();
    EXPECT_EQ(journal_, c.journal);
    EXPECT_EQ(newt_->GetIntent(), c.kept ? probe.get() : nullptr);
    newt_->GetAgent()->SetEnabled(true);
  }
}

TEST_F(FacadeTest, AWalkInterruptedByASwapResumesFromWhereTheCharacterStandsAndArrives) {
  LoadCast();
  frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{8, 5, 0}));
  StepSeconds(0.5f);
  float before = Position(frog_).x;
  // At speed 3 the frog can cover at most 1.5 in half a second, from x = 2 to 3.5. Asking for 2.5
  // proves it is under way and leaves room for its acceleration.
  ASSERT_GT(before, 2.5f);
  Swap();
  EXPECT_GE(Position(frog_).x, before) << "re-issued from where it stood, not from its start";
  ASSERT_GT(StepUntil([&] { return frog_->GetIntent() == nullptr; }), 0) << "arrived and resolved";
  // The tolerance equals the arrival radius of 0.15, since the intent may resolve that far short
  // of the target.
  EXPECT_NEAR(Position(frog_).x, 8, 0.15f);
}

TEST_F(FacadeTest, ADelayedMovementActionMovesAfterItsDelayAndNeverOnceCancelled) {
  LoadCast(R"(, {"id": "spot", "transform": {"position": [8, 5, 0]}},
      {"id": "act", "components": [{"type": "MovementAction", "fields": {"_destination": "@spot", "_delay": 0.5}}]})");
  auto* action = FindComponent<MovementAction>("act");
  int fired = 0;
  Subscription s = action->_action.AddListener([&] { ++fired; });
  CharacterMovement* m = frog_->GetCharacterMovement();

  frog_->SetDestination(action);
  StepSeconds(0.3f);
  EXPECT_TRUE(action->HasPendingMove());
  // The new intent arrives 0.3 s into the 0.5 s delay. Its cancel of the action must drop the
  // pending move, or the frog would set off 0.2 s later under an intent that is no longer its own.
  frog_->SetIntent(Probe("other"));
  EXPECT_FALSE(action->HasPendingMove());
  StepSeconds(1.0f);
  EXPECT_FALSE(Is<MovementState_Walking>(m)) << "a cancelled delay never moves";
  EXPECT_NEAR(Position(frog_).x, 2, 1e-4);

  // The same action can be given again after a cancel, and its delay starts from zero: no walk
  // after 0.4 s, walking after 0.6 s.
  frog_->SetDestination(action);
  StepSeconds(0.4f);
  EXPECT_FALSE(Is<MovementState_Walking>(m));
  StepSeconds(0.2f);
  EXPECT_TRUE(Is<MovementState_Walking>(m));
  ASSERT_GT(StepUntil([&] { return fired > 0; }), 0);
  EXPECT_EQ(fired, 1);
  // StepUntil stops on the very frame the event fires, so the intent must already be gone on that
  // frame.
  EXPECT_EQ(frog_->GetIntent(), nullptr) << "resolved before its action ran";
}

TEST_F(FacadeTest, AMovementActionWhoseDestinationWasDestroyedGrantsNoArrivalMakesNoMoveAndIsCancelledByTheSwap) {
  // The spot is 0.05 from the frog at (2, 5), well within the arrival radius, so distance alone
  // would grant the arrival. Only the destroyed destination can prevent it.
  LoadCast(R"(, {"id": "spot", "transform": {"position": [2.05, 5, 0]}},
      {"id": "act", "components": [{"type": "MovementAction", "fields": {"_destination": "@spot"}}]})");
  auto* action = FindComponent<MovementAction>("act");
  int fired = 0;
  Subscription s = action->_action.AddListener([&] { ++fired; });
  frog_->SetDestination(action);
  Step(2);
  Object::Destroy(Find("spot"));
  Step();

  ReportArrival(frog_);  // the frog stands within 0.15 of where the spot was
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(frog_->GetIntent(), action) << "no arrival granted";
  // Two recalculations, one warning: the action reports its lost destination once, not on every
  // call.
  action->Recalculate(*frog_);
  action->Recalculate(*frog_);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "MovementAction on 'act': _destination is not set or was destroyed"), 1);

  // The swap is what clears the stuck action: with its destination gone it no longer counts as
  // valid and is cancelled.
  Swap();
  EXPECT_EQ(frog_->GetIntent(), nullptr) << "no longer valid after the swap";
}

// Hiding sets the sorting order to -10 and turns the collider off until the next path is found. A
// second Hide must not take the hidden values for the ones to restore, nor leave a second reveal
// waiting.
TEST_F(FacadeTest, TwoHidingsEndOnceAtTheNextPath) {
  LoadCast();
  auto* group = FindComponent<SortingGroup>("frog");
  auto* body = FindComponent<SphereCollider>("frog");
  frog_->Hide();
  frog_->Hide();
  EXPECT_EQ(group->SortingOrder(), -10);
  EXPECT_FALSE(body->Enabled());
  Step(3);
  EXPECT_EQ(group->SortingOrder(), -10) << "hidden until a path is found";

  frog_->SetDestination(Vector3{4, 5, 0});
  Step(3);
  EXPECT_EQ(group->SortingOrder(), 1);
  EXPECT_TRUE(body->Enabled());

  // Values a late reveal would change: if one hiding were still pending, the next path would set
  // the order back and switch the collider on.
  frog_->SetSpriteRenderOrder(5);
  body->SetEnabled(false);
  frog_->SetDestination(Vector3{6, 5, 0});
  Step(3);
  EXPECT_EQ(group->SortingOrder(), 5) << "later paths leave the order alone";
  EXPECT_FALSE(body->Enabled());
}

TEST_F(FacadeTest, AnActionGivenAfterEasingWaitsForTheNextFinishedScaleIn) {
  LoadCast(R"(, {"id": "spot", "transform": {"position": [8, 5, 0]}},
      {"id": "act", "components": [{"type": "MovementAction", "fields": {"_destination": "@spot"}}]},
      {"id": "kid", "transform": {"position": [4, 2, 0]}, "components": [
        {"type": "EasingOnEnable", "fields": {"_randomOffset": 0, "_startsDisabled": false}},
        {"type": "CharacterMovement"},
        {"type": "CharacterEventHandler", "fields": {"_characterMovement": "@kid/CharacterMovement"}}]})");
  auto* kid = FindComponent<CharacterEventHandler>("kid");
  auto* easing = FindComponent<EasingOnEnable>("kid");
  auto* action = FindComponent<MovementAction>("act");
  // The scale-in is already running after the load, so the first order waits for that one.
  ASSERT_TRUE(easing->IsEasing());
  kid->SetDestinationAfterEasing(action);
  EXPECT_EQ(kid->GetIntent(), nullptr);
  StepSeconds(0.7f);
  EXPECT_EQ(kid->GetIntent(), action) << "after the scale-in that was running";

  kid->ResolveCurrentIntent();
  // The easing has finished, so there is nothing to wait out. The order stays pending until
  // another scale-in completes, however long that takes.
  kid->SetDestinationAfterEasing(action);
  StepSeconds(0.5f);
  EXPECT_EQ(kid->GetIntent(), nullptr) << "nothing eases: it waits";
  // The scale-out ends with the object inactive. The waiting order has to survive that, because
  // the scale-in after SetActive(true) is the one that delivers it.
  easing->Disable();
  StepSeconds(0.7f);
  ASSERT_FALSE(Find("kid")->ActiveSelf());
  EXPECT_EQ(kid->GetIntent(), nullptr) << "a finished scale-out is ignored";
  Find("kid")->SetActive(true);
  StepSeconds(0.7f);
  EXPECT_EQ(kid->GetIntent(), action);
}

TEST_F(FacadeTest, BadFacadeContentIsReportedAtLoadNamingTheField) {
  struct Case {
    const char* name;
    std::string object;
    std::string message;
  };
  // Each object has a single fault, with its other required fields filled in: the lord names its
  // movement and animator, so only the state is missing.
  const Case cases[] = {
      {"a walk-to action without destination",
       R"({"id": "act", "components": [{"type": "MovementAction"}]})",
       "object 'act': MovementAction: field '_destination': is not set"},
      {"a facade without movement",
       R"({"id": "h", "components": [{"type": "CharacterEventHandler"}]})",
       "object 'h': CharacterEventHandler: field '_characterMovement': is not set"},
      {"a beetle lord whose controller lacks the command state",
       R"({"id": "lord", "components": [
          {"type": "Animator", "fields": {"_controller": "asset:assets/characters/olm_without_turn.json"}},
          {"type": "CharacterMovement"}, {"type": "DevazuriruzoduEventHandler", "fields": {
          "_characterMovement": "@lord/CharacterMovement", "_animator": "@lord/Animator"}}]})",
       "object 'lord': DevazuriruzoduEventHandler: field '_animator': has no state \"Kaeferlord-command\""},
      {"an obstacle without a tag", R"({"id": "rock", "components": [{"type": "NavMeshDynamicObstacle"}]})",
       "object 'rock': NavMeshDynamicObstacle: field '_tagMask': is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error count runs on from case to case, so the difference is compared; the log is cleared
    // so that the message is counted for this case alone.
    int before = LoadErrors();
    Logs().Clear();
    LoadScene(R"({"objects": [)" + c.object + "]}");
    EXPECT_EQ(LoadErrors() - before, 1) << Logs().Text();
    EXPECT_EQ(Logs().Count(LogLevel::Error, c.message), 1) << Logs().Text();
  }
}

}  // namespace
