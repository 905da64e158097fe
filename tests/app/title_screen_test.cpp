// The game opens on a picture: the first scene of the shipped content, rendered
// headless, is neither black nor a flat colour. No reference image: the content
// keeps changing, so only the properties every real title screen has are checked.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/executable.h"
#include "support/png_image.h"

namespace {


// Colours with 4 bits per channel, so anti-aliased edges do not count as variety.
uint32_t Coarse(uint32_t rgb) { return (rgb >> 4 & 0x0F0F0F); }

TEST(TitleScreen, FirstSceneRendersAPictureNotABlankScreen) {
  auto dir = std::filesystem::temp_directory_path() / ("pondwander-title-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string shot = (dir / "title.png").string(), log = (dir / "run.log").string();
  // Frame 60 is one second in: whatever eases in at the start has arrived.
  std::string cmd = Exe() + " --headless --frames 61 --fixed-dt 0.0166667 --data-dir " + (dir / "data").string() +
                    " --log " + log + " --screenshot 60:" + shot + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("E: "), std::string::npos) << text.str();
  ASSERT_TRUE(std::filesystem::exists(shot)) << text.str();

  PngImage image(shot);
  ASSERT_NE(image.s, nullptr);
  const int w = image.s->w, h = image.s->h;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);

  std::set<uint32_t> colours;
  double luminance = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = image.At(x, y);
      colours.insert(Coarse(c));
      luminance += 0.299 * (c >> 16 & 0xFF) + 0.587 * (c >> 8 & 0xFF) + 0.114 * (c & 0xFF);
    }
  EXPECT_GE(colours.size(), 24u) << "the frame has hardly any colours";
  EXPECT_GT(luminance / (double(w) * h), 40.0) << "the frame is (nearly) black";

  // The middle ninth of the screen, where a title screen shows something, is not one flat colour.
  std::map<uint32_t, long> centre;
  long count = 0;
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x, ++count) ++centre[Coarse(image.At(x, y))];
  long most = 0;
  for (auto& [colour, n] : centre) most = std::max(most, n);
  EXPECT_GE(centre.size(), 8u) << "the centre of the screen is (nearly) one colour";
  EXPECT_LT(double(most) / double(count), 0.8) << "the centre of the screen is mostly one colour";
  std::filesystem::remove_all(dir);
}

}  // namespace
