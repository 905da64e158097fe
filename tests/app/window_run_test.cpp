// The shipped game in a window rather than headless: SDL's dummy video and audio
// drivers stand in for a display and a sound card, the frame clock is the wall
// clock, and the run draws through the window's renderer. Five seconds of the
// menu and of level 01 (entered from the command line through the menu's rig)
// must log no error line and end by themselves.
#include <gtest/gtest.h>

#include <string>

#include "support/executable.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace {

struct WindowRun {
  const char* name;
  int startScene;
  const char* mustLog;  // a line the run shows it reached its scene by
};

class WindowRunTest : public ::testing::TestWithParam<WindowRun> {};

TEST_P(WindowRunTest, ThreeHundredFramesLogNoErrorLine) {
  const WindowRun& run = GetParam();
  TempFolder dir;
  const std::string log = dir / "run.log", shot = dir / "last.png";
  // Built by appending: GCC 12 at -O3 warns falsely on a literal followed by a string.
  std::string command = "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ";
  command.append(Exe()).append(" --frames 300 --trace --start-scene ").append(std::to_string(run.startScene));
  command.append(" --data-dir ").append(dir / "data").append(" --cloud-dir ").append(dir / "cloud");
  command.append(" --log ").append(log).append(" --screenshot 299:").append(shot);
  CommandRun r = RunCommand(command);
  const std::string text = Slurp(log);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(text.find("ran 300 frames"), std::string::npos) << text;
  EXPECT_NE(text.find(run.mustLog), std::string::npos) << text;
  // An error line begins with "E: ", as the log's first line or after a line break.
  EXPECT_NE(text.rfind("E: ", 0), 0u) << text;
  EXPECT_EQ(text.find("\nE: "), std::string::npos) << text;
  // The window's renderer drew the last frame: a picture of the window's size came out.
  PngImage image(shot);
  ASSERT_NE(image.s, nullptr) << text;
  EXPECT_GT(image.s->w, 0);
  EXPECT_GT(image.s->h, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, WindowRunTest,
                         ::testing::Values(WindowRun{"Menu", 0, "T: Scene loaded: scenes/menu.json"},
                                           WindowRun{"Level01", 1, "T: Scene loaded: scenes/level01.json"}),
                         [](const ::testing::TestParamInfo<WindowRun>& p) { return std::string(p.param.name); });

}  // namespace
