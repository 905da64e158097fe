#include "sceneflow/scene_handler.h"

#include <algorithm>
#include <cmath>

#include "characters/characters.h"
#include "foundation/world_facts.h"
#include "platform/device/device.h"
#include "puzzle/note_handling.h"
#include "story/dialogue_events.h"

// ---------------------------------------------------------------------------
// Blackscreen

void Blackscreen::Fade(float startAlpha, float targetAlpha, float fadingTime, std::function<void()> callback) {
  // Once at a time: the running fade goes on and this request's callback is dropped.
  if (IsFading()) return;
  _fadingRoutine = StartRoutine(FadeRoutine(startAlpha, targetAlpha, fadingTime, std::move(callback)));
}

Routine Blackscreen::FadeRoutine(float startAlpha, float targetAlpha, float fadingTime,
                                 std::function<void()> callback) {
  float f = 0;
  // A time of 0 or less ends at the first step: no division by zero, no endless fade.
  const float step = fadingTime > 0 ? 1 / fadingTime : INFINITY;
  SetAlpha(startAlpha);
  for (;;) {
    co_await WaitForEndOfFrame{};
    f += Time::DeltaTime() * step;
    // Also ends on the NaN of an instant fade in a frame without time.
    if (!(f <= 1)) break;
    SetAlpha(startAlpha + std::clamp(f, 0.0f, 1.0f) * (targetAlpha - startAlpha));
  }
  SetAlpha(targetAlpha);
  // Cleared first, so that the callback may start the next fade at once.
  _fadingRoutine.Clear();
  if (callback) callback();
}

void Blackscreen::SetAlpha(float alpha) {
  alpha_ = alpha;
  if (CanvasGroup* g = _image.Get()) g->SetAlpha(alpha);
  if (Material* m = _monochromaticMaterial.Get()) m->SetFloat("_CanvasAlpha", alpha);
}

// ---------------------------------------------------------------------------
// Music players

void SceneMusicHandler::PlayLevelClip(AudioClip* clip) {
  // A level without its clip leaves whatever plays as it is.
  if (!clip) return;
  DualAudioSourceLooper* looper = _audioLooper.Get();
  if (!looper) {
    reported_.Error(*this, "_audioLooper", "_audioLooper is not set; the level's clip is not played");
    return;
  }
  looper->TransitionTo(clip);
  if (GainFader* fader = _gainFader.Get()) fader->SetGain(1);
  else reported_.Error(*this, "_gainFader", "_gainFader is not set; the gain stays as it is");
}

void SceneMusicHandler::UpdateMusic(LevelDataBundle* level) { PlayLevelClip(level ? level->Music.Get() : nullptr); }

void AmbientMusicHandler::UpdateMusic(LevelDataBundle* level) { PlayLevelClip(level ? level->Ambient.Get() : nullptr); }

void SceneMusicHandler::ApplyNewClip(AudioClip* clip) {
  if (DualAudioSourceLooper* looper = _audioLooper.Get()) looper->PlayLoop(clip);
  else reported_.Error(*this, "_audioLooper", "_audioLooper is not set; the clip is not played");
}

void SceneMusicHandler::TransitionTo(AudioClip* clip) {
  if (DualAudioSourceLooper* looper = _audioLooper.Get()) looper->TransitionTo(clip);
  else reported_.Error(*this, "_audioLooper", "_audioLooper is not set; the clip is not played");
}

void SceneMusicHandler::FadeMusic(float fade) {
  if (GainFader* fader = _gainFader.Get()) fader->FadeTo(fade);
  else reported_.Error(*this, "_gainFader", "_gainFader is not set; the gain stays as it is");
}

void SceneMusicHandler::FadeOut(float duration) {
  if (GainFader* fader = _gainFader.Get()) fader->FadeTo(0, duration);
  else reported_.Error(*this, "_gainFader", "_gainFader is not set; the gain stays as it is");
}

// ---------------------------------------------------------------------------
// SceneHandler

namespace {
int ActiveBuildIndex() {
  Content* c = Content::Current();
  return c ? c->ActiveBuildIndex() : -1;
}

std::string LevelName(const LevelDataBundle* level, int buildIndex) {
  std::string what = level ? "'" + level->Identifier + "'" : "a scene without a level record";
  return what + " (build index " + std::to_string(buildIndex) + ")";
}
}  // namespace

