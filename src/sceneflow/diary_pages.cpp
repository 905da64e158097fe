/*
 * Shows one diary page at a time in the book's page area and fills level pages with localized
 * text. A switch gets the page object, lets its IDiaryContent fill itself for the level, then
 * slides the old page out and the new one in, or shows it at once when nothing is up. Whether a
 * slide runs out or is cut short, FinishSwitch lands it and moves its objects into the active and
 * previous slots. For a level page, the headline and the paragraphs whose world facts hold become
 * one string, which must be built before the layout can count its pages.
 */
#include "sceneflow/diary_pages.h"

#include <algorithm>

#include "foundation/easing.h"
#include "foundation/world_facts.h"

// ---------------------------------------------------------------------------
// The page area

bool DiaryContentHandler::IsSettings() const {
  // Without the null test, an empty area with no settings page set would compare null to null and
  // count as settings.
  DiaryPage* page = _currentPage.Get();
  return page && page == _settingsPage.Get();
}

void DiaryContentHandler::CheckContent(ContentCheck& check) const {
  // MakePageObject goes by the IsSettings flag, so a settings page with the flag off would be
  // instantiated from its template instead of using _settings.
  if (const DiaryPage* settings = _settingsPage.Get(); settings && !settings->IsSettings)
    check.Error("_settingsPage", "names a page whose IsSettings is false");
  if (_settingsPage && !_settings)
    check.Error("_settings", "is not set; the settings page cannot be shown");
}

void DiaryContentHandler::DestroyUnlessSettings(RectTransform* page) {
  if (page && page != _settings.Get()) Object::Destroy(&page->Owner());
}

RectTransform* DiaryContentHandler::MakePageObject(DiaryPage* page) {
  if (page->IsSettings) {
    if (RectTransform* settings = _settings.Get()) return settings;
    // One flag serves both failures in this method, so a handler logs only its first missing page.
    if (!reportedMissingPage_)
      Log::Error("DiaryContentHandler on '" + Owner().Name() + "': _settings is not set; the settings page is not shown");
    reportedMissingPage_ = true;
    return nullptr;
  }
  Content* content = Content::Current();
  SceneObject* made = content ? content->Instantiate(page->PageTemplate, &GetTransform()) : nullptr;
  RectTransform* rect = made ? made->GetComponent<RectTransform>() : nullptr;
  if (!rect) {
    // An instance without a RectTransform cannot be placed, and nothing would hold it after this
    // return, so it is destroyed here.
    if (made) Object::Destroy(made);
    if (!reportedMissingPage_)
      Log::Error("DiaryContentHandler on '" + Owner().Name() + "': the page '" + page->Name() +
                 "' made no page object with a RectTransform; the page is not shown");
    reportedMissingPage_ = true;
    return nullptr;
  }
  return rect;
}

void DiaryContentHandler::ClearCurrent() {
  // Until a slide lands, only slideIn_ holds the incoming object. Landing it first puts both
  // objects into the two slots that the loop below empties.
  if (_switchingRoutine.IsRunning()) {
    StopRoutine(_switchingRoutine);
    _switchingRoutine.Clear();
    FinishSwitch(slideOut_.Get(), slideIn_.Get());
  }
  for (RectTransform* page : {_activeContent.Get(), _previousContent.Get()}) {
    // The settings page is never destroyed, but it must not stay open under the next page.
    if (page && page == _settings.Get()) page->Owner().SetActive(false);
    DestroyUnlessSettings(page);
  }
  _currentPage = nullptr;
  _previousPage = nullptr;
  _activeContent = nullptr;
  _previousContent = nullptr;
}

void DiaryContentHandler::SwitchContentWithoutAnimation(LevelDataBundle* level) {
  // This also forgets the previous page, so SwitchToPrevious does nothing until a later switch
  // records one.
  ClearCurrent();
  _currentBundle = level;
  _currentPage = level ? level->DiaryPage.Get() : nullptr;
  DiaryPage* page = _currentPage.Get();
  if (!page) {
    Log::Warning("DiaryContentHandler on '" + Owner().Name() + "': the level '" + (level ? level->Identifier : "") +
                 "' names no diary page; the book shows none");
    return;
  }
  RectTransform* made = MakePageObject(page);
  _activeContent = made;
  if (!made) return;
  // Activated before Initialize, because DiaryContent lays out its text only while it is active in
  // the hierarchy.
  made->Owner().SetActive(true);
  _content = made->GetComponent<IDiaryContent>();
  if (IDiaryContent* c = _content.Get()) c->Initialize(level);
  TracePage(page, level);
}

