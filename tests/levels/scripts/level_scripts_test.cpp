// Molly's hide-and-seek, Buddy's takeover and the tunnel builder on small scenes
// stepped by the fixed clock.
#include <gtest/gtest.h>

#include "scripts_fixture.h"
#include "platform/core/probe.h"

namespace {

// Adds the probe types to the cast. They are registered before the base SetUp, in the same order
// as ScriptsTest registers its own types, and the journal is cleared last so that nothing written
// during setup reaches a test.
class LevelScriptsTest : public ScriptsTest {
 protected:
  void SetUp() override {
    RegisterProbeTypes(Registry());
    ScriptsTest::SetUp();
    Journal().clear();
  }
  // Distance in the x-y plane; a difference in z is ignored.
  static float Distance(CharacterEventHandler* h, Vector3 p) {
    Vector3 d = Position(h) - p;
    return std::hypot(d.x, d.y);
  }
};

// ---------------------------------------------------------------------------
// Molly

TEST_F(LevelScriptsTest, MollyWalksHerRouteAsTheFrogHides) {
  // The newt plays Molly, from the door at (6, 5).
  LoadCast(R"(, {"id": "molly", "components": [
      {"type": "SphereCollider", "fields": {"_isTrigger": true, "_radius": 0.1}},
      {"type": "MollyController", "fields": {
        "_characterEventHandler": "@newt/CharacterEventHandler", "_spriteRenderer": "@newt/SpriteRenderer",
        "_collider": "@molly/SphereCollider", "_story": ")" + std::string(kStory) + R"(",
        "_storyColliderAtHome": "@homeZone", "_onShowSection": "asset:assets/events/number.json",
        "_backpackShovel": "@backpack", "_hiddenShovel": "@shovel",
        "_doorPosition": [6, 5, 0], "_inbetweenPosition": [6, 2, 0], "_shovelPosition": [8, 2, 0],
        "_homePosition": [8, 8, 0]}}]},
    {"id": "homeZone", "active": false}, {"id": "backpack"}, {"id": "shovel", "active": false},
    {"id": "sections", "components": [{"type": "IntGameEventListener", "fields": {
       "Event": "asset:assets/events/number.json",
       "Response": [{"target": "@sections/Probe", "method": "Add"}]}}, {"type": "Probe"}]})");
  // The controller moves the newt through its facade, while the "molly" object holds only the
  // trigger and the script. Positions and facing are therefore read from the newt below.
  auto* molly = FindComponent<MollyController>("molly");
  Step();
  // Entries from loading and the first frame are dropped, because the journal is later compared as
  // a whole.
  Journal().clear();
  const Vector3 door{6, 5, 0}, inbetween{6, 2, 0}, shovel{8, 2, 0}, home{8, 8, 0};

  // One step of the route. The rows share a single scene and each starts from the state the
  // previous one left, so they cannot be reordered or run alone.
  struct Row {
    const char* name;
    void (MollyController::*op)();
    std::vector<std::string> knots;  // started by the call and the walk it causes, arrival included
    Vector3 endsAt;
    bool flipsAfterwards;            // she looks around where she ends
  };
  // HidingSecondBush appears twice on purpose: it does nothing while she is at the door, but works
  // once the first bush has brought her to (6, 2). In that third row she walks to (8, 2) and back
  // within the one call, so the row ends where it began.
  const Row rows[] = {
      {"at the door the second bush does nothing", &MollyController::HidingSecondBush, {}, door, false},
      {"the first bush: to the in-between point, where she talks and looks around",
       &MollyController::HidingFirstBush, {"meetmolly02", "meetmolly03"}, inbetween, true},
      {"hiding again there: to the shovel; she takes it and goes back, silent, the home note unsolved",
       &MollyController::HidingSecondBush, {"meetmolly05"}, inbetween, false},
      {"the frog hides again: her collider is off, she stays", &MollyController::VevazuHides, {}, inbetween, false},
      {"going home: the talk zone there opens", &MollyController::ConsiderGoingHome, {}, home, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    knots_.clear();
    (molly->*row.op)();
    // The time has to cover a row's whole walk, return trip included. The longest straight stretch
    // is the way home from (6, 2) to (8, 8), about 6.3 units.
    StepSeconds(6);
    EXPECT_LT(Distance(newt_, row.endsAt), 0.5f);
    EXPECT_EQ(knots_, row.knots);
    // The facing is sampled here and again 1.3 s later, and a difference means she turned. An even
    // number of turns in between would look like none, so the length of the wait matters.
    bool flipped = FindComponent<SpriteRenderer>("newt")->FlipX();
    StepSeconds(1.3f);
    EXPECT_EQ(FindComponent<SpriteRenderer>("newt")->FlipX() != flipped, row.flipsAfterwards);
    // Several rows end at the in-between point, so the shovel row is picked by its knot. The empty
    // check comes first because the row after it starts no knot, and `knots[0]` would then read
    // past the end.
    if (row.endsAt == inbetween && !row.knots.empty() && row.knots[0] == "meetmolly05") {
      EXPECT_EQ(Journal(), std::vector<std::string>{"sections:Add 4"}) << "the shovel shows section 4";
      EXPECT_TRUE(Find("shovel")->ActiveSelf());
      EXPECT_FALSE(Find("backpack")->ActiveSelf()) << "without an easing the backpack shovel goes at once";
      EXPECT_FALSE(molly->IsColliderOn());
    }
  }
  EXPECT_TRUE(Find("homeZone")->ActiveSelf());
  // The limit is exclusive: 0.09 from the shovel still counts as being there, 0.1 does not. Door
  // is also the answer when no point is near enough, since (8.1, 2) is far from the door at (6,
  // 5).
  EXPECT_NE(molly->ClosestPosition(shovel + Vector3{0.09f, 0, 0}), MollyController::MollyPosition::Door);
  EXPECT_EQ(molly->ClosestPosition(shovel + Vector3{0.1f, 0, 0}), MollyController::MollyPosition::Door);
}

