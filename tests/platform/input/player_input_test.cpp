// The player binding in a running engine: the current map, switching maps, no
// asset, activation; and the whole game replaying an input script.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/executable.h"
#include "support/game_test.h"

namespace {

// Drives a PlayerInput with synthetic device events and the game's shipped action asset. The
// fixture loads a one-object scene; its tests then change device state through Device(), call Step
// or StepSeconds so the engine processes it, and check map state, action callbacks or interface
// navigation. Device changes reach the actions on a step, whereas switching maps or assets takes
// effect within the call. The InputReplay tests do not use the fixture: they run the game
// executable as a separate process and judge it by its log.
class PlayerInputTest : public GameTest {
 protected:
  std::unique_ptr<InputEngineSystem> input;
  PlayerInput* binding = nullptr;
  // Kept apart from the binding so that a test can still query the maps, and hand the asset back,
  // after SetActions(nullptr).
  InputActionAsset* asset = nullptr;

  void SetUp() override {
    contentRoot_ = "content";
    // Has to come before LoadScene, because the scene names PlayerInput only by its type string.
    RegisterPlatformInputTypes(Registry());
    GameTest::SetUp();
    input = std::make_unique<InputEngineSystem>(GetEngine());
    LoadScene(R"({"objects": [
      {"id": "input", "name": "Input",
       "components": [{"type": "PlayerInput", "fields": {"_actions": "asset:input/actions.json"}}]}]})");
    ASSERT_EQ(LoadErrors(), 0) << Logs().Text();
    binding = FindComponent<PlayerInput>("Input");
    ASSERT_NE(binding, nullptr);
    asset = binding->Actions();
    ASSERT_NE(asset, nullptr);
  }
  void TearDown() override {
    // The input system was built on the engine, so it is destroyed before the base class tears
    // down.
    input.reset();
    GameTest::TearDown();
  }
  SyntheticInput& Device() { return input->Synthetic(); }
  // Asks the asset rather than the binding, so it also works while the binding has no asset. The
  // name must be a map in the asset, since the result is dereferenced unchecked.
  bool MapOn(const char* name) { return asset->FindActionMap(name)->Enabled(); }
};

TEST_F(PlayerInputTest, ActivationTurnsTheDefaultMapOnAndOnlyIt) {
  ASSERT_NE(binding->CurrentActionMap(), nullptr);
  EXPECT_EQ(binding->CurrentActionMap()->Name(), "InGame");
  EXPECT_TRUE(MapOn("InGame"));
  EXPECT_FALSE(MapOn("UI"));
  int interacts = 0;
  auto s = binding->FindAction("Interact")->OnPerformed.Subscribe([&](auto&) { ++interacts; });
  Device().Key("e", true);
  Step();
  EXPECT_EQ(interacts, 1);
}

TEST_F(PlayerInputTest, SwitchingMapsDisablesTheOldOneAndCancelsWhatWasHeld) {
  std::string seen;
  auto walk = asset->FindAction("InGame/PondWandering");
  auto c = walk->OnCanceled.Subscribe([&](auto&) { seen += "walk canceled;"; });
  auto submit = asset->FindAction("UI/Submit")->OnPerformed.Subscribe([&](auto&) { seen += "submit;"; });
  auto interact = asset->FindAction("InGame/Interact")->OnPerformed.Subscribe([&](auto&) { seen += "interact;"; });
  Device().Key("d", true);
  Step();
  // The cancel expected below depends on this: the walk must be in progress when the map is
  // switched.
  ASSERT_TRUE(walk->InProgress());
  binding->SwitchCurrentActionMap("UI");
  // Checked without another Step, so the cancel has to arrive inside SwitchCurrentActionMap
  // itself.
  EXPECT_EQ(seen, "walk canceled;");
  EXPECT_EQ(binding->CurrentActionMap()->Name(), "UI");
  EXPECT_FALSE(MapOn("InGame"));
  EXPECT_TRUE(MapOn("UI"));
  Device().Key("e", true);  // bound to Interact in "InGame" and to Submit in "UI"
  Step();
  EXPECT_EQ(seen, "walk canceled;submit;");

  // An unknown name logs one error and leaves the current map both selected and enabled.
  binding->SwitchCurrentActionMap("Nowhere");
  EXPECT_EQ(Logs().Count(LogLevel::Error, "has no map \"Nowhere\""), 1);
  EXPECT_EQ(binding->CurrentActionMap()->Name(), "UI");
  EXPECT_TRUE(MapOn("UI"));
}

