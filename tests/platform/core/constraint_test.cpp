// The position constraint: where it puts its object, and when in the frame.
#include "platform/content/content.h"
#include "support/game_test.h"

namespace {

// Moves its object to x = 10 in LateUpdate, as a script following something would.
class LateMover : public Component {
 public:
  // Moves only x out of the way of its scene value, so a constraint that read its sources too
  // early would still see 4.
  void LateUpdate() override { GetTransform().SetPosition({10, 0, 0}); }
};

// Object c names no transform of its own in the scene, so its position comes from the constraint
// alone: rest (0, 0, 2), sources a with weight 3 and b with no weight given.
class Constraint : public GameTest {
 protected:
  void SetUp() override {
    // The scene text names "PositionConstraint", so the type has to be registered before LoadScene
    // runs.
    RegisterCoreTypes(Registry());
    GameTest::SetUp();
    LoadScene(R"({"objects": [
      {"id": "a", "name": "a", "transform": {"position": [4, 0, 0]}},
      {"id": "b", "name": "b", "transform": {"position": [0, 8, 0]}},
      {"id": "c", "name": "c", "components": [{"type": "PositionConstraint", "fields": {
        "_sources": [{"_transform": "@a", "_weight": 3}, {"_transform": "@b"}],
        "_translationAtRest": [0, 0, 2], "_weight": 0.5, "_constraintActive": true, "_locked": true}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    constraint_ = FindComponent<PositionConstraint>("c");
  }
  Vector3 At() { return Find("c")->GetTransform().Position(); }
  PositionConstraint* constraint_ = nullptr;
};

TEST_F(Constraint, BlendsRestAndWeightedSources) {
  // Sources average to (3, 2, 0); half way from the rest (0, 0, 2).
  Step();
  // b counts with weight 1: x = (3*4 + 1*0) / 4 = 3 and y = (3*0 + 1*8) / 4 = 2. A constraint
  // weight of 0.5 then gives (1.5, 1, 1).
  EXPECT_NEAR(At().x, 1.5f, 1e-5f);
  EXPECT_NEAR(At().y, 1.0f, 1e-5f);
  EXPECT_NEAR(At().z, 1.0f, 1e-5f);
  constraint_->SetWeight(7);  // kept within [0, 1]
  EXPECT_EQ(constraint_->Weight(), 1.0f);
  Step();
  EXPECT_NEAR(At().x, 3.0f, 1e-5f);
  EXPECT_NEAR(At().z, 0.0f, 1e-5f);
}

TEST_F(Constraint, FollowsSourcesMovedInLateUpdateOfTheSameFrame) {
  constraint_->SetWeight(1);
  // With b gone, a is the sole source, so c must land exactly on it.
  constraint_->RemoveSource(1);
  Find("a")->AddComponent<LateMover>();
  Step();
  EXPECT_NEAR(At().x, 10.0f, 1e-5f);
}

TEST_F(Constraint, MovesNothingUnlessActiveLockedAndEnabledWithALiveSource) {
  struct Row {
    const char* what;
    std::function<void()> act;
  };
  // The rows share one scene. The last one destroys b and zeroes a's weight, which the loop
  // doesn't undo, so it must stay last.
  std::vector<Row> rows = {
      {"inactive", [&] { constraint_->SetConstraintActive(false); }},
      {"unlocked", [&] { constraint_->SetLocked(false); }},
      {"component disabled", [&] { constraint_->SetEnabled(false); }},
      {"no source with weight", [&] {
         constraint_->SetSource(0, {Ref<SceneObject>(Find("a")), 0});
         Object::Destroy(Find("b"));
         // Destroy is deferred, so without the flush b would still count as a source in the coming
         // Step.
         GetEngine().FlushDestroyed();
       }},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    r.act();
    // Neither the rest position nor a blend of the sources gives this place, so a write by the
    // constraint would show.
    Find("c")->GetTransform().SetPosition({-5, -5, -5});
    Step();
    EXPECT_EQ(At(), (Vector3{-5, -5, -5}));
    // Puts the three switches back, so the next row tests its own cause only.
    constraint_->SetConstraintActive(true);
    constraint_->SetLocked(true);
    constraint_->SetEnabled(true);
  }
}

}  // namespace
