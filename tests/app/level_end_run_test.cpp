// The shipped game played through level 01 by an input script, headless: the
// menu's Continue button loads the level; the frog is led into Molly's talk zone
// ("d"), the dialogue runs to its end on continue presses (space) and reveals the
// board; puzzle mode ("q") moves the cursor and carries the note onto its cell by
// keys ("s", "a", "e"), which solves the section and arms the level end; the frog
// walks onto the note ("s"), then back into the zone ("w"), which now starts its
// second-time knot. The trace shows the level-end channel raised once, and the
// save in the data folder holds level 01 completed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

// A key held from `at` for `seconds`, as two script events.
std::string Key(float at, const char* key, float seconds = 0.1f) {
  auto event = [&](float t, int value) {
    return std::string(R"({ "time": )").append(std::to_string(t)).append(R"(, "device": "Keyboard", "control": ")")
        .append(key).append(R"(", "value": )").append(std::to_string(value)).append(" }");
  };
  return event(at, 1).append(",\n").append(event(at + seconds, 0));
}

std::string Script() {
  std::vector<std::string> events = {
      R"({ "frame": 30, "device": "Mouse", "control": "position", "position": [640, 60] })",  // Continue
      R"({ "frame": 31, "device": "Mouse", "control": "left", "value": 1 })",
      R"({ "frame": 33, "device": "Mouse", "control": "left", "value": 0 })",
      Key(3.0f, "d", 1.0f)};                                              // into the talk zone
  for (int i = 0; i < 16; ++i) events.push_back(Key(5.0f + 0.6f * static_cast<float>(i), "space", 0.05f));
  events.push_back(Key(16.0f, "q", 0.05f));                              // puzzle mode, the cursor at (0, 0)
  events.push_back(Key(16.5f, "s"));                                     // (0, -2)
  events.push_back(Key(17.5f, "a"));                                     // (-2, -2): the note
  events.push_back(Key(18.5f, "e", 0.05f));                              // lifted
  events.push_back(Key(19.5f, "a"));                                     // (-4, -2): its cell
  events.push_back(Key(20.5f, "e", 0.05f));                              // dropped: solved, puzzle mode left
  events.push_back(Key(22.0f, "s", 0.8f));                               // onto the note
  events.push_back(Key(24.5f, "w", 1.5f));                               // back into the talk zone
  std::string out = "{ \"events\": [\n";
  for (size_t i = 0; i < events.size(); ++i) out.append(events[i]).append(i + 1 < events.size() ? ",\n" : "\n");
  return out.append("] }\n");
}

TEST(LevelEndRun, Level01IsTalkedSolvedAndEndedByKeys) {
  TempFolder dir;
  std::ofstream(dir / "script.json") << Script();
  std::string log = dir / "run.log";
  std::string cmd = Exe() + " --headless --frames 1740 --fixed-dt 0.0166667 --input " + (dir / "script.json") +
                    " --data-dir " + (dir / "data") + " --cloud-dir " + (dir / "cloud") + " --log " + log +
                    " --trace >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<std::string> story;
  int levelEnds = 0;
  for (const std::string& l : ReadLines(log)) {
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
    if (l == "T: Game event raised: assets/events/level_end.json") {
      ++levelEnds;
      story.push_back("level end");
    }
    for (const char* kept : {"T: Knot started: ", "T: Knots finished: ", "T: Section revealed: ", "T: Section solved: ",
                             "T: Level end armed: ", "I: SceneHandler: loaded "})
      if (l.rfind(kept, 0) == 0) story.push_back(l.substr(3));
  }
  EXPECT_EQ(levelEnds, 1);
  const std::vector<std::string> expected = {
      "SceneHandler: loaded 'level01' (build index 1)",
      "Knot started: meetmolly02",
      "Section revealed: Section 1",
      "Knots finished: [meetmolly02]",
      "Section solved: Section 1",
      "Level end armed: Level End",
      "level end",
      "Knot started: meetmolly02.2ndtime",  // the zone turned to its second-time knot
      "Knot started: meetmolly02",          // (the runner names the bare knot)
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
}

}  // namespace
