// Talk zones on the physics worlds and the fixed clock: the three endings of a
// knot, leaving, the second visit, zones sharing a knot, the lingering animal, the
// collider switched off while dialogue runs, two listeners on one zone, and a level
// without a story.

#include "zones_fixture.h"

namespace {

// The tests place the player's body inside or outside trigger volumes, step the frames that report
// the contact, and then look at three things: which zone objects are active, which knot the runner
// holds, and which knot a zone will start next. Entering a volume makes a StoryCollider start its
// knot on the level's story, and the runner picks it up; finishing the dialogue or leaving the
// exit volume then decides the zone's next state. LoadZones has to come first, since it builds the
// scene and fills the player and story pointers. Zones have an enter radius of 1 and an exit
// radius of 2, which explains the chosen positions.
class TalkZoneTest : public ZonesTest {
 protected:
  // Lookup goes by object name; this works with an id because Zone() gives both the same text.
  StoryCollider* ZoneOf(const std::string& id) { return FindComponent<StoryCollider>(id); }
  // Counts `zone`'s closing events from now on.
  void CountClosing(StoryCollider* zone) {
    // Stored in the fixture so that the subscription lasts beyond this call.
    keep_.push_back(zone->_closingEvent.AddListener([this] { ++closings_; }));
  }
  // Reads the object's own flag, not its parent's. Tests ask about switched-off zones, so Find has
  // to return inactive objects too.
  bool Active(const std::string& id) { return Find(id)->ActiveSelf(); }