TEST_F(PlayerInputTest, NoAssetMeansNoActionsAndAnAssetBroughtBackIsLive) {
  binding->SetActions(nullptr);
  EXPECT_EQ(binding->Actions(), nullptr);
  EXPECT_EQ(binding->CurrentActionMap(), nullptr);
  EXPECT_FALSE(MapOn("InGame"));
  EXPECT_FALSE(MapOn("UI"));
  EXPECT_EQ(binding->FindAction("Interact"), nullptr);
  // Handing the asset back is enough to enable the default map; no explicit switch or activation
  // follows.
  binding->SetActions(asset);
  EXPECT_TRUE(MapOn("InGame"));

  binding->Owner().SetActive(false);
  EXPECT_FALSE(MapOn("InGame"));
  binding->Owner().SetActive(true);
  EXPECT_TRUE(MapOn("InGame"));
}

TEST_F(PlayerInputTest, HoldUsesTheShippedDefaultHoldTimeThroughTheFrameClock) {
  InputAction* hold = binding->FindAction("Hold");
  int performed = 0;
  auto s = hold->OnPerformed.Subscribe([&](auto&) { ++performed; });
  Device().MouseButton("left", true, Vector2{5, 5});
  // The two waits straddle the 0.4 s hold time: 0.38 s is too short, and 0.38 + 0.05 = 0.43 s is
  // past it.
  StepSeconds(0.38f);
  EXPECT_EQ(performed, 0);
  StepSeconds(0.05f);
  EXPECT_EQ(performed, 1);
}

// A selectable stand-in that writes down the navigation it receives.
class NavProbe : public Component, public IMoveHandler, public ISubmitHandler, public ICancelHandler {
 public:
  // Calls are appended in arrival order, so one string comparison checks kind, count and order.
  // Moves carry the direction's enum number: below, stick down gives "move3;" and stick right
  // "move2;".
  std::string seen;
  void OnMove(AxisEventData& e) override { seen += "move" + std::to_string(static_cast<int>(e.moveDir)) + ";"; }
  void OnSubmit(BaseEventData&) override { seen += "submit;"; }
  void OnCancel(BaseEventData&) override { seen += "cancel;"; }
};

TEST_F(PlayerInputTest, TheUIMapDrivesTheEventSystem) {
  UiInputModule module;  // the interface's feed from the input system
  GetEngine().AddSystem(&module);
  SceneObject* o = SceneObject::Create("EventSystem");
  auto* es = o->AddComponent<EventSystem>();
  auto* probe = SceneObject::Create("Button")->AddComponent<NavProbe>();

  // Pointers come from the devices whatever the map: the mouse is 0, finger n is n + 1.
  Device().MouseMove({40, 50});
  Device().Touch(1, TouchPhase::Began, {70, 80});
  Step();
  ASSERT_NE(es->Pointer(0), nullptr);
  EXPECT_EQ(es->Pointer(0)->position, (Vector2{40, 50}));
  ASSERT_NE(es->Pointer(2), nullptr);
  EXPECT_EQ(es->Pointer(2)->position, (Vector2{70, 80}));
  es->SetSelectedGameObject(&probe->Owner());  // a press on nothing cleared the selection

  // Navigation only in the UI map.
  Device().Key("enter", true);
  Step();
  // The release gets its own step so that the Enter press after the map switch counts as a new
  // one.
  Device().Key("enter", false);
  Step();
  EXPECT_EQ(probe->seen, "");
  binding->SwitchCurrentActionMap("UI");
  Device().Key("enter", true);
  Step();
  Device().Key("enter", false);
  Device().Key("escape", true);
  Step();
  Device().Key("escape", false);
  EXPECT_EQ(probe->seen, "submit;cancel;");
  probe->seen.clear();

  // A held direction moves once, again after 0.5 s, then every 0.1 s.
  Device().GamepadStick("leftStick", {0, -1});
  Step();
  EXPECT_EQ(probe->seen, "move3;");
  // Time held so far is about 0.45 s, short of the 0.5 s delay, so no repeat yet. The next wait
  // reaches 0.55 s and adds one move; the one after reaches 0.75 s and adds two, near 0.6 and 0.7
  // s.
  StepSeconds(0.45f);
  EXPECT_EQ(probe->seen, "move3;");
  StepSeconds(0.1f);
  EXPECT_EQ(probe->seen, "move3;move3;");
  StepSeconds(0.2f);
  EXPECT_EQ(probe->seen, "move3;move3;move3;move3;");
  Device().GamepadStick("leftStick", {0, 0});
  Step();
  // A full second with the stick centred must add nothing, which shows that letting go ends the
  // repeat. The push to the right then moves at once.
  StepSeconds(1);
  Device().GamepadStick("leftStick", {1, 0});
  Step();
  EXPECT_EQ(probe->seen, "move3;move3;move3;move3;move2;");
}

