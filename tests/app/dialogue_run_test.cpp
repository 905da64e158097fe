// A conversation played through by the headless executable on the dialogue fixture
// game: a sign pops in and starts the knot "walk" (through a configured event), six
// "ContinueDialogue" presses of an input script play it through a pause, an event
// line, a section reveal and into a second knot; the trace proves the order, and a
// bubble caught mid-reveal matches the committed picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace {

const char* kGame = "tests/fixtures/dialogue";

TEST(DialogueRun, ContinuePressesPlayTheKnotsThroughInOrder) {
  TempFolder dir;
  std::string log = dir / "run.log", shot = dir / "bubble.png";
  // Frame 360 (6 s): the frog's event line is revealing, letters popping.
  std::string cmd = Exe() + " --headless --content " + kGame + " --frames 840 --fixed-dt 0.0166667" +
                    " --input " + kGame + "/input/walk_script.json --data-dir " + (dir / "data") + " --log " + log +
                    " --trace --screenshot 360:" + shot + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<std::string> dialogue;
  int presses = 0;
  for (const std::string& l : ReadLines(log)) {
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
    if (l == "T: Game event raised: assets/events/continue.json") ++presses;
    else if (l.rfind("T: ", 0) == 0 && l.rfind("T: Scene loaded", 0) != 0) dialogue.push_back(l.substr(3));
  }
  EXPECT_EQ(presses, 6);
  const std::vector<std::string> expected = {
      "Knot started: walk",
      "Line shown: Frog walk_1",
      "Line shown: Owl walk_2",  // after its one-second pause
      "Line shown: Frog walk_3",
      "Dialogue event fired: walk_3 (DialogueEvent_EnableGameObject)",  // on the press that leaves it
      "Section revealed: Section 2",                                    // "section.2", when the next line is fetched
      "Line shown: Owl walk_4",
      "Line shown: Frog walk_5",
      "Knot started: walk_end",
      "Line shown: Owl walk_6",
      "Knots finished: [walk, walk_end]",
  };
  EXPECT_EQ(dialogue, expected);
  ExpectMatchesReference(shot, std::string(kGame) + "/reference.png");
}

}  // namespace
