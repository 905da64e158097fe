/*
 * Feeds two on-screen debug panels. DebugPanel_Input shows the same pointer input at several
 * levels, from the InputHandler's events and the raw PlayerInput actions to the touches and mouse
 * polled in Update, with buttons as lamps. PlatformServicesDebugPanel shows the account and
 * achievement state: enabling it, an account change and a sign-in all lead to Refresh, which
 * rewrites the texts and buttons. Its tasks hold a Ref to the panel and test it after awaiting a
 * service, because the panel may be destroyed meanwhile.
 */
#include "devtools/debug_panels.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/singleton.h"
#include "input/input_hub.h"
#include "platform/device/device.h"

// ---------------------------------------------------------------------------
// DebugPanel_Input

void DebugPanel_Input::Light(const Ref<Button>& lamp, bool lit) {
  // A lamp is a button whose interactable look means lit.
  if (Button* b = lamp.Get()) b->SetInteractable(lit);
}

void DebugPanel_Input::Show(const Ref<UiText>& text, const std::string& value) {
  if (UiText* t = text.Get()) t->SetText(value);
}

// Formats with two decimals: (1.234, -0.001) gives "(1.23, 0.00)". Values closer to zero than half
// of the last shown digit are set to plain 0 first, which removes their sign.
std::string DebugPanel_Input::FormatPoint(Vector2 point) {
  // to_chars ignores the locale, so the separator is always a point.
  auto fixed = [](float v) {
    char buffer[32];
    if (std::fabs(v) < 0.005f) v = 0;  // no "-0.00"
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
  };
  return std::string("(").append(fixed(point.x)).append(", ").append(fixed(point.y)).append(")");
}

void DebugPanel_Input::Awake() {
  // Configured references win; only empty ones are looked up. The hub must be found first, because
  // the PlayerInput is taken from the hub's own object.
  if (!_inputHandler) {
    Referencer* referencer = Referencer::Instance();
    _inputHandler = referencer ? referencer->Get<InputHandler>() : nullptr;
  }
  if (!_playerInput)
    if (InputHandler* hub = _inputHandler.Get()) _playerInput = hub->GetComponent<PlayerInput>();
}

void DebugPanel_Input::OnEnable() {
  // Clears before subscribing, so no handler is registered twice even if OnDisable left the old
  // ones in place.
  subs_.Clear();
  if (InputHandler* hub = _inputHandler.Get()) {
    subs_ += hub->OnPointerDown.Subscribe([this] { PointerDownHandler(); });
    subs_ += hub->OnPointerUp.Subscribe([this] { PointerUpHandler(); });
  }
  PlayerInput* input = _playerInput.Get();
  // Only the raw actions depend on this binding; the hub's handlers above stay subscribed.
  if (!input) {
    Log::Warning(std::string("DebugPanel_Input on '")
                     .append(Owner().Name())
                     .append("': no player input binding; the raw actions are not shown"));
    return;
  }
  // Subscribes one member function to a named action. A name the binding does not know is passed
  // over silently, and its lamp then stays as configured.
  auto bind = [&](const char* name, void (DebugPanel_Input::*handler)(const InputActionContext&)) {
    if (InputAction* action = input->FindAction(name))
      subs_ += action->OnPerformed.Subscribe([this, handler](const InputActionContext& c) { (this->*handler)(c); });
  };
  bind("PointerDown", &DebugPanel_Input::PointerDownPlayer);
  bind("PointerUp", &DebugPanel_Input::PointerUpPlayer);
  bind("PointerPosition", &DebugPanel_Input::PointerPositionPlayer);
}

void DebugPanel_Input::OnDisable() {
  // Skipped while quitting; otherwise both the hub's and the actions' handlers go.
  if (!_isQuitting) subs_.Clear();
}

// The handler pair and the raw input pair are lit separately, so a press that reaches the action
// but not the hub shows as a difference between them. In each pair one lamp goes on as the other
// goes off.
void DebugPanel_Input::PointerDownHandler() {
  Light(_downHandler, true);
  Light(_upHandler, false);
}

void DebugPanel_Input::PointerUpHandler() {
  Light(_downHandler, false);
  Light(_upHandler, true);
}

void DebugPanel_Input::PointerDownPlayer(const InputActionContext&) {
  Light(_downInput, true);
  Light(_upInput, false);
}

void DebugPanel_Input::PointerUpPlayer(const InputActionContext&) {
  Light(_downInput, false);
  Light(_upInput, true);
}

