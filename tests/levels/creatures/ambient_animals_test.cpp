// Ambient animals on the fixed frame clock: the pop-in and facing of an Animal,
// the walking keeper's band, far-side walk, cornered hiding and reappearance,
// the airborne ring, and the facing by movement.
#include <gtest/gtest.h>

#include "characters/character_fixture.h"
#include "levels/levels.h"

namespace {

class AnimalTest : public CharacterTest {
 protected:
  void SetUp() override {
    RegisterLevelTypes(Registry());
    CharacterTest::SetUp();
    GetEngine().AddSystem(&physics_);
  }
  void TearDown() override {
    GetEngine().RemoveSystem(&physics_);
    CharacterTest::TearDown();
  }

  // A critter at (x, y) that walks (a root with agent and movement, a sprite
  // child and a keeper child), or flies (mode "Airborne", no agent), and the
  // frog it keeps away from.
  void LoadKeeper(float x, float y, float frogX, float frogY, const std::string& mode = "NavMesh") {
    if (scene_) {  // one critter at a time
      GetEngine().UnloadScene(*scene_);
      Step();
    }
    const std::string walker = mode == "NavMesh" ? R"({"type": "NavAgent", "fields": {"_speed": 2, "_stoppingDistance": 0.05}},
                                                     {"type": "CharacterMovement"})"
                                                 : "";
    scene_ = LoadScene(R"({"objects": [
      {"id": "critter", "transform": {"position": [)" + std::to_string(x) + "," + std::to_string(y) +
              R"(, 0]}, "components": [)" + walker + R"(]},
      {"id": "sprite", "parent": "critter", "components": [{"type": "SpriteRenderer"}]},
      {"id": "keeper", "parent": "critter", "components": [
        {"type": "SphereCollider", "fields": {"_isTrigger": true, "_radius": 2}},
        {"type": "DistanceKeeper", "fields": {"_distanceMode": ")" + mode + R"(", "_collider": "@keeper/SphereCollider"}}]},
      {"id": "frog", "tag": "Player", "transform": {"position": [)" + std::to_string(frogX) + "," +
              std::to_string(frogY) + R"(, 0]}, "components": [{"type": "Rigidbody", "fields": {"_isKinematic": true}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Step();  // the keeper reads its distance at its first frame
    keeper_ = FindComponent<DistanceKeeper>("keeper");
    keeper_->KeepDistance(FindComponent<Rigidbody>("frog"));
  }
  Vector3 At(const char* id) { return Find(id)->GetTransform().Position(); }
  void MoveFrog(float x, float y) { Find("frog")->GetTransform().SetPosition({x, y, 0}); }
  float SpriteScale() { return Find("sprite")->GetTransform().LocalScale().x; }
  NavMeshDistanceKeeper* Walker() { return dynamic_cast<NavMeshDistanceKeeper*>(keeper_->GetStrategy()); }

  PhysicsSystem physics_;
  Scene* scene_ = nullptr;
  DistanceKeeper* keeper_ = nullptr;
};

// ---------------------------------------------------------------------------
// Animal

TEST_F(AnimalTest, AHiddenAnimalStartsInactiveAndPopsInOverOneSecond) {
  LoadScene(R"({"objects": [{"id": "mole", "components": [
    {"type": "SpriteRenderer", "fields": {"_sortingLayer": "Sprites"}},
    {"type": "Animal", "fields": {"_Transform": "@mole", "_SpriteRenderer": "@mole/SpriteRenderer", "isHiddenAtStart": true}}]}]})");
  SceneObject* mole = Find("mole");
  auto* animal = FindComponent<Animal>("mole");
  EXPECT_FALSE(mole->ActiveSelf());
  EXPECT_EQ(mole->GetTransform().LocalScale(), (Vector3{0, 0, 0}));
  EXPECT_FALSE(animal->isHiddenAtStart) << "cleared, so it hides only once";
  EXPECT_EQ(animal->GetInitialLayerID(), SortingLayers::NameToId("Sprites"));