// ---------------------------------------------------------------------------
// The whole game, headless, replaying the demo script.

TEST(InputReplay, TheLogShowsTheScriptedActionsInOrder) {
  // The process id keeps test processes running at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("pondwander-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string log = (dir / "out.log").string();
  // The fixed step makes timing independent of machine speed: 90 frames of 1/60 s are 1.5 s of
  // game time, whatever the run really takes.
  std::string cmd = Exe() + " --headless --frames 90 --fixed-dt 0.0166667 --input content/input/demo_script.json" +
                    " --log-input --data-dir " + (dir / "data").string() + " --log " + log + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(log);
  std::vector<std::string> performed;
  // Cuts each matching line at its first "Input", dropping the log prefix so that the comparison
  // does not depend on it.
  for (std::string line; std::getline(in, line);)
    if (line.find("Input performed: ") != std::string::npos) performed.push_back(line.substr(line.find("Input")));
  std::vector<std::string> want = {
      "Input performed: InGame/PointerPosition (Mouse)", "Input performed: InGame/Point (Mouse)",
      "Input performed: InGame/PointerDown (Mouse)",     "Input performed: InGame/PointerUp (Mouse)",
      "Input performed: InGame/Interact (Keyboard)",     "Input performed: InGame/PondWandering (Gamepad)",
      "Input performed: InGame/PointerPosition (Touch)", "Input performed: InGame/Point (Touch)",
      "Input performed: InGame/PointerDown (Touch)",     "Input performed: InGame/PointerUp (Touch)",
      "Input performed: InGame/PuzzleModeToggle (Keyboard)",
      // Held for half a second: the hold performs at 0.4 s, before the release.
      "Input performed: InGame/PointerPosition (Mouse)", "Input performed: InGame/Point (Mouse)",
      "Input performed: InGame/PointerDown (Mouse)",     "Input performed: InGame/Hold (Mouse)",
      "Input performed: InGame/PointerUp (Mouse)"};
  // Compares the whole list, so an extra, missing or reordered action fails as well.
  EXPECT_EQ(performed, want);

  // Without --log-input the log stays quiet about input.
  std::string quiet = Exe() + " --headless --frames 60 --fixed-dt 0.0166667 --input content/input/demo_script.json" +
                      " --data-dir " + (dir / "data").string() + " --log " + log + " 2>/dev/null";
  ASSERT_EQ(std::system(quiet.c_str()), 0);
  std::ifstream in2(log);
  std::stringstream all;
  all << in2.rdbuf();
  EXPECT_EQ(all.str().find("Input performed"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(InputReplay, ABrokenScriptIsReportedInTheLog) {
  auto dir = std::filesystem::temp_directory_path() / ("pondwander-input-bad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before the game starts.
  std::ofstream(dir / "bad.json") << R"([{"frame": 1, "device": "Keyboard", "control": "nokey"}])";
  std::string log = (dir / "out.log").string();
  std::string cmd = Exe() + " --headless --frames 3 --input " + (dir / "bad.json").string() + " --data-dir " +
                    (dir / "data").string() + " --log " + log + " 2>/dev/null";
  // The exit status is not checked; the log text alone decides this test.
  std::system(cmd.c_str());
  std::ifstream in(log);
  std::stringstream all;
  all << in.rdbuf();
  // The message must carry the file name, the event's index counted from 0, and the rejected key.
  EXPECT_NE(all.str().find("bad.json: event 0: unknown key \"nokey\""), std::string::npos) << all.str();
  std::filesystem::remove_all(dir);
}

}  // namespace
