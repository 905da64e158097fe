#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../puzzle_fixture.h"

namespace {

// The confetti cannon's stand-in: remembers each note it celebrates.
class PondCannonProbe : public Component, public INoteCelebration {
 public:
  std::vector<std::string> notes;
  void CelebrateNote(VevazuNote* note) override { notes.push_back(note ? note->Owner().Name() : "none"); }
  template <class B>
  static void Describe(B&) {}
};

const std::vector<Vector3> kSpots = {{-6, 3, 0}, {-5, 3, 0}, {-4, 3, 0}, {-3, 3, 0},
                                     {-6, 4, 0}, {-5, 4, 0}, {-4, 4, 0}, {-3, 4, 0}};
const Vector3 kPond{6, 0, 0};
const Vector3 kDry{2, 4, 0};

class PondTest : public PuzzleTest {
 protected:
  void SetUp() override {
    Registry().Add<PondCannonProbe>("PondCannonProbe");
    PuzzleTest::SetUp();
  }

  static std::string List(const std::vector<Vector3>& cells) {
    std::string out;
    for (Vector3 c : cells) out += (out.empty() ? "" : ", ") + V(c.x, c.y, c.z);
    return "[" + out + "]";
  }
  // Four blank notes n0..n3 on the board (n3 starts switched off), an old note,
  // the hand, the swapper with one bundle per note, and the pond handler.
  void LoadPond(const std::string& spots = List(kSpots)) {
    std::vector<std::string> objects = {SectionJson("s", {"n0", "n1", "n2", "n3"}, {}, R"(, "_visibleAtStart": true)")};
    std::string bundles, notes;
    for (int i = 0; i < 4; ++i) {
      std::string id = 'n' + std::to_string(i);
      objects.push_back(NoteJson(id, "s", {static_cast<float>(i), 0, 0}, {static_cast<float>(i), 2, 0}, "",
                                 R"(, {"type": "SetMaterialPropertyBlock", "fields": {"renderer": "@)" + id +
                                     R"(_mesh/SpriteRenderer", "nameOfMaterialProperty": "_TileIndex"}})"));
      bundles += std::string(i ? ", " : "") + R"({"Note": "@)" + id + R"(/VevazuNote", "MeshRenderer": "@)" + id +
                 R"(_mesh/SpriteRenderer", "NoteIndex": "@)" + id +
                 R"(_mesh/SetMaterialPropertyBlock", "NewMaterial": "asset:assets/puzzle/revealed.json", "NewIndex": )" +
                 std::to_string(20 + i) + "}";
      notes += std::string(i ? ", " : "") + "\"@" + id + "/VevazuNote\"";
    }
    objects.push_back(NoteJson("old", "s", {9, 9, 0}, {9, 9, 0}));
    objects.push_back(R"({"id": "follower"})");
    objects.push_back(R"({"id": "hand", "components": [{"type": "NoteHolder", "fields": {"_noteHolderFollower": "@follower"}}]})");
    objects.push_back(R"({"id": "cannon", "components": [{"type": "PondCannonProbe"}]})");
    objects.push_back(R"({"id": "swap", "components": [{"type": "SwapNotes", "fields": {"_vazarivivuzave": "@cannon", "_bundles": [)" +
                      bundles + "]}}]}");
    objects.push_back(R"({"id": "pond", "components": [{"type": "DipNotesInWaterHandler", "fields": {
        "_oldNotes": ["@old/VevazuNote"], "_notes": [)" + notes + R"(], "_swapNotes": "@swap/SwapNotes",
        "_data": "asset:assets/puzzle/pointer.json", "_fallbackPositions": )" + spots + R"(,
        "_pondPositions": [[6, 0, 0], [7, 0, 0], [6, 1, 0], [7, 1, 0]],
        "_noteMovementSound": "asset:assets/events/ping.json"}}]})");
    LoadScene(SceneJson(objects));
    Find("n3")->SetActive(false);
    Step();
  }
  DipNotesInWaterHandler* Pond() const { return FindComponent<DipNotesInWaterHandler>("pond"); }
  NoteHolder* Hand() const { return FindComponent<NoteHolder>("hand"); }
  InputData* Pointer() { return GetContent().LoadAsset<InputData>("assets/puzzle/pointer.json"); }
  std::vector<VevazuNote*> Notes() const { return {Note("n0"), Note("n1"), Note("n2"), Note("n3")}; }
  void PointAt(Vector3 p) {
    Pointer()->PointerWorldPoint = p;
    Find("hand")->GetTransform().SetPosition(p);
  }
  // As the input states do: the hand goes to the note, then takes it.
  void Lift(VevazuNote* note) {
    PointAt(note->NoteTransform().Position());
    Hand()->PickUpNote(note);
  }
  // Scatters with no delay and lets every flight end.
  void Scatter() {
    Pond()->Initialize(0);
    StepSeconds(2.0f);
    ASSERT_FALSE(Pond()->IsScattering());
  }
  static bool IsSpot(Vector3 p) {
    return std::any_of(kSpots.begin(), kSpots.end(), [&](Vector3 s) { return GridCell::Same(s, GridCell::Round(p)); });
  }
  float Wetness(const VevazuNote* note) const {
    const WateredNote* r = Pond()->Waterer().Find(note);
    return r ? r->Wetness() : -1;
  }
};

