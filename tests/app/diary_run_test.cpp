// The shipped game played headless from an empty data folder: "Continue" into
// level 01, the open-diary key opens the book on the level's page, the previous
// tab turns to the menu's page, the settings button opens the settings page, a
// click on the text-size slider stores a larger text size (the settings file is
// rewritten and the page's labels grow), and "Back" returns to the entry. The
// open book is compared with a committed picture of it.
//
// To accept a deliberate change of the book's look, run the test with
// PW_UPDATE_SCREENSHOT=1 (support/screenshot.h).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/executable.h"
#include "support/png_image.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"

namespace {

const char* kReference = "tests/fixtures/diary/open_diary.png";

// Screen regions in pixels from the top-left of the 1280 x 720 frame.
using Region = PixelRegion;
// The book's paper, without the level behind it, the tabs or the level's own menu button.
constexpr Region kBook{190, 80, 980, 570};
// The "Text size" label of the settings page.
constexpr Region kTextSizeLabel{705, 115, 200, 55};

// Writes `region` of the picture at `from` to `to`; false when the picture cannot be read.
bool Crop(const std::string& from, const std::string& to, Region region) {
  PngImage image(from);
  if (!image.s) return false;
  SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, region.w, region.h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Rect source{region.x, region.y, region.w, region.h};
  bool ok = part && SDL_BlitSurface(image.s, &source, part, nullptr) == 0 && IMG_SavePNG(part, to.c_str()) == 0;
  if (part) SDL_FreeSurface(part);
  return ok;
}

TEST(DiaryRun, TheBookOpensOnTheLevelTurnsShowsTheSettingsTakesATextSizeAndGoesBack) {
  TempFolder dir;
  // Mouse positions are pixels from the bottom-left, y up: "Continue" at the bottom
  // centre, the previous tab at the book's left edge, the settings and back buttons
  // at the book's bottom left, the text-size slider's right end at the top right.
  std::ofstream(dir / "script.json") << R"({ "events": [
    { "frame": 30, "device": "Mouse", "control": "position", "position": [640, 60] },
    { "frame": 31, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 33, "device": "Mouse", "control": "left", "value": 0 },
    { "frame": 150, "device": "Keyboard", "control": "tab" },
    { "frame": 152, "device": "Keyboard", "control": "tab", "value": 0 },
    { "frame": 210, "device": "Mouse", "control": "position", "position": [79, 530] },
    { "frame": 211, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 213, "device": "Mouse", "control": "left", "value": 0 },
    { "frame": 260, "device": "Mouse", "control": "position", "position": [420, 98] },
    { "frame": 261, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 263, "device": "Mouse", "control": "left", "value": 0 },
    { "frame": 310, "device": "Mouse", "control": "position", "position": [1120, 578] },
    { "frame": 311, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 313, "device": "Mouse", "control": "left", "value": 0 },
    { "frame": 330, "device": "Mouse", "control": "position", "position": [420, 98] },
    { "frame": 331, "device": "Mouse", "control": "left", "value": 1 },
    { "frame": 333, "device": "Mouse", "control": "left", "value": 0 } ] })";
  std::string log = dir / "run.log";
  std::string cmd = Exe() + " --headless --frames 380 --fixed-dt 0.0166667 --trace --input " + (dir / "script.json") +
                    " --data-dir " + (dir / "data") + " --cloud-dir " + (dir / "cloud") + " --log " + log +
                    " --screenshot 200:" + (dir / "open.png") + " --screenshot 300:" + (dir / "settings.png") +
                    " --screenshot 320:" + (dir / "larger.png") + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream in(log);
  std::vector<std::string> pages;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("T: Diary page shown: ", 0) == 0) pages.push_back(l.substr(21));
    // Level 01's frog is no player facade yet: the camera says so on each load.
    if (l.rfind("E: ", 0) == 0) {
      EXPECT_NE(l.find("Missing reference for type PlayerEventHandler"), std::string::npos) << l;
    }
  }
  const std::vector<std::string> expected = {"level01", "menu", "settings", "menu"};
  EXPECT_EQ(pages, expected);

  std::ifstream settingsFile(dir / "data/pondwanderaccessibility.json");
  std::stringstream settings;
  settings << settingsFile.rdbuf();
  const std::string key = "\"_textSizeMultiplier\":";
  size_t at = settings.str().find(key);
  ASSERT_NE(at, std::string::npos) << settings.str();
  EXPECT_GT(std::stof(settings.str().substr(at + key.size())), 1.4f) << settings.str();
  EXPECT_GT(DifferingPixels(dir / "settings.png", dir / "larger.png", kTextSizeLabel), 100)
      << "the settings page's labels keep their size";

  ASSERT_TRUE(Crop(dir / "open.png", dir / "open_book.png", kBook));
  ExpectMatchesReference(dir / "open_book.png", kReference);
}

}  // namespace