void DebugPanel_Input::PointerPositionPlayer(const InputActionContext& context) {
  Light(_pointerPositionInput, true);
  Show(_pointerPosition, FormatPoint(context.ReadVector2()));
  if (!Owner().ActiveInHierarchy()) return;
  // Each event restarts the timer, so the lamp goes out kLampSeconds after the last movement and
  // not after the first. Without the stop, an older timer would blank the text while the pointer
  // still moves.
  StopRoutine(_pointerPositionRoutine);
  _pointerPositionRoutine = StartRoutine(PointerPositionRoutine());
}

Routine DebugPanel_Input::PointerPositionRoutine() {
  return LampTimer(_pointerPositionInput, _pointerPosition, _pointerPositionRoutine);
}

// Shared by the pointer and camera lamps. The Refs are copied into the routine, but the handle is
// a reference that is used after the wait, so callers must pass a member of the panel and not a
// local variable.
Routine DebugPanel_Input::LampTimer(Ref<Button> lamp, Ref<UiText> text, RoutineHandle& handle) {
  WaitForSeconds wait{kLampSeconds};
  co_await wait;
  Light(lamp, false);
  Show(text, "-");
  handle.Clear();
}

void DebugPanel_Input::MovingCameraHandler() {
  Light(_cameraPositionHandler, true);
  if (!Owner().ActiveInHierarchy()) return;
  // Restarts the time-out in the same way as the pointer lamp.
  StopRoutine(_cameraPositionRoutine);
  _cameraPositionRoutine = StartRoutine(DisableCameraPositionHandler());
}

Routine DebugPanel_Input::DisableCameraPositionHandler() {
  return LampTimer(_cameraPositionHandler, _cameraPosition, _cameraPositionRoutine);
}

void DebugPanel_Input::Update() {
  InputSystem* system = InputSystem::Current();
  const std::vector<Touch>* touches = system ? &system->ActiveTouches() : nullptr;
  // Without an input system the count reads 0, and the fingers tracked so far count as ended
  // below.
  Show(_count, std::to_string(touches ? touches->size() : 0));
  float dt = Time::DeltaTime();
  // Counted down before the new touches are looked at, so a touch that begins now keeps its full
  // kTouchSeconds for this frame.
  _downTimer -= dt;
  _upTimer -= dt;
  // The tracking lists only active fingers: a new finger has begun, a missing one has ended.
  std::vector<int> now;
  if (touches)
    for (const Touch& t : *touches) {
      now.push_back(t.finger);
      if (std::find(fingers_.begin(), fingers_.end(), t.finger) == fingers_.end()) _downTimer = kTouchSeconds;
    }
  // Compares last frame's fingers with the present ones. From {0, 1} to {1, 2}, finger 2 has begun
  // and finger 0 has ended, so both lamps light in the same frame. fingers_ may be replaced only
  // after both comparisons.
  for (int f : fingers_)
    if (std::find(now.begin(), now.end(), f) == now.end()) _upTimer = kTouchSeconds;
  fingers_ = std::move(now);
  // Held at 0, so idle time does not pile up as a growing negative value.
  _downTimer = std::max(_downTimer, 0.0f);
  _upTimer = std::max(_upTimer, 0.0f);
  Light(_downTouch, _downTimer > 0);
  Light(_upTouch, _upTimer > 0);
  InputControl* left = system ? system->Mouse().Control("left") : nullptr;
  if (!left) return;  // no mouse: the text is left alone
  // Both in one frame: the release wins.
  if (left->WasReleasedThisFrame()) Show(_mouseMessage, kMouseReleased);
  else if (left->WasPressedThisFrame()) Show(_mouseMessage, kMousePressed);
}

// ---------------------------------------------------------------------------
// PlatformServicesDebugPanel

namespace {
const char* TrueFalse(bool v) { return v ? "True" : "False"; }
std::string Tagged(const std::string& message) { return std::string(PlatformServicesDebugPanel::kTag).append(message); }
}  // namespace

void PlatformServicesDebugPanel::SetInteractable(const Ref<Button>& button, bool interactable) {
  if (Button* b = button.Get()) b->SetInteractable(interactable);
}

void PlatformServicesDebugPanel::Show(const Ref<UiText>& text, const std::string& value) {
  if (UiText* t = text.Get()) t->SetText(value);
}

// Puts the message on the panel and into the log, so the log keeps the statuses that the text
// overwrites.
void PlatformServicesDebugPanel::SetStatus(const std::string& message) {
  Show(_statusText, message);
  Log::Info(Tagged(message));
}

