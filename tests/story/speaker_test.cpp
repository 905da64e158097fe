// Speakers: babble clip choice, the bubble's anchor, the chicks' identity swap and
// the identity pool of look-alike speakers.

#include "dialogue_fixture.h"

namespace {

// Checks how speakers choose a voice clip, a bubble position and an identity. Identities are
// shared SpeakerVisuals assets, and the tests compare them by pointer or by name to see who holds
// which. The identity tests set a story variable, call the speaker's pick method and then look at
// the other speakers too, since taking an identity can push another holder to a new one.
class SpeakerTest : public DialogueTest {
 protected:
  // Silent samples are enough, since the tests only ask which clip was drawn.
  AudioClip* Clip(const char* name) {
    return AudioClip::Create(name, MakeAudioSamples(std::vector<float>(96, 0.0f), 2, 48000, 48000));
  }
  // The comparisons rely on the content cache: loading the same path again must give the very
  // asset the speaker holds.
  SpeakerVisuals* Identity(const std::string& name) { return GetContent().LoadAsset<SpeakerVisuals>("speakers/" + name + ".json"); }
};

TEST_F(SpeakerTest, RandomClipNeverRepeatsWhileAnotherCanBeDrawn) {
  auto* v = GetContent().CreateAsset<SpeakerVisuals>("voice");
  AudioClip* a = Clip("a");
  AudioClip* b = Clip("b");
  struct Case {
    const char* name;
    std::vector<AudioClip*> clips;
    std::function<void(AudioClip* previous, AudioClip* now)> check;
  };
  const Case cases[] = {
      {"one clip repeats", {a}, [&](AudioClip*, AudioClip* now) { EXPECT_EQ(now, a); }},
      {"two alternate", {a, b},
       [&](AudioClip* previous, AudioClip* now) {
         EXPECT_TRUE(now == a || now == b);
         EXPECT_NE(now, previous);
       }},
      // Several entries that are all one clip: nothing else to draw, so that clip (and the call returns).
      {"one clip listed twice", {a, a}, [&](AudioClip*, AudioClip* now) { EXPECT_EQ(now, a); }},
      {"no clips", {}, [&](AudioClip*, AudioClip* now) { EXPECT_EQ(now, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v->Clips.assign(c.clips.begin(), c.clips.end());
    // The cases share one asset, so the clip remembered from the case before is cleared first.
    v->lastClip = nullptr;
    AudioClip* previous = nullptr;
    // The draw is random, so one good result proves little. With two clips, 50 draws give 49
    // neighbouring pairs that must all differ.
    for (int i = 0; i < 50; ++i) {
      AudioClip* now = v->GetRandomClip();
      // The first draw has no predecessor to compare with and is skipped.
      if (i > 0) c.check(previous, now);
      previous = now;
    }
    EXPECT_EQ(v->HasVoice(), !c.clips.empty());
  }
}

TEST_F(SpeakerTest, BubbleGoesAboveFromTheThresholdOn) {
  LoadDialogue({SpeakerObject("plain", "", 1, 2)});
  auto* plain = SpeakerOf("plain");
  plain->_speakerEffects = GetContent().CreateAsset<SpeakerVisuals>("Plain");  // default offsets
  // Threshold halfway between y - 0.5 and y - 0.1: 0.3 below the speaker's height of 2.
  struct Case {
    float cameraY;
    bool above;
    Vector3 anchor;
  };
  // The speaker stands at (1, 2). The points 1.5 and 1.9 have their middle at 1.7: a camera at 1.7
  // already puts the bubble above, at 2 + 0.5, while 1.69 puts it below, at 2 - 0.1.
  for (Case c : {Case{1.7f, true, {1, 2.5f, 0}}, Case{1.69f, false, {1, 1.9f, 0}}, Case{5, true, {1, 2.5f, 0}}}) {
    SCOPED_TRACE(c.cameraY);
    auto [anchor, above] = plain->GetSpeechbubblePosition({0, c.cameraY, -10});
    EXPECT_EQ(above, c.above);
    EXPECT_NEAR(anchor.y, c.anchor.y, 1e-5);
    EXPECT_EQ(anchor.x, c.anchor.x);
  }
  // The name comes from the SpeakerVisuals asset, "Plain", and not from the object's id, "plain".
  EXPECT_TRUE(plain->HasName("Plain"));
  EXPECT_FALSE(plain->HasName("plain")) << "exact, case-sensitive";
  EXPECT_EQ(runner_->GetSpeaker("Owl"), SpeakerOf("owl"));
  SpeakerOf("owl")->Owner().SetActive(false);
  EXPECT_EQ(runner_->GetSpeaker("Owl"), nullptr) << "an inactive speaker is not listed";
}

TEST_F(SpeakerTest, ChicksSwapIdentitiesWhenOneTakesTheOthers) {
  const std::string pool = R"(, "_story": "asset:assets/stories/dialogue.json",
      "_kueken": ["asset:speakers/Frog.json", "asset:speakers/Owl.json", "asset:speakers/Newt.json"])";
  LoadDialogue({SpeakerObject("chick1", "", 0, 0, "Speaker_Kueken", pool),
                SpeakerObject("chick2", "Owl", 1, 0, "Speaker_Kueken", pool)});
  auto* chick1 = FindComponent<Speaker_Kueken>("chick1");
  auto* chick2 = FindComponent<Speaker_Kueken>("chick2");
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Frog")) << "no identity: the first chick's";
  EXPECT_EQ(chick2->SpeakerEffects(), Identity("Owl"));

  // The variable is an index from zero into _kueken: 1 is Owl, which the second chick holds at
  // this moment.
  story_->SetVariable("pickedup_babies", 1);
  chick1->OnPickUp();
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Owl"));
  EXPECT_EQ(chick2->SpeakerEffects(), Identity("Frog")) << "the other chick took the identity given up";

  story_->SetVariable("pickedup_babies", 7);  // beyond the list: logged, nothing changes
  chick1->OnPickUp();
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Owl"));
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "\"pickedup_babies\" is 7"), 1);

  chick1->LookForSpeakerEffects("Newt");
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Newt"));
  chick1->LookForSpeakerEffects("Nobody");
  // An unknown name leaves the identity as it was, where the known name before it changed it.
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Newt"));
  chick1->Owner().SetActive(false);
  chick1->Owner().SetActive(true);
  EXPECT_EQ(chick1->SpeakerEffects(), Identity("Frog")) << "reactivated as the first chick";
}

TEST_F(SpeakerTest, LookAlikesHoldDistinctIdentitiesAndMoveAsideWhenOneIsPicked) {
  const std::string pool = R"(, "_story": "asset:assets/stories/dialogue.json", "_storyVariable": "pick",
      "_entities": ["asset:speakers/Frog.json", "asset:speakers/Owl.json", "asset:speakers/Newt.json"])";
  // All three ask for Frog. The first gets it, and the others take the next free entries of the
  // pool in order, Owl and then Newt.
  LoadDialogue({SpeakerObject("m1", "Frog", 0, 0, "Speaker_MultipleEntitites", pool),
                SpeakerObject("m2", "Frog", 1, 0, "Speaker_MultipleEntitites", pool),
                SpeakerObject("m3", "Frog", 2, 0, "Speaker_MultipleEntitites", pool)});
  auto identity = [&](const char* id) { return FindComponent<Speaker>(id)->GetName(); };
  auto holder = [&](const char* name) {
    // The table of holders is static and shared by the speakers of this type, so it can disagree
    // with what a speaker shows, as m4 demonstrates below.
    Speaker* s = Speaker_MultipleEntitites::s_speakerEffectsPair[Identity(name)].Get();
    return s ? s->Owner().Name() : std::string("none");
  };
  EXPECT_EQ(identity("m1"), "Frog");
  EXPECT_EQ(identity("m2"), "Owl");
  EXPECT_EQ(identity("m3"), "Newt");

