// The headless executable renders an authored scene off-screen to a PNG that
// matches the committed reference within a small tolerance.
//
// To accept a deliberate change of the picture, run the test with
// PW_UPDATE_SCREENSHOT=1: it then writes the new reference instead (support/screenshot.h).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/executable.h"
#include "support/screenshot.h"

namespace {

const char* kScene = "tests/fixtures/screenshot";
const char* kReference = "tests/fixtures/screenshot/reference.png";

TEST(Screenshot, HeadlessFrameMatchesTheReference) {
  auto dir = std::filesystem::temp_directory_path() / ("pondwander-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string shot = (dir / "frame.png").string();
  std::string cmd = Exe() + " --headless --content " + kScene + " --data-dir " + (dir / "data").string() +
                    " --frames 3 --screenshot 2:" + shot + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(std::filesystem::exists(shot));

  ExpectMatchesReference(shot, kReference);
  std::filesystem::remove_all(dir);
}

}  // namespace
