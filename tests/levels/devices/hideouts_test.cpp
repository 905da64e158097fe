// Hideouts on the two-island level: a single spot with its timer sprite and
// events, and a group hiding of the frog and its line (greedy spots, ties to
// the earlier spot, too few spots, the group event after the lead's arrival,
// cancel rebuilding the line, swaps before and after hiding).
#include <gtest/gtest.h>

#include "devices_fixture.h"

namespace {

class HideoutsTest : public DevicesTest {
 protected:
  // The timer sprite object, inactive until a hiding shows it.
  static std::string Timer(const std::string& id) {
    return R"(, {"id": ")" + id + R"(", "active": false, "components": [{"type": "SpriteRenderer"},
        {"type": "HideoutTimer", "fields": {"_spriteRenderer": "@)" + id + R"(/SpriteRenderer"}}]})";
  }
  // A character that follows the frog's line from the start.
  static std::string LineMember(const std::string& id, float x, float y) {
    return ", " + CharacterJson(id, x, y, R"({"_speed": 3})",
                                R"(, {"type": "SortingGroup"}, {"type": "CharacterEventHandler", "fields": {)" +
                                    FacadeFields(id) + R"(}}, {"type": "Follower", "fields": {"_characterMovement": "@)" +
                                    id + R"(/CharacterMovement"}})");
  }
  static constexpr const char* kFrogLead =
      R"(, {"type": "CanBeFollowed", "fields": {"_characterMovement": "@frog/CharacterMovement"}})";

  // Joins the members to the frog's line, in order (after their first frame,
  // when the followers have taken their agents).
  void BuildLine(const std::vector<std::string>& members) {
    Step();
    for (const std::string& m : members) FindComponent<Follower>(m)->StartFollowing(FindComponent<CanBeFollowed>("frog"));
  }
  int Order(const std::string& id) { return FindComponent<SortingGroup>(id)->SortingOrder(); }
  Material* TimerMaterial(const std::string& id) { return FindComponent<HideoutTimer>(id)->TimerMaterial(); }
};

TEST_F(HideoutsTest, AHideoutHidesTheFrogShowsItsTimerAndFiresItsEventsAfterTheHidingTime) {
  LoadLevel(Timer("timer") + R"(, {"id": "spot", "transform": {"position": [5, 2, 0]}, "components": [
      {"type": "Hideout", "fields": {"_hideoutTimer": "@timer/HideoutTimer", "_OnHiding": "asset:assets/events/ping.json"}}]},
    {"id": "once", "components": [{"type": "HideoutEvent", "fields": {"_hideout": "@spot/Hideout",
       "_event": [{"target": "@counter/Counter", "method": "CountInt", "arg": 1}]}}]},
    {"id": "always", "components": [{"type": "HideoutEvent", "fields": {"_hideout": "@spot/Hideout",
       "_disableAfterwards": false, "_event": [{"target": "@counter/Counter", "method": "CountInt", "arg": 2}]}}]},
    {"id": "listen", "components": [{"type": "GameEventListener", "fields": {"Event": "asset:assets/events/ping.json",
       "Response": [{"target": "@counter/Counter", "method": "Count"}]}}]})");
  auto* spot = FindComponent<Hideout>("spot");
  auto* timer = FindComponent<HideoutTimer>("timer");

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    size_t callsBefore = counter_->calls.size();
    Tap(spot, frog_);
    ASSERT_GT(StepUntil([&] { return spot->IsHiding(); }), 0);
    EXPECT_EQ(Order("frog"), -10) << "drawn behind the hideout";
    EXPECT_TRUE(timer->Owner().ActiveSelf());
    ASSERT_EQ(TimerMaterial("timer"), FindComponent<SpriteRenderer>("timer")->GetMaterial())
        << "the sprite's own material";
    EXPECT_EQ(TimerMaterial("timer")->GetFloat("_alpha"), 1.0f);
    // The fill takes one second of frame time, then the fade a third of one.
    StepSeconds(0.5f);
    EXPECT_NEAR(TimerMaterial("timer")->GetFloat("_timer"), 0.5f, 0.05f);
    StepSeconds(0.55f);
    EXPECT_EQ(TimerMaterial("timer")->GetFloat("_timer"), 1.0f);
    EXPECT_TRUE(timer->IsFading());
    StepSeconds(0.4f);
    EXPECT_FALSE(timer->Owner().ActiveSelf()) << "the timer's object switches itself off after the fade";
    EXPECT_EQ(counter_->calls.size(), callsBefore) << "nothing before the hiding time";
    StepSeconds(0.6f);
    EXPECT_GT(counter_->calls.size(), callsBefore);
    EXPECT_NE(dynamic_cast<HideIntent*>(frog_->GetIntent()), nullptr) << "the intent stays current while hiding";
    frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{2, 5, 0}));
    ASSERT_GT(StepUntilSettled(frog_), 0);
    EXPECT_EQ(Order("frog"), 1) << "shown again once it set out";
  }
  // The game event and the repeating event on each hiding, the one-shot once.
  EXPECT_EQ(counter_->Count("Count"), 2);
  EXPECT_EQ(counter_->Count("1"), 1);
  EXPECT_EQ(counter_->Count("2"), 2);
}

