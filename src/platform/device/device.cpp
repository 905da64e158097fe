/*
 * Answers questions about the battery, screen, focus, network and platform, and opens web
 * addresses in the browser. All functions share one static state that holds the configuration, the
 * last requested screen settings and optional overrides, which win over the real system when set.
 * DeviceSystem links this to the engine: window events change focus and pause, a real change
 * raises an event, and the system passes that on to the engine. At the end of each frame it also
 * collects browser launcher processes that have exited.
 */
#include "platform/device/device.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/window/window.h"

#ifndef PW_VERSION
#define PW_VERSION "0.0.0"
#endif

extern char** environ;

namespace {

struct State {
  DeviceConfig config;
  // Here and below, an empty optional means that the real system is asked.
  std::optional<BatteryStatus> batteryOverride;
  float batteryLevelOverride = -1;
  std::optional<float> dpiOverride;
  std::optional<NetworkReachability> reachabilityOverride;
  std::optional<std::vector<Resolution>> resolutionsOverride;
  std::function<bool(const std::string&)> opener;
  bool focused = true, paused = false;
  // Remembered when there is no window to apply them to.
  Resolution requested;
  bool fullScreen = false;
  std::vector<pid_t> children;  // browser launches still to be reaped
};

State& S() {
  static State s;
  return s;
}

const std::string kTag = "[Device] ";

// Null when there is no window or it is not Ok; callers then use the remembered settings.
SDL_Window* NativeWindow() {
  Window* w = Window::Current();
  return w && w->Ok() ? w->Handle() : nullptr;
}

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool LaunchBrowser(const std::string& url) {
  // posix_spawnp runs xdg-open directly with the address as its only argument.
  std::string program = "xdg-open";
  // posix_spawnp expects a null-terminated array of non-const pointers. Both strings outlive the
  // call.
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    // posix_spawnp returns the error code itself, so errno is not consulted. A zero result only
    // means that the process was started, not that a page opened.
    Log::Warning(kTag + "Cannot start xdg-open: " + std::strerror(rc));
    return false;
  }
  // Kept so that OnFrameEnd can wait for it; an exited child stays a zombie until then.
  S().children.push_back(pid);
  return true;
}

}  // namespace

Event<bool> Device::OnFocusChanged;
Event<bool> Device::OnPauseChanged;

// A missing file is normal and gives the default configuration with true. Text that is not a JSON
// object also gives the defaults, but returns false.
bool Device::LoadConfig(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Configure({});
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The last argument turns exceptions off; bad text comes back as a discarded value, checked
  // below.
  nlohmann::json j = nlohmann::json::parse(buffer.str(), nullptr, false);
  DeviceConfig c;
  if (j.is_discarded() || !j.is_object()) {
    Log::Error(kTag + path + ": expected a JSON object");
    Configure({});
    return false;
  }
  bool ok = true;
  auto readList = [&](const char* key, std::vector<std::string>& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_array()) {
      Log::Error(kTag + path + ": \"" + key + "\" must be an array of strings");
      ok = false;
      return;
    }
    // Wrong entries are skipped and the rest kept: ["a", 5, "b"] stores a and b, yet the result is
    // false.
    for (auto& e : j[key]) {
      if (e.is_string()) out.push_back(e.get<std::string>());
      else {
        Log::Error(kTag + path + ": \"" + key + "\" must hold only strings");
        ok = false;
      }
    }
  };
  readList("systemFeatures", c.systemFeatures);
  Configure(std::move(c));
  return ok;
}

void Device::Configure(DeviceConfig config) { S().config = std::move(config); }
const DeviceConfig& Device::Config() { return S().config; }

// --- battery

BatteryStatus Device::GetBatteryStatus() {
  if (S().batteryOverride) return *S().batteryOverride;
  int secs = -1, pct = -1;
  switch (SDL_GetPowerInfo(&secs, &pct)) {
    case SDL_POWERSTATE_ON_BATTERY: return BatteryStatus::Discharging;
    case SDL_POWERSTATE_NO_BATTERY: return BatteryStatus::NotCharging;  // on mains, nothing to charge
    case SDL_POWERSTATE_CHARGING: return BatteryStatus::Charging;
    case SDL_POWERSTATE_CHARGED: return BatteryStatus::Full;
    default: return BatteryStatus::Unknown;
  }
}

