// The section condition, the confetti cannon and the level-end trigger on a small
// board: section "s" with note a (start 0,0; solved 1,0) and note b lying on its
// solved cell (2,0) from the start and carrying the level-end trigger; section "t"
// with note c (start 5,5; solved 6,5); the frog's body far away; a dialogue runner
// and a stand-in for the current level record.
#include <algorithm>

#include "../puzzle_fixture.h"
#include "Audio/audio_toolkit.h"
#include "foundation/motion.h"
#include "persistence/persistence.h"
#include "platform/physics/physics.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "story/story.h"

namespace {

// Serves the current level record's identifier; registers itself when created.
class LevelRecordStandIn : public Component, public ICurrentLevelRecord {
 public:
  // The board's record object sets no fields, so this default is the identifier the tests look for
  // in the save data.
  std::string _identifier = "level01";
  template <class B>
  static void Describe(B& t) {
    t.Field("_identifier", &LevelRecordStandIn::_identifier);
  }
  // Registers under the interface type, so code that asks the referencer for the current level
  // record gets this object. The instance is used without a null check, so a Referencer must exist
  // before the object awakes.
  void Awake() override { Referencer::Instance()->Register<ICurrentLevelRecord>(this); }
  std::string CurrentLevelIdentifier() const override { return _identifier; }
};

// LoadBoard refills end_, save_ and story_, so they belong to the latest board; a test that loads
// twice must not keep the earlier pointers.
class CelebrationTest : public PuzzleTest {
 protected:
  void SetUp() override {
    // The dialogue fixture's story keeps a dialogue running while the frog arrives.
    contentRoot_ = "tests/fixtures/dialogue";
    // Scene JSON names its components by type string, so the types have to be registered before
    // LoadBoard parses a board. These calls and contentRoot_ are in place before the base SetUp
    // runs.
    RegisterPersistenceTypes(Registry());
    RegisterStoryTypes(Registry());
    RegisterDialogueTypes(Registry());
    RegisterTextTypes(Registry());
    RegisterFoundationMotionTypes(Registry());
    RegisterAudioToolkitTypes(Registry());
    RegisterUiTypes(Registry());
    Registry().Add<LevelRecordStandIn>("LevelRecordStandIn");
    PuzzleTest::SetUp();
    // The trigger test depends on contacts between the frog's collider and the note's, which this
    // system supplies. The engine is handed a pointer to a fixture member.
    GetEngine().AddSystem(&physics_);
  }
  void TearDown() override {
    // Taken out before the base teardown and before the fixture destroys the member, the reverse
    // of the order in SetUp.
    GetEngine().RemoveSystem(&physics_);
    PuzzleTest::TearDown();
  }

