// The shipped title scene throttles by itself: run headless on content/, left
// alone past 30 s it takes the 30 s idle profile, and a pointer motion brings
// active play back in the frame that sees it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/temp_folder.h"

namespace {

struct ProfileLine {
  int frame;
  double time, idle;
  std::string profile;
};

TEST(TitleEnergy, AnIdleTitleThrottlesAndTheNextInputRestoresActivePlay) {
  TempFolder dir;
  {
    std::ofstream script(dir / "input.json");
    script << R"({ "events": [ { "time": 31, "device": "Mouse", "control": "position", "position": [320, 240] } ] })";
  }
  std::string cmd = Exe() + " --headless --frames 1900 --fixed-dt 0.0166667 --input " + (dir / "input.json") +
                    " --data-dir " + (dir / "data") + " --cloud-dir " + (dir / "cloud") + " --log " +
                    (dir / "run.log") + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream log(dir / "run.log");
  const std::regex pattern(R"(EnergySaver: frame (\d+) \(([0-9.]+) s\), ([0-9.]+) s idle: profile '([^']+)')");
  std::vector<ProfileLine> lines;
  std::string all;
  int otherWarnings = 0;
  for (std::string line; std::getline(log, line);) {
    all += line + "\n";
    // A first start finds neither a save file nor a settings file yet.
    if (line.rfind("W: ", 0) == 0 && line.find("File does not exist!") == std::string::npos) ++otherWarnings;
    std::smatch m;
    if (std::regex_search(line, m, pattern))
      lines.push_back({std::stoi(m[1]), std::stod(m[2]), std::stod(m[3]), m[4]});
  }
  EXPECT_EQ(all.find("E: "), std::string::npos) << all;
  EXPECT_EQ(otherWarnings, 0) << all;
  ASSERT_EQ(lines.size(), 3u) << all;
  EXPECT_EQ(lines[0].frame, 1);
  EXPECT_EQ(lines[0].profile, "assets/energy/active.json");
  EXPECT_EQ(lines[1].profile, "assets/energy/idle_30s.json");
  EXPECT_NEAR(lines[1].time, 30, 0.02);
  EXPECT_EQ(lines[2].profile, "assets/energy/active.json");
  // The first frame at or after the input's 31 s is the one that restores.
  EXPECT_GE(lines[2].time, 31);
  EXPECT_LT(lines[2].time, 31 + 0.017);
  EXPECT_LE(lines[2].idle, 0.02);  // one frame (logged to two decimals)
}

}  // namespace
