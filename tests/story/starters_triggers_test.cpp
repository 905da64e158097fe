// Dialogue starters and story triggers on the fixed clock: the variable comparison,
// the starters (at the start, on reports, recurring), the one-liners and their pause
// (also across a scene load), the triggers on variable writes and finished dialogues,
// the world-fact writer and the content errors.

#include "zones_fixture.h"

namespace {

// World facts live outside the scene, behind static calls, so a fact added by one test would still
// stand in the next. The fixture therefore resets them both before and after each test. Tests load
// their own scene with LoadZones, and subscribe to the runner through WatchKnots only when they
// need the journal of started knots.
class StartersTest : public ZonesTest {
 protected:
  void SetUp() override {
    ZonesTest::SetUp();
    // The reset runs before the test body, so a test that wants a fact to exist at scene start has
    // to add it in its body before calling LoadZones.
    WorldFacts::Reset();
  }
  void TearDown() override {
    ZonesTest::TearDown();
    WorldFacts::Reset();
  }
  // Journals the knots dialogues start, with the game time.
  void WatchKnots() {
    // The lambda writes into starts_ through this, so the subscription is stored in keep_. A test
    // that calls WatchKnots again must clear keep_ first, or each start would be journalled twice.
    keep_.push_back(runner_->OnStartingKnot.Subscribe([this](const std::string& k) {
      starts_.push_back({k, Time::GameTime()});
    }));
  }
  // Drops the times, so a test can compare the order of the knots on its own. Timing checks read
  // starts_ directly.
  std::vector<std::string> StartedKnots() const {
    std::vector<std::string> out;
    for (auto& [k, t] : starts_) out.push_back(k);
    return out;
  }
  // Plays a knot of the zones story to its end (the ink story sets its own variables).
  void Play(const std::string& knot) {
    // Runs the knot through the runner and does not write variables from outside. That difference
    // matters to the trigger tests, because a write made by the ink story itself is not heard the
    // way SetVariable is.
    zones_->StartStoryAt(knot);
    FinishDialogue();
  }

