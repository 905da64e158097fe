// The movement driver and its states on small meshes.
#include <gtest/gtest.h>

#include "character_fixture.h"

namespace {

// Records what one CharacterMovement raises from the moment the log is built: the kind name of
// each entered state, in order, and two counts. The callbacks capture this, so a log must stay at
// the address where it was constructed and may not be copied or moved while its subscriptions
// live.
struct EventLog {
  std::vector<std::string> states;
  int setDestination = 0, reached = 0;
  SubscriptionSet subs;
  explicit EventLog(CharacterMovement* m) {
    subs += m->OnStateEntered.Subscribe([this](MovementState& s) { states.push_back(s.KindName()); });
    subs += m->OnSetDestination.Subscribe([this] { ++setDestination; });
    subs += m->OnDestinationReached.Subscribe([this] { ++reached; });
  }
};

using Names = std::vector<std::string>;

TEST_F(CharacterTest, WalksToAPointAndComesToRest) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  CharacterMovement* m = Spawn("frog", 1, 5, R"({"_speed": 3, "_stoppingDistance": 0.1})");
  EventLog log(m);
  Animator* anim = FindComponent<Animator>("frog");
  EXPECT_TRUE(Is<MovementState_Idle>(m)) << "idle from creation, not entered";
  EXPECT_TRUE(log.states.empty());
  EXPECT_FALSE(m->GetAgent()->UpdateRotation());
  EXPECT_FLOAT_EQ(m->DefaultSpeed(), 3);

  m->MoveCharacterTo(Vector3{4, 5, 0});
  EXPECT_TRUE(Is<MovementState_Walking>(m));
  EXPECT_TRUE(anim->GetBool("walking"));
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_EQ(log.states, (Names{"MovementState_Walking", "MovementState_Idle"}));
  EXPECT_EQ(log.setDestination, 1);
  EXPECT_EQ(log.reached, 1);
  EXPECT_FALSE(anim->GetBool("walking"));
  // The walk ends _stoppingDistance short of the point: 4 - 0.1 = 3.9.
  EXPECT_NEAR(m->GetTransform().Position().x, 3.9f, 0.02f);
  EXPECT_EQ(m->GetCachedVelocity().SqrLength(), 0.0f) << "arrived on a path: the cached velocity is zero";
  EXPECT_FALSE(m->IsMoving());
}

TEST_F(CharacterTest, SecondOrderReplacesTheFirstRequest) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  CharacterMovement* m = Spawn("frog", 1, 5, R"({"_speed": 4})");
  EventLog log(m);
  // Both orders are given within one frame, before a path has been found for the first. Only the
  // second may leave a trace: a path end at y = 9 and a single OnSetDestination.
  m->MoveCharacterTo(Vector3{8, 5, 0});
  m->MoveCharacterTo(Vector3{1, 9, 0});
  Step();
  EXPECT_NEAR(m->GetAgent()->PathEndPosition().y, 9, 1e-3);
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_EQ(log.setDestination, 1);
  EXPECT_NEAR(m->GetTransform().Position().y, 9, 0.01f);
}

TEST_F(CharacterTest, APathEndingFarFromTheWantedPointIsNotFollowed) {
  // Mask 1 covers the default quad but not the water, whose bit is 8, so a path towards x = 18 can
  // get no further than the shore at x = 10, eight units short of the wanted point.
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10), TestQuad(10, 0, 20, 10, NavArea::Water)});
  CharacterMovement* m = Spawn("frog", 1, 5, R"({"_areaMask": 1})");
  EventLog log(m);
  m->MoveCharacterTo(Vector3{18, 5, 0});
  Step(3);
  EXPECT_EQ(log.setDestination, 0);
  EXPECT_FALSE(m->GetAgent()->HasPath()) << "cleared: the character stands where it is";
  EXPECT_TRUE(Is<MovementState_Walking>(m)) << "and stays walking until a new order";
  Step(30);
  EXPECT_NEAR(m->GetTransform().Position().x, 1, 0.01f);
}

