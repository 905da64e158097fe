#pragma once
// Two on-screen panels for developers: the input panel (lamps and short texts for
// the hub's pointer events, the raw pointer actions, the pointer position, the
// touches and the mouse's left button) and the account panel (sign-in state,
// account name, the achievement system, a sign-in button and a test unlock
// straight on the platform's achievement system). A lamp is a button whose
// interactive state is the light: lit means interactive.

#include <memory>
#include <string>
#include <vector>

#include "input/input_hub.h"
#include "persistence/account.h"
#include "platform/content/content.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"



class DebugPanel_Input : public Component {
 public:
  Ref<InputHandler> _inputHandler;    // the hub; the registry's when not configured
  Ref<PlayerInput> _playerInput;      // the raw actions; the hub object's binding when not configured
  Ref<Button> _downHandler;           // the hub's pointer down
  Ref<Button> _cameraPositionHandler; // a camera move was reported
  Ref<UiText> _cameraPosition;        // "-" when the camera lamp goes out
  Ref<Button> _upHandler;             // the hub's pointer up
  Ref<Button> _downInput;             // raw "PointerDown" performed
  Ref<Button> _pointerPositionInput;  // raw "PointerPosition" performed
  Ref<UiText> _pointerPosition;       // the last pointer position, or "-"
  Ref<Button> _upInput;               // raw "PointerUp" performed
  Ref<Button> _downTouch;             // a touch began within the last second
  Ref<UiText> _count;                 // the number of active touches
  Ref<Button> _upTouch;               // a touch ended within the last second
  Ref<UiText> _mouseMessage;          // the last left-button event of the mouse

  static constexpr float kLampSeconds = 0.1f;   // the position and camera lamps stay lit this long
  static constexpr float kTouchSeconds = 1.0f;  // the touch lamps stay lit this long
  static constexpr const char* kMousePressed = "Left button pressed";
  static constexpr const char* kMouseReleased = "Left button released";

  template <class B>
  static void Describe(B& t) {
    t.Field("_inputHandler", &DebugPanel_Input::_inputHandler);
    t.Field("_playerInput", &DebugPanel_Input::_playerInput);
    t.Field("_downHandler", &DebugPanel_Input::_downHandler);
    t.Field("_cameraPositionHandler", &DebugPanel_Input::_cameraPositionHandler);
    t.Field("_cameraPosition", &DebugPanel_Input::_cameraPosition);
    t.Field("_upHandler", &DebugPanel_Input::_upHandler);
    t.Field("_downInput", &DebugPanel_Input::_downInput);
    t.Field("_pointerPositionInput", &DebugPanel_Input::_pointerPositionInput);
    t.Field("_pointerPosition", &DebugPanel_Input::_pointerPosition);
    t.Field("_upInput", &DebugPanel_Input::_upInput);
    t.Field("_downTouch", &DebugPanel_Input::_downTouch);
    t.Field("_count", &DebugPanel_Input::_count);
    t.Field("_upTouch", &DebugPanel_Input::_upTouch);
    t.Field("_mouseMessage", &DebugPanel_Input::_mouseMessage);
    t.Operation("MovingCameraHandler", &DebugPanel_Input::MovingCameraHandler);
  }

  void PointerDownHandler();
  void PointerUpHandler();
  void PointerDownPlayer(const InputActionContext& context);
  void PointerUpPlayer(const InputActionContext& context);
  void PointerPositionPlayer(const InputActionContext& context);
  // A camera move was reported (target of a configured event).
  void MovingCameraHandler();
  // "(x, y)" with two decimals and a point, whatever the locale.
  static std::string FormatPoint(Vector2 point);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationQuit() override { _isQuitting = true; }

 private:
  Routine DisableCameraPositionHandler();
  Routine PointerPositionRoutine();
  // After kLampSeconds: the lamp out, "-" in the text, the handle cleared.
  Routine LampTimer(Ref<Button> lamp, Ref<UiText> text, RoutineHandle& handle);
  static void Light(const Ref<Button>& lamp, bool lit);
  static void Show(const Ref<UiText>& text, const std::string& value);

  RoutineHandle _cameraPositionRoutine;
  RoutineHandle _pointerPositionRoutine;
  float _upTimer = 0;
  float _downTimer = 0;
  bool _isQuitting = false;
  std::vector<int> fingers_;  // the active fingers of the last frame
  SubscriptionSet subs_;
};

// The account panel. Every status is shown in `_statusText` and logged with the
// tag "[Play Games] ". Each asynchronous step resumes only while the panel still
// exists, so a scene load during a wait leaves nothing behind.
class PlatformServicesDebugPanel : public Component {
 public:
  Ref<UiText> _statusText;
  Ref<UiText> _accountText;
  Ref<UiText> _achievementText;
  Ref<Button> _signInButton;           // interactive while not signed in
  Ref<Button> _testAchievementButton;  // interactive while the achievement system is available
  Ref<UiText> _errorMessage;
  Ref<UiText> _initializationMessage;
  std::string _testAchievementId;      // the platform identifier unlocked by the test button

  static constexpr const char* kTag = "[Play Games] ";
  static constexpr const char* kWaiting = "Waiting for the platform services to initialise...";

  template <class B>
  static void Describe(B& t) {
    t.Field("_statusText", &PlatformServicesDebugPanel::_statusText);
    t.Field("_accountText", &PlatformServicesDebugPanel::_accountText);
    t.Field("_achievementText", &PlatformServicesDebugPanel::_achievementText);
    t.Field("_signInButton", &PlatformServicesDebugPanel::_signInButton);
    t.Field("_testAchievementButton", &PlatformServicesDebugPanel::_testAchievementButton);
    t.Field("_errorMessage", &PlatformServicesDebugPanel::_errorMessage);
    t.Field("_initializationMessage", &PlatformServicesDebugPanel::_initializationMessage);
    t.Field("_testAchievementId", &PlatformServicesDebugPanel::_testAchievementId);
    t.Operation("SignIn", ValueKind::None, [](PlatformServicesDebugPanel& p, const Value&) { p.SignIn(); });
    t.Operation("TestAchievement", ValueKind::None, [](PlatformServicesDebugPanel& p, const Value&) { p.TestAchievement(); });
    t.Operation("ShowErrorMessage", &PlatformServicesDebugPanel::ShowErrorMessage);
    t.Operation("HideErrorMessage", &PlatformServicesDebugPanel::HideErrorMessage);
    t.Operation("SetInitializationMessage", &PlatformServicesDebugPanel::SetInitializationMessage);
  }

  Task<void> SignIn();
  Task<void> TestAchievement();
  void ShowErrorMessage(std::string message);
  void HideErrorMessage();
  void SetInitializationMessage(std::string message);
  Task<void> Refresh();
  // Starts Refresh without waiting for it.
  void UpdateRefresh();
  void SetStatus(const std::string& message);

  void Start() override;
  void OnEnable() override;

 private:
  Task<void> InitializeAndRefresh();
  static void SetInteractable(const Ref<Button>& button, bool interactable);
  static void Show(const Ref<UiText>& text, const std::string& value);
  bool IsSignedIn() const;

  Ref<PlatformAccountService> _accountService;
  Subscription accountChanged_;  // for the panel's whole life
};
