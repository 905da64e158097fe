// The shipped game played through level 2, the mill yard, by gamepad alone,
// headless: `--start-scene 2` on a fresh save loads the menu's rig and then the
// level. The intro is continued with the west button; the stick leads the frog past
// the snail (its one-liner) to the flower, which the selector outlines and the
// south button collects; on into the beetle lord's talk zone, whose hint and
// off-screen pointer showed at the start: with the flower he opens the gate (a
// story trigger on "gate_open" swaps in the far bank) and reveals the board. Over
// the bridge the south button pulls the sluice lever (an interactable); the north
// button enters puzzle mode, where the stick moves the cursor two cells a push and
// the south button lifts, swaps and drops the three notes onto their cells. Solved,
// with the lever pulled, the level end is armed; the frog walks onto it, the diary
// opens on level 2's page with its menu button selected, and two presses of the
// south button take the game back to the menu. The save holds level 2 completed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

// The frame on which the level finishes loading ("SceneHandler: loaded 'level02'")
// after `--start-scene 2`; every event below is timed from it.
constexpr int kLevelLoaded = 16;
constexpr float kFps = 60;

class GamepadScript {
 public:
  // The stick pushed to (x, y) from `from` to `to` seconds after the load.
  void Stick(float from, float to, float x, float y) {
    Event(from, R"("control": "leftStick", "position": [)" + Num(x) + ", " + Num(y) + "]");
    Event(to, R"("control": "leftStick", "position": [0, 0])");
  }
  // A button pressed `at` seconds after the load, for a twentieth of a second.
  void Press(float at, const char* button) {
    Event(at, std::string(R"("control": ")").append(button).append(R"(", "value": 1)"));
    Event(at + 0.05f, std::string(R"("control": ")").append(button).append(R"(", "value": 0)"));
  }
  std::string Json() const {
    std::string out = "{ \"events\": [\n";
    for (size_t i = 0; i < events_.size(); ++i) out.append(events_[i]).append(i + 1 < events_.size() ? ",\n" : "\n");
    return out.append("] }\n");
  }

 private:
  static std::string Num(float v) { return std::to_string(static_cast<int>(v)); }
  void Event(float seconds, const std::string& rest) {
    int frame = kLevelLoaded + static_cast<int>(std::lround(seconds * kFps));
    events_.push_back(std::string(R"({ "frame": )").append(std::to_string(frame)).append(R"(, "device": "Gamepad", )")
                          .append(rest).append(" }"));
  }
  std::vector<std::string> events_;
};

std::string Script() {
  GamepadScript s;
  for (float t : {2.5f, 3.1f, 3.7f, 4.3f}) s.Press(t, "buttonWest");  // the intro
  s.Stick(5.0f, 7.08f, 1, 0);                                         // past the snail; the flower ahead
  s.Press(7.3f, "buttonSouth");                                       // collected
  for (float t : {9.0f, 9.6f, 10.2f}) s.Press(t, "buttonWest");
  s.Stick(11.0f, 11.8f, 1, 0);                                        // into the beetle lord's zone
  for (int i = 0; i < 10; ++i) s.Press(13.0f + 0.6f * static_cast<float>(i), "buttonWest");
  s.Stick(19.5f, 21.2f, 1, 0);                                        // over the bridge; the lever ahead
  s.Press(21.5f, "buttonSouth");                                      // pulled
  for (float t : {23.0f, 23.6f, 24.2f}) s.Press(t, "buttonWest");
  s.Press(25.5f, "buttonNorth");                                      // puzzle mode, the cursor at (0, 0)
  s.Stick(26.0f, 26.1f, 0, -1);                                       // (0, -2)
  s.Stick(26.8f, 26.9f, 1, 0);                                        // (2, -2): note 1
  s.Press(27.6f, "buttonSouth");                                      // lifted
  s.Stick(28.2f, 28.3f, 1, 0);                                        // (4, -2): note 2
  s.Press(29.0f, "buttonSouth");                                      // note 1 on its cell, note 2 in hand
  s.Stick(29.6f, 29.7f, 1, 0);                                        // (6, -2): note 3
  s.Press(30.4f, "buttonSouth");                                      // note 2 on its cell, note 3 in hand
  s.Stick(31.0f, 31.1f, -1, 0);                                       // (4, -2)
  s.Stick(31.8f, 31.9f, -1, 0);                                       // (2, -2)
  s.Press(32.6f, "buttonSouth");                                      // note 3 down: solved, puzzle mode left
  s.Stick(34.0f, 34.85f, 1, 0);                                       // above the level-end note
  s.Stick(34.95f, 35.95f, 0, -1);                                     // onto it
  s.Press(38.5f, "buttonSouth");                                      // the diary's menu button
  s.Press(39.5f, "buttonSouth");                                      // "Yes"
  return s.Json();
}