TEST_F(PondTest, TheScatterWaitsItsDelayThenSendsEachNoteToItsOwnSpotFourTenthsApart) {
  LoadPond();
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Log::SetTracing(true);
  const char* sound = "Game event raised: assets/events/ping.json";
  Pond()->Initialize(0.5f);
  EXPECT_FALSE(Find("old")->ActiveSelf());
  EXPECT_TRUE(Find("n3")->ActiveSelf());
  StepSeconds(0.45f);
  EXPECT_FALSE(Pond()->IsListening());
  EXPECT_EQ(Logs().Count(LogLevel::Trace, sound), 0);
  StepSeconds(0.1f);  // 0.55 s: the first note is on its way
  EXPECT_TRUE(Pond()->IsListening());
  EXPECT_TRUE(Note("n0")->IsMoving());
  EXPECT_FALSE(Note("n1")->IsMoving());
  EXPECT_EQ(Logs().Count(LogLevel::Trace, sound), 1);
  StepSeconds(0.4f);  // 0.95 s: the second
  EXPECT_TRUE(Note("n1")->IsMoving());
  EXPECT_EQ(Logs().Count(LogLevel::Trace, sound), 2);
  StepSeconds(1.2f);  // 2.15 s: the scatter and every flight are over
  EXPECT_FALSE(Pond()->IsScattering());
  EXPECT_EQ(Logs().Count(LogLevel::Trace, sound), 4);
  std::vector<Vector3> taken;
  for (VevazuNote* n : Notes()) {
    EXPECT_FALSE(n->IsMoving());
    Vector3 p = n->NoteTransform().Position();
    EXPECT_TRUE(IsSpot(p)) << n->Owner().Name();
    for (Vector3 t : taken) EXPECT_FALSE(GridCell::Same(t, p)) << n->Owner().Name() << " shares a spot";
    taken.push_back(p);
  }
  EXPECT_EQ(Pond()->OccupiedFallbackPositions().size(), 4u);
}

TEST_F(PondTest, ANoteInTheHandWhenTheScatterReachesItStaysThereUntilLetGo) {
  LoadPond();
  Pond()->Initialize(0);
  Step();
  VevazuNote* n3 = Note("n3");  // its turn comes 1.2 s in
  Lift(n3);
  PointAt(kDry);
  StepSeconds(1.5f);
  EXPECT_FALSE(n3->BoardCell());  // still carried
  EXPECT_EQ(n3->NoteTransform().Parent(), &Find("follower")->GetTransform());
  EXPECT_EQ(Pond()->OccupiedFallbackPositions().size(), 3u);
  Hand()->PlaceNoteAt({3, 2, 0});
  ASSERT_TRUE(n3->BoardCell());
  EXPECT_TRUE(IsSpot(*n3->BoardCell()));
  EXPECT_EQ(Pond()->OccupiedFallbackPositions().size(), 4u);
}

