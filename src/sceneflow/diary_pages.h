#pragma once
// The diary's pages: the page area that creates a level's page from its template
// and slides the old page out and the new one in (the settings page is a
// permanent child it only shows and hides), and a level page's content: the
// entry's headline, always, and its paragraphs once the level is completed, each
// only when its world-fact condition holds, laid out over two facing text pages
// and paged two at a time.

#include <string>
#include <vector>

#include "persistence/save_data.h"
#include "platform/content/content.h"
#include "platform/localization/localization.h"
#include "platform/ui/ui.h"
#include "sceneflow/level_catalogue.h"

class StoryWrapper;

// The content component of a page template.
class IDiaryContent {
 public:
  virtual ~IDiaryContent() = default;
  // Fills the page for a level (nothing for the settings page).
  virtual void Initialize(LevelDataBundle* level) = 0;
  virtual void UnlockNextLevelSticker() = 0;
};

// The parent of the shown pages. Outside a slide at most two page objects are
// alive besides the settings page: the shown one and the one shown before it.
class DiaryContentHandler : public Component {
 public:
  static constexpr float kSlideRate = 2.0f;  // slide progress per second (0.5 s in all)

  Ref<DiaryPage> _settingsPage;     // the settings page record (IsSettings true)
  Ref<RectTransform> _settings;     // the settings page object, a permanent child
  Vector2 _sizeDelta;               // the book's page area; its height is the slide distance
  Ref<DiaryPage> _currentPage, _previousPage;
  Ref<LevelDataBundle> _currentBundle, _previousBundle;  // none for the settings page
  Ref<RectTransform> _activeContent, _previousContent;   // the objects of those two pages
  Ref<IDiaryContent> _content;      // the newest page's content component (none for the settings page)
  RoutineHandle _switchingRoutine;  // the running slide

  template <class B>
  static void Describe(B& t) {
    t.Field("_settingsPage", &DiaryContentHandler::_settingsPage);
    t.Field("_settings", &DiaryContentHandler::_settings);
    t.Field("_sizeDelta", &DiaryContentHandler::_sizeDelta);
    t.Operation("SwitchToSettings", &DiaryContentHandler::SwitchToSettings);
    t.Operation("SwitchToPrevious", &DiaryContentHandler::SwitchToPrevious);
    t.Operation("ClearCurrent", &DiaryContentHandler::ClearCurrent);
    t.Check(&DiaryContentHandler::CheckContent);
  }
  void CheckContent(ContentCheck& check) const;

  // Clears the area, then shows a new instance of the level's page at once.
  void SwitchContentWithoutAnimation(LevelDataBundle* level);
  // SwitchToPage(its page, level) when the level and its page are set.
  void SwitchToLevel(LevelDataBundle* level);
  void SwitchToSettings();
  // Back to the page shown before, rebuilt for its level; nothing when there is none.
  void SwitchToPrevious();
  // The animated switch; nothing when `page` is the shown page.
  void SwitchToPage(DiaryPage* page, LevelDataBundle* level);
  // Destroys both page objects (never the settings page object) and forgets both pages.
  void ClearCurrent();
  void SetSizeDelta(float x, float y) { _sizeDelta = {x, y}; }

  bool IsReady() const { return !_switchingRoutine.IsRunning(); }
  bool IsSettings() const;
  IDiaryContent* GetDiaryEntries() const { return _content.Get(); }
  DiaryPage* GetPrevious() const { return _previousPage.Get(); }
  DiaryPage* GetCurrent() const { return _currentPage.Get(); }
  RectTransform* GetActiveContent() const { return _activeContent.Get(); }

  // Destroys the level page objects and hides the settings page. A slide the
  // deactivation cuts short is finished first (the incoming page shown), so the
  // area is ready again and no page object is left behind.
  void OnDisable() override;

 private:
  // The page's object: the settings object, or a new instance of its template (null on failure).
  RectTransform* MakePageObject(DiaryPage* page);
  Routine SwitchingRoutine(Ref<RectTransform> current, Ref<RectTransform> next);
  // The last step of a slide: both pages at rest, the older previous page gone.
  void FinishSwitch(RectTransform* current, RectTransform* next);
  void DestroyUnlessSettings(RectTransform* page);
  // "Diary page shown: <level identifier>" (or "settings") for --trace.
  void TracePage(const DiaryPage* page, const LevelDataBundle* level);

  Ref<RectTransform> slideOut_, slideIn_;  // the two pages of the running slide
  bool reportedMissingPage_ = false;
};

