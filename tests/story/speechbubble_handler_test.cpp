// The bubble pool: which bubble a line goes to, reuse of a speaker's open bubble,
// pauses, language changes, hints, and the babble that follows a bubble's reveal.

#include "dialogue_fixture.h"

namespace {

class SpeechbubblePoolTest : public DialogueTest {
 protected:
  void SetUp() override {
    DialogueTest::SetUp();
    LoadDialogue();
  }
  // A skip press when the line still reveals, then the press that shows the next line.
  void Next(float settle) {
    if (!runner_->LineDisplayFinished()) runner_->ContinueDialogue();
    runner_->ContinueDialogue();
    StepSeconds(settle);
  }
  bool Shows(int n, const std::string& text) {
    UI_Speechbubble* b = Bubble(n);
    return b->Owner().ActiveSelf() && b->Owner().GetTransform().LocalScale().x == 1.0f && TextOf(b) == text &&
           b->Text()->MaxVisibleCharacters() == static_cast<int>(text.size());
  }
};

TEST_F(SpeechbubblePoolTest, SpeakerChangesTakeTheBubblesInTurnFromTheSecond) {
  // Speakers A, B, A, C; each line is cut off by the next speaker's, 0.1 s later.
  const std::string line = "A line long enough to be cut off by the next one.";
  const char* speakers[] = {"frog", "owl", "frog"};
  const char* bubbles[] = {"UI_Speechbubble2", "UI_Speechbubble3", "UI_Speechbubble1"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    pool_->DisplayNextLine(SpeakerOf(speakers[i]), line);
    EXPECT_EQ(Current(), bubbles[i]);
    StepSeconds(0.1f);
  }
  EXPECT_TRUE(Bubble(2)->IsClosing()) << "a speaker change closes the previous bubble";
  StepSeconds(1.0f);
  ASSERT_FALSE(Bubble(2)->Owner().ActiveSelf());
  ASSERT_TRUE(Bubble(2)->DisplayLineRoutineIsRunning()) << "the reveal ended with the deactivation";
  pool_->DisplayNextLine(SpeakerOf("newt"), "And me!");
  EXPECT_EQ(Current(), "UI_Speechbubble2");
  EXPECT_EQ(TextOf(Bubble(2)), "And me!") << "the recorded reveal was stopped and the bubble opened anew";
  StepSeconds(1.0f);
  EXPECT_TRUE(Shows(2, "And me!"));
  EXPECT_EQ(Bubble(2)->GetSpeaker(), SpeakerOf("newt"));
}

TEST_F(SpeechbubblePoolTest, BubbleStillScalingOutIsResetBeforeItTakesALine) {
  // Frog's line is fully shown; then Owl, Frog and Newt 0.1 s apart, so bubble 2 is
  // still scaling out (its reveal long finished) when Newt's line comes to it.
  pool_->DisplayNextLine(SpeakerOf("frog"), "Hello.");
  StepSeconds(1.0f);
  ASSERT_FALSE(Bubble(2)->DisplayLineRoutineIsRunning());
  pool_->DisplayNextLine(SpeakerOf("owl"), "Who is there?");
  StepSeconds(0.1f);
  pool_->DisplayNextLine(SpeakerOf("frog"), "Only me.");
  StepSeconds(0.1f);
  ASSERT_TRUE(Bubble(2)->IsClosing());
  pool_->DisplayNextLine(SpeakerOf("newt"), "And me!");
  ASSERT_EQ(Current(), "UI_Speechbubble2");
  StepSeconds(1.0f);
  EXPECT_TRUE(Shows(2, "And me!"));
}

TEST_F(SpeechbubblePoolTest, OneSpeakersNextLineStaysInItsOpenBubble) {
  Start("same");
  StepSeconds(1.0f);
  ASSERT_TRUE(Shows(2, "One."));
  runner_->ContinueDialogue();
  EXPECT_EQ(Current(), "UI_Speechbubble2");
  EXPECT_FALSE(FindComponent<ToggleRectTransformScale>("UI_Speechbubble2")->IsAnimating()) << "no new scale-in";
  StepSeconds(0.15f);  // one frame, then 0.025 s per character
  EXPECT_TRUE(Shows(2, "Two."));
}

TEST_F(SpeechbubblePoolTest, PauseClosesTheBubbleAndTheNextLineOpensAnother) {
  Start("paused");
  StepSeconds(1.0f);
  runner_->ContinueDialogue();
  EXPECT_TRUE(Bubble(2)->IsClosing());
  StepSeconds(1.9f);
  EXPECT_FALSE(Bubble(2)->Owner().ActiveSelf());
  EXPECT_FALSE(Bubble(3)->Owner().ActiveSelf()) << "nothing shows during the pause";
  StepSeconds(1.6f);
  EXPECT_EQ(Current(), "UI_Speechbubble3");
  EXPECT_TRUE(Shows(3, "After a while."));
}

TEST_F(SpeechbubblePoolTest, LanguageChangeShowsTheTranslatedLineComplete) {
  Start("chat");
  StepSeconds(0.55f);  // revealing
  ASSERT_FALSE(runner_->LineDisplayFinished());
  Localization::SetSelectedLocale("de");
  StepSeconds(0.05f);
  EXPECT_TRUE(Shows(2, "Hallo."));
  EXPECT_TRUE(runner_->LineDisplayFinished()) << "the next press moves on";
  runner_->ContinueDialogue();
  StepSeconds(1.0f);
  EXPECT_TRUE(Shows(3, "Wer ist da?"));
  // The last line stays re-textable after the dialogue ends.
  Localization::SetSelectedLocale("en");
  StepSeconds(0.05f);
  EXPECT_TRUE(Shows(3, "Who is there?"));
}

TEST_F(SpeechbubblePoolTest, HintsAreNamedByIdentityAndSuffixAndGoFirst) {
  GetContent().AddTemplateText("templates/hint.json",
                               R"({ "objects": [ { "id": "hint", "components": [ { "type": "RectTransform" } ] } ] })");
  struct Case {
    const char* suffix;
    const char* name;
  };
  for (Case c : {Case{"Frog", "Hint_Owl_Frog"}, Case{"", "Hint_Owl"}}) {
    SceneObject* hint = pool_->InstantiateHintObject(SpeakerOf("owl"), nullptr, TemplateRef{"templates/hint.json"}, c.suffix);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Name(), c.name);
    EXPECT_EQ(hint->GetTransform().SiblingIndex(), 0) << "drawn behind the bubbles";
    EXPECT_EQ(hint->GetTransform().Parent(), &Find("Dialogue Canvas")->GetTransform());
  }
  EXPECT_EQ(runner_->InstantiateSpeakerHint<RectTransform>(SpeakerOf("frog"), nullptr, TemplateRef{"templates/hint.json"}, "")
                ->Owner()
                .Name(),
            "Hint_Frog");
}