TEST_F(PondTest, AnUndippedNoteDroppedOnTheBoardFliesBackToAFreeSpotAtOnce) {
  LoadPond();
  Scatter();
  VevazuNote* n1 = Note("n1");
  Lift(n1);
  EXPECT_FALSE(Pond()->SpotOf(n1));  // its spot is free while it is carried
  EXPECT_EQ(Pond()->OccupiedFallbackPositions().size(), 3u);
  PointAt(kDry);
  Step(20);
  Hand()->PlaceNoteAt({1, 3, 0});
  // The drop's move is replaced in the same frame by the flight to a spot.
  std::optional<Vector3> heading = n1->BoardCell();
  ASSERT_TRUE(heading);
  EXPECT_TRUE(IsSpot(*heading));
  EXPECT_FALSE(GridCell::Same(*heading, {1, 3, 0}));
  Settle();
  EXPECT_TRUE(GridCell::Same(n1->NoteTransform().Position(), *heading));
  for (VevazuNote* other : Notes()) {
    if (other == n1) continue;
    EXPECT_FALSE(GridCell::Same(other->NoteTransform().Position(), *heading));
  }
  EXPECT_EQ(Pond()->OccupiedFallbackPositions().size(), 4u);
}

TEST_F(PondTest, ASecondOverThePondDipsTheNoteDryingTwiceAsFastElsewhereAndRevealsIt) {
  LoadPond();
  Scatter();
  VevazuNote* n0 = Note("n0");
  Lift(n0);  // the lift's own frame finds the pointer on the spot: dry
  PointAt(kPond);  // each frame over the pond adds its frame time
  Step(36);
  EXPECT_NEAR(Wetness(n0), 0.6f, 1e-4);
  const float base = 1;  // the tile's scale when the record was made, at the lift's first step
  float widest = base;
  PointAt(kDry);
  Step(12);
  EXPECT_NEAR(Wetness(n0), 0.2f, 1e-4);
  PointAt(kPond);
  for (int i = 0; i < 47; ++i) {
    Step();
    float s = n0->GetMeshTransform()->LocalScale().x;
    EXPECT_LE(s, base + 0.1f + 1e-5);
    widest = std::max(widest, s);
  }
  EXPECT_GT(widest, base + 0.02f);  // the tile wobbles while part wet
  EXPECT_FALSE(Pond()->IsDipped(n0));
  EXPECT_TRUE(FindComponent<PondCannonProbe>("cannon")->notes.empty());
  Step(1);  // the 48th frame over the pond: 0.6 - 0.4 + 0.8 = 1.0
  EXPECT_FALSE(Pond()->IsDipped(n0));
  Log::SetTracing(true);
  Step(1);  // revealed the next frame, though still over the pond
  EXPECT_TRUE(Pond()->IsDipped(n0));
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Note revealed: n0 (tile 20)"), 1);
  EXPECT_EQ(Pond()->DippingNote(), nullptr);
  EXPECT_EQ(FindComponent<PondCannonProbe>("cannon")->notes, std::vector<std::string>{"n0"});
  EXPECT_EQ(FindComponent<SpriteRenderer>("n0_mesh")->PropertyBlock().GetInt("_TileIndex"), 20);
  EXPECT_NEAR(n0->GetMeshTransform()->LocalScale().x, base, 1e-5);
  // Dipped, it is an ordinary note: put on the board, it stays there.
  Hand()->PlaceNoteAt({0, 2, 0});
  Settle();
  EXPECT_TRUE(GridCell::Same(n0->NoteTransform().Position(), {0, 2, 0}));
  EXPECT_TRUE(n0->GetIsSolved());
}