void PlatformServicesDebugPanel::ShowErrorMessage(std::string message) {
  if (UiText* t = _errorMessage.Get()) {
    // The text's object may have been switched off by HideErrorMessage, so it is activated before
    // the text is set.
    t->Owner().SetActive(true);
    t->SetText(std::move(message));
  }
}

void PlatformServicesDebugPanel::HideErrorMessage() {
  if (UiText* t = _errorMessage.Get()) t->Owner().SetActive(false);
}

void PlatformServicesDebugPanel::SetInitializationMessage(std::string message) {
  if (UiText* t = _initializationMessage.Get()) {
    t->Owner().SetActive(true);
    t->SetText(std::move(message));
  }
}

bool PlatformServicesDebugPanel::IsSignedIn() const {
  PlatformAccountService* accounts = _accountService.Get();
  // A true result also means that _accountService is set; Refresh and TestAchievement rely on this
  // when they go through it without a check of their own.
  return accounts && accounts->IsAuthenticated();
}

void PlatformServicesDebugPanel::Start() {
  // For the panel's whole life, active or not.
  if (PlatformAccountService* accounts = PlatformAccountService::Instance())
    accountChanged_ = accounts->OnAccountChanged.Subscribe([this] { UpdateRefresh(); });
}

void PlatformServicesDebugPanel::OnEnable() {
  _accountService = PlatformAccountService::Instance();
  // Set before the task starts, so the waiting text cannot overwrite a result that arrives at
  // once.
  SetStatus(kWaiting);
  InitializeAndRefresh();
}

// Adapts Refresh to the event handler and drops its task. Refresh catches the exceptions of its
// two fetches itself, so a failed fetch is still reported.
void PlatformServicesDebugPanel::UpdateRefresh() { Refresh(); }

Task<void> PlatformServicesDebugPanel::InitializeAndRefresh() {
  Ref<PlatformServicesDebugPanel> self(this);
  PlatformAccountService* accounts = _accountService.Get();
  if (!accounts) co_return;  // quitting: there is no account service to ask
  Future<void> init = accounts->WaitForInitializationAsync();
  // Without a valid future there is nothing to await, and the waiting status stays on the panel.
  if (!init.Valid()) co_return;
  try {
    co_await init;
  } catch (const std::exception& e) {
    // Comes before SetStatus, which touches members of the panel.
    if (!self) co_return;
    Log::Error(Tagged(std::string("Initialization failed: ").append(e.what())));
    SetStatus(std::string("Initialization error:\n").append(e.what()));
    co_return;
  }
  // A panel switched off during the wait does not refresh; its next OnEnable starts the sequence
  // again.
  if (!self || !IsActiveAndEnabled()) co_return;
  Task<void> refresh = Refresh();
  co_await refresh;
}

// Rebuilds the display from the present sign-in state. Signed out, it offers only the sign-in
// button and stops. Signed in, it fetches the name and then the achievement system, and a failure
// of either is shown without ending the refresh.
Task<void> PlatformServicesDebugPanel::Refresh() {
  Ref<PlatformServicesDebugPanel> self(this);
  bool signedIn = IsSignedIn();
  Log::Info(Tagged(std::string("IsAuthenticated: ").append(TrueFalse(signedIn))));
  if (!signedIn) {
    Show(_accountText, "Account: NOT AUTHENTICATED");
    Show(_achievementText, "Achievement system: unavailable");
    SetInteractable(_signInButton, true);
    SetInteractable(_testAchievementButton, false);
    SetStatus("Not authenticated.");
    co_return;
  }
  SetInteractable(_signInButton, false);
  // The shared pointer keeps this account alive through both fetches, even if the service switches
  // to another account meanwhile.
  std::shared_ptr<PlatformAccount> account = _accountService->Account;
  std::string name;
  try {
    Future<std::string> fetch = account->GetName();
    name = co_await fetch;
    if (!self) co_return;
    Log::Info(Tagged(std::string("Account name: '").append(name).append("'")));
  } catch (const std::exception& e) {
    if (!self) co_return;
    Log::Warning(Tagged(std::string("GetName failed: ").append(e.what())));
    // The failure text takes the place of the name, so the account line shows what went wrong and
    // the achievement check still runs.
    name = std::string("<GetName failed: ").append(e.what()).append(">");
  }
  // Asks for the sign-in state again, since it may have changed while the name was fetched; the
  // line can then read "Authenticated: False".
  Show(_accountText,
       std::string("Account name: ").append(name).append("\nAuthenticated: ").append(TrueFalse(IsSignedIn())));
  // Stays false both when the fetch throws and when it yields no system, so either case disables
  // the test button.
  bool available = false;
  try {
    Future<std::shared_ptr<AchievementSystem>> fetch = account->GetAchievementSystem();
    std::shared_ptr<AchievementSystem> system = co_await fetch;
    if (!self) co_return;
    available = static_cast<bool>(system);
  } catch (const std::exception& e) {
    if (!self) co_return;
    Log::Warning(Tagged(std::string("GetAchievementSystem failed: ").append(e.what())));
  }
  Log::Info(Tagged(std::string("Achievement system available: ").append(TrueFalse(available))));
  Show(_achievementText, available ? "Achievement system: AVAILABLE" : "Achievement system: NOT AVAILABLE");
  SetInteractable(_testAchievementButton, available);
  SetStatus("Authenticated.");
}

