// Conditions and the ConditionalEvent that waits for all conditions of its object.
#include "facts_fixture.h"

namespace {

class Conditions : public FactsFixture {
 protected:
  // An object "gate" with the given condition components, a ConditionalEvent pinging
  // its Probe, and a journal entry when OnConditionStatisfied follows.
  void LoadGate(const std::string& conditions, bool active = true) {
    // The conditions are spliced in ahead of the ConditionalEvent, so a non-empty string must end
    // with a comma, while an empty one leaves valid JSON. The second object carries a condition
    // that the gate must not take for its own.
    LoadScene(R"({"objects": [{"id": "gate", "name": "gate", "active": )" + std::string(active ? "true" : "false") +
              R"(, "components": [{"type": "Probe"},)" + conditions +
              R"({"type": "ConditionalEvent", "fields": {"_event": [{"target": "@gate/Probe", "method": "Ping"}]}}]},
               {"id": "other", "name": "other", "components": [{"type": "ManualCondition"}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    event_ = FindComponent<ConditionalEvent>("gate");
    // Kept in a member so that the subscription outlives this helper; a second LoadGate replaces
    // it.
    satisfied_ = event_->OnConditionStatisfied.Subscribe([] { Journal().push_back("satisfied"); });
    // Drops whatever the load itself wrote, so that the tests see only later entries.
    Journal().clear();
  }
  // Counts whole entries equal to "gate:Ping", so others such as "gate:OnDisable" do not add to
  // it.
  int Pings() const { return static_cast<int>(std::count(Journal().begin(), Journal().end(), "gate:Ping")); }

  ConditionalEvent* event_ = nullptr;
  Subscription satisfied_;
};

TEST_F(Conditions, ManualAndFactGateFireOnceOnlyWhenBothHold) {
  struct Row {
    const char* name;
    bool manualFirst;
  };
  for (const Row& row : {Row{"manual first", true}, Row{"fact first", false}}) {
    SCOPED_TRACE(row.name);
    // The facts are shared by the whole process. Without the reset, the second row would start
    // with A already present from the first.
    WorldFacts::Reset();
    LoadGate(R"({"type": "ManualCondition"}, {"type": "FactGateCondition", "fields": {"required": ["A"], "forbidden": ["F"]}},)");
    Step();
    Journal().clear();
    ManualCondition* manual = FindComponent<ManualCondition>("gate");
    auto meet = [&](bool manualTurn) {
      if (manualTurn) manual->SetIsMet(true);
      else {
        WorldFacts::Add("F");  // forbidden: the gate stays unmet
        WorldFacts::Add("A");
        WorldFacts::Remove("F");
        WorldFacts::Add("Other");  // the next addition, with A present and F gone
      }
    };
    // The two calls pass opposite values, so each row meets both conditions once, in either order.
    // After the first, the gate must still be active and silent.
    meet(row.manualFirst);
    EXPECT_EQ(Pings(), 0);
    EXPECT_TRUE(Find("gate")->ActiveSelf());
    meet(!row.manualFirst);
    // Comparing the whole journal fixes the order: the event's calls run first, then the object is
    // switched off, and only then is OnConditionStatisfied raised.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"gate:Ping", "gate:OnDisable", "satisfied"}));
    EXPECT_FALSE(Find("gate")->ActiveSelf());
    // Both conditions get a fresh reason to report, yet the ping count must stay at one.
    manual->SetIsMet(true);
    WorldFacts::Add("More");
    EXPECT_EQ(Pings(), 1);
    // Removes this row's scene so that the next row finds its own "gate" and not the old one.
    for (auto* s : GetEngine().LoadedScenes())
      if (!s->IsPersistent()) GetEngine().UnloadScene(*s);
  }
}

TEST_F(Conditions, FactsPresentAtInitialisationWaitForTheNextAddition) {
  WorldFacts::Add("A");
  LoadGate(R"({"type": "FactGateCondition", "fields": {"required": ["A"]}},)");
  Step(3);
  EXPECT_FALSE(FindComponent<FactGateCondition>("gate")->IsMet());
  EXPECT_EQ(Pings(), 0);
  // The added fact need not be one the gate asks for: any addition makes it look again, and A has
  // been there all along.
  WorldFacts::Add("Unrelated");
  EXPECT_TRUE(FindComponent<FactGateCondition>("gate")->IsMet());
  EXPECT_EQ(Pings(), 1);
}

TEST_F(Conditions, ManualConditionRaisesOnEveryTrueAndNothingOnFalse) {
  ManualCondition* c = SceneObject::Create("c")->AddComponent<ManualCondition>();
  int raised = 0;
  auto sub = c->OnConditionMet().Subscribe([&](ICondition& met) {
    // The subscriber receives the condition through its interface. Both sides are compared as
    // ICondition pointers, since a base part may lie at another address than the whole object.
    EXPECT_EQ(&met, static_cast<ICondition*>(c));
    ++raised;
  });
  c->SetIsMet(true);
  // Setting true again is not filtered out as a repeat, so the count goes to two.
  c->SetIsMet(true);
  EXPECT_EQ(raised, 2);
  c->SetIsMet(false);
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(c->IsMet());
}

TEST_F(Conditions, AConditionMetBeforeActivationReachesTheEventAtItsFirstFrame) {
  LoadGate(R"({"type": "ManualCondition"},)", /*active=*/false);
  FindComponent<ManualCondition>("gate")->SetIsMet(true);  // nobody listens yet
  Find("gate")->SetActive(true);
  // Activation alone does not fire the event, even though the condition is already met.
  EXPECT_EQ(Pings(), 0);
  Step();  // the condition's first frame raises what it already is
  EXPECT_EQ(Pings(), 1);
}

TEST_F(Conditions, WithoutConditionsOfItsOwnItNeverFires) {
  LoadGate("");
  Step();
  // An empty list would pass a plain "all conditions are met" test, so having none must be treated
  // as never satisfied.
  EXPECT_TRUE(event_->Conditions().empty());
  FindComponent<ManualCondition>("other")->SetIsMet(true);  // another object's condition
  WorldFacts::Add("A");
  Step(2);
  EXPECT_EQ(Pings(), 0);
  EXPECT_TRUE(Find("gate")->ActiveSelf());
}

}  // namespace
