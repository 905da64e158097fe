/*
 * Loads small JSON scenes with the note's visual components and checks the state they leave on
 * renderers, sorting groups and mesh filters. The lift tests share one board from LoadBoard, where
 * FakeNote says whether the note is in flight and SetZ stands in for the flight itself. A lift or
 * landing is played by raising the flag, calling PickUp or Place, then alternating SetZ with Step;
 * clearing the flag before a Step ends it.
 */
#include "puzzle/note_visuals.h"

#include <gtest/gtest.h>

#include "support/game_test.h"

namespace {

// A note stand-in: moving while told so.
class FakeNote : public Component, public INoteMotion {
 public:
  bool moving = false;
  bool IsMoving() const override { return moving; }
};

class NoteVisualsTest : public GameTest {
 protected:
  void SetUp() override {
    // SetUp runs before every test, but this static lives as long as the process, so the types are
    // added once. It relies on Registry() keeping them from one test to the next, and derived
    // fixtures share the same flag.
    static bool registered = false;
    if (!registered) {
      RegisterRenderTypes(Registry());
      RegisterNoteVisualTypes(Registry());
      registered = true;
    }
    GameTest::SetUp();
  }
  int LayerOf(const SortingGroup& g) { return g.SortingLayerId(); }
  static int L(const char* name) { return SortingLayers::NameToId(name); }
};

TEST_F(NoteVisualsTest, PropertyWritersKeepOtherOverrides) {
  LoadScene(R"({ "objects": [ { "id": "note", "components": [
      { "type": "SpriteRenderer" },
      { "type": "SetMaterialPropertyBlock", "fields": { "renderer": "@note/SpriteRenderer",
          "tilePosition": 7, "nameOfMaterialProperty": "_TileIndex" } },
      { "type": "SetFloatMaterialPropertyBlock", "fields": { "renderer": "@note/SpriteRenderer",
          "floatValue": 0.5, "nameOfMaterialProperty": "_Glow" } } ] } ] })");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* r = FindComponent<SpriteRenderer>("note");
  // Both writers target one renderer, and no Step is called before these reads, so the loaded
  // values must be applied as part of loading. A writer that replaced the whole block would lose
  // either the 7 or the 0.5.
  EXPECT_EQ(r->PropertyBlock().GetInt("_TileIndex"), 7);
  EXPECT_FLOAT_EQ(r->PropertyBlock().GetFloat("_Glow"), 0.5f);

  auto* glow = FindComponent<SetFloatMaterialPropertyBlock>("note");
  glow->SetProperty(2);  // applied, not stored
  EXPECT_FLOAT_EQ(r->PropertyBlock().GetFloat("_Glow"), 2);
  EXPECT_FLOAT_EQ(glow->FloatValue(), 0.5f);
  glow->SetFloatValue(1);
  EXPECT_FLOAT_EQ(glow->FloatValue(), 1);
  auto* tile = FindComponent<SetMaterialPropertyBlock>("note");
  tile->SetTilePosition(3);
  EXPECT_EQ(tile->TilePosition(), 3);
  EXPECT_EQ(r->PropertyBlock().GetInt("_TileIndex"), 3);
  EXPECT_FLOAT_EQ(r->PropertyBlock().GetFloat("_Glow"), 1);  // the other writer's value stays
}

