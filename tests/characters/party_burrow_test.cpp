// The party burrow: the frog and its followers through a special molehill.
#include <gtest/gtest.h>

#include "character_fixture.h"

namespace {

class PartyBurrowTest : public CharacterTest {
 protected:
  // Two islands joined by the special-molehill link "burrow" from (8, 5) to
  // (12, 5); the frog at (2, 5) with `followers` characters following it.
  CharacterMovement* Level(int followers) {
    // The islands are two units apart, so a path to the right-hand one has to use the link. Its
    // _area 6 is what makes it a special molehill, bit 64 in an area mask.
    NavMesh::AddNavMeshData({TestQuad(0, 0, 9, 10), TestQuad(11, 0, 20, 10)});
    std::string objects = R"({"id": "burrow", "components": [{"type": "NavMeshLink",
        "fields": {"_startPoint": [8, 5, 0], "_endPoint": [12, 5, 0], "_area": 6}}]},)" +
                          CharacterJson("frog", 2, 5, R"({"_speed": 4})",
                                        R"(, {"type": "CanBeFollowed", "fields": {"_characterMovement": "@frog/CharacterMovement"}})");
    for (int i = 0; i < followers; ++i) {
      std::string id = "member" + std::to_string(i);
      objects += "," + CharacterJson(id, 1.0f - static_cast<float>(i) * 0.5f, 5, R"({"_speed": 4})",
                                     R"(, {"type": "Follower", "fields": {"_characterMovement": "@)" + id +
                                         R"(/CharacterMovement"}})");
    }
    LoadScene(R"({"objects": [)" + objects + "]}");
    EXPECT_EQ(LoadErrors(), 0) << Logs().Text();
    Find("frog")->SetTag("Player");
    // The lead gets a scale of its own, so that a member brought back at 0.8 can be told from one
    // brought back at its own size.
    Find("frog")->GetTransform().SetLocalScale({0.8f, 0.8f, 1});
    for (int i = 0; i < followers; ++i) {
      FindComponent<Animator>("member" + std::to_string(i))->SetController(controller_);
      Step();
      FindComponent<Follower>("member" + std::to_string(i))->StartFollowing(FindComponent<CanBeFollowed>("frog"));
    }
    FindComponent<Animator>("frog")->SetController(controller_);
    return FindComponent<CharacterMovement>("frog");
  }
  // Null while the movement is in another state. The pointer doesn't keep the state alive; a test
  // that uses it across a change of state has to hold GetStateShared as well.
  MovementState_SpecialMolehill* Burrow(CharacterMovement* m) {
    return dynamic_cast<MovementState_SpecialMolehill*>(m->GetState());
  }
};

