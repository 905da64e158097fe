// The traversal points and level devices on the two-island level: molehills and
// ladders hand the character on through their link one frame after arrival (or
// stop it), exit offsets are rescaled, a ladder end off the mesh is reported,
// the light socket fires once and goes untappable, the hose stays connected,
// and the glade puts the frog to sleep and wakes it.
#include <gtest/gtest.h>

#include "devices_fixture.h"

namespace {

class DevicesLevel : public DevicesTest {
 protected:
  // Two paired ends at (8, y) and (12, y) of `type`, joined by a link of `area`;
  // the far end's exit offset is `farExit`.
  static std::string Pair(const std::string& type, const std::string& pairField, float y, int area,
                          const std::string& farExit, bool farActive = true) {
    // The text begins with a comma because LoadLevel appends it to its own list of objects. The
    // ids near, far and link are fixed, so a level can hold one such pair. The link spans the gap
    // between the islands, x 9 to 11, and is what makes the far end reachable. The near end leads
    // out towards negative x, back onto its own island.
    std::string ys = std::to_string(y);
    return R"(, {"id": "near", "transform": {"position": [8, )" + ys + R"(, 0]}, "components": [{"type": ")" + type +
           R"(", "fields": {")" + pairField + R"(": "@far/)" + type + R"(", "_exitDirection": [-0.25, 0, 0]}}]},
      {"id": "far", "active": )" + (farActive ? "true" : "false") + R"(, "transform": {"position": [12, )" + ys +
           R"(, 0]}, "components": [{"type": ")" + type + R"(", "fields": {")" + pairField + R"(": "@near/)" + type +
           R"(", "_exitDirection": )" + farExit + R"(}}]},
      {"id": "link", "components": [{"type": "NavMeshLink", "fields": {"_startPoint": [8, )" + ys +
           R"(, 0], "_endPoint": [12, )" + ys + R"(, 0], "_area": )" + std::to_string(area) + "}}]}";
  }
};

TEST(ExitOffsets, AreRescaledToAQuarterInTheirOwnDirection) {
  struct Case {
    Vector3 configured, expected;
  };
  // The offset is scaled to length 0.25 whether it was longer or shorter: (3, 4) has length 5, so
  // it is multiplied by 0.05 and becomes (0.15, 0.2). An offset too short to have a usable
  // direction becomes zero instead of being blown up.
  const Case cases[] = {
      {{2, 0, 0}, {0.25f, 0, 0}},
      {{0.25f, 0, 0}, {0.25f, 0, 0}},
      {{0, -0.1f, 0}, {0, -0.25f, 0}},
      {{3, 4, 0}, {0.15f, 0.2f, 0}},
      {{1e-6f, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Vector3 r = RescaledExitOffset(c.configured);
    EXPECT_NEAR(r.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(r.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(r.z, c.expected.z, 1e-6f);
  }
}

TEST_F(DevicesLevel, AMolehillSendsTheCharacterUndergroundOneFrameAfterArrivalOrStopsIt) {
  struct Case {
    const char* name;
    bool frog;         // else the newt, which may not use molehills
    bool partnerActive;
    Vector2 end;
    bool underground;  // a molehill crossing happened
  };
  const Case cases[] = {
      {"frog, partner active: out 0.25 beside the partner", true, true, {12.25f, 5}, true},
      {"frog, partner inactive: stops at the hill", true, false, {8, 5}, false},
      {"character without the molehill area: stops at the hill", false, true, {8, 5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh engine and level. The framework has already called SetUp for the
    // first round and calls TearDown after the last, so tearing down first keeps the calls paired.
    TearDown();
    SetUp();
    // The newt's agent lacks area 4 ("Molehill").
    LoadLevel(Pair("Molehill", "_otherHill", 5, NavArea::Molehill, "[2, 0, 0]", c.partnerActive), 0, "",
              R"({"_speed": 3, "_areaMask": -17})");
    // The area mask -17 has each bit set except bit 4 (value 16), so the newt can walk but has no
    // path through the molehill link.
    CharacterEventHandler* who = c.frog ? static_cast<CharacterEventHandler*>(frog_) : newt_;
    CharacterMovement* m = who->GetCharacterMovement();
    m->GetTransform().SetPosition({2, 5, 0});
    // The newt starts in the row y 8. The agent is warped along with the transform so that both
    // agree on the start, and both characters then walk the same six units.
    m->GetAgent()->Warp({2, 5, 0});
    bool crossed = false;
    // The crossing is over long before the character settles, so the flag remembers that the state
    // was entered at some time during the round.
    Subscription s = m->OnStateEntered.Subscribe(
        [&](MovementState& st) { crossed = crossed || typeid(st) == typeid(MovementState_MoleHill); });
    Tap(FindComponent<Molehill>("near"), who);
    ASSERT_NE(dynamic_cast<MolehillIntent*>(who->GetIntent()), nullptr);
    // The molehill intent ends on arrival in each case, replaced by the queued move or by a stop.
    // A result above 0 means the condition was met before the frame limit.
    ASSERT_GT(StepUntil([&] { return !dynamic_cast<MolehillIntent*>(who->GetIntent()); }), 0);
    EXPECT_LT(PlaneDistance(Position(who), {8, 5, 0}), 0.16f) << "arrived at the clicked hill";
    if (c.underground) {
      EXPECT_EQ(who->GetIntent(), nullptr) << "cancelled in favour of the queued move";
      EXPECT_TRUE(Is<MovementState_Idle>(m)) << "not yet on its way";
      // The move onwards starts in the next frame. Until then the character stands without an
      // intent, which is a state other code can see.
      Step();
      ASSERT_TRUE(Is<MovementState_Walking>(m)) << "the plain move, one frame on";
      Vector3 to = static_cast<MovementState_Walking*>(m->GetState())->Destination();
      // The scene asks for an exit of 2, which would end at x 14. The rescaled exit ends at 12 +
      // 0.25.
      EXPECT_NEAR(PlaneDistance(to, {12.25f, 5, 0}), 0, 1e-4f);
    }
    ASSERT_GT(StepUntilSettled(who), 0);
    EXPECT_LT(PlaneDistance(Position(who), c.end), 0.05f);
    EXPECT_EQ(crossed, c.underground);
  }
}

TEST_F(DevicesLevel, ASwapWhileWalkingToAPairedEndRecalculatesAndALostEndIsCancelled) {
  LoadLevel(Pair("Molehill", "_otherHill", 5, NavArea::Molehill, "[0.25, 0, 0]"));
  Tap(FindComponent<Molehill>("near"), frog_);
  // The walk is 6 units at speed 3, about two seconds, so the frog is still under way when the
  // mesh is swapped.
  Step(20);
  Vector3 before = Position(frog_);
  Swap();
  ASSERT_NE(dynamic_cast<MolehillIntent*>(frog_->GetIntent()), nullptr) << "still valid";
  EXPECT_TRUE(Is<MovementState_Walking>(frog_->GetCharacterMovement())) << "re-issued from where it stands";
  // The frog has kept moving forward across the swap and was not sent back to its start.
  EXPECT_GT(Position(frog_).x, before.x);
  ASSERT_GT(StepUntilSettled(frog_), 0);
  EXPECT_LT(PlaneDistance(Position(frog_), {12.25f, 5, 0}), 0.05f);

  // The far end destroyed while walking back: invalid at the next swap.
  Tap(FindComponent<Molehill>("far"), frog_);
  Step(5);
  Object::Destroy(Find("near"));
  // The destruction has to take effect before the intent is asked whether it is still valid.
  Step();
  auto* intent = dynamic_cast<MolehillIntent*>(frog_->GetIntent());
  ASSERT_NE(intent, nullptr);
  // Losing the partner does not remove the intent. It stays current although invalid, until the
  // swap below checks it and cancels it.
  EXPECT_FALSE(intent->IsValid(*frog_));
  Swap();
  EXPECT_EQ(frog_->GetIntent(), nullptr);
}

TEST_F(DevicesLevel, ALadderClimbsToItsPartnersExitAQuarterBesideIt) {
  // An exit written as 2 and one written as 0.25 must lead to the same place, since the length in
  // the scene carries no meaning.
  for (const char* exit : {"[2, 0, 0]", "[0.25, 0, 0]"}) {
    SCOPED_TRACE(exit);
    TearDown();
    SetUp();
    LoadLevel(Pair("LongLadder", "_ladderEnd", 3, NavArea::Ladder, exit));
    Tap(FindComponent<LongLadder>("near"), frog_);
    ASSERT_GT(StepUntilSettled(frog_), 0);
    EXPECT_LT(PlaneDistance(Position(frog_), {12.25f, 3, 0}), 0.05f);
    // The level registers the stub under ICameraFollowRequest, where the ladder finds it. The
    // fixture is rebuilt for each round, so this counts a single climb.
    EXPECT_EQ(FindComponent<FollowRequestStub>("camera")->requests, 1) << "the frog asked the camera to follow";
  }
}

TEST_F(DevicesLevel, ALadderEndOffTheMeshIsReportedOnceAndWalkedToItself) {
  LoadLevel(Pair("LongLadder", "_ladderEnd", 3, NavArea::Ladder, "[0.25, 0, 0]", false) +
            R"(, {"id": "gap", "transform": {"position": [10, 1, 0]}, "components": [
                 {"type": "LongLadder", "fields": {"_ladderEnd": "@near/LongLadder"}}]})");
  // The end at x 10 lies in the middle of the gap, one unit from either island and so beyond the
  // search distance of 0.5.
  auto* gap = FindComponent<LongLadder>("gap");
  // The second tap looks for the mesh again and must fall back to the same point without repeating
  // the error.
  for (int tap = 0; tap < 2; ++tap) {
    Tap(gap, frog_);
    auto dest = frog_->GetIntent()->GetDestination(*frog_);
    ASSERT_TRUE(dest.has_value());
    EXPECT_EQ(*dest, (Vector3{10, 1, 0})) << "the end's own position, not the origin";
  }
  EXPECT_EQ(Logs().Count(LogLevel::Error,
                         "LongLadder on 'gap': no navigation mesh within 0.5 of the ladder end; characters walk to "
                         "the end itself"),
            1);
  // The foot of an end on the mesh is the mesh point, and an inactive partner
  // stops the character there.
  Tap(FindComponent<LongLadder>("near"), frog_);
  ASSERT_GT(StepUntilSettled(frog_), 0);
  EXPECT_LT(PlaneDistance(Position(frog_), {8, 3, 0}), 0.16f);
}

TEST_F(DevicesLevel, ALightSocketPluggedInRaisesItsIdOnceAndCannotBeTappedAgain) {
  LoadLevel(R"(, {"id": "plug", "transform": {"position": [5, 2, 0]}, "components": [
      {"type": "CircleCollider2D", "fields": {"_radius": 0.3}},
      {"type": "Lightplug", "fields": {"_collider": "@plug/CircleCollider2D", "_textureOff": "@off", "_textureOn": "@on",
         "_pluggedInEvent": "asset:assets/events/number.json", "_id": 7}}]},
    {"id": "off", "parent": "plug", "active": false}, {"id": "on", "parent": "plug"},
    {"id": "listen", "components": [{"type": "IntGameEventListener", "fields": {
       "Event": "asset:assets/events/number.json", "Response": [{"target": "@counter/Counter", "method": "CountInt"}]}}]})");
  auto* plug = FindComponent<Lightplug>("plug");
  auto* collider = FindComponent<CircleCollider2D>("plug");
  // The scene starts with the "on" picture active and the "off" one inactive, the reverse of what
  // is expected here, so the socket must set both by itself.
  Step();
  EXPECT_FALSE(collider->Enabled()) << "unreachable until prepared";
  EXPECT_TRUE(Find("off")->ActiveSelf());
  EXPECT_FALSE(Find("on")->ActiveSelf());
  plug->Prepare();
  EXPECT_TRUE(collider->Enabled());
  // Tap hands the intent over directly and does not go through the collider. That is why the
  // collider is checked separately, before and after.
  Tap(plug, frog_);
  ASSERT_GT(StepUntilSettled(frog_), 0);
  // The id travels from the socket through the number event and its listener to CountInt, which
  // records it as text. A single entry shows that it was raised once.
  EXPECT_EQ(counter_->calls, (std::vector<std::string>{"7"}));
  EXPECT_FALSE(collider->Enabled()) << "untappable once plugged in";
  EXPECT_FALSE(Find("off")->ActiveSelf());
  EXPECT_TRUE(Find("on")->ActiveSelf());
  EXPECT_EQ(frog_->GetIntent(), nullptr) << "resolved on arrival";
}

TEST_F(DevicesLevel, AHoseSocketConnectsOnArrivalAndItsIntentStaysCurrent) {
  LoadLevel(R"(, {"id": "socket", "transform": {"position": [5, 2, 0]}, "components": [
      {"type": "CircleCollider2D"},
      {"type": "HoseConnector", "fields": {"_collider": "@socket/CircleCollider2D", "_textureOff": "@off",
         "_textureOn": "@on", "_startsEnabled": true,
         "_connecting": [{"target": "@counter/Counter", "method": "Count"}]}}]},
    {"id": "off", "parent": "socket"}, {"id": "on", "parent": "socket", "active": false})");
  auto* socket = FindComponent<HoseConnector>("socket");
  int pluggedIn = 0;
  // The order is checked inside the callback because both counts would read 1 afterwards,
  // whichever came first.
  Subscription s = socket->OnPluggedIn.Subscribe([&] {
    ++pluggedIn;
    EXPECT_EQ(counter_->Count(), 1) << "after the configured event";
  });
  // The socket starts enabled by its field, so no Prepare call is needed, unlike the light socket
  // above.
  Step();
  EXPECT_TRUE(FindComponent<CircleCollider2D>("socket")->Enabled());
  EXPECT_FALSE(socket->IsConnected());
  Tap(socket, frog_);
  ASSERT_GT(StepUntil([&] { return socket->IsConnected(); }), 0);
  EXPECT_EQ(pluggedIn, 1);
  EXPECT_FALSE(FindComponent<CircleCollider2D>("socket")->Enabled());
  auto* intent = dynamic_cast<HoseConnectorIntent*>(frog_->GetIntent());
  ASSERT_NE(intent, nullptr) << "stays current after connecting";
  EXPECT_TRUE(intent->Arrived());
  Vector3 at = Position(frog_);
  // A swap issues the walk of the current intent again. Since this intent outlives the arrival, it
  // has to know that it has arrived, or the frog would set off once more.
  Swap();
  EXPECT_LT(PlaneDistance(Position(frog_), at), 0.01f) << "no walk back after arrival";
}

TEST_F(DevicesLevel, TheGladeSleepsWakesOnlyWhenAllowedAndGivesInputBackAfterOnePointTwoSeconds) {
  // The onSleep listener leaves its event type and its switching off at the defaults, while onWake
  // sets both. The arguments 0 and 1 let one counter tell the two apart.
  LoadLevel(R"(, {"id": "glade", "transform": {"position": [5, 5, 0]}, "components": [
      {"type": "Glade", "fields": {"_interactable": "@tap", "_event": [{"target": "@counter/Counter", "method": "Count"}]}}]},
    {"id": "tap", "parent": "glade"},
    {"id": "onSleep", "components": [{"type": "GladeEvent", "fields": {"_glade": "@glade/Glade",
       "_event": [{"target": "@counter/Counter", "method": "CountInt", "arg": 0}]}}]},
    {"id": "onWake", "components": [{"type": "GladeEvent", "fields": {"_glade": "@glade/Glade",
       "_eventType": "OnWakingUp", "_disableAfterwards": false,
       "_event": [{"target": "@counter/Counter", "method": "CountInt", "arg": 1}]}}]})");
  auto* glade = FindComponent<Glade>("glade");
  Animator* frogAnimator = FindComponent<Animator>("frog");
  Step();
  EXPECT_FALSE(Find("tap")->ActiveSelf()) << "off until prepared";
  glade->Prepare();
  EXPECT_TRUE(Find("tap")->ActiveSelf());
  // Each row is one arrival at the glade.
  struct Row {
    const char* name;
    CharacterEventHandler* who;
    bool allow;  // AllowWakeUp before the arrival
    bool sleeping, listener;
    int sleepEvents, wakeEvents;
  };
  // The rows build on each other: sleep state, permission and event counts carry over, so their
  // order matters.
  const Row rows[] = {
      {"another character changes nothing", newt_, false, false, true, 0, 0},
      {"the frog falls asleep", frog_, false, true, false, 1, 0},
      {"again without permission: nothing", frog_, false, true, false, 1, 0},
      {"allowed: it wakes", frog_, true, false, false, 1, 1},
      {"asleep again; the default event fired once only", frog_, false, true, false, 1, 1},
      {"awake again (permission kept)", frog_, false, false, false, 1, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The permission is given once, in the fourth row, and still holds when the last row wakes the
    // frog.
    if (r.allow) glade->AllowWakeUp();
    Tap(glade, r.who);
    // The tap makes a new intent, so arrival is reported afresh although the frog already stands
    // at the glade. The intent stays current after arrival, which keeps the cast valid here.
    ASSERT_GT(StepUntil([&] { return dynamic_cast<GladeIntent*>(r.who->GetIntent())->Arrived(); }), 0);
    EXPECT_EQ(glade->IsSleeping(), r.sleeping);
    EXPECT_FALSE(frog_->IsIntentLocked()) << "a sleeping frog still takes the glade's intent";
    // The listener is off while the frog sleeps and still off right after it wakes, so both waking
    // rows expect false at this point.
    EXPECT_EQ(Find("listener")->ActiveSelf(), r.listener);
    EXPECT_EQ(counter_->Count("0"), r.sleepEvents);
    EXPECT_EQ(counter_->Count("1"), r.wakeEvents);
    if (r.who == frog_ && r.sleeping) {
      EXPECT_EQ(frogAnimator->CurrentStateName(), "Vevazu_GoToSleep");
    }
    if (r.wakeEvents > 0 && !r.sleeping && r.who == frog_) {
      // Input comes back 1.2 s after waking, not before.
      StepSeconds(1.2f - 2 * kFrame);
      EXPECT_FALSE(Find("listener")->ActiveSelf());
      // Two frames short of 1.2 s plus three more ends one frame past it, which pins the return of
      // input to a narrow window.
      StepSeconds(3 * kFrame);
      EXPECT_TRUE(Find("listener")->ActiveSelf());
      EXPECT_FALSE(frog_->IsIntentLocked());
    }
  }
  // The frog falls asleep in the second and the fifth row. The arrival without permission in
  // between leaves it asleep and does not count.
  EXPECT_EQ(counter_->Count(), 2) << "the glade's own event on each sleep";
  // The listener's object is switched off after its first event, which is why the second sleep
  // leaves the count of "0" at 1.
  EXPECT_FALSE(Find("onSleep")->ActiveSelf());
  EXPECT_TRUE(Find("onWake")->ActiveSelf());
}

TEST_F(DevicesLevel, PairedEndsWithoutTheirPartnerAreContentErrors) {
  LoadLevel(R"(, {"id": "lonelyHill", "components": [{"type": "Molehill"}]},
      {"id": "lonelyBurrow", "components": [{"type": "SpecialMolehill"}]},
      {"id": "lonelyLadder", "components": [{"type": "LongLadder"}]})",
            3);
  // The level accepts exactly three load errors and each of these lines appears once, so nothing
  // else was reported.
  for (const char* line : {"object 'lonelyHill': Molehill: field '_otherHill': is not set",
                           "object 'lonelyBurrow': SpecialMolehill: field '_otherHill': is not set",
                           "object 'lonelyLadder': LongLadder: field '_ladderEnd': is not set"})
    EXPECT_EQ(Logs().Count(LogLevel::Error, line), 1) << line;
  // At run time such an end is invalid: the intent is cancelled at the next swap.
  Tap(FindComponent<Molehill>("lonelyHill"), frog_);
  // Setting the intent does not refuse an end without a partner; the check made by the swap is
  // what clears it.
  Swap();
  EXPECT_EQ(frog_->GetIntent(), nullptr);
}

}  // namespace