// ---------------------------------------------------------------------------
// Buddy

class BuddyTest : public LevelScriptsTest {
 protected:
  // Two islands joined by a special molehill from (8, 5) to (12, 5); the frog at
  // (2, 5), Buddy at (14, 8) with both facades, the frog's way on at (16, 5).
  void LoadBuddy() {
    // The ground has a gap from x 9 to x 11, so the only way across is the link, and a destination
    // on the other side forces the frog into the burrow.
    NavMesh::AddNavMeshData({TestQuad(0, 0, 9, 10), TestQuad(11, 0, 20, 10)});
    std::string frog = R"(, {"type": "CanBeFollowed", "fields": {"_characterMovement": "@frog/CharacterMovement"}},
        {"type": "PlayerEventHandler", "fields": {)" + FacadeFields("frog") + R"(, "_inputListener": "@listener"}},
        {"type": "SortingGroup"})";
    // The plain facade first: "@buddy/CharacterEventHandler" names the first
    // component that is one, and the frog's kind of facade is one too.
    std::string buddy = R"(, {"type": "SortingGroup"},
        {"type": "CharacterEventHandler", "fields": {)" + FacadeFields("buddy") + R"(}},
        {"type": "PlayerEventHandler", "fields": {)" + FacadeFields("buddy") + "}}";
    LoadScene(R"({"objects": [{"id": "burrow", "components": [{"type": "NavMeshLink",
        "fields": {"_startPoint": [8, 5, 0], "_endPoint": [12, 5, 0], "_area": 6}}]},
      )" + CharacterJson("frog", 2, 5, R"({"_speed": 4})", frog) + R"(, {"id": "listener", "parent": "frog"},
      )" + CharacterJson("buddy", 14, 8, R"({"_speed": 4})", buddy) + R"(,
      {"id": "wayOn", "transform": {"position": [16, 5, 0]}, "components": [{"type": "MovementAction",
         "fields": {"_destination": "@wayOn"}}]},
      {"id": "script", "components": [{"type": "BoxCollider", "fields": {"_isTrigger": true}},
        {"type": "BuddyController", "fields": {
          "_vevazuEventHandler": "@frog/PlayerEventHandler", "_vevazuTransform": "@frog",
          "_vevazuCharacterMovement": "@frog/CharacterMovement", "_collider": "@script/BoxCollider",
          "_followVevazu": "@followVevazu", "_events": "@events", "_dust": "@dust", "_followBuddy": "@followBuddy",
          "_playerEventHandler": "@buddy/PlayerEventHandler", "_characterEventHandler": "@buddy/CharacterEventHandler",
          "_action": "@wayOn/MovementAction", "_story": ")" + std::string(kStory) + R"("}}]},
      {"id": "followVevazu"}, {"id": "events"}, {"id": "dust"}, {"id": "followBuddy"}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Find("frog")->SetTag("Player");
    for (const char* id : {"frog", "buddy"}) FindComponent<Animator>(id)->SetController(controller_);
    // The frog here is built with a player facade of its own, so the fixture's pointer is set by
    // hand. It needs that kind of facade because the controller refers to
    // "@frog/PlayerEventHandler".
    frog_ = FindComponent<PlayerEventHandler>("frog");
    buddyPlayer_ = FindComponent<PlayerEventHandler>("buddy");
    // A PlayerEventHandler is a CharacterEventHandler too, so the lookup returns both of Buddy's
    // facades. Only the exact type comparison picks out the plain one; a dynamic_cast would accept
    // either.
    for (CharacterEventHandler* h : Find("buddy")->GetComponents<CharacterEventHandler>())
      if (typeid(*h) == typeid(CharacterEventHandler)) buddyPlain_ = h;
    script_ = FindComponent<BuddyController>("script");
    movement_ = FindComponent<CharacterMovement>("frog");
    Step();
  }
  bool Burrowing() const { return dynamic_cast<MovementState_SpecialMolehill*>(movement_->GetState()) != nullptr; }
  // Leading needs all three signs at once: the player facade on, the plain one off, and the tag. A
  // false result only says that at least one is missing, so the tag is checked separately after
  // the hand-back.
  bool BuddyLeads() const {
    return buddyPlayer_->Enabled() && !buddyPlain_->Enabled() && buddyPlayer_->Owner().Tag() == "Player";
  }

  PlayerEventHandler* buddyPlayer_ = nullptr;
  CharacterEventHandler* buddyPlain_ = nullptr;
  BuddyController* script_ = nullptr;
  CharacterMovement* movement_ = nullptr;
};

