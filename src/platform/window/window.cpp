#include "platform/window/window.h"

#include <cstring>

Window* Window::s_current = nullptr;

Window::Window(Engine& engine, WindowConfig config) : engine_(engine) {
  // A window without focus would otherwise drop game-controller input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("Window: SDL video could not start: ") + SDL_GetError());
    return;
  }
  // Without a display SDL falls back on a driver that shows nothing, and the game
  // would run unseen. Such a driver serves only when it is asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
    Log::Error("Window: no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?)");
    return;
  }
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (!window_) {
    Log::Error(std::string("Window: could not open a window: ") + SDL_GetError());
    return;
  }
  s_current = this;
  engine_.AddSystem(this);
}

Window::~Window() {
  engine_.RemoveSystem(this);
  if (s_current == this) s_current = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::Width() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::Height() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void Window::OnPollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    OnPlatformEvent.Raise(e);
    if (e.type == SDL_QUIT) engine_.Quit();
  }
}
