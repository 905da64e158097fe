// The older tap twins of the fat fly and the devices: a tap calls the
// configured event and switches the twin off; the old fat fly flies its arc and
// switches itself off on landing before telling anyone; the hose and light twins
// plug in; the molehill twin knows its own position.
#include <gtest/gtest.h>

#include "devices_fixture.h"
#include "levels/clickable_twins.h"

namespace {

// Adds nothing to DevicesTest, which supplies frog_, counter_, LoadLevel and Step. The strings
// given to LoadLevel begin with a comma because they continue an object list that is already open.
class TwinsTest : public DevicesTest {};

TEST_F(TwinsTest, EveryTwinCallsItsEventOnATapAndSwitchesItselfOff) {
  const char* types[] = {"Interactable_FatFly",     "Interactable_FrenchFly",  "Interactable_MoveTo",
                         "Interactable_GardenHose", "Interactable_LightPlug", "Interactable_MoleHill"};
  std::string objects;
  // The type name doubles as the object id, so Find(type) in the loop below reaches the twin. The
  // six twins share one counter.
  for (const char* type : types)
    objects += std::string(R"(, {"id": ")") + type + R"(", "components": [{"type": ")" + type +
               R"(", "fields": {"_OnClick": [{"target": "@counter/Counter", "method": "Count"}]}}]})";
  LoadLevel(objects);
  Step();
  int calls = 0;
  for (const char* type : types) {
    SCOPED_TRACE(type);
    // Looked up through the base type, so one loop serves six classes. The ASSERT leaves the test
    // before a null twin is dereferenced.
    auto* twin = Find(type)->GetComponent<Clickable>();
    ASSERT_NE(twin, nullptr);
    twin->OnClick(frog_);
    // The expected count is a running total, 1 after the first twin and 6 after the last, so a tap
    // that counted twice or not at all shows at once.
    EXPECT_EQ(counter_->Count(), ++calls);
    EXPECT_FALSE(Find(type)->ActiveSelf()) << "switched off after the tap";
  }
}

TEST_F(TwinsTest, TheOldFatFlyLandsSwitchedOffBeforeItsCompletionAndLandingAreTold) {
  LoadLevel(R"(, {"id": "old", "transform": {"position": [4, 5, 0]}, "components": [{"type": "Interactable_FatFly",
        "fields": {"_fatFly": "@body", "_positionA": "@a", "_positionB": "@b"}}]},
      {"id": "body", "transform": {"position": [4, 5, 0]}}, {"id": "a", "transform": {"position": [4, 5, 0]}},
      {"id": "b", "transform": {"position": [5, 5, 0]}},
      {"id": "listen", "components": [{"type": "GameEventListener", "fields": {"Event": "asset:assets/events/ping.json",
        "Response": [{"target": "@counter/Counter", "method": "Count"}]}}]})");
  Step();
  auto* fly = FindComponent<Interactable_FatFly>("old");
  bool told = false;
  // The checks sit inside the callback because order is what is tested: once the flight is over
  // they would hold in whatever order the steps ran. `told` proves that the callback ran at all.
  Subscription s = fly->OnArriveAtPosition.Subscribe([&](Vector3 p) {
    told = true;
    EXPECT_EQ(p, (Vector3{5, 5, 0}));
    EXPECT_FALSE(Find("old")->ActiveSelf()) << "off before OnArriveAtPosition";
    EXPECT_EQ(fly->GetState(), FatFly::FlyState::PositionB);
    EXPECT_EQ(counter_->Count(), 1) << "the completion came first";
  });
  // The event passed in is the completion raised on landing. The "listen" object turns it into a
  // count of 1, which the callback above looks for.
  fly->TryToFlyToOtherState(GetContent().LoadAsset<GameEvent>("assets/events/ping.json"));
  EXPECT_EQ(fly->GetState(), FatFly::FlyState::InAir);
  // Half-way along the arc (under 2.5 units, its control polygon) at the fixed 0.5 units a second.
  StepSeconds(2);
  EXPECT_FALSE(told) << "still in the air";
  EXPECT_GT(Find("body")->GetTransform().Position().y, 5.1f) << "on the high arc";
  // Six seconds at 0.5 units a second cover 3 units, more than the 2.5 that bound the arc, so the
  // fly must have landed. After two seconds it had covered 1 unit, the straight distance from a to
  // b, and the arc is longer than that.
  StepSeconds(4);
  EXPECT_TRUE(told);
  EXPECT_EQ(Find("body")->GetTransform().Position(), (Vector3{5, 5, 0}));
}

TEST_F(TwinsTest, TheHoseAndLightTwinsPlugInAndTheMolehillTwinKnowsItsPlace) {
  LoadLevel(R"(, {"id": "hose", "transform": {"position": [3, 3, 0]}, "components": [{"type": "CircleCollider2D"},
        {"type": "Interactable_GardenHose", "fields": {"_collider": "@hose/CircleCollider2D", "_textureOff": "@hoseOff",
         "_textureOn": "@hoseOn", "_startsEnabled": true}}]},
      {"id": "hoseOff", "parent": "hose"}, {"id": "hoseOn", "parent": "hose", "active": false},
      {"id": "light", "components": [{"type": "CircleCollider2D"},
        {"type": "Interactable_LightPlug", "fields": {"_collider": "@light/CircleCollider2D", "_textureOff": "@lightOff",
         "_textureOn": "@lightOn"}}]},
      {"id": "lightOff", "parent": "light"}, {"id": "lightOn", "parent": "light", "active": false},
      {"id": "hill", "transform": {"position": [6, 6, 0]}, "components": [{"type": "Interactable_MoleHill"}]})");
  Step();
  auto* hose = FindComponent<Interactable_GardenHose>("hose");
  // The hose sets _startsEnabled, so its collider is on after the first step. The light leaves the
  // field out and has to wait for Setup.
  EXPECT_TRUE(FindComponent<CircleCollider2D>("hose")->Enabled());
  int plugged = 0;
  Subscription s = hose->OnPluggedIn.Subscribe([&] { ++plugged; });
  hose->PlugIn();
  EXPECT_EQ(plugged, 1);
  EXPECT_TRUE(hose->IsConnected());
  EXPECT_FALSE(Find("hoseOff")->ActiveSelf());
  EXPECT_FALSE(FindComponent<CircleCollider2D>("hose")->Enabled());

  auto* light = FindComponent<Interactable_LightPlug>("light");
  auto* lightCollider = FindComponent<CircleCollider2D>("light");
  EXPECT_FALSE(lightCollider->Enabled()) << "unreachable until set up";
  light->Setup();
  EXPECT_TRUE(lightCollider->Enabled());
  light->PlugIn();
  EXPECT_FALSE(lightCollider->Enabled());
  EXPECT_TRUE(Find("lightOn")->ActiveSelf());
  EXPECT_FALSE(Find("lightOff")->ActiveSelf());

  auto* hill = FindComponent<Interactable_MoleHill>("hill");
  // The two probes bracket the tolerance: 0.12 off along x still counts as the same place, 0.13
  // off along y does not.
  EXPECT_TRUE(hill->HasPosition({6.12f, 6, 0}));
  EXPECT_FALSE(hill->HasPosition({6, 6.13f, 0}));
}

}  // namespace