TEST_F(CharacterTest, WaterTurnsWalkingIntoSwimmingAndBack) {
  // Land, water, land in a row, and mask 9 = 1 + 8 lets the agent cross both kinds. One order to x
  // = 28 therefore takes it through both changes of state.
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10), TestQuad(10, 0, 20, 10, NavArea::Water), TestQuad(20, 0, 30, 10)});
  CharacterMovement* m = Spawn("frog", 8, 5, R"({"_speed": 3, "_areaMask": 9})");
  EventLog log(m);
  Animator* anim = FindComponent<Animator>("frog");
  auto* rot = FindComponent<NavAgentRotation2D>("frog");
  m->MoveCharacterTo(Vector3{28, 5, 0});
  int entered = -1;
  int frames = StepUntil([&] {
    // entered is -1 on land, becomes 0 in the check that first sees the water bit, and grows by
    // one per check after that. It is updated before the state is tested, so a switch in the very
    // frame of arrival reads as 0.
    if (entered < 0 && NavMeshAreaChecker::GetCurrentArea(*m->GetAgent()) == 8) entered = 0;
    else if (entered >= 0) ++entered;
    return Is<MovementState_Swimming>(m);
  });
  // This has to come before the limit on entered: that value is still -1 if the water was never
  // reached, and -1 would pass the comparison.
  ASSERT_GT(frames, 0);
  EXPECT_LE(entered, 5) << "swimming within five frames of reaching the water";
  EXPECT_TRUE(anim->GetBool("swimming"));
  EXPECT_NE(rot->Behaviour(), nullptr) << "the smooth rotation is installed";
  // The new path shows up a frame after the state changes. OnSetDestination then stands at 2: once
  // for the order on land, once for the path found again as a swimmer.
  Step();
  EXPECT_NEAR(m->GetAgent()->PathEndPosition().x, 28, 1e-3) << "re-pathed to the same destination";
  EXPECT_EQ(log.setDestination, 2);

  ASSERT_GT(StepUntil([&] { return Is<MovementState_Walking>(m); }), 0);
  EXPECT_FALSE(anim->GetBool("swimming"));
  EXPECT_EQ(rot->Behaviour(), nullptr);
  EXPECT_EQ(m->GetTransform().LocalRotation(), Quaternion::Identity());
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_NEAR(m->GetTransform().Position().x, 28, 0.01f);
}

TEST_F(CharacterTest, FleeingFromSwimmingUndoesTheSwimmingSettingsOnce) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 20, 10, NavArea::Water)});
  CharacterMovement* m = Spawn("frog", 2, 5, R"({"_speed": 2, "_areaMask": 9})");
  Animator* anim = FindComponent<Animator>("frog");
  auto* rot = FindComponent<NavAgentRotation2D>("frog");
  m->SetNewState(m->MakeState<MovementState_Swimming>());
  m->MoveCharacterTo(Vector3{10, 5, 0});
  Step(20);
  ASSERT_TRUE(anim->GetBool("swimming"));
  ASSERT_NE(rot->Behaviour(), nullptr);

  // From outside the states, as the command facade does.
  m->SetNewState(m->MakeState<MovementState_Fleeing>(Vector3{18, 5, 0}));
  EXPECT_FALSE(anim->GetBool("swimming"));
  EXPECT_EQ(rot->Behaviour(), nullptr);
  EXPECT_EQ(m->GetTransform().LocalRotation(), Quaternion::Identity());
  // Fleeing scales both speeds by 1.5: the agent's from 2 to 3, the animator's from 1 to 1.5.
  EXPECT_FLOAT_EQ(m->GetAgent()->Speed(), 3.0f);
  EXPECT_FLOAT_EQ(anim->Speed(), 1.5f);
  EXPECT_TRUE(anim->GetBool("walking"));

  m->MoveCharacterTo(Vector3{2, 2, 0});  // ignored while fleeing
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_NEAR(m->GetTransform().Position().x, 18, 0.01f);
  EXPECT_FLOAT_EQ(m->GetAgent()->Speed(), 2.0f) << "speed restored on the exit";
  EXPECT_FLOAT_EQ(anim->Speed(), 1.0f);
  EXPECT_FALSE(anim->GetBool("walking"));
}