void SceneHandler::CheckContent(ContentCheck& check) const {
  if (_blackScreenFadeInTimer < 0) check.Error("_blackScreenFadeInTimer", "is negative; a time cannot be");
  if (_blackScreenFadeOutTimer < 0) check.Error("_blackScreenFadeOutTimer", "is negative; a time cannot be");
  auto unset = [&](bool set, const char* field, const char* skipped) {
    if (!set) check.Warning(field, std::string("is not set; ") + skipped);
  };
  unset(_blackScreen.Get(), "_blackScreen", "levels change without a fade");
  unset(_sceneDataBundle.Get(), "_sceneDataBundle", "requests load build indices without level records");
  unset(_cameraStateHandler.Get(), "_cameraStateHandler", "the camera is not restarted on a new level");
  unset(_inputHandler.Get(), "_inputHandler", "input stays on during a load");
  unset(_saveHandler.Get(), "_saveHandler", "the game is neither saved nor read around a load");
  unset(_accessibilitySettingsHandler.Get(), "_accessibilitySettingsHandler",
        "the settings file is not written before a load");
  unset(_sceneMusicHandler.Get(), "_sceneMusicHandler", "the levels' music is not played");
  unset(_ambientMusicHandler.Get(), "_ambientMusicHandler", "the levels' ambience is not played");
}

template <class T>
T* SceneHandler::Need(const Ref<T>& configured, const char* field) {
  T* t = configured.Get();
  if (!t) reported_.Error(*this, field, std::string(field) + " is not set; its step of the scene flow is skipped");
  return t;
}

void SceneHandler::OnAwake() {
  _currentLevel = nullptr;
  if (SceneDataBundle* list = _sceneDataBundle.Get()) {
    Content* c = Content::Current();
    const std::string path = c ? c->ActiveScenePath() : std::string();
    LevelDataBundle* level = list->GetLevelDataBundleByPath(path);
    if (!level && list->BundleLength() > 0) {
      // Never no record: the opening scene plays as the record of its build index.
      level = list->GetLevelDataBundle(ActiveBuildIndex());
      Log::Warning("SceneHandler on '" + Owner().Name() + "': no level record names the opening scene '" + path +
                   "'; it runs as " + LevelName(level, ActiveBuildIndex()));
    }
    _currentLevel = level;
  }
  if (Blackscreen* screen = _blackScreen.Get()) screen->Owner().SetActive(false);
  // Dialogue events find the selection marker among the service's children.
  DialogueEvent_PlaceNoteSelection::SetSearchRoot(&Owner());
  // The selection markers under the service listen to the end of every load (while active).
  markerReset_ = OnSceneLoaded.Subscribe([this](int buildIndex) { ResetNoteSelections(buildIndex); });
}

void SceneHandler::OnEnable() {
  // From its first activation on the singleton's cache holds the service, so the
  // copy of the rig that a later menu scene brings along removes itself when created.
  Instance();
  if (Referencer* r = Referencer::Instance()) {
    r->Register<SceneHandler>(this);
    r->Register<ICurrentLevel>(this);
    r->Register<ISceneReloader>(this);
    r->Register<INoteSelectionRoot>(this);
    r->Register<ICurrentLevelStory>(this);
    r->Register<ICurrentLevelRecord>(this);
  }
}

void SceneHandler::Start() { StartRoutine(FirstFrame()); }

Routine SceneHandler::FirstFrame() {
  // At the end of the first frame every object of the opening scene has been
  // created and started, the camera's own restart at its creation included, which
  // this one outside the menu follows.
  co_await WaitForEndOfFrame{};
  UpdateMusic(_currentLevel.Get());
  if (SaveHandler* save = Need(_saveHandler, "_saveHandler")) save->DeserializeData();
  // The world-fact set is not cleared at start-up; the menu keeps its own camera view.
  if (CurrentLevelIdentifier() != "menu") RestartCamera(PlayerTransform(true));
}

LevelDataBundle* SceneHandler::GetCurrentLevelDataBundle() const {
  if (LevelDataBundle* level = _currentLevel.Get()) return level;
  SceneDataBundle* list = _sceneDataBundle.Get();
  return list ? list->GetLevelDataBundle(ActiveBuildIndex()) : nullptr;
}

StoryWrapper* SceneHandler::CurrentLevelStory() const {
  LevelDataBundle* level = GetCurrentLevelDataBundle();
  return level ? level->Story.Get() : nullptr;
}

std::string SceneHandler::CurrentLevelIdentifier() const {
  if (LevelDataBundle* level = GetCurrentLevelDataBundle()) return level->Identifier;
  // A game without a level list: the scene of build index 0 is the start menu.
  return ActiveBuildIndex() == 0 ? "menu" : std::string();
}

int SceneHandler::BuildIndexOf(const LevelDataBundle* level, int requested) const {
  if (!level) return requested;
  if (level->Scene.IsSet()) return level->Scene.buildIndex;
  Log::Error("SceneHandler on '" + Owner().Name() + "': level record '" + level->Path() +
             "' names no scene of the build list; build index 0 loads instead");
  return 0;
}

