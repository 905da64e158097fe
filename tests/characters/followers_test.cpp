// Follower chains: joining, slots, shared permissions and leaving.
#include <gtest/gtest.h>

#include "character_fixture.h"

namespace {

class FollowerTest : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    NavMesh::AddNavMeshData({TestQuad(0, 0, 20, 10)});
    head_ = SpawnMember("frog", 2, 5, "CanBeFollowed", R"({"_speed": 3, "_areaMask": 17})");
    a_ = static_cast<Follower*>(SpawnMember("ant", 1, 2, "Follower", R"({"_speed": 1.5, "_stoppingDistance": 0.05, "_areaMask": 1})"));
    b_ = static_cast<Follower*>(SpawnMember("bee", 1, 8, "Follower", R"({"_speed": 1, "_stoppingDistance": 0.05, "_areaMask": 1})"));
    Step();  // Start runs the followers' start-up step
  }
  CanBeFollowed* SpawnMember(const std::string& id, float x, float y, const std::string& type,
                             const std::string& agent) {
    Spawn(id, x, y, agent,
          R"(, {"type": ")" + type + R"(", "fields": {"_characterMovement": "@)" + id + R"(/CharacterMovement"}})");
    return FindComponent<CanBeFollowed>(id);
  }
  CharacterMovement* Driver(CanBeFollowed* c) { return c->GetCharacterMovement(); }

  CanBeFollowed* head_ = nullptr;
  Follower* a_ = nullptr;
  Follower* b_ = nullptr;
};

TEST_F(FollowerTest, JoinersFormSingleFileAndTakeTheLeadsSpeed) {
  a_->StartFollowing(head_);
  b_->StartFollowing(head_);
  EXPECT_EQ(a_->GetLead(), head_);
  EXPECT_EQ(b_->GetLead(), a_) << "the second joins at the tail";
  EXPECT_EQ(head_->GetFollower(), a_);
  EXPECT_EQ(head_->GetLastFollower(), b_);
  EXPECT_FALSE(head_->_isFollowingPossible) << "the head takes no second follower behind it";
  EXPECT_TRUE(head_->IsFollowingPossible()) << "the tail accepts";
  EXPECT_FLOAT_EQ(Driver(a_)->GetAgent()->Speed(), 3);
  EXPECT_FLOAT_EQ(Driver(b_)->GetAgent()->Speed(), 3) << "b took a's speed, which is the head's";
  // Permissions spread over the chain: the head may use molehills.
  EXPECT_EQ(Driver(a_)->GetAreaMask(), 17);
  EXPECT_TRUE(Driver(a_)->CanTraverseAreaMask("Molehill"));
  EXPECT_TRUE(Driver(b_)->CanTraverseAreaMask("Molehill"));

  // A later change of the lead's speed is not passed on.
  Driver(head_)->GetAgent()->SetSpeed(4.5f);
  EXPECT_FLOAT_EQ(Driver(a_)->GetAgent()->Speed(), 3);

  // Leaving restores the leaver's speed and the mask of the member ahead to its own initial mask.
  Driver(a_)->AddAreaMask(6);
  b_->StopFollowing();
  EXPECT_EQ(b_->GetLead(), nullptr);
  EXPECT_FLOAT_EQ(Driver(b_)->GetAgent()->Speed(), 1);
  EXPECT_EQ(Driver(a_)->GetAreaMask(), 1) << "a's initial mask, not the shared one";
  EXPECT_EQ(Driver(b_)->GetAreaMask(), 1);
  EXPECT_TRUE(a_->IsFollowingPossible());
}

