// The pond fixture game (tests/fixtures/pond) played through by the headless
// executable: the script lifts a blank note, holds the pointer over a pond cell
// until the note shows its face, drops it on its cell with the pointer, does the
// same with the second note, and lets the finale run. The trace proves the
// reveals, the solve, each water line's arrivals, the middle row and the finished
// event in order; the frame just after the first reveal matches the committed
// picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace {

const char* kGame = "tests/fixtures/pond";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(PondRun, ADippedNoteIsRevealedAndTheSolvedBoardFillsThePondInOrder) {
  TempFolder dir;
  std::string log = dir / "run.log", shot = dir / "reveal.png";
  // Frame 150 (2.5 s): the first note, dipped for a second from 1.2 s on, shows its face over the pond.
  std::string cmd = Exe() + " --headless --content " + kGame + " --frames 1200 --fixed-dt 0.0166667 --seed 7" +
                    " --input " + kGame + "/input/dip_and_solve.json --data-dir " + (dir / "data") + " --log " + log +
                    " --trace --screenshot 150:" + shot + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::vector<std::string> proof;
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);) {
    // No reveal has a confetti cannon in the fixture (each row says so once); nothing else is wrong.
    if (StartsWith(l, "E: ")) {
      EXPECT_NE(l.find("_vazarivivuzave is not set"), std::string::npos) << l;
    }
    for (const char* kind : {"T: Note revealed", "T: Section solved", "T: Water line reached",
                             "T: Game event raised: assets/events/pond_filled.json", "T: World fact added"})
      if (StartsWith(l, kind)) proof.push_back(l.substr(3));
  }
  const std::vector<std::string> expected = {
      "Note revealed: Pond note (tile 1)",  // a second over the pond
      "Note revealed: Reed note (tile 2)",
      "Section solved: Section 1",          // both dropped on their cells with the pointer
      "Water line reached: East line (-1.2)",  // already the highest: at once
      "Water line reached: West line (-1.2)",  // raised to it
      "Water line reached: West line (-0.2)",  // then both to the filled height
      "Water line reached: East line (-0.2)",
      "Note revealed: Middle note (tile 3)",
      "Game event raised: assets/events/pond_filled.json",  // which starts the flies' decision
      "World fact added: PERSIST_FliesAreFriends",          // ten seconds on, with no fly eaten
  };
  EXPECT_EQ(proof, expected);
  ExpectMatchesReference(shot, std::string(kGame) + "/reference.png");
}

TEST(PondRun, TheFixtureGameChecksClean) {
  std::string cmd = Exe() + " --check-content --content " + kGame + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