TEST_F(CharacterTest, StuckSwimmerIsNudgedAndArrivalIsReportedOnce) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 20, 10, NavArea::Water)});
  CharacterMovement* m = Spawn("frog", 2, 5, R"({"_speed": 3, "_areaMask": 9})");
  EventLog log(m);
  m->SetNewState(m->MakeState<MovementState_Swimming>());
  m->MoveCharacterTo(Vector3{15, 5, 0});
  Step(10);
  int found = log.setDestination;
  NavAgent* agent = m->GetAgent();
  agent->SetIsStopped(true);  // held in place with a path: stuck
  Vector3 before = m->GetTransform().Position();
  // A stopped agent doesn't advance along its path, so a change of position in these frames comes
  // from the nudge. The bound only asks for a measurable shift.
  Step(16);
  EXPECT_GT(Vector3::Distance(m->GetTransform().Position(), before), 0.004f) << "nudged off the nearest edge";
  Step(2);
  EXPECT_EQ(log.setDestination, found + 1) << "and re-pathed to the same point";
  EXPECT_NEAR(agent->PathEndPosition().x, 15, 1e-3);

  agent->SetIsStopped(false);
  ASSERT_GT(StepUntil([&] { return log.reached > 0; }), 0);
  // Taken right after the arrival report. A swimmer keeps its last velocity, unlike the walker in
  // the first test, whose cached velocity drops to zero on arrival.
  Vector3 cached = m->GetCachedVelocity();
  Step(30);
  EXPECT_EQ(log.reached, 1) << "one report per arrival";
  EXPECT_TRUE(Is<MovementState_Swimming>(m)) << "a swimmer stays swimming";
  EXPECT_GT(cached.SqrLength(), 0.0f) << "the last velocity is kept";
  EXPECT_EQ(m->GetCachedVelocity(), cached);
  EXPECT_FALSE(FindComponent<Animator>("frog")->GetBool("walking"));
}

TEST_F(CharacterTest, DeepSleepIgnoresOrdersUntilTheJourneyStarts) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  CharacterMovement* m = Spawn("frog", 1, 5);
  Animator* anim = FindComponent<Animator>("frog");
  auto sleep = m->MakeState<MovementState_DeepSleep>();
  m->SetNewState(sleep);
  EXPECT_EQ(anim->CurrentStateName(), "Vevazu_Sleeping");
  m->MoveCharacterTo(Vector3{5, 5, 0});
  Step(5);
  EXPECT_TRUE(Is<MovementState_DeepSleep>(m));
  sleep->StartJourney();
  EXPECT_EQ(anim->CurrentStateName(), "Vevazu_Idle");
  EXPECT_TRUE(Is<MovementState_Idle>(m));
  // The same order that was dropped during sleep now starts a walk, so it was the state that
  // refused it and not the destination.
  m->MoveCharacterTo(Vector3{5, 5, 0});
  EXPECT_TRUE(Is<MovementState_Walking>(m));
}

TEST_F(CharacterTest, OrdersToASwitchedOffAgentAreDroppedAndItCountsAsMoving) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  CharacterMovement* m = Spawn("frog", 1, 5);
  EXPECT_FALSE(m->IsMoving());
  m->GetAgent()->SetEnabled(false);
  EXPECT_TRUE(m->IsMoving()) << "carried characters count as moving";
  m->MoveCharacterTo(Vector3{5, 5, 0});
  EXPECT_TRUE(Is<MovementState_Idle>(m));
}

TEST_F(CharacterTest, AWalkerOnALinkHandsOverToTheLinkState) {
  // A link of the default area type, a jump: the link state installs the jump.
  NavMesh::AddNavMeshData({TestQuad(0, 0, 9, 10), TestQuad(11, 0, 20, 10)});
  // The quads leave a gap between x = 9 and x = 11, and this link from x = 8 to x = 12 is the only
  // way across.
  LoadScene(R"({"objects": [{"id": "hop", "components": [{"type": "NavMeshLink",
      "fields": {"_startPoint": [8, 5, 0], "_endPoint": [12, 5, 0]}}]}]})");
  CharacterMovement* m = Spawn("frog", 1, 5, R"({"_speed": 4})");
  EventLog log(m);
  m->MoveCharacterTo(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  // MovementState_NavMeshLink is a stop in between: the walker hands over to it, it hands over to
  // the jump, and after landing a new walking state carries on to the original destination.
  EXPECT_EQ(log.states,
            (Names{"MovementState_Walking", "MovementState_NavMeshLink", "MovementState_Jumping", "MovementState_Walking",
                   "MovementState_Idle"}));
  EXPECT_NEAR(m->GetTransform().Position().x, 19, 0.01f);
}