  story_->SetVariable("pick", 2);  // m1 wants Newt, held by m3
  FindComponent<Speaker_MultipleEntitites>("m1")->PickSpeakerEffects();
  EXPECT_EQ(identity("m1"), "Newt");
  // m1 gives up Frog as it takes Newt, so Frog is the free entry when m3 looks for a new one.
  EXPECT_EQ(identity("m3"), "Frog") << "the displaced one takes the first free identity";
  EXPECT_EQ(holder("Newt"), "m1");
  EXPECT_EQ(holder("Frog"), "m3");
  EXPECT_EQ(holder("Owl"), "m2");

  FindComponent<Speaker_MultipleEntitites>("m1")->PickSpeakerEffects();  // holds it already
  EXPECT_EQ(identity("m1"), "Newt");

  // A fourth with every identity held keeps its own and says so once.
  LoadScene("{ \"objects\": [" + SpeakerObject("m4", "Owl", 3, 0, "Speaker_MultipleEntitites", pool) + "] }");
  EXPECT_EQ(identity("m4"), "Owl");
  // m4 shows Owl without being entered as its holder; the entry stays with m2, which had it first.
  EXPECT_EQ(holder("Owl"), "m2");
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "every identity of its pool is held"), 1);

  // Leaving frees the identity for the next one to come.
  FindComponent<Speaker>("m2")->Owner().SetActive(false);
  // Deactivating is enough to free the entry; the speaker need not be destroyed.
  EXPECT_EQ(holder("Owl"), "none");
  story_->SetVariable("pick", 9);
  FindComponent<Speaker_MultipleEntitites>("m3")->PickSpeakerEffects();
  EXPECT_EQ(identity("m3"), "Frog") << "an index outside the pool changes nothing";
}

TEST_F(SpeakerTest, AppearanceSoundPlaysOnceWhenTheSpeakerStarts) {
  // Three speakers start here, but a single voice plays, the frog's. After 0.3 seconds none is
  // left, so the clip neither loops nor starts again.
  LoadDialogue();
  // Frog's identity has an appearance clip; Owl's and Newt's have none.
  EXPECT_EQ(audio_->Mixer().ActiveVoices(), 1);
  StepSeconds(0.3f);
  EXPECT_EQ(audio_->Mixer().ActiveVoices(), 0);
}

}  // namespace
