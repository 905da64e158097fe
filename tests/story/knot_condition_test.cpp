// The knot condition against the dialogue runner: met by the first dialogue that ran
// its knot, deaf to the others and to later ones, and unmet without a runner.

#include "zones_fixture.h"

namespace {

class KnotConditionTest : public ZonesTest {
 protected:
  void SetUp() override {
    ZonesTest::SetUp();
    RegisterFoundationTypes(Registry());
  }
};

TEST_F(KnotConditionTest, TheConditionWaitsForItsKnotAndStopsWatchingOnceMet) {
  LoadZones({R"({ "id": "gate", "name": "Gate", "components": [
                  { "type": "FinishedKnotCondition", "fields": { "_knot": "meet" } },
                  { "type": "ConditionalEvent" } ] })"});
  auto* condition = FindComponent<FinishedKnotCondition>("Gate");
  int raised = 0, fired = 0;
  Subscription met = condition->OnConditionMet().Subscribe([&](ICondition&) { ++raised; });
  Subscription done = FindComponent<ConditionalEvent>("Gate")->OnConditionStatisfied.Subscribe([&] { ++fired; });

  zones_->StartStoryAt("other");
  FinishDialogue();
  zones_->StartStoryAt("meet.2ndtime");  // reported as "meet.2ndtime" and "meet"
  runner_->StopDialogue();               // stopped: nothing finished
  EXPECT_FALSE(condition->IsMet());
  EXPECT_EQ(raised, 0);

  zones_->StartStoryAt("hint");
  zones_->StartStoryAt("meet");  // the dialogue moves on to the knot
  FinishDialogue();
  EXPECT_TRUE(condition->IsMet());
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(fired, 1) << "the conditional event on its object heard it";

  zones_->StartStoryAt("meet");
  FinishDialogue();
  EXPECT_EQ(raised, 1) << "later dialogues are not watched";
}

TEST_F(KnotConditionTest, WithoutARunnerTheConditionStaysUnmet) {
  LoadZones();
  Find("Dialogue")->SetActive(false);
  Object::Destroy(Find("Dialogue"));
  Step();
  Logs().Clear();
  GetContent().LoadObjectsText(R"({ "objects": [ { "id": "gate", "name": "Gate", "components": [
                                   { "type": "FinishedKnotCondition", "fields": { "_knot": "meet" } } ] } ] })",
                               "gate.json");
  Step();
  EXPECT_EQ(Logs().Count(LogLevel::Error, "[Referencer] Missing reference for type DialogueHandler"), 1);
  EXPECT_FALSE(FindComponent<FinishedKnotCondition>("Gate")->IsMet());
}

}  // namespace