void DiaryContentHandler::TracePage(const DiaryPage* page, const LevelDataBundle* level) {
  if (!Log::Tracing()) return;
  Log::Trace(std::string("Diary page shown: ").append(page->IsSettings ? "settings" : level ? level->Identifier : page->Name()));
}

void DiaryContentHandler::SwitchToLevel(LevelDataBundle* level) {
  // A level without a page leaves the shown page up and logs nothing, whereas
  // SwitchContentWithoutAnimation would empty the area.
  if (level && level->DiaryPage) SwitchToPage(level->DiaryPage.Get(), level);
}

void DiaryContentHandler::SwitchToSettings() { SwitchToPage(_settingsPage.Get(), nullptr); }

void DiaryContentHandler::SwitchToPrevious() {
  // The page being left becomes the previous one in turn, so repeated calls alternate between the
  // same two pages.
  if (_previousPage) SwitchToPage(_previousPage.Get(), _previousBundle.Get());
}

void DiaryContentHandler::SwitchToPage(DiaryPage* page, LevelDataBundle* level) {
  // Page records are compared, not levels, so two levels sharing a page do not switch. During a
  // slide _currentPage is already the incoming page, so asking for it again lets the slide go on.
  if (!page || page == _currentPage.Get()) return;
  // A switch asked for while one slides (not through the book, which waits) lands the first one.
  if (_switchingRoutine.IsRunning()) {
    // If a third page is asked for while the first slides out for the second, the second becomes
    // active and the first previous. The new slide then starts from the second page, and its
    // landing destroys the first.
    StopRoutine(_switchingRoutine);
    _switchingRoutine.Clear();
    FinishSwitch(slideOut_.Get(), slideIn_.Get());
  }
  RectTransform* next = MakePageObject(page);
  // On failure the shown page stays up and the current and previous records keep their values.
  if (!next) return;
  _content = next->GetComponent<IDiaryContent>();
  if (IDiaryContent* c = _content.Get()) c->Initialize(level);
  TracePage(page, level);
  if (!_activeContent) {
    next->Owner().SetActive(true);
    _activeContent = next;
    _currentPage = page;
    _currentBundle = level;
    return;
  }
  // The pair is kept in members because the coroutine's own copies are out of reach once it is
  // stopped; the code that stops it passes these to FinishSwitch.
  slideOut_ = _activeContent;
  slideIn_ = next;
  if (Owner().ActiveInHierarchy())
    _switchingRoutine = StartRoutine(SwitchingRoutine(_activeContent, next));
  else
    FinishSwitch(_activeContent.Get(), next);  // no frames to slide in: land it at once
  // The old values must move over before they are overwritten. The bundle goes along so that
  // SwitchToPrevious can fill the rebuilt page for its level.
  _previousBundle = _currentBundle;
  _previousPage = _currentPage;
  _currentPage = page;
  _currentBundle = level;
}

Routine DiaryContentHandler::SwitchingRoutine(Ref<RectTransform> current, Ref<RectTransform> next) {
  if (RectTransform* n = next.Get()) n->Owner().SetActive(true);
  float f = 0;
  while (true) {
    float h = _sizeDelta.y;
    // The pages move one after the other, each taking half of f. With h = 600 and f = 0.25, the
    // old page is at progress 0.5 and the new one still waits at 600; at f = 0.75 the old one
    // rests at -600 and the new one is at progress 0.5.
    if (RectTransform* c = current.Get()) c->SetAnchoredPosition({0, Easing::easeInBack(0, -h, std::min(2 * f, 1.0f))});
    if (RectTransform* n = next.Get()) n->SetAnchoredPosition({0, Easing::easeOutBack(h, 0, std::max(2 * f - 1, 0.0f))});
    f += kSlideRate * Time::DeltaTime();
    // The step that passes 1 is not drawn; FinishSwitch sets the exact rest positions instead.
    if (f > 1) break;
    co_await NextFrame{};
  }
  // Cleared before landing, so the area reports ready and no later call lands the same slide
  // twice.
  _switchingRoutine.Clear();
  FinishSwitch(current.Get(), next.Get());
}

