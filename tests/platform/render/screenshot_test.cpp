// The headless executable renders an authored scene off-screen to a PNG that
// matches the committed reference within a small tolerance.
//
// To accept a deliberate change of the picture, run the test with
// PW_UPDATE_SCREENSHOT=1: it then writes the new reference instead.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/executable.h"
#include "support/png_image.h"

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

  if (std::getenv("PW_UPDATE_SCREENSHOT")) {
    std::filesystem::copy_file(shot, kReference, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference rewritten";
  }

  PngImage got(shot), want(kReference);
  ASSERT_NE(got.s, nullptr);
  ASSERT_NE(want.s, nullptr) << "no reference at " << kReference;
  ASSERT_EQ(got.s->w, want.s->w);
  ASSERT_EQ(got.s->h, want.s->h);
  // Tolerance: glyph edges may differ by a few levels between font rasteriser
  // builds; anything that moves a sprite or changes a colour exceeds it.
  long differing = 0;
  double total = 0;
  for (int y = 0; y < got.s->h; ++y)
    for (int x = 0; x < got.s->w; ++x) {
      uint32_t a = got.At(x, y), b = want.At(x, y);
      int worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      total += worst;
      if (worst > 16) ++differing;
    }
  long pixels = long(got.s->w) * got.s->h;
  EXPECT_LE(differing, pixels / 500) << differing << " of " << pixels << " pixels differ by more than 16 levels";
  EXPECT_LT(total / pixels, 1.0) << "mean difference per pixel";
  std::filesystem::remove_all(dir);
}

}  // namespace