TEST_F(PondTest, AfterASwapTheDippingFollowsTheNoteInTheHand) {
  LoadPond();
  Scatter();
  VevazuNote* n0 = Note("n0");
  VevazuNote* n1 = Note("n1");
  Lift(n0);
  PointAt(kPond);
  Step(30);  // 0.5 s of water
  EXPECT_EQ(Pond()->DippingNote(), n0);
  // The player presses on n1: n0 goes to n1's spot, n1 into the hand.
  Vector3 at = n1->NoteTransform().Position();
  PointAt(at);
  Hand()->SwitchNotes(n1, at);
  EXPECT_EQ(Pond()->DippingNote(), n1);
  EXPECT_TRUE(IsSpot(*n0->BoardCell()));  // undipped, it flies back to a spot
  PointAt(kPond);
  Step(30);
  EXPECT_NEAR(Wetness(n0), 0.5f, 1e-4);  // keeps its wetness while it waits
  EXPECT_NEAR(Wetness(n1), 0.5f, 1e-4);
}

TEST_F(PondTest, ThePointersCellDecidesWhetherItIsOverThePond) {
  LoadPond();
  struct Case {
    Vector3 point;
    bool over;
  };
  const Case cases[] = {
      {{6.4f, 0.3f, 0}, true},    // cell (6, 0)
      {{5.5f, 0, 0}, true},       // halves go to the even cell: 6
      {{7.5f, 0, 0}, false},      // 8
      {{5.49f, 0.2f, 0}, false},  // 5
      {{7.2f, 1.5f, 0}, false},   // (7, 2)
      {{6.9f, 1.4f, 0.3f}, true},  // (7, 1, 0)
  };
  for (const Case& c : cases)
    EXPECT_EQ(Pond()->IsOverPond(c.point), c.over) << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

// Plays at random: lifts, pointer moves over and off the pond, drops on free
// cells and swaps, from the first frame of the scatter on. After every frame no two
// notes may lie on (or be landing on) one spot while another spot is free, every
// spot the handler holds must have its note, and a note's recorded spot must be
// where it is.
TEST_F(PondTest, RandomLiftsDropsAndSwapsNeverPutTwoNotesOnASpotWhileOneIsFree) {
  int dipped = 0, swaps = 0, drops = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LoadPond();
    Random::InitState(seed);
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    auto pick = [&](const std::vector<VevazuNote*>& from) { return from[rng() % from.size()]; };
    Pond()->Initialize(0);
    Step();
    bool failed = false;
    for (int frame = 0; frame < 2400 && !failed; ++frame) {
      if (frame % 6 == 0) {
        VevazuNote* held = Hand()->_noteInHand();
        std::vector<VevazuNote*> pickable;
        for (VevazuNote* n : Notes())
          if (n != held && n->CanBePickedUp()) pickable.push_back(n);
        if (!held) {
          if (!pickable.empty() && chance(60)) Lift(pick(pickable));
        } else if (chance(65)) {
          PointAt(kPond + Vector3{static_cast<float>(rng() % 2), static_cast<float>(rng() % 2), 0});
        } else if (chance(25)) {
          PointAt(kDry);
        } else if (chance(50) || pickable.empty()) {
          // A drop on a cell no note lies on or lands on (board cells and spots alike).
          Vector3 cell{static_cast<float>(static_cast<int>(rng() % 12) - 7), static_cast<float>(rng() % 6), 0};
          std::vector<VevazuNote*> notes = Notes();
          bool free = std::none_of(notes.begin(), notes.end(), [&](VevazuNote* n) {
            auto c = n->BoardCell();
            return c && GridCell::Same(*c, cell);
          });
          if (free) {
            PointAt(cell);
            Hand()->PlaceNoteAt(cell);
            ++drops;
          }
        } else {
          VevazuNote* other = pick(pickable);
          Vector3 at = other->NoteTransform().Position();
          PointAt(at);
          Hand()->SwitchNotes(other, at);
          ++swaps;
        }
      }
      Step();
      std::vector<VevazuNote*> notes = Notes();
      std::vector<int> count(kSpots.size(), 0);
      for (VevazuNote* n : notes)
        if (auto c = n->BoardCell())
          for (size_t s = 0; s < kSpots.size(); ++s)
            if (GridCell::Same(*c, kSpots[s])) ++count[s];
      bool shared = *std::max_element(count.begin(), count.end()) > 1;
      bool oneFree = *std::min_element(count.begin(), count.end()) == 0;
      if (shared && oneFree) {
        ADD_FAILURE() << "two notes on one spot while another is free, frame " << frame;
        failed = true;
      }
      // A note's record of the spot it was sent to matches where it is, and that spot is held.
      for (VevazuNote* n : notes) {
        auto spot = Pond()->SpotOf(n);
        if (!spot) continue;
        auto c = n->BoardCell();
        const auto& held = Pond()->OccupiedFallbackPositions();
        bool isHeld = std::any_of(held.begin(), held.end(), [&](Vector3 h) { return GridCell::Same(h, *spot); });
        if (!c || !GridCell::Same(*c, *spot) || !isHeld) {
          ADD_FAILURE() << n->Owner().Name() << " keeps a spot it has left or lost, frame " << frame;
          failed = true;
        }
      }
      for (Vector3 held : Pond()->OccupiedFallbackPositions()) {
        bool hasNote = std::any_of(notes.begin(), notes.end(), [&](VevazuNote* n) {
          auto c = n->BoardCell();
          return c && GridCell::Same(*c, held);
        });
        if (!hasNote) {
          ADD_FAILURE() << "a held spot without its note, frame " << frame;
          failed = true;
        }
      }
    }
    for (VevazuNote* n : Notes()) dipped += Pond()->IsDipped(n) ? 1 : 0;
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
  // The play reached every path: dipped notes, swaps and drops.
  EXPECT_GT(dipped, 0);
  EXPECT_GT(swaps, 20);
  EXPECT_GT(drops, 20);
}

TEST_F(PondTest, BadPondContentIsReportedAndNoSpotsLeaveTheNotesWhereTheyAre) {
  struct Case {
    const char* name;
    std::string fields;
    LogLevel level;
    std::string message;
  };
  const Case cases[] = {
      {"no spots", R"("_fallbackPositions": [])", LogLevel::Error,
       "field '_fallbackPositions': is empty; no spot can be picked, so undipped notes stay where they are"},
      {"a spot between cells", R"("_fallbackPositions": [[1, 1, 0], [2.5, 1, 0]])", LogLevel::Warning,
       "field '_fallbackPositions': [1] (2.5, 1, 0) is not a whole cell"},
      {"no pointer", R"("_fallbackPositions": [[1, 1, 0]])", LogLevel::Error,
       "field '_data': is not set; no note is ever over the pond"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs().Clear();
    LoadScene(SceneJson({R"({"id": "o", "components": [{"type": "DipNotesInWaterHandler", "fields": {)" + c.fields + "}}]}"}));
    EXPECT_EQ(Logs().Count(c.level, "test-scene.json: object 'o': DipNotesInWaterHandler: " + c.message), 1)
        << Logs().Text();
    GetEngine().UnloadScene(*GetEngine().ActiveScene());
  }
  // At run time nothing is picked: the scatter and a drop leave every note where it is, said once.
  Logs().Clear();
  LoadPond("[]");
  Pond()->Initialize(0);
  StepSeconds(2);
  for (VevazuNote* n : Notes()) EXPECT_FALSE(IsSpot(n->NoteTransform().Position()));
  EXPECT_TRUE(GridCell::Same(Note("n2")->NoteTransform().Position(), {2, 0, 0}));
  Lift(Note("n2"));
  Step(20);
  Hand()->PlaceNoteAt({2, 1, 0});
  Settle();
  EXPECT_TRUE(GridCell::Same(Note("n2")->NoteTransform().Position(), {2, 1, 0}));
  EXPECT_EQ(Logs().Count(LogLevel::Warning, "DipNotesInWaterHandler on 'pond': _fallbackPositions is empty"), 1);
}

}  // namespace