  // `endFields`: more LevelEndCollider fields; `extra`: more objects.
  void LoadBoard(const std::string& endFields = "", const std::vector<std::string>& extra = {}) {
    // The `endFields` text is spliced in after the last field of the LevelEndCollider, so it has
    // to start with a comma, as in `, "_conditions": [...]`. The `extra` entries are whole
    // objects, which SceneJson joins with the rest.
    std::vector<std::string> objects = {
        SectionJson("s", {"a", "b"}, {}, R"(, "_visibleAtStart": true)"),
        NoteJson("a", "s", {0, 0, 0}, {1, 0, 0}),
        NoteJson("b", "s", {2, 0, 0}, {2, 0, 0}),
        std::string(R"({"id": "end", "parent": "b", "components": [
            {"type": "SphereCollider", "fields": {"_isTrigger": true, "_radius": 0.3}},
            {"type": "LevelEndCollider", "fields": {"_collider": "@end/SphereCollider",
               "_OnLevelEndScreen": "asset:assets/events/continue.json")").append(endFields).append("}}]}"),
        SectionJson("t", {"c"}, {}, R"(, "_visibleAtStart": true)"),
        NoteJson("c", "t", {5, 5, 0}, {6, 5, 0}),
        FieldJson({"s", "t"}),
        R"({"id": "record", "components": [{"type": "LevelRecordStandIn"}]})",
        R"({"id": "listener", "components": [{"type": "GameEventCounter", "fields": {
            "Event": "asset:assets/events/continue.json", "_counter": 1000}}]})",
        R"({"id": "canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]})",
        R"({"id": "pool", "components": [{"type": "SpeechbubbleHandler", "fields": {
            "_dialogueCanvas": "@canvas/RectTransform", "_speechbubbleTemplate": "template:templates/bubble.json"}}]})",
        R"({"id": "events", "components": [{"type": "DialogueEventsHandler"}]})",
        R"({"id": "runner", "components": [{"type": "DialogueHandler", "fields": {
            "_eventsHandler": "@events/DialogueEventsHandler", "_speechbubbleHandler": "@pool/SpeechbubbleHandler"}},
            {"type": "RegisterDialogueHandler"}]})",
        R"({"id": "frog", "tag": "Player", "transform": {"position": [-10, 0, 0]}, "components": [
            {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider", "fields": {"_radius": 0.1}}]})",
        R"({"id": "stranger", "transform": {"position": [-10, 3, 0]}, "components": [
            {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider", "fields": {"_radius": 0.1}}]})"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would go on
    // with whatever end_, save_ and story_ held before.
    ASSERT_NE(LoadScene(SceneJson(objects)), nullptr);
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    end_ = FindComponent<LevelEndCollider>("end");
    save_ = GetContent().CreateAsset<SaveDataAsset>("save");
    // The board's JSON leaves _saveData out, so the asset is assigned here, before the first
    // frames run. Keeping the pointer lets the tests read the completed levels directly.
    end_->_saveData = save_;
    story_ = GetContent().LoadAsset<StoryWrapper>("assets/stories/dialogue.json");
    ASSERT_NE(story_, nullptr);
    Step(2);
  }
  // The listener's counter watches the same continue.json channel that the trigger names as
  // _OnLevelEndScreen, so its count is the number of times the level end was announced.
  int Raised() const { return FindComponent<GameEventCounter>("listener")->_eventCounter; }
  // Moving a is enough, because b already lies on its solved cell. The solve comes with the end of
  // the drop, hence the Settle before a test looks at the section.
  void SolveS() {
    Note("a")->PlaceNoteAt({1, 0, 0}, false);
    Settle();
  }
  void SolveT() {
    Note("c")->PlaceNoteAt({6, 5, 0}, false);
    Settle();
  }
  // Sets the position directly, which suits the kinematic bodies, then runs two frames so that
  // physics can report the entry or exit before the test checks it.
  void Put(const std::string& id, float x, float y) {
    Find(id)->GetTransform().SetPosition({x, y, 0});
    Step(2);
  }
  DialogueHandler* Runner() const { return FindComponent<DialogueHandler>("runner"); }
  // The story is started on the asset while the check is made on the runner, so a pass also shows
  // that the two are connected through the scene.
  void StartDialogue() {
    story_->StartStoryAt("chat");
    ASSERT_TRUE(Runner()->HasStory());
  }

  PhysicsSystem physics_;
  LevelEndCollider* end_ = nullptr;
  SaveDataAsset* save_ = nullptr;
  StoryWrapper* story_ = nullptr;
};

// The condition watches t while s is solved first. The report count spans both solves, so a total
// of 1 means that solving s reported nothing and solving t reported once.
TEST_F(CelebrationTest, ASolvedSectionConditionIsMetByItsOwnSectionOnly) {
  LoadBoard("", {R"({"id": "cond", "components": [{"type": "SolvedSectionCondition", "fields": {"_section": "@t/NoteSection"}}]})"});
  auto* condition = FindComponent<SolvedSectionCondition>("cond");
  int reports = 0;
  Subscription s = condition->OnConditionMet().Subscribe([&](ICondition&) { ++reports; });
  SolveS();
  EXPECT_FALSE(condition->IsMet());
  SolveT();
  EXPECT_TRUE(condition->IsMet());
  EXPECT_EQ(reports, 1);
}

// Two different messages are expected: one from the field check while loading, and one from the
// component itself that quotes the object's name. The second is counted after three frames, so a
// message repeated every frame would fail the test.
TEST_F(CelebrationTest, ASolvedSectionConditionWithoutSectionLogsOnceAndStaysUnmet) {
  Logs().Clear();
  ASSERT_NE(LoadScene(R"({"objects": [{"id": "cond", "name": "Cond", "components": [{"type": "SolvedSectionCondition"}]}]})"), nullptr);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "SolvedSectionCondition: field '_section': is not set"), 1) << Logs().Text();
  Step(3);
  EXPECT_FALSE(FindComponent<SolvedSectionCondition>("Cond")->IsMet());
  EXPECT_EQ(Logs().Count(LogLevel::Error, "SolvedSectionCondition on 'Cond': _section is not set"), 1) << Logs().Text();
}