TEST_F(CharacterTest, AreaMasksAndAreaQueries) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10), TestQuad(10, 0, 20, 10, NavArea::Water)});
  CharacterMovement* m = Spawn("frog", 1, 5, R"({"_areaMask": 9})");
  CharacterMovement* other = Spawn("toad", 2, 5, R"({"_areaMask": 1})");
  EXPECT_EQ(m->GetAreaMask(), 9);
  EXPECT_FALSE(m->CanTraverseAreaMask("Molehill"));
  // 36 modulo 32 is 4, so bit 4 is set: 9 | 16 = 25.
  m->AddAreaMask(4 + 32);  // taken modulo 32
  EXPECT_EQ(m->GetAgent()->AreaMask(), 9 | 16);
  EXPECT_TRUE(m->CanTraverseAreaMask("Molehill"));
  EXPECT_TRUE(CharacterMovement::HasAreaMask({m, other}, "Molehill"));
  // The static form reaches every movement in the list and takes the area by name. SpecialMolehill
  // adds bit 6, which is 64: the second character goes from 1 to 65.
  CharacterMovement::AddAreaMask({m, other}, "SpecialMolehill");
  EXPECT_EQ(other->GetAgent()->AreaMask(), 1 | 64);
  m->ResetAreaMask();
  EXPECT_EQ(m->GetAgent()->AreaMask(), 9);

  // Despite its name GetAreaIndex returns the area's mask bit, 1 for the default area and 8 for
  // water, and 0 where there is no mesh, as at x = 25.
  EXPECT_EQ(NavMeshAreaChecker::GetAreaIndex({5, 5, 0}), 1);
  EXPECT_EQ(NavMeshAreaChecker::GetAreaIndex({15, 5, 0}), 8);
  EXPECT_EQ(NavMeshAreaChecker::GetAreaIndex({25, 5, 0}), 0);
  EXPECT_TRUE(NavMeshAreaChecker::IsOnArea({15, 5, 0}, 8));
  // The value is compared for equality, not as a mask: 9 contains the water bit and still doesn't
  // match.
  EXPECT_FALSE(NavMeshAreaChecker::IsOnArea({15, 5, 0}, 9));
  EXPECT_EQ(NavMeshAreaChecker::GetCurrentArea(*m->GetAgent()), 1);
}

TEST_F(CharacterTest, MovementRelays) {
  NavMesh::AddNavMeshData({TestQuad(0, 0, 10, 10)});
  CharacterMovement* m = Spawn("frog", 1, 5, "{}", R"(, {"type": "CanBeFollowed"})");
  LoadScene(R"({"objects": [
    {"id": "onWalk", "components": [{"type": "ListenToMovementState", "fields": {"_movement": null, "_movementState": "Walking"}}]},
    {"id": "order", "components": [{"type": "UpdateSpriteRenderOrder",
       "fields": {"_spriteRenderState": {"Layer": "Objects", "Order": 7}}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* listen = FindComponent<ListenToMovementState>("onWalk");
  auto* order = FindComponent<UpdateSpriteRenderOrder>("order");
  int fired = 0;
  Subscription s = listen->_onListenedState.AddListener([&] { ++fired; });
  listen->_movement = m;
  order->_characterMovement = m;
  order->_spriteRenderer = m->GetSpriteRenderer();
  // Both relays were loaded without their references. Switching them off and on after the fields
  // are filled makes them start over with the movement in place.
  Find("onWalk")->SetActive(false);
  Find("onWalk")->SetActive(true);
  Find("order")->SetActive(false);
  Find("order")->SetActive(true);

  m->SetNewState(m->MakeState<MovementState_Idle>());
  EXPECT_EQ(fired, 0) << "idle is not walking";
  m->MoveCharacterTo(Vector3{5, 5, 0});
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(Find("onWalk")->ActiveSelf()) << "fires once: deactivated afterwards";
  EXPECT_EQ(m->GetSpriteRenderer()->SortingLayerName(), "Default");
  Step(2);
  EXPECT_EQ(m->GetSpriteRenderer()->SortingLayerName(), "Objects");
  EXPECT_EQ(m->GetSpriteRenderer()->SortingOrder(), 7);
  EXPECT_FALSE(Find("order")->ActiveSelf());
}

}  // namespace
