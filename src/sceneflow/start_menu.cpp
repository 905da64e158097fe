/*
 * Runs the start menu and the small helpers around the level flow. For a level button, the save
 * record decides reachability, UpdateActive turns that into a visibility event and a wrapper
 * state, the gamepad twin follows that event, and a press puts the level's build index on an event
 * channel. The menu camera helper widens the dead zone in Start and blends it back in Update once
 * the input hub reports the first lead. The end card is one routine that awaits its fades in
 * sequence. Shared services come through the Referencer, and their absence is tolerated at each
 * use.
 */
#include "sceneflow/start_menu.h"

#include <algorithm>

#include "platform/device/device.h"
#include "platform/input/input.h"

// ---------------------------------------------------------------------------
// StartMenuButton

void StartMenuButton::CheckContent(ContentCheck& check) const {
  // _wrapper is not checked because the button works without it: UpdateActive then only raises its
  // event.
  if (!_bundle) check.Error("_bundle", "is not set; the button has no level");
  if (!_sceneBundle) check.Error("_sceneBundle", "is not set; the button cannot find the level before its own");
  if (!_saveData) check.Error("_saveData", "is not set; the button stays hidden");
  if (!_event) check.Error("_event", "is not set; the button cannot request its level");
}

void StartMenuButton::Start() {
  // Subscribing alone would cover only later replacements of the record, so the direct
  // UpdateActive call sets the first state.
  if (SaveDataAsset* save = _saveData.Get()) replaced_ = save->OnDataReplaced.Subscribe([this] { UpdateActive(); });
  // The asset always holds a record (the authored one until the first read).
  UpdateActive();
}

// Build index 4 looks up max(3, 1) = 3, so level 3 must be completed; build index 1 looks up
// max(0, 1) = 1, its own level. If the list has no level for that index, the answer is false and
// the button stays hidden.
bool StartMenuButton::IsReachable() const {
  const LevelDataBundle* level = _bundle.Get();
  const SceneDataBundle* list = _sceneBundle.Get();
  const SaveDataAsset* save = _saveData.Get();
  if (!level || !list || !save) return false;
  // The button of build index 1 needs its own level completed, every later one the level before it.
  const LevelDataBundle* before = list->GetLevelDataBundle(std::max(level->Scene.buildIndex - 1, 1));
  return before && save->Data.IsCompleted(before->Identifier);
}

// Missing references are reported but do not end the update: IsReachable then answers false, so
// listeners and the wrapper are still told to hide. The event is raised even when the value has
// not changed, so listeners must accept repeats.
void StartMenuButton::UpdateActive() {
  if (!_bundle || !_sceneBundle || !_saveData)
    reported_.Error(*this, "fields", "_bundle, _sceneBundle and _saveData are needed; the button stays hidden");
  const bool visible = IsReachable();
  OnUpdateActivate.Raise(visible);
  if (SceneObject* wrapper = _wrapper.Get()) wrapper->SetActive(visible);
}

// Sends only the build index; loading is up to whoever listens on the channel. Reachability is not
// consulted here, so a call made while the button is hidden still sends the request.
void StartMenuButton::RaiseEvent() {
  IntGameEvent* channel = _event.Get();
  const LevelDataBundle* level = _bundle.Get();
  if (!channel || !level) {
    reported_.Error(*this, "_event", "_event and _bundle are needed; no level is requested");
    return;
  }
  channel->Raise(level->Scene.buildIndex);
}

// ---------------------------------------------------------------------------
// StartMenuButtonSelection

void StartMenuButtonSelection::Awake() {
  // For the twin's whole life, not only while it is active: a twin that hid
  // itself must show again when its button does.
  if (StartMenuButton* button = _startMenuButton.Get())
    visibility_ = button->OnUpdateActivate.Subscribe([this](bool visible) { SetActive(visible); });
  else
    Log::Error("StartMenuButtonSelection on '" + Owner().Name() + "': _startMenuButton is not set; the twin does nothing");
}

// Goes through the button's own RaiseEvent, so pointer and gamepad share one path and one error
// report.
void StartMenuButtonSelection::ActivateStartMenuButton() {
  if (StartMenuButton* button = _startMenuButton.Get()) button->RaiseEvent();
}

void StartMenuButtonSelection::SetActive(bool active) { Owner().SetActive(active); }

// ---------------------------------------------------------------------------
// HandleMainMenuDeadzone

namespace {
// The whole view: the camera never has to follow.
constexpr Rect kWholeView = {0, 0, 1, 1};
}  // namespace

