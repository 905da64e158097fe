#pragma once
// The screen settings: the usable resolutions, the persistent service that applies
// the stored resolution and mode and lets the settings page preview, apply,
// confirm or revert another, and the overlay that asks whether to keep an applied
// preview and reverts it on its own after a few seconds.

#include <vector>

#include "foundation/singleton.h"
#include "persistence/accessibility.h"
#include "platform/content/content.h"
#include "platform/device/device.h"

// The platform's screen modes. The game uses the full-screen window and the plain
// window; every mode but the plain window counts as full screen.
enum class FullScreenMode { ExclusiveFullScreen = 0, FullScreenWindow = 1, MaximizedWindow = 2, Windowed = 3 };
template <>
struct EnumNames<FullScreenMode> {
  static constexpr bool defined = true;
  static constexpr std::pair<const char*, int> names[] = {
      {"ExclusiveFullScreen", 0}, {"FullScreenWindow", 1}, {"MaximizedWindow", 2}, {"Windowed", 3}};
};

// The resolutions the settings offer, taken from the device when made: every
// supported one wider than 512 and taller than 256 pixels, in the platform's
// order, only the first of each size (so one refresh rate per size).
class ResolutionsProvider {
 public:
  ResolutionsProvider();

  const std::vector<Resolution>& GetResolutions() const { return _applicable; }
  // The first usable resolution of that size and true; none: a zero resolution and false.
  bool TryGetResolution(int width, int height, Resolution& resolution) const;

 private:
  std::vector<Resolution> _supported;   // the platform's list as it answered
  std::vector<Resolution> _applicable;  // the usable ones
};

// Owns the screen resolution and mode (persistent). The stored values are applied
// at its first frame (or when the settings are loaded); the settings page then
// previews another resolution or mode, applies the preview, and confirms or
// reverts it. `_current` differs from `_confirmed` only between a preview and the
// following Confirm or Revert.
class GraphicsHandler : public Singleton<GraphicsHandler> {
 public:
  // A resolution with a screen mode. A zero resolution stands for "none chosen".
  struct GraphicsBundle {
    ::Resolution Resolution;
    ::FullScreenMode FullScreenMode = ::FullScreenMode::ExclusiveFullScreen;
    GraphicsBundle() = default;
    GraphicsBundle(::Resolution resolution, ::FullScreenMode mode) : Resolution(resolution), FullScreenMode(mode) {}
    bool HasResolution() const { return Resolution.width > 0 && Resolution.height > 0; }
  };

  Ref<AccessibilitySettings> _accessibilitySettings;  // the settings asset (none: the settings handler's)
  std::vector<Resolution> _applicable;                // usable resolutions, taken when the stored values are applied
  GraphicsBundle _current;                            // the previewed resolution and mode
  GraphicsBundle _confirmed;                          // the confirmed resolution and mode
  Event<> OnPreviewApplied;                           // after ApplyPreview
  Event<> OnConfirmed;                                // after Confirm
  Event<> OnReverted;                                 // after Revert

  template <class B>
  static void Describe(B& t) {
    Singleton<GraphicsHandler>::Describe(t);
    t.Field("_accessibilitySettings", &GraphicsHandler::_accessibilitySettings);
    t.Operation("ApplyData", &GraphicsHandler::ApplyData);
    t.Operation("PreviewFullscreen", &GraphicsHandler::PreviewFullscreen);
    t.Operation("NextResolution", &GraphicsHandler::NextResolution);
    t.Operation("PreviousResolution", &GraphicsHandler::PreviousResolution);
    t.Operation("ApplyPreview", &GraphicsHandler::ApplyPreview);
    t.Operation("Confirm", &GraphicsHandler::Confirm);
    t.Operation("Revert", &GraphicsHandler::Revert);
  }

  void Start() override;

  // Full screen: the full-screen window; otherwise the plain window.
  static FullScreenMode GetFullscreenMode(bool fullScreen);
  static bool IsFullscreenMode(FullScreenMode mode) { return mode != FullScreenMode::Windowed; }