// Which world facts a paragraph needs: none of the forbidden ones, all of the required ones.
struct DiaryContentLoadingCondition {
  std::vector<std::string> _worldFactsRequired;
  std::vector<std::string> _worldFactsForbidden;

  template <class B>
  static void Describe(B& t) {
    t.Field("_worldFactsRequired", &DiaryContentLoadingCondition::_worldFactsRequired);
    t.Field("_worldFactsForbidden", &DiaryContentLoadingCondition::_worldFactsForbidden);
  }
  // False as soon as a forbidden fact is present (tested first, in order);
  // otherwise whether every required fact is present. Empty lists pass.
  bool CanBeLoaded() const;
};

// One paragraph of an entry.
class DiaryContentLoader : public Component {
 public:
  std::string _suffix;                            // the entry is key + "_" + suffix (just key when empty)
  LocalizedString _localizedString;               // the entry last looked up
  DiaryContentLoadingCondition _loadingCondition;

  template <class B>
  static void Describe(B& t) {
    t.Field("_suffix", &DiaryContentLoader::_suffix);
    t.Field("_loadingCondition", &DiaryContentLoader::_loadingCondition);
  }

  // The paragraph's text in the current language.
  std::string LoadContent(const std::string& key, const std::string& table);
  // Its condition (the story is not consulted).
  bool CanLoadContent(const StoryWrapper* /*story*/ = nullptr) const { return _loadingCondition.CanBeLoaded(); }
};

// A level page's entry text on two facing text fields.
class DiaryContent : public Component, public IDiaryContent {
 public:
  Ref<SceneDataBundle> _sceneDataBundle;       // the level list
  Ref<SaveDataAsset> _saveData;                // for the completed test
  bool _isUnlocked = false;                    // the shown level is completed
  std::string _key;                            // the entry's localization key
  std::string _localisedDiaryEntires;          // the string table of diary texts
  LocalizedString _headline;                   // key + "_name" in that table
  std::vector<Ref<DiaryContentLoader>> _loaders;  // the paragraphs, in reading order
  std::string _currentLocale;                  // the locale the text was last built for
  Ref<UiText> _leftPage, _rightPage;           // both hold the whole text, each shows one page
  Ref<SceneObject> _pagesButton;               // the page-turn button
  int _pageCount = 0;                          // pages of the laid-out text, 0 until laid out
  int _displayedPage = 1;                      // the left page's page (from 1)

  template <class B>
  static void Describe(B& t) {
    t.Field("_sceneDataBundle", &DiaryContent::_sceneDataBundle);
    t.Field("_saveData", &DiaryContent::_saveData);
    t.Field("_key", &DiaryContent::_key);
    t.Field("_localisedDiaryEntires", &DiaryContent::_localisedDiaryEntires);
    t.Field("_loaders", &DiaryContent::_loaders);
    t.Field("_leftPage", &DiaryContent::_leftPage);
    t.Field("_rightPage", &DiaryContent::_rightPage);
    t.Field("_pagesButton", &DiaryContent::_pagesButton);
    t.Operation("NextPage", &DiaryContent::NextPage);
    t.Operation("UpdateString", &DiaryContent::UpdateString);
    t.Operation("UpdateTextMeshes", &DiaryContent::UpdateTextMeshes);
    t.Check(&DiaryContent::CheckContent);
  }
  // The headline's entry (key + "_name") must be in the table in every locale.
  void CheckContent(ContentCheck& check) const;

  void OnEnable() override;

  // Both pages emptied, then LoadDiary.
  void Initialize(LevelDataBundle* level) override;
  void UnlockNextLevelSticker() override {}
  // Completed or not, the text built, then laid out.
  virtual void LoadDiary(LevelDataBundle* level);

  // The next spread, wrapping to the first: (1, 2), (3, 4), ...
  void NextPage();
  // The text for the current language: the full entry when unlocked, else the headline.
  void UpdateString();
  // Lays out the left page (only while active in the hierarchy) and pages both.
  void UpdateTextMeshes();
  // "<size=150%>" + the localized headline + "</size>".
  std::string GetHeadline() const;
  void DisplayContent();
  void DisplayPreview();
  void UpdatePages(int pageCount);
  void UpdatePageButton(int pageCount);
  // Rebuilds the text when the language changed since it was built; lays it out a frame later.
  void CheckLocalechanged();

 private:
  Routine LayOutNextFrame();
  RoutineHandle layoutRoutine_;
};
