// The flies decision, the edible flies and the fly graveyard on small scenes
// stepped by the fixed clock.
#include <gtest/gtest.h>

#include "scripts_fixture.h"

namespace {

// Tests that use `decision_` must call LoadFlies first, since both pointers start null. The
// graveyard test builds a scene of its own and leaves them unset.
class FliesTest : public ScriptsTest {
 protected:

  // A fly `id` at (x, 5) whose eating point is the frog's spot (2, 5); its
  // collect event counts a fly eaten on the decision.
  static std::string Fly(const std::string& id, float x) {
    // The override is an offset from the fly, not a world position: a fly at x 2.5 gets -0.5 and
    // one at 3.5 gets -1.5, so both are eaten from x 2. The collider sits on a child object, which
    // lets a test look at the fly and its tap target separately.
    return R"(, {"id": ")" + id + R"(", "transform": {"position": [)" + std::to_string(x) + R"(, 5, 0]}, "components": [
        {"type": "CollectibleFly", "fields": {"_collider": "@)" + id + R"(-tap/CircleCollider2D",
           "_destinationOverride": [)" + std::to_string(2 - x) + R"(, 0, 0],
           "_event": [{"target": "@decision/FliesFriendsOrFood", "method": "IncreaseEatenFlyCounter"}]}}]},
      {"id": ")" + id + R"(-tap", "parent": ")" + id + R"(", "components": [{"type": "CircleCollider2D"}]})";
  }
  void LoadFlies() {
    // A test may load the flies several times. Without the unload, ids such as "decision" would
    // exist twice and the lookups by id could find the earlier scene's objects.
    if (scene_) GetEngine().UnloadScene(*scene_);
    // "story" starts inactive because its activation is the signal that Decided reads.
    LoadCast(R"(, {"id": "decision", "components": [{"type": "FliesFriendsOrFood", "fields": {"_storyTrigger": "@story"}}]},
                {"id": "story", "active": false})" +
             Fly("fly0", 2.5f) + Fly("fly1", 3.5f));
    decision_ = FindComponent<FliesFriendsOrFood>("decision");
    scene_ = decision_->Owner().GetScene();
  }
  // A single disabled collider is enough for false, so a false result does not say that both are
  // off.
  bool CollidersOn() const {
    for (const char* id : {"fly0-tap", "fly1-tap"})
      if (!FindComponent<CircleCollider2D>(id)->Enabled()) return false;
    return true;
  }
  bool Decided() const { return Find("story")->ActiveSelf(); }

  FliesFriendsOrFood* decision_ = nullptr;
  Scene* scene_ = nullptr;
};