void DiaryContentHandler::FinishSwitch(RectTransform* current, RectTransform* next) {
  float h = _sizeDelta.y;
  if (current) current->SetAnchoredPosition({0, -h});
  if (next) next->SetAnchoredPosition({0, 0});
  // Only the two newest objects are kept: landing a third page destroys the first and leaves the
  // second hidden as previous. The older object equals the incoming one when the settings page
  // returns after one level page, and then it must stay.
  RectTransform* older = _previousContent.Get();
  if (older != next) DestroyUnlessSettings(older);
  _previousContent = current;
  if (current) current->Owner().SetActive(false);
  _activeContent = next;
  slideOut_ = nullptr;
  slideIn_ = nullptr;
}

void DiaryContentHandler::OnDisable() {
  // A slide cut short by the deactivation lands first, so the area is ready and
  // its pages are the ones cleaned up below.
  if (_switchingRoutine.IsRunning()) {
    StopRoutine(_switchingRoutine);
    _switchingRoutine.Clear();
    FinishSwitch(slideOut_.Get(), slideIn_.Get());
  }
  DiaryPage* current = _currentPage.Get();
  DiaryPage* previous = _previousPage.Get();
  // Only slots that belong to level pages are emptied. The page records stay set, so GetCurrent
  // and GetPrevious still answer afterwards.
  if (current && !current->IsSettings) {
    DestroyUnlessSettings(_activeContent.Get());
    _activeContent = nullptr;
  }
  if (previous && !previous->IsSettings) {
    DestroyUnlessSettings(_previousContent.Get());
    _previousContent = nullptr;
  }
  if (RectTransform* settings = _settings.Get()) settings->Owner().SetActive(false);
}

// ---------------------------------------------------------------------------
// Paragraphs

bool DiaryContentLoadingCondition::CanBeLoaded() const {
  // A fact named in both lists blocks the paragraph, because the forbidden list decides first.
  for (const std::string& fact : _worldFactsForbidden)
    if (WorldFacts::Has(fact)) return false;
  return std::all_of(_worldFactsRequired.begin(), _worldFactsRequired.end(),
                     [](const std::string& fact) { return WorldFacts::Has(fact); });
}

std::string DiaryContentLoader::LoadContent(const std::string& key, const std::string& table) {
  _localizedString.table = table;
  // With key "harbour", suffix "2" looks up "harbour_2" and an empty suffix looks up "harbour".
  _localizedString.entry = _suffix.empty() ? key : key + "_" + _suffix;
  return _localizedString.GetLocalizedString();
}

// ---------------------------------------------------------------------------
// The entry

void DiaryContent::CheckContent(ContentCheck& check) const {
  if (_key.empty()) {
    check.Error("_key", "is not set; the page has no entry to show");
    return;
  }
  if (_localisedDiaryEntires.empty()) {
    check.Error("_localisedDiaryEntires", "is not set; entry '" + _key + "_name' cannot be looked up");
    return;
  }
  // Without loaded tables (a test without strings) there is nothing to check against.
  if (!Localization::IsInitialized() || Localization::AvailableLocales().empty()) return;
  if (!Localization::HasTable(_localisedDiaryEntires)) {
    check.Error("_localisedDiaryEntires", "there is no string table '" + _localisedDiaryEntires + "'");
    return;
  }
  std::string headline = _key + "_name";
  // Each locale that lacks the headline gets its own error, so a single missing translation is
  // named by its code.
  for (const Locale& locale : Localization::AvailableLocales())
    if (!Localization::TryGetString(_localisedDiaryEntires, headline, locale.code))
      check.Error("_key", "the headline '" + headline + "' is missing from table '" + _localisedDiaryEntires +
                              "' in '" + locale.code + "'");
}

void DiaryContent::OnEnable() {
  // The count is 0 until the first layout, so the first enabling leaves the work to Initialize.
  if (_pageCount != 0) CheckLocalechanged();
}