  // Declared before keep_ on purpose to keep: members are destroyed in reverse order, so the
  // subscriptions go first and no callback can reach a journal that is already gone.
  std::vector<std::pair<std::string, double>> starts_;
  std::vector<Subscription> keep_;
};

using Strings = std::vector<std::string>;

TEST_F(StartersTest, TheConditionComparesTheStorysValueWithTheConfiguredOne) {
  LoadZones();
  using C = VariableCondition::Condition;
  // One comparison per row. The rows share one loaded story and run in order, and nothing lowers
  // mood again, so a row that needs mood at 2.0 must stand before the first row with cheeredUp
  // set.
  struct Case {
    const char* name;
    const char* variable;
    C condition;
    int value;
    bool cheeredUp;  // mood raised from 2.0 to 2.5 by the ink story
    bool holds;
  };
  // The 2.5 rows show that the story's value keeps its fraction. Cut to 2, it would satisfy Equal
  // 2 and EqualLower 2, which both must fail here. The last row casts a 7 that names no
  // comparison, which must give false and not fall through to some other case.
  const Case cases[] = {
      {"Equal 2 on 2.0", "mood", C::Equal, 2, false, true},
      {"Equal 2 on 2.5", "mood", C::Equal, 2, true, false},
      {"EqualHigher 2 on 2.5", "mood", C::EqualHigher, 2, true, true},
      {"EqualHigher 3 on 2.5", "mood", C::EqualHigher, 3, true, false},
      {"EqualLower 2 on 2.5", "mood", C::EqualLower, 2, true, false},
      {"EqualLower 3 on 2.5", "mood", C::EqualLower, 3, true, true},
      {"an int variable", "count", C::EqualLower, 0, false, true},
      {"an unknown comparison", "mood", static_cast<C>(7), 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The knot changes the story for good, so it is played only by the first row that wants 2.5;
    // later rows find the value already there. The exact comparison is fine because 2.5 has an
    // exact float representation.
    if (c.cheeredUp && zones_->GetVariable<float>("mood") != 2.5f) Play("cheer_up");
    VariableCondition condition;
    condition._variableName = c.variable;
    condition._condition = c.condition;
    condition._variableValue = c.value;
    EXPECT_EQ(condition.IsStatisfied(zones_), c.holds);
  }
  // The compared value is left at its default. Equal holds because that default matches the 0 that
  // a missing variable reads as.
  VariableCondition missing;
  missing._variableName = "nothing";
  missing._condition = C::Equal;
  EXPECT_TRUE(missing.IsStatisfied(zones_)) << "a missing variable reads as 0";
  EXPECT_GE(Logs().Count(LogLevel::Error, "'nothing'"), 1) << "after the story's error";
  // The same condition held a moment ago with a story, so the false comes from the null story
  // alone.
  EXPECT_FALSE(missing.IsStatisfied(nullptr));
}

TEST_F(StartersTest, DialogueOnStartWaitsItsDelayAndSwitchesOff) {
  struct Case {
    const char* knot;
    const char* log;  // fragment of the one line it logs ("" for none)
    bool starts;
  };
  const Case cases[] = {
      {"other", "", true},
      {"", "No knot specified at StartAtKnot, gameObject name: Opening", false},
      {"missing", "missing", false},
  };
  // Each row needs a scene whose start has not run yet. The framework has already called SetUp
  // once, so the loop tears down before setting up again, and the framework's own TearDown closes
  // the last round.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("knot '") + c.knot + "'");
    TearDown();
    SetUp();
    // A knot the story lacks is a content error at the load: it is set afterwards, before
    // the delay has run, to show what the run does with it.
    const bool unknown = std::string(c.knot) == "missing";
    LoadZones({std::string(R"({ "id": "opening", "name": "Opening", "components": [ { "type": "DialogueOnStart",
                 "fields": { "_storyOnStart": "asset:assets/stories/zones.json", "_knot": ")") +
               (unknown ? "other" : c.knot) + R"(" } } ] })"});
    // The scene was loaded with the valid knot "other" and the field is swapped before any time
    // passes, so the component meets the unknown knot only when its delay ends.
    if (unknown) FindComponent<DialogueOnStart>("Opening")->_knot = c.knot;
    WatchKnots();
    // Stepping 0.9 s and then 0.2 s brackets the delay: nothing may have started at 0.9 s, and the
    // outcome must be there by 1.1 s.
    StepSeconds(0.9f);
    EXPECT_TRUE(starts_.empty());
    EXPECT_EQ(Find("Opening")->ActiveSelf(), c.knot[0] != '\0') << "without a knot it switches off at once";
    StepSeconds(0.2f);
    EXPECT_EQ(StartedKnots(), c.starts ? Strings{c.knot} : Strings{});
    // Holds for every row: the object ends up switched off whether the knot started, was empty or
    // was unknown.
    EXPECT_FALSE(Find("Opening")->ActiveSelf());
    if (c.log[0]) {
      EXPECT_GE(Logs().Count(c.log), 1) << Logs().Text();
    }
    // The old subscription and journal have to go before the next row, which subscribes anew and
    // expects an empty journal after its first 0.9 s.
    keep_.clear();
    starts_.clear();
  }
}

