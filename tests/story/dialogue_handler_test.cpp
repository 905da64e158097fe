// The dialogue runner: the order of its notifications, continue presses during a
// reveal and a pause, dialogue events, choices, knots entered, redirects, ambient
// lines, unknown speakers and missing texts.

#include "dialogue_fixture.h"

namespace {

// Plays knots of the fixture's story through the dialogue runner and checks what the runner
// reports, shows and keeps. Start and ContinueDialogue drive it, while StepSeconds lets reveals
// and pauses run. SetUp subscribes to the runner and to the event handler, and their callbacks
// append words to journal_ as they are called, so one comparison checks both which notifications
// came and in what order. Take empties the journal, so a test calls it before the step it wants to
// look at alone.
class DialogueHandlerTest : public DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    // Two objects: the Bridge, and an event that refers to it by id. The event object's name,
    // ev_look, is the key it is registered and fired under, so renaming it would detach it from
    // the line in the eventline knot.
    LoadDialogue({R"({ "id": "target", "name": "Bridge" })",
                  R"({ "id": "shower", "name": "ev_look", "components": [
                       { "type": "DialogueEvent_EnableGameObject", "fields": { "_Enable": "@target" } } ] })"});
    // Journal of the runner's notifications.
    for (auto [field, name] : {std::pair{&DialogueHandler::_OnDialogueStart, "start"},
                               std::pair{&DialogueHandler::_OnDialogueEnd, "end"},
                               std::pair{&DialogueHandler::_OnResetCameraTimer, "timer"}}) {
      GameEvent* e = GetContent().CreateAsset<GameEvent>(name);
      // Through the member pointer each of the three runner fields gets a fresh event asset of its
      // own, so a journal word can be traced to one field.
      runner_->*field = e;
      SceneObject* o = SceneObject::Create(std::string("listen-") + name);
      // The object is inactive while it is built, because AddComponent comes before Event is set.
      // It is activated last, so the listener first becomes active with its event and its response
      // in place.
      o->SetActive(false);
      auto* l = o->AddComponent<GameEventListener>();
      l->Event = e;
      keep_.push_back(l->Response.AddListener([this, n = std::string(name)] { journal_.push_back(n); }));
      o->SetActive(true);
    }
    keep_.push_back(runner_->OnStartingKnot.Subscribe([this](const std::string& k) { journal_.push_back("knot " + k); }));
    // All the knots of one dialogue arrive in a single call and make a single entry: knot_a and
    // knot_b give "finished knot_a knot_b". An empty list gives the bare word "finished", which
    // the ambient line test relies on.
    keep_.push_back(runner_->OnFinishingKnot.Subscribe([this](const std::vector<std::string>& ks) {
      std::string s = "finished";
      for (auto& k : ks) s += " " + k;
      journal_.push_back(s);
    }));
    keep_.push_back(FindComponent<DialogueEventsHandler>("Dialogue Events")->OnContinueDialogue.Subscribe(
        [this](const std::string& key) { journal_.push_back("events " + key); }));
    Step();  // the event target hides at its first frame
  }
  std::string Key() const { return runner_->LineInfo() ? runner_->LineInfo()->Key : "none"; }
  // Returns the entries since the last call and leaves the journal empty, so a forgotten Take
  // makes the next comparison fail on old entries.
  std::vector<std::string> Take() { return std::exchange(journal_, {}); }
  // A line's worth of time: scale-in and reveal of the fixture's short lines.
  void Reveal() { StepSeconds(1.2f); }

  std::vector<std::string> journal_;
  // Holds the subscriptions for as long as the test runs. Members are destroyed in reverse order
  // of declaration, so these go before journal_, which their callbacks write to; keep it declared
  // after the journal.
  std::vector<Subscription> keep_;
};

using Lines = std::vector<std::string>;