// Note b counts as solved from the start, yet the trigger stays disarmed, because arming depends
// on the whole section and not on the note that carries the trigger.
TEST_F(CelebrationTest, ANoteStartingOnItsSolvedCellArmsOnlyWithItsSectionSolve) {
  LoadBoard();
  EXPECT_TRUE(Note("b")->GetIsSolved());
  EXPECT_FALSE(end_->IsArmed());
  // Another section's solve re-evaluates without marking this one solved.
  SolveT();
  EXPECT_FALSE(end_->SectionSolved());
  EXPECT_FALSE(end_->IsArmed());
  SolveS();
  EXPECT_TRUE(end_->SectionSolved());
  EXPECT_TRUE(end_->IsArmed());
}

// The trigger learns about its conditions from their reports and does not poll them when it is
// switched on. A condition met while the object was inactive therefore stays unnoticed, even once
// the section is solved.
TEST_F(CelebrationTest, ConditionsMetBeforeActivationAreNoticedOnlyOnALaterReport) {
  // The trigger object starts inactive; its manual condition is met before it is switched on.
  LoadBoard(R"(, "_conditions": ["@cond/ManualCondition"])",
            {R"({"id": "cond", "components": [{"type": "ManualCondition"}]})"});
  auto* manual = FindComponent<ManualCondition>("cond");
  Find("end")->SetActive(false);
  manual->SetIsMet(true);
  Find("end")->SetActive(true);
  SolveS();
  EXPECT_TRUE(end_->SectionSolved());
  EXPECT_FALSE(end_->ConditionsMet());
  EXPECT_FALSE(end_->IsArmed());
  // The value is already true, but setting it again sends another report, and that is what lets
  // the trigger catch up and arm.
  manual->SetIsMet(true);
  EXPECT_TRUE(end_->IsArmed());
}

TEST_F(CelebrationTest, TheFrogOnTheArmedNoteRecordsTheLevelAndRaisesTheChannel) {
  LoadBoard();
  // Disarmed: the frog passing over the note does nothing.
  Put("frog", 2, 0);
  EXPECT_EQ(Raised(), 0);
  EXPECT_FALSE(save_->Data.IsCompleted("level01"));
  // The frog leaves before the solve, so its next visit is a fresh entry onto an armed trigger.
  Put("frog", -10, 0);
  SolveS();
  // Another body on the armed note is ignored.
  Put("stranger", 2, 0);
  EXPECT_EQ(Raised(), 0);
  Put("frog", 2, 0);
  EXPECT_EQ(Raised(), 1);
  EXPECT_TRUE(save_->Data.IsCompleted("level01"));
  // Re-entry raises again and records nothing new.
  int updates = 0;
  // Subscribed after the first completion, so the count covers the re-entry alone: the channel
  // goes from 1 to 2 while the save data sends no update.
  Subscription s = save_->OnDataUpdate.Subscribe([&] { ++updates; });
  Put("frog", -10, 0);
  Put("frog", 2, 0);
  EXPECT_EQ(Raised(), 2);
  EXPECT_EQ(updates, 0);
}