TEST_F(BuddyTest, BuddyTakesOverOnceTwoSecondsAfterTheBurrow) {
  LoadBuddy();
  EXPECT_FALSE(BuddyLeads());
  EXPECT_FALSE(Find("dust")->ActiveSelf());
  EXPECT_FALSE(Find("followBuddy")->ActiveSelf());
  // x 19 lies on the far island, so this walk leads through the burrow.
  frog_->SetDestination(Vector3{19, 5, 0});
  ASSERT_GT(StepUntil([&] { return Burrowing(); }), 0);
  // The takeover is bracketed from the moment the frog enters the burrow: nothing after 1.9 s,
  // everything done after 2.1 s.
  StepSeconds(1.9f);
  EXPECT_FALSE(BuddyLeads());
  EXPECT_TRUE(knots_.empty());
  StepSeconds(0.2f);
  EXPECT_TRUE(BuddyLeads());
  EXPECT_EQ(knots_, std::vector<std::string>{"auftrittBuddy"});
  // 12 is the x of the link's end point. The frog is already there while still in the burrow
  // state, which it leaves only after VevazuReturns.
  EXPECT_NEAR(Position(frog_).x, 12, 1e-3f) << "the waiting party was moved to the far end";
  EXPECT_TRUE(Find("dust")->ActiveSelf());
  EXPECT_TRUE(Find("followBuddy")->ActiveSelf());
  EXPECT_FALSE(Find("followVevazu")->ActiveSelf());
  EXPECT_FALSE(FindComponent<BoxCollider>("script")->Enabled());

  // Buddy's turn ends: the frog comes out, input off, and walks on to the action's point.
  script_->VevazuReturns();
  Step();
  // Coming back does not return control. The listener stays off during the walk and is switched on
  // again by SetVevazuProtagonist below.
  EXPECT_FALSE(Find("listener")->ActiveSelf());
  EXPECT_FALSE(frog_->IsIntentLocked()) << "the lock is left as it was";
  ASSERT_GT(StepUntil([&] { return !Burrowing(); }), 0);
  Step();
  // The MovementAction component is itself the intent, so comparing pointers proves that the frog
  // is walking on that very action.
  EXPECT_EQ(frog_->GetIntent(), FindComponent<MovementAction>("wayOn"));
  // Undoes the takeover: tag, facade, input, follow object, dust and trigger collider all go back.
  // With the collider on again, only the controller's own memory can prevent a second takeover,
  // which the last part of the test checks.
  script_->SetVevazuProtagonist();
  EXPECT_FALSE(BuddyLeads());
  EXPECT_EQ(buddyPlayer_->Owner().Tag(), "Untagged");
  EXPECT_TRUE(Find("listener")->ActiveSelf());
  EXPECT_TRUE(Find("followVevazu")->ActiveSelf());
  EXPECT_FALSE(Find("dust")->ActiveSelf());
  EXPECT_TRUE(FindComponent<BoxCollider>("script")->Enabled());

  // Back through the burrow: no second takeover.
  ASSERT_GT(StepUntil([&] { return Distance(frog_, {16, 5, 0}) < 0.5f && !movement_->IsMoving(); }), 0);
  frog_->SetDestination(Vector3{2, 5, 0});
  ASSERT_GT(StepUntil([&] { return Burrowing(); }), 0);
  // Three seconds are well past the two-second delay, so a repeated takeover would show here as
  // Buddy leading or as a second knot.
  StepSeconds(3);
  EXPECT_FALSE(BuddyLeads());
  EXPECT_EQ(knots_.size(), 1u);
}