  int closings_ = 0;
  std::vector<Subscription> keep_;
};

TEST_F(TalkZoneTest, TheThreeEndingsOfAKnotFinishedWhileTalking) {
  struct Case {
    const char* behaviour;
    bool zoneStaysOn;
    const char* knotAfter;
    int closings;
  };
  // Only "secondTime" changes the knot and only "disable" switches the zone off; both raise the
  // closing event, which "unchanged" does not.
  const Case cases[] = {
      {"disable", false, "meet", 1},
      {"secondTime", true, "meet.2ndtime", 1},
      {"unchanged", true, "meet", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Gives the row a fresh scene. The framework's own SetUp and final TearDown complete the pairs
    // around the loop.
    TearDown();
    SetUp();
    LoadZones({Zone("zone", "meet", c.behaviour, 2)});
    StoryCollider* zone = ZoneOf("zone");
    // Fixture members survive the manual SetUp, so the count from the previous row would carry
    // over.
    closings_ = 0;
    CountClosing(zone);
    EXPECT_TRUE(Active("zone_enter"));
    EXPECT_FALSE(Active("zone_exit"));

    MovePlayer(2);
    EXPECT_TRUE(zone->IsTalking());
    EXPECT_EQ(RunningKnot(), "meet");
    EXPECT_FALSE(Active("zone_enter")) << "talking: the enter zone is off";
    EXPECT_TRUE(Active("zone_exit"));

    FinishDialogue();
    EXPECT_FALSE(runner_->HasStory());
    EXPECT_EQ(Active("zone"), c.zoneStaysOn);
    EXPECT_EQ(zone->Knot(), c.knotAfter);
    EXPECT_EQ(closings_, c.closings);
    // Lets go of the listeners before the next row tears their zone down.
    keep_.clear();
  }
}

TEST_F(TalkZoneTest, LeavingStopsOnlyThisZonesKnotAndTheNextEntryStartsAfresh) {
  LoadZones({Zone("zone", "meet", "disable", 2)});
  StoryCollider* zone = ZoneOf("zone");
  MovePlayer(2);
  runner_->ContinueDialogue();  // completes the first line's reveal
  runner_->ContinueDialogue();
  ASSERT_EQ(runner_->LineInfo()->Key, "meet_2");

  // The zone's centre is at 2, so 5 is 3 away and clear of the exit radius of 2 plus the player's
  // 0.1.
  MovePlayer(5);  // out of the exit volume during the dialogue
  EXPECT_FALSE(runner_->HasStory()) << "the zone's knot is stopped";
  EXPECT_TRUE(Active("zone")) << "a stopped dialogue keeps a disable zone";
  EXPECT_FALSE(zone->IsTalking());
  EXPECT_TRUE(Active("zone_enter"));

  MovePlayer(2);
  ASSERT_TRUE(runner_->LineInfo());
  EXPECT_EQ(runner_->LineInfo()->Key, "meet_1") << "the knot restarts from its beginning";

  // Another knot took over the held dialogue: walking away leaves it running.
  zones_->StartStoryAt("other");
  ASSERT_EQ(RunningKnot(), "other");
  MovePlayer(5);
  EXPECT_TRUE(runner_->HasStory());
  EXPECT_EQ(RunningKnot(), "other");
}

TEST_F(TalkZoneTest, ADisableZoneLeftAfterItsDialogueWasStoppedElsewhereStaysTalking) {
  LoadZones({Zone("zone", "meet", "disable", 2)});
  StoryCollider* zone = ZoneOf("zone");
  MovePlayer(2);
  runner_->StopDialogue();
  MovePlayer(5);
  EXPECT_TRUE(zone->IsTalking()) << "no story held: the exit is ignored";
  EXPECT_FALSE(Active("zone_enter"));
  // Puts both volumes back to how they were before the first visit: enter on, exit off.
  zone->ResetStoryCollider();
  EXPECT_TRUE(Active("zone_enter"));
  EXPECT_FALSE(Active("zone_exit"));
}

TEST_F(TalkZoneTest, ASecondVisitStartsTheStitchAndAKnotSharedByTwoZonesSwitchesBoth) {
  // The exit volumes end at 4 and 8, which leaves 6 as a place outside both zones.
  LoadZones({Zone("owlZone", "meet", "secondTime", 2), Zone("newtZone", "meet", "secondTime", 10)});
  StoryCollider* owl = ZoneOf("owlZone");
  StoryCollider* newt = ZoneOf("newtZone");
  // Counts on the zone the player has not visited yet, to show that a finished knot reaches it
  // without any contact.
  CountClosing(newt);

  MovePlayer(2);
  FinishDialogue();
  EXPECT_EQ(owl->Knot(), "meet.2ndtime");
  EXPECT_EQ(newt->Knot(), "meet.2ndtime") << "the other zone's knot was finished too";
  EXPECT_EQ(closings_, 1);
  EXPECT_TRUE(owl->IsTalking()) << "a second-time zone talks until the player leaves";

  MovePlayer(6);
  EXPECT_FALSE(owl->IsTalking());
  MovePlayer(10);
  EXPECT_EQ(RunningKnot(), "meet.2ndtime");
  ASSERT_TRUE(runner_->LineInfo());
  EXPECT_EQ(runner_->LineInfo()->Key, "meet_again");
  FinishDialogue();
  EXPECT_EQ(newt->Knot(), "meet.2ndtime") << "finishing the stitch leaves the knot as it is";
  EXPECT_EQ(closings_, 1);
}

TEST_F(TalkZoneTest, AStitchZoneMatchesItsKnotFinishedByAnyDialogue) {
  // "meetx" begins with "meet", so a plain starts-with comparison would switch the second zone off
  // as well.
  LoadZones({Zone("zone", "meet.2ndtime", "disable", 2), Zone("prefix", "meetx", "disable", 10)});
  MovePlayer(2);
  ASSERT_EQ(RunningKnot(), "meet.2ndtime");
  zones_->StartStoryAt("meet");  // the dialogue moves on to the bare knot
  FinishDialogue();
  EXPECT_FALSE(Active("zone")) << "a finished \"meet\" is this zone's knot";
  EXPECT_TRUE(Active("prefix"));
}

TEST_F(TalkZoneTest, EnteringStopsTheFrogPassesItsBodyOnAndTurnsTheCharacterTowardsIt) {
  LoadZones({Hinter("owlHint", "owl"), R"({ "id": "far", "name": "Far", "transform": { "position": [30, 0, 0] } })",
             Zone("zone", "meet", "unchanged", 2, R"(, "_hint": "@owlHint/DialogueHinter")")});
  frog_->SetDestination(&Find("Far")->GetTransform());
  // Without a walk under way, the null check after entering would prove nothing.
  ASSERT_NE(frog_->GetIntent(), nullptr);
  std::vector<Rigidbody*> bodies;
  keep_.push_back(ZoneOf("zone")->_event.AddListener([&](Rigidbody* b) { bodies.push_back(b); }));
  auto* sprite = FindComponent<SpriteRenderer>("owlHint");
  ASSERT_FALSE(sprite->FlipX());
  // Half a unit from the centre at 2, so inside the enter radius of 1.
  MovePlayer(1.5f);  // left of the zone's centre
  EXPECT_EQ(frog_->GetIntent(), nullptr) << "the frog's walk was stopped";
  EXPECT_TRUE(sprite->FlipX());
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], FindComponent<Rigidbody>("Vevazu"));
  // The enter volume is off while the zone talks; the player must leave the exit volume before a
  // second entry can count.
  MovePlayer(6);
  MovePlayer(2.5f);
  EXPECT_FALSE(sprite->FlipX()) << "right of the zone's centre";
}

TEST_F(TalkZoneTest, TwoListenersOnOneZoneBothHearThePlayer) {
  // The animal listens to the talk zone's own volumes. Talking switches zone_enter off, and that
  // must not cost the animal its notice of the same contact.
  LoadZones({Zone("zone", "meet", "unchanged", 2),
             R"({ "id": "animal", "name": "Animal", "components": [ { "type": "HintingAnimal", "fields": {
                  "_story": "asset:assets/stories/zones.json", "_knot": "hint",
                  "_enterTrigger": "@zone_enter/TriggerZone", "_exitTrigger": "@zone_exit/TriggerZone" } } ] })"});
  MovePlayer(2);
  EXPECT_EQ(RunningKnot(), "meet") << "the talk zone heard the player";
  EXPECT_TRUE(FindComponent<HintingAnimal>("Animal")->HintRecorded()) << "and so did the animal";
}