TEST_F(HideoutsTest, CancellingFadesAFillingTimerAtOnceAndLeavesARunningFadeAlone) {
  LoadLevel(Timer("timer") + R"(, {"id": "spot", "transform": {"position": [5, 2, 0]}, "components": [
      {"type": "Hideout", "fields": {"_hideoutTimer": "@timer/HideoutTimer", "_hidingTime": 3}}]},
    {"id": "once", "components": [{"type": "HideoutEvent", "fields": {"_hideout": "@spot/Hideout",
       "_event": [{"target": "@counter/Counter", "method": "Count"}]}}]})");
  auto* spot = FindComponent<Hideout>("spot");
  auto* timer = FindComponent<HideoutTimer>("timer");
  struct Row {
    const char* name;
    float hiddenFor;  // seconds between arrival and the new order
    bool fresh;  // a new fade from full opacity, else the running one goes on
  };
  const Row rows[] = {
      {"while it fills: the fade starts from full opacity", 0.5f, true},
      {"during the fade: that fade runs on", 1.2f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Tap(spot, frog_);
    ASSERT_GT(StepUntil([&] { return spot->IsHiding(); }), 0);
    StepSeconds(r.hiddenFor);
    float alphaBefore = TimerMaterial("timer")->GetFloat("_alpha");
    frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{2, 5, 0}));
    EXPECT_FALSE(spot->IsHiding());
    EXPECT_FALSE(timer->IsFilling());
    EXPECT_TRUE(timer->IsFading());
    Step();
    float alpha = TimerMaterial("timer")->GetFloat("_alpha");
    if (r.fresh) {
      EXPECT_NEAR(alpha, 1 - 3 * kFrame, 1e-4f) << "one frame into a fade from 1";
    } else {
      EXPECT_LT(alphaBefore, 1.0f);
      EXPECT_NEAR(alpha, alphaBefore - 3 * kFrame, 1e-4f) << "the same fade, one frame on";
    }
    StepSeconds(0.4f);
    EXPECT_FALSE(timer->Owner().ActiveSelf());
    ASSERT_GT(StepUntilSettled(frog_), 0);
  }
  StepSeconds(3);
  EXPECT_EQ(counter_->Count(), 0) << "a cancelled hiding fires nothing";
}