Task<void> PlatformServicesDebugPanel::SignIn() {
  Ref<PlatformServicesDebugPanel> self(this);
  // Checked before the button is disabled, so the user can try again once the network is back.
  if (Device::InternetReachability() == NetworkReachability::NotReachable) {
    SetStatus("No network connection.");
    co_return;
  }
  PlatformAccountService* accounts = _accountService.Get();
  if (!accounts) co_return;  // quitting
  // Disabled during the attempt, so a second press cannot start another one. Either the catch
  // block enables it again, or Refresh does when the user is still signed out.
  SetInteractable(_signInButton, false);
  SetStatus("Signing in...");
  try {
    Future<bool> signIn = accounts->ManualSignInAsync();
    bool result = co_await signIn;
    if (!self) co_return;
    // The result is only logged. Refresh asks the service itself, so a declined sign-in ends in
    // the "Not authenticated." display.
    Log::Info(Tagged(std::string("ManualSignInAsync returned: ").append(TrueFalse(result))));
    Log::Info(Tagged(std::string("IsAuthenticated: ").append(TrueFalse(IsSignedIn()))));
  } catch (const std::exception& e) {
    if (!self) co_return;
    Log::Error(Tagged(std::string("Sign-in failed: ").append(e.what())));
    SetStatus(std::string("Sign-in exception:\n").append(e.what()));
    SetInteractable(_signInButton, true);
    co_return;
  }
  Task<void> refresh = Refresh();
  co_await refresh;
}

Task<void> PlatformServicesDebugPanel::TestAchievement() {
  Ref<PlatformServicesDebugPanel> self(this);
  if (!IsSignedIn()) {
    SetStatus("Cannot test achievement: not authenticated.");
    co_return;
  }
  // Copied, so the request and its messages name the same achievement even if the field changes
  // during the fetch.
  std::string id = _testAchievementId;
  // An ID made up only of blanks counts as not configured. Blanks around a real ID are not trimmed
  // and go to Unlock as they are.
  if (id.find_first_not_of(" \t\r\n\v\f") == std::string::npos) {
    SetStatus("No achievement ID configured.");
    co_return;
  }
  SetStatus(std::string("Unlocking achievement:\n").append(id));
  try {
    Future<std::shared_ptr<AchievementSystem>> fetch = _accountService->Account->GetAchievementSystem();
    std::shared_ptr<AchievementSystem> system = co_await fetch;
    if (!self) co_return;
    if (!system) {
      SetStatus("Achievement system returned NULL.");
      co_return;
    }
    Log::Info(Tagged(std::string("Unlocking achievement: ").append(id)));
    system->Unlock(id);
    // Reports a request and not a success: the code gets no result back from Unlock here.
    SetStatus(std::string("Unlock requested:\n").append(id).append("\n\nWait a few seconds before checking Play Games."));
  } catch (const ServiceError& e) {
    if (!self) co_return;
    Log::Error(Tagged(std::string("Achievement error: ").append(e.Describe())));
    // A ServiceError puts the name of its kind on the second line of the status; the handler below
    // writes the fixed word "Exception" in that place.
    SetStatus(std::string("Achievement error:\n").append(ServiceFailureName(e.Kind())).append("\n").append(e.what()));
  } catch (const std::exception& e) {
    if (!self) co_return;
    Log::Error(Tagged(std::string("Achievement error: ").append(e.what())));
    SetStatus(std::string("Achievement error:\nException\n").append(e.what()));
  }
}
