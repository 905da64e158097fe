// Trigger and proximity relays against the physics worlds and the frame clock.
#include <gtest/gtest.h>

#include "foundation/triggers.h"
#include "support/game_test.h"

namespace {

// Puts a relay zone and a visitor into a stepped physics world. LoadRelay builds the pair and
// records each body the relay reports in bodies_, and Visit then carries the visitor in and out.
// bodies_ is not cleared by LoadRelay, so it adds up over several loads in one test.
class TriggerTest : public GameTest {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes(Registry());
    RegisterTriggerTypes(Registry());
    GameTest::SetUp();
    GetEngine().AddSystem(&physics_);
  }
  // A relay zone at x = 5 and a visitor ball at x = 0 with the given tag and body.
  void LoadRelay(const std::string& relayFields, const std::string& tag = "Player", bool body = true) {
    // The trailing comma is part of the fragment, so the component list stays valid JSON when the
    // body is left out.
    std::string rb = body ? R"({"type": "Rigidbody", "fields": {"_isKinematic": true}},)" : "";
    LoadScene(R"({"objects": [
      {"id": "relay", "transform": {"position": [5, 0, 0]}, "components": [
        {"type": "BoxCollider", "fields": {"_isTrigger": true, "_size": [2, 2, 2]}},
        {"type": "RaiseEventOnCollision", "fields": )" + relayFields + R"(}]},
      {"id": "frog", "tag": ")" + tag + R"(", "components": [)" + rb + R"({"type": "SphereCollider"}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    relay_ = FindComponent<RaiseEventOnCollision>("relay");
    // Assigning to sub_ replaces the subscription from an earlier load, so one relay at a time
    // feeds bodies_.
    sub_ = relay_->_event.AddListener([this](Rigidbody* b) { bodies_.push_back(b); });
  }
  // The zone is 2 wide around x = 5 and so spans 4 to 6; the ball is moved to its centre and back
  // to the origin. Steps follow each move so that both the enter and the exit contact can arrive.
  void Visit() {
    Find("frog")->GetTransform().SetPosition({5, 0, 0});
    Step(2);
    Find("frog")->GetTransform().SetPosition({0, 0, 0});
    Step(2);
  }

  PhysicsSystem physics_;
  RaiseEventOnCollision* relay_ = nullptr;
  std::vector<Rigidbody*> bodies_;
  Subscription sub_;
};

TEST_F(TriggerTest, TaggedBodyEnteringFiresOnceWithItsRigidbody) {
  LoadRelay(R"({"_disableAfterEvent": true})");
  Visit();
  // A visit makes an enter and an exit contact, yet one event is expected: with no _collisionType
  // given, the relay answers to the enter.
  ASSERT_EQ(bodies_.size(), 1u);
  EXPECT_EQ(bodies_[0], FindComponent<Rigidbody>("frog"));
  EXPECT_FALSE(Find("relay")->ActiveSelf());
}

TEST_F(TriggerTest, UntaggedOrBodilessVisitorsDoNothing) {
  // Each row breaks one condition and keeps the other: a wrong tag with a body, then the right tag
  // without one.
  for (auto [tag, body] : {std::pair{"Untagged", true}, std::pair{"Player", false}}) {
    LoadRelay("{}", tag, body);
    // Without a body the static ball never touches the static zone; give the
    // zone a body so the contact happens and the relay itself must refuse it.
    if (!body) Find("relay")->AddComponent<Rigidbody>()->_isKinematic = true;
    Visit();
    EXPECT_TRUE(bodies_.empty()) << tag << " body=" << body;
    Engine& e = GetEngine();
    // The scene of this row has to go before the next load, or Find would have two objects called
    // "relay" to choose from. The persistent scene stays.
    for (auto* s : e.LoadedScenes())
      if (!s->IsPersistent()) e.UnloadScene(*s);
  }
}

TEST_F(TriggerTest, ExitRelayThatDeactivatesItselfStillHearsTheExit) {
  // Retiring on the enter contact would switch the relay off before the exit it waits for, so the
  // two halves of the visit are checked separately.
  LoadRelay(R"({"_collisionType": "TriggerExit", "_disableAfterEvent": true})");
  Find("frog")->GetTransform().SetPosition({5, 0, 0});
  Step(2);
  EXPECT_TRUE(bodies_.empty());
  EXPECT_TRUE(Find("relay")->ActiveSelf()) << "the enter contact leaves an exit relay armed";
  Find("frog")->GetTransform().SetPosition({0, 0, 0});
  Step(2);
  EXPECT_EQ(bodies_.size(), 1u);
  EXPECT_FALSE(Find("relay")->ActiveSelf());
}

// The 2D counterpart, with colliders that are not marked as triggers. Visit also makes an enter
// contact, so a single entry shows that only the exit fired.
TEST_F(TriggerTest, SolidContactsFireCollisionRelays) {
  LoadScene(R"({"objects": [
    {"id": "relay", "transform": {"position": [5, 0, 0]}, "components": [
      {"type": "BoxCollider2D", "fields": {"_size": [2, 2]}},
      {"type": "RaiseEventOnCollision2D", "fields": {"_collisionType": "CollisionExit"}}]},
    {"id": "frog", "tag": "Player", "components": [
      {"type": "Rigidbody2D", "fields": {"_bodyType": "Kinematic"}}, {"type": "CircleCollider2D"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // Declared before the subscription, so it is destroyed after the listener that writes to it.
  std::vector<Rigidbody2D*> got;
  Subscription s = FindComponent<RaiseEventOnCollision2D>("relay")->_event.AddListener([&](Rigidbody2D* b) { got.push_back(b); });
  Visit();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], FindComponent<Rigidbody2D>("frog"));
}

TEST_F(TriggerTest, TriggerZonePassesContactsToEveryListenerAndTheDummyDoesNot) {
  // The frog has no tag here: unlike the relay, the zone reports it all the same and leaves any
  // filtering to its listeners.
  LoadScene(R"({"objects": [
    {"id": "zone", "transform": {"position": [5, 0, 0]}, "components": [
      {"type": "BoxCollider", "fields": {"_isTrigger": true}}, {"type": "TriggerZone"}]},
    {"id": "mute", "transform": {"position": [5, 0, 0]}, "components": [
      {"type": "BoxCollider", "fields": {"_isTrigger": true}}, {"type": "DummyTriggerZone"}]},
    {"id": "frog", "components": [{"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider"}]}]})");
  std::vector<std::string> seen;
  auto* zone = FindComponent<TriggerZone>("zone");
  // Two listeners on one zone (a talk zone and a hint): both hear the frog.
  Subscription talkIn = zone->OnTriggerEntered.Subscribe([&](Collider& c) { seen.push_back("talk in " + c.Owner().Name()); });
  Subscription talkOut = zone->OnTriggerExited.Subscribe([&](Collider& c) { seen.push_back("talk out " + c.Owner().Name()); });
  Subscription hintIn = zone->OnTriggerEntered.Subscribe([&](Collider&) { seen.push_back("hint in"); });
  // The mute zone has the same place and collider settings as the other one, so its silence can
  // only come from its type.
  auto* mute = FindComponent<DummyTriggerZone>("mute");
  Subscription dummy = mute->OnTriggerEntered.Subscribe([&](Collider&) { seen.push_back("dummy"); });
  auto visit = [&] {
    Find("frog")->GetTransform().SetPosition({5, 0, 0});
    Step(2);
    Find("frog")->GetTransform().SetPosition({0, 0, 0});
    Step(2);
  };
  visit();
  // The exact list also fixes the order: listeners of one event run in the order they subscribed,
  // "talk in" before "hint in".
  EXPECT_EQ(seen, (std::vector<std::string>{"talk in frog", "hint in", "talk out frog"}));
  // One listener leaving takes only its own subscription with it.
  seen.clear();
  hintIn.Reset();
  visit();
  EXPECT_EQ(seen, (std::vector<std::string>{"talk in frog", "talk out frog"}));
}

TEST_F(TriggerTest, ProximityFiresOnceStrictlyInsideTheDistance) {
  // "near" sets no _distance and so tests the default of 0.2 from the origin, while "opener" at x
  // = 10 sets its own distance of 1.
  LoadScene(R"({"objects": [
    {"id": "enabler", "transform": {"position": [0.2, 0, 0]}},
    {"id": "near", "components": [{"type": "ProximityEvent", "fields": {"_enabler": "@enabler"}}]},
    {"id": "door", "active": false},
    {"id": "opener", "transform": {"position": [10, 0, 0]},
     "components": [{"type": "ProximityActivator", "fields": {"_enabler": "@enabler", "_toActivate": "@door", "_distance": 1}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  int fired = 0;
  Subscription s = FindComponent<ProximityEvent>("near")->_event.AddListener([&] { ++fired; });
  Step(3);
  EXPECT_EQ(fired, 0) << "at 0.2 exactly: not closer than 0.2";
  Find("enabler")->GetTransform().SetPosition({0.19f, 0, 0});
  Step();
  EXPECT_EQ(fired, 1);
  // Leaving and coming back to distance 0 would fire a relay that rearms itself.
  Find("enabler")->GetTransform().SetPosition({5, 0, 0});
  Step();
  Find("enabler")->GetTransform().SetPosition({0, 0, 0});
  Step(3);
  EXPECT_EQ(fired, 1) << "never again";
  // So far the enabler has come no closer to the opener than 5 units, at x = 5.
  EXPECT_FALSE(Find("door")->ActiveSelf());
  // At 9.5 the distance to the opener is 0.5, inside its limit of 1.
  Find("enabler")->GetTransform().SetPosition({9.5f, 0, 0});
  Step();
  EXPECT_TRUE(Find("door")->ActiveSelf());
}

TEST_F(TriggerTest, DelayedColliderRestartsOnEveryActivation) {
  LoadScene(R"({"objects": [
    {"id": "button", "components": [{"type": "CircleCollider2D"}]},
    {"id": "delay", "components": [{"type": "EnableColliderDelayed", "fields": {"_collider": "@button/CircleCollider2D"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* collider = FindComponent<CircleCollider2D>("button");
  // Checked before any Step: the delay component switches the collider off as soon as the scene is
  // loaded.
  EXPECT_FALSE(collider->Enabled());
  StepSeconds(0.5f);
  Find("delay")->SetActive(false);
  EXPECT_FALSE(collider->Enabled()) << "deactivation leaves it off";
  Find("delay")->SetActive(true);
  // A delay that carried on from before would have run 0.5 + 0.9 = 1.4 seconds by now and the
  // collider would be on. Restarted, it is still waiting at 0.9 and has finished by 1.1.
  StepSeconds(0.9f);
  EXPECT_FALSE(collider->Enabled()) << "the delay started again at the reactivation";
  StepSeconds(0.2f);
  EXPECT_TRUE(collider->Enabled());
}

TEST_F(TriggerTest, TriggerEventIsAnEntryPointForContent) {
  LoadScene(R"({"objects": [
    {"id": "target", "active": false},
    {"id": "t", "components": [{"type": "TriggerEvent"}]}]})");
  int fired = 0;
  auto* t = FindComponent<TriggerEvent>("t");
  Subscription s = t->_event.AddListener([&] { ++fired; });
  // Authored content names a method by string, so the test goes the same way: it finds the type,
  // then the operation, and calls it on the pointer that toSelf gives for the component. Renaming
  // the operation would break that lookup even though the C++ still compiled.
  const TypeInfo* info = Registry().Find("TriggerEvent");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->FindOperation("Trigger"), nullptr);
  info->FindOperation("Trigger")->call(info->toSelf(t), Value{});
  EXPECT_EQ(fired, 1);
}

}  // namespace