TEST_F(HideoutsTest, TheNearestFreeSpotIsTakenAndTiesGoToTheEarlierOne) {
  // The frog stands at (2, 5): spots (5, 2) and (5, 8) are equally far.
  LoadLevel(R"(, {"id": "low", "transform": {"position": [5, 2, 0]}, "components": [{"type": "Hideout"}]},
    {"id": "high", "transform": {"position": [5, 8, 0]}, "components": [{"type": "Hideout"}]},
    {"id": "near", "transform": {"position": [3, 5, 0]}, "components": [{"type": "Hideout"}]})");
  auto spot = [&](const char* id) { return Ref<Hideout>(FindComponent<Hideout>(id)); };
  struct Row {
    const char* name;
    std::vector<Ref<Hideout>> spots;
    const char* expected;  // none: no slot
  };
  const Row rows[] = {
      {"a tie goes to the earlier spot", {spot("low"), spot("high")}, "low"},
      {"the tie the other way round", {spot("high"), spot("low")}, "high"},
      {"a strictly nearer later spot wins", {spot("low"), spot("near")}, "near"},
      {"no spot", {}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GroupHidingCoordinatorIntent intent(nullptr, r.spots);
    auto slot = intent.FindClosestHideout(frog_->GetTransform());
    if (!r.expected) {
      EXPECT_EQ(slot, nullptr);
      continue;
    }
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Hideout.Get(), FindComponent<Hideout>(r.expected));
    // A claimed slot is no longer free; claiming a slot twice, or none, is ignored.
    intent.AssignLeader(frog_, slot);
    intent.AssignLeader(newt_, slot);
    intent.AssignLeader(newt_, nullptr);
    ASSERT_EQ(intent.TakenHideouts().size(), 1u);
    EXPECT_EQ(intent.TakenHideouts()[0]->Character.Get(), frog_);
    EXPECT_EQ(intent.PossibleHideouts().size(), r.spots.size() - 1);
  }
}

TEST_F(HideoutsTest, AGroupHidesTheLeadAndItsLineAndTheEventFiresTheHidingTimeAfterTheLeadArrives) {
  // Two spots for the frog and two followers: the last in line gets none.
  LoadLevel(Timer("timer") + R"(, {"id": "group", "components": [{"type": "GroupHiding", "fields": {
        "_hideouts": ["@spotA/Hideout", "@spotB/Hideout"], "_hideoutTimer": "@timer/HideoutTimer",
        "_OnHiding": "asset:assets/events/number.json", "_index": 4, "_hidingTime": 1}}]},
      {"id": "spotA", "transform": {"position": [4, 2, 0]}, "components": [{"type": "Hideout"}]},
      {"id": "spotB", "transform": {"position": [8, 8, 0]}, "components": [{"type": "Hideout"}]},
      {"id": "listen", "components": [{"type": "IntGameEventListener", "fields": {
        "Event": "asset:assets/events/number.json", "Response": [{"target": "@counter/Counter", "method": "CountInt"}]}}]})" +
                LineMember("toad", 1, 5) + LineMember("eft", 1, 4),
            0, kFrogLead);
  BuildLine({"toad", "eft"});
  Step(30);
  auto* group = FindComponent<GroupHiding>("group");
  auto* toad = FindComponent<CharacterEventHandler>("toad");
  auto* eft = FindComponent<CharacterEventHandler>("eft");
  Tap(group, frog_);
  auto* intent = dynamic_cast<GroupHidingCoordinatorIntent*>(frog_->GetIntent());
  ASSERT_NE(intent, nullptr);
  // The frog takes the nearer spot A, the toad (first in line) the spot left.
  EXPECT_EQ(intent->GetHiddenCharacters(), (std::vector<CharacterEventHandler*>{frog_, toad}));
  EXPECT_EQ(intent->TakenHideouts()[0]->Hideout.Get(), FindComponent<Hideout>("spotA"));
  EXPECT_EQ(FindComponent<Follower>("toad")->GetLead(), nullptr) << "left the line";
  EXPECT_EQ(FindComponent<Follower>("eft")->GetLead(), nullptr) << "left the line without a spot";
  EXPECT_EQ(*intent->GetDestination(*eft), Position(eft)) << "no spot: its own position";

  // The group event comes the hiding time after the lead's arrival, while the
  // toad is still on its way.
  ASSERT_GT(StepUntil([&] { return group->IsHiding(); }), 0);
  EXPECT_GT(PlaneDistance(Position(toad), {8, 8, 0}), 1.0f) << "the toad is not there yet";
  EXPECT_EQ(Order("frog"), -10);
  EXPECT_EQ(Order("toad"), -10);
  EXPECT_NE(Order("eft"), -10) << "no spot, not hidden";
  EXPECT_TRUE(Find("timer")->ActiveSelf());
  StepSeconds(1 - 2 * kFrame);
  EXPECT_TRUE(counter_->calls.empty());
  StepSeconds(2 * kFrame);
  EXPECT_EQ(counter_->calls, (std::vector<std::string>{"4"}));
  EXPECT_TRUE(intent->IsHidden());

  // After hiding a swap moves no one.
  Vector3 toadAt = Position(toad);
  ASSERT_GT(StepUntil([&] { return PlaneDistance(Position(toad), {8, 8, 0}) < 0.2f; }), 0);
  toadAt = Position(toad);
  Swap();
  Step(10);
  EXPECT_LT(PlaneDistance(Position(toad), toadAt), 0.01f);

  // A new order cancels: the toad lines up behind the frog again, the eft,
  // taken out without a spot, is not put back.
  frog_->SetIntent(std::make_shared<MoveToPositionIntent>(Vector3{2, 5, 0}));
  EXPECT_EQ(FindComponent<Follower>("toad")->GetLead(), FindComponent<CanBeFollowed>("frog"));
  EXPECT_EQ(FindComponent<Follower>("eft")->GetLead(), nullptr);
  ASSERT_GT(StepUntilSettled(frog_), 0);
  EXPECT_EQ(Order("frog"), 1);
  EXPECT_EQ(Order("toad"), 1) << "draw order back to normal";
}