class SortingLiftTest : public NoteVisualsTest {
 protected:
  // Puts the note at the origin with three sprites exactly 0.5 away on one or both axes, so each
  // sits on the border of the area that a lift takes along.
  void LoadBoard() {
    LoadScene(R"({ "objects": [
        { "id": "note", "components": [ { "type": "SortingGroup" },
            { "type": "UpdateSortingGroup", "fields": { "_sortingGroup": "@note/SortingGroup", "_id": 0 } } ] },
        { "id": "under", "transform": { "position": [-0.5, -0.5, 0] }, "components": [ { "type": "SpriteRenderer" },
            { "type": "UpdateSpriteSortingGroup", "fields": { "_renderer": "@under/SpriteRenderer" } } ] },
        { "id": "beside", "transform": { "position": [0.5, 0, 0] }, "components": [ { "type": "SpriteRenderer" },
            { "type": "UpdateSpriteSortingGroup", "fields": { "_renderer": "@beside/SpriteRenderer" } } ] },
        { "id": "above", "transform": { "position": [0, 0.5, 0] }, "components": [ { "type": "SpriteRenderer" },
            { "type": "UpdateSpriteSortingGroup", "fields": { "_renderer": "@above/SpriteRenderer" } } ] } ] })");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    // Added in code because SetUp registers no scene type for it. The Step below runs one frame
    // with the board complete before a test begins.
    note_ = Find("note")->AddComponent<FakeNote>();
    lift_ = FindComponent<UpdateSortingGroup>("note");
    group_ = FindComponent<SortingGroup>("note");
    Step();
  }
  // Height is negative z: -0.1 is higher than -0.02. x and y go back to 0, so the point being
  // lifted stays the origin.
  void SetZ(float z) { Find("note")->GetTransform().SetPosition({0, 0, z}); }
  FakeNote* note_ = nullptr;
  UpdateSortingGroup* lift_ = nullptr;
  SortingGroup* group_ = nullptr;
};

TEST_F(SortingLiftTest, LiftSwitchesLayerHalfwayUpAndTakesTheSpriteBelow) {
  LoadBoard();
  ASSERT_EQ(UpdateSortingGroup::S_LayerArray[3], L("PickedUpNote"));
  std::vector<Vector2> pickUps;
  auto sub = UpdateSortingGroup::OnPickUp.Subscribe([&](Vector2 p) { pickUps.push_back(p); });
  EXPECT_EQ(LayerOf(*group_), L("Default"));
  // Raised before PickUp so that the first Step already finds the note in flight.
  note_->moving = true;
  lift_->PickUp(note_);
  const float heights[] = {-0.02f, -0.04f, -0.06f, -0.08f, -0.1f};
  for (float z : heights) {
    SetZ(z);
    Step();
  }
  // The order follows the height at 1000 per unit, so z = -0.1 gives 100.
  EXPECT_EQ(group_->SortingOrder(), 100);
  EXPECT_EQ(LayerOf(*group_), L("PickedUpNote"));
  ASSERT_EQ(pickUps.size(), 1u);  // once per lift
  // The sprite exactly 0.5 left of and below the point rides along; those exactly
  // 0.5 to the right or above do not.
  EXPECT_TRUE(FindComponent<UpdateSpriteSortingGroup>("under")->IsPickedUp());
  EXPECT_EQ(FindComponent<SpriteRenderer>("under")->SortingLayerId(), L("PickedUpObjects"));
  EXPECT_FALSE(FindComponent<UpdateSpriteSortingGroup>("beside")->IsPickedUp());
  EXPECT_FALSE(FindComponent<UpdateSpriteSortingGroup>("above")->IsPickedUp());
  EXPECT_FLOAT_EQ(Find("under")->GetTransform().Position().z, -0.01f);  // kept just above the board

  note_->moving = false;  // arrived in the hand
  Step();
  // Arrival ends only the ordering: the order falls from 100 to 0, while the lifted layer stays
  // for as long as the note is held.
  EXPECT_EQ(group_->SortingOrder(), 0);
  EXPECT_EQ(LayerOf(*group_), L("PickedUpNote"));
  EXPECT_FALSE(lift_->IsOrdering());

  // Landing: back to the board layer within 0.05 of it; the landing returns the sprite.
  int placements = 0;
  auto s2 = UpdateSortingGroup::OnPlacement.Subscribe([&] { ++placements; });
  note_->moving = true;
  lift_->Place(note_);
  // Only the last height, 0.045, lies within 0.05 of the board; 0.06 is still outside. The note is
  // still moving here, so the layer changes before the landing ends.
  for (float z : {-0.08f, -0.06f, -0.045f}) {
    SetZ(z);
    Step();
  }
  EXPECT_EQ(LayerOf(*group_), L("Default"));
  EXPECT_TRUE(FindComponent<UpdateSpriteSortingGroup>("under")->IsPickedUp());
  note_->moving = false;
  SetZ(0);
  Step();
  EXPECT_EQ(placements, 1);
  EXPECT_EQ(group_->SortingOrder(), 0);
  EXPECT_FALSE(FindComponent<UpdateSpriteSortingGroup>("under")->IsPickedUp());
  EXPECT_EQ(FindComponent<SpriteRenderer>("under")->SortingLayerId(), L("Objects"));
}

