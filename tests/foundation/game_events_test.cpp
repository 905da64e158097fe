/*
 * Tests event channels from the raise to the answer. A channel is an asset; listener components
 * register with it, and a raise runs their Response, which here mostly calls a Probe method that
 * writes to the shared journal. The tests then compare the filtered journal with the expected
 * order of answers. The journal has to be cleared after a scene is loaded, since the probes also
 * write while they are being set up.
 */
#include "../platform/core/probe.h"
#include "foundation/foundation.h"
#include "platform/ui/ui.h"
#include "support/game_test.h"

namespace {

class GameEvents : public GameTest {
 protected:
  void SetUp() override {
    RegisterFoundationTypes(Registry());
    RegisterProbeTypes(Registry());
    GameTest::SetUp();
    Journal().clear();
  }
  // The answers only (the probes also journal their lifecycle).
  static std::vector<std::string> Answers() {
    // Entries look like "c:Ping" or "u:Add 4". The result is a copy of what has gathered since the
    // last clear, so later checks in one test count the earlier answers too.
    std::vector<std::string> out;
    for (auto& l : Journal())
      if (l.find(":Ping") != std::string::npos || l.find(":Add") != std::string::npos) out.push_back(l);
    return out;
  }
  GameEvent* channel = nullptr;
  IntGameEvent* ints = nullptr;
  // Listeners named a, b, c in that order, each answering with its probe's Ping.
  void MakeListeners(const char* type, const char* extra = "") {
    // The same path stands in the Event field of the listeners, so raising this pointer reaches
    // them. The helper returns void because gtest's ASSERT macros require it.
    channel = GetContent().LoadAsset<GameEvent>("assets/events/ping.json");
    ASSERT_NE(channel, nullptr);
    std::string objs;
    for (const char* n : {"a", "b", "c"}) {
      if (!objs.empty()) objs += ",";
      // extra is spliced in after the Response array, inside the fields object, so it must begin
      // with a comma, as in , "_counter": 3.
      objs += std::string(R"({"id": ")") + n + R"(", "name": ")" + n + R"(", "components": [{"type": "Probe"}, {"type": ")" +
              type + R"(", "fields": {"Event": "asset:assets/events/ping.json", "Response": [{"target": "@)" + n +
              R"(/Probe", "method": "Ping"}])" + extra + "}}]}";
    }
    LoadScene(std::string(R"({"objects": [)") + objs + "]}");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    Journal().clear();
  }
};

TEST_F(GameEvents, RaiseWithoutListenersDoesNothingAndListenersAnswerLastFirst) {
  GameEvent* lonely = GetContent().CreateAsset<GameEvent>("lonely");
  lonely->Raise();
  MakeListeners("GameEventListener");
  channel->Raise();
  // Registration ran a, b, c, and the channel walks its list from the end.
  EXPECT_EQ(Answers(), (std::vector<std::string>{"c:Ping", "b:Ping", "a:Ping"}));
}

TEST_F(GameEvents, RegisteringTwiceAnswersOnceAndInactiveListenersLeave) {
  MakeListeners("GameEventListener");
  auto* b = FindComponent<GameEventListener>("b");
  // b registered itself when the scene loaded, so this second call must leave the count at 3.
  // Deactivating c then takes it off the list without an explicit call.
  channel->RegisterListener(b);
  EXPECT_EQ(channel->ListenerCount(), 3u);
  Find("c")->SetActive(false);
  channel->Raise();
  EXPECT_EQ(Answers(), (std::vector<std::string>{"b:Ping", "a:Ping"}));
}

TEST_F(GameEvents, AListenerDeactivatingItselfInItsResponseDoesNotDisturbTheWalk) {
  MakeListeners("GameEventListener");
  auto* c = FindComponent<GameEventListener>("c");
  // This handler makes c leave the list while the channel is still walking it. b and a must still
  // answer, and the count drops to 2 afterwards.
  Subscription s = c->Response.AddListener([c] { c->Owner().SetActive(false); });
  channel->Raise();
  EXPECT_EQ(Answers(), (std::vector<std::string>{"c:Ping", "b:Ping", "a:Ping"}));
  EXPECT_EQ(channel->ListenerCount(), 2u);
}

TEST_F(GameEvents, CounterAnswersFromTheNthRaiseAndKeepsCountingAcrossReactivation) {
  MakeListeners("GameEventCounter", R"(, "_counter": 3)");
  Find("a")->SetActive(false);
  Find("b")->SetActive(false);
  // With _counter 3 the first raise counts 1, the one while inactive is skipped, and the third
  // raise counts 2, so there is no answer yet. The next two count 3 and 4, and both answer.
  channel->Raise();
  Find("c")->SetActive(false);
  channel->Raise();  // not counted: inactive
  Find("c")->SetActive(true);
  channel->Raise();
  EXPECT_TRUE(Answers().empty());
  channel->Raise();
  channel->Raise();
  EXPECT_EQ(Answers(), (std::vector<std::string>{"c:Ping", "c:Ping"}));
}