// The frog never enters the burrow here. The call must leave input and intent untouched and say so
// once in the log, with both objects named.
TEST_F(BuddyTest, TheFrogReturningWhileNotBurrowedIsAWarningNamingIt) {
  LoadBuddy();
  script_->VevazuReturns();
  StepSeconds(1);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "BuddyController on 'script': VevazuReturns while the frog 'frog' is not "
                                            "in the special-molehill state; nothing happens"),
            1);
  EXPECT_TRUE(Find("listener")->ActiveSelf()) << "the frog's input stays on";
  EXPECT_EQ(frog_->GetIntent(), nullptr);
}

// ---------------------------------------------------------------------------
// Tunnel builder

class TunnelTest : public LevelScriptsTest {
 protected:
  // The newt and a second mole; the swapper's bundles each switch on a marker
  // object, so a reveal shows as that object turning on.
  void LoadTunnel(int points, int bundles) {
    // Builds the list of references, with a comma before every entry but the first: three points
    // give "@p0", "@p1", "@p2".
    std::string destinations;
    for (int i = 0; i < points; ++i) destinations += std::string(i ? ", " : "") + "\"@p" + std::to_string(i) + "\"";
    std::string more = R"(, {"id": "swapper", "components": [{"type": "SwapNotes"}]},
      {"id": "builder", "components": [{"type": "TunnelBuilder", "fields": {
        "_moles": ["@newt/CharacterEventHandler", "@mole1/CharacterEventHandler"],
        "_destinations": [)" + destinations + R"(], "_finishingDestination": "@finish",
        "_blockageClearedDestination": "@finish", "_noteSwapper": "@swapper/SwapNotes", "_pauseInbetween": 0.5}}]},
      {"id": "finish", "transform": {"position": [8, 8, 0]}}, )" +
                       CharacterJson("mole1", 6, 4, R"({"_speed": 3})",
                                     R"(, {"type": "SortingGroup"}, {"type": "CharacterEventHandler", "fields": {)" +
                                         FacadeFields("mole1") + "}}");
    // The stops lie on the line y 2 at x 2, 4, 6 and so on, two units apart. The test computes the
    // same positions again from the bundle's index.
    for (int i = 0; i < points; ++i)
      more += R"(, {"id": "p)" + std::to_string(i) + R"(", "transform": {"position": [)" + std::to_string(2 + 2 * i) +
              ", 2, 0]}}";
    for (int i = 0; i < bundles; ++i) more += R"(, {"id": "revealed)" + std::to_string(i) + R"(", "active": false})";
    // The expected count is the number of errors already logged, so this load must add none, even
    // after a scene that logged some.
    LoadCast(more, LoadErrors());
    FindComponent<Animator>("mole1")->SetController(controller_);
    auto* swapper = FindComponent<SwapNotes>("swapper");
    // The bundles are added after loading, so the load-time check sees an empty list. That is how
    // a scene with one point and two bundles loads without an error and reaches the check made
    // while building.
    for (int i = 0; i < bundles; ++i) {
      SwapNotes::NoteGraphicBundle b;
      b.SetActive = Find("revealed" + std::to_string(i));
      swapper->_bundles.push_back(b);
    }
    builder_ = FindComponent<TunnelBuilder>("builder");
    mole1_ = FindComponent<CharacterEventHandler>("mole1");
    // The subscription is kept in a member so that it outlasts this function and counts finishes
    // for the whole test.
    finished_ = builder_->_finishingEvent.AddListener([this] { ++finishes_; });
  }

  TunnelBuilder* builder_ = nullptr;
  CharacterEventHandler* mole1_ = nullptr;
  Subscription finished_;
  int finishes_ = 0;
};

