// The stork's shadow, the stork counting babies and the party insects on small
// scenes stepped by the fixed clock.
#include <gtest/gtest.h>

#include "scripts_fixture.h"

namespace {

class StorkScenesTest : public ScriptsTest {};

TEST_F(StorkScenesTest, TheShadowPassesOverTheDestinationInTwoSecondsEitherWay) {
  // One direction of the pass. Only the sign of `turn` is used: -90 degrees reads back as 270,
  // because the Euler angle is compared in the range from 0 to 360.
  struct Case {
    const char* name;
    bool otherDirection;
    float startX, endX, turn;
  };
  // Destination at x 1; the default offset starts the pass 5.5 before it.
  const Case cases[] = {{"left to right", false, -4.5f, 7.5f, -90}, {"right to left", true, 6.5f, -5.5f, 90}};
  // The material is created once and used by both rows, so its colour is set again before each
  // pass. It is handed to the shadow directly after loading.
  auto* material = GetContent().CreateAsset<Material>("shadow");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (Find("stork")) GetEngine().UnloadScene(*Find("stork")->GetScene());
    material->SetColor("_BaseColor", {0.2f, 0.3f, 0.4f, 0});
    LoadScene(R"({"objects": [{"id": "stork", "components": [{"type": "AudioSource"}, {"type": "StorkShadow",
        "fields": {"_storkMesh": "@mesh", "_audioSource": "@stork/AudioSource", "_maxAlpha": 0.8,
                   "_OnStorkAppeared": "asset:assets/events/ping.json"}}]},
      {"id": "mesh", "active": false}, {"id": "mark", "transform": {"position": [1, 0, 0]}},
      {"id": "counter", "components": [{"type": "GameEventCounter", "fields": {"Event": "asset:assets/events/ping.json"}}]}]})");
    auto* shadow = FindComponent<StorkShadow>("stork");
    shadow->_shadowMaterial = material;
    auto* counter = FindComponent<GameEventCounter>("counter");
    Transform& mesh = Find("mesh")->GetTransform();
    if (c.otherDirection)
      shadow->PlayAnimationOtherDirection(Find("mark")->GetTransform());
    else
      shadow->PlayAnimation(Find("mark")->GetTransform());
    EXPECT_TRUE(Find("mesh")->ActiveSelf());
    EXPECT_NEAR(mesh.LocalEulerAngles().z, c.turn < 0 ? 270 : 90, 1e-3f);
    // 0.75 s lies between the end of the fade-in and the start of the fade-out, where the alpha
    // rests at `_maxAlpha`.
    StepSeconds(0.75f);
    EXPECT_NEAR(material->GetColor("_BaseColor").a, 0.8f, 1e-4f) << "faded in by 0.5 s";
    EXPECT_FLOAT_EQ(material->GetColor("_BaseColor").r, 0.2f) << "only the alpha changes";
    StepSeconds(0.25f);  // one second: half way, smallest, loudest
    // The midpoint is x 1.5 one way and 0.5 the other, not the destination itself. The pass covers
    // 12 units in two seconds, 6 a second on average, so the tolerance leaves room for a frame or
    // two.
    EXPECT_NEAR(mesh.LocalPosition().x, (c.startX + c.endX) / 2, 0.2f);
    EXPECT_NEAR(mesh.LocalPosition().y, 0.75f, 1e-5f);
    EXPECT_NEAR(mesh.LocalScale().x, 7.5f, 0.05f);
    EXPECT_NEAR(FindComponent<AudioSource>("stork")->Volume(), 1, 0.01f);
    // This reaches 1.95 s, just before the end. Of the half-second fade a tenth is left, which for
    // an even fade means an alpha of 0.08, below the 0.16 allowed.
    StepSeconds(0.95f);
    EXPECT_EQ(counter->_eventCounter, 0);
    EXPECT_LT(material->GetColor("_BaseColor").a, 0.8f * 0.2f) << "fading out from 1.5 s";
    // At 2.05 s the pass is over, and everything belonging to the end must have happened: the
    // event once, no alpha left, the mesh off and standing at its end point.
    StepSeconds(0.1f);
    EXPECT_EQ(counter->_eventCounter, 1);
    EXPECT_FLOAT_EQ(material->GetColor("_BaseColor").a, 0);
    EXPECT_FALSE(Find("mesh")->ActiveSelf());
    EXPECT_NEAR(mesh.LocalPosition().x, c.endX, 1e-4f);
  }
}