TEST_F(SortingLiftTest, ALandingInterruptsTheLift) {
  LoadBoard();
  int pickUps = 0;
  auto sub = UpdateSortingGroup::OnPickUp.Subscribe([&](Vector2) { ++pickUps; });
  note_->moving = true;
  lift_->PickUp(note_);
  SetZ(-0.02f);
  Step(2);
  lift_->Place(note_);  // a quick swap: the lift stops before reaching the lifted layer
  // This is well past the halfway height, so a lift still running would switch the layer and raise
  // OnPickUp. Zero pick-ups and the Default layer show that Place ended it.
  SetZ(-0.08f);
  Step(3);
  EXPECT_EQ(pickUps, 0);
  EXPECT_EQ(LayerOf(*group_), L("Default"));
  // The landing sets the order from the height too: 0.08 * 1000 = 80.
  EXPECT_EQ(group_->SortingOrder(), 80);
  note_->moving = false;
  Step();
  EXPECT_EQ(group_->SortingOrder(), 0);
}

TEST_F(SortingLiftTest, SpriteDeactivatedWhileLiftedReturnsAtOnce) {
  LoadBoard();
  auto* under = FindComponent<UpdateSpriteSortingGroup>("under");
  under->PickUp();
  EXPECT_EQ(FindComponent<SpriteRenderer>("under")->SortingLayerId(), L("PickedUpObjects"));
  // No Step follows, so the sprite has to return to its layer during the deactivation itself, not
  // in a later frame.
  Find("under")->SetActive(false);
  EXPECT_FALSE(under->IsPickedUp());
  EXPECT_EQ(FindComponent<SpriteRenderer>("under")->SortingLayerId(), L("Objects"));

  lift_->DisableSortingGroup();
  EXPECT_FALSE(group_->Enabled());
}

TEST_F(NoteVisualsTest, ForegroundNeedsAMeshOnItsParent) {
  LoadScene(R"({ "objects": [
      { "id": "note", "components": [ { "type": "MeshFilter", "fields": { "_quadSize": [2, 2] } } ] },
      { "id": "front", "parent": "note", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer" },
          { "type": "NoteForeground", "fields": { "_meshFilter": "@front/MeshFilter",
              "_meshRenderer": "@front/MeshRenderer" } } ] },
      { "id": "orphan", "components": [ { "type": "NoteForeground" } ] } ] })");
  // The orphan's missing parent mesh does not count as a load error; it shows up as the logged
  // error checked below.
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // The front filter is given no _quadSize, so a match means it took over its parent's mesh.
  EXPECT_EQ(FindComponent<MeshFilter>("front")->SharedMesh(), FindComponent<MeshFilter>("note")->SharedMesh());
  EXPECT_TRUE(FindComponent<MeshRenderer>("front")->PropertyBlock().HasTexture("_BaseMap"));
  EXPECT_EQ(Logs().Count(LogLevel::Error, "orphan was unable to find mesh filter in parent, disabling itself."), 1);
  // The whole object is switched off, not just the component.
  EXPECT_FALSE(Find("orphan")->ActiveSelf());
}

}  // namespace