float Device::BatteryLevel() {
  // The level override counts only while a status override is set, and its -1 default means
  // unknown.
  if (S().batteryOverride) return S().batteryLevelOverride;
  int secs = -1, pct = -1;
  SDL_GetPowerInfo(&secs, &pct);
  // SDL reports whole percent, or -1 if unknown: 55 becomes 0.55.
  return pct < 0 ? -1.0f : static_cast<float>(pct) / 100.0f;
}

void Device::OverrideBattery(std::optional<BatteryStatus> status, float level) {
  S().batteryOverride = status;
  S().batteryLevelOverride = level;
}

// --- screen

std::vector<Resolution> Device::Resolutions() {
  if (S().resolutionsOverride) return *S().resolutionsOverride;
  std::vector<Resolution> out;
  if (VideoUp()) {
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
      Resolution r{m.w, m.h, m.refresh_rate};
      auto same = std::find_if(out.begin(), out.end(),
                               [&](const Resolution& o) { return o.width == r.width && o.height == r.height; });
      // Modes that differ only in refresh rate share one entry with the highest rate: 1920x1080 at
      // 60 and 144 Hz is listed once, at 144.
      if (same == out.end()) out.push_back(r);
      else same->refreshRate = std::max(same->refreshRate, r.refreshRate);
    }
  }
  // Without video or usable modes, the list still holds one entry.
  if (out.empty()) out.push_back(CurrentResolution());
  std::sort(out.begin(), out.end(), [](const Resolution& a, const Resolution& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  return out;
}

void Device::OverrideResolutions(std::optional<std::vector<Resolution>> list) {
  S().resolutionsOverride = std::move(list);
}

Resolution Device::CurrentResolution() {
  if (SDL_Window* w = NativeWindow()) {
    Resolution r;
    // The size is that of the window, not of the display; only the refresh rate comes from display
    // 0.
    SDL_GetWindowSize(w, &r.width, &r.height);
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) == 0) r.refreshRate = m.refresh_rate;
    return r;
  }
  return S().requested;
}

bool Device::SetResolution(int width, int height, bool fullScreen) {
  if (width <= 0 || height <= 0) {
    Log::Warning(kTag + "Ignoring resolution " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  // Stored before the window is touched, so CurrentResolution and IsFullScreen can answer without
  // a window. In that case nothing else is done and the call succeeds.
  S().requested = Resolution{width, height, 0};
  S().fullScreen = fullScreen;
  SDL_Window* w = NativeWindow();
  if (!w) return true;
  if (fullScreen) {
    // A refresh rate of 0 leaves the choice to SDL. The mode is set before entering full screen,
    // which then uses it.
    SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, width, height, 0, nullptr}, got;
    if (SDL_GetClosestDisplayMode(0, &want, &got)) SDL_SetWindowDisplayMode(w, &got);
    SDL_SetWindowSize(w, width, height);
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0) {
      Log::Warning(kTag + std::string("Full screen failed: ") + SDL_GetError());
      return false;
    }
  } else {
    // Leaves full screen first so that the size applies to the normal window. A failure here is
    // only logged.
    if (SDL_SetWindowFullscreen(w, 0) != 0) Log::Warning(kTag + std::string("Leaving full screen failed: ") + SDL_GetError());
    SDL_SetWindowSize(w, width, height);
  }
  return true;
}

bool Device::IsFullScreen() {
  if (SDL_Window* w = NativeWindow())
    return (SDL_GetWindowFlags(w) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  return S().fullScreen;
}

void Device::SetFullScreen(bool fullScreen) {
  Resolution r = CurrentResolution();
  // With no window and no earlier request the size is unknown and SetResolution would refuse it,
  // so just the wish is stored.
  if (r.width <= 0 || r.height <= 0) {
    S().fullScreen = fullScreen;
    return;
  }
  SetResolution(r.width, r.height, fullScreen);
}

float Device::Dpi() {
  if (S().dpiOverride) return *S().dpiOverride;
  if (!VideoUp()) return 0;
  float ddpi = 0;
  // 0 stands for unknown. The negated comparison also rejects NaN.
  if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0 || !(ddpi > 0)) return 0;
  return ddpi;
}