TEST_F(StorkScenesTest, TheStorkReactsToTheBabiesPickedUp) {
  auto* storkController = GetContent().CreateAsset<AnimatorController>("stork-controller");
  AnimatorParameter happy;
  happy._name = "isHappy";
  storkController->_parameters = {happy};
  struct Case {
    int babies;
    bool obstacleGone, happy, endColliderGone;
  };
  // Two babies remove the obstacle; three also make the stork happy and remove the end collider.
  // The row with five shows that these are minimums, not exact matches.
  const Case cases[] = {{0, false, false, false}, {2, true, false, false}, {3, true, true, true}, {5, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.babies);
    if (Find("steve")) GetEngine().UnloadScene(*Find("steve")->GetScene());
    LoadScene(R"({"objects": [{"id": "steve", "components": [{"type": "Animator"}, {"type": "StorkSteve", "fields": {
        "_transform": "@steve", "_animator": "@steve/Animator", "_story": ")" + std::string(kStory) + R"(",
        "_storyEndCollider": "@end", "_navMeshObstacle": "@obstacle"}}]},
      {"id": "end"}, {"id": "obstacle"}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    FindComponent<Animator>("steve")->SetController(storkController);
    auto* steve = FindComponent<StorkSteve>("steve");
    // The variable is set in every row, zero included, so that no row relies on the value the
    // previous one left in the story.
    steve->_story->SetVariable("pickedup_babies", c.babies);
    // UpdateStory applies the count at once; the checks follow without a frame in between.
    steve->UpdateStory();
    EXPECT_EQ(!Find("obstacle")->ActiveSelf(), c.obstacleGone);
    EXPECT_EQ(FindComponent<Animator>("steve")->GetBool("isHappy"), c.happy);
    EXPECT_EQ(!Find("end")->ActiveSelf(), c.endColliderGone);
  }
}

// The templates cover the three kinds of insect the spawner has to tell apart. Tests get their
// spawner from LoadSpawner and read its results through Spawned.
class PartyTest : public ScriptsTest {
 protected:
  void SetUp() override {
    ScriptsTest::SetUp();
    // A walker with its facade, a walker without one, a flyer.
    GetContent().AddTemplateText("templates/walker.json", "{\"objects\": [" + CharacterJson("walker", 0, 0, R"({"_speed": 3})", R"(,
        {"type": "EasingOnEnable", "fields": {"_startsDisabled": false}}, {"type": "CharacterEventHandler", "fields": {"_characterMovement": "@walker/CharacterMovement"}})") + "]}");
    // This one has the easing but no facade, so it can appear and scale in but cannot be given a
    // walk.
    GetContent().AddTemplateText("templates/still.json", R"({"objects": [{"id": "still", "components": [{"type": "EasingOnEnable", "fields": {"_startsDisabled": false}}]}]})");
    // FlyToDestination starts disabled. A flyer that reaches its place therefore shows that the
    // spawner gave it a destination and switched the component on.
    GetContent().AddTemplateText("templates/flyer.json", R"({"objects": [{"id": "flyer", "components": [
        {"type": "EasingOnEnable", "fields": {"_startsDisabled": false}}, {"type": "FlyToDestination", "enabled": false, "fields": {"_speed": 2}}]}]})");
  }
  // `expectedErrors` is the number of errors this load may add; it is put on top of those already
  // logged, so several loads in one test work.
  PartyInsectsSpawner* LoadSpawner(const std::string& fields, int expectedErrors = 0) {
    if (Find("spawner")) GetEngine().UnloadScene(*Find("spawner")->GetScene());
    LoadCast(R"(, {"id": "spawner", "components": [{"type": "PartyInsectsSpawner", "fields": {)" + fields + "}}]}",
             LoadErrors() + expectedErrors);
    return FindComponent<PartyInsectsSpawner>("spawner");
  }
  // Insects are recognised as children of the spawner. The list is built anew on each call, so ask
  // again after stepping; the pointers do not survive the unload of the scene.
  std::vector<SceneObject*> Spawned() const {
    std::vector<SceneObject*> found;
    for (Transform* t : Find("spawner")->GetTransform().Children()) found.push_back(&t->Owner());
    return found;
  }
};

