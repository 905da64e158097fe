#pragma once
// The diary book: level list, story journal and settings page in one. It opens
// on the current level's page (by the open-diary input, or by itself when a
// level ends), turns pages through the level list with wrapping, jumps to
// chapters, switches to the settings page and back with a shake, asks before
// returning to the menu, and carries bookmark tabs along its edge (chapter
// tabs, previous and next arrows, and a replay tab with the level's picture).
// The pages themselves are the page area's (sceneflow/diary_pages.h).

#include <functional>
#include <string>
#include <vector>

#include "foundation/game_events.h"
#include "foundation/report_once.h"
#include "foundation/toggle_rect_transform_scale.h"
#include "persistence/save_data.h"
#include "platform/content/content.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "sceneflow/diary_pages.h"
#include "sceneflow/level_catalogue.h"
#include "sceneflow/ui_selection.h"

class DiaryBookmark;
class DiaryButtons;
class StickerShineEffect;

class Diary : public Component {
 public:
  static constexpr float kShakeRate = 4.0f;  // shake progress per second (0.25 s in all)

  Ref<RectTransform> _diary;                      // the book; inactive at start, shaken on settings switches
  Ref<ToggleRectTransformScale> _toggleScale;     // shows and hides the book
  Ref<ToggleRectTransformScale> _backToMenu;      // the question before returning to the menu
  Ref<SceneDataBundle> _sceneDataBundle;          // the level list
  Ref<LevelDataBundle> _currentLevel;             // the level whose entry the book shows
  Ref<DiaryContentHandler> _content;              // the page area
  Ref<DiaryButtons> _buttons;                     // the bookmark row
  Ref<StickerShineEffect> _stickerShine;
  Ref<IntGameEvent> _loadScene;                   // the level-load channel (build index)
  Ref<GameEvent> _onDiaryClose;                   // raised when the book closes

