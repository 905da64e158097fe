#pragma once
// The start menu and the helpers around the level flow: level buttons shown once
// the save reaches their level, their gamepad twins, the menu camera that holds
// still until the frog is first led, the version label, the end card, a music
// switch, a camera follow switch and a quit key.

#include <string>

#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "input/camera/camera.h"
#include "input/input_hub.h"
#include "persistence/save_data.h"
#include "platform/content/content.h"
#include "platform/ui/ui.h"
#include "sceneflow/level_catalogue.h"
#include "sceneflow/scene_handler.h"

// A level button: shown exactly when the level before it (for build index 1,
// that level itself) is completed in the save, updated whenever the save record
// is read or replaced.
class StartMenuButton : public Component {
 public:
  Ref<LevelDataBundle> _bundle;       // the button's level
  Ref<SceneDataBundle> _sceneBundle;  // the level list
  Ref<SaveDataAsset> _saveData;       // the save record
  Ref<SceneObject> _wrapper;          // shown and hidden with the button
  Ref<IntGameEvent> _event;           // the level-load channel

  template <class B>
  static void Describe(B& t) {
    t.Field("_bundle", &StartMenuButton::_bundle);
    t.Field("_sceneBundle", &StartMenuButton::_sceneBundle);
    t.Field("_saveData", &StartMenuButton::_saveData);
    t.Field("_wrapper", &StartMenuButton::_wrapper);
    t.Field("_event", &StartMenuButton::_event);
    t.Operation("UpdateActive", &StartMenuButton::UpdateActive);
    t.Operation("RaiseEvent", &StartMenuButton::RaiseEvent);
    t.Check(&StartMenuButton::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised with the button's new visibility by every UpdateActive.
  Event<bool> OnUpdateActivate;

  // Recomputes the visibility, raises OnUpdateActivate and shows or hides _wrapper.
  void UpdateActive();
  // Raises the level-load channel with the build index of the button's level.
  void RaiseEvent();
  // Whether the save reaches the button's level.
  bool IsReachable() const;

  void Start() override;

 private:
  Subscription replaced_;
  ReportOnce reported_;
};

// The gamepad-selectable twin of a level button: its object follows the
// button's visibility for the twin's whole life, also while the twin is hidden,
// so that a button shown later (a cloud merge) can be reached by gamepad.
class StartMenuButtonSelection : public Component {
 public:
  Ref<StartMenuButton> _startMenuButton;

  template <class B>
  static void Describe(B& t) {
    t.Field("_startMenuButton", &StartMenuButtonSelection::_startMenuButton);
    t.Operation("ActivateStartMenuButton", &StartMenuButtonSelection::ActivateStartMenuButton);
    t.Operation("SetActive", &StartMenuButtonSelection::SetActive);
  }

  // The button's RaiseEvent.
  void ActivateStartMenuButton();
  // Shows or hides the twin's own object.
  void SetActive(bool active);

  void Awake() override;

 private:
  Subscription visibility_;
};

// The menu camera: the dead zone spans the whole view (the camera holds still)
// until the frog is first led; then it shrinks back to its configured size over
// 1 s, and this component's object goes off. Destroyed, it puts the configured
// dead zone back.
class HandleMainMenuDeadzone : public Component {
 public:
  Ref<SceneObject> _camera;                              // found: the camera service's object
  Ref<CameraState_AddOn_DeadzoneFollow> _deadzoneFollow; // found: its dead-zone add-on
  Ref<InputHandler> _input;                              // found: the input hub
  Rect _cachedDeadZone;                                  // the configured dead zone
  bool _startLerping = false;                            // the frog has been led
  float t = 0;                                           // blend progress 0..1 (seconds)

  template <class B>
  static void Describe(B& t) {
    t.Operation("StartLerping", ValueKind::None, [](HandleMainMenuDeadzone& h, const Value&) { h.StartLerping({}); });
  }

  // The hub's OnPondWandering handler: starts the blend.
  void StartLerping(Vector2 direction);

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Subscription pondWandering_;
  bool cached_ = false;
};

// Writes "version " and the application's version into its text.
class VersionLabel : public Component {
 public:
  Ref<UiText> _text;

  template <class B>
  static void Describe(B& t) {
    t.Field("_text", &VersionLabel::_text);
  }

  void Start() override;
};

// The end card: music and screen fade to black together, a text fades in, stays,
// and the next level is requested (with the defaults 9 s after the card starts).
class GameOverCanvas : public Component {
 public:
  Ref<CanvasGroup> _blackScreen;          // the card's own black layer
  Ref<CanvasGroup> _text;                 // the card's text
  Ref<GameEvent> _loadNextLevel;          // raised at the end (wired to SceneHandler.LoadNextScene)
  float _blackscreenFadeDuration = 5;     // seconds of the fade to black and of the music fade
  float _textFadeDuration = 2;            // seconds of the text fade-in
  float _waitingDuration = 2;             // seconds the text stays before the next level is requested

  template <class B>
  static void Describe(B& t) {
    t.Field("_blackScreen", &GameOverCanvas::_blackScreen);
    t.Field("_text", &GameOverCanvas::_text);
    t.Field("_loadNextLevel", &GameOverCanvas::_loadNextLevel);
    t.Field("_blackscreenFadeDuration", &GameOverCanvas::_blackscreenFadeDuration);
    t.Field("_textFadeDuration", &GameOverCanvas::_textFadeDuration);
    t.Field("_waitingDuration", &GameOverCanvas::_waitingDuration);
    t.Check(&GameOverCanvas::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Start() override;

 private:
  Routine EndCard();
  Ref<SceneMusicHandler> _sceneMusicHandler;      // taken at start from the scene flow
  Ref<AmbientMusicHandler> _ambientMusicHandler;
};

// Crossfades the level music to another clip (gain unchanged).
class SwitchLevelMusic : public Component {
 public:
  Ref<AudioClip> _clip;

  template <class B>
  static void Describe(B& t) {
    t.Field("_clip", &SwitchLevelMusic::_clip);
    // Without an argument the configured clip.
    t.Operation("SwitchMusic", ValueKind::Object, [](SwitchLevelMusic& s, const Value& v) {
      if (AudioClip* clip = ValueAs<AudioClip*>(v)) s.SwitchMusic(clip);
      else s.SwitchMusic();
    });
  }

  void SwitchMusic() { SwitchMusic(_clip.Get()); }
  // The scene flow's music player crossfades to the clip.
  void SwitchMusic(AudioClip* clip);
};

// Points the camera's follow state at another target without switching to it.
class SwitchCameraFollowTarget : public Component {
 public:
  Ref<SceneObject> _target;
  Ref<CameraStateHandler> _cameraStateHandler;  // found through the Referencer when created

  template <class B>
  static void Describe(B& t) {
    t.Field("_target", &SwitchCameraFollowTarget::_target);
    t.Operation("UpdateTarget", &SwitchCameraFollowTarget::UpdateTarget);
  }

  void UpdateTarget();

  void Awake() override;
};

// Quits the application when its key goes down.
class QuitGameOnKeypress : public Component {
 public:
  std::string key = "escape";  // a keyboard control name of the input layer

  template <class B>
  static void Describe(B& t) {
    t.Field("key", &QuitGameOnKeypress::key);
  }

  void Update() override;
};