TEST_F(PartyTest, InsectsAppearOnTheDiscAndSetOffOnceScaledIn) {
  struct Case {
    const char* walker;
    bool walks;
  };
  const Case cases[] = {{"template:templates/walker.json", true}, {"template:templates/still.json", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walker);
    auto* spawner = LoadSpawner(R"("_walkingInsects": [")" + std::string(c.walker) + R"("],
        "_flyingInsect": "template:templates/flyer.json", "_origin": [2, 5, 0],
        "_insects": [{"Destination": [6, 5, 0]}, {"Destination": [6, 6, 0]}], "_flyingInsects": [{"Destination": [2, 8, 0]}])");
    spawner->SpawnInsects();
    Step();
    // Walkers and flyers are spawned side by side, each list with its own waits. After one frame
    // the first of each is there, and the second walker is still to come.
    ASSERT_EQ(Spawned().size(), 2u) << "the first walker and the flyer at once";
    for (SceneObject* insect : Spawned()) {
      Vector3 p = insect->GetTransform().Position();
      // 0.25 is the radius of the disc around `_origin`; the tiny addition only absorbs rounding.
      EXPECT_LE(std::hypot(p.x - 2, p.y - 5), 0.25f + 1e-5f) << "on the spawn disc";
    }
    // A second run would add another three insects, which the count of 3 below rules out.
    spawner->SpawnInsects();  // ignored while it spawns
    StepSeconds(0.6f);
    EXPECT_EQ(Spawned().size(), 3u);
    StepSeconds(0.5f);
    EXPECT_FALSE(spawner->IsSpawning()) << "each side's last wait is at most 0.75 s";
    // A walker has about 4 units to go at speed 3 and the flyer 3 units at speed 2, so each needs
    // roughly a second and a half once it sets off.
    StepSeconds(5);
    for (SceneObject* insect : Spawned()) {
      Vector3 p = insect->GetTransform().Position();
      if (insect->GetComponent<FlyToDestination>()) {
        EXPECT_NEAR(p.y, 8, 0.1f) << "the flyer reached its place";
      } else if (c.walks) {
        // Both walkers are sent to x 6 and differ only in y, so checking x fits either of them.
        EXPECT_NEAR(p.x, 6, 0.5f) << "the walker reached its place";
      } else {
        EXPECT_LE(std::hypot(p.x - 2, p.y - 5), 0.25f + 1e-5f) << "a walker without a facade stays";
      }
    }
  }
}

TEST_F(PartyTest, EmptyListsEndTheSpawnNextFrameAndAnEmptyTemplateListSpawnsNoWalker) {
  // Even with nothing to spawn, the run counts as spawning until the next frame. Callers must not
  // expect it to be over when SpawnInsects returns.
  auto* spawner = LoadSpawner("");
  spawner->SpawnInsects();
  EXPECT_TRUE(spawner->IsSpawning());
  Step();
  EXPECT_FALSE(spawner->IsSpawning());
  EXPECT_TRUE(Spawned().empty());

  // One walker is listed but there is no template to make it from. Loading reports this once,
  // hence the 1, and the spawn itself reports it again below with its own message.
  spawner = LoadSpawner(R"("_walkingInsects": [], "_insects": [{"Destination": [6, 5, 0]}])", 1);
  EXPECT_EQ(Logs().Count(LogLevel::Error, "object 'spawner': PartyInsectsSpawner: field '_walkingInsects': is empty "
                                          "while _insects lists walkers; no walker appears"),
            1);
  spawner->SpawnInsects();
  StepSeconds(1);
  EXPECT_TRUE(Spawned().empty());
  // The missing template must not keep the run open: after a second the spawner is idle again.
  EXPECT_FALSE(spawner->IsSpawning());
  EXPECT_EQ(Logs().Count(LogLevel::Error, "PartyInsectsSpawner on 'spawner': _walkingInsects is empty"), 1);
}

}  // namespace