TEST_F(StartersTest, TheConditionalStarterStartsOnTheThirdDistinctReport) {
  LoadZones({R"({ "id": "a", "name": "A", "components": [ { "type": "TriggerEvent" } ] })",
             R"({ "id": "b", "name": "B", "components": [ { "type": "TriggerEvent" } ] })",
             R"({ "id": "c", "name": "C", "components": [ { "type": "TriggerEvent" } ] })",
             R"({ "id": "stranger", "name": "Stranger", "components": [ { "type": "TriggerEvent" } ] })",
             R"({ "id": "starter", "name": "Starter", "components": [ { "type": "ConditionalDialogueStarter", "fields": {
                  "_story": "asset:assets/stories/zones.json", "_knot": "other",
                  "_required": [ "@a/TriggerEvent", "@b/TriggerEvent", "@c/TriggerEvent" ] } } ] })"});
  WatchKnots();
  auto* starter = FindComponent<ConditionalDialogueStarter>("Starter");
  std::vector<bool> storyHeldAtEvent;
  // Samples the runner at the moment the event is raised. A false entry means no story was held
  // yet, which proves the order of event and knot; checking after the report could not tell the
  // two orders apart.
  keep_.push_back(starter->_dialogueStart.AddListener([&] { storyHeldAtEvent.push_back(runner_->HasStory()); }));
  // Calls the starter directly with the reporting component, so the test does not depend on what
  // would make a TriggerEvent fire.
  auto report = [&](const char* name) { starter->StatisfyCondition(FindComponent<TriggerEvent>(name)); };
  // Four reports, but only A and B count: the second A is a repeat and Stranger is not in the
  // required list. One of the three is still missing, so C completes the set.
  report("A");
  report("A");
  report("Stranger");
  report("B");
  EXPECT_TRUE(starts_.empty()) << "a repeated report counts once";
  EXPECT_EQ(starter->Missing().size(), 1u);
  report("C");
  EXPECT_EQ(StartedKnots(), Strings{"other"});
  EXPECT_EQ(storyHeldAtEvent, std::vector<bool>{false}) << "the event comes before the knot";
  // With the runner free again, a held story cannot be the reason why the later reports start
  // nothing.
  runner_->StopDialogue();
  report("C");
  report("A");
  EXPECT_EQ(starts_.size(), 1u) << "exactly once";
}

TEST_F(StartersTest, RecurringDialogueStartsAtMostOncePerPause) {
  LoadZones({R"({ "id": "rec", "name": "Recurring", "components": [ { "type": "RecurringDialogue", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json", "_knot": "other" } } ] })"});
  WatchKnots();
  auto* recurring = FindComponent<RecurringDialogue>("Recurring");
  double t0 = Time::GameTime();
  // The request at 0 s starts the knot, the one at 10 s falls within the pause and is refused, and
  // the one at 31 s starts it again. Two starts from three requests are expected.
  for (float at : {0.0f, 10.0f, 31.0f}) {
    // StepSeconds takes a duration while the list holds times since t0, so the time already
    // elapsed is subtracted: from 10 to 31 this steps about 21 s.
    StepSeconds(at - static_cast<float>(Time::GameTime() - t0));
    recurring->TryPlayingDialogue();
    runner_->StopDialogue();  // no story is held at the next request
  }
  ASSERT_EQ(StartedKnots(), (Strings{"other", "other"}));
  EXPECT_NEAR(starts_[0].second - t0, 0, 0.02);
  EXPECT_NEAR(starts_[1].second - t0, 31, 0.02);

  // Waits as long as the interval that was enough before, so only the running dialogue can hold
  // the next request back. The third journal entry is the "hint" knot started here, not another
  // recurring start.
  StepSeconds(31);
  zones_->StartStoryAt("hint");
  recurring->TryPlayingDialogue();
  EXPECT_EQ(starts_.size(), 3u) << "not while a dialogue holds the story";
}

// Two one-liners side by side: the owl's at x = 2, the newt's at x = 8.
class OneLinerTest : public StartersTest {
 protected:
  // Builds three objects as one comma-joined JSON fragment: the one-liner and two child trigger
  // spheres centred on it. The enter sphere has radius 1 and the exit sphere radius 2, so a player
  // who steps back just over the enter edge has not left yet. Extra fields are appended after the
  // last one, so a non-empty string must begin with a comma.
  static std::string OneLinerObject(const std::string& id, const std::string& speaker, const std::string& knot, float x,
                                    const std::string& fields = "") {
    std::string px = std::to_string(x);
    return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "transform": { "position": [)" + px + R"(, 0, 0] },
        "components": [ { "type": "OneLiner", "fields": { "_storyWrapper": "asset:assets/stories/zones.json",
          "_knot": ")" + knot + R"(", "_speaker": "@)" + speaker + R"(/Speaker", "_enterTrigger": "@)" + id +
           R"(_in/TriggerZone", "_exitTrigger": "@)" + id + R"(_out/TriggerZone")" + fields + R"( } } ] },
      { "id": ")" + id + R"(_in", "name": ")" + id + R"(_in", "parent": ")" + id + R"(", "components": [
          { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 1 } }, { "type": "TriggerZone" } ] },
      { "id": ")" + id + R"(_out", "name": ")" + id + R"(_out", "parent": ")" + id + R"(", "components": [
          { "type": "SphereCollider", "fields": { "_isTrigger": true, "_radius": 2 } }, { "type": "TriggerZone" } ] })";
  }
  // Looks the components up again on each call, since pointers from an earlier scene do not
  // survive its unload. The owl is given the frog's visuals so that a change of its colours can be
  // seen.
  void LoadOneLiners() {
    LoadZones({OneLinerObject("owlLine", "owl", "ambient", 2, R"(, "_speakerVisuals": "asset:speakers/Frog.json")"),
               OneLinerObject("newtLine", "newt", "ambient2", 8)});
    owlLine_ = FindComponent<OneLiner>("owlLine");
    newtLine_ = FindComponent<OneLiner>("newtLine");
  }
  OneLiner* owlLine_ = nullptr;
  OneLiner* newtLine_ = nullptr;
};