TEST_F(SpeechbubblePoolTest, SameSpeakerRightAfterAStopGetsAFreshBubble) {
  Start("same");
  StepSeconds(1.0f);
  runner_->StopDialogue();
  EXPECT_TRUE(Bubble(2)->IsClosing());
  StepSeconds(0.2f);
  Start("same");  // Frog again, while Frog's bubble still scales out
  EXPECT_EQ(Current(), "UI_Speechbubble3");
  StepSeconds(1.0f);
  EXPECT_TRUE(Shows(3, "One."));
  EXPECT_FALSE(Bubble(2)->Owner().ActiveSelf());
}

TEST_F(SpeechbubblePoolTest, DialogueLineDoesNotLandInTheAmbientBubble) {
  Speaker* owl = SpeakerOf("owl");
  pool_->DisplayNextLine(owl, "Dialogue");
  ASSERT_EQ(Current(), "UI_Speechbubble2");
  pool_->DisplayAmbientLine(owl, "Ambient");
  ASSERT_EQ(Current(), "UI_Speechbubble3");
  EXPECT_EQ(pool_->CurrentSpeaker(), owl) << "ambient lines leave the dialogue's speaker";
  pool_->DisplayNextLine(owl, "Dialogue again");
  EXPECT_EQ(Current(), "UI_Speechbubble1");
  StepSeconds(1.0f);
  EXPECT_TRUE(Shows(1, "Dialogue again"));
  EXPECT_EQ(TextOf(Bubble(3)), "Ambient");
  EXPECT_FALSE(Bubble(3)->Owner().ActiveSelf());
}

