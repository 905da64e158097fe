// Input scripts replayed through the synthetic device, and the game's own action asset.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/input/input.h"

namespace {

TEST(InputScript, ReplaysEventsByFrameAndByTimeInFileOrder) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Parse(R"({"events":[
    {"frame":0,"device":"Mouse","control":"position","position":[10,20]},
    {"frame":2,"device":"Mouse","control":"left","value":1},
    {"frame":3,"device":"Mouse","control":"left","value":0,"position":[11,21]},
    {"time":0.1,"device":"Keyboard","control":"e"},
    {"time":0.1,"device":"Keyboard","control":"e","value":0},
    {"frame":8,"device":"Touch","finger":1,"phase":"began","position":[5,6]},
    {"frame":9,"device":"Gamepad","control":"leftStick","position":[0,1]},
    {"frame":9,"device":"Gamepad","control":"rightTrigger","value":0.7},
    {"frame":9,"device":"Mouse","control":"scroll","value":-1}]})",
                           error))
      << error;
  ASSERT_EQ(script.Entries().size(), 9u);

  InputSystem system;
  SyntheticInput device(system);
  InputActionAsset asset;
  ASSERT_EQ(asset.ReadMapsText(R"([{"name":"M","actions":[
    {"name":"Click","type":"Button","bindings":["Mouse/left"]},
    {"name":"Use","type":"Button","bindings":["Keyboard/e"]},
    {"name":"Walk","type":"Value","valueType":"Vector2","bindings":["Gamepad/leftStick"]},
    {"name":"Zoom","type":"Value","valueType":"Axis","bindings":["Mouse/scrollY"]},
    {"name":"Tap","type":"Button","bindings":["Touch/press"]}]}])",
                               "t"),
            0);
  asset.Enable();
  std::vector<std::string> performed;
  auto s = system.OnActionChange.Subscribe([&](InputAction& a, InputActionChange c) {
    if (c == InputActionChange::ActionPerformed)
      performed.push_back(a.Name() + "@" + std::to_string(system.UpdateCount() - 1));
  });
  double t = 0;
  for (int64_t frame = 0; frame < 12; ++frame, t += 1.0 / 60.0) {
    script.Pump(device, frame, t);
    system.Update(t);
  }
  EXPECT_TRUE(script.Finished());
  // Keys wait for 0.1 s (frame 6 at 60 per second) and then come in file order, in one update.
  EXPECT_EQ(performed, (std::vector<std::string>{"Click@2", "Use@6", "Tap@8", "Walk@9", "Zoom@9"}));
  EXPECT_EQ(system.Mouse().Control("position")->ReadVector2(), (Vector2{11, 21}));
  EXPECT_FLOAT_EQ(system.Gamepads().at(0)->Control("rightTrigger")->ReadFloat(), 0.7f);
}

TEST(InputScript, RejectsBrokenScriptsWithTheEventNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"{", "not valid JSON"},
      {R"({"things":[]})", "\"events\""},
      {R"([{"device":"Keyboard","control":"e"}])", "event 0: needs a \"frame\" or a \"time\""},
      {R"([{"frame":1,"device":"Keyboard","control":"e"},{"frame":0,"device":"Keyboard","control":"e"}])",
       "event 1: frames must not go backwards"},
      {R"([{"frame":1,"device":"Joystick","control":"e"}])", "unknown device \"Joystick\""},
      {R"([{"frame":1,"device":"Keyboard","control":"nokey"}])", "unknown key \"nokey\""},
      {R"([{"frame":1,"device":"Touch","finger":0,"position":[1,1]}])", "\"phase\""},
      {R"([{"frame":1,"device":"Gamepad","control":"leftStick"}])", "a stick needs a \"position\""},
      {R"([{"frame":1,"device":"Mouse","control":"position","position":[1]}])", "\"position\" must be [x, y]"},
      // A misspelt or mistyped member is refused rather than replayed with a default (or, for a
      // member of the wrong type, an exception out of the JSON library).
      {R"({"events":[],"speed":2})", "unknown member \"speed\""},
      {R"([{"frame":1,"device":"Keyboard","control":"e","valeu":0}])", "event 0: unknown member \"valeu\""},
      {R"([{"frame":1,"device":3,"control":"e"}])", "event 0: \"device\" must be text"},
      {R"([{"frame":1,"device":"Touch","phase":1,"position":[1,1]}])", "event 0: \"phase\" must be text"},
      {R"([{"frame":1,"device":"Keyboard","control":"e","value":"up"}])", "event 0: \"value\" must be a number"},
      {R"([{"frame":1,"device":"Touch","finger":"a","phase":"began","position":[1,1]}])",
       "event 0: \"finger\" must be a whole number"},
      {R"([{"frame":1,"time":0.5,"device":"Keyboard","control":"e"}])", "event 0: has both a \"frame\" and a \"time\""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(InputScript, TheDemoScriptParses) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.LoadFile("content/input/demo_script.json", error)) << error;
  EXPECT_GT(script.Entries().size(), 5u);
}

