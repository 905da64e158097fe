#pragma once
// Comparing a headless screenshot with a committed reference picture, within the
// tolerance of font rasteriser builds: glyph edges may differ by a few levels, but
// anything that moves a sprite or changes a colour exceeds it. The including test
// links SDL2 and SDL2_image.
//
// To accept a deliberate change of a picture, run the test with
// PW_UPDATE_SCREENSHOT=1: ExpectMatchesReference then writes the new reference instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/png_image.h"

// Expects `shot` to match `reference`: at most one pixel in 500 differs by more than
// 16 levels in a channel, and the mean of each pixel's worst channel difference is below 1.
inline void ExpectMatchesReference(const std::string& shot, const std::string& reference) {
  if (std::getenv("PW_UPDATE_SCREENSHOT")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    GTEST_SKIP() << "reference rewritten: " << reference;
  }
  PngImage got(shot), want(reference);
  ASSERT_NE(got.s, nullptr) << "no picture at " << shot;
  ASSERT_NE(want.s, nullptr) << "no reference at " << reference;
  ASSERT_EQ(got.s->w, want.s->w);
  ASSERT_EQ(got.s->h, want.s->h);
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
}
