// The engine modules of a run. One block per module.
#include "app/app.h"
#include "platform/window/window.h"

AppSystems::AppSystems(AppContext& context) : context_(context) {
  const AppOptions& o = context_.options;

  // --- window: the SDL window and event pump (windowed runs only)
  if (!o.headless) {
    Window* w = Keep(std::make_unique<Window>(context_.engine));
    if (!w->Ok()) Log::Warning("pondwander: no window could be opened; running without one");
  }
}

AppSystems::~AppSystems() {
  // Reverse order of creation.
  while (!owned_.empty()) owned_.pop_back();
}

void AppSystems::AfterFrame(int64_t frame) {
  for (auto& f : afterFrame_) f(frame);
}