TEST_F(TunnelTest, ThreeBundlesMakeThreeStopsThenTheFinish) {
  LoadTunnel(3, 3);
  builder_->StartBuildingTunnel();
  int revealed = 0;
  double lastReveal = 0;
  // The limit of 1200 frames ends the loop if the finishing event never comes; the assertions
  // after it then fail instead of the test hanging.
  for (int frame = 0; frame < 60 * 20 && finishes_ == 0; ++frame) {
    Step();
    if (frame == 5) builder_->StartBuildingTunnel();  // ignored while it runs
    // `revealed` is the index of the next bundle expected. The bound is tested first because there
    // is no object "revealed3" to look up once all three are on.
    if (revealed < 3 && Find("revealed" + std::to_string(revealed))->ActiveSelf()) {
      SCOPED_TRACE(revealed);
      Vector3 point{2.0f + 2.0f * static_cast<float>(revealed), 2, 0};
      EXPECT_LT(Distance(newt_, point), 0.5f) << "revealed at its stop";
      EXPECT_LT(Distance(mole1_, point + Vector3{0.2f, 0, 0}), 0.5f) << "the second mole 0.2 to the right";
      if (revealed > 0) {
        EXPECT_GE(Time::GameTime() - lastReveal, 0.5) << "the pause after each reveal";
      }
      // The following marker must still be off, which proves that bundles appear one at a time and
      // in order.
      if (revealed + 1 < 3) {
        EXPECT_FALSE(Find("revealed" + std::to_string(revealed + 1))->ActiveSelf());
      }
      lastReveal = Time::GameTime();
      ++revealed;
    }
  }
  EXPECT_EQ(revealed, 3);
  ASSERT_EQ(finishes_, 1);
  // The 0.5 s of `_pauseInbetween` plus one second make the 1.5. The walk to the finish comes on
  // top, hence a lower bound.
  EXPECT_GE(Time::GameTime() - lastReveal, 1.5) << "the pause, then a second before the finishing walk";
  EXPECT_LT(Distance(newt_, {8, 8, 0}), 0.5f);
  EXPECT_LT(Distance(mole1_, {7.8f, 8, 0}), 0.5f) << "left of the finish";
  EXPECT_FALSE(builder_->IsBuilding());
  builder_->StartBuildingTunnel();
  EXPECT_TRUE(builder_->IsBuilding()) << "it may build again once done";
}

TEST_F(TunnelTest, FewerPointsThanBundlesIsAContentErrorAndTheBuilderStopsAtTheLastPoint) {
  // This scene lists its bundles in the JSON, so the mismatch of one point for two bundles is
  // already known while loading and is reported there, before anything is built.
  LoadScene(R"({"objects": [{"id": "p0"}, {"id": "swapper", "components": [{"type": "SwapNotes", "fields": {
      "_bundles": [{"SetActive": "@p0"}, {"SetActive": "@p0"}]}}]},
    {"id": "builder", "components": [{"type": "TunnelBuilder", "fields": {
      "_destinations": ["@p0"], "_noteSwapper": "@swapper/SwapNotes"}}]}]})");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'builder': TunnelBuilder: field '_destinations': holds 1 points "
                                          "for 2 note bundles; the moles stop after the last point"),
            1);
  // "p0", "swapper" and "builder" are used again by LoadTunnel, so the first scene has to go
  // before the second is loaded.
  GetEngine().UnloadScene(*Find("builder")->GetScene());
  LoadTunnel(1, 2);
  builder_->StartBuildingTunnel();
  StepSeconds(12);
  EXPECT_TRUE(Find("revealed0")->ActiveSelf());
  EXPECT_FALSE(Find("revealed1")->ActiveSelf());
  // Running out of points cuts the reveals short but not the ending: the finishing event is still
  // raised, once.
  EXPECT_EQ(finishes_, 1);
  // This is the message from the running builder, worded differently from the load-time one, and
  // it names the first bundle left without a point. Bundles count from 0, so bundle 1 is the
  // second.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "TunnelBuilder on 'builder': _destinations has no point for note bundle 1"),
            1);
}

}  // namespace