// HasBubble is shared by all one-liners and stays true for longer than the line itself: while the
// line is up and then through the pause. That is why the newt can be refused when no bubble is
// visible.
TEST_F(OneLinerTest, ASecondOneLinerWaitsForThePauseAfterTheFirstLineClosed) {
  LoadOneLiners();
  MovePlayer(2);
  ASSERT_NE(owlLine_->Line(), nullptr);
  EXPECT_EQ(TextOf(owlLine_->Line()), "Hoo.");
  EXPECT_TRUE(OneLiner::HasBubble());
  EXPECT_EQ(SpeakerOf("owl")->SpeakerEffects()->BubbleColor, SpeakerOf("frog")->SpeakerEffects()->BubbleColor)
      << "the one-liner's colours went into the owl's identity";

  MovePlayer(8);  // the newt's line, while the owl's is still up: nothing
  EXPECT_EQ(newtLine_->Line(), nullptr);
  MovePlayer(20);  // out of both: the owl's bubble closes
  StepSeconds(0.6f);
  EXPECT_EQ(owlLine_->Line(), nullptr);
  EXPECT_FALSE(runner_->HasStory());
  EXPECT_TRUE(OneLiner::HasBubble()) << "the pause runs";

  // The two attempts bracket the pause: one before 5 s must be refused, one after 10 s must
  // succeed. The time in between is left open.
  StepSeconds(4.5f);  // under 5 s after the close
  MovePlayer(8);
  EXPECT_EQ(newtLine_->Line(), nullptr);
  // The player has to leave the newt's zones, so that the next move to 8 is a fresh entry and not
  // a stay inside.
  MovePlayer(20);
  StepSeconds(5.5f);  // over 10 s after the close
  MovePlayer(8);
  ASSERT_NE(newtLine_->Line(), nullptr);
  EXPECT_EQ(TextOf(newtLine_->Line()), "Ribbit.");
}

TEST_F(OneLinerTest, LeavingStopsADialogueThatStartedMeanwhile) {
  LoadOneLiners();
  MovePlayer(2);
  ASSERT_NE(owlLine_->Line(), nullptr);
  // The runner now plays a knot the one-liner did not start. Leaving the exit zone must still end
  // it, because the one-liner's exit releases whatever the runner holds at that time.
  zones_->StartStoryAt("other");  // takes over the held story
  ASSERT_EQ(RunningKnot(), "other");
  MovePlayer(20);
  EXPECT_FALSE(runner_->HasStory());
}

// The player never walks out here, so the pause cannot depend on the exit zone. The shared bubble
// state also outlives the scene; if it stayed set, no one-liner in a later scene could speak.
TEST_F(OneLinerTest, ThePauseRunsOutAlsoWhenTheSceneGoesWhileTheLineIsUp) {
  LoadOneLiners();
  MovePlayer(2);
  ASSERT_NE(owlLine_->Line(), nullptr);
  GetEngine().UnloadScene(*GetEngine().ActiveScene());
  Step();
  // Just over the 10 s after which the pause is expected to have ended, spent with the old scene
  // gone.
  StepSeconds(10.1f);

  LoadOneLiners();
  EXPECT_FALSE(OneLiner::HasBubble());
  MovePlayer(8);
  ASSERT_NE(newtLine_->Line(), nullptr) << "the next scene's one-liners show again" << Logs().Text();
}