  mole->SetActive(true);
  FindComponent<SpriteRenderer>("mole")->SetSortingLayerName("PickedUpSprites");
  StepSeconds(0.5f);
  EXPECT_NEAR(mole->GetTransform().LocalScale().x, 0.5f, 0.05f) << "easeInOutCubic at one half";
  StepSeconds(0.55f);
  EXPECT_EQ(mole->GetTransform().LocalScale(), Vector3::One());
  EXPECT_FALSE(animal->IsPoppingIn());
  EXPECT_EQ(animal->GetInitialLayerID(), SortingLayers::NameToId("Sprites")) << "the layer it was created with";

  mole->SetActive(false);
  mole->SetActive(true);
  EXPECT_FALSE(animal->IsPoppingIn()) << "only an animal at scale 0 pops in";
}

TEST_F(AnimalTest, AnAnimalFacesThePlayerInRangeAndKeepsItsLastFacing) {
  LoadScene(R"({"objects": [
    {"id": "mole", "components": [{"type": "SphereCollider", "fields": {"_isTrigger": true, "_radius": 1}},
      {"type": "SpriteRenderer"}, {"type": "Animal", "fields": {"_Transform": "@mole", "_SpriteRenderer": "@mole/SpriteRenderer"}}]},
    {"id": "frog", "tag": "Player", "transform": {"position": [5, 0, 0]}, "components": [
      {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider", "fields": {"_radius": 0.1}}]},
    {"id": "snail", "transform": {"position": [-5, 0, 0]}, "components": [
      {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider", "fields": {"_radius": 0.1}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* sprite = FindComponent<SpriteRenderer>("mole");
  auto* animal = FindComponent<Animal>("mole");
  struct Move {
    const char* who;
    float x;
    bool flipped, inRange;
  };
  const Move moves[] = {
      {"frog", 0.5f, true, true},     // to the right: flipped
      {"frog", -0.5f, false, true},   // walks round to the left: follows
      {"frog", 0.5f, true, true},
      {"frog", -5.0f, true, false},   // leaves to the left: the facing stays
      {"snail", 0.5f, true, false},   // an untagged body is nobody to face
      {"snail", -0.5f, true, false},
  };
  for (const Move& m : moves) {
    Find(m.who)->GetTransform().SetPosition({m.x, 0, 0});
    Step(3);
    EXPECT_EQ(sprite->FlipX(), m.flipped) << m.who << " at " << m.x;
    EXPECT_EQ(animal->IsPlayerInRange(), m.inRange) << m.who << " at " << m.x;
  }
}

// ---------------------------------------------------------------------------
// DistanceKeeper

TEST_F(AnimalTest, AWalkingKeeperHoldsItsBandAndWalksToTheFarSide) {
  NavMesh::AddNavMeshData({TestQuad(-10, -5, 10, 5)});
  LoadKeeper(0, 0, -1.95f, 0);
  Step(30);
  EXPECT_NEAR(At("critter").x, 0, 1e-4) << "1.95 from the frog is inside the 0.1 band";
  EXPECT_FALSE(Walker()->HasDestination());

  LoadKeeper(0, 0, -1.5f, 0);
  StepSeconds(1.5f);
  EXPECT_NEAR(At("critter").x, 0.5f, 0.06f) << "the point 2 from the frog on the far side";
  EXPECT_NEAR(At("critter").y, 0, 1e-3);
  EXPECT_NEAR(Walker()->Destination().x, 0.5f, 1e-3);
  EXPECT_EQ(Walker()->GetState(), NavMeshDistanceKeeper::State::Walking);
  EXPECT_EQ(SpriteScale(), 1);

  // Too far: it comes back a step at a time until it is inside the band again.
  MoveFrog(-4, 0);
  StepSeconds(3);
  EXPECT_NEAR(Vector2::Distance(At("critter").XY(), At("frog").XY()), 2, 0.15f);
}

TEST_F(AnimalTest, ACorneredWalkerShrinksAwayAndComesBackWhenTheRepellentMovesOff) {
  NavMesh::AddNavMeshData({TestQuad(-5, -5, 1, 5)});  // the mesh ends at x = 1
  LoadKeeper(0, 0, -1.5f, 0);
  StepSeconds(1.5f);
  ASSERT_NEAR(At("critter").x, 0.5f, 0.06f);

  // The frog closes in: the escape point (1.5, 0) lies off the mesh, the last one
  // found is 1.0 from the frog, under 0.75 * 2.
  MoveFrog(-0.5f, 0);
  int frames = 0;
  while (SpriteScale() != 0 && frames < 120) {
    Step();
    ++frames;
  }
  EXPECT_NEAR(frames * kFrame, 1 / 1.5f, 0.05f) << "about 0.67 s";
  EXPECT_EQ(Walker()->GetState(), NavMeshDistanceKeeper::State::Hiding);
  StepSeconds(1);
  EXPECT_EQ(SpriteScale(), 0) << "hidden while the frog stays";
  EXPECT_NEAR(At("critter").x, 0.5f, 0.06f);

  MoveFrog(-3, 0);
  float largest = 0;
  for (int i = 0; i < 60; ++i) {
    Step();
    largest = std::max(largest, SpriteScale());
  }
  EXPECT_GT(largest, 1.0f) << "growing back overshoots";
  EXPECT_EQ(SpriteScale(), 1);
  EXPECT_EQ(Walker()->GetState(), NavMeshDistanceKeeper::State::Walking);
}

TEST_F(AnimalTest, AWalkerWaitsForItsFirstSampledPoint) {
  NavMesh::AddNavMeshData({TestQuad(-2, -5, 11, 5)});
  // Too near, and the escape point (11.5, 0) is off the mesh: nowhere to go yet.
  LoadKeeper(10, 0, 9.5f, 0);
  Step(30);
  EXPECT_FALSE(Walker()->HasDestination());
  EXPECT_NEAR(At("critter").x, 10, 1e-4) << "it does not set off towards the origin";
  EXPECT_EQ(SpriteScale(), 1);

  MoveFrog(8.5f, 0);  // the escape point (10.5, 0) is on the mesh
  StepSeconds(1);
  EXPECT_NEAR(At("critter").x, 10.5f, 0.06f);
}

TEST_F(AnimalTest, AnAirborneKeeperSettlesOnTheRing) {
  for (Vector2 start : {Vector2{4, 0}, Vector2{0.5f, 0.5f}, Vector2{-1, 3}}) {
    SCOPED_TRACE(testing::Message() << start.x << ", " << start.y);
    LoadKeeper(start.x, start.y, 0, 0, "Airborne");
    Find("critter")->GetTransform().SetPosition({start.x, start.y, 2});
    StepSeconds(6);
    EXPECT_NEAR(At("critter").XY().Length(), 2, 0.01f);
    EXPECT_EQ(At("critter").z, 2) << "only x and y move";
    // It stays on the ray from the frog through where it started.
    EXPECT_NEAR(Vector2::SignedAngle(start, At("critter").XY()), 0, 0.5f);
  }
}

// ---------------------------------------------------------------------------
// FlipSpriteByMovement

TEST_F(AnimalTest, ASpriteFacesTheWayItMovesAndAZeroFrameKeepsTheFacing) {
  LoadScene(R"({"objects": [{"id": "bug", "components": [{"type": "SpriteRenderer"},
    {"type": "FlipSpriteByMovement", "fields": {"_spriteRenderer": "@bug/SpriteRenderer"}}]}]})");
  auto* sprite = FindComponent<SpriteRenderer>("bug");
  auto* flip = FindComponent<FlipSpriteByMovement>("bug");
  Transform& t = Find("bug")->GetTransform();
  struct Leg {
    const char* name;
    float speed;      // units per second along x
    float timeScale;  // 0: frames of no time
    int frames;
    bool flipped;
  };
  const Leg legs[] = {
      {"right", 1, 1, 30, false},
      {"left", -1, 1, 30, true},
      {"slow drift right", 0.01f, 1, 120, true},  // below 0.05 smoothed: the facing stays
      {"right again", 1, 1, 30, false},
      {"paused", 0, 0, 10, false},
      {"left after the pause", -1, 1, 30, true},  // not frozen by the paused frames
  };
  for (const Leg& leg : legs) {
    Time::SetTimeScale(leg.timeScale);
    for (int i = 0; i < leg.frames; ++i) {
      t.SetPosition(t.Position() + Vector3{leg.speed * kFrame, 0, 0});
      Step();
    }
    EXPECT_EQ(sprite->FlipX(), leg.flipped) << leg.name;
    EXPECT_TRUE(std::isfinite(flip->SmoothedVelocityX())) << leg.name;
  }
  Time::SetTimeScale(1);
}

}  // namespace