// Saving and announcing are separate steps: the completion is stored on contact, while the channel
// is held back as long as the dialogue runs. Leaving the note cancels the pending announcement and
// keeps the stored completion.
TEST_F(CelebrationTest, DuringADialogueTheLevelIsRecordedAtOnceAndTheChannelWaitsForItsEnd) {
  struct Case {
    const char* name;
    bool leaveFirst;
  };
  for (const Case& c : {Case{"stays", false}, Case{"leaves first", true}}) {
    SCOPED_TRACE(c.name);
    LoadBoard();
    SolveS();
    StartDialogue();
    Put("frog", 2, 0);
    EXPECT_TRUE(save_->Data.IsCompleted("level01"));
    EXPECT_TRUE(end_->IsWaitingForDialogue());
    // Ten frames with the dialogue still running show that the wait does not simply time out after
    // a few frames.
    Step(10);
    EXPECT_EQ(Raised(), 0);
    if (c.leaveFirst) {
      Put("frog", -10, 0);
      EXPECT_FALSE(end_->IsWaitingForDialogue());
    }
    Runner()->StopDialogue();
    Step();  // the first frame without a dialogue
    EXPECT_EQ(Raised(), 0);
    Step();  // one frame later
    EXPECT_EQ(Raised(), c.leaveFirst ? 0 : 1);
    // Further frames check that the announcement is made once, and that a cancelled wait does not
    // come back later.
    Step(5);
    EXPECT_EQ(Raised(), c.leaveFirst ? 0 : 1);
    EXPECT_TRUE(save_->Data.IsCompleted("level01"));
    // The next case loads a full board with the same ids, so this one is removed first.
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
}

// The scene text is loaded directly so that the test gets its own error count and file name. Two
// messages are logged but errors is 1, because the missing note is a warning and does not count.
TEST_F(CelebrationTest, ALevelEndWithoutItsColliderIsAContentErrorAndOneWithoutANoteAWarning) {
  Logs().Clear();
  int errors = 0;
  Scene* s = GetContent().LoadSceneText(R"({"objects": [{"id": "loose", "components": [{"type": "LevelEndCollider"}]}]})",
                                        "broken.json", -1, &errors, false);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(errors, 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "broken.json: object 'loose': LevelEndCollider: field '_collider': is not set"), 1)
      << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "LevelEndCollider: has no VevazuNote on its object or above it"), 1)
      << Logs().Text();
  GetEngine().UnloadScene(*s);
}

TEST_F(CelebrationTest, TheCannonCelebratesEachNoteInOrderEveryTenthOfASecondWithTwelveToNineteenParticles) {
  // The system emits nothing by itself (no play on awake, rate 0), so every new particle comes
  // from a burst. With a lifetime of 100 the particles outlast the watched 2 s and the count does
  // not drop. The 400 extra bursts add at most 400 * 19 = 7600, far below the maximum of 100000.
  LoadBoard("", {R"({"id": "cannon", "components": [
      {"type": "ParticleSystem", "fields": {"_playOnAwake": false, "_looping": false, "_rateOverTime": 0,
                                            "_startLifetime": 100, "_startSpeed": 0, "_maxParticles": 100000}},
      {"type": "AudioSource"}, {"type": "PlayRandomSound", "fields": {"_audioSource": "@cannon/AudioSource"}},
      {"type": "Vazarivivuzave", "fields": {"_particles": "@cannon/ParticleSystem", "_audio": "@cannon/PlayRandomSound"}}]})"});
  auto* particles = FindComponent<ParticleSystem>("cannon");
  Transform& cannon = Find("cannon")->GetTransform();
  Note("a")->PlaceNoteAt({1, 0, 0}, false);
  // The drop ends with the solve; the celebration then visits a (1,0) and b (2,0).
  struct Visit {
    int frame;
    float x;
    int burst;
  };
  std::vector<Visit> visits;
  int before = 0;
  // A visit is recognised by the particle count changing within a frame. Bursts in the same frame
  // would merge into one entry, but the expected gap of 0.1 s is about 6 frames. The cannon's
  // position after that frame tells which note was visited.
  for (int frame = 0; frame < 120; ++frame) {
    Step();
    int now = particles->ParticleCount();
    if (now != before) visits.push_back({frame, cannon.Position().x, now - before});
    before = now;
  }
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_FLOAT_EQ(visits[0].x, 1);
  EXPECT_FLOAT_EQ(visits[1].x, 2);
  // 0.1 s at 60 frames a second.
  EXPECT_NEAR(visits[1].frame - visits[0].frame, 6, 1);
  for (const Visit& v : visits) {
    EXPECT_GE(v.burst, 12);
    EXPECT_LE(v.burst, 19);
  }
  // The burst sizes cover [12, 19] and never reach 20.
  auto* cannonComponent = FindComponent<Vazarivivuzave>("cannon");
  int lowest = 100, highest = 0;
  // No frame runs inside the loop, so the count has to grow within the call itself. With 8
  // possible sizes, 400 bursts give about 50 for each if they are evenly spread, enough to meet
  // both ends of the range.
  for (int i = 0; i < 400; ++i) {
    int was = particles->ParticleCount();
    cannonComponent->CelebrateTransform(&cannon);
    int k = particles->ParticleCount() - was;
    lowest = std::min(lowest, k);
    highest = std::max(highest, k);
  }
  EXPECT_EQ(lowest, 12);
  EXPECT_EQ(highest, 19);
}

}  // namespace
