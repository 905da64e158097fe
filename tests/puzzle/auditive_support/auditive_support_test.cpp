// The audio hint: louder the nearer a carried note's cell is to its solved cell,
// gliding to silence without a note, and only while the player's setting is on.

#include <memory>

#include "../puzzle_fixture.h"
#include "persistence/persistence.h"

namespace {

// Builds a scene with a looping source, its volume lerper and the item under test. The tests raise
// the hand's event themselves instead of moving a real hand.
class AuditiveSupportTest : public PuzzleTest {
 protected:
  void SetUp() override {
    RegisterPersistenceTypes(Registry());
    PuzzleTest::SetUp();
    AudioEngineConfig config;
    config.realDevice = false;
    audio_ = std::make_unique<AudioEngine>(GetEngine(), config);
    settings_ = GetContent().CreateAsset<AccessibilitySettings>("settings");
    // The hint object is loaded inactive, so the clip and the settings asset assigned below are in
    // place before a test switches it on.
    LoadScene(SceneJson({SectionJson("s", {"a"}, {}, R"(, "_visibleAtStart": true)"),
                         NoteJson("a", "s", {0, 0, 0}, {2, 0, 0}), FieldJson({"s"}),
                         R"({"id": "hint", "active": false, "components": [
                              {"type": "AudioSource", "fields": {"_loop": true, "_volume": 0}},
                              {"type": "VolumeLerper", "fields": {"_audioSource": "@hint/AudioSource"}},
                              {"type": "AccessibilityItems_AuditiveSupport", "fields": {
                                 "_volumeLerper": "@hint/VolumeLerper"}}]})"}));
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    source_ = FindComponent<AudioSource>("hint");
    // One second of stereo: 96,000 samples over 2 channels make 48,000 frames at 48,000 Hz.
    source_->SetClip(AudioClip::Create("hum", MakeAudioSamples(std::vector<float>(48000 * 2, 0.1f), 2, 48000, 48000)));
    lerper_ = FindComponent<VolumeLerper>("hint");
    item_ = FindComponent<AccessibilityItems_AuditiveSupport>("hint");
    item_->_accessibilitySettings = settings_;
  }
  void TearDown() override {
    // The audio engine was built on the fixture's engine, so it is destroyed before the base
    // class's own teardown runs.
    audio_.reset();
    PuzzleTest::TearDown();
    AudioClip::UnloadAll();
  }
  void Load(bool feedback) {
    AccessibilityData d;
    d._notePuzzleAudioFeedback = feedback;
    settings_->SetData(d);
  }

  std::unique_ptr<AudioEngine> audio_;
  AccessibilitySettings* settings_ = nullptr;
  AudioSource* source_ = nullptr;
  VolumeLerper* lerper_ = nullptr;
  AccessibilityItems_AuditiveSupport* item_ = nullptr;
};

TEST_F(AuditiveSupportTest, TargetGrowsAsTheCarriedNotesCellNearsItsSolvedCell) {
  VevazuNote* note = Note("a");
  struct Case {
    Vector3 position, solved;
    float target;
  };
  // The target falls faster than a straight line: 2.5 cells away gives 0.25, not 0.5. The square
  // of 1 - distance / 5 fits each row, with 0 from 5 cells on; unclamped, 7 cells would give 0.16.
  const Case cases[] = {
      {{0.5f, 1.5f, 0.7f}, {0, 2, 0}, 1.0f},  // halves round to even, depth is dropped: on the solved cell
      {{0, 0, 0}, {2.5f, 0, 0}, 0.25f},
      {{0.2f, -0.3f, 0}, {3, 4, 0}, 0.0f},     // 5 away
      {{0, 0, 0}, {7, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    note->NoteTransform().SetPosition(c.position);
    note->_solvedPosition = c.solved;
    EXPECT_NEAR(AccessibilityItems_AuditiveSupport::TargetFor(note), c.target, 1e-6);
  }
  EXPECT_EQ(AccessibilityItems_AuditiveSupport::TargetFor(nullptr), 0.0f);
}

TEST_F(AuditiveSupportTest, HintSoundsWhileANoteIsCarriedAndStopsAfterItsGlide) {
  Find("hint")->SetActive(true);
  Load(true);
  Note("a")->NoteTransform().SetPosition({2, 0, 0});  // on its solved cell
  NoteHolder::OnNoteHolderUpdate.Raise(Note("a"));
  // 21 steps of 1/60 s are 0.35 s, one step past the 20 that the glide from 0 to 1 needs.
  Step(21);  // 1/3 s to full volume
  EXPECT_TRUE(source_->IsPlaying());
  EXPECT_FLOAT_EQ(source_->Volume(), 1.0f);
  NoteHolder::OnNoteHolderUpdate.Raise(nullptr);  // placed
  Step(10);
  EXPECT_TRUE(source_->IsPlaying()) << "still gliding down";
  // 22 steps down in total, again past the 20 needed. The volume has to land on exactly 0, and the
  // source must have stopped by then.
  Step(12);
  EXPECT_EQ(source_->Volume(), 0.0f);
  EXPECT_FALSE(source_->IsPlaying());
}

TEST_F(AuditiveSupportTest, GlideRunsOnlyWithTheSettingAndNothingIsAppliedBeforeTheLoad) {
  Find("hint")->SetActive(true);
  EXPECT_TRUE(lerper_->Enabled()) << "nothing applied before the settings are loaded";
  Load(false);
  EXPECT_FALSE(lerper_->Enabled());
  AccessibilityData on = settings_->GetData();
  on._notePuzzleAudioFeedback = true;
  settings_->UpdateData(on);
  EXPECT_TRUE(lerper_->Enabled());
  // The event is static, so it outlives the object's active state; the item has to stop listening
  // when it is switched off.
  Find("hint")->SetActive(false);
  NoteHolder::OnNoteHolderUpdate.Raise(Note("a"));
  EXPECT_FALSE(item_->_isPickedUp) << "an inactive item does not listen to the hand";
}

}  // namespace
