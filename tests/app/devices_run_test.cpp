// The headless executable on the devices fixture game (tests/fixtures/devices_game):
// an input script taps each device in turn. The frog jumps the gap, goes under
// it through a molehill, climbs the ladder, walks back over the fly-way to the
// hose socket, rides the fat fly (which stops half-way until a stopper's call
// goes on a second later), plugs in the light, sleeps in the glade and wakes,
// hides with the newt that joined it on landing, and takes the newt into the
// party burrow. The log shows each crossing, the stop, the landing and the
// hiding event in that order. The level is build index 1 behind an empty menu
// scene, so the pointer states start in their level state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

const std::string kGame = "tests/fixtures/devices_game";

TEST(DevicesRun, TheFrogTakesEveryDeviceInTurn) {
  TempFolder dir;
  const std::string log = dir / "run.log";
  const std::string cmd = Exe() + " --headless --content " + kGame +
                          " --start-scene 1 --frames 3900 --fixed-dt 0.0166667 --seed 3 --trace --input " + kGame +
                          "/scripts/tap_each_device.json --data-dir " + (dir / "data") + " --log " + log +
                          " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> lines = ReadLines(log);
  // The fixture has no camera rig: the ladder's request to follow the frog again finds no one to ask.
  const std::string noCamera = "E: [Referencer] Missing interface registration for ICameraFollowRequest";
  for (const std::string& l : lines) {
    if (l == noCamera) continue;
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
  }
  const std::vector<std::string> expected = {
      "I: Link crossing: 'Vevazu' takes 'jump' (Jump)",
      "I: Link crossing: 'Vevazu' takes 'tunnel' (Molehill)",
      "I: Link crossing: 'Vevazu' takes 'ladder' (Ladder)",
      "I: Link crossing: 'Vevazu' takes 'flyway' (FatFlying)",
      "T: Fat fly 'fly' paused at 0.500000",
      "T: Fat fly 'fly' landed at PositionB",
      "T: Game event raised: assets/events/plugged_in.json (3)",
      "T: Group hiding: 'group' (1)",
      "T: Game event raised: assets/events/hidden.json (1)",
      "I: Link crossing: 'Vevazu' takes 'burrow' (SpecialMolehill)",
  };
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << want;
    ++at;
  }
}

}  // namespace
