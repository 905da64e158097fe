#pragma once
// The game window and the platform event pump (SDL2).
//
// One Window exists in windowed runs; headless runs have none. It polls SDL's
// events first thing in every frame and hands each to the subscribers of
// OnPlatformEvent (the input, device and UI layers translate them), and
// answers a close request by quitting the engine.

#include <SDL.h>

#include <string>

#include "platform/core/core.h"

struct WindowConfig {
  std::string title = "Pondwander";
  int width = 1280;   // pixels
  int height = 720;   // pixels
  bool resizable = true;
  bool fullscreen = false;
};

class Window final : public EngineSystem {
 public:
  // Initialises SDL video and opens the window; Ok() tells whether it worked.
  Window(Engine& engine, WindowConfig config = {});
  ~Window() override;
  static Window* Current() { return s_current; }

  bool Ok() const { return window_ != nullptr; }
  SDL_Window* Handle() const { return window_; }
  int Width() const;
  int Height() const;

  // Every SDL event, in the order polled.
  Event<const SDL_Event&> OnPlatformEvent;

  int Order() const override { return -1000; }
  void OnPollEvents() override;

 private:
  static Window* s_current;
  Engine& engine_;
  SDL_Window* window_ = nullptr;
};
