#pragma once
// Scene loading behind a black fade: the fade overlay (Blackscreen), the level
// music and ambience players, the scene-flow service SceneHandler that carries
// out every level change in one fixed order, and the configured-event helper
// that completes the current level.

#include <functional>
#include <string>
#include <vector>

#include "Audio/audio_toolkit.h"
#include "foundation/report_once.h"
#include "foundation/singleton.h"
#include "input/camera/camera.h"
#include "input/input_devices.h"
#include "input/input_hub.h"
#include "persistence/accessibility.h"
#include "persistence/save_handler.h"
#include "platform/content/content.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "puzzle/level_record.h"
#include "puzzle/note_reveal.h"
#include "sceneflow/level_catalogue.h"
#include "story/story_services.h"

class NoteSelection;

// The full-screen fade overlay. One linear fade at a time: a request while one
// runs is ignored and its callback never called. The running mark is cleared
// before the callback, so the callback may start the next fade at once.
class Blackscreen : public Component {
 public:
  Ref<CanvasGroup> _image;                // its alpha is the overlay's opacity (0 clear, 1 black)
  Ref<Material> _monochromaticMaterial;   // "_CanvasAlpha" receives the same alpha

  template <class B>
  static void Describe(B& t) {
    t.Field("_image", &Blackscreen::_image);
    t.Field("_monochromaticMaterial", &Blackscreen::_monochromaticMaterial);
  }

  // Fades from startAlpha to targetAlpha over fadingTime seconds (0 or less: the
  // target at the first step), then calls `callback`; ignored while a fade runs.
  void Fade(float startAlpha, float targetAlpha, float fadingTime, std::function<void()> callback = {});
  bool IsFading() const { return _fadingRoutine.IsRunning(); }
  // The alpha set last (on the canvas group and the material alike).
  float Alpha() const { return alpha_; }

 private:
  Routine FadeRoutine(float startAlpha, float targetAlpha, float fadingTime, std::function<void()> callback);
  void SetAlpha(float alpha);
  RoutineHandle _fadingRoutine;
  float alpha_ = 0;
};

// A level's music over a two-source looper and a gain fader.
class SceneMusicHandler : public Component {
 public:
  Ref<DualAudioSourceLooper> _audioLooper;  // plays the clips
  Ref<GainFader> _gainFader;                // its gain scales the looper's sources

  template <class B>
  static void Describe(B& t) {
    t.Field("_audioLooper", &SceneMusicHandler::_audioLooper);
    t.Field("_gainFader", &SceneMusicHandler::_gainFader);
    t.Operation("ApplyNewClip", &SceneMusicHandler::ApplyNewClip);
    t.Operation("TransitionTo", &SceneMusicHandler::TransitionTo);
    t.Operation("FadeMusic", &SceneMusicHandler::FadeMusic);
    t.Operation("FadeOut", &SceneMusicHandler::FadeOut);
  }

  // With the level's Music: a crossfade to it at full gain. Without one, whatever
  // plays goes on at its gain.
  virtual void UpdateMusic(LevelDataBundle* level);
  // The clip from its start as a loop.
  void ApplyNewClip(AudioClip* clip);
  // A crossfade to the clip, gain unchanged.
  void TransitionTo(AudioClip* clip);
  // The gain fades to `fade` over the fader's own fade time.
  void FadeMusic(float fade);
  // The gain falls to 0 over `duration` seconds.
  void FadeOut(float duration);

 protected:
  // The crossfade at full gain of UpdateMusic; nothing without a clip.
  void PlayLevelClip(AudioClip* clip);
  ReportOnce reported_;
};

// The same player for the level's ambience (its Ambient clip).
class AmbientMusicHandler : public SceneMusicHandler {
 public:
  void UpdateMusic(LevelDataBundle* level) override;
};

