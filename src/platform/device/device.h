#pragma once
// The device and the application: window and screen resolutions, full-screen
// mode, DPI, focus and pause notifications, battery, network reachability, the
// version string, quitting, system features and opening a web address.
//
// Everything is static and main-thread only. The DeviceSystem (made by the
// executable) turns window events into focus and pause notifications for every
// component (Component::OnApplicationFocus / OnApplicationPause) and raises the
// events below. Tests override what the machine would report.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/core.h"

enum class BatteryStatus { Unknown = 0, Charging = 1, Discharging = 2, NotCharging = 3, Full = 4 };
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

struct Resolution {
  int width = 0, height = 0;  // pixels
  int refreshRate = 0;        // Hz, 0 when unknown
  bool operator==(const Resolution&) const = default;
};

// What the device reports of itself, read from content/device.json:
//   { "systemFeatures": [ ] }
struct DeviceConfig {
  std::vector<std::string> systemFeatures;  // features HasSystemFeature reports as present
};

class Device {
 public:
  // Reads the features; a missing file means none (an error is logged only for a
  // file that exists but is broken).
  static bool LoadConfig(const std::string& path);
  static void Configure(DeviceConfig config);
  static const DeviceConfig& Config();

  // --- battery (SDL power info)
  static BatteryStatus GetBatteryStatus();
  // 0..1, or -1 when unknown.
  static float BatteryLevel();
  // Replaces what the machine reports (tests, energy saver checks); nullopt restores it.
  static void OverrideBattery(std::optional<BatteryStatus> status, float level = -1);

  // --- screen and window
  // The display modes of the primary display, unique sizes, smallest first; the
  // current window size alone when the display cannot be asked. With an override,
  // the overriding list exactly as given.
  static std::vector<Resolution> Resolutions();
  // Makes Resolutions() answer `list` unchanged, in its order and with repeated
  // sizes (a platform lists one size once per refresh rate), for tests and
  // headless runs; nullopt restores the display's own list.
  static void OverrideResolutions(std::optional<std::vector<Resolution>> list);
  static Resolution CurrentResolution();
  // Resizes the window (or switches to a full-screen display mode) and reports
  // whether it worked; without a window only the requested values are remembered.
  static bool SetResolution(int width, int height, bool fullScreen);
  static bool IsFullScreen();
  static void SetFullScreen(bool fullScreen);
  // Dots per inch of the primary display, 0 when not reported.
  static float Dpi();
  static void OverrideDpi(std::optional<float> dpi);

  // --- application state
  static bool HasFocus();
  static bool IsPaused();
  static Event<bool> OnFocusChanged;  // true when focus was gained
  static Event<bool> OnPauseChanged;  // true when the application was paused
  // Feeds a focus or pause change (the DeviceSystem does, from window events);
  // a repeat of the current state is ignored.
  static void SetFocus(bool focused);
  static void SetPaused(bool paused);

  // --- network: reachable when a non-loopback interface is up with an address.
  static NetworkReachability InternetReachability();
  static void OverrideReachability(std::optional<NetworkReachability> r);

  // --- platform
  // The Android system feature query: false unless the feature is configured.
  static bool HasSystemFeature(const std::string& name);
  // The game's version ("0.1.0").
  static std::string Version();
  // Asks the engine to quit after the current frame.
  static void Quit();

  // Opens a web address in the browser: `xdg-open` started directly (no shell) with
  // the address as its one argument. Anything but a plain web address is refused
  // with a warning. Returns whether it was handed on.
  static bool OpenURL(const std::string& url);
  // Whether OpenURL opens it: "http://" or "https://" followed by printable ASCII
  // without spaces, quotes or backslashes, at most 2048 characters.
  static bool IsWebAddress(const std::string& url);
  // Replaces the browser launch (tests); null restores xdg-open.
  static void SetUrlOpener(std::function<bool(const std::string&)> opener);

  // Clears every override and the configuration (tests).
  static void Reset();
};

// Hooks the device layer into the frame: window events become focus and pause
// notifications, and finished browser processes are reaped.
class DeviceSystem final : public EngineSystem {
 public:
  explicit DeviceSystem(Engine& engine);
  ~DeviceSystem() override;
  void OnFrameEnd() override;

 private:
  Engine& engine_;
  Subscription windowEvents_, focus_, pause_;
};
