// The pointer states in the headless executable on the input fixture game
// (tests/fixtures/input_game), driven by input scripts. In the level (build index
// 1): a tap on a walkable note walks the frog there; a hold lifts a note, the
// pointer carries it and the release drops it on its solved cell, which solves
// the section and swaps the stage mesh; a tap on the lamp standing on a note
// walks the frog over the new bridge to it, and its action fires on arrival. In
// the menu (build index 0): a tap on the meadow walks the frog, a 60-pixel drag
// does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/log_order.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = "tests/fixtures/input_game";

std::vector<std::string> RunGame(const TempFolder& dir, const std::string& script, int frames, const std::string& extra) {
  const std::string log = dir / (script + ".log");
  const std::string cmd = Exe() + " --headless --content " + kGame + " --frames " + std::to_string(frames) +
                          " --fixed-dt 0.0166667 --seed 3 --trace --log-input --input " + kGame + "/scripts/" +
                          script + ".json --data-dir " + (dir / "data") + " --log " + log + " " + extra +
                          " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadLines(log);
}

int CountOf(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const std::string& l : log) n += l == line;
  return n;
}

void ExpectNoErrors(const std::vector<std::string>& log) {
  for (const std::string& l : log) EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
}

TEST(InputRun, InALevelTapsWalkAndAHoldCarriesANoteOntoItsCell) {
  TempFolder dir;
  std::vector<std::string> log = RunGame(dir, "level_run", 420, "--start-scene 1");
  ExpectNoErrors(log);
  ExpectInOrder(log, {
      "T: Scene loaded: scenes/level.json (build index 1)",
      // The tap on note c (walkable pieces): the move event, the frog there.
      "I: Input performed: InGame/PointerDown (Mouse)",
      "T: Game event raised: assets/events/start_selection.json",
      "I: Input performed: InGame/PointerUp (Mouse)",
      "T: Game event raised: assets/events/player_move.json",
      "T: Game event raised: assets/events/frog_arrived.json",
      // The hold on note a, the carry and the drop on its solved cell.
      "I: Input performed: InGame/PointerDown (Mouse)",
      "I: Input performed: InGame/Hold (Mouse)",
      "T: Game event raised: assets/events/note_picked_up.json",
      "T: Game event raised: assets/events/reset_camera_timer.json",
      "I: Input performed: InGame/PointerUp (Mouse)",
      "T: Game event raised: assets/events/note_placed.json",
      "T: Section solved: Section 1",
      "I: NavMeshUpdater on 'upkeep': stage mesh assets/navigation/bridged.json swapped in",
      "T: Stage swap: assets/navigation/bridged.json",
      // The tap on the lamp standing on note b: the frog goes over the bridge, and
      // its action fires when it arrives (inside the arrival report).
      "I: Input performed: InGame/PointerDown (Mouse)",
      "I: Input performed: InGame/PointerUp (Mouse)",
      "T: Game event raised: assets/events/lamp_lit.json",
  });
  EXPECT_EQ(CountOf(log, "T: Game event raised: assets/events/frog_arrived.json"), 2);
  EXPECT_EQ(CountOf(log, "T: Game event raised: assets/events/player_move.json"), 1)
      << "only the tap on the walkable note moves through the move event";
  EXPECT_EQ(CountOf(log, "T: Game event raised: assets/events/lamp_lit.json"), 1);
}

TEST(InputRun, InTheMenuATapWalksTheFrogAndADragDoesNot) {
  TempFolder dir;
  std::vector<std::string> tap = RunGame(dir, "menu_tap", 150, "");
  ExpectNoErrors(tap);
  ExpectInOrder(tap, {
      "T: Scene loaded: scenes/menu.json (build index 0)",
      "I: Input performed: InGame/PointerDown (Mouse)",
      "I: Input performed: InGame/PointerUp (Mouse)",
      "T: Game event raised: assets/events/menu_move_player.json",
      "T: Game event raised: assets/events/frog_arrived.json",
  });

  std::vector<std::string> drag = RunGame(dir, "menu_drag", 150, "");
  ExpectNoErrors(drag);
  ExpectInOrder(drag, {"I: Input performed: InGame/PointerDown (Mouse)", "I: Input performed: InGame/PointerUp (Mouse)"});
  EXPECT_EQ(CountOf(drag, "T: Game event raised: assets/events/menu_move_player.json"), 0);
  EXPECT_EQ(CountOf(drag, "T: Game event raised: assets/events/frog_arrived.json"), 0);
}

}  // namespace