void HandleMainMenuDeadzone::Start() {
  Referencer* r = Referencer::Instance();
  if (!r) return;
  // Each missing service is logged by the Referencer; the menu camera then follows as configured.
  if (CameraStateHandler* camera = r->Get<CameraStateHandler>()) {
    _camera = &camera->Owner();
    _deadzoneFollow = camera->GetComponent<CameraState_AddOn_DeadzoneFollow>();
  }
  if (CameraState_AddOn_DeadzoneFollow* deadzone = _deadzoneFollow.Get()) {
    // Must be read before SetDeadZone overwrites it: this rectangle is both the end point of the
    // blend and what OnDestroy puts back. cached_ records that it holds a real value.
    _cachedDeadZone = deadzone->GetDeadZone();
    cached_ = true;
    deadzone->SetDeadZone(kWholeView);
  } else if (_camera) {
    Log::Error("HandleMainMenuDeadzone on '" + Owner().Name() + "': the camera '" + _camera->Name() +
               "' has no CameraState_AddOn_DeadzoneFollow; the menu camera follows as configured");
  }
  _input = r->Get<InputHandler>();
  if (InputHandler* hub = _input.Get())
    pondWandering_ = hub->OnPondWandering.Subscribe([this](Vector2 direction) { StartLerping(direction); });
}

// The direction does not matter, only that the frog was led. Repeated calls change nothing, since
// the blend itself runs in Update.
void HandleMainMenuDeadzone::StartLerping(Vector2) { _startLerping = true; }

void HandleMainMenuDeadzone::Update() {
  SceneObject* camera = _camera.Get();
  // While the camera is inactive t does not advance, so the blend pauses and later continues from
  // the same point.
  if (!_startLerping || !camera || !camera->ActiveInHierarchy()) return;
  t = std::clamp(t + Time::DeltaTime(), 0.0f, 1.0f);
  // Sixty float frame times of 1/60 s fall a rounding error short of 1 s.
  if (t > 1 - 1e-4f) t = 1;
  // Each component moves linearly from the whole view to the cached value. With a cached width of
  // 0.2 and t = 0.25, the width is 1 * 0.75 + 0.2 * 0.25 = 0.8.
  if (CameraState_AddOn_DeadzoneFollow* deadzone = _deadzoneFollow.Get())
    deadzone->SetDeadZone({kWholeView.x * (1 - t) + _cachedDeadZone.x * t,
                           kWholeView.y * (1 - t) + _cachedDeadZone.y * t,
                           kWholeView.width * (1 - t) + _cachedDeadZone.width * t,
                           kWholeView.height * (1 - t) + _cachedDeadZone.height * t});
  // The exact comparison works because t has been clamped or snapped to 1, where the blend yields
  // the cached rectangle itself. Switching the object off ends the updates.
  if (t == 1) Owner().SetActive(false);
}

// Drops the subscription that Start made. The dead zone is left as it is; restoring it belongs to
// OnDestroy.
void HandleMainMenuDeadzone::OnDisable() { pondWandering_.Reset(); }

void HandleMainMenuDeadzone::OnDestroy() {
  // Without a cached value the default rectangle would overwrite the camera's setting. With one,
  // this also covers a menu destroyed in mid-blend, say at t = 0.3.
  if (!cached_) return;
  if (CameraState_AddOn_DeadzoneFollow* deadzone = _deadzoneFollow.Get()) deadzone->SetDeadZone(_cachedDeadZone);
}

// ---------------------------------------------------------------------------
// VersionLabel

void VersionLabel::Start() {
  if (UiText* text = _text.Get()) text->SetText("version " + Device::Version());
  else Log::Error("VersionLabel on '" + Owner().Name() + "': _text is not set; no version is shown");
}

// ---------------------------------------------------------------------------
// GameOverCanvas

void GameOverCanvas::CheckContent(ContentCheck& check) const {
  if (!_blackScreen) check.Error("_blackScreen", "is not set; the card has no black layer");
  if (!_text) check.Error("_text", "is not set; the card has no text");
  if (!_loadNextLevel) check.Error("_loadNextLevel", "is not set; the card never asks for the next level");
  // Zero passes for all three times: FadeIn then shows its group after one frame.
  if (_blackscreenFadeDuration < 0) check.Error("_blackscreenFadeDuration", "is negative; a time cannot be");
  if (_textFadeDuration < 0) check.Error("_textFadeDuration", "is negative; a time cannot be");
  if (_waitingDuration < 0) check.Error("_waitingDuration", "is negative; a time cannot be");
}