TEST_F(StartersTest, StoryTriggersTestTheirConditionAtStartAndOnEveryWriteOfTheirStory) {
  // Early holds at once because mood begins at 2.0. Counter waits for count to reach 3. Moody
  // waits for mood 3 and has _disableAfterwards off, so it can fire repeatedly.
  LoadZones({R"({ "id": "early", "name": "Early", "components": [ { "type": "StoryTrigger_RaiseEvent", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json",
                  "_condition": { "_variableName": "mood", "_condition": "EqualHigher", "_variableValue": 2 } } } ] })",
             R"({ "id": "counter", "name": "Counter", "components": [ { "type": "StoryTrigger_DisableGameObject", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json",
                  "_condition": { "_variableName": "count", "_condition": "EqualHigher", "_variableValue": 3 } } } ] })",
             R"({ "id": "moody", "name": "Moody", "components": [ { "type": "StoryTrigger_RaiseEvent", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json", "_disableAfterwards": false,
                  "_condition": { "_variableName": "mood", "_condition": "EqualHigher", "_variableValue": 3 } } } ] })"});
  EXPECT_FALSE(Find("Early")->ActiveSelf()) << "already true at the start: fired at once and off";
  EXPECT_TRUE(Find("Counter")->ActiveSelf());

  // One below Counter's limit: the write causes a test of the condition, but 2 is not at least 3,
  // so the object stays on.
  zones_->SetVariable("count", 2);
  EXPECT_TRUE(Find("Counter")->ActiveSelf());
  story_->SetVariable("pickedup_babies", 5);  // another story's write
  zones_->SetVariable("count", 3);
  EXPECT_FALSE(Find("Counter")->ActiveSelf());

  int fired = 0;
  keep_.push_back(FindComponent<StoryTrigger_RaiseEvent>("Moody")->_event.AddListener([&] { ++fired; }));
  Play("count_up");  // the ink story's own write is not heard
  zones_->SetVariable("mood", 3);
  EXPECT_EQ(fired, 1);
  // Moody's condition reads mood, which is still 3, while the write goes to count. The second
  // firing shows that triggers listen to the story as a whole and not to their own variable.
  zones_->SetVariable("count", 0);  // any write on the story re-tests
  EXPECT_EQ(fired, 2) << "kept active, it fires on every write while the condition holds";
  EXPECT_TRUE(Find("Moody")->ActiveSelf());
}

TEST_F(StartersTest, ListenToStoryVariableSeesWhatTheStorySetItselfAfterEachFinishedDialogue) {
  // Listener's condition is already true at load, with mood at 2.0, so its staying active shows
  // that nothing is tested at the start, unlike the story triggers. Keeper stays on after firing
  // and can count the tests.
  LoadZones({R"({ "id": "listener", "name": "Listener", "components": [ { "type": "ListenToStoryVariable", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json",
                  "_condition": { "_variableName": "mood", "_condition": "Equal", "_variableValue": 2 } } } ] })",
             R"({ "id": "keeper", "name": "Keeper", "components": [ { "type": "ListenToStoryVariable", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json", "_disableAfterwards": false,
                  "_condition": { "_variableName": "count", "_condition": "EqualHigher", "_variableValue": 1 } } } ] })"});
  int kept = 0;
  keep_.push_back(FindComponent<ListenToStoryVariable>("Keeper")->_onConditionStatisfied.AddListener([&] { ++kept; }));
  EXPECT_TRUE(Find("Listener")->ActiveSelf()) << "nothing is tested before a dialogue finished";
  Play("cheer_up");  // mood 2.0 -> 2.5: Equal 2 no longer holds
  EXPECT_TRUE(Find("Listener")->ActiveSelf());
  EXPECT_EQ(kept, 0);
  // The ink story raises count itself, and the end of the dialogue is what makes Keeper look at
  // it. Its condition then keeps holding, so the unrelated knot "other" adds the second call.
  Play("count_up");
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(Find("Keeper")->ActiveSelf());
  Play("other");
  EXPECT_EQ(kept, 2) << "after every finished dialogue, whatever its knots";
}