TEST_F(TalkZoneTest, TheAnimalHintsAfterTheWaitRepeatedWhileADialogueHoldsTheStory) {
  struct Case {
    const char* name;
    float dialogueFrom, dialogueTo;  // seconds after entering; equal: no dialogue
    float hintAt;
  };
  // The wait is 5 s and starts over if a dialogue holds the story when it ends. In the second row
  // it ends at 5, within the dialogue from 3 to 8, so the hint comes at 10 and not at 8.
  const Case cases[] = {{"no dialogue", 0, 0, 5}, {"a dialogue from 3 s to 8 s", 3, 8, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    LoadZones({R"({ "id": "animal", "name": "Animal", "transform": { "position": [2, 0, 0] }, "components": [
                 { "type": "HintingAnimal", "fields": { "_story": "asset:assets/stories/zones.json", "_knot": "hint",
                   "_enterTrigger": "@animal_enter/TriggerZone", "_exitTrigger": "@animal_exit/TriggerZone" } } ] })",
               R"({ "id": "animal_enter", "name": "animal_enter", "parent": "animal", "components": [
                 { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 1 } }, { "type": "TriggerZone" } ] })",
               R"({ "id": "animal_exit", "name": "animal_exit", "parent": "animal", "components": [
                 { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 2 } }, { "type": "TriggerZone" } ] })"});
    std::vector<double> hints;
    keep_.push_back(runner_->OnStartingKnot.Subscribe([&](const std::string& k) {
      // The runner announces "other" as well, so the times are filtered by knot.
      if (k == "hint") hints.push_back(Time::GameTime());
    }));
    player_->SetPosition({2, 0, 0});
    Step();
    Step();
    double entered = Time::GameTime();  // the contact is reported in one of these two frames
    if (c.dialogueTo > c.dialogueFrom) {
      StepSeconds(c.dialogueFrom);
      zones_->StartStoryAt("other");
      StepSeconds(c.dialogueTo - c.dialogueFrom);
      runner_->StopDialogue();
    }
    // Runs on to 2 s past the expected hint, whatever has elapsed: about 7 s more in the first row
    // and 12 - 8 = 4 s in the second.
    StepSeconds(c.hintAt + 2 - static_cast<float>(Time::GameTime() - entered));
    ASSERT_EQ(hints.size(), 1u) << "once, however long the player stays";
    // The margin allows for the contact and the hint falling on whole frames.
    EXPECT_NEAR(hints[0] - entered, c.hintAt, 0.05);
    // Leaving re-arms it.
    MovePlayer(8);
    EXPECT_FALSE(FindComponent<HintingAnimal>("Animal")->HintRecorded());
    // The handler refers to this round's local list, so it has to go before the list does.
    keep_.clear();
  }
}

TEST_F(TalkZoneTest, AStoppedDialogueLeavesTheColliderOffUntilALaterOneFinishes) {
  LoadZones({R"({ "id": "gate", "name": "Gate", "components": [
                 { "type": "BoxCollider2D" }, { "type": "DisableColliderOnStory", "fields": { "_collider": "@gate/BoxCollider2D" } } ] })"});
  auto* collider = FindComponent<BoxCollider2D>("Gate");
  zones_->StartStoryAt("other");
  EXPECT_FALSE(collider->Enabled());
  runner_->StopDialogue();
  // Gives a late switch-on a frame in which to show itself.
  Step();
  EXPECT_FALSE(collider->Enabled()) << "a stopped dialogue finishes nothing";
  // A different knot from the one that switched the collider off; the component names none, and
  // this one's finish brings it back.
  zones_->StartStoryAt("hint");
  FinishDialogue();
  EXPECT_TRUE(collider->Enabled());
}

TEST_F(TalkZoneTest, AZoneWhoseLevelHasNoStoryReportsItAndDoesNothing) {
  LoadZones({Zone("zone", "meet", "disable", 2)}, /*levelStory=*/false);
  // Reported while loading, before the player comes near.
  EXPECT_EQ(Logs().Count(LogLevel::Error, "StoryCollider on 'zone': the level record 'level01' has no story"), 1)
      << Logs().Text();
  MovePlayer(2);
  EXPECT_FALSE(runner_->HasStory());
  EXPECT_FALSE(ZoneOf("zone")->IsTalking());
  EXPECT_TRUE(Active("zone_enter"));
}

TEST_F(TalkZoneTest, AZoneWithoutARunnerSaysSo) {
  LoadZones();
  Find("Dialogue")->SetActive(false);
  Object::Destroy(Find("Dialogue"));
  Step();
  // Only messages from the zone loaded next should count.
  Logs().Clear();
  int errors = 0;
  // Loaded as bare text because LoadZones would bring the dialogue scene and its runner back.
  // Zone() yields three objects joined by commas, hence the surrounding array.
  GetContent().LoadObjectsText(R"({ "objects": [ )" + Zone("late", "meet", "disable", 2) + " ] }", "late.json", nullptr,
                               &errors);
  // The loader itself has no complaint; the error below comes from the component.
  EXPECT_EQ(errors, 0);
  EXPECT_GE(Logs().Count(LogLevel::Error, "StoryCollider found no reference to dialogue handler!"), 1) << Logs().Text();
}

}  // namespace
