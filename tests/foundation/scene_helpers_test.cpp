// The small scene helpers on the fixed frame clock: the pick-up, the two position
// blends, the random sprite and the delayed reveal.
#include "../platform/core/probe.h"
#include "foundation/foundation.h"
#include "support/game_test.h"

namespace {

class SceneHelpers : public GameTest {
 protected:
  void SetUp() override {
    RegisterCoreTypes(Registry());
    RegisterPhysicsTypes(Registry());
    RegisterRenderTypes(Registry());
    RegisterFoundationTypes(Registry());
    RegisterProbeTypes(Registry());
    GameTest::SetUp();
    // The engine gets the address of a member, which lives until gtest destroys the fixture, after
    // TearDown.
    GetEngine().AddSystem(&physics_);
    Journal().clear();
  }
  static float X(SceneObject* o) { return o->GetTransform().Position().x; }
  PhysicsSystem physics_;
};

TEST_F(SceneHelpers, PickUpShrinksOnceForThePlayerThenHidesAndRaises) {
  LoadScene(R"({"objects": [
    {"id": "item", "name": "item", "transform": {"position": [5, 0, 0]}, "components": [
      {"type": "BoxCollider", "fields": {"_isTrigger": true, "_size": [2, 2, 2]}},
      {"type": "PickUpOnTriggerEnter", "fields": {"_GameObject": "@item", "_Transform": "@look",
        "OnPickedUp": "asset:assets/events/ping.json"}}]},
    {"id": "look", "name": "look", "parent": "item"},
    {"id": "ear", "name": "ear", "components": [{"type": "Probe"},
      {"type": "GameEventListener", "fields": {"Event": "asset:assets/events/ping.json",
        "Response": [{"target": "@ear/Probe", "method": "Ping"}]}}]},
    {"id": "frog", "name": "frog", "tag": "Player", "components": [
      {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider"}]},
    {"id": "cat", "name": "cat", "components": [
      {"type": "Rigidbody", "fields": {"_isKinematic": true}}, {"type": "SphereCollider"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Step();
  // Drops what the probe wrote during loading and the first frame, so the journal shows only
  // pick-up events.
  Journal().clear();
  SceneObject* item = Find("item");
  auto* pickUp = item->GetComponent<PickUpOnTriggerEnter>();
  // The trigger is 2 wide around x 5, so x 5 is inside and x 0 outside. Two frames let physics
  // notice the move, and they count towards the shrink time.
  auto visit = [&](const char* who, float x) {
    Find(who)->GetTransform().SetPosition({x, 0, 0});
    Step(2);
  };
  // _Transform points at the child "look", so that is what shrinks, while the item itself is
  // switched off at the end.
  auto scale = [&] { return Find("look")->GetTransform().LocalScale().x; };

  visit("cat", 5);  // another tag
  EXPECT_FALSE(pickUp->IsShrinking());
  EXPECT_TRUE(pickUp->canBePickedUp);
  visit("cat", 0);

  visit("frog", 5);
  EXPECT_TRUE(pickUp->IsShrinking());
  StepSeconds(0.4f);
  float halfway = scale();
  // The shrink takes 1 s. The visit used 2 frames and the wait 24, about 0.43 s at 60 frames per
  // second, which leaves a scale near 0.57.
  EXPECT_NEAR(halfway, 0.55f, 0.05f);
  visit("frog", 0);
  visit("frog", 5);  // a second contact during the shrink does not start over
  // Had the second contact started the shrink again, the scale would be back near 1.
  EXPECT_LT(scale(), halfway);
  StepSeconds(0.4f);
  // About 0.9 s has passed by now: the item must stay active and the event unraised until the
  // shrink is complete.
  EXPECT_TRUE(item->ActiveSelf());
  EXPECT_TRUE(Journal().empty());
  StepSeconds(0.2f);  // 1 s of shrinking has passed
  EXPECT_FALSE(item->ActiveSelf());
  EXPECT_EQ(scale(), 0.0f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"ear:Ping"}));

  // The frog leaves while the item is off, so the next visit is a fresh entry. The journal still
  // holds one ping, since an item is picked up only once.
  visit("frog", 0);
  item->SetActive(true);
  visit("frog", 5);  // and after it
  EXPECT_FALSE(pickUp->IsShrinking());
  EXPECT_EQ(Journal().size(), 1u);
}

TEST_F(SceneHelpers, LerpToBHalfwayThroughLerpToATurnsAroundAndTakesTheFullTime) {
  LoadScene(R"({"objects": [
    {"id": "a", "name": "a"},
    {"id": "b", "name": "b", "transform": {"position": [10, 0, 0]}},
    {"id": "m", "name": "mover", "components": [
      {"type": "PositionLerping", "fields": {"_positionA": "@a", "_positionB": "@b", "_lerpDuration": 3}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  SceneObject* mover = Find("mover");
  auto* lerping = mover->GetComponent<PositionLerping>();
  // Jumps to b at once, which gives the blend a known start at x 10.
  lerping->SetToB();
  EXPECT_EQ(X(mover), 10.0f);
  lerping->LerpToA();
  StepSeconds(1.5f);
  float turn = X(mover);
  EXPECT_NEAR(turn, 5.0f, 0.1f);
  // The new blend runs from about 5 to 10 over the full 3 s, not just the 1.5 s already spent.
  // After 2.9 s it is at 5 + 5 * 2.9 / 3, about 9.83.
  lerping->LerpToB();
  EXPECT_EQ(X(mover), turn);                             // from where it stands
  Find("b")->GetTransform().SetPosition({20, 0, 0});     // not followed
  StepSeconds(2.9f);
  EXPECT_TRUE(lerping->IsLerping());
  EXPECT_GT(X(mover), 9.5f);
  EXPECT_LT(X(mover), 10.0f);
  StepSeconds(0.2f);
  EXPECT_FALSE(lerping->IsLerping());
  // The goal was fixed at 10 when the blend began, though b now stands at 20, and the end is hit
  // exactly.
  EXPECT_EQ(X(mover), 10.0f);
}

TEST_F(SceneHelpers, ConstraintBlendRaisesTheWeightToExactlyOneAndKeepsIt) {
  LoadScene(R"({"objects": [
    {"id": "start", "name": "start", "transform": {"position": [0, 3, 0]}},
    {"id": "goal", "name": "goal", "transform": {"position": [6, 0, 0]}},
    {"id": "c", "name": "c", "transform": {"position": [-9, -9, 0]}, "components": [
      {"type": "PositionConstraint", "fields": {"_sources": [{"_transform": "@goal"}]}},
      {"type": "PositionConstraintLerping", "fields": {"_startingPoint": "@start", "_lerpDuration": 3}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  SceneObject* c = Find("c");
  auto* constraint = c->GetComponent<PositionConstraint>();
  Step();
  EXPECT_EQ(X(c), -9.0f);  // authored off: the constraint moves nothing yet
  // No _constraint is authored, so the component uses the PositionConstraint on its own object.
  c->GetComponent<PositionConstraintLerping>()->LerpToConstraint();
  Step();
  // One frame is 1/180 of the 3 s blend, so y is 3 - 3 / 180, about 2.98: the object has left (-9,
  // -9) for the starting point.
  EXPECT_NEAR(c->GetTransform().Position().y, 3.0f, 0.02f);  // starts at the starting point
  StepSeconds(1.5f);
  EXPECT_NEAR(constraint->Weight(), 0.5f, 0.02f);
  // Half the weight puts it midway between the start at x 0 and the goal at x 6.
  EXPECT_NEAR(X(c), 3.0f, 0.1f);
  StepSeconds(1.4f);
  EXPECT_LT(constraint->Weight(), 1.0f);
  StepSeconds(0.2f);
  EXPECT_EQ(constraint->Weight(), 1.0f);
  StepSeconds(2);
  EXPECT_EQ(constraint->Weight(), 1.0f);
  Find("goal")->GetTransform().SetPosition({8, 1, 0});
  Step();
  // At full weight the object takes the goal's new position in a single frame, with no remaining
  // share of the starting point.
  EXPECT_EQ(c->GetTransform().Position(), (Vector3{8, 1, 0}));  // and it keeps following
}

TEST_F(SceneHelpers, RandomSpritePickerPicksFromItsListOrLeavesTheSprite) {
  auto sprite = [](float x, const char* name) {
    Sprite s;
    s.region = Rect{x, 0, 1, 1};
    s.name = name;
    return s;
  };
  const std::vector<Sprite> choices = {sprite(1, "one"), sprite(2, "two"), sprite(3, "three")};
  std::vector<RandomSpritePicker*> pickers;
  for (int i = 0; i < 30; ++i) {
    SceneObject* o = SceneObject::Create("picker" + std::to_string(i));
    SpriteRenderer* r = o->AddComponent<SpriteRenderer>();
    r->SetSprite(sprite(9, "authored"));
    RandomSpritePicker* p = o->AddComponent<RandomSpritePicker>();
    // The fields are filled in before the first Step, so the pick finds them set.
    p->_spriteRenderer = r;
    if (i > 0) p->_sprites = choices;  // the first has an empty list
    pickers.push_back(p);
  }
  Step();
  EXPECT_EQ(pickers[0]->_spriteRenderer->GetSprite().name, "authored");
  std::set<std::string> seen;
  for (size_t i = 1; i < pickers.size(); ++i) seen.insert(pickers[i]->_spriteRenderer->GetSprite().name);
  // 29 pickers draw from three sprites. With even, independent picks the chance that one sprite
  // never turns up is about 3 * (2/3)^29, or 1 in 40000.
  EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three"}));
}

TEST_F(SceneHelpers, DelayedChildrenHideAtCreationAndShowOneSecondLater) {
  LoadScene(R"({"objects": [
    {"id": "k1", "name": "k1"}, {"id": "k2", "name": "k2"},
    {"id": "d", "name": "d", "components": [{"type": "SetChildrenActiveDelayed", "fields": {"_children": ["@k1", "@k2"]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  // Hidden by loading alone, before a frame has run. k1 and k2 are not parented to d; the
  // component works from its list of references.
  EXPECT_FALSE(Find("k1")->ActiveSelf());
  StepSeconds(0.95f);
  EXPECT_FALSE(Find("k2")->ActiveSelf());
  StepSeconds(0.1f);
  EXPECT_TRUE(Find("k1")->ActiveSelf());
  EXPECT_TRUE(Find("k2")->ActiveSelf());
  // The component switches itself off once its work is done.
  EXPECT_FALSE(FindComponent<SetChildrenActiveDelayed>("d")->Enabled());
}

TEST_F(SceneHelpers, BadContentIsReportedNamingObjectAndField) {
  // Each object leaves out something its component needs. No frame is stepped, so the messages
  // must come from loading alone.
  LoadScene(R"({"objects": [
    {"id": "lerp", "components": [{"type": "PositionLerping"}]},
    {"id": "blend", "components": [{"type": "PositionConstraintLerping"}]},
    {"id": "pick", "components": [{"type": "RandomSpritePicker"}]},
    {"id": "item", "components": [{"type": "PickUpOnTriggerEnter"}]},
    {"id": "bundle", "components": [{"type": "ContentBundle", "fields": {"_contents": [null]}}]},
    {"id": "event", "components": [{"type": "ConditionalEvent"}]}]})");
  struct Row {
    LogLevel level;
    const char* line;
  };
  const Row rows[] = {
      {LogLevel::Error, "object 'lerp': PositionLerping: field '_positionA': is not set; moves to A do nothing"},
      {LogLevel::Error, "object 'lerp': PositionLerping: field '_positionB': is not set; moves to B do nothing"},
      {LogLevel::Error, "object 'blend': PositionConstraintLerping: field '_constraint': is not set and its object "
                        "has no PositionConstraint; it does not move"},
      {LogLevel::Warning, "object 'blend': PositionConstraintLerping: field '_startingPoint': is not set; the blend "
                          "starts where the object stands"},
      {LogLevel::Error, "object 'pick': RandomSpritePicker: field '_spriteRenderer': is not set; no sprite is picked"},
      {LogLevel::Warning, "object 'pick': RandomSpritePicker: field '_sprites': is empty; the sprite stays"},
      {LogLevel::Warning, "object 'item': PickUpOnTriggerEnter: field '_Transform': is not set; its own object shrinks"},
      {LogLevel::Warning, "object 'item': PickUpOnTriggerEnter: its object has no trigger collider; it is never picked up"},
      {LogLevel::Error, "object 'bundle': ContentBundle: field '_contents': entry 0 is not set; that step is skipped"},
      {LogLevel::Warning, "object 'event': ConditionalEvent: its object has no condition; it never fires"},
  };
  // Exactly one match per row, so a message reported twice fails as well as one that is missing.
  for (const Row& row : rows) EXPECT_EQ(Logs().Count(row.level, row.line), 1) << row.line;
  // Five rows are errors and five are warnings, and only the errors count here. A new Error row
  // has to raise this number.
  EXPECT_EQ(LoadErrors(), 5) << Logs().Text();
}

}  // namespace