void Device::OverrideDpi(std::optional<float> dpi) { S().dpiOverride = dpi; }

// --- application state

bool Device::HasFocus() { return S().focused; }
bool Device::IsPaused() { return S().paused; }

void Device::SetFocus(bool focused) {
  // Only real changes raise the event, so repeated window messages reach listeners once. The new
  // value is stored before raising, so a listener calling HasFocus sees it.
  if (S().focused == focused) return;
  S().focused = focused;
  OnFocusChanged.Raise(focused);
}

void Device::SetPaused(bool paused) {
  if (S().paused == paused) return;
  S().paused = paused;
  OnPauseChanged.Raise(paused);
}

// --- network

NetworkReachability Device::InternetReachability() {
  if (S().reachabilityOverride) return *S().reachabilityOverride;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  // One running interface other than loopback, with an IPv4 or IPv6 address, is enough. Nothing is
  // sent, so this shows a network connection and not that the internet answers.
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
    int family = a->ifa_addr->sa_family;
    if (family == AF_INET || family == AF_INET6) {
      up = true;
      break;
    }
  }
  // The loop breaks instead of returning so that the list is freed on both outcomes.
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Device::OverrideReachability(std::optional<NetworkReachability> r) { S().reachabilityOverride = r; }

// --- platform

bool Device::HasSystemFeature(const std::string& name) {
  const auto& f = S().config.systemFeatures;
  return std::find(f.begin(), f.end(), name) != f.end();
}

std::string Device::Version() { return PW_VERSION; }

void Device::Quit() {
  if (Engine* e = Engine::Current()) e->Quit();
}

bool Device::IsWebAddress(const std::string& url) {
  // The address reaches the browser as one argument, never through a shell; the
  // scheme keeps out local files and other handlers xdg-open knows.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  if (url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
  return true;
}

bool Device::OpenURL(const std::string& url) {
  if (!IsWebAddress(url)) {
    Log::Warning(kTag + "Not opening \"" + url + "\": only plain http:// and https:// addresses are opened");
    return false;
  }
  // A custom opener replaces the browser launch but not the address check above.
  if (S().opener) return S().opener(url);
  return LaunchBrowser(url);
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) { S().opener = std::move(opener); }

void Device::Reset() {
  // Processes already launched must survive the reset, or their ids would be lost and they would
  // never be collected. The events are not part of State, so their subscribers stay as well.
  std::vector<pid_t> children = std::move(S().children);
  S() = State{};
  S().children = std::move(children);
}

// --- the frame hook

DeviceSystem::DeviceSystem(Engine& engine) : engine_(engine) {
  if (Window* w = Window::Current()) {
    // Subscribes only if a window exists now; one created later is not listened to by this system.
    windowEvents_ = w->OnPlatformEvent.Subscribe([](const SDL_Event& e) {
      if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: Device::SetFocus(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: Device::SetFocus(false); break;
          case SDL_WINDOWEVENT_MINIMIZED: Device::SetPaused(true); break;
          case SDL_WINDOWEVENT_RESTORED: Device::SetPaused(false); break;
          default: break;
        }
      } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
        Device::SetPaused(true);
      } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
        Device::SetPaused(false);
      }
    });
  }
  // Listens to the Device events and not to the window, so a direct call to SetFocus or SetPaused
  // reaches the engine too.
  focus_ = Device::OnFocusChanged.Subscribe([this](bool f) { engine_.SendApplicationFocus(f); });
  pause_ = Device::OnPauseChanged.Subscribe([this](bool p) { engine_.SendApplicationPause(p); });
}

DeviceSystem::~DeviceSystem() {
  // One last collection; processes still running stay in the shared list.
  OnFrameEnd();
  engine_.RemoveSystem(this);
}

void DeviceSystem::OnFrameEnd() {
  auto& children = S().children;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                 children.end());
}