// The scene-flow service: knows the current level, starts the opening scene's
// music and reads the save at start-up, and carries out every level change in
// one order: settings file, save, fade to black, input off, the scene loaded
// alone, input on, world facts, save read, camera, fade from black, music,
// OnSceneLoaded. One load at a time: a request while a load is in progress (from
// the start of the load routine until its fade from black has ended) still
// writes the settings and the save and is then dropped; requests during the fade
// to black replace the level to load.
class SceneHandler : public Singleton<SceneHandler>, public ICurrentLevel, public ISceneReloader,
                     public INoteSelectionRoot, public ICurrentLevelStory,
                     public ICurrentLevelRecord {
 public:
  enum class LoadState { Idle, FadingToBlack, Loading, FadingFromBlack };

  Ref<Blackscreen> _blackScreen;                           // the fade overlay
  Ref<SceneDataBundle> _sceneDataBundle;                   // the level list
  Ref<CameraStateHandler> _cameraStateHandler;             // the camera control service
  Ref<InputHandler> _inputHandler;                         // its object is off during a load
  Ref<SaveHandler> _saveHandler;                           // the save flow
  Ref<AccessibilitySettingsHandler> _accessibilitySettingsHandler;  // the settings file
  Ref<SceneMusicHandler> _sceneMusicHandler;               // the music player
  Ref<AmbientMusicHandler> _ambientMusicHandler;           // the ambience player
  float _blackScreenFadeOutTimer = 0.5f;                   // seconds of the fade from black ending a load
  float _blackScreenFadeInTimer = 0.25f;                   // seconds of the fade to black beginning a load

  template <class B>
  static void Describe(B& t) {
    Singleton<SceneHandler>::Describe(t);
    t.Field("_blackScreen", &SceneHandler::_blackScreen);
    t.Field("_sceneDataBundle", &SceneHandler::_sceneDataBundle);
    t.Field("_cameraStateHandler", &SceneHandler::_cameraStateHandler);
    t.Field("_inputHandler", &SceneHandler::_inputHandler);
    t.Field("_saveHandler", &SceneHandler::_saveHandler);
    t.Field("_accessibilitySettingsHandler", &SceneHandler::_accessibilitySettingsHandler);
    t.Field("_sceneMusicHandler", &SceneHandler::_sceneMusicHandler);
    t.Field("_ambientMusicHandler", &SceneHandler::_ambientMusicHandler);
    t.Field("_blackScreenFadeOutTimer", &SceneHandler::_blackScreenFadeOutTimer);
    t.Field("_blackScreenFadeInTimer", &SceneHandler::_blackScreenFadeInTimer);
    t.Operation("LoadScene", &SceneHandler::LoadScene);
    t.Operation("LoadNextScene", &SceneHandler::LoadNextScene);
    t.Operation("LoadPlayerScene", &SceneHandler::LoadPlayerScene);
    t.Operation("ReloadCurrentScene", &SceneHandler::ReloadCurrentScene);
    t.Operation("Quit", &SceneHandler::Quit);
    t.Operation("StartLoadSceneRoutine", &SceneHandler::StartLoadSceneRoutine);
    t.Operation("DisableBlackscreen", &SceneHandler::DisableBlackscreen);
    t.Check(&SceneHandler::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Raised at the end of every load with the loaded level's build index.
  Event<int> OnSceneLoaded;

  // A load request by build index (0: the menu; at or beyond the scene count: the
  // menu, after a second settings write and save).
  void LoadScene(int sceneIndex);
  // A load of the record after the current level (wrapping); ignored entirely
  // while loading or fading from black.
  void LoadNextScene();
  // Continue: the level after the last completed one, that one again when the
  // next is "menu" or "credits", and with none completed the level after the current.
  void LoadPlayerScene();
  // LoadScene with the active scene's build index.
  void ReloadCurrentScene() override;
  // The current level record: the one loaded or being loaded, else the record of
  // the active scene's build index. Null only without a level list.
  LevelDataBundle* GetCurrentLevelDataBundle() const;
  std::string CurrentLevelIdentifier() const override;
  // The persistent selection marker lives among the service's children.
  SceneObject* NoteSelectionRoot() override { return &Owner(); }
  // The current level record's story (the talk zones' story); null without one.
  StoryWrapper* CurrentLevelStory() const override;
  // Deactivates the service's own object, then quits the application.
  void Quit();
  // The fade to black's completion: starts the load routine on the current level.
  void StartLoadSceneRoutine();
  // The fade from black's completion: the overlay's object goes off.
  void DisableBlackscreen();
  SceneMusicHandler* GetSceneMusicHandler() const { return _sceneMusicHandler.Get(); }
  AmbientMusicHandler* GetAmbientMusicHandler() const { return _ambientMusicHandler.Get(); }
  LoadState GetLoadState() const;
  // True from the start of the load routine until its fade from black has ended.
  bool LoadInProgress() const;

  void OnEnable() override;
  void Start() override;

 protected:
  void OnAwake() override;

 private:
  // The start-up steps: music, the save read, the camera outside the menu.
  Routine FirstFrame();
  Routine LoadSceneRoutine(Ref<LevelDataBundle> levelDataBundle);
  // The build index a record loads: its scene's, or the request's without a list.
  int BuildIndexOf(const LevelDataBundle* level, int requested) const;
  // The player's sprite transform (start-up) or its own transform (after a load);
  // null, logged, when there is no player.
  Transform* PlayerTransform(bool sprite);
  void UpdateMusic(LevelDataBundle* level);
  void RestartCamera(Transform* target);
  // The markers among the service's children go back to the origin.
  void ResetNoteSelections(int buildIndex);
  template <class T>
  T* Need(const Ref<T>& configured, const char* field);

  Ref<LevelDataBundle> _currentLevel;
  RoutineHandle _loadSceneRoutine;
  bool fadingBack_ = false;  // the running fade is the one ending a load
  int requestedIndex_ = 0;   // the last accepted request, for a game without a level list
  Subscription markerReset_;
  ReportOnce reported_;
};

// Marks the current level completed from a configured event.
class CompleteLevelHelper : public Component {
 public:
  template <class B>
  static void Describe(B& t) {
    t.Operation("CompleteCurrentLevel", &CompleteLevelHelper::CompleteCurrentLevel);
  }

  // saveData.CompleteLevel with the Identifier of the scene-flow service's current level.
  void CompleteCurrentLevel(SaveDataAsset* saveData);
};