SceneHandler::LoadState SceneHandler::GetLoadState() const {
  if (_loadSceneRoutine.IsRunning()) return LoadState::Loading;
  Blackscreen* screen = _blackScreen.Get();
  if (!screen || !screen->IsFading()) return LoadState::Idle;
  return fadingBack_ ? LoadState::FadingFromBlack : LoadState::FadingToBlack;
}

bool SceneHandler::LoadInProgress() const {
  LoadState s = GetLoadState();
  return s == LoadState::Loading || s == LoadState::FadingFromBlack;
}

void SceneHandler::LoadScene(int sceneIndex) {
  if (AccessibilitySettingsHandler* settings = Need(_accessibilitySettingsHandler, "_accessibilitySettingsHandler"))
    settings->UpdateAccessibilitySettingsIfNeeded();
  if (SaveHandler* save = Need(_saveHandler, "_saveHandler")) save->SaveScene();
  Content* content = Content::Current();
  const int count = content ? content->SceneCount() : 0;
  if (count == 0) {
    reported_.Error(*this, "build list", "the build list holds no scene; nothing loads");
    return;
  }
  // Outside the build list: the menu, after a second settings write and save.
  if (sceneIndex >= count || sceneIndex < 0) {
    LoadScene(0);
    return;
  }
  if (LoadInProgress()) return;
  requestedIndex_ = sceneIndex;
  SceneDataBundle* list = _sceneDataBundle.Get();
  _currentLevel = list ? list->GetLevelDataBundle(sceneIndex) : nullptr;
  Blackscreen* screen = _blackScreen.Get();
  if (!screen) {
    reported_.Error(*this, "_blackScreen", "_blackScreen is not set; levels change without a fade");
    StartLoadSceneRoutine();
    return;
  }
  fadingBack_ = false;
  screen->Owner().SetActive(true);
  // A fade to black already running (an earlier request) goes on; the routine its
  // callback starts loads whatever _currentLevel names by then: the last request.
  Ref<SceneHandler> self(this);
  screen->Fade(0, 1, _blackScreenFadeInTimer, [self] {
    if (self) self->StartLoadSceneRoutine();
  });
}

void SceneHandler::LoadNextScene() {
  if (LoadInProgress()) return;
  SceneDataBundle* list = _sceneDataBundle.Get();
  if (!list) {
    // A game without a level list plays its build list in order.
    Content* content = Content::Current();
    if (content && content->SceneCount() > 0) LoadScene((ActiveBuildIndex() + 1) % content->SceneCount());
    return;
  }
  LevelDataBundle* next = list->GetNextLevelDataBundle(GetCurrentLevelDataBundle());
  if (!next) {
    reported_.Error(*this, "next", "the current level is not in the level list; there is no next level to load");
    return;
  }
  _currentLevel = next;
  LoadScene(BuildIndexOf(next, ActiveBuildIndex()));
}

void SceneHandler::LoadPlayerScene() {
  SceneDataBundle* list = _sceneDataBundle.Get();
  if (!list) {
    reported_.Error(*this, "_sceneDataBundle", "_sceneDataBundle is not set; there is no level to continue with");
    return;
  }
  SaveHandler* save = Need(_saveHandler, "_saveHandler");
  const std::string last = save ? save->GetLastCompletedLevelIdentifier() : std::string();
  LevelDataBundle* target = nullptr;
  if (!last.empty()) {
    if (LevelDataBundle* lastLevel = list->GetLevelDataBundle(last)) {
      LevelDataBundle* next = list->GetNextLevelDataBundle(lastLevel);
      // After the last level (the menu) or before the credits, the last level is played again.
      const bool replay = next && (next->Identifier == "menu" || next->Identifier == "credits");
      target = replay ? lastLevel : next;
    } else {
      Log::Warning("SceneHandler on '" + Owner().Name() + "': the save's last completed level \"" + last +
                   "\" is not in the level list; continuing as if no level were completed");
    }
  }
  if (!target) target = list->GetNextLevelDataBundle(GetCurrentLevelDataBundle());
  if (!target) {
    reported_.Error(*this, "continue", "the current level is not in the level list; there is no level to continue with");
    return;
  }
  LoadScene(BuildIndexOf(target, ActiveBuildIndex()));
}

void SceneHandler::ReloadCurrentScene() { LoadScene(ActiveBuildIndex()); }

void SceneHandler::Quit() {
  Owner().SetActive(false);
  Device::Quit();
}

void SceneHandler::StartLoadSceneRoutine() {
  if (_loadSceneRoutine.IsRunning()) return;
  _loadSceneRoutine = StartRoutine(LoadSceneRoutine(_currentLevel));
}