// The save file of `dataDir` decrypted with the shipped key and vector; empty when it cannot be.
std::string DecryptedSave(const std::string& dataDir) {
  std::string error, key, iv, plain;
  if (!Storage::LoadCryptoSettings("content/settings/storage.json", &error)) return "(settings: " + error + ")";
  if (!Base64Decode(Storage::Config().aesKeyBase64, key) || !Base64Decode(Storage::Config().aesIvBase64, iv)) return {};
  if (!AesCbcDecrypt(key, iv, Slurp(dataDir + "/pondwander.json"), plain)) return {};
  return plain;
}

TEST(Level02Run, TheMillYardIsPlayedByGamepadFromItsIntroBackToTheMenu) {
  TempFolder dir;
  std::ofstream(dir / "script.json") << Script();
  std::string log = dir / "run.log";
  std::string cmd = Exe() + " --headless --frames 2700 --fixed-dt 0.0166667 --seed 1 --start-scene 2 --input " +
                    (dir / "script.json") + " --log-input --data-dir " + (dir / "data") + " --cloud-dir " +
                    (dir / "cloud") + " --log " + log + " --trace >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<std::string> story;
  int gamepadInputs = 0;
  for (const std::string& l : ReadLines(log)) {
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
    if (l.rfind("I: Input performed: ", 0) == 0) {
      // Every action of the step comes from the gamepad.
      EXPECT_NE(l.find("(Gamepad)"), std::string::npos) << l;
      ++gamepadInputs;
    }
    for (const char* kept :
         {"T: Speaker hint", "T: Knot started: ", "T: Knots finished: ", "T: Ambient line shown: ", "T: Collected: ",
          "T: Story trigger met: ", "T: Section revealed: ", "T: Interacted: ", "T: Puzzle mode ", "T: Section solved: ",
          "T: Level end armed: ", "T: Stage swap: ", "T: Game event raised: assets/events/level_end.json",
          "T: Game event raised: assets/events/load_level.json", "T: Diary opened: ", "T: Save written: ",
          "I: SceneHandler: loaded "})
      if (l.rfind(kept, 0) == 0) story.push_back(l.substr(3));
  }
  EXPECT_GT(gamepadInputs, 0);
  const std::vector<std::string> expected = {
      "Save written: revision 0, completed []",  // the fresh save, in the menu
      "Speaker hint shown: Kaeferlord",
      "SceneHandler: loaded 'level02' (build index 2)",
      "Speaker hint pointer shown: Kaeferlord",  // the beetle lord is off screen at the start
      "Knot started: intro",
      "Knots finished: [intro]",
      "Speaker hint pointer hidden: Kaeferlord",
      "Ambient line shown: Snail level02_snail_01",
      "Collected: Flower",
      "Knot started: pick_flower",
      "Knots finished: [pick_flower]",
      "Knot started: meetbeetle01",
      "Section revealed: Section 1",
      "Knots finished: [meetbeetle01]",
      "Story trigger met: Gate (gate_open)",
      "Speaker hint shown: Kaeferlord",  // the zone waits with its second-time knot
      "Interacted: Sluice Lever",
      "Knot started: pull_lever",
      "Knots finished: [pull_lever]",
      "Story trigger met: Mill Wheel Starter (wheel_turning)",
      "Puzzle mode entered",
      "Section solved: Section 1",
      "Level end armed: Level End",
      "Puzzle mode left",
      "Stage swap: assets/navigation/level02_ground.json",
      "Game event raised: assets/events/level_end.json",
      "Diary opened: level02",
      "Save written: revision 1, completed [level02]",
      "Game event raised: assets/events/load_level.json (0)",
      "Save written: revision 1, completed [level02]",
      "SceneHandler: loaded 'menu' (build index 0)",
  };
  EXPECT_EQ(story, expected);

  std::string plain = DecryptedSave(dir / "data");
  EXPECT_NE(plain.find(R"({"Identifier":"level02","Completed":true)"), std::string::npos) << plain;
}

}  // namespace