  template <class B>
  static void Describe(B& t) {
    t.Field("_diary", &Diary::_diary);
    t.Field("_toggleScale", &Diary::_toggleScale);
    t.Field("_backToMenu", &Diary::_backToMenu);
    t.Field("_sceneDataBundle", &Diary::_sceneDataBundle);
    t.Field("_content", &Diary::_content);
    t.Field("_buttons", &Diary::_buttons);
    t.Field("_stickerShine", &Diary::_stickerShine);
    t.Field("_loadScene", &Diary::_loadScene);
    t.Field("_onDiaryClose", &Diary::_onDiaryClose);
    t.Operation("OpenDiary", &Diary::OpenDiary);
    t.Operation("ReturnToGame", &Diary::ReturnToGame);
    t.Operation("LoadEntry", &Diary::LoadEntry);
    t.Operation("LoadNextEntry", &Diary::LoadNextEntry);
    t.Operation("LoadPreviousEntry", &Diary::LoadPreviousEntry);
    t.Operation("JumpToChapter", ValueKind::Object, [](Diary& d, const Value& v) {
      d.JumpToChapter(ValueAs<LevelDataBundle*>(v));
    });
    t.Operation("JumpToChapterIndex", ValueKind::Int, [](Diary& d, const Value& v) { d.JumpToChapter(ValueAs<int>(v)); });
    t.Operation("GoToSettings", &Diary::GoToSettings);
    t.Operation("ReturnToLastEntry", &Diary::ReturnToLastEntry);
    t.Operation("Shake", &Diary::Shake);
    t.Operation("OpenMenuConfirmation", &Diary::OpenMenuConfirmation);
    t.Operation("ReturnToMenu", &Diary::ReturnToMenu);
    t.Operation("OnLevelEnd", &Diary::OnLevelEnd);
    t.Operation("SetUpButtons", &Diary::SetUpButtons);
    t.Check(&Diary::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void Start() override;

  // An open, still book closes; otherwise the book shows, on the current level's
  // page (no slide), with the bookmark row out of settings mode. Without the
  // scene-flow service (logged) nothing happens.
  void OpenDiary();
  // Raises _onDiaryClose, then hides the book.
  void ReturnToGame();
  // No page slide runs and the bookmark row is ready.
  bool CanSwitch() const;
  // The entry of that level, slid in; the bookmarks follow. An unknown identifier changes nothing.
  void LoadEntry(const std::string& identifier);
  // Wrapping turns; ignored unless CanSwitch; on the settings page, ReturnToLastEntry.
  void LoadNextEntry();
  void LoadPreviousEntry();
  // If CanSwitch: LoadEntry(bundle.Identifier).
  void JumpToChapter(LevelDataBundle* bundle);
  void JumpToChapter(int) {}
  // If CanSwitch: shake, the settings page, the bookmark row in settings mode.
  void GoToSettings();
  // If CanSwitch: shake, the page shown before, the bookmark row out of settings mode.
  void ReturnToLastEntry();
  // Stops every routine of the book and shakes it (0.25 s).
  void Shake();
  void OpenMenuConfirmation();
  // Raises _loadScene with 0.
  void ReturnToMenu();
  // OpenDiary, the shown page's UnlockNextLevelSticker, then the sticker shine.
  void OnLevelEnd();
  // The first SelectableGroup under the page area (inactive ones included) and its
  // first usable control; none: null.
  Selectable* GetSelectable();
  void SetUpButtons();

  LevelDataBundle* GetCurrentLevel() const { return _currentLevel.Get(); }
  bool IsShaking() const { return shake_.IsRunning(); }

 private:
  Routine GiveSizeAfterFirstFrame();
  Routine ShakeRoutine();
  RoutineHandle shake_;
  ReportOnce report_;
};

// The bookmark row; ready again as soon as the first bookmark reports after a page turn.
class DiaryButtons : public Component {
 public:
  std::vector<Ref<DiaryBookmark>> _bookmarks;
  Ref<RectTransform> _settingsButton;  // hidden in settings mode
  Ref<RectTransform> _backToLast;      // the back-from-settings button, shown in settings mode
  bool _isReady = true;                // the bookmarks have finished moving

  template <class B>
  static void Describe(B& t) {
    t.Field("_bookmarks", &DiaryButtons::_bookmarks);
    t.Field("_settingsButton", &DiaryButtons::_settingsButton);
    t.Field("_backToLast", &DiaryButtons::_backToLast);
    t.Operation("ShowSettings", &DiaryButtons::ShowSettings);
    t.Operation("ShowLastLevel", &DiaryButtons::ShowLastLevel);
  }

  void SetUpButtons(LevelDataBundle* level);
  // Not ready until the first bookmark calls back; ready at once when none will.
  void SwitchButtons(LevelDataBundle* level);
  void ShowSettings();
  void ShowLastLevel();
  bool IsReady() const { return _isReady; }
  void SetIsReady() { _isReady = true; }
};

// A bookmark tab: out (x 0, usable) or in (x 80, not usable).
class DiaryBookmark : public Component {
 public:
  static constexpr float INACTIVE_POSITION = 80;
  static constexpr float ACTIVE_POSITION = 0;
  static constexpr float kSlideRate = 2.0f;  // slide progress per second (0.5 s in all)

  Ref<Button> _button;
  Ref<RectTransform> _rectTransform;  // its own, taken at set-up
  bool _active = true;                // out and usable

  template <class B>
  static void Describe(B& t) {
    t.Field("_button", &DiaryBookmark::_button);
  }

  // A slide cut short lands (and calls back) first; then the button is usable.
  void OnDisable() override;

  virtual void SetUpButtons(LevelDataBundle* level);
  virtual void UpdateLevelIndex(LevelDataBundle* /*level*/, std::function<void()> /*callback*/) {}
  virtual void EnterSettings();
  virtual void ExitSettings();
  // Anchored x = x (y kept); usable exactly at 0.
  void PlaceBookmark(float x);
  bool IsLeftSided() const;
  // Whether a slide runs (its callback is still to come).
  bool IsSliding() const { return slide_.IsRunning(); }
  bool IsActive() const { return _active; }

 protected:
  // The state rule of chapter and relative bookmarks.
  virtual bool IsInRange(LevelDataBundle* /*level*/) { return true; }
  // Set-up of chapter and relative bookmarks: placed by their rule at once (the menu keeps the authored place).
  void SetUpByRule(LevelDataBundle* level);
  // Update of chapter and relative bookmarks: at once when the state stays (calling back),
  // else the slide; `callBackWhenInactive` decides for a bookmark whose object is inactive.
  void UpdateByRule(LevelDataBundle* level, std::function<void()> callback, bool callBackWhenInactive);
  Routine LerpButtonRoutine(bool active);
  void SetInteractable(bool interactable);
  // Places the bookmark at the slide's target and calls its callback (once).
  void LandSlide();
  RoutineHandle slide_;
  float slideTarget_ = ACTIVE_POSITION;
  std::function<void()> slideCallback_;
  ReportOnce report_;
};

// Out once its chapter's first level is completed, except while the shown entry belongs to the chapter.
class DiaryBookmark_Chapter : public DiaryBookmark {
 public:
  Ref<SaveDataAsset> _saveData;
  Ref<LevelDataBundle> _minLevel, _maxLevel;  // the chapter's first and last level

  template <class B>
  static void Describe(B& t) {
    DiaryBookmark::Describe(t);
    t.Field("_saveData", &DiaryBookmark_Chapter::_saveData);
    t.Field("_minLevel", &DiaryBookmark_Chapter::_minLevel);
    t.Field("_maxLevel", &DiaryBookmark_Chapter::_maxLevel);
    t.Check(&DiaryBookmark_Chapter::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void SetUpButtons(LevelDataBundle* level) override { SetUpByRule(level); }
  void UpdateLevelIndex(LevelDataBundle* level, std::function<void()> callback) override {
    UpdateByRule(level, std::move(callback), false);
  }

 protected:
  bool IsInRange(LevelDataBundle* level) override;
};

// The previous or next arrow: in on its threshold level; elsewhere the previous
// arrow is out, the next one only on a completed level's entry.
class DiaryBookmark_Relative : public DiaryBookmark {
 public:
  Ref<SaveDataAsset> _saveData;
  bool _isPrevious = false;
  Ref<LevelDataBundle> _threshold;  // the level on which the arrow is in

  template <class B>
  static void Describe(B& t) {
    DiaryBookmark::Describe(t);
    t.Field("_saveData", &DiaryBookmark_Relative::_saveData);
    t.Field("_isPrevious", &DiaryBookmark_Relative::_isPrevious);
    t.Field("_threshold", &DiaryBookmark_Relative::_threshold);
    t.Check(&DiaryBookmark_Relative::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  void SetUpButtons(LevelDataBundle* level) override { SetUpByRule(level); }
  // As the chapter tab; a change while its object is inactive places it at once and still calls back.
  void UpdateLevelIndex(LevelDataBundle* level, std::function<void()> callback) override {
    UpdateByRule(level, std::move(callback), true);
  }

 protected:
  bool IsInRange(LevelDataBundle* level) override;
};

// The replay tab: the shown level's picture; loads that level. Hidden in the menu
// and, for the whole visit of a scene, when that scene's level is not completed.
class DiaryBookmark_LevelLoader : public DiaryBookmark {
 public:
  Ref<SaveDataAsset> _saveData;
  Ref<Image> _image;
  Ref<IntGameEvent> _loadLevelEvent;
  Ref<LevelDataBundle> _currentBundle;

  template <class B>
  static void Describe(B& t) {
    DiaryBookmark::Describe(t);
    t.Field("_saveData", &DiaryBookmark_LevelLoader::_saveData);
    t.Field("_image", &DiaryBookmark_LevelLoader::_image);
    t.Field("_loadLevelEvent", &DiaryBookmark_LevelLoader::_loadLevelEvent);
    t.Operation("LoadLevel", &DiaryBookmark_LevelLoader::LoadLevel);
  }

  void SetUpButtons(LevelDataBundle* level) override;
  // The level's picture; hidden on the menu's entry. Never calls back.
  void UpdateLevelIndex(LevelDataBundle* level, std::function<void()> callback) override;
  // The replay tab stays usable on the settings page.
  void EnterSettings() override {}
  // Raises _loadLevelEvent with the shown level's build index.
  void LoadLevel();
};

// The sticker's shine: "_ShineIntensity" of its material follows the curve for 3 s.
class StickerShineEffect : public Component {
 public:
  static constexpr const char* kIntensity = "_ShineIntensity";

  Ref<Material> _shineMaterial;
  float _shineVisibleTime = 3;  // seconds
  Curve _curve = Curve::EaseInOut();  // the intensity over 0..1 of the shine
  RoutineHandle _shineRoutine;

  template <class B>
  static void Describe(B& t) {
    t.Field("_shineMaterial", &StickerShineEffect::_shineMaterial);
    t.Field("_shineVisibleTime", &StickerShineEffect::_shineVisibleTime);
    t.Field("_curve", &StickerShineEffect::_curve);
    t.Operation("Shine", &StickerShineEffect::Shine);
    t.Operation("StopShine", &StickerShineEffect::StopShine);
  }

  // Once at a time.
  void Shine();
  // The intensity to 0 (a running shine goes on).
  void StopShine();
  bool IsShining() const { return _shineRoutine.IsRunning(); }

 private:
  Routine ShineRoutine();
  void SetIntensity(float v);
};

// An entry that becomes unlocked (entry points for configured events).
class UnlockableDiaryEntry : public Component {
 public:
  bool _isUnlocked = false;

  template <class B>
  static void Describe(B& t) {
    t.Field("_isUnlocked", &UnlockableDiaryEntry::_isUnlocked);
    t.Operation("SetUp", &UnlockableDiaryEntry::SetUp);
    t.Operation("UnlockEntry", &UnlockableDiaryEntry::UnlockEntry);
  }
  bool IsUnlocked() const { return _isUnlocked; }
  // Locked, and its object deactivated.
  virtual void SetUp();
  virtual void UnlockEntry() { _isUnlocked = true; }
};

class UnlockableDiaryEntry_NextLevel : public UnlockableDiaryEntry {};

// A sticker: unlocked, it shows its sprite with the shine material.
class UnlockableDiaryContent_Sticker : public UnlockableDiaryEntry {
 public:
  Ref<Image> _image;
  Sprite _unlockedSprite;
  Ref<Material> _shineMaterial;
  Ref<Material> _defaultMaterial;  // the image's own, taken when created

  template <class B>
  static void Describe(B& t) {
    UnlockableDiaryEntry::Describe(t);
    t.Field("_image", &UnlockableDiaryContent_Sticker::_image);
    t.Field("_unlockedSprite", &UnlockableDiaryContent_Sticker::_unlockedSprite);
    t.Field("_shineMaterial", &UnlockableDiaryContent_Sticker::_shineMaterial);
  }
  void Awake() override;
  // The image gets its own material back.
  void OnDisable() override;
  // Locked; the object keeps its activation.
  void SetUp() override { _isUnlocked = false; }
  void UnlockEntry() override;
};

// The gamepad entry point into the shown page: the page's first usable control, else the fallback.
class SelectableDiaryContent : public SelectableGroup {
 public:
  Ref<Diary> _diary;

  template <class B>
  static void Describe(B& t) {
    SelectableGroup::Describe(t);
    t.Field("_diary", &SelectableDiaryContent::_diary);
  }
  Selectable* GetFirstAvailable() override;
};
