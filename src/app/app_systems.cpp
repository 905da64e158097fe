// The engine modules of a run. One block per module.
#include "app/app.h"
#include "persistence/accessibility.h"
#include "platform/device/device.h"
#include "platform/localization/localization.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/services/services.h"
#include "platform/storage/storage.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/window/window.h"

AppSystems::AppSystems(AppContext& context) : context_(context) {
  const AppOptions& o = context_.options;

  // --- window: the SDL window and event pump (windowed runs only)
  if (!o.headless) {
    Window* w = Keep(std::make_unique<Window>(context_.engine));
    // A windowed run without a window would play unseen: it does not start.
    if (!w->Ok()) {
      Log::Error("pondwander: no window could be opened; start with --headless to run without one");
      ready_ = false;
    }
  }

  // --- render: draws the cameras and overlays into the window; headless runs draw
  // only for --screenshot FRAME:FILE.png (off-screen, software renderer)
  {
    RenderConfig rc;
    rc.headless = o.headless || !Window::Current() || !Window::Current()->Ok();
    if (!rc.headless) rc.nativeWindow = Window::Current()->Handle();
    RenderSystem* render = Keep(std::make_unique<RenderSystem>(rc));
    context_.engine.AddSystem(render);
    // Each --screenshot is taken after its frame; the check of the ones never
    // reached is Finish's.
    shotsWritten_.assign(o.screenshots.size(), false);
    for (size_t i = 0; i < o.screenshots.size(); ++i) {
      afterFrame_.push_back([this, render, i](int64_t frame) {
        const AppOptions::Screenshot& shot = context_.options.screenshots[i];
        if (frame != shot.frame) return;
        shotsWritten_[i] = true;
        if (render->SaveScreenshot(shot.path))
          Log::Info("pondwander: screenshot of frame " + std::to_string(frame) + " written to " + shot.path);
        else
          shotFailed_ = true;  // the renderer logged why
      });
    }
  }

  // --- storage and services: the data folder (--data-dir), the cloud folder
  // (--cloud-dir), the file cipher's key and vector (authored settings), and the
  // platform services stand-in pumped after Update.
  {
    StorageConfig sc;
    sc.dataDir = o.dataDir;
    sc.cloudDir = o.Get("cloud-dir");
    Storage::Configure(sc);
    std::string error;
    if (!Storage::LoadCryptoSettings(context_.content.PathOf("settings/storage.json"), &error))
      Log::Error("storage: " + error + "; encrypted files cannot be read or written");
    struct Pumped {
      Engine& engine;
      PlatformServices services;
      explicit Pumped(Engine& e) : engine(e) { engine.AddSystem(&services); }
      ~Pumped() { engine.RemoveSystem(&services); }
    };
    Keep(std::make_unique<Pumped>(context_.engine));
    // A new settings record takes the render surface's size as its resolution.
    AccessibilityData::SetScreenSizeQuery([] { return AccessibilityData::ScreenSize{Screen::Width(), Screen::Height()}; });
  }
  // --- navigation: the navigation mesh, links, obstacles; agents step in OnAfterUpdate
  context_.engine.AddSystem(Keep(std::make_unique<NavigationSystem>()));

  // --- physics: the 2D and 3D contact worlds; they step in OnFixedStep
  PhysicsSystem* physics = Keep(std::make_unique<PhysicsSystem>());
  context_.engine.AddSystem(physics);

  // --- localization: locales and string tables from <content>/strings
  {
    LocalizationConfig lc;
    lc.folder = context_.content.PathOf("strings");
    Localization::Initialize(lc);
  }

  // --- device: system features from content/device.json;
  // window focus and minimising reach components as focus and pause
  {
    Device::LoadConfig(context_.content.PathOf("device.json"));
    DeviceSystem* device = Keep(std::make_unique<DeviceSystem>(context_.engine));
    context_.engine.AddSystem(device);
  }

  // --- ui: canvas layout after LateUpdate, drawn as a render overlay; input fed to the event system
  {
    UiSystem* ui = Keep(std::make_unique<UiSystem>());
    context_.engine.AddSystem(ui);
    // Pointer, navigation, submit and cancel from the input system (joined on its first frame).
    context_.engine.AddSystem(Keep(std::make_unique<UiInputModule>()));
  }

  // --- audio: the mixer on the SDL output in a window (and headless with
  // --audio-device, which also lets scheduled sounds finish before exit); the
  // virtual device, advanced by the frame clock, in other headless runs
  {
    AudioEngineConfig ac;
    ac.realDevice = !o.headless || o.Has("audio-device");
    if (o.headless && o.Has("audio-device")) ac.drainOnExitSeconds = 10;
    Keep(std::make_unique<AudioEngine>(context_.engine, ac));
  }

  // --- input: devices, actions, the --input script replayed through the synthetic device
  {
    InputSystemConfig ic;
    ic.scriptPath = o.inputScript;
    ic.logActions = o.Has("log-input");
    ic.gameControllers = Window::Current() != nullptr;
    InputEngineSystem* input = Keep(std::make_unique<InputEngineSystem>(context_.engine, ic));
    if (!input->Ok()) ready_ = false;  // the script is what the run is for; the reason is logged
    if (Window* w = Window::Current())
      input->KeepFeed(w->OnPlatformEvent.Subscribe(
          [input, w](const SDL_Event& e) { input->FeedSdlEvent(e, w->Width(), w->Height()); }));
  }

  // --- physics taps: a press of the left mouse button or a finger that begins and
  // ends on the same collider (through the main camera) reaches that object's
  // components as OnColliderTapped
  if (InputSystem* input = InputSystem::Current()) {
    struct TapFeed {
      Subscription events;
    };
    auto feed = std::make_unique<TapFeed>();
    feed->events = input->OnEvent.Subscribe([physics](const InputEvent& e) {
      bool mouse = e.type == InputEventType::MouseButton && e.control == "left" && !e.fromTouch;
      bool touch = e.type == InputEventType::Touch && e.finger == 0 && e.phase != TouchPhase::Moved;
      Camera* camera = Camera::Main();
      if ((!mouse && !touch) || !camera) return;
      bool down = mouse ? e.pressed : e.phase == TouchPhase::Began;
      Ray ray = camera->ScreenPointToRay(Vector3{e.position.x, e.position.y, 0});
      if (down) physics->PointerPressed(ray);
      else physics->PointerReleased(ray);
    });
    Keep(std::move(feed));
  }
}

AppSystems::~AppSystems() {
  // Reverse order of creation.
  while (!owned_.empty()) owned_.pop_back();
}

void AppSystems::AfterFrame(int64_t frame) {
  for (auto& f : afterFrame_) f(frame);
}

bool AppSystems::Finish() {
  bool ok = !shotFailed_;
  for (size_t i = 0; i < shotsWritten_.size(); ++i) {
    if (shotsWritten_[i]) continue;
    const AppOptions::Screenshot& shot = context_.options.screenshots[i];
    Log::Error("pondwander: the run ended before the --screenshot frame " + std::to_string(shot.frame) + "; " +
               shot.path + " not written");
    ok = false;
  }
  return ok;
}
