// The shipped game played through level 01 with mouse and keyboard by an input
// script, headless, from the menu's Continue button to the menu again:
// - the frog is led by a direction ("d") into Molly's talk zone; her knot runs to
//   its end on continue presses (space), revealing the first section;
// - a tap on a walkable note walks the frog off, and a lead back ("a" with "w")
//   starts the zone's second-time knot;
// - the first section is solved by the mouse: a note is held, carried onto the
//   cell of another (the two swap), the swapped-out note is put on its cell by a
//   press, and the third is held, carried and dropped;
// - the solve starts Molly's next knot, whose tag reveals the second section; its
//   end meets the level end's condition; the section is solved by three carries,
//   which arms the level end;
// - a tap on the level-end note walks the frog onto it: the level is recorded, the
//   level-end channel opens the diary on level 1's page, and the diary's menu
//   button and its question's yes load the menu.
// The camera follows the frog, so the mouse positions are worked out from where
// the camera rests while the pointer acts (it rests while the frog stands).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/storage.h"
#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

struct Point {
  int x, y;
};

class Script {
 public:
  // A key held from `at` for `seconds`.
  void Key(float at, const char* key, float seconds = 0.1f) {
    Event(at, std::string(R"("device": "Keyboard", "control": ")") + key + R"(", "value": 1)");
    Event(at + seconds, std::string(R"("device": "Keyboard", "control": ")") + key + R"(", "value": 0)");
  }
  // `count` continue presses, `every` seconds apart.
  void Continue(float at, int count, float every = 0.6f) {
    for (int i = 0; i < count; ++i) Key(at + every * static_cast<float>(i), "space", 0.05f);
  }
  void Move(float at, Point p) {
    Event(at, R"("device": "Mouse", "control": "position", "position": [)" + std::to_string(p.x) + ", " +
                  std::to_string(p.y) + "]");
  }
  void Button(float at, bool down) {
    Event(at, std::string(R"("device": "Mouse", "control": "left", "value": )") + (down ? "1" : "0"));
  }
  // A quick press and release at `p`.
  void Click(float at, Point p) {
    Move(at, p);
    Button(at + 0.02f, true);
    Button(at + 0.07f, false);
  }
  // Pressed at `from` past the hold, carried to `to` in six steps, released there.
  // Returns the time of the release.
  float Carry(float at, Point from, Point to) {
    Move(at, from);
    Button(at + 0.02f, true);
    at += 0.82f;  // past the hold time
    for (int i = 1; i <= 6; ++i)
      Move(at + 0.1f * static_cast<float>(i), {from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
    Button(at + 0.7f, false);
    return at + 0.7f;
  }
  // The events in time order (a script's times must not go back).
  std::string Json() {
    std::stable_sort(events_.begin(), events_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "{ \"events\": [\n";
    for (size_t i = 0; i < events_.size(); ++i)
      out.append(events_[i].second).append(i + 1 < events_.size() ? ",\n" : "\n");
    return out.append("] }\n");
  }

  void Frame(int frame, const std::string& body) {
    events_.emplace_back(static_cast<float>(frame) / 60.0f,
                         "{ \"frame\": " + std::to_string(frame) + ", " + body + " }");
  }

 private:
  void Event(float at, const std::string& body) {
    events_.emplace_back(at, "{ \"time\": " + std::to_string(at) + ", " + body + " }");
  }
  std::vector<std::pair<float, std::string>> events_;
};

// The screen pixel (origin bottom-left, 1280 x 720) of a world point on the board's
// plane, for a camera whose view centre rests on (cx, cy): 120 pixels a unit there.
Point Screen(float cx, float cy, float x, float y) {
  return {static_cast<int>(std::lround(640 + 120 * (x - cx))), static_cast<int>(std::lround(360 + 120 * (y - cy)))};
}

std::string PlayLevel01() {
  Script s;
  s.Frame(30, R"("device": "Mouse", "control": "position", "position": [640, 60])");  // Continue
  s.Frame(31, R"("device": "Mouse", "control": "left", "value": 1)");
  s.Frame(33, R"("device": "Mouse", "control": "left", "value": 0)");
  s.Key(3.0f, "d", 1.2f);  // led into Molly's talk zone
  s.Continue(5.0f, 16);    // her knot to its end
  // The camera rests on the frog beside Molly: a tap on the walkable note at (-2, -1).
  s.Click(15.5f, Screen(-4.275f, 0.19f, -2, -1));
  s.Key(18.0f, "a", 0.7f);  // led back into the zone: the second-time knot
  s.Key(18.0f, "w", 0.7f);
  s.Continue(20.0f, 3);
  // The first section, with the camera resting on the frog at (-2.9, -0.2).
  auto at = [](float x, float y) { return Screen(-2.9f, -0.125f, x, y); };
  float t = s.Carry(22.0f, at(-2, -2), at(-4, -2));  // onto the note at (-4, -2): the two swap
  s.Move(t + 0.3f, at(-3.5f, -1.5f));                 // the swapped-out note rides the hand
  s.Move(t + 0.5f, at(-3, -1));
  s.Button(t + 0.7f, true);  // a press puts it down on its cell
  s.Button(t + 0.8f, false);
  t = s.Carry(t + 1.5f, at(-2, -1), at(-5, -1));  // the solve starts Molly's next knot
  s.Continue(t + 1.0f, 5);                        // its first line reveals the second section
  t = s.Carry(t + 5.0f, at(-7, 1), at(-3, 2));
  t = s.Carry(t + 0.5f, at(-6, 2), at(-2, 2));
  t = s.Carry(t + 0.5f, at(-7, 2), at(-1, 2));  // the level-end note: solved, armed
  s.Click(t + 1.5f, at(-1, 2));                 // the frog walks onto it: the diary opens
  s.Click(t + 5.0f, {710, 98});                 // the diary's menu button
  s.Click(t + 6.5f, {580, 304});                // its question's yes
  return s.Json();
}

TEST(LevelEndRun, Level01IsPlayedByMouseAndKeyboardFromTheMenuToItsEndAndBack) {
  TempFolder dir;
  std::ofstream(dir / "script.json") << PlayLevel01();
  std::string log = dir / "run.log";
  std::string cmd = Exe() + " --headless --frames 2800 --fixed-dt 0.0166667 --seed 1 --input " +
                    (dir / "script.json") + " --data-dir " + (dir / "data") + " --cloud-dir " + (dir / "cloud") +
                    " --log " + log + " --trace >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<std::string> story;
  int levelEnds = 0;
  for (const std::string& l : ReadLines(log)) {
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
    EXPECT_EQ(l.find("OnVevazuVisible"), std::string::npos) << l;
    if (l == "T: Game event raised: assets/events/level_end.json") {
      ++levelEnds;
      story.push_back("level end");
    }
    if (l == "T: Game event raised: assets/events/player_move.json") story.push_back("tap walk");
    for (const char* kept : {"T: Knot started: ", "T: Knots finished: ", "T: Section revealed: ", "T: Section solved: ",
                             "T: Level end armed: ", "T: Stage swap: ", "T: Dialogue event fired: ",
                             "T: Diary opened: ", "T: Diary page shown: ", "I: SceneHandler: loaded "})
      if (l.rfind(kept, 0) == 0) story.push_back(l.substr(3));
  }
  EXPECT_EQ(levelEnds, 1);
  const std::vector<std::string> expected = {
      "SceneHandler: loaded 'level01' (build index 1)",
      "Knot started: meetmolly02",
      "Section revealed: Section 1",
      "Dialogue event fired: level01_meetmolly02_08 (DialogueEvent_EnableGameObject)",
      "Knots finished: [meetmolly02]",
      "tap walk",
      "Knot started: meetmolly02.2ndtime",  // the zone turned to its second-time knot
      "Knot started: meetmolly02",          // (the runner names the bare knot)
      "Knots finished: [meetmolly02.2ndtime, meetmolly02]",
      "Section solved: Section 1",
      "Knot started: first_bar",
      "Section revealed: Section 2",
      "Stage swap: assets/navigation/level01_ground.json",  // the stepping stones' link opens
      "Knots finished: [first_bar]",
      "Section solved: Section 2",
      "Level end armed: Level End",
      "Stage swap: assets/navigation/level01_shore.json",
      "tap walk",
      "level end",
      "Diary opened: level01",
      "Diary page shown: level01",  // once: one listener opens the book
      "SceneHandler: loaded 'menu' (build index 0)",
  };
  EXPECT_EQ(story, expected);

  // The save: the authored key and vector decrypt the record with level 01 completed.
  std::string settings = Slurp("content/settings/storage.json"), key, iv, plain;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(settings, m, std::regex("\"aesKey\"\\s*:\\s*\"([^\"]+)\"")));
  ASSERT_TRUE(Base64Decode(m[1].str(), key));
  ASSERT_TRUE(std::regex_search(settings, m, std::regex("\"aesIv\"\\s*:\\s*\"([^\"]+)\"")));
  ASSERT_TRUE(Base64Decode(m[1].str(), iv));
  ASSERT_TRUE(AesCbcDecrypt(key, iv, Slurp(dir / "data/pondwander.json"), plain));
  EXPECT_NE(plain.find(R"({"Identifier":"level01","Completed":true)"), std::string::npos) << plain;
  EXPECT_EQ(plain.find(R"({"Identifier":"level02","Completed":true)"), std::string::npos) << plain;
}

}  // namespace