TEST_F(PartyBurrowTest, TheFrogAloneAndWithTwoFollowers) {
  // 0.5 s for the lead plus 0.5 s per member each way.
  for (int followers : {0, 2}) {
    SCOPED_TRACE(std::to_string(followers) + " followers");
    // gtest has set the fixture up once already. Each round tears it down and builds it again, so
    // the second level doesn't start with objects and meshes from the first, and gtest's final
    // TearDown still has a fixture to clear.
    TearDown();
    SetUp();
    CharacterMovement* m = Level(followers);
    auto* lead = FindComponent<CanBeFollowed>("frog");
    ASSERT_EQ(MovementState_SpecialMolehill::GetParty(lead).size(), static_cast<size_t>(followers));
    int entered = 0;
    Subscription s = m->OnStateEntered.Subscribe([&](MovementState& st) {
      if (dynamic_cast<MovementState_SpecialMolehill*>(&st)) ++entered;
    });
    m->MoveCharacterTo(Vector3{19, 5, 0});
    ASSERT_GT(StepUntil([&] { return Burrow(m) != nullptr; }), 0);
    EXPECT_EQ(entered, 1) << "announced once: how level scripts notice the burrow";
    auto state = m->GetStateShared();  // kept across the hand-over below
    auto* burrow = Burrow(m);

    Step(10);
    burrow->ResumeTraversal();  // too early: ignored
    m->MoveCharacterTo(Vector3{3, 2, 0});  // ignored throughout
    int frames = 10 + StepUntil([&] { return burrow->IsWaiting(); });
    // Each way takes 0.5 s for the lead and 0.5 s per member: 0.5 s alone, 1.5 s with two. The
    // tolerance is two frames plus one per member.
    float phases = 0.5f * static_cast<float>(1 + followers);
    EXPECT_NEAR(static_cast<float>(frames) * kFrame, phases, (2 + followers) * kFrame);
    EXPECT_EQ(m->GetTransform().LocalScale(), Vector3{}) << "the lead hidden";
    // Members are hidden, switched off and already placed at the exit while the party waits,
    // whereas the lead itself stays at the link's start.
    for (int i = 0; i < followers; ++i) {
      SceneObject* member = Find("member" + std::to_string(i));
      EXPECT_EQ(member->GetTransform().LocalScale(), Vector3{});
      EXPECT_FALSE(member->GetComponent<NavAgent>()->Enabled());
      EXPECT_NEAR(member->GetTransform().Position().x, 12, 1e-4f) << "put at the far end";
    }
    Step(120);
    EXPECT_TRUE(Burrow(m) && burrow->IsWaiting()) << "nothing but ResumeTraversal ends the wait";

    burrow->ResumeTraversal();
    Step(10);
    // If this restarted the exit, the count below would come out about ten frames longer, beyond
    // the two to four frames allowed.
    burrow->ResumeTraversal();  // repeated: ignored, the exit is not restarted
    frames = 10 + StepUntil([&] { return Is<MovementState_Walking>(m); });
    EXPECT_NEAR(static_cast<float>(frames) * kFrame, phases, (2 + followers) * kFrame);
    EXPECT_EQ(m->GetTransform().LocalScale(), (Vector3{0.8f, 0.8f, 1})) << "the lead restored exactly";
    for (int i = 0; i < followers; ++i) {
      SceneObject* member = Find("member" + std::to_string(i));
      EXPECT_TRUE(member->GetComponent<NavAgent>()->Enabled());
      Vector3 scale = member->GetTransform().LocalScale();
      EXPECT_NEAR(scale.x, 0.8f, 0.05f) << "restored to the lead's scale, not its own";
      EXPECT_NEAR(scale.z, 1.0f, 0.05f);
    }
    ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
    EXPECT_NEAR(Vector2::Distance(m->GetTransform().Position().XY(), {19, 5}), 0, 0.05f)
        << "on to the destination held underground";
  }
}

TEST_F(PartyBurrowTest, CompleteLinkMovesTheWaitingPartyToTheExit) {
  CharacterMovement* m = Level(1);
  m->MoveCharacterTo(Vector3{19, 5, 0});
  // Burrow is tested first because it returns null until the frog has entered the link.
  ASSERT_GT(StepUntil([&] { return Burrow(m) && Burrow(m)->IsWaiting(); }), 0);
  auto state = m->GetStateShared();
  auto* burrow = Burrow(m);
  EXPECT_NEAR(m->GetTransform().Position().x, 8, 1e-3f) << "the lead waits at the link's start";
  // The lead jumps from x = 8 to x = 12 within the call, with no frame in between, and the agent
  // is off the link afterwards. ResumeTraversal then has to bring the party out from there instead
  // of crossing again.
  burrow->CompleteLink();
  EXPECT_NEAR(m->GetTransform().Position().x, 12, 1e-3f);
  EXPECT_FALSE(m->GetAgent()->IsOnOffMeshLink());
  burrow->ResumeTraversal();
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(m); }), 0);
  EXPECT_NEAR(m->GetTransform().Position().x, 19, 0.05f);
  EXPECT_TRUE(FindComponent<NavAgent>("member0")->Enabled());
  EXPECT_GT(FindComponent<NavAgent>("member0")->GetTransform().Position().x, 11) << "the member came out over there";
}

}  // namespace
