#pragma once
// A PNG file read as ARGB8888 pixels, for whole-game tests that look at screenshots.
// The including test links SDL2 and SDL2_image.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>

struct PngImage {
  SDL_Surface* s = nullptr;  // null when the file could not be read
  explicit PngImage(const std::string& path) {
    if (SDL_Surface* raw = IMG_Load(path.c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~PngImage() {
    if (s) SDL_FreeSurface(s);
  }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  // The pixel at (x, y) from the top-left, as 0xAARRGGBB.
  uint32_t At(int x, int y) const {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
  }
};

// A rectangle of a picture in pixels from the top-left.
struct PixelRegion {
  int x, y, w, h;
};

// Pixels of `region` that differ by more than 32 levels in some channel between two
// pictures; -1 when one cannot be read.
inline long DifferingPixels(const std::string& a, const std::string& b, PixelRegion region) {
  PngImage first(a), second(b);
  if (!first.s || !second.s) return -1;
  long differing = 0;
  for (int y = region.y; y < region.y + region.h; ++y)
    for (int x = region.x; x < region.x + region.w; ++x) {
      uint32_t p = first.At(x, y), q = second.At(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) > 32) {
          ++differing;
          break;
        }
    }
  return differing;
}