TEST_F(DialogueHandlerTest, NotificationsComeInOrderAndKnotsAreReportedAsEntered) {
  Start("knot_a");
  EXPECT_EQ(Take(), (Lines{"knot knot_a", "start", "timer"}));
  EXPECT_EQ(Key(), "a_1");
  Reveal();
  runner_->ContinueDialogue();  // knot_b's first line, fetched while the story stands at the divert
  // The bubble already shows a line of knot_b, yet no knot is reported: entry is noticed one press
  // later, with the line fetched from inside the knot.
  EXPECT_EQ(Take(), (Lines{"timer"}));
  Reveal();
  runner_->ContinueDialogue();  // knot_b's second line
  EXPECT_EQ(Take(), (Lines{"timer", "knot knot_b"}));
  // A divert adds to the list, so both knots count as run by this dialogue and both are named when
  // it finishes.
  EXPECT_EQ(runner_->_activeKnots, (Lines{"knot_a", "knot_b"}));
  Reveal();
  runner_->ContinueDialogue();
  // The press that finds no further line still resets the timer first. The knots are reported
  // before the end, and the runner's own list is empty afterwards.
  EXPECT_EQ(Take(), (Lines{"timer", "finished knot_a knot_b", "end"}));
  EXPECT_FALSE(runner_->HasStory());
  EXPECT_TRUE(runner_->_activeKnots.empty());
  EXPECT_TRUE(pool_->ActiveSpeechbubble()->IsOpen()) << "the last bubble stays open";
  runner_->ContinueDialogue();  // idle: ignored
  EXPECT_TRUE(Take().empty());
}

TEST_F(DialogueHandlerTest, PressDuringARevealOnlyCompletesIt) {
  Start("same");
  // Well short of the 1.2 seconds that Reveal waits, so the first line is still being revealed
  // when the press comes.
  StepSeconds(0.55f);
  Take();
  runner_->ContinueDialogue();
  EXPECT_TRUE(Take().empty()) << "no timer, no line";
  EXPECT_EQ(Key(), "same_1");
  EXPECT_TRUE(runner_->LineDisplayFinished());
  StepSeconds(0.05f);
  EXPECT_EQ(Bubble(2)->Text()->MaxVisibleCharacters(), 4);
  // The same call now moves on, because the press before it left the line complete. Skipping a
  // reveal and advancing therefore take two presses.
  runner_->ContinueDialogue();
  EXPECT_EQ(Key(), "same_2");
}

TEST_F(DialogueHandlerTest, PauseHidesEverythingIgnoresPressesAndEndsWithAStop) {
  Start("paused");
  Reveal();
  runner_->ContinueDialogue();
  EXPECT_TRUE(runner_->IsPaused());
  // The runner already holds the line that follows the pause, although no bubble shows it yet.
  EXPECT_EQ(Key(), "paused_2");
  // Three rounds add up to 1.5 seconds with a press in each, and the pause still holds. The 0.55
  // seconds further down bring it to 2.05, by which time it has ended, so presses neither cut it
  // short nor start it again.
  for (int i = 0; i < 3; ++i) {
    StepSeconds(0.5f);
    runner_->ContinueDialogue();  // ignored
  }
  EXPECT_TRUE(runner_->IsPaused());
  EXPECT_FALSE(Bubble(3)->Owner().ActiveSelf());
  StepSeconds(0.55f);
  EXPECT_FALSE(runner_->IsPaused());
  EXPECT_EQ(TextOf(Bubble(3)), "After a while.");

  // A talk zone left during the pause stops it: the line never shows.
  Reveal();
  // Without this press the story would still be held, and the next Start would redirect the
  // running dialogue instead of beginning a new one.
  runner_->ContinueDialogue();  // ends the knot
  Start("paused");
  Reveal();
  runner_->ContinueDialogue();
  ASSERT_TRUE(runner_->IsPaused());
  story_->StopDialogue("paused");
  EXPECT_FALSE(runner_->IsPaused());
  EXPECT_FALSE(runner_->HasStory());
  int shownBefore = 0;
  // Both conditions are needed: the first run put this text into a bubble, which may still carry
  // it while closed. Only an open bubble with the text would mean that the line is showing.
  for (int n = 1; n <= 3; ++n) shownBefore += TextOf(Bubble(n)) == "After a while." && Bubble(n)->IsOpen();
  // Longer than the whole pause, which the first half of the test saw end within 2.05 seconds. A
  // timer that survived the stop would have shown the line by now.
  StepSeconds(3.0f);
  int shownAfter = 0;
  for (int n = 1; n <= 3; ++n) shownAfter += TextOf(Bubble(n)) == "After a while." && Bubble(n)->IsOpen();
  EXPECT_EQ(shownAfter, shownBefore);
  EXPECT_EQ(shownAfter, 0);
}