// The game's action asset: both maps, every action the game looks up, no errors.
TEST(GameActionAsset, HasEveryActionTheGameNames) {
  std::ifstream in("content/input/actions.json");
  ASSERT_TRUE(in);
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = nlohmann::json::parse(ss.str());
  ASSERT_EQ(j["type"], "InputActionAsset");
  InputActionAsset asset;
  LogCapture capture;
  ASSERT_EQ(asset.ReadMapsText(j["fields"]["_maps"].dump(), "content/input/actions.json"), 0) << capture.Text();
  for (const char* name : {"PointerPosition", "PointerDown", "PointerUp", "PointerAlternativeDown",
                           "PointerAlternativeUp", "Hold", "OpenDiary", "PondWandering", "MovingCamera",
                           "PuzzleModeToggle", "Interact", "Zoom", "ContinueDialogue", "Point", "Cancel"})
    EXPECT_NE(asset.FindAction(std::string("InGame/") + name), nullptr) << name;
  for (const char* name : {"Point", "Click", "Navigate", "Submit", "Cancel"})
    EXPECT_NE(asset.FindAction(std::string("UI/") + name), nullptr) << name;
  auto* hold = asset.FindAction("InGame/Hold");
  EXPECT_EQ(hold->Interaction(), InputInteraction::Hold);
  InputSystem system;
  EXPECT_FLOAT_EQ(hold->HoldTime(), system.Settings()._defaultHoldTime) << "uses the settings' default hold time";

  // Each of the four device kinds reaches the game through some binding.
  std::set<InputDeviceKind> kinds;
  for (auto& map : asset._maps)
    for (auto& a : map->Actions())
      for (auto& b : a->Bindings()) {
        if (b.composite.empty()) kinds.insert(b.kind);
        for (auto& p : b.parts) kinds.insert(p.kind);
      }
  EXPECT_EQ(kinds.size(), 4u);
}

// Every action a player needs, by the devices that must reach it through a binding. Touch
// and the mouse reach the rest on screen (taps walk and interact, a tap on the bubble
// continues, the diary has a button, a pinch or the wheel zooms, a drag moves the camera).
TEST(GameActionAsset, EachDeviceReachesTheActionsItPlaysWith) {
  std::ifstream in("content/input/actions.json");
  ASSERT_TRUE(in);
  auto j = nlohmann::json::parse(in);
  InputActionAsset asset;
  ASSERT_EQ(asset.ReadMapsText(j["fields"]["_maps"].dump(), "content/input/actions.json"), 0);
  using K = InputDeviceKind;
  const std::set<K> pointer = {K::Mouse, K::Touchscreen}, pads = {K::Keyboard, K::Gamepad};
  struct Case {
    const char* action;
    std::set<K> devices;
  };
  const Case cases[] = {
      {"InGame/PointerPosition", pointer}, {"InGame/PointerDown", pointer}, {"InGame/PointerUp", pointer},
      {"InGame/Hold", pointer},            {"InGame/Point", pointer},       {"InGame/PondWandering", pads},
      {"InGame/Interact", pads},           {"InGame/ContinueDialogue", pads}, {"InGame/OpenDiary", pads},
      {"InGame/PuzzleModeToggle", pads},   {"InGame/MovingCamera", pads},   {"InGame/Cancel", pads},
      {"InGame/Zoom", {K::Mouse, K::Keyboard, K::Gamepad}},
      {"UI/Point", pointer},               {"UI/Click", pointer},           {"UI/Navigate", pads},
      {"UI/Submit", pads},                 {"UI/Cancel", pads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    InputAction* action = asset.FindAction(c.action);
    ASSERT_NE(action, nullptr);
    std::set<K> reached;
    for (auto& b : action->Bindings()) {
      if (b.composite.empty()) reached.insert(b.kind);
      for (auto& p : b.parts) reached.insert(p.kind);
    }
    for (K k : c.devices) EXPECT_TRUE(reached.count(k)) << InputDeviceKindName(k);
  }

  // In play, one key or button does one thing, and Escape (the menu's quit key) nothing:
  // a player closing the diary with it in the menu would quit the game. The pointer
  // controls are shared on purpose (a press, its release and its hold).
  std::map<std::string, std::string> owner;
  for (auto& a : asset.FindActionMap("InGame")->Actions())
    for (auto& b : a->Bindings()) {
      std::vector<std::string> paths;
      if (b.composite.empty()) paths.push_back(b.path);
      for (auto& p : b.parts) paths.push_back(p.path);
      for (const std::string& path : paths) {
        if (path.rfind("Mouse/", 0) == 0 || path.rfind("Touch/", 0) == 0) continue;
        EXPECT_NE(path, "Keyboard/escape") << a->Name();
        auto [it, fresh] = owner.emplace(path, a->Name());
        EXPECT_TRUE(fresh || it->second == a->Name()) << path << " drives " << it->second << " and " << a->Name();
      }
    }
}

}  // namespace