  // Takes the usable list anew; when it holds the stored size, that size and the
  // stored mode become both previewed and confirmed and the screen is set to them
  // (otherwise nothing changes). Stops waiting for the settings to load.
  void ApplyData();
  // Previews a mode; nothing is applied yet.
  void PreviewFullscreen(bool fullScreen);
  // Previews the first usable resolution of that size (none: unchanged). With no
  // usable list yet, the start-up step runs first.
  void PreviewResolution(int width, int height);
  // Previews the next usable resolution after the previewed one (the first after
  // the last, or when the previewed one is not listed) and returns it. With no
  // usable resolution the preview stays and is returned.
  ::Resolution NextResolution();
  // The same backwards: the last before the first, also when not listed.
  ::Resolution PreviousResolution();
  // Sets the screen to the preview; raises OnPreviewApplied. A preview without a
  // resolution (the stored size is not listed and none was chosen) takes the
  // screen's current size, so a change of mode alone still applies.
  void ApplyPreview();
  // The preview becomes the confirmed setting; raises OnConfirmed.
  void Confirm();
  // The preview returns to the confirmed setting and the screen is set to it (with
  // nothing confirmed yet, to the screen as found at start); raises OnReverted.
  void Revert();

  // The confirmed resolution (zero when none was applied).
  ::Resolution GetResolution() const { return _confirmed.Resolution; }
  // Whether the confirmed mode is not the plain window.
  bool IsFullscreen() const { return IsFullscreenMode(_confirmed.FullScreenMode); }

 private:
  // ApplyData now when the settings are loaded, else once they are.
  void StartUp();
  ::Resolution StepResolution(int direction);
  // The window's size, else the render surface's.
  static ::Resolution ScreenSize();
  // A bundle without a resolution keeps the screen's size.
  static void SetScreen(const GraphicsBundle& bundle);
  GraphicsBundle screenAsFound_;  // when the stored size is not listed: the screen before any preview
  Subscription initialized_;
};

// Asks whether to keep the screen settings after a preview is applied, and reverts
// them when the player does not answer within five seconds. The overlay
// is made from `_canvasTemplate` the first time and reused; its buttons named
// "Confirm" and "Revert" are wired to the operations of the same names.
class KeepGraphicsOverlayHandler : public Component {
 public:
  static constexpr const char* ConfirmButtonName = "Confirm";
  static constexpr const char* RevertButtonName = "Revert";
  static constexpr float RevertDelay = 5.0f;  // seconds of scaled time before the preview is reverted

  TemplateRef _canvasTemplate;  // the overlay

  template <class B>
  static void Describe(B& t) {
    t.Field("_canvasTemplate", &KeepGraphicsOverlayHandler::_canvasTemplate);
    t.Operation("SetCanvasActive", &KeepGraphicsOverlayHandler::SetCanvasActive);
    t.Operation("Confirm", &KeepGraphicsOverlayHandler::Confirm);
    t.Operation("Revert", &KeepGraphicsOverlayHandler::Revert);
    t.Operation("Hide", &KeepGraphicsOverlayHandler::Hide);
  }

  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationQuit() override { _isQuitting = true; }

  // Shows the overlay and restarts the countdown.
  void SetCanvasActive();
  // Keeps the previewed settings, then hides.
  void Confirm();
  // Returns to the confirmed settings, then hides.
  void Revert();
  // Stops the countdown and hides the overlay.
  void Hide();

  SceneObject* Overlay() const { return _instance.Get(); }
  bool IsCountingDown() const { return _confirmationRoutine.IsRunning(); }

 private:
  Routine Countdown();
  void WireButtons(SceneObject& overlay);
  Ref<SceneObject> _instance;
  RoutineHandle _confirmationRoutine;
  bool _isQuitting = false;
  bool reportedTemplate_ = false;
  Subscription previewApplied_;
  SubscriptionSet buttonSubs_;  // the overlay's buttons, for the overlay's whole life
};