void GameOverCanvas::Start() { StartRoutine(EndCard()); }

namespace {
// One linear fade-in of a canvas group from 0 to 1 over `duration` seconds; a
// duration of 0 or less shows it at the first step.
Routine FadeIn(Ref<CanvasGroup> group, float duration) {
  // The group is fetched through its Ref after each wait, because it may be gone by then; the
  // timing runs on regardless. With a duration of 2 s and frames of 0.5 s, f goes 0.25, 0.5, 0.75,
  // 1 and leaves the loop at 1.25.
  float f = 0;
  for (;;) {
    co_await NextFrame{};
    // Adding 2 for a duration of 0 or less avoids the division and exceeds 1 at once.
    f += duration > 0 ? Time::DeltaTime() / duration : 2;
    if (f > 1) break;
    if (CanvasGroup* g = group.Get()) g->SetAlpha(f);
  }
  // The loop ends without applying its last f, so full opacity is set here.
  if (CanvasGroup* g = group.Get()) g->SetAlpha(1);
}
}  // namespace

Routine GameOverCanvas::EndCard() {
  // Both layers are made transparent before the first wait, so neither shows at its authored alpha
  // while the other fades.
  if (CanvasGroup* g = _blackScreen.Get()) g->SetAlpha(0);
  if (CanvasGroup* g = _text.Get()) g->SetAlpha(0);
  Referencer* r = Referencer::Instance();
  if (SceneHandler* flow = r ? r->Get<SceneHandler>() : nullptr) {
    _sceneMusicHandler = flow->GetSceneMusicHandler();
    _ambientMusicHandler = flow->GetAmbientMusicHandler();
  }
  // Music and ambience reach silence as the screen reaches black.
  if (SceneMusicHandler* music = _sceneMusicHandler.Get()) music->FadeOut(_blackscreenFadeDuration);
  // The sound fades are started but not awaited, so they run alongside the screen fade that
  // follows and share its duration.
  if (AmbientMusicHandler* ambience = _ambientMusicHandler.Get()) ambience->FadeOut(_blackscreenFadeDuration);
  co_await FadeIn(_blackScreen, _blackscreenFadeDuration);
  co_await FadeIn(_text, _textFadeDuration);
  // Counted from the end of the text fade, since each co_await above finishes before the next
  // begins.
  co_await WaitForSeconds{_waitingDuration};
  if (GameEvent* next = _loadNextLevel.Get()) next->Raise();
  else Log::Error("GameOverCanvas on '" + Owner().Name() + "': _loadNextLevel is not set; no next level is requested");
}

// ---------------------------------------------------------------------------
// SwitchLevelMusic, SwitchCameraFollowTarget, QuitGameOnKeypress

void SwitchLevelMusic::SwitchMusic(AudioClip* clip) {
  Referencer* r = Referencer::Instance();
  SceneHandler* flow = r ? r->Get<SceneHandler>() : nullptr;
  if (!flow) return;  // the Referencer logged the missing service
  // The clip is passed on unfiltered, so a null _clip reaches TransitionTo as null.
  if (SceneMusicHandler* music = flow->GetSceneMusicHandler()) music->TransitionTo(clip);
  else Log::Error("SwitchLevelMusic on '" + Owner().Name() + "': the scene flow has no music player; nothing changes");
}

void SwitchCameraFollowTarget::Awake() {
  // Looked up once and kept; if the service is not found here, UpdateTarget logs an error and
  // changes nothing.
  if (Referencer* r = Referencer::Instance()) _cameraStateHandler = r->Get<CameraStateHandler>();
}

void SwitchCameraFollowTarget::UpdateTarget() {
  CameraStateHandler* camera = _cameraStateHandler.Get();
  if (!camera) {
    Log::Error("SwitchCameraFollowTarget on '" + Owner().Name() + "': no camera service; the target is not changed");
    return;
  }
  SceneObject* target = _target.Get();
  // An unset or destroyed _target hands the camera a null transform rather than keeping the former
  // one.
  camera->SetFollowTransform(target ? &target->GetTransform() : nullptr, false);
}

void QuitGameOnKeypress::Update() {
  InputSystem* input = InputSystem::Current();
  // Reacts to the key going down, not to its being held, so a key already pressed does not quit.
  if (input && input->KeyWentDownThisFrame(key)) Device::Quit();
}