void SceneHandler::DisableBlackscreen() {
  fadingBack_ = false;
  if (Blackscreen* screen = _blackScreen.Get()) screen->Owner().SetActive(false);
}

Routine SceneHandler::LoadSceneRoutine(Ref<LevelDataBundle> levelDataBundle) {
  const int buildIndex = BuildIndexOf(levelDataBundle.Get(), requestedIndex_);
  Log::Info("SceneHandler: loading " + LevelName(levelDataBundle.Get(), buildIndex));
  // No input reaches the game until the level is in.
  if (InputHandler* hub = Need(_inputHandler, "_inputHandler")) hub->Owner().SetActive(false);
  auto fading = [this] { return _blackScreen && _blackScreen->IsFading(); };
  // Passes at once after the fade to black, which clears its mark before calling back.
  while (fading()) co_await NextFrame{};
  Content* content = Content::Current();
  if (!content) co_return;
  std::shared_ptr<AsyncLoad> load = content->LoadSceneAsync(buildIndex);
  while (!load->IsDone() || fading()) co_await NextFrame{};

  if (InputHandler* hub = Need(_inputHandler, "_inputHandler")) hub->Owner().SetActive(true);
  // Only the persisted facts come back with the save: the level left behind takes the others along.
  WorldFacts::Reset();
  if (SaveHandler* save = Need(_saveHandler, "_saveHandler")) save->DeserializeData();
  // Every level, the menu too: the camera applies its menu view itself.
  RestartCamera(PlayerTransform(false));
  if (Blackscreen* screen = _blackScreen.Get()) {
    fadingBack_ = true;
    Ref<SceneHandler> self(this);
    screen->Fade(1, 0, _blackScreenFadeOutTimer, [self] {
      if (self) self->DisableBlackscreen();
    });
  }
  UpdateMusic(levelDataBundle.Get());
  _loadSceneRoutine.Clear();
  Log::Info("SceneHandler: loaded " + LevelName(levelDataBundle.Get(), buildIndex));
  OnSceneLoaded.Raise(buildIndex);
}

Transform* SceneHandler::PlayerTransform(bool sprite) {
  // The title and the end card may have no frog to lead: there a missing player is
  // not worth a log line (in a level it is bad content, and the Referencer says so).
  const std::string level = CurrentLevelIdentifier();
  const bool frogOptional = level == "menu" || level == "credits";
  Referencer* r = Referencer::Instance();
  PlayerEventHandler* player =
      r ? (frogOptional ? r->Find<PlayerEventHandler>() : r->Get<PlayerEventHandler>()) : nullptr;
  if (!player) return nullptr;  // in a level the Referencer logged the missing player
  if (!sprite) return &player->GetTransform();
  if (Transform* t = player->GetSpriteTransform()) return t;
  reported_.Warning(*this, "sprite", "the player '" + player->Owner().Name() +
                                         "' has no sprite renderer; the camera follows the player itself");
  return &player->GetTransform();
}

void SceneHandler::RestartCamera(Transform* target) {
  // No player (credits, a test scene): nothing is followed, and the load goes on.
  if (CameraStateHandler* camera = Need(_cameraStateHandler, "_cameraStateHandler")) camera->StartNewScene(target);
}

void SceneHandler::UpdateMusic(LevelDataBundle* level) {
  if (SceneMusicHandler* music = Need(_sceneMusicHandler, "_sceneMusicHandler")) music->UpdateMusic(level);
  if (AmbientMusicHandler* ambience = Need(_ambientMusicHandler, "_ambientMusicHandler")) ambience->UpdateMusic(level);
}

void SceneHandler::ResetNoteSelections(int buildIndex) {
  for (NoteSelection* marker : Owner().GetComponentsInChildren<NoteSelection>(false))
    if (marker->IsActiveAndEnabled()) marker->ResetPosition(buildIndex);
}

// ---------------------------------------------------------------------------
// CompleteLevelHelper

void CompleteLevelHelper::CompleteCurrentLevel(SaveDataAsset* saveData) {
  if (!saveData) {
    Log::Error("CompleteLevelHelper on '" + Owner().Name() + "': no save data asset given; nothing is completed");
    return;
  }
  Referencer* r = Referencer::Instance();
  SceneHandler* flow = r ? r->Get<SceneHandler>() : nullptr;
  if (!flow) return;  // the Referencer logged the missing service
  LevelDataBundle* level = flow->GetCurrentLevelDataBundle();
  if (!level) {
    Log::Error("CompleteLevelHelper on '" + Owner().Name() + "': the scene flow has no current level; nothing is completed");
    return;
  }
  saveData->CompleteLevel(level->Identifier);
}
