/*
 * Checks a global set of named facts and the components that read or change it. A gate compares
 * the set with its required and forbidden lists, and other components act on the gate's answer and
 * then switch their own object off. Some react inside the call that adds a fact, others need a
 * frame, so the presence or absence of a Step before a check is part of what is tested.
 */
#include "facts_fixture.h"

namespace {

using Facts = FactsFixture;

TEST_F(Facts, EventsOnlyOnRealChanges) {
  std::vector<std::string> seen;
  auto a = WorldFacts::OnFactAdded.Subscribe([&](const std::string& f) { seen.push_back("+" + f); });
  auto r = WorldFacts::OnFactRemoved.Subscribe([&](const std::string& f) { seen.push_back("-" + f); });
  WorldFacts::Add("A");
  WorldFacts::Add("A");
  WorldFacts::Remove("B");
  WorldFacts::Remove("A");
  WorldFacts::Add("a");
  WorldFacts::Reset();
  // The repeated Add and the Remove of an absent fact leave no trace. Reset empties the set
  // silently: "a" was still present, yet there is no "-a".
  EXPECT_EQ(seen, (std::vector<std::string>{"+A", "-A", "+a"}));
  EXPECT_TRUE(WorldFacts::All().empty());
}

TEST_F(Facts, GateTable) {
  FactGate* gate = SceneObject::Create("g")->AddComponent<FactGate>();
  EXPECT_TRUE(gate->IsAllowed());  // both lists empty
  gate->required = {"A"};
  gate->forbidden = {"B"};
  struct Row {
    std::vector<std::string> facts;
    bool allowed;
  };
  // All required facts must be present and no forbidden one: {A} passes, {A, B} fails because B
  // blocks it, and {B} fails on both counts.
  for (const Row& row : std::vector<Row>{{{}, false}, {{"A"}, true}, {{"A", "B"}, false}, {{"B"}, false}}) {
    // Without this the facts of the previous row would carry over, and {B} would be tested as {A,
    // B}.
    WorldFacts::Reset();
    for (auto& f : row.facts) WorldFacts::Add(f);
    EXPECT_EQ(gate->IsAllowed(), row.allowed) << row.facts.size();
  }
}

TEST_F(Facts, AddAndRemoveComponentsFireOnceThenRetire) {
  LoadScene(R"({"objects": [
    {"id": "add", "name": "add", "components": [{"type": "AddWorldFact", "fields": {"fact": "PERSIST_X"}}]},
    {"id": "rem", "name": "rem", "components": [{"type": "RemoveWorldFact", "fields": {"fact": "PERSIST_X"}}]}]})");
  FindComponent<AddWorldFact>("add")->Invoke();
  EXPECT_TRUE(WorldFacts::Has("PERSIST_X"));
  EXPECT_FALSE(Find("add")->ActiveSelf());
  FindComponent<RemoveWorldFact>("rem")->Invoke();
  EXPECT_FALSE(WorldFacts::Has("PERSIST_X"));
  EXPECT_FALSE(Find("rem")->ActiveSelf());
}

TEST_F(Facts, DisableWhenGateAllowsWaitsForTheNextAddedFact) {
  WorldFacts::Add("A");
  LoadScene(R"({"objects": [{"id": "d", "name": "d", "components": [
    {"type": "FactGate", "fields": {"required": ["A"]}},
    {"type": "DisableWhenGateAllows", "fields": {"_factGate": "@d/FactGate"}}]}]})");
  // The gate allows from the start, but the component acts only when a fact is added, so frames
  // alone change nothing.
  Step(2);
  EXPECT_TRUE(Find("d")->ActiveSelf());
  // Any added fact prompts the check, even one the gate does not list. It happens inside Add, so
  // no Step follows.
  WorldFacts::Add("Unrelated");
  EXPECT_FALSE(Find("d")->ActiveSelf());
}

TEST_F(Facts, EnableWhenGateAllowsSwitchesItsTargetAndRetires) {
  LoadScene(R"({"objects": [
    {"id": "t", "name": "target"},
    {"id": "e", "name": "enabler", "components": [
      {"type": "FactGate", "fields": {"required": ["A"]}},
      {"type": "EnableWhenGateAllows", "fields": {"_factGate": "@e/FactGate", "_gameObject": "@t"}}]}]})");
  EXPECT_FALSE(Find("target")->ActiveSelf());  // an unmet gate deactivates the target at once
  Step();
  WorldFacts::Add("A");
  // No Step since the Add: the target is switched on from within that call.
  EXPECT_TRUE(Find("target")->ActiveSelf());
  EXPECT_FALSE(Find("enabler")->ActiveSelf());
}

TEST_F(Facts, EventWhenGateAllowsFiresAfterItsDelayEvenIfTheGateCloses) {
  WorldFacts::Add("A");
  LoadScene(R"({"objects": [{"id": "w", "name": "w", "components": [
    {"type": "Probe"},
    {"type": "FactGate", "fields": {"required": ["A"]}},
    {"type": "EventWhenGateAllows", "fields": {"_factGate": "@w/FactGate", "_delay": 2,
      "_event": [{"target": "@w/Probe", "method": "Ping"}]}}]}]})");
  // Drops whatever the load wrote, so that only the delayed call is counted.
  Journal().clear();
  Step();  // first frame: the gate allows, the wait starts
  // Removed after the wait has begun: the gate is not asked again when the delay of 2 runs out.
  // Nothing has fired after 1.9 seconds, and one call has after 2.1.
  WorldFacts::Remove("A");
  StepSeconds(1.9f);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "w:Ping"), 0);
  StepSeconds(0.2f);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "w:Ping"), 1);
  EXPECT_FALSE(Find("w")->ActiveSelf());
}

TEST_F(Facts, DisplayListsAddedFactsWhileActive) {
  WorldFacts::Add("before");
  WorldFactDisplay* d = SceneObject::Create("display")->AddComponent<WorldFactDisplay>();
  WorldFacts::Add("one");
  WorldFacts::Add("two");
  WorldFacts::Remove("one");
  // "before" is missing because the display collects facts from the moment it becomes active and
  // does not read the existing set; "one" was taken off again when it was removed.
  EXPECT_EQ(d->_worldFacts, (std::vector<std::string>{"two"}));
}

}  // namespace
