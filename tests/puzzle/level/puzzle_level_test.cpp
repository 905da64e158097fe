// The authored fixture level (tests/fixtures/puzzle_level): two sections of three
// notes with hints, a walkable bridge piece on section 1, a link, an initial and
// two stage meshes. Notes carried by the hand and dropped on their cells solve
// section 1; the frog can then walk across the bridge, and section 2 appears.
#include "../puzzle_fixture.h"
#include "foundation/motion.h"

namespace {

class PuzzleLevelTest : public PuzzleTest {
 protected:
  void SetUp() override {
    RegisterFoundationMotionTypes(Registry());
    contentRoot_ = "tests/fixtures/puzzle_level";
    PuzzleTest::SetUp();
    GetEngine().AddSystem(&nav_);
    Log::SetTracing(true);
    Scene* s = GetContent().LoadSceneFile("scenes/level.json", 0, &errors_);
    ASSERT_NE(s, nullptr);
    GetEngine().SetActiveScene(s);
    // The scripted solve of the headless run stays out of this one: the hand solves here.
    Find("timer")->SetActive(false);
    holder_ = FindComponent<NoteHolder>("hand");
    Step();
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&nav_);
    PuzzleTest::TearDown();
  }
  void Carry(const char* note, Vector3 to) {
    holder_->PickUpNote(Note(note));
    Settle();
    holder_->PlaceNoteAt(to);
    Settle();
  }
  // Whether the frog finds a whole path to the far side of the gap.
  bool FrogReachesTheRightIsland(NavMeshPath& path) {
    return FindComponent<NavAgent>("Vevazu")->CalculatePath({4, -1, 0}, path) &&
           path.status == NavMeshPathStatus::PathComplete;
  }

  NavigationSystem nav_;
  NoteHolder* holder_ = nullptr;
  int errors_ = 0;
};

TEST_F(PuzzleLevelTest, NotesCarriedOntoTheirCellsSolveSectionOneOpenTheBridgeAndRevealSectionTwo) {
  ASSERT_EQ(errors_, 0) << Logs().Text();
  NoteSection* one = Section("Section 1");
  NoteSection* two = Section("Section 2");
  EXPECT_FALSE(Find("Section 2")->ActiveSelf());
  EXPECT_FALSE(Find("hop")->ActiveSelf());  // the section's link waits for the swap

  // The hand takes the notes off their cells, then brings them back: two plain drops
  // and a swap, the last drop on its cell solving the section.
  Carry("n1", {0, -1, 0});
  Carry("n2", {1, -1, 0});
  Carry("n3", {2, -1, 0});
  NavMeshPath path;
  EXPECT_FALSE(FrogReachesTheRightIsland(path));
  Carry("n1", {0, 0, 0});
  holder_->PickUpNote(Note("n3"));
  Settle();
  holder_->SwitchNotes(Note("n2"), {2.3f, 0.1f, 0});  // n3 onto (2, 0), n2 into the hand
  Settle();
  EXPECT_FALSE(one->GetIsSolved());
  holder_->PlaceNoteAt({1, 0, 0});
  Step(10);
  EXPECT_FALSE(one->GetIsSolved());  // not before the 0.25 s drop ends
  Settle();
  ASSERT_TRUE(one->GetIsSolved()) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Section solved: Section 1"), 1);

  // The stage mesh of section 1, the bridge the pinned note carries, the link back on.
  EXPECT_EQ(FindComponent<NavMeshUpdater>("upkeep")->CurrentData()->Name(), "fixture_stage1");
  EXPECT_TRUE(Find("bridge")->ActiveSelf());
  EXPECT_TRUE(Find("hop")->ActiveSelf());
  ASSERT_TRUE(FrogReachesTheRightIsland(path));
  // The path crosses the gap's middle (x = 1) on the bridge, between y -0.5 and 0.5.
  bool acrossTheBridge = false;
  for (size_t i = 0; i + 1 < path.corners.size(); ++i) {
    Vector3 a = path.corners[i], b = path.corners[i + 1];
    if ((a.x - 1) * (b.x - 1) > 0 || a.x == b.x) continue;
    float y = a.y + (b.y - a.y) * (1 - a.x) / (b.x - a.x);
    acrossTheBridge |= y >= -0.5f - 1e-3f && y <= 0.5f + 1e-3f;
  }
  EXPECT_TRUE(acrossTheBridge);
  EXPECT_GE(Logs().Count(LogLevel::Info, "Checking for hop"), 1);
  EXPECT_EQ(Logs().Count("Failed to validate"), 0);

  // Section 2 is revealed and scales in; section 1's hints have faded.
  EXPECT_TRUE(Find("Section 2")->ActiveSelf());
  EXPECT_TRUE(two->IsVisible());
  for (const char* h : {"h1", "h2", "h3"}) EXPECT_FALSE(Find(h)->ActiveSelf()) << h;
  for (const char* m : {"m1", "m2", "m3"}) {
    EXPECT_FLOAT_EQ(Find(m)->GetTransform().LocalScale().x, 1) << m;
    EXPECT_TRUE(Note(m)->CanBePickedUp()) << m;
  }
  EXPECT_EQ(FindComponent<PlayingField>("Playing Field")->GetNote({-3, 3, 0}, false), Note("m1"));
  EXPECT_EQ(Logs().Errors(), 0) << Logs().Text();
}

}  // namespace
