#pragma once
// A PNG file read as ARGB8888 pixels, for whole-game tests that look at screenshots.
// The including test links SDL2 and SDL2_image.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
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
