// The shipped game played headless from an empty data folder: "Continue" in the
// menu loads level 01, the reload key loads it again, the level's menu button
// goes back to the menu. The log has each load's begin and end in order, a
// picture in the middle of the first fade to black shows the overlay over the
// menu, and the data folder holds the save and the settings file afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/png_image.h"
#include "support/temp_folder.h"

namespace {

// The average of every channel of every pixel, 0 to 255.
double Brightness(const std::string& path) {
  PngImage image(path);
  if (!image.s) return -1;
  double sum = 0;
  for (int y = 0; y < image.s->h; ++y)
    for (int x = 0; x < image.s->w; ++x) {
      uint32_t p = image.At(x, y);
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    }
  return sum / (3.0 * image.s->w * image.s->h);
}

// Runs the script on a fresh data folder with a screenshot at `shotFrame`; the log's lines.
std::vector<std::string> RunGame(const TempFolder& dir, const std::string& name, int shotFrame) {
  std::string log = dir / (name + ".log");
  std::string cmd = Exe() + " --headless --frames 300 --fixed-dt 0.0166667 --input " + (dir / "script.json") +
                    " --data-dir " + (dir / (name + "/data")) + " --cloud-dir " + (dir / (name + "/cloud")) +
                    " --log " + log + " --screenshot " + std::to_string(shotFrame) + ":" + (dir / (name + ".png")) +
                    " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadLines(log);
}

TEST(SceneFlowRun, ContinueReloadAndTheMenuButtonLoadInOrderBehindTheOverlay) {
  TempFolder dir;
  // 1280 x 720 pixels, y up: "Continue" sits at the bottom centre, "Menu" at the top right.
  std::ofstream(dir / "script.json") << R"({ "events": [
    { "frame": 30, "device": "Mouse", "control": "position", "position": [640, 60] },
    { "frame": 31, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 33, "device": "Mouse", "control": "left", "value": 0 },
    { "frame": 120, "device": "Keyboard", "control": "f5" },
    { "frame": 122, "device": "Keyboard", "control": "f5", "value": 0 },
    { "frame": 200, "device": "Mouse", "control": "position", "position": [1186, 668] },
    { "frame": 201, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 203, "device": "Mouse", "control": "left", "value": 0 } ] })";
  // Before the click, and halfway through the 0.25 s fade to black that follows it.
  RunGame(dir, "before", 30);
  std::vector<std::string> lines = RunGame(dir, "fading", 41);

  std::vector<std::string> loads;
  for (const std::string& l : lines) {
    if (l.rfind("I: SceneHandler: load", 0) == 0) loads.push_back(l.substr(3));
    EXPECT_NE(l.rfind("E: ", 0), 0u) << l;
  }
  const std::vector<std::string> expected = {
      "SceneHandler: loading 'level01' (build index 1)", "SceneHandler: loaded 'level01' (build index 1)",
      "SceneHandler: loading 'level01' (build index 1)", "SceneHandler: loaded 'level01' (build index 1)",
      "SceneHandler: loading 'menu' (build index 0)",    "SceneHandler: loaded 'menu' (build index 0)",
  };
  EXPECT_EQ(loads, expected);

  double clear = Brightness(dir / "before.png"), fading = Brightness(dir / "fading.png");
  ASSERT_GT(clear, 0);
  EXPECT_GT(fading, clear * 0.25) << "the overlay is on its way, not yet black";
  EXPECT_LT(fading, clear * 0.75) << "the overlay darkens the whole menu";

  for (const char* file : {"pondwander.json", "pondwanderaccessibility.json"})
    EXPECT_TRUE(std::filesystem::exists(dir / ("fading/data/" + std::string(file)))) << file;
}

// A level started from the command line gets the menu's rig: with a level list
// the menu loads first and the level is requested through the scene flow; a game
// without one opens on the scene itself.
TEST(SceneFlowRun, AStartSceneGoesThroughTheMenuOnlyWithALevelList) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "bare/scenes");
  std::ofstream(dir / "bare/build.json") << R"({"scenes": ["scenes/a.json", "scenes/b.json"]})";
  std::ofstream(dir / "bare/scenes/a.json") << R"({"objects": [{"id": "a"}]})";
  std::ofstream(dir / "bare/scenes/b.json") << R"({"objects": [{"id": "b"}]})";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> loaded;  // the trace's scene loads, in order
  };
  const Case cases[] = {
      {"the shipped game", "content", {"scenes/menu.json (build index 0)", "scenes/level01.json (build index 1)"}},
      {"a game without a level list", dir / "bare", {"scenes/b.json (build index 1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = dir / "start.log";
    std::string cmd = Exe() + " --headless --frames 60 --fixed-dt 0.0166667 --start-scene 1 --trace --content " +
                      c.content + " --data-dir " + (dir / "data") + " --cloud-dir " + (dir / "cloud") + " --log " +
                      log + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(log);
    std::vector<std::string> loaded;
    for (std::string l; std::getline(in, l);)
      if (l.rfind("T: Scene loaded: ", 0) == 0) loaded.push_back(l.substr(17));
    EXPECT_EQ(loaded, c.loaded);
  }
}

}  // namespace