// --- babble following the reveal ------------------------------------------------------

class BabbleTest : public SpeechbubblePoolTest {
 protected:
  void SetUp() override {
    SpeechbubblePoolTest::SetUp();
    // Long clips, so every clip started is still sounding when counted.
    long_ = AudioClip::Create("long", MakeAudioSamples(std::vector<float>(48000 * 2 * 20, 0.01f), 2, 48000, 48000));
    for (const char* id : {"frog", "owl"}) SpeakerOf(id)->SpeakerEffects()->Clips = {long_};
    StepSeconds(0.5f);  // Frog's appearance sound has ended
  }
  int Voices() const { return audio_->Mixer().ActiveVoices(); }
  AudioClip* long_ = nullptr;
};

TEST_F(BabbleTest, AClipAtOnceAndAtEveryMultipleOfTheFrequency) {
  struct Case {
    int frequencyLevel;
    int clips;  // for "Only me." (8 characters): one at once, then one per multiple
  };
  for (Case c : {Case{3, 3}, Case{1, 9}, Case{0, 1}}) {
    SCOPED_TRACE(c.frequencyLevel);
    SpeakerOf("frog")->SpeakerEffects()->frequencyLevel = c.frequencyLevel;
    int before = Voices();
    UI_Speechbubble* b = pool_->DisplayNextLine(SpeakerOf("frog"), "Only me.");
    SpeakerOf("frog")->StartSpeaking(b, "Only me.");
    StepSeconds(1.0f);
    EXPECT_EQ(Voices() - before, c.clips);
    pool_->CloseActiveSpeechbubble(false);
    StepSeconds(0.6f);
  }
}

TEST_F(BabbleTest, SkipAndCloseEndTheBabbleAndABubbleIsListenedToOnce) {
  auto* synth = FindComponent<DynamicSpeechSynth>("frog");
  Start("same");  // Frog: "One."
  EXPECT_EQ(synth->ListeningTo(), 1u);
  StepSeconds(0.55f);
  runner_->ContinueDialogue();  // a skip stops the babble at once
  EXPECT_EQ(synth->ListeningTo(), 0u);
  int afterSkip = Voices();
  StepSeconds(0.5f);
  EXPECT_EQ(Voices(), afterSkip);
  runner_->ContinueDialogue();  // "Two." in the same open bubble
  EXPECT_EQ(synth->ListeningTo(), 1u) << "one subscription per bubble";
  synth->Speak(Bubble(2), FindComponent<AudioSource>("frog"), SpeakerOf("frog"));
  EXPECT_EQ(synth->ListeningTo(), 1u) << "speaking again into the same bubble does not listen twice";
  runner_->StopDialogue();
  StepSeconds(0.6f);

  // A long line cut off by a close: the bubble scales out and the reveal ends with
  // the deactivation; the babble ends with it.
  const std::string line = "A long line that takes well over a second to reveal, letter by letter.";
  UI_Speechbubble* b = pool_->DisplayNextLine(SpeakerOf("frog"), line);
  SpeakerOf("frog")->StartSpeaking(b, line);
  StepSeconds(0.7f);
  pool_->CloseActiveSpeechbubble(false);
  StepSeconds(0.6f);
  ASSERT_FALSE(b->Owner().ActiveSelf());
  EXPECT_TRUE(b->DisplayLineRoutineIsRunning()) << "recorded as running";
  EXPECT_EQ(synth->ListeningTo(), 0u);

  // The Owl's next line in that bubble reveals without the frog's voice.
  while (pool_->ActiveSpeechbubble() != b) pool_->CloseActiveSpeechbubble(true);
  pool_->CloseActiveSpeechbubble(true);
  pool_->CloseActiveSpeechbubble(true);
  UI_Speechbubble* again = pool_->DisplayNextLine(SpeakerOf("owl"), "Hoo hoo hoo");
  ASSERT_EQ(again, b);
  SpeakerOf("owl")->StartSpeaking(again, "Hoo hoo hoo");
  EXPECT_EQ(FindComponent<DynamicSpeechSynth>("owl")->ListeningTo(), 1u);
  EXPECT_EQ(synth->ListeningTo(), 0u);
}

}  // namespace