TEST_F(FliesTest, TheWindowDecidesFriendsOrFood) {
  struct Case {
    const char* name;
    int eatenAt3s;           // flies eaten three seconds into the window
    bool decidedAt3s;        // the answer came one frame after them
    bool foodDuringWindow;   // the facts at five seconds
    bool collidersAfter;     // the flies' colliders once decided
  };
  const Case cases[] = {
      {"none eaten: friends at ten seconds, colliders off", 0, false, false, false},
      {"five eaten: food at once, colliders stay on", 5, true, true, true},
      {"two eaten: food in the window, friends at ten seconds, still edible", 2, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The facts and `s_food` are static and outlive the scene, so reloading alone would carry one
    // row's answer into the next.
    WorldFacts::Reset();
    FliesFriendsOrFood::s_food = false;
    LoadFlies();
    Step();
    EXPECT_FALSE(CollidersOn()) << "flies are not edible before the decision";
    decision_->StartDecision();
    EXPECT_TRUE(CollidersOn());
    EXPECT_TRUE(FliesFriendsOrFood::IsFood());
    StepSeconds(3);
    // The counter is called directly rather than through a fly's collect event. Both flies stay
    // uneaten, so the collider checks below depend on the decision alone.
    for (int i = 0; i < c.eatenAt3s; ++i) decision_->IncreaseEatenFlyCounter();
    Step();
    EXPECT_EQ(Decided(), c.decidedAt3s);
    StepSeconds(2);
    // With two eaten the food fact already holds although nothing is decided yet. With none eaten
    // it is still absent, even though IsFood has been true since the window opened.
    EXPECT_EQ(WorldFacts::Has(FliesFriendsOrFood::kFoodFact), c.foodDuringWindow);
    if (!c.decidedAt3s) {
      // The two checks bracket the ten-second limit: about 5 s have passed, 4.8 more give 9.8 with
      // no answer, and 0.4 more give 10.2 with one.
      StepSeconds(4.8f);  // 9.8 s into the window
      EXPECT_FALSE(Decided());
      StepSeconds(0.4f);
      EXPECT_TRUE(Decided());
      EXPECT_TRUE(WorldFacts::Has(FliesFriendsOrFood::kFriendsFact));
      EXPECT_FALSE(WorldFacts::Has(FliesFriendsOrFood::kFoodFact));
      EXPECT_FALSE(FliesFriendsOrFood::IsFood());
    } else {
      EXPECT_TRUE(WorldFacts::Has(FliesFriendsOrFood::kFoodFact));
      EXPECT_FALSE(WorldFacts::Has(FliesFriendsOrFood::kFriendsFact));
    }
    EXPECT_FALSE(decision_->IsDeciding());
    EXPECT_EQ(CollidersOn(), c.collidersAfter);
    // Only the row with two eaten gets here. Its colliders stayed on after "friends", so another
    // fly can still be eaten, and that one swaps the friends fact for the food fact.
    if (c.eatenAt3s > 0 && !c.decidedAt3s) {
      decision_->IncreaseEatenFlyCounter();  // a third fly after "friends"
      EXPECT_TRUE(WorldFacts::Has(FliesFriendsOrFood::kFoodFact));
      EXPECT_FALSE(WorldFacts::Has(FliesFriendsOrFood::kFriendsFact));
      EXPECT_TRUE(FliesFriendsOrFood::IsFood());
    }
  }
}

TEST_F(FliesTest, AFlyIsEatenOnceDespiteASecondArrival) {
  LoadFlies();
  decision_->StartDecision();
  auto* fly = FindComponent<CollectibleFly>("fly0");
  EXPECT_EQ(FliesFriendsOrFood::s_frenchFlies.size(), 2u);
  // The same intent is held through the whole test, so it can be asked about its arrival and
  // compared with the frog's current one after the meal.
  IntentRef intent = fly->GetIntent();
  frog_->SetIntent(intent);
  ASSERT_EQ(frog_->GetIntent(), intent.Get());
  ReportArrival(frog_);
  EXPECT_TRUE(intent.As<CollectibleFylIntent>()->HasArrived());
  EXPECT_FALSE(Find("fly0")->ActiveSelf()) << "without an easing the fly is gone at once";
  EXPECT_FALSE(Find("fly0-tap")->ActiveSelf());
  EXPECT_EQ(FliesFriendsOrFood::s_frenchFlies.size(), 1u) << "an inactive fly leaves the list";
  ASSERT_EQ(frog_->GetIntent(), intent.Get()) << "the intent stays current after the meal";
  // The arrival is reported again on the same, already finished intent. It must neither count a
  // fly nor disturb the frog.
  ReportArrival(frog_);
  Swap();
  EXPECT_NEAR(Position(frog_).x, 2, 0.01f) << "a swap after the meal does not draw the frog back";
  StepSeconds(3);
  // The one real meal and these three make four, so the window stays undecided. Had the second
  // arrival counted, the total would be five and Decided would already be true; the next call
  // supplies the true fifth.
  for (int i = 0; i < 3; ++i) decision_->IncreaseEatenFlyCounter();
  Step();
  EXPECT_FALSE(Decided()) << "the second arrival counted no fly: four eaten are not five";
  decision_->IncreaseEatenFlyCounter();
  Step();
  EXPECT_TRUE(Decided());
}

TEST_F(FliesTest, TheGraveyardStacksAPyramidAndPilesTheRestAtItsOrigin) {
  GetContent().AddTemplateText("templates/dead_fly.json", R"({"objects": [{"id": "dead", "components": [{"type": "SortingGroup"}]}]})");
  LoadScene(R"({"objects": [
    {"id": "graveyard", "transform": {"position": [1, 2, 0]}, "components": [{"type": "FlyGraveyard", "fields": {
       "_deadFlyTemplate": "template:templates/dead_fly.json", "_pickedUpFlies": 3, "_allFlies": 12,
       "_placementEvent": "asset:assets/events/ping.json"}}]},
    {"id": "counter", "components": [{"type": "GameEventCounter", "fields": {"Event": "asset:assets/events/ping.json"}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  struct Place {
    int n;
    float x, y;
  };
  // Rows of four, three, two and one fill places 0 to 9. Neighbours are 0.15 apart and each row is
  // centred, so the lowest starts at -1.5 * 0.15 = -0.225, and each row above is 0.15 higher. From
  // number 10 on there is no place left and the origin is returned.
  const Place places[] = {{0, -0.225f, 0},  {1, -0.075f, 0}, {2, 0.075f, 0},  {3, 0.225f, 0},  {4, -0.15f, 0.15f},
                          {5, 0, 0.15f},    {6, 0.15f, 0.15f}, {7, -0.075f, 0.3f}, {8, 0.075f, 0.3f}, {9, 0, 0.45f},
                          {10, 0, 0},       {11, 0, 0}};
  for (const Place& p : places) {
    SCOPED_TRACE(p.n);
    Vector3 at = FlyGraveyard::StackedFly(p.n);
    EXPECT_NEAR(at.x, p.x, 1e-5f);
    EXPECT_NEAR(at.y, p.y, 1e-5f);
  }
  auto* graveyard = FindComponent<FlyGraveyard>("graveyard");
  auto* counter = FindComponent<GameEventCounter>("counter");
  int allPlaced = 0;
  Subscription s = graveyard->_allPlaced.AddListener([&] { ++allPlaced; });
  // In this scene only the dead-fly template carries a SortingGroup, so the search finds the
  // placed flies and nothing else.
  auto deadFlies = [] {
    std::vector<SceneObject*> found;
    for (SortingGroup* g : FindObjectsOfType<SortingGroup>()) found.push_back(&g->Owner());
    return found;
  };
  graveyard->PlaceFlies();
  EXPECT_EQ(deadFlies().size(), 3u);
  EXPECT_EQ(counter->_eventCounter, 3);
  graveyard->PlaceFlies();
  EXPECT_EQ(deadFlies().size(), 3u) << "placed flies are not placed again";
  // Removing the first three leaves just new flies to count. The graveyard's own tally is
  // unaffected, which is why the next fly gets place 3 and not place 0.
  for (SceneObject* dead : deadFlies()) Object::Destroy(dead);
  Step();
  graveyard->AddPickedUpFly();
  graveyard->PlaceFlies();
  ASSERT_EQ(deadFlies().size(), 1u);
  EXPECT_NEAR(deadFlies()[0]->GetTransform().Position().x, 1 + 0.225f, 1e-5f) << "place 3, in the graveyard's frame";
  EXPECT_NEAR(deadFlies()[0]->GetTransform().Position().y, 2, 1e-5f);
  EXPECT_EQ(allPlaced, 0);
  // Four flies are known so far, and eight more reach the twelve of `_allFlies`. Only then does
  // `_allPlaced` fire, once, while the placement event has been raised for each fly: 3 + 1 + 8 =
  // 12.
  for (int i = 0; i < 8; ++i) graveyard->AddPickedUpFly();
  graveyard->PlaceFlies();
  EXPECT_EQ(graveyard->PlacedFlies(), 12);
  EXPECT_EQ(allPlaced, 1);
  EXPECT_EQ(counter->_eventCounter, 12);
  int atOrigin = 0;
  // No pyramid place lies at the origin: the lowest row has x at 0.075 or 0.225 to either side,
  // and the higher rows have y of at least 0.15. A match is therefore an overflow fly.
  for (SceneObject* dead : deadFlies())
    if ((dead->GetTransform().Position() - Vector3{1, 2, 0}).Length() < 1e-5f) ++atOrigin;
  EXPECT_EQ(atOrigin, 2) << "numbers 10 and 11";
}

}  // namespace