TEST_F(HideoutsTest, ASwapBeforeTheGroupHasHiddenSendsEveryMemberToItsSpotAgain) {
  LoadLevel(R"(, {"id": "group", "components": [{"type": "GroupHiding", "fields": {
        "_hideouts": ["@spotA/Hideout", "@spotB/Hideout"], "_hidingTime": 5}}]},
      {"id": "spotA", "transform": {"position": [6, 2, 0]}, "components": [{"type": "Hideout"}]},
      {"id": "spotB", "transform": {"position": [8, 8, 0]}, "components": [{"type": "Hideout"}]})" +
                LineMember("toad", 1, 5),
            0, kFrogLead);
  BuildLine({"toad"});
  Step(30);
  auto* toad = FindComponent<CharacterEventHandler>("toad");
  Tap(FindComponent<GroupHiding>("group"), frog_);
  Step(10);
  // A member stopped on its way is sent on again by the swap.
  toad->GetCharacterMovement()->StopMoving();
  Step(5);
  Vector3 stoppedAt = Position(toad);
  Swap();
  Step(20);
  EXPECT_GT(PlaneDistance(Position(toad), stoppedAt), 0.3f);
  ASSERT_GT(StepUntil([&] { return PlaneDistance(Position(toad), {8, 8, 0}) < 0.2f; }), 0);
}

TEST_F(HideoutsTest, ALeadWithoutFollowersHidesAlone) {
  LoadLevel(R"(, {"id": "group", "components": [{"type": "GroupHiding", "fields": {
        "_hideouts": ["@spotA/Hideout"], "_OnHiding": "asset:assets/events/number.json", "_index": 2,
        "_hidingTime": 0.5}}]},
      {"id": "spotA", "transform": {"position": [5, 3, 0]}, "components": [{"type": "Hideout"}]},
      {"id": "listen", "components": [{"type": "IntGameEventListener", "fields": {
        "Event": "asset:assets/events/number.json", "Response": [{"target": "@counter/Counter", "method": "CountInt"}]}}]})",
            0, kFrogLead);
  Tap(FindComponent<GroupHiding>("group"), frog_);
  ASSERT_GT(StepUntil([&] { return !counter_->calls.empty(); }), 0);
  EXPECT_EQ(counter_->calls, (std::vector<std::string>{"2"}));
  EXPECT_LT(PlaneDistance(Position(frog_), {5, 3, 0}), 0.2f);
}

}  // namespace