TEST_F(DialogueHandlerTest, EventsFireOnThePressThatLeavesTheirLine) {
  EXPECT_FALSE(Find("Bridge")->ActiveSelf()) << "hidden at the first frame";
  Start("eventline");
  StepSeconds(0.55f);
  runner_->ContinueDialogue();  // completes the event line
  // Completing the reveal is not leaving the line, so its event has not fired and the target is
  // still hidden.
  EXPECT_FALSE(Find("Bridge")->ActiveSelf());
  Take();
  runner_->ContinueDialogue();  // leaves it
  EXPECT_TRUE(Find("Bridge")->ActiveSelf());
  EXPECT_EQ(Take(), (Lines{"timer", "events ev_look"}));
  EXPECT_EQ(Key(), "ev_where");
  // Firing takes the key out of the registry, so the event cannot fire again when the same line is
  // played later.
  EXPECT_FALSE(DialogueEventsHandler::HasEventKey("ev_look"));
}

TEST_F(DialogueHandlerTest, LastLinesEventsFireBeforeTheKnotsAreReportedFinished) {
  auto* events = FindComponent<DialogueEventsHandler>("Dialogue Events");
  // The event calls Stop on an audio source of its own object, which gives it a valid target to
  // load. What the test observes is the listener added in code below.
  LoadScene(R"({ "objects": [ { "id": "e", "name": "evlast_2", "components": [ { "type": "AudioSource" },
      { "type": "DialogueEvent_InvokeEvent", "fields": { "_event": [ { "target": "@e/AudioSource", "method": "Stop" } ] } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* invoke = FindComponent<DialogueEvent_InvokeEvent>("evlast_2");
  Subscription fired = invoke->_event.AddListener([this] { journal_.push_back("fired"); });
  Start("eventlast");
  Reveal();
  runner_->ContinueDialogue();
  Reveal();
  Take();
  runner_->ContinueDialogue();
  // The line's own event runs first and the handler's report of the key follows it. Both come
  // before "finished" and "end", so an event on the last line still runs inside the dialogue.
  EXPECT_EQ(Take(), (Lines{"timer", "fired", "events evlast_2", "finished eventlast", "end"}));
  EXPECT_FALSE(Find("evlast_2")->ActiveSelf()) << "_disableAfterwards defaults to true";
  (void)events;
}

TEST_F(DialogueHandlerTest, TwoEventsUnderOneKeyFireOnceEach) {
  LoadScene(R"({ "objects": [
      { "id": "once", "name": "ev_look", "components": [ { "type": "AudioSource" }, { "type": "DialogueEvent_InvokeEvent",
          "fields": { "_event": [ { "target": "@once/AudioSource", "method": "Stop" } ] } } ] },
      { "id": "stays", "name": "ev_look", "components": [ { "type": "AudioSource" }, { "type": "DialogueEvent_InvokeEvent",
          "fields": { "_event": [ { "target": "@stays/AudioSource", "method": "Stop" } ], "_disableAfterwards": false } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  std::vector<std::string> fired;
  auto invokes = FindObjectsOfType<DialogueEvent_InvokeEvent>();
  // SetUp's object is registered under ev_look too, but it is a DialogueEvent_EnableGameObject and
  // is not counted among these two.
  ASSERT_EQ(invokes.size(), 2u);
  std::vector<Subscription> subs;
  for (auto* e : invokes) subs.push_back(e->_event.AddListener([&fired, e] { fired.push_back(e->_disableAfterwards ? "once" : "stays"); }));
  Start("eventline");
  Reveal();
  runner_->ContinueDialogue();
  // "once" was loaded first and "stays" second, so the expected list is the reverse of the load
  // order.
  EXPECT_EQ(fired, (Lines{"stays", "once"})) << "from the last registered to the first";
  EXPECT_FALSE(invokes[0]->Owner().ActiveSelf());
  EXPECT_TRUE(invokes[1]->Owner().ActiveSelf()) << "stays active, but is out of the registry";
  EXPECT_FALSE(DialogueEventsHandler::HasEventKey("ev_look"));

  fired.clear();
  Reveal();
  runner_->ContinueDialogue();  // the dialogue ends
  Start("eventline");
  Reveal();
  runner_->ContinueDialogue();
  // "once" is inactive by now but "stays" is still active. It is the missing registration, not the
  // state of the object, that keeps the second one silent.
  EXPECT_TRUE(fired.empty()) << "neither fires a second time";
}

TEST_F(DialogueHandlerTest, ChoicesTakeTheFirstOption) {
  Start("choice");
  Reveal();
  // The press that meets the choice needs no selection from the player: it goes straight on to the
  // line behind the first option.
  runner_->ContinueDialogue();
  EXPECT_EQ(Key(), "choice_left");
  Reveal();
  EXPECT_EQ(TextOf(pool_->ActiveSpeechbubble()), "Left it is.");
}

TEST_F(DialogueHandlerTest, StartOnTheHeldStoryRedirectsIt) {
  // Shown line complete: the new knot's first line comes at once, no second start.
  Start("eventline");
  Reveal();
  Take();
  Start("same");
  // A redirect reports the new knot before the timer and raises no "start". The events of the line
  // being left come last, as they would after an ordinary press.
  EXPECT_EQ(Take(), (Lines{"knot same", "timer", "events ev_look"}));
  EXPECT_EQ(Key(), "same_1");
  // Here the list is replaced, unlike after a divert: eventline is dropped and will not be named
  // when the dialogue finishes.
  EXPECT_EQ(runner_->_activeKnots, (Lines{"same"}));
  EXPECT_TRUE(Find("Bridge")->ActiveSelf()) << "the pending events of the shown line fired";

  // Shown line still revealing: it is only completed; the new knot starts with the next press.
  StepSeconds(0.05f);
  Start("chat");
  EXPECT_EQ(Key(), "same_1");
  // The list already names the new knot while the bubble still shows same_1, so the two disagree
  // until the next press.
  EXPECT_EQ(runner_->_activeKnots, (Lines{"chat"}));
  runner_->ContinueDialogue();
  EXPECT_EQ(Key(), "chat_1");
}

TEST_F(DialogueHandlerTest, StartOnAnotherStoryWhileOneIsHeldIsRefused) {
  auto* other = GetContent().CreateAsset<StoryWrapper>("other");
  // Both wrappers share one story asset and one table, so the refusal must go by the wrapper and
  // not by the story inside it.
  other->Story = story_->Story;
  other->LocalizedStringTable = story_->LocalizedStringTable;
  Start("knot_a");
  Reveal();
  Take();
  other->StartStoryAt("same");
  EXPECT_TRUE(Take().empty()) << "no start reported for a knot that will not play";
  EXPECT_EQ(runner_->_activeKnots, (Lines{"knot_a"}));
  EXPECT_EQ(runner_->CurrentStory(), story_);
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "knot 'same' of story 'other' is refused while story "
                                            "'assets/stories/dialogue.json' holds the dialogue"),
            1)
      << Logs().Text();
  // The refused start leaves the held dialogue intact: the three presses bring knot_b's first
  // line, its second line and the end, the same entries as in an undisturbed run.
  for (int i = 0; i < 3; ++i) {
    runner_->ContinueDialogue();
    Reveal();
  }
  EXPECT_EQ(Take(), (Lines{"timer", "timer", "knot knot_b", "timer", "finished knot_a knot_b", "end"}));
}

TEST_F(DialogueHandlerTest, AmbientLineHoldsTheStoryAndIsRefusedDuringADialogue) {
  Speaker* owl = SpeakerOf("owl");
  Start("same");
  // The refusal is a null result and the running line stays, so callers must check the bubble
  // before using it.
  EXPECT_EQ(runner_->DisplayAmbientLine(story_, "ambient", owl), nullptr);
  EXPECT_EQ(Key(), "same_1");
  runner_->StopDialogue();
  Take();

  UI_Speechbubble* b = runner_->DisplayAmbientLine(story_, "ambient", owl);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetSpeaker(), owl);
  EXPECT_TRUE(runner_->HasStory());
  // An ambient line holds the story without filling LineInfo, so HasStory alone does not tell that
  // a dialogue line is current.
  EXPECT_FALSE(runner_->LineInfo().has_value());
  EXPECT_TRUE(Take().empty()) << "no start, no knot";
  Reveal();
  EXPECT_EQ(TextOf(b), "Hoo.");
  runner_->ContinueDialogue();  // a press ends the one-line knot as a dialogue would
  EXPECT_EQ(Take(), (Lines{"timer", "finished", "end"}));
  EXPECT_EQ(runner_->LevelStory(), story_) << "set by the dialogue before, not by the ambient line";

  // A stop right after an ambient line clears the held story.
  runner_->DisplayAmbientLine(story_, "ambient", owl);
  runner_->StopDialogue();
  EXPECT_FALSE(runner_->HasStory());
  EXPECT_TRUE(runner_->_activeKnots.empty());
}

TEST_F(DialogueHandlerTest, UnknownSpeakerIsLoggedAndItsLineCountsAsShown) {
  Start("same");
  Reveal();
  runner_->ContinueDialogue();
  Reveal();
  Start("unknown");  // the frog's bubble is open; "Nobody" speaks next
  EXPECT_EQ(Logs().Count(LogLevel::Error, "DialogueHandler was unable to find a matching speaker for Nobody!"), 1);
  // With no bubble there is no reveal to complete, so the next press goes straight on. Were the
  // line not counted as shown, the player would have to press twice.
  EXPECT_TRUE(runner_->LineDisplayFinished());
  EXPECT_TRUE(Bubble(2)->IsClosing()) << "no bubble shows the stale line";
  runner_->ContinueDialogue();
  EXPECT_EQ(Key(), "unknown_2");
  Reveal();
  EXPECT_EQ(TextOf(pool_->ActiveSpeechbubble()), "Not me.");
  EXPECT_TRUE(pool_->ActiveSpeechbubble()->IsOpen());
}

TEST_F(DialogueHandlerTest, MissingTextIsReportedOnceWithStoryKnotAndKey) {
  auto* partial = GetContent().CreateAsset<StoryWrapper>("partial");
  // The story is the same and only the table differs, so the knot runs normally and just the text
  // lookup of chat_2 fails.
  partial->Story = story_->Story;
  partial->LocalizedStringTable = "partial";
  partial->StartStoryAt("chat");
  Reveal();
  runner_->ContinueDialogue();  // chat_2 is not in the table
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "story 'partial' knot 'chat': key 'chat_2' is missing from table "
                                            "'partial' in 'en'"),
            1)
      << Logs().Text();
  // The bubble shows an empty text and not the key, and the dialogue goes on.
  EXPECT_EQ(TextOf(pool_->ActiveSpeechbubble()), "");
  runner_->StopDialogue();
  partial->StartStoryAt("chat");
  Reveal();
  runner_->ContinueDialogue();
  // The shorter pattern matches the same warning, so a count of 1 covers both runs: stopping and
  // starting the dialogue again does not make the key count as new.
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "key 'chat_2' is missing"), 1) << "once per key";
}

TEST_F(DialogueHandlerTest, DeactivationResetsTheLevelStory) {
  Start("knot_a");
  // Any value other than the initial 0 will do, so that the reset further down can be seen.
  story_->SetVariable("pick", 5);
  EXPECT_EQ(runner_->LevelStory(), story_);
  runner_->Owner().SetActive(false);
  EXPECT_EQ(story_->Runtime(), nullptr) << "the runtime story is dropped";
  // Reading a variable works although Runtime was null just before, and it gives the initial
  // value, not the 5 set above.
  EXPECT_EQ(story_->GetVariable<int>("pick"), 0) << "a fresh story, with the initial values";

  // A pause cut off by the deactivation does not leave the runner deaf.
  runner_->Owner().SetActive(true);
  runner_->StopDialogue();
  Start("paused");
  Reveal();
  runner_->ContinueDialogue();
  ASSERT_TRUE(runner_->IsPaused());
  runner_->Owner().SetActive(false);
  runner_->Owner().SetActive(true);
  EXPECT_FALSE(runner_->IsPaused());
}

}  // namespace