TEST_F(FollowerTest, FollowersWalkInSlotsBehindTheirLead) {
  a_->StartFollowing(head_);
  b_->StartFollowing(head_);
  Driver(head_)->MoveCharacterTo(Vector3{15, 5, 0});
  Step(60);
  Vector3 h = head_->Position(), pa = a_->Position(), pb = b_->Position();
  EXPECT_GT(h.x, pa.x);
  EXPECT_GT(pa.x, pb.x) << "single file";
  EXPECT_TRUE(Is<MovementState_Walking>(Driver(a_)));
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(Driver(head_)); }), 0);
  // The head arrived on its path: its cached velocity is zero, so its slot is itself.
  EXPECT_EQ(head_->GetSlotPosition({}, 0.5f), head_->Position());
  ASSERT_GT(StepUntil([&] { return Is<MovementState_Idle>(Driver(a_)) && Is<MovementState_Idle>(Driver(b_)); }), 0);
  // Each walked to the slot behind its lead as the lead arrived.
  EXPECT_NEAR(Vector2::Distance(a_->Position().XY(), head_->Position().XY()), 0.5f, 0.06f);
  EXPECT_NEAR(Vector2::Distance(b_->Position().XY(), a_->Position().XY()), 0.5f, 0.06f);
  EXPECT_TRUE(Is<MovementState_Idle>(Driver(a_)));
  EXPECT_TRUE(Is<MovementState_Idle>(Driver(b_)));
  EXPECT_FALSE(a_->_followingRoutine.IsRunning());
  EXPECT_FALSE(Driver(a_)->GetSpriteRenderer()->FlipX()) << "the lead is to the right";
}

// Disabling the component alone leaves the slot tracking running; a new request
// after enabling replaces that routine instead of starting a second one beside it.
TEST_F(FollowerTest, TrackingOutlivesAComponentDisableAndIsReplacedByTheNextRequest) {
  a_->StartFollowing(head_);
  Driver(head_)->MoveCharacterTo(Vector3{18, 5, 0});
  Step(20);
  ASSERT_TRUE(a_->_followingRoutine.IsRunning());
  a_->SetEnabled(false);
  EXPECT_TRUE(a_->_followingRoutine.IsRunning()) << "the handle still names the routine that moves it";
  Vector3 before = Driver(a_)->GetAgent()->Destination();
  Step(10);
  EXPECT_NE(Driver(a_)->GetAgent()->Destination(), before) << "and it keeps tracking the slot";

  a_->SetEnabled(true);
  Driver(head_)->MoveCharacterTo(Vector3{18, 8, 0});  // the lead's new path restarts the tracking
  Step(5);
  ASSERT_TRUE(a_->_followingRoutine.IsRunning());
  // Stopping ends the one tracking routine: the last move to the slot stands while the lead walks on.
  a_->StopMovement();
  EXPECT_FALSE(a_->_followingRoutine.IsRunning());
  Vector3 stopped = Driver(a_)->GetAgent()->Destination();
  Step(10);
  ASSERT_TRUE(Driver(head_)->IsMoving());
  EXPECT_EQ(Driver(a_)->GetAgent()->Destination(), stopped) << "no routine is left tracking";
}

TEST_F(FollowerTest, SlotIsBehindAMovingLead) {
  Driver(head_)->SetCachedVelocity({2, 0, 0});
  Vector3 slot = head_->GetSlotPosition({100, 100, 0}, 0.5f);
  EXPECT_NEAR(slot.x, head_->Position().x - 0.5f, 1e-5);
  EXPECT_NEAR(slot.y, head_->Position().y, 1e-5);
  Driver(head_)->SetCachedVelocity({0.000005f, 0, 0});
  EXPECT_EQ(head_->GetSlotPosition({}, 0.5f), head_->Position());
}

TEST_F(FollowerTest, RefusesJoinsThatCannotOrMustNotHappen) {
  // A scene closes a member to followers through its configured operation.
  ConfiguredEvent<> close;
  close.AddCall(head_, "IsBeingFollowed");
  ASSERT_EQ(close.CallCount(), 1u);
  close.Invoke();
  EXPECT_FALSE(head_->_isFollowingPossible);
  EXPECT_EQ(head_->GetFollower(), head_) << "it only closes the member";
  a_->StartFollowing(head_);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "Tried following frog but is says it can't be followed"), 1);
  EXPECT_EQ(a_->GetLead(), nullptr);
  head_->_isFollowingPossible = true;

  // a leads b; a leaves the head and b stays behind it. a joining "b's chain"
  // would put a behind its own follower: a loop.
  a_->StartFollowing(head_);
  b_->StartFollowing(a_);
  a_->StopFollowing();
  ASSERT_EQ(b_->GetLead(), a_);
  a_->StartFollowing(b_);
  EXPECT_EQ(a_->GetLead(), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "the chain would close into a loop"), 1);
  EXPECT_EQ(a_->GetLastFollower(), b_) << "the chain is still a line";

  // Joining its own tail is a no-op.
  b_->StartFollowing(a_);
  EXPECT_EQ(b_->GetLead(), a_);
}

}  // namespace