TEST_F(GameEvents, DelayedListenerAnswersAfterScaledSecondsEachRaise) {
  MakeListeners("GameEventListenerDelayed", R"(, "_delay": 1.0)");
  Find("a")->SetActive(false);
  Find("b")->SetActive(false);
  // The delay is 1 s, so this raise is due at 1.0 and the one at 0.5 is due at 1.5, each on its
  // own timer. The check at 1.05 finds one answer. Two seconds at time scale 0 add nothing, and
  // another 0.5 s reaches 1.55, past the second.
  channel->Raise();
  StepSeconds(0.5f);
  channel->Raise();
  StepSeconds(0.55f);
  EXPECT_EQ(Answers().size(), 1u);
  Time::SetTimeScale(0);
  StepSeconds(2);
  EXPECT_EQ(Answers().size(), 1u);
  Time::SetTimeScale(1);
  StepSeconds(0.5f);
  EXPECT_EQ(Answers().size(), 2u);
  // A pending answer ends with its object.
  channel->Raise();
  Find("c")->SetActive(false);
  StepSeconds(1.5f);
  EXPECT_EQ(Answers().size(), 2u);
}

TEST_F(GameEvents, RaisesAreTracedByAssetPathOnlyWhileTracing) {
  channel = GetContent().LoadAsset<GameEvent>("assets/events/ping.json");
  ints = GetContent().LoadAsset<IntGameEvent>("assets/events/number.json");
  ASSERT_TRUE(channel && ints);
  channel->Raise();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, ""), 0);
  Log::SetTracing(true);
  channel->Raise();
  ints->Raise(4);
  // An event made in code has no file, so its trace shows the name it was created with. An int
  // event adds its value in brackets.
  GetContent().CreateAsset<GameEvent>("made_in_code")->Raise();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Game event raised: assets/events/ping.json"), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Game event raised: assets/events/number.json (4)"), 1) << Logs().Text();
  EXPECT_EQ(Logs().Count(LogLevel::Trace, "Game event raised: made_in_code"), 1) << Logs().Text();
}

TEST_F(GameEvents, IntListenerMask) {
  ints = GetContent().LoadAsset<IntGameEvent>("assets/events/number.json");
  ASSERT_NE(ints, nullptr);
  LoadScene(R"({"objects": [
    {"id": "m", "name": "m", "components": [{"type": "Probe"}, {"type": "IntGameEventListener", "fields": {
      "mask": true, "maskValue": 4, "Event": "asset:assets/events/number.json", "Response": [{"target": "@m/Probe", "method": "Add"}]}}]},
    {"id": "u", "name": "u", "components": [{"type": "Probe"}, {"type": "IntGameEventListener", "fields": {
      "Event": "asset:assets/events/number.json", "Response": [{"target": "@u/Probe", "method": "Add"}]}}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  Journal().clear();
  ints->Raise(4);
  ints->Raise(3);
  // m has the mask set to 4 and answers only that value; u has no mask and answers both. u comes
  // first because it registered last.
  EXPECT_EQ(Answers(), (std::vector<std::string>{"u:Add 4", "m:Add 4", "u:Add 3"}));
}

}  // namespace

namespace {

TEST_F(GameEvents, PointerEnterAndExitOfAnInterfaceElementRaiseTheirChannels) {
  RegisterUiTypes(Registry());
  UiConfig config;
  config.screenSize = {800, 600};
  UiSystem ui(config);
  GetEngine().AddSystem(&ui);
  GameEvent* enter = GetContent().CreateAsset<GameEvent>("enter");
  GameEvent* exit = GetContent().CreateAsset<GameEvent>("exit");
  LoadScene(R"({"objects": [
    {"id": "events", "components": [{"type": "EventSystem"}]},
    {"id": "canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
    {"id": "panel", "name": "panel", "parent": "canvas", "components": [
      {"type": "RectTransform", "fields": {"_sizeDelta": [100, 50]}}, {"type": "Image"},
      {"type": "EventOnPointerEnterExit"}]}]})");
  ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
  auto* relay = FindComponent<EventOnPointerEnterExit>("panel");
  relay->OnPointerEnterEvent = enter;
  relay->OnPointerExitEvent = exit;
  Step();
  std::vector<std::string> raised;
  // These two listeners have no Event field set, so they are registered by hand below.
  GameEventListener* onEnter = SceneObject::Create("l1")->AddComponent<GameEventListener>();
  GameEventListener* onExit = SceneObject::Create("l2")->AddComponent<GameEventListener>();
  enter->RegisterListener(onEnter);
  exit->RegisterListener(onExit);
  auto s1 = onEnter->Response.AddListener([&] { raised.push_back("enter"); });
  auto s2 = onExit->Response.AddListener([&] { raised.push_back("exit"); });
  // The screen is 800 by 600, so this point is its centre, where the panel lies. (10, 10) is well
  // outside a panel of 100 by 50.
  EventSystem::Current()->PointerMove(0, {400, 300});
  EventSystem::Current()->PointerMove(0, {10, 10});
  EXPECT_EQ(raised, (std::vector<std::string>{"enter", "exit"}));
  // ui is a local variable whose address the engine holds, so it must be taken out before the test
  // returns. The objects are destroyed here too, while ui and the captured vector still exist.
  GetEngine().RemoveSystem(&ui);
  GetEngine().DestroyAllObjects();
}

}  // namespace