TEST_F(StartersTest, AWorldFactWritesTheVariableAtTheStartOrWhenAdded) {
  // Must come before LoadZones: Early then finds the fact at its start and writes 4 without
  // waiting for a notification. Late has no fact yet and stays on.
  WorldFacts::Add("PERSIST_Early");
  LoadZones({R"({ "id": "early", "name": "Early", "components": [ { "type": "SetStoryVariableByWorldFact", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json", "_worldFact": "PERSIST_Early",
                  "_storyVariable": "count", "_variableValue": 4 } } ] })",
             R"({ "id": "late", "name": "Late", "components": [ { "type": "SetStoryVariableByWorldFact", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json", "_worldFact": "SunIsUp",
                  "_storyVariable": "count", "_variableValue": 7 } } ] })",
             R"({ "id": "trigger", "name": "Trigger", "components": [ { "type": "StoryTrigger_DisableGameObject", "fields": {
                  "_storyWrapper": "asset:assets/stories/zones.json",
                  "_condition": { "_variableName": "count", "_condition": "Equal", "_variableValue": 7 } } } ] })"});
  // Count is 4 and not 7, so Early has written, Late has not, and the trigger that waits for
  // exactly 7 is still quiet.
  EXPECT_EQ(zones_->GetVariable<int>("count"), 4);
  EXPECT_FALSE(Find("Early")->ActiveSelf());
  WorldFacts::Add("MoonIsUp");
  EXPECT_EQ(zones_->GetVariable<int>("count"), 4) << "another fact is ignored";
  EXPECT_TRUE(Find("Late")->ActiveSelf());
  WorldFacts::Add("SunIsUp");
  EXPECT_EQ(zones_->GetVariable<int>("count"), 7);
  EXPECT_FALSE(Find("Late")->ActiveSelf());
  EXPECT_FALSE(Find("Trigger")->ActiveSelf()) << "the write re-tested the story's triggers";
}

// Most rows leave out several fields and expect a message for each, so the content check must go
// on after the first error it finds.
TEST_F(StartersTest, BadStarterAndZoneContentIsAContentErrorNamingObjectAndField) {
  struct Case {
    const char* component;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {R"({ "type": "StoryCollider", "fields": { "_knot": "meet" } })",
       {"StoryCollider: field '_enterZone': is not set", "StoryCollider: field '_exitZone': is not set"}},
      {R"({ "type": "ConditionalDialogueStarter", "fields": { "_story": "asset:assets/stories/zones.json", "_knot": "meet" } })",
       {"ConditionalDialogueStarter: field '_required': is empty; the knot could never start"}},
      {R"({ "type": "OneLiner" })",
       {"field '_storyWrapper': is not set", "field '_knot': is empty", "field '_speaker': is not set",
        "field '_enterTrigger': is not set", "field '_exitTrigger': is not set"}},
      {R"({ "type": "StoryTrigger_RaiseEvent" })",
       {"field '_storyWrapper': is not set", "field '_condition': names no variable"}},
      {R"({ "type": "DialogueHinter" })", {"field '_speechbubbleHintTemplate': is not set", "field '_speaker': is not set"}},
      {R"({ "type": "HintingAnimal" })",
       {"field '_story': is not set", "field '_knot': is empty", "field '_enterTrigger': is not set",
        "field '_exitTrigger': is not set"}},
      // A knot the story lacks, and a stitch ink would only approximate by its knot.
      {R"({ "type": "DialogueOnStart", "fields": { "_storyOnStart": "asset:assets/stories/zones.json", "_knot": "mete" } })",
       {"DialogueOnStart: field '_knot': knot 'mete' is not in story 'stories/zones.json'"}},
      {R"({ "type": "RecurringDialogue", "fields": { "_storyWrapper": "asset:assets/stories/zones.json",
           "_knot": "meet.3rdtime" } })",
       {"RecurringDialogue: field '_knot': knot 'meet.3rdtime' is not in story 'stories/zones.json'"}},
  };
  // Each component is checked on its own, so a message cannot come from another row's content.
  for (const Case& c : cases) ExpectContentErrors(c.component, c.messages);
}

}  // namespace