void DiaryContent::Initialize(LevelDataBundle* level) {
  if (UiText* left = _leftPage.Get()) left->SetText("");
  if (UiText* right = _rightPage.Get()) right->SetText("");
  LoadDiary(level);
}

void DiaryContent::LoadDiary(LevelDataBundle* level) {
  SaveDataAsset* save = _saveData.Get();
  // Without a save or a level the entry counts as locked and shows its headline alone.
  // UpdateString reads this flag, so it is set first.
  _isUnlocked = save && level && save->IsUnlocked(level->Identifier);
  UpdateString();
  UpdateTextMeshes();
}

std::string DiaryContent::GetHeadline() const {
  return "<size=150%>" + _headline.GetLocalizedString() + "</size>";
}

void DiaryContent::UpdateString() {
  _headline.table = _localisedDiaryEntires;
  _headline.entry = _key + "_name";
  // Noted on every build, so CheckLocalechanged can tell whether the text is in an outdated
  // language.
  _currentLocale = Localization::SelectedLocaleCode();
  if (_isUnlocked)
    DisplayContent();
  else
    DisplayPreview();
}

void DiaryContent::DisplayPreview() {
  if (UiText* left = _leftPage.Get()) left->SetText(GetHeadline());
}

void DiaryContent::DisplayContent() {
  std::string text = GetHeadline();
  for (const Ref<DiaryContentLoader>& r : _loaders) {
    DiaryContentLoader* loader = r.Get();
    if (!loader || !loader->CanLoadContent()) continue;
    // The blank line goes in front of each paragraph that loads, so a skipped one leaves no gap.
    text += "\n\n" + loader->LoadContent(_key, _localisedDiaryEntires);
  }
  if (UiText* left = _leftPage.Get()) left->SetText(std::move(text));
}

void DiaryContent::UpdateTextMeshes() {
  if (!Owner().ActiveInHierarchy()) return;
  UiText* left = _leftPage.Get();
  if (!left) return;
  // The rects must be the ones on screen before the text is paged.
  if (UiSystem* ui = UiSystem::Current()) ui->UpdateLayout();
  // The mesh is rebuilt before counting so that PageCount reflects the text just set.
  left->ForceMeshUpdate();
  _pageCount = left->PageCount();
  UpdatePages(_pageCount);
  UpdatePageButton(_pageCount);
}

void DiaryContent::UpdatePages(int pageCount) {
  UiText* right = _rightPage.Get();
  if (!right) return;
  if (pageCount < 2) {
    right->SetText("");
    return;
  }
  UiText* left = _leftPage.Get();
  right->SetText(left ? left->GetText() : std::string());
  // The right field follows the left: when the left shows page 3, the right shows page 4.
  right->SetPageToDisplay((left ? left->PageToDisplay() : 1) + 1);
}

void DiaryContent::UpdatePageButton(int pageCount) {
  // Two pages fit on one spread, so there is nothing to turn to until a third exists.
  if (SceneObject* button = _pagesButton.Get()) button->SetActive(pageCount > 2);
}

void DiaryContent::NextPage() {
  int d = _displayedPage + 2;
  // The count is rounded up to even so the left page stays odd. With 5 pages the left goes 1, 3,
  // 5, then 7 % 6 = 1; with 4 it goes 1, 3, then 5 % 4 = 1. A count of 0 skips the wrap, which
  // would otherwise divide by zero.
  if (d >= _pageCount && _pageCount > 0) {
    int even = _pageCount + (_pageCount % 2);
    d %= even;
  }
  _displayedPage = d;
  UiText* left = _leftPage.Get();
  if (left) left->SetPageToDisplay(d);
  if (UiText* right = _rightPage.Get()) {
    right->SetText(left ? left->GetText() : std::string());
    right->SetPageToDisplay(d + 1);
  }
}

void DiaryContent::CheckLocalechanged() {
  if (Localization::SelectedLocaleCode() != _currentLocale) UpdateString();
  // Stopping the pending layout first keeps at most one waiting. The layout is repeated even when
  // the language is unchanged.
  StopRoutine(layoutRoutine_);
  layoutRoutine_ = StartRoutine(LayOutNextFrame());
}

Routine DiaryContent::LayOutNextFrame() {
  co_await NextFrame{};
  layoutRoutine_.Clear();
  UpdateTextMeshes();
}
